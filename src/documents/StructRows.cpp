/*
 * Runs a statement and hands each row to a callback as a by-name reader. Without field kinds the
 * values come straight from the driver's record; with them, readRows first reads every row into a
 * ReportRows.
 */
#include "StructRows.h"

#include "Database.h"
#include "ReportResult.h"

#include <QSqlQuery>
#include <QSqlRecord>

bool ReadFieldRows(Database& db, const Sql& sql, const QList<ReportField>* fields,
                   const std::function<void(const FieldValues&)>& each, QString* error)
{
    QSqlQuery q;
    if (!db.query(sql, q)) {
        if (error)
            *error = db.lastError();
        return false;
    }
    if (!fields) {
        while (q.next()) {
            // Taken once per row and captured by reference, so the reader passed to each() is
            // valid only during that call.
            const QSqlRecord r = q.record();
            each([&r](const QString& name) { return r.value(name); });
        }
        return true;
    }
    ReportRows rows;
    if (!readRows(q, *fields, &rows, error))
        return false;
    for (int i = 0; i < rows.rows.size(); ++i)
        each([&rows, i](const QString& name) { return rows.value(i, name); });
    return true;
}
