#include "ReportLayouts.h"

#include <QSet>

namespace {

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

std::shared_ptr<ReportTemplate> BuildTableReport(const TableReportDef& def)
{
    auto t = std::make_shared<ReportTemplate>();
    t->title = def.title;
    t->page = def.page;
    t->dataSetName[1] = def.dataSetName;
    const TableStyle& st = def.style;

    QList<TableColumnDef> columns = def.columns;
    double total = 0;
    for (const TableColumnDef& c : columns)
        total += c.width;
    if (def.fitToPage && total > t->page.printableWidth() + 0.01 && !t->page.landscape)
        t->page.landscape = true;
    const double avail = t->page.printableWidth();
    if ((def.fitToPage && total > avail + 0.01) || (def.stretch && total > 0 && total < avail - 0.01)) {
        const double k = avail / total;
        for (TableColumnDef& c : columns)
            c.width *= k;
        total = avail;
    }
    const double width = std::max(total, 40.0);

    QSet<QString> taken;
    taken << def.titleName.toLower();
    for (const auto& nt : def.namedTexts)
        taken << nt.first.toLower();
    Namer namer(taken);

    // Title with the named texts under it.
    ReportBand title;
    title.type = BandType::ReportTitle;
    double y = 0;
    if (!def.title.isEmpty() || !def.titleName.isEmpty()) {
        ReportObject o = textObject(def.titleName.isEmpty() ? namer.next(QStringLiteral("Memo")) : def.titleName, 0, y,
                                    width, st.titleHeight, st.titleFont, st.titleSize, def.title);
        o.bold = st.titleBold;
        o.alignment = st.titleAlignment | Qt::AlignVCenter;
        title.objects << o;
        y += st.titleHeight;
    }
    const double lineHeight = std::max(5.0, st.textSize * 0.6);
    for (const auto& nt : def.namedTexts) {
        title.objects << textObject(nt.first, 0, y, width, lineHeight, st.textFont, st.textSize, nt.second);
        y += lineHeight;
    }
    title.height = y + 2;
    t->bands << title;

    if (!def.pageHeader.isEmpty()) {
        ReportBand ph;
        ph.type = BandType::PageHeader;
        ph.height = 7;
        ph.objects << textObject(namer.next(QStringLiteral("Memo")), 0, 0, width, 6, st.pageHeaderFont,
                                 st.pageHeaderSize, def.pageHeader);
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
    for (const TableColumnDef& c : columns) {
        ReportObject h = textObject(namer.next(QStringLiteral("Memo")), x, 0, c.width, st.headerHeight, st.headerFont,
                                    st.headerSize, c.caption.isEmpty() ? c.field : c.caption);
        h.bold = st.headerBold;
        h.fill = st.headerFill;
        h.textColor = st.headerColor;
        h.alignment = c.captionAlignment;
        h.frame = FrameAll;
        header.objects << h;

        ReportObject d = textObject(namer.next(QStringLiteral("Memo")), x, 0, c.width, st.rowHeight, st.cellFont,
                                    st.cellSize, fieldExpr(def.dataSetName, c.field));
        d.alignment = c.alignment;
        d.format = c.format;
        d.frame = FrameAll;
        data.objects << d;

        QString sumText;
        if (c.sum) {
            anySum = true;
            sumText = QStringLiteral("[SUM(%1)]").arg(fieldExpr(def.dataSetName, c.field));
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
    if (anySum)
        t->bands << footer;

    if (!def.pageFooter.isEmpty() || def.pageNumbers) {
        ReportBand pf;
        pf.type = BandType::PageFooter;
        pf.height = 8;
        QString text = def.pageFooter;
        if (def.pageNumbers)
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
