#include "GoodsMonthTotals.h"

#include "Database.h"
#include "Dialect.h"
#include "DocumentKinds.h"
#include "SalesMonths.h"
#include "Sql.h"

namespace {

const char* const kGoods[] = {"F_GoodCode", "F_GoodName", "F_Type", "F_Spec", "F_Unit"};

// A line's quantity or amount, net of returns, in whole ten-thousandths as the month rows hold them.
QString scaled(const QString& column)
{
    return QStringLiteral("CAST(ROUND(%1 * m.F_OperFlag * 10000) AS BIGINT)").arg(column);
}

// The whole months of [from, to] (either end open when invalid): the first day of the first and
// of the last. False when there is none.
bool wholeMonths(const QDate& from, const QDate& to, QDate* first, QDate* last)
{
    if (from.isValid())
        *first = from.day() == 1 ? from : SalesMonths::monthOf(from).addMonths(1);
    if (to.isValid()) {
        const QDate start = SalesMonths::monthOf(to);
        *last = to == start.addMonths(1).addDays(-1) ? start : start.addMonths(-1);
    }
    return !(first->isValid() && last->isValid() && *first > *last);
}

} // namespace

bool goodsFromMonthTotals(Database& db, const ReportFilter& f, const GoodsMonthTotals& totals, Sql* out)
{
    const QDate from = f.fromTicked && f.from.isValid() ? f.from : QDate();
    const QDate to = f.toTicked && f.to.isValid() ? f.to : QDate();
    QDate first, last;
    if (!wholeMonths(from, to, &first, &last))
        return false;
    // A month that cannot be summed now (a stored value no total can hold, a save holding its mark
    // past the wait) leaves the period to the lines, which answer it as they always have.
    if (!SalesMonths::refresh(db, first, last))
        return false;
    const Dialect& dl = db.dialect();

    // The month rows.
    QStringList months;
    for (int i = 0; i < 5; ++i)
        months << dl.textKey(QStringLiteral("t.") + QLatin1String(kGoods[i])) + QStringLiteral(" as k") + QString::number(i);
    Sql inner(QStringLiteral("select ") + months.join(QStringLiteral(", "))
              + QStringLiteral(", t.F_Amount as q, t.F_Total as a from salesGoodsMonth t where 1 = 1"));
    if (first.isValid())
        inner.add(QStringLiteral(" and t.F_Month >= ?"), first);
    if (last.isValid())
        inner.add(QStringLiteral(" and t.F_Month <= ?"), last);
    if (totals.flag)
        inner.add(QStringLiteral(" and t.F_Flag = ?"), *totals.flag);
    totals.filters(inner, QStringLiteral("t."));

    // The lines of the days beside them: [start, end) or [start, end].
    auto lines = [&](const QDate& start, const QDate& end, bool endIncluded) {
        QStringList select, keys;
        for (int i = 0; i < 5; ++i) {
            const QString column = QStringLiteral("d.") + QLatin1String(kGoods[i]);
            select << dl.groupSpelling(column) + QStringLiteral(" as k") + QString::number(i);
            keys << dl.textKey(column);
        }
        Sql q(QStringLiteral(" union all select ") + select.join(QStringLiteral(", ")) + QStringLiteral(", SUM(")
              + scaled(QStringLiteral("d.F_Amount")) + QStringLiteral(") as q, SUM(")
              + scaled(QStringLiteral("d.F_TotalPrice"))
              + QStringLiteral(") as a from depotD d join depotM m on d.F_Code = m.F_Code where ")
              + SalesDocumentCondition(QStringLiteral("m")));
        q.add(QStringLiteral(" and m.F_MakeDate >= ?"), start);
        q.add(endIncluded ? QStringLiteral(" and m.F_MakeDate <= ?") : QStringLiteral(" and m.F_MakeDate < ?"), end);
        if (totals.flag)
            q.add(QStringLiteral(" and m.F_Flag = ?"), *totals.flag);
        totals.filters(q, QStringLiteral("d."));
        q.add(QStringLiteral(" group by ") + keys.join(QStringLiteral(", ")));
        inner.add(q);
    };
    if (from.isValid() && from < first)
        lines(from, first, false);
    if (to.isValid() && to >= last.addMonths(1))
        lines(last.addMonths(1), to, true);

    // Grouped without regard to case; the quantity back in units, the amount in money's four
    // decimals; the average price is the net amount over the net quantity, 0 counting as 1.
    QStringList outer, keys, order;
    for (int i = 0; i < 5; ++i) {
        const QString k = QStringLiteral("g.k") + QString::number(i);
        outer << dl.groupSpelling(k) + QStringLiteral(" as ") + totals.names.at(i);
        keys << dl.caseFreeKey(k);
        order << dl.caseFreeKey(k) + (totals.nullsFirst ? QStringLiteral(" nulls first") : QString());
    }
    const QString qty = QStringLiteral("CAST(SUM(g.q) AS DOUBLE PRECISION) / 10000");
    const QString amount = QStringLiteral("SUM(g.a) * 0.0001");
    Sql q(QStringLiteral("select ") + outer.join(QStringLiteral(", ")) + QStringLiteral(", ") + qty
          + QStringLiteral(" as F_Amount, ") + amount + QStringLiteral(" / (case when SUM(g.q) = 0 then 1 else ") + qty
          + QStringLiteral(" end) as F_Price, ") + amount + QStringLiteral(" as F_TotalPrice from ("));
    q.add(inner);
    q.add(QStringLiteral(") g group by ") + keys.join(QStringLiteral(", ")) + QStringLiteral(" order by ")
          + order.join(QStringLiteral(", ")));
    *out = q;
    return true;
}
