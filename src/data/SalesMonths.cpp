#include "SalesMonths.h"

#include "Database.h"
#include "Dialect.h"
#include "DocumentFlags.h"
#include "Sql.h"

#include <QSqlQuery>
#include <algorithm>

// How a month is kept right when two workstations work at once (PostgreSQL, read committed; on
// SQLite one writer holds the file at a time, so the steps below cannot interleave there):
//
// Every write of the sales headers and lines marks its months through the database's own
// triggers (Dialect::engineObjects), whatever program or hand writes: an upsert that updates the
// marker row when it is there already (ON CONFLICT … DO UPDATE), which locks that row until the
// writing transaction ends. A refresh of a month first locks the same row (an UPDATE of it), and
// only then deletes the month's totals, sums its lines again and deletes the marker, all in one
// transaction. Each of these statements reads with a snapshot taken when it starts, so:
// - a writer that marked the month before the refresh came holds the row: the refresh waits until
//   it has committed and then sums its lines too;
// - a writer that marks the month while the refresh holds the row waits for the refresh to commit;
//   its upsert then finds the marker deleted and inserts it again, so the month stays marked and
//   its lines are summed by the next refresh;
// - a save that wrote its lines but not yet their header (a new document) has marked nothing yet
//   and is not seen by the refresh; its header marks the month when it comes.
// So a month whose marker is gone is never missing a committed write. A refresh holds one marker
// at a time and locks nothing else, so it cannot wait in a circle with a writer. A statement takes
// its markers in date order, and a save takes all of its months in one statement (a new document
// by its header, an edit by its header's update, a deletion by its header's deletion), so two saves
// cannot wait for each other in a circle over them; two saves into one month do wait for each
// other from the marking to their commit, a moment. (A save and a writer of many lines, a goods
// renamed, may: the server then ends one of the two, and the save is tried again.) Two refreshes
// of one month: the second waits on the row, then finds it deleted (no row updated) and leaves
// the month.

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
// group: the rows of the table, its columns in its order (named mo, fl, k0 … k4, q, a). Where the engine groups plain text
// fastest with its case (PostgreSQL), grouped twice: by the exact spellings, then those rows
// without regard to case.
Sql totals(const Dialect& dl, const Sql& condition)
{
    const bool twice = !dl.textKeyIsCaseFree();
    const QString month = monthOfHeader(dl);
    QStringList inner{month + QStringLiteral(" as mo"), QStringLiteral("m.F_Flag as fl")};
    QStringList innerKeys{month, QStringLiteral("m.F_Flag")};
    QStringList outer{QStringLiteral("g.mo as mo"), QStringLiteral("g.fl as fl")};
    QStringList outerKeys{QStringLiteral("g.mo"), QStringLiteral("g.fl")};
    for (int i = 0; i < 5; ++i) {
        const QString column = QStringLiteral("d.") + QLatin1String(kGoods[i]);
        const QString alias = QStringLiteral("k") + QString::number(i);
        inner << dl.groupSpelling(column) + QStringLiteral(" as ") + alias;
        innerKeys << (twice ? dl.textKey(column) : dl.caseFreeKey(column));
        outer << dl.groupSpelling(QStringLiteral("g.") + alias) + QStringLiteral(" as ") + alias;
        outerKeys << dl.caseFreeKey(QStringLiteral("g.") + alias);
    }
    inner << QStringLiteral("SUM(") + scaled(QStringLiteral("d.F_Amount")) + QStringLiteral(") as q")
          << QStringLiteral("SUM(") + scaled(QStringLiteral("d.F_TotalPrice")) + QStringLiteral(") as a");
    outer << QStringLiteral("SUM(g.q) as q") << QStringLiteral("SUM(g.a) as a");

    Sql lines(QStringLiteral("select ") + inner.join(QStringLiteral(", "))
              + QStringLiteral(" from depotD d join depotM m on d.F_Code = m.F_Code where ")
              + SalesDocumentCondition(QStringLiteral("m")) + QStringLiteral(" and m.F_MakeDate is not null and ("));
    lines.add(condition);
    lines.add(QStringLiteral(") group by ") + innerKeys.join(QStringLiteral(", ")));
    Sql q;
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

const QStringList kColumns = {QStringLiteral("F_Month"),    QStringLiteral("F_Flag"), QStringLiteral("F_GoodCode"),
                              QStringLiteral("F_GoodName"), QStringLiteral("F_Type"), QStringLiteral("F_Spec"),
                              QStringLiteral("F_Unit"),     QStringLiteral("F_Amount"), QStringLiteral("F_Total")};

// The totals of the lines meeting `condition` inserted into the table.
Sql fill(const Dialect& dl, const Sql& condition)
{
    Sql q(QStringLiteral("insert into salesGoodsMonth (") + kColumns.join(QStringLiteral(", ")) + QStringLiteral(") "));
    q.add(totals(dl, condition));
    return q;
}

// A month as read: a date (PostgreSQL) or its 'yyyy-MM-dd' text (SQLite).
QDate monthValue(const QVariant& v)
{
    return v.metaType().id() == QMetaType::QDate ? v.toDate() : QDate::fromString(v.toString().left(10), Qt::ISODate);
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

bool markMonths(Database& db, QList<QDate> months, QString* error)
{
    std::sort(months.begin(), months.end());
    months.erase(std::unique(months.begin(), months.end()), months.end());
    for (const QDate& month : months)
        if (month.isValid()
            // A marker already there is locked (or left alone where the transaction holds the
            // whole file), so that a save into a marked month writes nothing more for it.
            && !run(db,
                    Sql(QStringLiteral("insert into salesMonthDirty (F_Month) values (?)") +
                            db.dialect().keepExistingRowClause(QStringLiteral("F_Month")),
                        {month}),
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

bool differingMonths(Database& db, QList<QDate>* months, QString* error)
{
    // The rows of either side that the other lacks, over every month not marked.
    const Sql fresh = totals(db.dialect(), Sql(QStringLiteral("1 = 1")));
    const QString stored = QStringLiteral("select ") + kColumns.join(QStringLiteral(", ")) + QStringLiteral(" from salesGoodsMonth");
    const QString freshColumns = QStringLiteral("select mo, fl, k0, k1, k2, k3, k4, q, a from (");
    Sql q(QStringLiteral("select distinct x.mo from (select * from ("));
    q.add(freshColumns);
    q.add(fresh);
    q.add(QStringLiteral(") f except ") + stored + QStringLiteral(") x1 union all select * from (") + stored +
          QStringLiteral(" except "));
    q.add(freshColumns);
    q.add(fresh);
    q.add(QStringLiteral(") f) x2) x where not exists (select 1 from salesMonthDirty k where k.F_Month = x.mo) order by x.mo"));
    QSqlQuery rows;
    if (!db.query(q, rows)) {
        if (error)
            *error = db.lastError();
        return false;
    }
    while (rows.next())
        *months << monthValue(rows.value(0));
    return true;
}

bool markedMonths(Database& db, QList<QDate>* months, QString* error)
{
    QSqlQuery rows;
    if (!db.query(Sql(QStringLiteral("select F_Month from salesMonthDirty order by F_Month")), rows)) {
        if (error)
            *error = db.lastError();
        return false;
    }
    while (rows.next())
        *months << monthValue(rows.value(0));
    return true;
}

bool rebuild(Database& db, QString* error)
{
    return run(db, Sql(QStringLiteral("delete from salesGoodsMonth")), error)
        && run(db, fill(db.dialect(), Sql(QStringLiteral("1 = 1"))), error)
        && run(db, Sql(QStringLiteral("delete from salesMonthDirty")), error);
}

} // namespace SalesMonths
