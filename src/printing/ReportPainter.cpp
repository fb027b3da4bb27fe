#include "ReportPainter.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QFileInfo>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <QSaveFile>
#include <cctype>
#include <memory>
#include <unordered_map>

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
    font.setPointSizeF(o.fontSize > 0 ? o.fontSize : 10);
    font.setBold(o.bold);
    font.setItalic(o.italic);
    font.setUnderline(o.underline);
    // Without shaping, digits and letters keep the glyphs of the font's character map. Shaped runs
    // take substituted glyphs that the PDF's text layer cannot map back ("XSD2024" would read "XSD").
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::PreferNoShaping));
    return font;
}

namespace {

// Paints objects, keeping each object's font, metrics and pen between its many occurrences (a list
// paints the same few cell objects thousands of times).
class ObjectPainter
{
public:
    ObjectPainter(QPainter& p, double dotsPerMm) : m_p(p), m_dpm(dotsPerMm) {}

    void paint(const ReportObject& o, const QRectF& r, const QString& text)
    {
        Style& st = style(o);
        switch (o.kind) {
        case ObjectKind::Line:
            m_p.setPen(st.pen);
            m_p.drawLine(r.topLeft(), r.bottomRight());
            return;
        case ObjectKind::Rect:
            m_p.setPen(st.pen);
            m_p.setBrush(o.fill.isValid() ? QBrush(o.fill) : QBrush(Qt::NoBrush));
            m_p.drawRect(r);
            m_p.setBrush(Qt::NoBrush);
            return;
        case ObjectKind::Text:
            break;
        }
        if (o.fill.isValid())
            m_p.fillRect(r, o.fill);
        if (!text.isEmpty())
            drawText(o, st, r, text);
        if (o.frame == FrameAll) {
            m_p.setPen(st.pen);
            m_p.setBrush(Qt::NoBrush);
            m_p.drawRect(r);
        } else if (o.frame != FrameNone) {
            m_p.setPen(st.pen);
            if (o.frame & FrameLeft) m_p.drawLine(r.topLeft(), r.bottomLeft());
            if (o.frame & FrameTop) m_p.drawLine(r.topLeft(), r.topRight());
            if (o.frame & FrameRight) m_p.drawLine(r.topRight(), r.bottomRight());
            if (o.frame & FrameBottom) m_p.drawLine(r.bottomLeft(), r.bottomRight());
        }
    }

private:
    struct Style
    {
        QFont font;
        std::unique_ptr<QFontMetricsF> metrics;
        QPen pen;
        QColor textColor;
    };

    Style& style(const ReportObject& o)
    {
        auto it = m_styles.find(&o);
        if (it != m_styles.end())
            return *it->second;
        auto st = std::make_unique<Style>();
        st->pen = QPen(o.lineColor.isValid() ? o.lineColor : QColor(Qt::black), std::max(1.0, o.lineWidth * m_dpm));
        st->pen.setCapStyle(Qt::FlatCap);
        if (o.kind == ObjectKind::Text) {
            st->font = ReportFont(o);
            st->metrics = std::make_unique<QFontMetricsF>(st->font, m_p.device());
            st->textColor = o.textColor.isValid() ? o.textColor : QColor(Qt::black);
        }
        return *m_styles.emplace(&o, std::move(st)).first->second;
    }

    void drawText(const ReportObject& o, Style& st, const QRectF& r, const QString& text)
    {
        if (m_font != &o) {
            m_p.setFont(st.font);
            m_font = &o;
        }
        m_p.setPen(st.textColor);
        // Half a millimetre of air on the left and right, so framed cells do not touch their text.
        const double pad = 0.5 * m_dpm;
        const QRectF inner = r.adjusted(pad, 0, -pad, 0);
        // One line that fits: placed by its metrics and drawn at a point, the quick way.
        if (!o.wordWrap && !text.contains(u'\n')) {
            const QFontMetricsF& fm = *st.metrics;
            const double w = fm.horizontalAdvance(text);
            if (w <= inner.width() && fm.height() <= inner.height() + 0.5) {
                double x = inner.left();
                if (o.alignment & Qt::AlignHCenter) x += (inner.width() - w) / 2;
                else if (o.alignment & Qt::AlignRight) x = inner.right() - w;
                double base;
                if (o.alignment & Qt::AlignTop) base = inner.top() + fm.ascent();
                else if (o.alignment & Qt::AlignBottom) base = inner.bottom() - fm.descent();
                else base = inner.top() + (inner.height() - fm.height()) / 2 + fm.ascent();
                m_p.drawText(QPointF(x, base), text);
                return;
            }
        }
        int flags = int(o.alignment);
        if (o.wordWrap)
            flags |= Qt::TextWordWrap;
        m_p.drawText(inner, flags, text); // clips itself where the text does not fit
    }

    QPainter& m_p;
    double m_dpm;
    std::unordered_map<const ReportObject*, std::unique_ptr<Style>> m_styles;
    const ReportObject* m_font = nullptr;
};

} // namespace

void PaintReportObject(QPainter& p, const ReportObject& o, const QRectF& r, const QString& text, double dotsPerMm)
{
    ObjectPainter(p, dotsPerMm).paint(o, r, text);
}

void PaintReportPage(QPainter& p, const RenderedReport& report, int page)
{
    if (page < 0 || page >= report.pages.size())
        return;
    QPaintDevice* dev = p.device();
    const double sx = dev ? dev->logicalDpiX() / 25.4 : 96 / 25.4;
    const double sy = dev ? dev->logicalDpiY() / 25.4 : 96 / 25.4;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    ObjectPainter painter(p, sx);
    for (const RenderedItem& item : report.pages.at(page).items) {
        if (!item.object)
            continue;
        const QRectF r(item.rect.x() * sx, item.rect.y() * sy, item.rect.width() * sx, item.rect.height() * sy);
        painter.paint(*item.object, r, item.text);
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
    const QHash<char16_t, char16_t>& forms = unifiedForms();
    if (forms.isEmpty())
        return 0;
    int changed = 0;
    auto fixToken = [&](qsizetype at) {
        const char16_t code = char16_t(pdf.mid(at + 1, 4).toUInt(nullptr, 16));
        const auto it = forms.constFind(code);
        if (it == forms.constEnd())
            return;
        const QByteArray hex = QByteArray::number(uint(*it), 16).toUpper().rightJustified(4, '0');
        pdf.replace(at + 1, 4, hex);
        ++changed;
    };
    for (const char* section : {"bfrange", "bfchar"}) {
        const QByteArray begin = QByteArray("begin") + section;
        const QByteArray end = QByteArray("end") + section;
        qsizetype pos = 0;
        while ((pos = pdf.indexOf(begin, pos)) >= 0) {
            const qsizetype stop = pdf.indexOf(end, pos);
            if (stop < 0)
                break;
            qsizetype line = pdf.indexOf('\n', pos) + 1;
            while (line > 0 && line < stop) {
                qsizetype eol = pdf.indexOf('\n', line);
                if (eol < 0 || eol > stop) eol = stop;
                // Tokens of the line: sources first (two in a range, one in a char map), then targets.
                QList<qsizetype> tokens;
                for (qsizetype i = line; i < eol; ++i)
                    if (isHex4(pdf, i)) tokens << i;
                const int sources = section[2] == 'r' ? 2 : 1;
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

bool ExportReportPdf(const RenderedReport& report, const QString& path, QString* error)
{
    const QString dir = QFileInfo(path).absolutePath();
    if (!QFileInfo(dir).isDir()) {
        if (error) *error = QStringLiteral("文件夹 %1 不存在").arg(QDir::toNativeSeparators(dir));
        return false;
    }
    const ReportPageSetup setup = report.layout ? report.layout->page : ReportPageSetup();
    QPdfWriter writer(path);
    writer.setResolution(600);
    writer.setCreator(QStringLiteral("Tarvo"));
    writer.setTitle(report.layout ? report.layout->title : QString());
    const QPageLayout layout(QPageSize(setup.paperSize, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                             setup.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
    writer.setPageLayout(layout);
    QPainter p;
    if (!p.begin(&writer)) {
        if (error) *error = QStringLiteral("无法写入文件 %1").arg(QDir::toNativeSeparators(path));
        return false;
    }
    const int pages = std::max(1, report.pageCount());
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            writer.newPage();
        PaintReportPage(p, report, i);
    }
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
    if (fixToUnicodeMaps(pdf) > 0) {
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(pdf) != pdf.size() || !out.commit()) {
            if (error) *error = QStringLiteral("无法写入文件 %1").arg(QDir::toNativeSeparators(path));
            return false;
        }
    }
    return true;
}
