#include "SalesMonths.h"

#include "Database.h"
#include "Dialect.h"
#include "DocumentKinds.h"
#include "Sql.h"

#include <QSqlQuery>
#include <algorithm>

// How a month is kept right when two workstations work at once (PostgreSQL, read committed; on
// SQLite one writer holds the file at a time, so the steps below cannot interleave there):
//
// A save marks its months with an upsert that updates the marker row when it is there already
// (ON CONFLICT … DO UPDATE), which locks that row until the save ends. A refresh of a month first
// locks the same row (an UPDATE of it), and only then deletes the month's totals, sums its lines
// again and deletes the marker, all in one transaction. Each of these statements reads with a
// snapshot taken when it starts, so:
// - a save that marked the month before the refresh came holds the row: the refresh waits until
//   the save has committed and then sums its lines too;
// - a save that marks the month while the refresh holds the row waits for the refresh to commit;
//   its upsert then finds the marker deleted and inserts it again, so the month stays marked and
//   the save's lines are summed by the next refresh;
// - a save that wrote its lines but has not marked yet is not seen by the refresh, and marks the
//   month afterwards (the previous case, or a fresh marker row).
// So a month whose marker is gone is never missing a committed save. A refresh holds one marker
// at a time and locks nothing else, so it cannot wait in a circle with a save. Saves take their
// markers last (after every row they lock) and in date order, so two saves cannot either; two
// saves into one month do wait for each other from the marking to their commit, a moment. Two
// refreshes of one month: the second waits on the row, then finds it deleted (no row updated) and
// leaves the month.

namespace SalesMonths {

namespace {

const char* const kGoods[] = {"F_GoodCode", "F_GoodName", "F_Type", "F_Spec", "F_Unit"};

bool run(Database& db, const Sql& sql, QString* error, int* affected = nullptr)
{
    if (db.exec(sql, affected))
        return true;
    if (error)
        *error = db.lastError();
    return false;
}

QString monthOfHeader(const Dialect& dl)
{
    return dl.dateBucketStart(QStringLiteral("m.F_MakeDate"), DateBucket::Month);
}

// A quantity or an amount of a line, net of returns, in whole ten-thousandths.
QString scaled(const QString& column)
{
    return QStringLiteral("CAST(ROUND(%1 * m.F_OperFlag * 10000) AS BIGINT)").arg(column);
}

// The totals of the sales lines meeting `condition` (over d and m), per month, kind and goods
// group, inserted into the table. Where the engine groups plain text fastest with its case
// (PostgreSQL), grouped twice: by the exact spellings, then those rows without regard to case.
Sql fill(const Dialect& dl, const Sql& condition)
{
    const bool twice = !dl.textKeyIsCaseFree();
    const QString month = monthOfHeader(dl);
    QStringList names{QStringLiteral("F_Month"), QStringLiteral("F_Flag")};
    QStringList inner{month + QStringLiteral(" as mo"), QStringLiteral("m.F_Flag as fl")};
    QStringList innerKeys{month, QStringLiteral("m.F_Flag")};
    QStringList outer{QStringLiteral("g.mo"), QStringLiteral("g.fl")};
    QStringList outerKeys{QStringLiteral("g.mo"), QStringLiteral("g.fl")};
    for (int i = 0; i < 5; ++i) {
        const QString column = QStringLiteral("d.") + QLatin1String(kGoods[i]);
        const QString alias = QStringLiteral("k") + QString::number(i);
        names << QLatin1String(kGoods[i]);
        inner << dl.groupSpelling(column) + QStringLiteral(" as ") + alias;
        innerKeys << (twice ? dl.textKey(column) : dl.caseFreeKey(column));
        outer << dl.groupSpelling(QStringLiteral("g.") + alias);
        outerKeys << dl.caseFreeKey(QStringLiteral("g.") + alias);
    }
    names << QStringLiteral("F_Amount") << QStringLiteral("F_Total");
    inner << QStringLiteral("SUM(") + scaled(QStringLiteral("d.F_Amount")) + QStringLiteral(") as q")
          << QStringLiteral("SUM(") + scaled(QStringLiteral("d.F_TotalPrice")) + QStringLiteral(") as a");
    outer << QStringLiteral("SUM(g.q)") << QStringLiteral("SUM(g.a)");

    Sql lines(QStringLiteral("select ") + inner.join(QStringLiteral(", "))
              + QStringLiteral(" from depotD d join depotM m on d.F_Code = m.F_Code where ")
              + SalesDocumentCondition(QStringLiteral("m")) + QStringLiteral(" and m.F_MakeDate is not null and ("));
    lines.add(condition);
    lines.add(QStringLiteral(") group by ") + innerKeys.join(QStringLiteral(", ")));
    Sql q(QStringLiteral("insert into salesGoodsMonth (") + names.join(QStringLiteral(", ")) + QStringLiteral(") "));
    if (!twice) {
        // The inner statement's own columns, in the table's order.
        q.add(QStringLiteral("select g.mo, g.fl, g.k0, g.k1, g.k2, g.k3, g.k4, g.q, g.a from ("));
        q.add(lines);
        q.add(QStringLiteral(") g"));
        return q;
    }
    q.add(QStringLiteral("select ") + outer.join(QStringLiteral(", ")) + QStringLiteral(" from ("));
    q.add(lines);
    q.add(QStringLiteral(") g group by ") + outerKeys.join(QStringLiteral(", ")));
    return q;
}

// A marker already there: locked by an update (PostgreSQL, see above), or left as it is where the
// save's transaction holds the whole file anyway (SQLite), so that a save into a marked month
// writes nothing more for it.
QString markConflict(const Database& db)
{
    return db.engine() == Engine::Sqlite ? QStringLiteral(" on conflict (F_Month) do nothing")
                                         : QStringLiteral(" on conflict (F_Month) do update set F_Month = excluded.F_Month");
}

// "insert the months of <from … where …> as marked": an upsert that locks a marker already there
// (see the top of this file). The months are distinct, as the upsert requires, and taken in
// order, as every marking takes them (so two of them never wait for each other in a circle).
bool mark(Database& db, const QString& from, const Sql& condition, QString* error)
{
    Sql q(QStringLiteral("insert into salesMonthDirty (F_Month) select distinct ") + monthOfHeader(db.dialect())
          + QStringLiteral(" as mo") + from + QStringLiteral(" where ") + SalesDocumentCondition(QStringLiteral("m"))
          + QStringLiteral(" and m.F_MakeDate is not null and ("));
    q.add(condition);
    q.add(QStringLiteral(") order by mo") + markConflict(db));
    return run(db, q, error);
}

// One marked month summed again, in its own transaction.
bool refreshMonth(Database& db, const QDate& month, QString* error)
{
    Transaction t(db);
    if (!t.started()) {
        if (error)
            *error = db.lastError();
        return false;
    }
    int locked = 0;
    if (!run(db, Sql(QStringLiteral("update salesMonthDirty set F_Month = F_Month where F_Month = ?"), {month}), error,
             &locked))
        return false;
    if (locked == 0)
        return true; // another workstation brought it up to date meanwhile
    if (!run(db, Sql(QStringLiteral("delete from salesGoodsMonth where F_Month = ?"), {month}), error)
        || !run(db, fill(db.dialect(), Sql(QStringLiteral("m.F_MakeDate >= ? and m.F_MakeDate < ?"),
                                           {month, month.addMonths(1)})),
                error)
        || !run(db, Sql(QStringLiteral("delete from salesMonthDirty where F_Month = ?"), {month}), error))
        return false;
    if (!t.commit()) {
        if (error)
            *error = db.lastError();
        return false;
    }
    return true;
}

} // namespace

bool markLines(Database& db, const Sql& lines, QString* error)
{
    return mark(db, QStringLiteral(" from depotD d join depotM m on d.F_Code = m.F_Code"), lines, error);
}

bool monthsOf(Database& db, const Sql& headers, QList<QDate>* months, QString* error, bool lock)
{
    Sql q(QStringLiteral("select m.F_MakeDate from depotM m where ") + SalesDocumentCondition(QStringLiteral("m"))
          + QStringLiteral(" and m.F_MakeDate is not null and ("));
    q.add(headers);
    q.add(QStringLiteral(")"));
    // SQLite: the save's transaction holds the whole file already.
    if (lock && db.engine() != Engine::Sqlite)
        q.add(QStringLiteral(" for update"));
    QSqlQuery rows;
    if (!db.query(q, rows)) {
        if (error)
            *error = db.lastError();
        return false;
    }
    while (rows.next())
        *months << monthOf(rows.value(0).toDate());
    return true;
}

bool markMonths(Database& db, QList<QDate> months, QString* error)
{
    std::sort(months.begin(), months.end());
    months.erase(std::unique(months.begin(), months.end()), months.end());
    for (const QDate& month : months)
        if (month.isValid()
            && !run(db, Sql(QStringLiteral("insert into salesMonthDirty (F_Month) values (?)") + markConflict(db), {month}),
                    error))
            return false;
    return true;
}

bool refresh(Database& db, const QDate& first, const QDate& last, QString* error)
{
    QList<QDate> months;
    {
        Sql marked(QStringLiteral("select F_Month from salesMonthDirty where 1 = 1"));
        if (first.isValid())
            marked.add(QStringLiteral(" and F_Month >= ?"), first);
        if (last.isValid())
            marked.add(QStringLiteral(" and F_Month <= ?"), last);
        marked.add(QStringLiteral(" order by F_Month"));
        QSqlQuery q;
        if (!db.query(marked, q)) {
            if (error)
                *error = db.lastError();
            return false;
        }
        while (q.next())
            months << q.value(0).toDate();
    }
    for (const QDate& month : months)
        if (!refreshMonth(db, month, error))
            return false;
    return true;
}

bool rebuild(Database& db, QString* error)
{
    return run(db, Sql(QStringLiteral("delete from salesGoodsMonth")), error)
        && run(db, fill(db.dialect(), Sql(QStringLiteral("1 = 1"))), error)
        && run(db, Sql(QStringLiteral("delete from salesMonthDirty")), error);
}

} // namespace SalesMonths
