/*
 * Computes pinyin initials for the names of rows whose F_PyCode is null and writes them back in
 * batches, for the fixed tables Tables() lists. All matching rows are read into memory before any
 * update runs. Each slice of up to 400 rows then becomes one CASE update.
 */
#include "NameInitials.h"

#include "Database.h"
#include "PinyinInitials.h"
#include "Sql.h"

#include <QSqlQuery>

namespace NameInitials {

const QStringList& Tables()
{
    static const QStringList tables = {QStringLiteral("t_goods"), QStringLiteral("t_client"), QStringLiteral("t_employee")};
    return tables;
}

bool FillMissing(Database& db, const QString& table, QString* error)
{
    Q_ASSERT(Tables().contains(table, Qt::CaseInsensitive)); // the name becomes statement text
    QList<QPair<qint64, QString>> rows;
    {
        // The query object ends with this block, so the select is finished before the updates run.
        QSqlQuery q;
        if (!db.query(Sql(QStringLiteral("select F_ID, F_Name from ") + table + QStringLiteral(" where ") + Column +
                          QStringLiteral(" is null")),
                      q, true)) {
            if (error) *error = db.lastError();
            return false;
        }
        while (q.next())
            rows.append({q.value(0).toLongLong(), PinyinInitials::of(q.value(1).toString())});
    }
    // One statement per slice rather than per row: on PostgreSQL each statement is a round trip.
    constexpr int kSlice = 400;
    // For example, 900 rows give slices 0–399, 400–799 and 800–899. Each row binds two values in
    // the CASE and one in the IN list, so a full slice binds 1200 parameters.
    for (qsizetype from = 0; from < rows.size(); from += kSlice) {
        const qsizetype to = qMin(rows.size(), from + kSlice);
        Sql u(QStringLiteral("update ") + table + QStringLiteral(" set ") + Column + QStringLiteral(" = case F_ID"));
        for (qsizetype i = from; i < to; ++i)
            u.add(QStringLiteral(" when ? then ?"), {rows.at(i).first, rows.at(i).second});
        // The IN list limits the update to this slice's rows; without it the CASE, having no ELSE,
        // would set every other row's initials to null.
        u.add(QStringLiteral(" end where F_ID in ("));
        for (qsizetype i = from; i < to; ++i)
            u.add(QLatin1String(i > from ? ",?" : "?"), rows.at(i).first);
        u.add(QStringLiteral(")"));
        if (!db.exec(u)) {
            if (error) *error = db.lastError();
            return false;
        }
    }
    return true;
}

} // namespace NameInitials
