// Order execution: how far the sales orders have been delivered. The quantities come from the
// order-quantity module the order picker uses, asked with this report's grouping (by price and
// factor too: a delivery at another price forms a row of its own), an exact client, and every
// filter applied to each source's own header and lines.

#include "ReportQueries.h"

#include "Database.h"
#include "Dialect.h"
#include "OrderQuantities.h"

#include <QSqlQuery>

namespace {

using FK = FieldKind;

OrderQuantityFilter orderFilter(const ReportFilter& f)
{
    OrderQuantityFilter q;
    q.client = f.client.trimmed();
    // Each source by its own making date; an unticked end is open, but a document without a date
    // never counts.
    q.period = std::make_pair(f.fromTicked ? f.from : QDate(), f.toTicked ? f.to : QDate());
    q.salesperson = f.salesperson.trimmed();
    q.goodsCode = f.goodsCode.trimmed();
    q.goodsCodeMatch = Match::Exact;
    q.goodsName = f.goodsName; // as typed
    q.category = f.category.trimmed();
    q.orderCode = f.oldCode.trimmed();
    q.groupByPrice = true;
    q.withOrderHeader = true;
    return q;
}

Sql around(const QString& head, const Sql& inner, const QString& tail)
{
    Sql s(head);
    s.add(inner);
    s.add(tail);
    return s;
}

// One row per order and goods line (and the order's client): the rows of one order and goods at
// different prices add up. Codes and names group as the columns compare them, without regard to
// case, and show one spelling. Ordered by the order code first.
Sql executionSummary(const OrderQuantityFilter& q, const Dialect& dl)
{
    const ReportStatement lines = OrderQuantities::statement(q, &dl);
    QStringList keys, shown;
    for (const char* k : {"F_oldcode", "F_client", "F_code", "F_name", "F_type", "F_spec", "F_unit"}) {
        const QString column = QStringLiteral("q.") + QLatin1String(k);
        keys << dl.caseFreeKey(column);
        shown << dl.groupSpelling(column);
    }
    keys << QStringLiteral("q.F_rate");
    const QString k = keys.join(QStringLiteral(", "));
    return around(QStringLiteral("select ") + shown[1] + QStringLiteral(" as F_client, ") + shown[0]
                      + QStringLiteral(" as F_OLDcode, ") + shown[2] + QStringLiteral(" as F_code, ") + shown[3]
                      + QStringLiteral(" as F_name, ") + shown[4] + QStringLiteral(" as F_type, ") + shown[5]
                      + QStringLiteral(" as F_spec, ") + shown[6]
                      + QStringLiteral(" as F_unit, q.F_rate, SUM(q.F_yinWg) as F_yinWG, SUM(q.F_yiWg) as F_yiWG, "
                                       "SUM(q.F_yiTH) as F_yiTH, SUM(q.F_weiWg) as F_weiWG from ("),
                  lines.sql, QStringLiteral(") q group by ") + k + QStringLiteral(" order by ") + k);
}

} // namespace

bool queryOrderExecutionSummary(Database& db, const ReportFilter& f, ReportStatement* out, QString*)
{
    const Dialect& dl = db.dialect();
    OrderQuantityFilter q = orderFilter(f);
    // Over every order the result is large: read a page of order codes at a time, each computed from
    // the lines of those orders and of the deliveries naming them, found through the code indexes.
    bool byPages = dl.caseFreeRangeIndexed();
    if (!byPages) {
        // No index serves a range of the lines' case-free codes: a page finds its orders in the
        // orders' table (small beside the lines), the lines naming them through their order-code
        // index, and the lines naming no order through the codes read here. Where many lines name
        // no order the result is computed once instead.
        constexpr int kMostCodesWithoutOrder = 200;
        QSqlQuery codes;
        QStringList found;
        bool ok = db.query(OrderQuantities::codesWithoutOrder(q, dl), codes, true);
        while (ok && codes.next() && found.size() <= kMostCodesWithoutOrder)
            found << codes.value(0).toString();
        byPages = ok && !codes.lastError().isValid() && found.size() <= kMostCodesWithoutOrder;
        q.codesWithoutOrder = found;
    }
    if (byPages) {
        // Under a period with a start or a client the codes of the result are found through the
        // sales headers' indexes; otherwise every order's code (and those naming none) leads, as
        // reading every sales line to find them would cost as much as the result.
        const bool exact = dl.caseFreeRangeIndexed() || f.fromTicked || !q.client.isEmpty();
        out->leading = exact ? OrderQuantities::orderKeys(q, dl) : OrderQuantities::everyOrderKey(*q.codesWithoutOrder, dl);
        const Dialect* d = &dl;
        out->range = [d, q](const QVariant& first, const QVariant& last) {
            OrderQuantityFilter page = q;
            page.orderKeyRange = std::make_pair(first, last);
            return executionSummary(page, *d);
        };
    }
    static const QList<ReportField> fields = {
        {"F_client", FK::Text}, {"F_OLDcode", FK::Text}, {"F_code", FK::Text}, {"F_name", FK::Text},
        {"F_type", FK::Text},   {"F_spec", FK::Text},    {"F_unit", FK::Text}, {"F_rate", FK::Qty},
        {"F_yinWG", FK::Qty},   {"F_yiWG", FK::Qty},     {"F_yiTH", FK::Qty},  {"F_weiWG", FK::Qty}};
    return statement(executionSummary(q, dl), fields, out);
}

// One row per order line and price as computed: two rows that differ in their price alone are both
// kept (the price is not shown, but each row's quantities count in the footer). By the order's
// making date; a delivery naming no known order (no date) first, and within a day by order and
// goods (the price last) so that every run shows the same order.
Sql executionDetail(const OrderQuantityFilter& q, const Dialect& dl)
{
    const ReportStatement lines = OrderQuantities::statement(q, &dl);
    const QString columns = QStringLiteral("q.F_makedate, q.F_JHdate, q.F_oldcode, q.F_client, q.F_code, q.F_name, "
                                           "q.F_type, q.F_spec, q.F_unit, q.F_rate, q.F_yinWg, q.F_yiWg, q.F_yiTH, "
                                           "q.F_weiWg");
    return around(QStringLiteral("select ") + columns + QStringLiteral(" from ("), lines.sql,
                  QStringLiteral(") q order by q.F_makedate nulls first, q.F_oldcode, q.F_code, q.F_name, q.F_type, "
                                 "q.F_spec, q.F_unit, q.F_rate, q.F_yinWg, q.F_yiWg, q.F_yiTH, q.F_weiWg, "
                                 "q.F_JHdate, q.F_client, q.F_price"));
}

bool queryOrderExecutionDetail(Database& db, const ReportFilter& f, ReportStatement* out, QString*)
{
    const Dialect& dl = db.dialect();
    const OrderQuantityFilter q = orderFilter(f);
    // Read a page of order dates at a time: the orders made on those dates and the deliveries and
    // returns naming them, found through the orders' date index and the lines' order-code index.
    // A page holds whole orders.
    out->leading = OrderQuantities::orderDates(q, dl);
    const Dialect* d = &dl;
    out->range = [d, q](const QVariant& first, const QVariant& last) {
        OrderQuantityFilter page = q;
        page.orderDateRange = std::make_pair(first, last);
        return executionDetail(page, *d);
    };
    static const QList<ReportField> fields = {
        {"F_makedate", FK::Date}, {"F_JHdate", FK::Date}, {"F_oldcode", FK::Text}, {"F_client", FK::Text},
        {"F_code", FK::Text},     {"F_name", FK::Text},   {"F_type", FK::Text},    {"F_spec", FK::Text},
        {"F_unit", FK::Text},     {"F_rate", FK::Qty},    {"F_yinWG", FK::Qty},    {"F_yiWg", FK::Qty},
        {"F_yiTh", FK::Qty},      {"F_weiWg", FK::Qty}};
    return statement(executionDetail(q, dl), fields, out);
}
