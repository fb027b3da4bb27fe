#include "DocumentInvariants.h"

#include "Database.h"
#include "DocumentKinds.h"
#include "Money.h"
#include "Sql.h"

#include <QMap>
#include <QSqlQuery>

namespace DocumentInvariants {

namespace {

// A sum or stored amount as the operator reads it; a value no money can hold as stored.
QString amountText(const QVariant& v)
{
    if (v.isNull())
        return QStringLiteral("0.0000");
    bool ok = false;
    const Money m = Money::sumFromVariant(v, &ok);
    return ok ? m.toString(4) : v.toString();
}

// Runs q (its first column the document code) and adds a violation per row, worded by `what` from
// the row. At most limit rows are taken; a further one sets *more.
bool collect(Database& db, const Sql& q, int limit, const QString& rule, const QString& table,
             const std::function<QString(const QSqlQuery&)>& what, QList<Violation>* out, bool* more, QString* error)
{
    QSqlQuery rows;
    if (!db.query(q, rows, true)) {
        *error = QStringLiteral("%1 %2: %3").arg(rule, table, db.lastError());
        return false;
    }
    int n = 0;
    while (rows.next()) {
        if (n++ == limit) {
            *more = true;
            break;
        }
        out->append({rule, table, rows.value(0).toString(), what(rows)});
    }
    return true;
}

// "?, ?, ?" for n values.
QString placeholders(qsizetype n)
{
    QStringList marks;
    for (qsizetype i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

} // namespace

bool find(Database& db, int limit, QList<Violation>* out, bool* more, QString* error)
{
    out->clear();
    *more = false;
    const QList<DocumentKind>& kinds = documentKinds();

    // The kinds whose lines each line table holds, and the kinds each header table holds, in the
    // order of the kind table (a table shared by kinds is read once).
    QMap<QString, QList<const DocumentKind*>> byLineTable, byHeaderTable;
    QStringList lineTables, headerTables;
    for (const DocumentKind& k : kinds) {
        if (k.hasLines()) {
            if (!byLineTable.contains(k.lineTable))
                lineTables << k.lineTable;
            byLineTable[k.lineTable] << &k;
        }
        if (!byHeaderTable.contains(k.headerTable))
            headerTables << k.headerTable;
        byHeaderTable[k.headerTable] << &k;
    }

    // Lines without a header of a kind that has such lines. The header table of a line table is the
    // same for all its kinds.
    for (const QString& lineTable : std::as_const(lineTables)) {
        const QList<const DocumentKind*>& ks = byLineTable.value(lineTable);
        Sql q(QStringLiteral("select d.F_Code, count(*) from ") + lineTable +
              QStringLiteral(" d where not exists (select 1 from ") + ks.first()->headerTable +
              QStringLiteral(" h where h.F_Code = d.F_Code and h.F_Flag in (") + placeholders(ks.size()) +
              QStringLiteral(")) group by d.F_Code order by d.F_Code"));
        for (const DocumentKind* k : ks)
            q.bind(k->flag);
        const auto what = [](const QSqlQuery& r) {
            return QStringLiteral("%1 line(s) without their document").arg(r.value(1).toLongLong());
        };
        if (!collect(db, q, limit, QStringLiteral("lines"), lineTable, what, out, more, error))
            return false;
    }

    // Codes held by more than one header (the unique index keeps them apart; a database without it,
    // or rows loaded around it, may not).
    for (const QString& headerTable : std::as_const(headerTables)) {
        const Sql q(QStringLiteral("select F_Code, count(*) from ") + headerTable +
                    QStringLiteral(" group by F_Code having count(*) > 1 order by F_Code"));
        const auto what = [](const QSqlQuery& r) {
            return QStringLiteral("code held by %1 documents").arg(r.value(1).toLongLong());
        };
        if (!collect(db, q, limit, QStringLiteral("codes"), headerTable, what, out, more, error))
            return false;
    }

    // Lines that must name a document of another kind: it exists, is of that kind and of the client
    // of the line's own header (compared as the client column compares, letter case aside).
    for (const DocumentKind& k : kinds) {
        for (const LineTarget& t : k.lineTargets) {
            if (!t.required)
                continue;
            const Sql q(QStringLiteral("select d.F_Code, d.") + t.column + QStringLiteral(", m.F_Client from ") +
                            k.lineTable + QStringLiteral(" d join ") + k.headerTable +
                            QStringLiteral(" m on m.F_Code = d.F_Code and m.F_Flag = ? where not exists (select 1 from ") +
                            t.headerTable + QStringLiteral(" t where t.F_Code = d.") + t.column +
                            QStringLiteral(" and t.F_Flag = ? and t.F_Client = m.F_Client) order by d.F_Code"),
                        {k.flag, t.flag});
            const auto what = [&](const QSqlQuery& r) {
                return QStringLiteral("line names '%1', no document of %2 (flag %3) of client '%4'")
                    .arg(r.value(1).toString(), t.headerTable)
                    .arg(t.flag)
                    .arg(r.value(2).toString());
            };
            if (!collect(db, q, limit, QStringLiteral("names"), k.lineTable, what, out, more, error))
                return false;
        }
    }

    // The stored total of each document of a kind with lines against the sum of its lines, both
    // rounded to the four decimals of money (SQLite sums REAL values with binary remainders).
    for (const DocumentKind& k : kinds) {
        if (!k.hasLines())
            continue;
        const Sql q(QStringLiteral("select m.F_Code, m.F_TotalPrice, s.total from ") + k.headerTable +
                        QStringLiteral(" m left join (select F_Code, sum(F_TotalPrice) as total from ") + k.lineTable +
                        QStringLiteral(" group by F_Code) s on s.F_Code = m.F_Code where m.F_Flag = ? and "
                                       "round(cast(coalesce(m.F_TotalPrice, 0) - coalesce(s.total, 0) as numeric), 4) <> 0 "
                                       "order by m.F_Code"),
                    {k.flag});
        const auto what = [](const QSqlQuery& r) {
            return QStringLiteral("total %1, its lines sum to %2").arg(amountText(r.value(1)), amountText(r.value(2)));
        };
        if (!collect(db, q, limit, QStringLiteral("total"), k.headerTable, what, out, more, error))
            return false;
    }
    return true;
}

QString describe(const Violation& v)
{
    return QStringLiteral("%1 %2 %3: %4").arg(v.rule, v.table, v.code, v.what);
}

} // namespace DocumentInvariants
