#include "OrderQuantities.h"

#include "CategoryTreeStore.h"
#include "Database.h"
#include "Dialect.h"
#include "DocumentKinds.h"

#include <algorithm>
#include <cmath>

namespace {

using FK = FieldKind;

// The grouping keys of a row, as every source names them: texts, then the factor.
const QStringList kTextKeys = {QStringLiteral("F_oldcode"), QStringLiteral("F_code"), QStringLiteral("F_name"),
                               QStringLiteral("F_type"),    QStringLiteral("F_spec"), QStringLiteral("F_unit")};

// The outstanding quantity of a group as shown (four decimals): the sign tests compare this value,
// so a line delivered in full is "zero" even where floating sums leave a trace of binary noise.
const QString kOutstanding =
    QStringLiteral("ROUND(CAST(SUM(u.F_yinWg) - SUM(u.F_yiWg) + SUM(u.F_yiTH) AS NUMERIC), 4)");

// Which documents a source reads: the orders themselves (m is the order header) or the sales outs
// and returns naming them (d.F_JHcode).
enum class Side { Orders, Sales };

// The order date condition of OrderQuantityFilter::orderDateRange. The orders by their own date,
// through its index; a sales line by the date of the order it names (the header the report shows
// beside its row, whatever its kind), found through the lines' order-code index: the orders of the
// range first, then their lines.
void addOrderDateRange(Sql& q, Side side, const QVariant& first, const QVariant& last, const Dialect* dialect)
{
    auto named = [dialect](const QString& orders) {
        const QString codes = QStringLiteral("select o.F_Code from ddDepotM o where ") + orders;
        return dialect ? dialect->inSubquery(QStringLiteral("d.F_JHcode"), codes)
                       : QStringLiteral("d.F_JHcode in (") + codes + QLatin1Char(')');
    };
    if (side == Side::Orders) {
        addLeadingRange(q, QStringLiteral("m.F_MakeDate"), first, last);
        return;
    }
    // "> ''" (as the source's "<> ''") lets SQLite read the lines naming any order through that
    // index rather than every sales line.
    const QString undated = QStringLiteral("d.F_JHcode > '' and not exists (select 1 from ddDepotM o where "
                                           "o.F_Code = d.F_JHcode and o.F_MakeDate is not null)");
    if (first.isNull() && last.isNull())
        q.add(QStringLiteral(" and ") + undated);
    else if (first.isNull())
        q.add(QStringLiteral(" and (") + undated + QStringLiteral(" or ") + named(QStringLiteral("o.F_MakeDate <= ?"))
                  + QLatin1Char(')'),
              {SqlValue::raw(last)});
    else
        q.add(QStringLiteral(" and ") + named(QStringLiteral("o.F_MakeDate >= ? and o.F_MakeDate <= ?")),
              {SqlValue::raw(first), SqlValue::raw(last)});
}

// The filter without the conditions on the lines' goods: what the headers alone can answer.
OrderQuantityFilter withoutLineFilters(OrderQuantityFilter f)
{
    f.goodsCode.clear();
    f.goodsName.clear();
    f.category.clear();
    f.categoryAndBelow = false;
    f.taken.clear();
    return f;
}

// One source: its lines d joined to their header m. orderColumn is where the order code lies.
Sql source(Side side, const QString& select, const QString& from, const QString& kindCondition,
           const QString& orderColumn, const OrderQuantityFilter& f, const Dialect* dialect)
{
    Sql q(QStringLiteral("select ") + select + QStringLiteral(" from ") + from + QStringLiteral(" where ") +
          kindCondition);
    addUntrimmedFilter(q, QStringLiteral("m.F_Client"), f.client, f.clientMatch);
    if (f.period) {
        const auto& [from, to] = *f.period;
        if (from.isValid())
            q.add(QStringLiteral(" and m.F_MakeDate >= ?"), from);
        if (to.isValid())
            q.add(QStringLiteral(" and m.F_MakeDate <= ?"), to);
        if (!from.isValid() && !to.isValid())
            q.add(QStringLiteral(" and m.F_MakeDate is not null"));
    }
    addUntrimmedFilter(q, QStringLiteral("m.F_EmpName"), f.salesperson, Match::Prefix);
    addUntrimmedFilter(q, QStringLiteral("d.F_GoodCode"), f.goodsCode, f.goodsCodeMatch);
    addUntrimmedFilter(q, QStringLiteral("d.F_GoodName"), f.goodsName, Match::Contains);
    if (f.categoryAndBelow)
        q.add(CategoryCondition(QStringLiteral("d.F_Type"), f.category.trimmed()));
    else
        addUntrimmedFilter(q, QStringLiteral("d.F_Type"), f.category, Match::Prefix);
    addUntrimmedFilter(q, orderColumn, f.orderCode, f.orderCodeMatch);
    if (f.orderKeyRange && dialect) {
        const auto& [first, last] = *f.orderKeyRange;
        if (side == Side::Sales && f.codesWithoutOrder) {
            // The codes of the range as the orders and the codes naming none have them; the lines
            // then by their order-code index (compared as the column compares, without regard to
            // case, as the range's key does).
            Sql codes(QStringLiteral("select o.F_Code from ddDepotM o where 1 = 1"));
            addLeadingRange(codes, dialect->caseFreeKey(QStringLiteral("o.F_Code")), first, last);
            if (!f.codesWithoutOrder->isEmpty()) {
                Sql without(QStringLiteral(" union all select x.F_JHcode from depotD x where x.F_JHcode in (")
                            + QStringList(f.codesWithoutOrder->size(), QStringLiteral("?")).join(QStringLiteral(", "))
                            + QLatin1Char(')'));
                for (const QString& c : *f.codesWithoutOrder)
                    without.bind(c);
                codes.add(without);
                addLeadingRange(codes, dialect->caseFreeKey(QStringLiteral("x.F_JHcode")), first, last);
            }
            Sql in(QStringLiteral(" and ") + dialect->inSubquery(QStringLiteral("d.F_JHcode"), codes.text()));
            for (const QVariant& v : codes.values())
                in.bind(SqlValue::raw(v));
            q.add(in);
        } else {
            addLeadingRange(q, dialect->caseFreeKey(orderColumn), first, last);
        }
    }
    if (f.orderDateRange)
        addOrderDateRange(q, side, f.orderDateRange->first, f.orderDateRange->second, dialect);
    // Each column compared as itself, so by its own letter-case rule; a line without goods code is
    // no taken line.
    for (const auto& [order, goods] : f.taken)
        q.add(QStringLiteral(" and (") + orderColumn +
                  QStringLiteral(" <> ? or d.F_GoodCode <> ? or d.F_GoodCode is null)"),
              {order.trimmed(), goods.trimmed()});
    return q;
}

QList<ReportField> resultFields(const OrderQuantityFilter& f)
{
    QList<ReportField> fields = {{"F_oldcode", FK::Text}, {"F_code", FK::Text}, {"F_name", FK::Text},
                                 {"F_type", FK::Text},    {"F_spec", FK::Text}, {"F_unit", FK::Text},
                                 {"F_rate", FK::Qty},     {"F_price", FK::Money}, {"F_yinWg", FK::Qty},
                                 {"F_yiWg", FK::Qty},     {"F_yiTH", FK::Qty},  {"F_weiWg", FK::Qty}};
    if (f.withOrderHeader)
        fields << ReportField{"F_client", FK::Text} << ReportField{"F_makedate", FK::Date}
               << ReportField{"F_JHdate", FK::Date};
    return fields;
}

} // namespace

DocumentLine OrderLineQuantity::toSalesLine() const
{
    DocumentLine l;
    l.goodCode = goodCode;
    l.goodName = goodName;
    l.type = type;
    l.spec = spec;
    l.unit = unit;
    l.amount = outstanding;
    l.price = price;
    l.rate = rate;
    l.total = LineAmount(outstanding, price, rate);
    l.jhCode = orderCode;
    l.oldCode = orderCode;
    return l;
}

ReportStatement OrderQuantities::statement(const OrderQuantityFilter& f, const Dialect* dialect)
{
    // A line without a factor is at the full price, as everywhere else; a missing text is the empty
    // one the editors write, so a delivery meets an order line stored without, say, a spec.
    const QString goods = QStringLiteral("COALESCE(d.F_GoodCode, '') as F_code, COALESCE(d.F_GoodName, '') as F_name, "
                                         "COALESCE(d.F_Type, '') as F_type, COALESCE(d.F_Spec, '') as F_spec, "
                                         "COALESCE(d.F_Unit, '') as F_unit, COALESCE(d.F_Rate, 1) as F_rate, "
                                         "d.F_Price as F_price, ");
    const QString amount = QStringLiteral("COALESCE(d.F_Amount, 0)");
    // Ordered and executed lines in one UNION ALL under one GROUP BY: each source is read once,
    // through its header's client and the line index by document code, whatever the number of rows.
    // An order line brings its F_ID (F_line), so a row can show its first order line's price.
    const Sql ordered = source(Side::Orders, QStringLiteral("m.F_Code as F_oldcode, ") + goods + amount +
                                   QStringLiteral(" as F_yinWg, 0 as F_yiWg, 0 as F_yiTH, d.F_ID as F_line"),
                               QStringLiteral("ddDepotD d join ddDepotM m on d.F_Code = m.F_Code"),
                               QStringLiteral("m.F_Flag = %1").arg(DocFlag::Order), QStringLiteral("m.F_Code"), f,
                               dialect);
    const Sql executed = source(
        Side::Sales, QStringLiteral("d.F_JHcode as F_oldcode, ") + goods +
            QStringLiteral("0 as F_yinWg, case when m.F_Flag = %1 then ").arg(DocFlag::SalesOut) + amount +
            QStringLiteral(" else 0 end as F_yiWg, case when m.F_Flag = %1 then ").arg(DocFlag::SalesReturn) + amount +
            QStringLiteral(" else 0 end as F_yiTH, NULL as F_line"),
        QStringLiteral("depotD d join depotM m on d.F_Code = m.F_Code"),
        SalesDocumentCondition(QStringLiteral("m")) + QStringLiteral(" and d.F_JHcode <> ''"), QStringLiteral("d.F_JHcode"),
        f, dialect);

    // Texts are grouped without regard to letter case, as the columns compare them, in the engine's
    // fastest form; a row shows one spelling of each, the same on both engines. The numbers are keys
    // as they are. The order and goods codes are also kept as the columns hold them (F_orderKey,
    // F_goodsKey), for the look-ups below: on PostgreSQL the spelling is plain text, and a citext
    // column compared with plain text loses its index.
    auto key = [dialect](const QString& e) { return dialect ? dialect->caseFreeKey(e) : QStringLiteral("lower(%1)").arg(e); };
    auto spelling = [dialect](const QString& e) { return dialect ? dialect->groupSpelling(e) : QStringLiteral("MIN(%1)").arg(e); };
    QStringList groupKeys, shown, order;
    for (const QString& k : kTextKeys) {
        groupKeys << key(QStringLiteral("u.") + k);
        shown << spelling(QStringLiteral("u.") + k) + QStringLiteral(" as ") + k;
        order << QStringLiteral("g.") + k;
    }
    shown << QStringLiteral("MIN(u.F_oldcode) as F_orderKey") << QStringLiteral("MIN(u.F_code) as F_goodsKey");
    QStringList numbers{QStringLiteral("F_rate")};
    if (f.groupByPrice)
        numbers << QStringLiteral("F_price");
    for (const QString& k : numbers) {
        groupKeys << QStringLiteral("u.") + k;
        shown << QStringLiteral("u.") + k;
        order << QStringLiteral("g.") + k;
    }
    Sql grouped(QStringLiteral("select ") + shown.join(QStringLiteral(", ")) +
                QStringLiteral(", MIN(u.F_line) as F_line, SUM(u.F_yinWg) as F_yinWg, SUM(u.F_yiWg) as F_yiWg, "
                               "SUM(u.F_yiTH) as F_yiTH, ") +
                kOutstanding + QStringLiteral(" as F_weiWg from ("));
    grouped.add(ordered);
    grouped.add(QStringLiteral(" union all "));
    grouped.add(executed);
    grouped.add(QStringLiteral(") u group by ") + groupKeys.join(QStringLiteral(", ")));
    if ((f.outstanding & OutstandingAny) != OutstandingAny) {
        QStringList signs;
        if (f.outstanding & OutstandingPositive)
            signs << kOutstanding + QStringLiteral(" > 0");
        if (f.outstanding & OutstandingZero)
            signs << kOutstanding + QStringLiteral(" = 0");
        if (f.outstanding & OutstandingNegative)
            signs << kOutstanding + QStringLiteral(" < 0");
        grouped.add(QStringLiteral(" having ") +
                    (signs.isEmpty() ? QStringLiteral("1 = 0") : signs.join(QStringLiteral(" or "))));
    }

    // Grouped without the price, a row shows the price of its first order line, found by its key; a
    // row without one (a delivery at another factor) the price of the order's first line of those
    // goods.
    const QString price = f.groupByPrice
                              ? QStringLiteral("g.F_price")
                              : QStringLiteral("COALESCE((select p.F_Price from ddDepotD p where p.F_ID = g.F_line), "
                                               "(select p.F_Price from ddDepotD p where p.F_Code = g.F_orderKey and "
                                               "p.F_GoodCode = g.F_goodsKey order by p.F_ID limit 1))");
    Sql q(QStringLiteral("select g.F_oldcode, g.F_code, g.F_name, g.F_type, g.F_spec, g.F_unit, g.F_rate, ") + price +
          QStringLiteral(" as F_price, g.F_yinWg, g.F_yiWg, g.F_yiTH, g.F_weiWg"));
    if (f.withOrderHeader)
        q.add(QStringLiteral(", o.F_Client as F_client, o.F_MakeDate as F_makedate, o.F_JHdate as F_JHdate"));
    q.add(QStringLiteral(" from ("));
    q.add(grouped);
    q.add(QStringLiteral(") g"));
    if (f.withOrderHeader) {
        q.add(QStringLiteral(" left join ddDepotM o on o.F_Code = g.F_orderKey"));
        // A page's rows name orders of its range only: said again of the headers, so that a page
        // of a few orders looks them up instead of hashing every order's header.
        if (f.orderKeyRange && dialect)
            addLeadingRange(q, dialect->caseFreeKey(QStringLiteral("o.F_Code")), f.orderKeyRange->first,
                            f.orderKeyRange->second);
    }
    q.add(QStringLiteral(" order by ") + order.join(QStringLiteral(", ")));
    return {q, resultFields(f), {}, {}, {}};
}

Sql OrderQuantities::orderKeys(const OrderQuantityFilter& f, const Dialect& dialect)
{
    // Each source's codes under the same filters as statement(); without the goods filters the
    // orders' headers alone give theirs.
    const bool goodsFilters = !f.goodsCode.trimmed().isEmpty() || !f.goodsName.trimmed().isEmpty()
        || !f.category.trimmed().isEmpty() || f.categoryAndBelow || !f.taken.isEmpty();
    const OrderQuantityFilter headers = withoutLineFilters(f);
    Sql q = goodsFilters ? source(Side::Orders, dialect.caseFreeKey(QStringLiteral("m.F_Code")),
                                  QStringLiteral("ddDepotD d join ddDepotM m on d.F_Code = m.F_Code"),
                                  QStringLiteral("m.F_Flag = %1").arg(DocFlag::Order), QStringLiteral("m.F_Code"), f,
                                  &dialect)
                         : source(Side::Orders, dialect.caseFreeKey(QStringLiteral("m.F_Code")), QStringLiteral("ddDepotM m"),
                                  QStringLiteral("m.F_Flag = %1").arg(DocFlag::Order), QStringLiteral("m.F_Code"),
                                  headers, &dialect);
    q.add(QStringLiteral(" union "));
    // "> ''" (every code that is not empty, as "<> ''") lets SQLite start from the lines that name
    // an order, through their order-code index, rather than from every sales header.
    q.add(source(Side::Sales, dialect.caseFreeKey(QStringLiteral("d.F_JHcode")),
                 QStringLiteral("depotD d join depotM m on d.F_Code = m.F_Code"),
                 SalesDocumentCondition(QStringLiteral("m")) + QStringLiteral(" and d.F_JHcode > ''"),
                 QStringLiteral("d.F_JHcode"), f, &dialect));
    return q;
}

Sql OrderQuantities::codesWithoutOrder(const OrderQuantityFilter& f, const Dialect& dialect)
{
    // The codes naming no order are found first from the lines' order-code index alone (no line or
    // header is read for the many that name one), then the lines naming them are tested against the
    // filter: testing every line naming an order against its header first cost twice as much.
    const QString without = QStringLiteral("select x.F_JHcode from depotD x where x.F_JHcode > '' and not exists "
                                           "(select 1 from ddDepotM o where o.F_Code = x.F_JHcode)");
    return source(Side::Sales, QStringLiteral("distinct ") + dialect.caseFreeKey(QStringLiteral("d.F_JHcode")),
                  QStringLiteral("depotD d join depotM m on d.F_Code = m.F_Code"),
                  SalesDocumentCondition(QStringLiteral("m")) + QStringLiteral(" and d.F_JHcode > '' and ")
                      + dialect.inSubquery(QStringLiteral("d.F_JHcode"), without),
                  QStringLiteral("d.F_JHcode"), f, &dialect);
}

Sql OrderQuantities::everyOrderKey(const QStringList& codesWithoutOrder, const Dialect& dialect)
{
    Sql q(QStringLiteral("select ") + dialect.caseFreeKey(QStringLiteral("o.F_Code")) + QStringLiteral(" from ddDepotM o"));
    for (const QString& c : codesWithoutOrder)
        q.add(QStringLiteral(" union select ?"), c);
    return q;
}

Sql OrderQuantities::orderDates(const OrderQuantityFilter& f, const Dialect& dialect)
{
    // The orders' own dates under the header filters (the goods filters leave dates without rows,
    // which a page passes over).
    const OrderQuantityFilter headers = withoutLineFilters(f);
    Sql q = source(Side::Orders, QStringLiteral("m.F_MakeDate"), QStringLiteral("ddDepotM m"),
                   QStringLiteral("m.F_Flag = %1").arg(DocFlag::Order), QStringLiteral("m.F_Code"), headers, &dialect);
    q.add(QStringLiteral(" union "));
    const bool salesByIndex = (f.period && f.period->first.isValid()) || !f.client.trimmed().isEmpty();
    if (salesByIndex) {
        // The dates of the orders the sales lines of the period or client name, no date where they
        // name none.
        q.add(source(Side::Sales, QStringLiteral("o.F_MakeDate"),
                     QStringLiteral("depotD d join depotM m on d.F_Code = m.F_Code left join ddDepotM o on "
                                    "o.F_Code = d.F_JHcode"),
                     SalesDocumentCondition(QStringLiteral("m")) + QStringLiteral(" and d.F_JHcode > ''"),
                     QStringLiteral("d.F_JHcode"), f, &dialect));
    } else {
        // Every sales line would be read to find them: every order's date instead, and no date.
        q.add(QStringLiteral("select o.F_MakeDate from ddDepotM o union select NULL"));
    }
    return q;
}

OrderLineQuantity OrderLineQuantity::fromFields(const FieldValues& v)
{
    OrderLineQuantity r;
    r.orderCode = v(QStringLiteral("F_oldcode")).toString();
    r.goodCode = v(QStringLiteral("F_code")).toString();
    r.goodName = v(QStringLiteral("F_name")).toString();
    r.type = v(QStringLiteral("F_type")).toString();
    r.spec = v(QStringLiteral("F_spec")).toString();
    r.unit = v(QStringLiteral("F_unit")).toString();
    r.rate = v(QStringLiteral("F_rate")).toDouble();
    r.price = v(QStringLiteral("F_price")).value<Money>();
    r.ordered = v(QStringLiteral("F_yinWg")).toDouble();
    r.delivered = v(QStringLiteral("F_yiWg")).toDouble();
    r.returned = v(QStringLiteral("F_yiTH")).toDouble();
    r.outstanding = v(QStringLiteral("F_weiWg")).toDouble();
    r.client = v(QStringLiteral("F_client")).toString();
    r.makeDate = v(QStringLiteral("F_makedate")).toDate();
    r.deliveryDate = v(QStringLiteral("F_JHdate")).toDate();
    return r;
}

QList<OrderLineQuantity> OrderQuantities::rows(const OrderQuantityFilter& filter, bool* ok)
{
    const ReportStatement st = statement(filter, &m_db.dialect());
    bool good = false;
    const QList<OrderLineQuantity> list = ReadStructs<OrderLineQuantity>(m_db, st.sql, &good, &m_error, &st.fields);
    if (good)
        m_error.clear();
    if (ok)
        *ok = good;
    return list;
}

QList<OrderGoodsKey> OrderQuantities::takenKeys(const QList<DocumentLine>& lines)
{
    QList<OrderGoodsKey> keys;
    for (const DocumentLine& l : lines)
        if (!l.oldCode.trimmed().isEmpty() && !l.goodCode.trimmed().isEmpty())
            keys.append({l.oldCode.trimmed(), l.goodCode.trimmed()});
    return keys;
}

namespace {

// A quantity as the documents keep it comparable: four decimals, so that what is given out of an
// outstanding figure leaves an exact rest.
double quantity4(double q)
{
    return std::round(q * 10000.0) / 10000.0;
}

bool sameGoodsLine(const DocumentLine& l, const OrderLineQuantity& r)
{
    auto same = [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; };
    return same(l.goodCode, r.goodCode) && same(l.goodName, r.goodName) && same(l.type, r.type) && same(l.spec, r.spec)
        && same(l.unit, r.unit) && l.rate == r.rate;
}

} // namespace

SalesOutDraft SalesOutFromOrder(Database& db, const QString& orderCode)
{
    SalesOutDraft draft;
    DocumentStore orders(db, documentKind(DocKind::Order));
    const std::optional<Document> order = orders.load(orderCode);
    if (!order) {
        draft.failed = !orders.lastError().isEmpty();
        draft.message = draft.failed ? orders.lastError() : QStringLiteral("单据 %1 不存在").arg(orderCode.trimmed());
        return draft;
    }
    if (!order->header.checked) {
        draft.message = DocText::OrderNotChecked;
        return draft;
    }
    // The order picker's rows of this order, as the sales out's window would list them for its client.
    OrderQuantityFilter f;
    f.client = order->header.client.trimmed();
    f.orderCode = order->header.code.trimmed();
    f.orderCodeMatch = Match::Exact;
    OrderQuantities quantities(db);
    bool ok = false;
    const QList<OrderLineQuantity> rows = quantities.rows(f, &ok);
    if (!ok) {
        draft.failed = true;
        draft.message = quantities.lastError();
        return draft;
    }
    // Each order line's row, and the last line of each row (it takes what is left).
    QList<int> rowOf;
    QList<int> lastLine(rows.size(), -1);
    for (qsizetype i = 0; i < order->lines.size(); ++i) {
        int found = -1;
        for (qsizetype r = 0; r < rows.size() && found < 0; ++r)
            if (sameGoodsLine(order->lines.at(i), rows.at(r)))
                found = int(r);
        rowOf << found;
        if (found >= 0)
            lastLine[found] = int(i);
    }
    QList<double> left;
    for (const OrderLineQuantity& r : rows)
        left << quantity4(r.outstanding);

    Document sale;
    sale.header.client = order->header.client.trimmed();
    sale.header.oldCode = order->header.oldCode.trimmed();
    sale.header.empName = order->header.empName;
    for (qsizetype i = 0; i < order->lines.size(); ++i) {
        const int r = rowOf.at(i);
        if (r < 0)
            continue;
        const DocumentLine& from = order->lines.at(i);
        const double given = quantity4(lastLine.at(r) == i ? left.at(r) : std::min(from.amount, left.at(r)));
        if (given <= 0)
            continue;
        left[r] = quantity4(left.at(r) - given);
        DocumentLine l = from;
        l.id = -1;
        l.amount = given;
        if (given != from.amount)
            l.total = LineAmount(given, from.price, from.rate);
        l.jhCode = order->header.code.trimmed();
        l.oldCode.clear();
        l.cgdCode.clear();
        l.mem.clear();
        sale.lines.append(l);
    }
    if (sale.lines.isEmpty()) {
        draft.message = DocText::OrderAllDelivered;
        return draft;
    }
    draft.sale = sale;
    return draft;
}
