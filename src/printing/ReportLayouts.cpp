/*
 * Builds a table report template in code: a report title band holding the title and the named
 * texts, an optional page header, a column header repeated on each page, one data row per record
 * of data set 1, a closing row of sums when any column sums, and a page footer. Column widths are
 * first fitted to the page, and every generated object gets a fresh "Memo" name that avoids the
 * title and named-text names. IsSummableField stands apart, judging a field only by its
 * lower-cased name.
 */
#include "ReportLayouts.h"

#include <QSet>

namespace {

// Names are prefix plus a counter that only grows and is shared by all prefixes, so one build
// never hands out a name twice; candidates whose lower-case form is taken are skipped.
class Namer
{
public:
    explicit Namer(const QSet<QString>& taken) : m_taken(taken) {}
    QString next(const QString& prefix)
    {
        for (;;) {
            const QString n = prefix + QString::number(++m_counter);
            if (!m_taken.contains(n.toLower())) return n;
        }
    }

private:
    QSet<QString> m_taken;
    int m_counter = 0;
};

// A double quote in the field name is doubled, so field a"b of QryTable gives [QryTable."a""b"].
QString fieldExpr(const QString& dataSet, const QString& field)
{
    QString f = field;
    f.replace(u'"', QLatin1String("\"\""));
    return QStringLiteral("[%1.\"%2\"]").arg(dataSet, f);
}

ReportObject textObject(const QString& name, double x, double y, double w, double h, const QString& font, double size,
                        const QString& text)
{
    ReportObject o;
    o.kind = ObjectKind::Text;
    o.name = name;
    o.x = x;
    o.y = y;
    o.width = w;
    o.height = h;
    o.fontFamily = font;
    o.fontSize = size;
    o.text = text;
    return o;
}

} // namespace

// Matching is case-insensitive: "F_TotalPrice" contains "totalprice" and counts, while "F_Price"
// matches no part and none of the four exact names.
bool IsSummableField(const QString& field)
{
    const QString f = field.toLower();
    static const char* const parts[] = {"totalprice", "amount", "sale", "enterprice", "outprice", "endprice",
                                        "beginprice", "begprice"};
    for (const char* p : parts)
        if (f.contains(QLatin1String(p))) return true;
    return f == QLatin1String("f_begin") || f == QLatin1String("f_enter") || f == QLatin1String("f_out")
           || f == QLatin1String("f_end");
}

std::shared_ptr<ReportTemplate> BuildTableReport(const TableReportSpec& spec)
{
    auto t = std::make_shared<ReportTemplate>();
    t->title = spec.title;
    t->page = spec.page;
    t->dataSetName[1] = spec.dataSetName;
    const TableStyle& st = spec.style;

    QList<TableColumnSpec> columns = spec.columns;
    double total = 0;
    for (const TableColumnSpec& c : columns)
        total += c.width;
    // Landscape is tried before any shrinking, and avail is read afterwards so it reflects the
    // turned page.
    if (spec.fitToPage && total > t->page.printableWidth() + 0.01 && !t->page.landscape)
        t->page.landscape = true;
    const double avail = t->page.printableWidth();
    // One factor scales all columns, e.g. 300 mm of columns on 277 mm available shrink by 277/300;
    // the 0.01 mm margins keep rounding noise from rescaling, and total > 0 keeps stretch from
    // dividing by zero.
    if ((spec.fitToPage && total > avail + 0.01) || (spec.stretch && total > 0 && total < avail - 0.01)) {
        const double k = avail / total;
        for (TableColumnSpec& c : columns)
            c.width *= k;
        total = avail;
    }
    // Bands are at least 40 mm wide, so the title and footer keep room even with no columns.
    const double width = std::max(total, 40.0);

    // Reserved names are stored lower-case because Namer compares lower-case names.
    QSet<QString> taken;
    taken << spec.titleName.toLower();
    for (const auto& nt : spec.namedTexts)
        taken << nt.first.toLower();
    Namer namer(taken);

    // Title with the named texts under it.
    ReportBand title;
    title.type = BandType::ReportTitle;
    double y = 0;
    // A title object is made when there is title text or a title name; without a name it gets a
    // generated one.
    if (!spec.title.isEmpty() || !spec.titleName.isEmpty()) {
        ReportObject o = textObject(spec.titleName.isEmpty() ? namer.next(QStringLiteral("Memo")) : spec.titleName, 0, y,
                                    width, st.titleHeight, st.titleFont, st.titleSize, spec.title);
        o.bold = st.titleBold;
        o.alignment = st.titleAlignment | Qt::AlignVCenter;
        title.objects << o;
        y += st.titleHeight;
    }
    // Line height follows font size but never drops below 5 mm: size 9 gives 5.4 mm, size 8 gives
    // 5 mm.
    const double lineHeight = std::max(5.0, st.textSize * 0.6);
    for (const auto& nt : spec.namedTexts) {
        title.objects << textObject(nt.first, 0, y, width, lineHeight, st.textFont, st.textSize, nt.second);
        y += lineHeight;
    }
    title.height = y + 2;
    t->bands << title;

    if (!spec.pageHeader.isEmpty()) {
        ReportBand ph;
        ph.type = BandType::PageHeader;
        ph.height = 7;
        ph.objects << textObject(namer.next(QStringLiteral("Memo")), 0, 0, width, 6, st.pageHeaderFont,
                                 st.pageHeaderSize, spec.pageHeader);
        t->bands << ph;
    }

    ReportBand header;
    header.type = BandType::MasterHeader;
    header.height = st.headerHeight;
    header.repeatOnNewPage = true;
    ReportBand data;
    data.type = BandType::MasterData;
    data.height = st.rowHeight;
    data.dataSet = 1;
    ReportBand footer;
    footer.type = BandType::MasterFooter;
    footer.height = st.rowHeight;
    bool anySum = false;
    bool totalCaptionPlaced = false;
    double x = 0;
    // Each column yields three objects at the same x and width: the header caption (the field name
    // when the caption is empty), the data cell with the field expression, and the closing-row
    // cell.
    for (const TableColumnSpec& c : columns) {
        ReportObject h = textObject(namer.next(QStringLiteral("Memo")), x, 0, c.width, st.headerHeight, st.headerFont,
                                    st.headerSize, c.caption.isEmpty() ? c.field : c.caption);
        h.bold = st.headerBold;
        h.fill = st.headerFill;
        h.textColor = st.headerColor;
        h.alignment = c.captionAlignment;
        h.frame = FrameAll;
        header.objects << h;

        ReportObject d = textObject(namer.next(QStringLiteral("Memo")), x, 0, c.width, st.rowHeight, st.cellFont,
                                    st.cellSize, fieldExpr(spec.dataSetName, c.field));
        d.alignment = c.alignment;
        d.format = c.format;
        d.frame = FrameAll;
        data.objects << d;

        // A summed column gets SUM of its field; the first column without a sum gets the caption
        // 合计 and any later one stays empty.
        QString sumText;
        if (c.sum) {
            anySum = true;
            sumText = QStringLiteral("[SUM(%1)]").arg(fieldExpr(spec.dataSetName, c.field));
        } else if (!totalCaptionPlaced) {
            sumText = QStringLiteral("合计");
            totalCaptionPlaced = true;
        }
        ReportObject f = textObject(namer.next(QStringLiteral("Memo")), x, 0, c.width, st.rowHeight, st.cellFont,
                                    st.cellSize, sumText);
        f.bold = true;
        f.alignment = c.sum ? c.alignment : (Qt::AlignCenter);
        f.format = c.format;
        f.frame = FrameAll;
        footer.objects << f;
        x += c.width;
    }
    t->bands << header << data;
    // The closing row is kept only when some column sums; a lone 合计 caption is dropped with it.
    if (anySum)
        t->bands << footer;

    if (!spec.pageFooter.isEmpty() || spec.pageNumbers) {
        ReportBand pf;
        pf.type = BandType::PageFooter;
        pf.height = 8;
        QString text = spec.pageFooter;
        // The four-space separator is added only when there is footer text to separate from.
        if (spec.pageNumbers)
            text += (text.isEmpty() ? QString() : QStringLiteral("    ")) + QStringLiteral("第[PAGE#]页 共[TOTALPAGES]页");
        ReportObject o = textObject(namer.next(QStringLiteral("Memo")), 0, 2, width, 6, st.pageFooterFont,
                                    st.pageFooterSize, text);
        o.alignment = Qt::AlignRight | Qt::AlignVCenter;
        pf.objects << o;
        t->bands << pf;
    }
    t->sortBands();
    return t;
}
