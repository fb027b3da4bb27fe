/*
 * Reads and writes report templates as XML and offers lookups over them. toXml writes the page
 * setup, both data set names and each band with its objects, leaving out attributes that hold
 * default values. fromXml parses into a local template and replaces *this only when the whole
 * document was read. bandTypes links each BandType to the name stored in the file and to a display
 * caption, while sortBands orders bands by enum value. The last functions find template files in
 * the application's Qr folder by base name, matching case-insensitively when the exact name is
 * absent.
 */
#include "ReportTemplate.h"

#include "Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>

namespace {

struct BandTypeInfo
{
    BandType type;
    const char* name;
    const char* caption;
};

// Name and caption lookups scan this table in order. The order of bands in a template comes from
// sortBands, not from this table.
const BandTypeInfo bandTypes[] = {
    {BandType::ReportTitle, "ReportTitle", "报表标题"},
    {BandType::PageHeader, "PageHeader", "页眉"},
    {BandType::MasterHeader, "MasterHeader", "主项表头"},
    {BandType::GroupHeader, "GroupHeader", "分组头"},
    {BandType::MasterData, "MasterData", "主项数据"},
    {BandType::DetailHeader, "DetailHeader", "明细表头"},
    {BandType::DetailData, "DetailData", "明细数据"},
    {BandType::DetailFooter, "DetailFooter", "明细表尾"},
    {BandType::GroupFooter, "GroupFooter", "分组尾"},
    {BandType::MasterFooter, "MasterFooter", "主项表尾"},
    {BandType::ReportSummary, "ReportSummary", "报表合计"},
    {BandType::PageFooter, "PageFooter", "页脚"},
};

QString num(double v)
{
    // Millimetres with at most two decimals, without trailing zeros.
    QString s = QString::number(v, 'f', 2);
    // Zeros and the dot are chopped only while a dot remains, so "100.00" becomes "100" and
    // "12.50" becomes "12.5". "-0.00", from a tiny negative value, ends as "-0" and is returned as
    // "0".
    while (s.contains(u'.') && (s.endsWith(u'0') || s.endsWith(u'.')))
        s.chop(1);
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

QString boolText(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

QString alignName(Qt::Alignment a)
{
    // Horizontal centring is tested before right alignment, and anything else is written as left,
    // which readObject also uses for unknown values.
    if (a & Qt::AlignHCenter) return QStringLiteral("center");
    if (a & Qt::AlignRight) return QStringLiteral("right");
    return QStringLiteral("left");
}

QString valignName(Qt::Alignment a)
{
    // Without top or bottom, the vertical alignment is written as middle, the same default
    // readObject uses.
    if (a & Qt::AlignTop) return QStringLiteral("top");
    if (a & Qt::AlignBottom) return QStringLiteral("bottom");
    return QStringLiteral("middle");
}

QString frameText(int frame)
{
    // All four edges are written as "all", no edges as "none", and other sets as space-separated
    // edge names.
    if (frame == FrameAll) return QStringLiteral("all");
    if (frame == FrameNone) return QStringLiteral("none");
    QStringList parts;
    if (frame & FrameLeft) parts << QStringLiteral("left");
    if (frame & FrameTop) parts << QStringLiteral("top");
    if (frame & FrameRight) parts << QStringLiteral("right");
    if (frame & FrameBottom) parts << QStringLiteral("bottom");
    return parts.join(u' ');
}

int frameFromText(const QString& text)
{
    int f = FrameNone;
    // Tokens are lowercased and split on spaces. "all" sets every edge and later names add to it,
    // while unknown tokens and empty text give FrameNone.
    for (const QString& p : text.toLower().split(u' ', Qt::SkipEmptyParts)) {
        if (p == QLatin1String("all")) f = FrameAll;
        else if (p == QLatin1String("left")) f |= FrameLeft;
        else if (p == QLatin1String("top")) f |= FrameTop;
        else if (p == QLatin1String("right")) f |= FrameRight;
        else if (p == QLatin1String("bottom")) f |= FrameBottom;
    }
    return f;
}

// An invalid colour is written as "none" so reading restores "no colour" rather than the default.
QString colorText(const QColor& c) { return c.isValid() ? c.name(QColor::HexRgb) : QStringLiteral("none"); }

QColor colorFrom(const QString& text, const QColor& def)
{
    // Empty text keeps the default, "none" gives an invalid colour, and a name that fails to parse
    // falls back to the default.
    if (text.isEmpty()) return def;
    if (text.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0) return QColor();
    const QColor c = QColor::fromString(text);
    return c.isValid() ? c : def;
}

class Reader
{
public:
    // Reads attributes of the reader's current element, so it must be used before the reader moves
    // on.
    explicit Reader(QXmlStreamReader& x) : m_x(x) {}

    double number(const char* name, double def) const
    {
        const auto v = m_x.attributes().value(QLatin1String(name));
        // A missing, empty or non-numeric attribute gives def.
        if (v.isEmpty()) return def;
        bool ok = false;
        const double d = v.toDouble(&ok);
        return ok ? d : def;
    }
    QString text(const char* name, const QString& def = QString()) const
    {
        const QXmlStreamAttributes& a = m_x.attributes();
        // An attribute present with an empty value returns the empty string, not def.
        return a.hasAttribute(QLatin1String(name)) ? a.value(QLatin1String(name)).toString() : def;
    }
    bool flag(const char* name, bool def) const
    {
        const QString v = text(name).toLower();
        if (v.isEmpty()) return def;
        // Any value other than true, 1 or yes (case-insensitive) reads as false.
        return v == QLatin1String("true") || v == QLatin1String("1") || v == QLatin1String("yes");
    }

private:
    QXmlStreamReader& m_x;
};

void writeObject(QXmlStreamWriter& w, const ReportObject& o)
{
    // Comparing against a default-constructed object decides which optional attributes to omit.
    // Name and geometry are written for every object, and font, size and alignment for every text
    // object.
    const ReportObject d; // defaults are not written
    switch (o.kind) {
    case ObjectKind::Text: w.writeStartElement(QStringLiteral("text")); break;
    case ObjectKind::Line: w.writeStartElement(QStringLiteral("line")); break;
    case ObjectKind::Rect: w.writeStartElement(QStringLiteral("rect")); break;
    }
    w.writeAttribute(QStringLiteral("name"), o.name);
    w.writeAttribute(QStringLiteral("x"), num(o.x));
    w.writeAttribute(QStringLiteral("y"), num(o.y));
    w.writeAttribute(QStringLiteral("width"), num(o.width));
    w.writeAttribute(QStringLiteral("height"), num(o.height));
    // Font and text attributes are written only for text objects, so lines and rects get the
    // defaults when read back.
    if (o.kind == ObjectKind::Text) {
        w.writeAttribute(QStringLiteral("font"), o.fontFamily);
        w.writeAttribute(QStringLiteral("size"), num(o.fontSize));
        if (o.bold) w.writeAttribute(QStringLiteral("bold"), boolText(true));
        if (o.italic) w.writeAttribute(QStringLiteral("italic"), boolText(true));
        if (o.underline) w.writeAttribute(QStringLiteral("underline"), boolText(true));
        if (o.textColor != d.textColor) w.writeAttribute(QStringLiteral("color"), colorText(o.textColor));
        w.writeAttribute(QStringLiteral("align"), alignName(o.alignment));
        w.writeAttribute(QStringLiteral("valign"), valignName(o.alignment));
        if (o.wordWrap) w.writeAttribute(QStringLiteral("wrap"), boolText(true));
        if (o.frame != FrameNone) w.writeAttribute(QStringLiteral("frame"), frameText(o.frame));
        if (!o.format.isEmpty()) w.writeAttribute(QStringLiteral("format"), o.format);
    }
    // Fill, line width and frame colour are written for all three kinds.
    if (o.fill.isValid()) w.writeAttribute(QStringLiteral("fill"), colorText(o.fill));
    if (o.lineWidth != d.lineWidth) w.writeAttribute(QStringLiteral("lineWidth"), num(o.lineWidth));
    if (o.lineColor != d.lineColor) w.writeAttribute(QStringLiteral("frameColor"), colorText(o.lineColor));
    // The expression text becomes the element content, which readObject reads back with
    // readElementText.
    if (o.kind == ObjectKind::Text && !o.text.isEmpty())
        w.writeCharacters(o.text);
    w.writeEndElement();
}

bool readObject(QXmlStreamReader& x, ObjectKind kind, ReportObject* o)
{
    Reader r(x);
    // Missing attributes keep the default-constructed object's values, except that position
    // defaults to 0 and the style flags to false.
    o->kind = kind;
    o->name = r.text("name");
    o->x = r.number("x", 0);
    o->y = r.number("y", 0);
    o->width = r.number("width", o->width);
    o->height = r.number("height", o->height);
    o->fontFamily = r.text("font", o->fontFamily);
    o->fontSize = r.number("size", o->fontSize);
    // A size of zero or less is raised to 10 points, matching ReportFont.
    if (o->fontSize <= 0) o->fontSize = 10;
    o->bold = r.flag("bold", false);
    o->italic = r.flag("italic", false);
    o->underline = r.flag("underline", false);
    o->textColor = colorFrom(r.text("color"), o->textColor);
    o->fill = colorFrom(r.text("fill"), QColor());
    Qt::Alignment h = Qt::AlignLeft;
    const QString align = r.text("align").toLower();
    if (align == QLatin1String("center")) h = Qt::AlignHCenter;
    else if (align == QLatin1String("right")) h = Qt::AlignRight;
    Qt::Alignment v = Qt::AlignVCenter;
    const QString valign = r.text("valign").toLower();
    if (valign == QLatin1String("top")) v = Qt::AlignTop;
    else if (valign == QLatin1String("bottom")) v = Qt::AlignBottom;
    // The result always carries one horizontal and one vertical flag, which alignName and
    // valignName write back unchanged.
    o->alignment = h | v;
    o->wordWrap = r.flag("wrap", false);
    o->frame = frameFromText(r.text("frame"));
    o->lineWidth = r.number("lineWidth", o->lineWidth);
    o->lineColor = colorFrom(r.text("frameColor"), o->lineColor);
    o->format = r.text("format");
    // The element's content is the text; a line or rect has none.
    const QString content = x.readElementText(QXmlStreamReader::SkipChildElements);
    // A parse error stops reading, and fromXml reports it from the reader's error state.
    if (x.hasError())
        return false;
    if (kind == ObjectKind::Text)
        o->text = content;
    return true;
}

} // namespace

QString bandTypeName(BandType type)
{
    for (const auto& i : bandTypes)
        if (i.type == type) return QLatin1String(i.name);
    // An unknown value gives an empty name.
    return QString();
}

bool bandTypeFromName(const QString& name, BandType* type)
{
    // File names match case-insensitively, so "pageheader" is PageHeader. *type is left unchanged
    // when nothing matches.
    for (const auto& i : bandTypes)
        if (name.compare(QLatin1String(i.name), Qt::CaseInsensitive) == 0) {
            *type = i.type;
            return true;
        }
    return false;
}

QString bandTypeCaption(BandType type)
{
    for (const auto& i : bandTypes)
        if (i.type == type) return QString::fromUtf8(i.caption);
    return QString();
}

int ReportBand::effectiveDataSet() const
{
    // An explicit slot 1 or 2 wins; otherwise detail bands use slot 2 and all other bands slot 1.
    if (dataSet > 0)
        return dataSet;
    switch (type) {
    case BandType::DetailHeader:
    case BandType::DetailData:
    case BandType::DetailFooter:
        return 2;
    default:
        return 1;
    }
}

bool paperSizeFor(const QString& paperName, QSizeF* size)
{
    // Names match case-insensitively and sizes are portrait millimetres. An unknown name returns
    // false and leaves *size unchanged.
    const QString n = paperName.toUpper();
    if (n == QLatin1String("A4")) *size = QSizeF(210, 297);
    else if (n == QLatin1String("A5")) *size = QSizeF(148, 210);
    else if (n == QLatin1String("A3")) *size = QSizeF(297, 420);
    else if (n == QLatin1String("B5")) *size = QSizeF(176, 250);
    else if (n == QLatin1String("LETTER")) *size = QSizeF(215.9, 279.4);
    else return false;
    return true;
}

ReportTemplate::ReportTemplate()
{
    // These are the default qualifiers expressions use to address slots 1 and 2; fromXml replaces
    // them when a dataset element names a slot.
    dataSetName[1] = QStringLiteral("QryTable");
    dataSetName[2] = QStringLiteral("QryDetail");
}

QString ReportTemplate::toXml() const
{
    QString out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("report"));
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
    if (!title.isEmpty())
        w.writeAttribute(QStringLiteral("title"), title);

    w.writeStartElement(QStringLiteral("page"));
    // Both the paper name and the explicit size are written, so a custom size survives under any
    // name.
    w.writeAttribute(QStringLiteral("paper"), page.paperName);
    w.writeAttribute(QStringLiteral("orientation"), page.landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
    w.writeAttribute(QStringLiteral("width"), num(page.paperSize.width()));
    w.writeAttribute(QStringLiteral("height"), num(page.paperSize.height()));
    w.writeAttribute(QStringLiteral("left"), num(page.marginLeft));
    w.writeAttribute(QStringLiteral("top"), num(page.marginTop));
    w.writeAttribute(QStringLiteral("right"), num(page.marginRight));
    w.writeAttribute(QStringLiteral("bottom"), num(page.marginBottom));
    w.writeEndElement();

    // Both slots are always written, even when a name is empty.
    for (int slot = 1; slot <= 2; ++slot) {
        w.writeStartElement(QStringLiteral("dataset"));
        w.writeAttribute(QStringLiteral("slot"), QString::number(slot));
        w.writeAttribute(QStringLiteral("name"), dataSetName[slot]);
        w.writeEndElement();
    }

    for (const ReportBand& b : bands) {
        w.writeStartElement(QStringLiteral("band"));
        w.writeAttribute(QStringLiteral("type"), bandTypeName(b.type));
        w.writeAttribute(QStringLiteral("height"), num(b.height));
        if (b.dataSet > 0) w.writeAttribute(QStringLiteral("dataset"), QString::number(b.dataSet));
        if (!b.condition.isEmpty()) w.writeAttribute(QStringLiteral("condition"), b.condition);
        if (b.repeatOnNewPage) w.writeAttribute(QStringLiteral("repeat"), boolText(true));
        if (!b.masterField.isEmpty()) w.writeAttribute(QStringLiteral("masterField"), b.masterField);
        if (!b.detailField.isEmpty()) w.writeAttribute(QStringLiteral("detailField"), b.detailField);
        for (const ReportObject& o : b.objects)
            writeObject(w, o);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

bool ReportTemplate::fromXml(const QString& xml, QString* error)
{
    // Parsing fills a local template so any failure leaves *this unchanged; t starts with the
    // constructor's defaults.
    ReportTemplate t;
    QXmlStreamReader x(xml);
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    // The root element must be report, and a parse error before it is reported as the reader's
    // error.
    if (!x.readNextStartElement() || x.name() != QLatin1String("report"))
        return fail(x.hasError() ? x.errorString() : QStringLiteral("不是报表模板文件"));
    Reader r(x);
    t.title = r.text("title");
    while (x.readNextStartElement()) {
        const auto n = x.name();
        if (n == QLatin1String("page")) {
            t.page.paperName = r.text("paper", QStringLiteral("A4"));
            QSizeF known;
            // A missing width or height falls back to the named paper's size, or to A4 for an
            // unknown name. Either side below 20 mm replaces both with A4.
            const bool isKnown = paperSizeFor(t.page.paperName, &known);
            t.page.paperSize = QSizeF(r.number("width", isKnown ? known.width() : 210),
                                      r.number("height", isKnown ? known.height() : 297));
            if (t.page.paperSize.width() < 20 || t.page.paperSize.height() < 20)
                t.page.paperSize = QSizeF(210, 297);
            t.page.landscape = r.text("orientation").compare(QLatin1String("landscape"), Qt::CaseInsensitive) == 0;
            t.page.marginLeft = r.number("left", 10);
            t.page.marginTop = r.number("top", 10);
            t.page.marginRight = r.number("right", 10);
            t.page.marginBottom = r.number("bottom", 10);
            // Each handled element is skipped to its end so the loop continues with the next
            // sibling.
            x.skipCurrentElement();
        } else if (n == QLatin1String("dataset")) {
            const int slot = int(r.number("slot", 0));
            // Slots other than 1 and 2 are ignored.
            if (slot == 1 || slot == 2)
                t.dataSetName[slot] = r.text("name", t.dataSetName[slot]);
            x.skipCurrentElement();
        } else if (n == QLatin1String("band")) {
            ReportBand b;
            // An unknown band type fails the whole load instead of dropping the band.
            if (!bandTypeFromName(r.text("type"), &b.type))
                return fail(QStringLiteral("未知的区域类型：%1").arg(r.text("type")));
            // Negative heights become 0, and data set numbers outside 0 to 2 become 0, which means
            // the band's default set.
            b.height = qMax(0.0, r.number("height", b.height));
            b.dataSet = int(r.number("dataset", 0));
            if (b.dataSet < 0 || b.dataSet > 2) b.dataSet = 0;
            b.condition = r.text("condition");
            b.repeatOnNewPage = r.flag("repeat", false);
            b.masterField = r.text("masterField");
            b.detailField = r.text("detailField");
            while (x.readNextStartElement()) {
                const auto on = x.name();
                ReportObject o;
                bool known = true;
                if (on == QLatin1String("text")) known = readObject(x, ObjectKind::Text, &o);
                else if (on == QLatin1String("line")) known = readObject(x, ObjectKind::Line, &o);
                else if (on == QLatin1String("rect")) known = readObject(x, ObjectKind::Rect, &o);
                else {
                    // Unknown object elements are skipped together with their content.
                    x.skipCurrentElement();
                    continue;
                }
                // A failed object leaves the reader in error, so both loops stop and the error is
                // reported below. The partly read band is added only to the discarded local
                // template.
                if (!known) break;
                b.objects << o;
            }
            t.bands << b;
        } else {
            x.skipCurrentElement();
        }
    }
    if (x.hasError())
        return fail(QStringLiteral("模板文件格式错误（第 %1 行）：%2").arg(x.lineNumber()).arg(x.errorString()));
    // Stable sorting puts bands into enum order while bands of one type, such as nested group
    // headers, keep their file order. The renderer relies on that order to pair headers with
    // footers by level.
    t.sortBands();
    *this = t;
    return true;
}

bool ReportTemplate::load(const QString& path, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("无法打开报表模板 %1：%2").arg(QDir::toNativeSeparators(path), f.errorString());
        return false;
    }
    QString why;
    // The file is decoded as UTF-8, and a parse error is reported together with the native path.
    if (!fromXml(QString::fromUtf8(f.readAll()), &why)) {
        if (error) *error = QStringLiteral("报表模板 %1 无法读取：%2").arg(QDir::toNativeSeparators(path), why);
        return false;
    }
    return true;
}

bool ReportTemplate::save(const QString& path, QString* error) const
{
    // The folder is created first. QSaveFile writes to a temporary file and replaces the target
    // only on commit, so a failed save leaves any previous template intact.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(toXml().toUtf8()) < 0 || !f.commit()) {
        if (error) *error = QStringLiteral("报表模板 %1 保存失败：%2").arg(QDir::toNativeSeparators(path), f.errorString());
        return false;
    }
    return true;
}

const ReportBand* ReportTemplate::band(BandType type) const
{
    // Returns the first band of the type in list order, or null when there is none.
    for (const ReportBand& b : bands)
        if (b.type == type) return &b;
    return nullptr;
}

ReportBand* ReportTemplate::band(BandType type)
{
    for (ReportBand& b : bands)
        if (b.type == type) return &b;
    return nullptr;
}

ReportObject* ReportTemplate::object(const QString& name)
{
    // Names compare case-insensitively across all bands in order, and the first match wins.
    for (ReportBand& b : bands)
        for (ReportObject& o : b.objects)
            if (o.name.compare(name, Qt::CaseInsensitive) == 0) return &o;
    return nullptr;
}

const ReportObject* ReportTemplate::object(const QString& name) const
{
    // The const overload shares the same search and returns only a const pointer.
    return const_cast<ReportTemplate*>(this)->object(name);
}

QString ReportTemplate::uniqueName(const QString& prefix) const
{
    // Counts up from 1 until no object has the name, so prefix "Text" gives "Text1", then "Text2";
    // the check is case-insensitive like object().
    for (int i = 1;; ++i) {
        const QString n = prefix + QString::number(i);
        if (!object(n)) return n;
    }
}

void ReportTemplate::sortBands()
{
    std::stable_sort(bands.begin(), bands.end(),
                     [](const ReportBand& a, const ReportBand& b) { return int(a.type) < int(b.type); });
}

bool ReportTemplate::operator==(const ReportTemplate& o) const
{
    // Equality covers the page setup, the title, both slot names and every band in order.
    return page == o.page && title == o.title && dataSetName[1] == o.dataSetName[1]
           && dataSetName[2] == o.dataSetName[2] && bands == o.bands;
}

QString TemplateFolder()
{
    // Templates live in the Qr folder under the application directory.
    return QDir(AppDir()).filePath(QStringLiteral("Qr"));
}

namespace {

// The last part of a name given with either kind of separator ("\\Qr\\frCltMan.frf" → "frCltMan.frf").
QString baseNameOf(const QString& name)
{
    QString n = name.trimmed();
    // Backslashes become slashes so Windows-style paths split the same way on any platform.
    n.replace(u'\\', u'/');
    const qsizetype slash = n.lastIndexOf(u'/');
    return slash < 0 ? n : n.mid(slash + 1);
}

} // namespace

QString FindTemplateFile(const QString& name, const QString& folder)
{
    const QString base = baseNameOf(name);
    // An empty name, "." or ".." would name the folder itself or its parent, so no path is
    // returned.
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
        return QString();
    const QDir dir(folder.isEmpty() ? TemplateFolder() : folder);
    const QString exact = dir.filePath(base);
    // The exact name is tried first. Otherwise a case-insensitive scan of the folder's files,
    // hidden ones included, finds a name that differs only in case, as happens on case-sensitive
    // file systems.
    if (QFileInfo(exact).isFile())
        return exact;
    const QStringList files = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString& f : files)
        if (f.compare(base, Qt::CaseInsensitive) == 0)
            return dir.filePath(f);
    // A name that is not found gives an empty string.
    return QString();
}

QString NewTemplatePath(const QString& name, const QString& folder)
{
    QString base = baseNameOf(name);
    // Unlike FindTemplateFile, an unusable name falls back to report.frf, and the path is returned
    // whether or not a file exists there.
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
        base = QStringLiteral("report.frf");
    return QDir(folder.isEmpty() ? TemplateFolder() : folder).filePath(base);
}
