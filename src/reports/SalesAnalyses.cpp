// The sales analyses: net sales (sales out less returns) summed by day, ten-day period or month,
// and per goods over a period. Both also feed a bar chart of the same rows.

#include "ReportQueries.h"

#include "Database.h"
#include "Dialect.h"
#include "DocumentKinds.h"
#include "GoodsMonthTotals.h"

namespace {

using FK = FieldKind;

// The document date the operator chose: 发货日期 is the making date, 制单日期 the document's date.
QString basisColumn(const ReportFilter& f)
{
    return f.dateBasis == ReportFilter::DateBasis::Date ? QStringLiteral("m.F_date") : QStringLiteral("m.F_MakeDate");
}

void addKind(Sql& q, const ReportFilter& f)
{
    if (f.kind == ReportFilter::Kind::Out)
        q.add(QStringLiteral(" and m.F_Flag = %1").arg(DocFlag::SalesOut));
    else if (f.kind == ReportFilter::Kind::Return)
        q.add(QStringLiteral(" and m.F_Flag = %1").arg(DocFlag::SalesReturn));
}

DateBucket bucketOf(ReportFilter::Bucket b)
{
    switch (b) {
    case ReportFilter::Bucket::TenDay: return DateBucket::TenDay;
    case ReportFilter::Bucket::Month: return DateBucket::Month;
    case ReportFilter::Bucket::Day: break;
    }
    return DateBucket::Day;
}

const char* const kSalesLines = " from depotD d join depotM m on d.F_Code = m.F_Code where ";

} // namespace

bool querySalesByPeriod(Database& db, const ReportFilter& f, ReportStatement* out, QString*)
{
    const Dialect& dl = db.dialect();
    const DateBucket bucket = bucketOf(f.bucket);
    const QString label = dl.dateBucketLabel(QStringLiteral("h.day"), bucket);
    const QString start = dl.dateBucketStart(QStringLiteral("h.day"), bucket);
    // Returns alone are shown as positive amounts (their quantities stay negative).
    const QString sale = f.kind == ReportFilter::Kind::Return ? QStringLiteral("SUM(-h.a)") : QStringLiteral("SUM(h.a)");
    Sql q(QStringLiteral("select ") + label + QStringLiteral(" as F_MakeDate, ") + start + QStringLiteral(" as F_TempDate, ")
          + sale + QStringLiteral(" as F_Sale, SUM(h.q) as F_amount from ("));
    // Summed twice. First the lines as the engine sums them fastest (see Dialect): per document, or
    // per date, so that the periods below are worked out for each date rather than for every line.
    // Then per period.
    const bool perDocument = dl.sumsLinesPerDocumentFirst();
    Sql lines(QStringLiteral("select ") + basisColumn(f) + QStringLiteral(" as day, SUM(") + net(QStringLiteral("d.F_TotalPrice"))
              + QStringLiteral(") as a, SUM(") + net(QStringLiteral("d.F_Amount")) + QStringLiteral(") as q")
              + QLatin1String(kSalesLines) + SalesDocumentCondition(QStringLiteral("m")));
    // The range is on the making date whichever date is bucketed.
    addPeriod(lines, QStringLiteral("m.F_MakeDate"), f);
    addTextFilter(lines, QStringLiteral("m.F_Client"), f.client, Match::Contains);
    addTextFilter(lines, QStringLiteral("m.F_Depot"), f.depot, Match::Prefix);
    addTextFilter(lines, QStringLiteral("d.F_GoodCode"), f.goodsCode, Match::Prefix);
    addKind(lines, f);
    // Per document: the header's other columns depend on its key.
    lines.add(QStringLiteral(" group by ") + (perDocument ? QStringLiteral("m.F_ID") : basisColumn(f)));
    q.add(lines);
    // In date order; a document without the chosen date comes first on both engines.
    q.add(QStringLiteral(") h group by ") + start + QStringLiteral(", ") + label + QStringLiteral(" order by ") + start
          + QStringLiteral(" nulls first"));
    static const QList<ReportField> fields = {{"F_MakeDate", FK::Text}, {"F_TempDate", FK::Date},
                                              {"F_Sale", FK::Money}, {"F_amount", FK::Qty}};
    return statement(q, fields, out);
}

bool querySalesOfGoods(Database& db, const ReportFilter& f, ReportStatement* out, QString*)
{
    const Dialect& dl = db.dialect();
    static const QList<ReportField> goods = {{"F_GoodCode", FK::Text}, {"F_GoodName", FK::Text}, {"F_type", FK::Text},
                                             {"F_Spec", FK::Text}, {"F_Unit", FK::Text}};
    QList<ReportField> fields = goods;
    fields << ReportField{"F_Amount", FK::Qty} << ReportField{"F_Price", FK::Money} << ReportField{"F_TotalPrice", FK::Money};
    // The whole months from the sales totals per month: they are months of the making date, per
    // kind, and know no client or department.
    if (f.dateBasis == ReportFilter::DateBasis::Make && f.client.trimmed().isEmpty() && f.depot.trimmed().isEmpty()) {
        GoodsMonthTotals totals;
        for (const ReportField& g : goods)
            totals.names << g.name;
        totals.filters = [&f](Sql& q, const QString& alias) {
            addTextFilter(q, alias + QStringLiteral("F_GoodCode"), f.goodsCode, Match::Exact);
        };
        totals.nullsFirst = true; // as the lines' statement below orders them
        if (f.kind == ReportFilter::Kind::Out)
            totals.flag = DocFlag::SalesOut;
        else if (f.kind == ReportFilter::Kind::Return)
            totals.flag = DocFlag::SalesReturn;
        Sql q;
        if (goodsFromMonthTotals(db, f, totals, &q))
            return statement(q, fields, out);
    }
    // Grouped twice: by the goods columns as the engine groups text fastest (PostgreSQL: plain text,
    // letter case and all), then those few rows without regard to case, each showing one spelling.
    QStringList inner, innerKeys, outer, outerKeys;
    for (const ReportField& g : goods) {
        const QString column = QStringLiteral("d.") + g.name;
        inner << dl.groupSpelling(column) + QStringLiteral(" as ") + g.name;
        innerKeys << dl.textKey(column);
        outer << dl.groupSpelling(QStringLiteral("g.") + g.name) + QStringLiteral(" as ") + g.name;
        outerKeys << dl.caseFreeKey(QStringLiteral("g.") + g.name);
    }
    Sql lines(QStringLiteral("select ") + inner.join(QStringLiteral(", ")) + QStringLiteral(", SUM(")
              + net(QStringLiteral("d.F_Amount")) + QStringLiteral(") as q, SUM(") + net(QStringLiteral("d.F_TotalPrice"))
              + QStringLiteral(") as a") + QLatin1String(kSalesLines) + SalesDocumentCondition(QStringLiteral("m")));
    // The range follows the chosen date.
    addPeriod(lines, basisColumn(f), f);
    addTextFilter(lines, QStringLiteral("m.F_Client"), f.client, Match::Contains);
    addTextFilter(lines, QStringLiteral("d.F_GoodCode"), f.goodsCode, Match::Exact);
    addTextFilter(lines, QStringLiteral("m.F_Depot"), f.depot, Match::Prefix);
    addKind(lines, f);
    lines.add(QStringLiteral(" group by ") + innerKeys.join(QStringLiteral(", ")));
    // Net quantity, average price (net amount over net quantity, a net quantity of 0 counting as 1),
    // net amount.
    Sql q(QStringLiteral("select ") + outer.join(QStringLiteral(", "))
          + QStringLiteral(", SUM(g.q) as F_Amount, SUM(g.a)/(case when SUM(g.q) = 0 then 1 else SUM(g.q) end) as F_Price, "
                           "SUM(g.a) as F_TotalPrice from ("));
    q.add(lines);
    // A line without goods code (or name…) first on both engines, as SQLite orders it by itself.
    QStringList order;
    for (const QString& k : outerKeys)
        order << k + QStringLiteral(" nulls first");
    q.add(QStringLiteral(") g group by ") + outerKeys.join(QStringLiteral(", ")) + QStringLiteral(" order by ")
          + order.join(QStringLiteral(", ")));
    return statement(q, fields, out);
}
