#include "NameInitials.h"

#include "Database.h"
#include "Dialect.h"
#include "PinyinInitials.h"
#include "Sql.h"

#include <QSet>
#include <QSqlQuery>

namespace NameInitials {

namespace {

const QString kVariants = QStringLiteral("nameInitials");

// The table's name as stored in F_Table (the catalogue's spelling, whatever the caller's case).
QString canonical(const QString& table)
{
    for (const QString& t : Tables())
        if (t.compare(table, Qt::CaseInsensitive) == 0)
            return t;
    Q_ASSERT_X(false, "NameInitials", "not a table of names"); // the name becomes statement text
    return QString();
}

bool failed(Database& db, QString* error)
{
    if (error)
        *error = db.lastError();
    return false;
}

// One statement per slice rather than per row: on PostgreSQL each statement is a round trip.
constexpr int kSlice = 400;

// Sets F_PyCode of rows from their names, a slice at a time.
bool writeFirstInitials(Database& db, const QString& table, const QList<QPair<qint64, QString>>& rows, QString* error)
{
    for (qsizetype from = 0; from < rows.size(); from += kSlice) {
        const qsizetype to = qMin(rows.size(), from + kSlice);
        Sql u(QStringLiteral("update ") + table + QStringLiteral(" set ") + Column + QStringLiteral(" = case F_ID"));
        for (qsizetype i = from; i < to; ++i)
            u.add(QStringLiteral(" when ? then ?"), {rows.at(i).first, PinyinInitials::of(rows.at(i).second)});
        u.add(QStringLiteral(" end where F_ID in ("));
        for (qsizetype i = from; i < to; ++i)
            u.add(QLatin1String(i > from ? ",?" : "?"), rows.at(i).first);
        u.add(QStringLiteral(")"));
        if (!db.exec(u))
            return failed(db, error);
    }
    return true;
}

// Adds the rows' initials strings to nameInitials (the rows have none there).
bool addVariants(Database& db, const QString& table, const QList<QPair<qint64, QString>>& rows, QString* error)
{
    QList<QVariantList> lines;
    const QVariant tableValue(table);
    for (const auto& [id, name] : rows)
        for (const QString& v : PinyinInitials::variants(name))
            lines.append({tableValue, id, v});
    if (lines.isEmpty())
        return true;
    const QStringList columns{QStringLiteral("F_Table"), QStringLiteral("F_RowID"), Column};
    for (qsizetype from = 0; from < lines.size(); from += kSlice)
        if (!db.insertRows(kVariants, columns, lines.mid(from, kSlice)))
            return failed(db, error);
    return true;
}

// F_ID and F_Name of the rows a condition selects (over table t).
bool namesOf(Database& db, const Sql& query, QList<QPair<qint64, QString>>* rows, QString* error)
{
    QSqlQuery q;
    if (!db.query(query, q, true))
        return failed(db, error);
    while (q.next())
        rows->append({q.value(0).toLongLong(), q.value(1).toString()});
    return true;
}

} // namespace

const QStringList& Tables()
{
    static const QStringList tables = {QStringLiteral("t_goods"), QStringLiteral("t_client"), QStringLiteral("t_employee")};
    return tables;
}

bool Store(Database& db, const QString& table, const QList<QPair<qint64, QString>>& rows, QString* error)
{
    const QString t = canonical(table);
    QList<qint64> ids;
    for (const auto& row : rows)
        ids << row.first;
    return writeFirstInitials(db, t, rows, error) && Forget(db, t, ids, error) && addVariants(db, t, rows, error);
}

bool Forget(Database& db, const QString& table, const QList<qint64>& ids, QString* error)
{
    const QString t = canonical(table);
    if (ids.isEmpty())
        return db.exec(Sql(QStringLiteral("delete from ") + kVariants + QStringLiteral(" where F_Table = ?"), {t})) ||
               failed(db, error);
    for (qsizetype from = 0; from < ids.size(); from += kSlice) {
        Sql d(QStringLiteral("delete from ") + kVariants + QStringLiteral(" where F_Table = ? and F_RowID in ("), {t});
        for (qsizetype i = from; i < qMin(ids.size(), from + kSlice); ++i)
            d.add(QLatin1String(i > from ? ",?" : "?"), ids.at(i));
        d.add(QStringLiteral(")"));
        if (!db.exec(d))
            return failed(db, error);
    }
    return true;
}

bool FillMissing(Database& db, const QString& table, QString* error)
{
    const QString t = canonical(table);
    QList<QPair<qint64, QString>> noFirst, noVariants;
    // A name without any letter has no strings: it is read again each time, and gives none again.
    if (!namesOf(db, Sql(QStringLiteral("select F_ID, F_Name from ") + t + QStringLiteral(" where ") + Column +
                         QStringLiteral(" is null")),
                 &noFirst, error) ||
        !namesOf(db, Sql(QStringLiteral("select F_ID, F_Name from ") + t + QStringLiteral(" r where not exists (select 1 from ") +
                             kVariants + QStringLiteral(" s where s.F_Table = ? and s.F_RowID = r.F_ID)"),
                         {t}),
                 &noVariants, error))
        return false;
    // Rows whose names were written without their initials: whatever strings they had go.
    QList<qint64> stale;
    QSet<qint64> rewritten;
    for (const auto& row : std::as_const(noFirst)) {
        stale << row.first;
        rewritten.insert(row.first);
    }
    noVariants.removeIf([&rewritten](const QPair<qint64, QString>& row) { return rewritten.contains(row.first); });
    return writeFirstInitials(db, t, noFirst, error) && Forget(db, t, stale, error) &&
           addVariants(db, t, noFirst + noVariants, error);
}

bool FillMissingFirst(Database& db, const QString& table, QString* error)
{
    const QString t = canonical(table);
    QList<QPair<qint64, QString>> rows;
    return namesOf(db, Sql(QStringLiteral("select F_ID, F_Name from ") + t + QStringLiteral(" where ") + Column +
                           QStringLiteral(" is null")),
                   &rows, error) &&
           writeFirstInitials(db, t, rows, error);
}

bool Rebuild(Database& db, QString* error)
{
    if (!db.exec(Sql(QStringLiteral("delete from ") + kVariants)))
        return failed(db, error);
    for (const QString& t : Tables()) {
        QList<QPair<qint64, QString>> rows;
        if (!namesOf(db, Sql(QStringLiteral("select F_ID, F_Name from ") + t), &rows, error) ||
            !addVariants(db, t, rows, error))
            return false;
    }
    return true;
}

Sql RowsQuery(const QString& select, const QString& table, const QString& key, const Dialect& dialect)
{
    // The table as a literal of the program's own (not a bound value): the planner then knows which
    // part of the index to read before it sees the key.
    return Sql(QStringLiteral("select ") + select + QStringLiteral(" from ") + kVariants + QStringLiteral(" s where s.F_Table = '") +
                   canonical(table) + QStringLiteral("' and ") + dialect.prefixMatch(QStringLiteral("s.") + Column),
               {Sql::likeLiteral(key) + QLatin1Char('%')});
}

} // namespace NameInitials
