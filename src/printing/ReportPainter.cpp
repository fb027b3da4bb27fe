/*
 * Turns a laid-out report into drawing. ReportFontFamilies and ReportFont map a template font name
 * to a list of fallback families. PaintReportObject draws one line, rectangle or text cell in
 * device units, and PaintReportPage converts each item's millimetre rectangle through the device's
 * logical DPI before handing it on. ExportReportPdf runs PaintReportPage page by page on a 600 dpi
 * QPdfWriter. It then reads the finished file back and rewrites ToUnicode map entries in place, so
 * text extracted from the PDF uses common ideographs instead of the lower code points that share
 * their glyphs. The glyph table behind that rewrite is built once per process from the installed
 * Noto CJK fonts.
 */
#include "ReportPainter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <QSaveFile>
#include <cctype>

// Only the trimmed, lowercased name picks the fallback kind, while the name itself goes first in
// its original case. For example, "SimSun" yields SimSun, Noto Serif CJK SC, Noto Sans CJK SC,
// because removeDuplicates keeps the first of the two SimSun entries. An empty name gives just
// Noto Sans CJK SC.
QStringList ReportFontFamilies(const QString& family)
{
    static const QStringList serif = {QStringLiteral("宋体"), QStringLiteral("simsun"), QStringLiteral("nsimsun"),
                                      QStringLiteral("新宋体"), QStringLiteral("仿宋"), QStringLiteral("仿宋_gb2312"),
                                      QStringLiteral("fangsong"), QStringLiteral("楷体"), QStringLiteral("楷体_gb2312"),
                                      QStringLiteral("kaiti"), QStringLiteral("songti sc")};
    static const QStringList latinSans = {QStringLiteral("arial"), QStringLiteral("helvetica"), QStringLiteral("tahoma"),
                                          QStringLiteral("verdana"), QStringLiteral("ms sans serif")};
    static const QStringList latinSerif = {QStringLiteral("times new roman"), QStringLiteral("times")};
    const QString f = family.trimmed();
    const QString lower = f.toLower();
    QStringList out;
    if (!f.isEmpty())
        out << f;
    if (serif.contains(lower))
        out << QStringLiteral("SimSun") << QStringLiteral("Noto Serif CJK SC");
    else if (latinSans.contains(lower))
        out << QStringLiteral("Liberation Sans") << QStringLiteral("DejaVu Sans");
    else if (latinSerif.contains(lower))
        out << QStringLiteral("Liberation Serif") << QStringLiteral("DejaVu Serif") << QStringLiteral("Noto Serif CJK SC");
    out << QStringLiteral("Noto Sans CJK SC");
    out.removeDuplicates();
    return out;
}

QFont ReportFont(const ReportObject& o)
{
    QFont font;
    font.setFamilies(ReportFontFamilies(o.fontFamily));
    // A size of zero or less falls back to 10 points, so such an object still gets readable text.
    font.setPointSizeF(o.fontSize > 0 ? o.fontSize : 10);
    font.setBold(o.bold);
    font.setItalic(o.italic);
    font.setUnderline(o.underline);
    // Outline fonts are preferred over bitmap fonts so text scales to printer and PDF resolutions.
    font.setStyleStrategy(QFont::PreferOutline);
    return font;
}

void PaintReportObject(QPainter& p, const ReportObject& o, const QRectF& r, const QString& text, double dotsPerMm)
{
    // Template line widths are millimetres. At 600 dpi (about 23.6 dots per mm) a 0.2 mm line
    // becomes about 4.7 units, and anything under one device unit is raised to one so hairlines
    // stay visible.
    const double penWidth = std::max(1.0, o.lineWidth * dotsPerMm);
    QPen pen(o.lineColor.isValid() ? o.lineColor : QColor(Qt::black), penWidth);
    // Flat caps end each segment exactly at its end point, so frame sides do not overshoot the
    // cell corners by half the pen width.
    pen.setCapStyle(Qt::FlatCap);
    switch (o.kind) {
    case ObjectKind::Line:
        p.setPen(pen);
        // A line object runs from corner to corner of its rectangle, so a horizontal rule is an
        // object of zero height and a vertical one is an object of zero width.
        p.drawLine(r.topLeft(), r.bottomRight());
        return;
    case ObjectKind::Rect:
        p.setPen(pen);
        p.setBrush(o.fill.isValid() ? QBrush(o.fill) : QBrush(Qt::NoBrush));
        p.drawRect(r);
        // The brush is reset so later objects drawn with the same painter are not filled with this
        // rectangle's colour.
        p.setBrush(Qt::NoBrush);
        return;
    case ObjectKind::Text:
        break;
    }
    // Text cells paint the fill first, then the text, then the frame, so the frame lines lie over
    // both.
    if (o.fill.isValid())
        p.fillRect(r, o.fill);
    if (!text.isEmpty()) {
        p.setFont(ReportFont(o));
        p.setPen(o.textColor.isValid() ? o.textColor : QColor(Qt::black));
        // Half a millimetre of air on the left and right, so framed cells do not touch their text.
        const double pad = 0.5 * dotsPerMm;
        const QRectF inner = r.adjusted(pad, 0, -pad, 0);
        // The stored alignment bits are Qt alignment flags and go to drawText unchanged, with word
        // wrap added when the object asks for it.
        int flags = int(o.alignment);
        if (o.wordWrap)
            flags |= Qt::TextWordWrap;
        p.drawText(inner, flags, text); // clips itself where the text does not fit
    }
    // Each frame bit draws its own side with the shared pen, so any subset of the four edges can
    // be framed.
    if (o.frame != FrameNone) {
        p.setPen(pen);
        if (o.frame & FrameLeft) p.drawLine(r.topLeft(), r.bottomLeft());
        if (o.frame & FrameTop) p.drawLine(r.topLeft(), r.topRight());
        if (o.frame & FrameRight) p.drawLine(r.topRight(), r.bottomRight());
        if (o.frame & FrameBottom) p.drawLine(r.bottomLeft(), r.bottomRight());
    }
}

void PaintReportPage(QPainter& p, const RenderedReport& report, int page)
{
    // An out-of-range page paints nothing.
    if (page < 0 || page >= report.pages.size())
        return;
    QPaintDevice* dev = p.device();
    // Dots per millimetre are the logical DPI divided by 25.4 mm per inch, with 96 dpi assumed
    // when there is no device. Only the horizontal factor is passed on as dotsPerMm, for pen
    // widths and padding.
    const double sx = dev ? dev->logicalDpiX() / 25.4 : 96 / 25.4;
    const double sy = dev ? dev->logicalDpiY() / 25.4 : 96 / 25.4;
    // save and restore keep the render hints, pens, brushes and fonts set by the objects from
    // leaking into the caller's painter.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    for (const RenderedItem& item : report.pages.at(page).items) {
        // Items without a template object are skipped.
        if (!item.object)
            continue;
        const QRectF r(item.rect.x() * sx, item.rect.y() * sy, item.rect.width() * sx, item.rect.height() * sy);
        PaintReportObject(p, *item.object, r, item.text, sx);
    }
    p.restore();
}

namespace {

// The CJK fonts draw a Kangxi radical and the ideograph it stands for ("⽔" U+2F54 and "水" U+6C34),
// and some rare ideographs of extension A and common ones, with one glyph. The PDF writer maps each
// glyph back to the lowest code point that uses it, so the text of the file (search, copy, text
// extraction) would read "⾦额" for "金额". This table maps those lower code points to the common
// ideograph, as the CJK fonts of the machine pair them.
const QHash<char16_t, char16_t>& unifiedForms()
{
    // The table is built on first use and kept for the process. Each string holds a whole block of
    // code points, so one glyphIndexesForString call gives one glyph per code unit; a font whose
    // result has a different length is skipped. Each glyph belongs to the first ideograph from
    // U+4E00 upward that uses it. Glyph 0 (missing) is ignored, and a lower code point keeps the
    // pairing of the first font that supplied it, so the sans face wins over the serif face.
    static const QHash<char16_t, char16_t> table = [] {
        QHash<char16_t, char16_t> t;
        QString ideographs;
        for (char16_t c = 0x4E00; c <= 0x9FFF; ++c)
            ideographs += QChar(c);
        QString lower;
        for (char16_t c = 0x2E80; c < 0x4E00; ++c)
            lower += QChar(c);
        for (const char* family : {"Noto Sans CJK SC", "Noto Serif CJK SC"}) {
            const QRawFont raw = QRawFont::fromFont(QFont(QString::fromLatin1(family)));
            if (!raw.isValid())
                continue;
            const QList<quint32> ig = raw.glyphIndexesForString(ideographs);
            const QList<quint32> lg = raw.glyphIndexesForString(lower);
            if (ig.size() != ideographs.size() || lg.size() != lower.size())
                continue;
            QHash<quint32, char16_t> byGlyph;
            for (qsizetype i = 0; i < ig.size(); ++i)
                if (ig.at(i) && !byGlyph.contains(ig.at(i)))
                    byGlyph.insert(ig.at(i), ideographs.at(i).unicode());
            for (qsizetype i = 0; i < lg.size(); ++i) {
                const auto it = byGlyph.constFind(lg.at(i));
                if (lg.at(i) && it != byGlyph.constEnd() && !t.contains(lower.at(i).unicode()))
                    t.insert(lower.at(i).unicode(), *it);
            }
        }
        return t;
    }();
    return table;
}

// Matches a six-byte token such as "<4E00>", four hex digits between angle brackets starting at
// offset at. A token that is out of range, lacks a bracket or has a non-hex digit is rejected.
bool isHex4(const QByteArray& b, qsizetype at)
{
    if (at < 0 || at + 6 > b.size() || b.at(at) != '<' || b.at(at + 5) != '>')
        return false;
    for (int i = 1; i <= 4; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(b.at(at + i)))) return false;
    return true;
}

// Rewrites the destination code points of the ToUnicode maps in place (same length, so the file's
// offsets stay valid).
int fixToUnicodeMaps(QByteArray& pdf)
{
    // Without an installed CJK font the table is empty and the file is left untouched.
    const QHash<char16_t, char16_t>& forms = unifiedForms();
    if (forms.isEmpty())
        return 0;
    int changed = 0;
    auto fixToken = [&](qsizetype at) {
        // The four hex digits after '<' are read as the mapped code point, and only code points
        // present in the table are rewritten.
        const char16_t code = char16_t(pdf.mid(at + 1, 4).toUInt(nullptr, 16));
        const auto it = forms.constFind(code);
        if (it == forms.constEnd())
            return;
        // Table values fit in 16 bits, so after zero padding the replacement is always four
        // upper-case hex digits. replace therefore keeps the byte count and every later offset
        // unchanged.
        const QByteArray hex = QByteArray::number(uint(*it), 16).toUpper().rightJustified(4, '0');
        pdf.replace(at + 1, 4, hex);
        ++changed;
    };
    for (const char* section : {"bfrange", "bfchar"}) {
        const QByteArray begin = QByteArray("begin") + section;
        const QByteArray end = QByteArray("end") + section;
        qsizetype pos = 0;
        // Each begin…end block is scanned line by line, starting after the line that holds the
        // begin keyword. pos then moves to the end keyword so the next search finds the following
        // block.
        while ((pos = pdf.indexOf(begin, pos)) >= 0) {
            const qsizetype stop = pdf.indexOf(end, pos);
            if (stop < 0)
                break;
            // If no newline follows, indexOf gives -1, line becomes 0 and the inner loop does not
            // run.
            qsizetype line = pdf.indexOf('\n', pos) + 1;
            while (line > 0 && line < stop) {
                qsizetype eol = pdf.indexOf('\n', line);
                // A last line that runs into the end keyword is cut there so the keyword's own
                // bytes are not scanned.
                if (eol < 0 || eol > stop) eol = stop;
                // Tokens of the line: sources first (two in a range, one in a char map), then targets.
                QList<qsizetype> tokens;
                for (qsizetype i = line; i < eol; ++i)
                    if (isHex4(pdf, i)) tokens << i;
                // "bfrange" has 'r' at index 2 and "bfchar" has 'c', so range lines have two
                // source tokens and char lines have one; tokens from index sources onward are
                // destinations.
                const int sources = section[2] == 'r' ? 2 : 1;
                // In a bfrange line, a plain destination is a start value that counts up across
                // the source range, so rewriting it would shift every code in the range. Only
                // array destinations, which list one value per code, and ranges whose two sources
                // are equal are changed, while every bfchar destination is changed.
                const bool array = pdf.mid(line, eol - line).contains('[');
                const bool singleRange = sources == 2 && tokens.size() == 3
                                         && pdf.mid(tokens.at(0), 6) == pdf.mid(tokens.at(1), 6);
                if (sources == 1 || array || singleRange)
                    for (qsizetype k = sources; k < tokens.size(); ++k)
                        fixToken(tokens.at(k));
                line = eol + 1;
            }
            pos = stop;
        }
    }
    return changed;
}

} // namespace

// The target folder must already exist; none is created.
bool ExportReportPdf(const RenderedReport& report, const QString& path, QString* error)
{
    const QString dir = QFileInfo(path).absolutePath();
    if (!QFileInfo(dir).isDir()) {
        if (error) *error = QStringLiteral("文件夹 %1 不存在").arg(QDir::toNativeSeparators(dir));
        return false;
    }
    // Without a layout the default page setup and an empty title are used.
    const ReportPageSetup setup = report.layout ? report.layout->page : ReportPageSetup();
    QPdfWriter writer(path);
    // At 600 dpi, PaintReportPage converts millimetres at 600 / 25.4 ≈ 23.6 device units per mm.
    writer.setResolution(600);
    writer.setCreator(QStringLiteral("Tarvo"));
    writer.setTitle(report.layout ? report.layout->title : QString());
    // Page margins are zero because the template's margins are already part of each item's
    // rectangle, so the painter's origin must be the paper corner. ExactMatch keeps custom sizes
    // from snapping to a nearby standard paper.
    const QPageLayout layout(QPageSize(setup.paperSize, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                             setup.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
    writer.setPageLayout(layout);
    QPainter p;
    if (!p.begin(&writer)) {
        if (error) *error = QStringLiteral("无法写入文件 %1").arg(QDir::toNativeSeparators(path));
        return false;
    }
    // An empty report still yields a one-page file.
    const int pages = std::max(1, report.pageCount());
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            writer.newPage();
        PaintReportPage(p, report, i);
    }
    // end() finishes the file, and an empty file after it also counts as a failure.
    if (!p.end() || QFileInfo(path).size() == 0) {
        if (error) *error = QStringLiteral("无法写入文件 %1").arg(QDir::toNativeSeparators(path));
        return false;
    }
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("无法写入文件 %1").arg(QDir::toNativeSeparators(path));
        return false;
    }
    QByteArray pdf = in.readAll();
    in.close();
    // The file is rewritten only when at least one map entry changed. QSaveFile is used so a
    // failed write leaves the first version in place.
    if (fixToUnicodeMaps(pdf) > 0) {
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(pdf) != pdf.size() || !out.commit()) {
            if (error) *error = QStringLiteral("无法写入文件 %1").arg(QDir::toNativeSeparators(path));
            return false;
        }
    }
    return true;
}
