/*
 * Computes a grid's footer figures in two ways. computeGridTotals runs a one-row aggregate
 * statement on a given connection and copies every column of that row into the result. sumValues
 * adds cell values in C++, with a Money total and a double total kept side by side.
 */
#include "GridTotals.h"

#include "Database.h"
#include "GridFormat.h"
#include "Money.h"

#include <QSqlError>
#include <QSqlRecord>

GridTotalsResult computeGridTotals(Database& db, const Sql& statement)
{
    GridTotalsResult r;
    QSqlQuery q;
    if (!db.isOpen()) {
        r.error = db.lastError();
    } else if (!db.query(statement, q, true)) {
        r.error = db.lastError();
    } else if (!q.next()) {
        // A statement that succeeds but returns no row still counts as a failure; the driver's
        // error text is used when it has one.
        r.error = q.lastError().isValid() ? q.lastError().text() : QStringLiteral("no aggregate row");
    } else {
        for (int i = 0; i < q.record().count(); ++i)
            r.values << q.value(i);
        r.ok = true;
    }
    return r;
}

QVariant sumValues(int rows, const std::function<QVariant(int)>& cell)
{
    Money money;
    double real = 0;
    bool exact = false, any = false, overflow = false;
    for (int r = 0; r < rows; ++r) {
        const QVariant v = cell(r);
        if (v.isNull() || !v.isValid())
            continue;
        if (GridFormat::isMoney(v) || v.typeId() == QMetaType::QString) {
            bool ok = true;
            // Text that does not parse as Money is skipped like a non-number, so it leaves any and
            // exact unchanged.
            const Money m = GridFormat::isMoney(v) ? v.value<Money>() : Money::fromString(v.toString(), &ok);
            if (!ok)
                continue;
            bool fits = true;
            money = money.sumPlus(m, &fits);
            if (!fits)
                overflow = true;
            real += m.toDouble();
            exact = true;
        } else if (IsNumber(v)) {
            bool fits = true;
            money = money.sumPlus(Money::fromDouble(v.toDouble()), &fits);
            if (!fits)
                overflow = true;
            real += v.toDouble();
        } else {
            continue;
        }
        any = true;
    }
    // Money sums are exact up to the 64-bit count (beyond the range of one amount); further
    // still, a double rather than a wrapped amount.
    if (!any)
        return QVariant();
    // Any money or text value sets exact and nothing clears it. So Money 1.50 plus int 2 returns
    // the Money sum; only plain numbers, or an overflow, give the double.
    return exact && !overflow ? QVariant::fromValue(money) : QVariant(real);
}
