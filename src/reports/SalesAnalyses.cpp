// The sales analyses: net sales (sales out less returns) summed by day, ten-day period or month,
// and per goods over a period. Both also feed a bar chart of the same rows.

#include "ReportQueries.h"

#include "Database.h"
#include "Dialect.h"
#include "DocumentKinds.h"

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
    // Summed per document first (its lines through the line index, in the headers' order), then per
    // period: the grouping sorts documents, not lines.
    Sql perDocument(QStringLiteral("select m.F_ID, ") + basisColumn(f) + QStringLiteral(" as day, SUM(")
                    + net(QStringLiteral("d.F_TotalPrice")) + QStringLiteral(") as a, SUM(") + net(QStringLiteral("d.F_Amount"))
                    + QStringLiteral(") as q") + QLatin1String(kSalesLines) + SalesDocumentCondition(QStringLiteral("m")));
    // The range is on the making date whichever date is bucketed.
    addPeriod(perDocument, QStringLiteral("m.F_MakeDate"), f);
    addTextFilter(perDocument, QStringLiteral("m.F_Client"), f.client, Match::Contains);
    addTextFilter(perDocument, QStringLiteral("m.F_Depot"), f.depot, Match::Prefix);
    addTextFilter(perDocument, QStringLiteral("d.F_GoodCode"), f.goodsCode, Match::Prefix);
    addKind(perDocument, f);
    // The header's other columns depend on its key.
    perDocument.add(QStringLiteral(" group by m.F_ID"));
    q.add(perDocument);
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
    QStringList select, keys;
    for (const ReportField& g : goods) {
        const QString column = QStringLiteral("d.") + g.name;
        select << dl.groupSpelling(column) + QStringLiteral(" as ") + g.name;
        keys << dl.caseFreeKey(column);
    }
    // Net quantity, average price (net amount over net quantity, a net quantity of 0 counting as 1),
    // net amount.
    const QString qty = QStringLiteral("SUM(") + net(QStringLiteral("d.F_Amount")) + u')';
    const QString total = QStringLiteral("SUM(") + net(QStringLiteral("d.F_TotalPrice")) + u')';
    Sql q(QStringLiteral("select ") + select.join(QStringLiteral(", ")) + QStringLiteral(", ") + qty
          + QStringLiteral(" as F_Amount, ") + total + QStringLiteral("/(case when ") + qty + QStringLiteral(" = 0 then 1 else ")
          + qty + QStringLiteral(" end) as F_Price, ") + total + QStringLiteral(" as F_TotalPrice")
          + QLatin1String(kSalesLines) + SalesDocumentCondition(QStringLiteral("m")));
    // The range follows the chosen date.
    addPeriod(q, basisColumn(f), f);
    addTextFilter(q, QStringLiteral("m.F_Client"), f.client, Match::Contains);
    addTextFilter(q, QStringLiteral("d.F_GoodCode"), f.goodsCode, Match::Exact);
    addTextFilter(q, QStringLiteral("m.F_Depot"), f.depot, Match::Prefix);
    addKind(q, f);
    q.add(QStringLiteral(" group by ") + keys.join(QStringLiteral(", ")) + QStringLiteral(" order by ")
          + keys.join(QStringLiteral(", ")));
    QList<ReportField> fields = goods;
    fields << ReportField{"F_Amount", FK::Qty} << ReportField{"F_Price", FK::Money} << ReportField{"F_TotalPrice", FK::Money};
    return statement(q, fields, out);
}
