/*
 * Reaches past the Qt driver to the SQLite statement behind an executed query and reads the
 * current row's columns from it, each converted to the QVariant the driver itself would give.
 */
#include "SqliteRows.h"

#include <QSqlQuery>
#include <QSqlResult>
#include <sqlite3.h>

namespace SqliteRows {

sqlite3_stmt* statementOf(const QSqlQuery& q)
{
    const QSqlResult* r = q.result();
    if (!r)
        return nullptr;
    const QVariant h = r->handle();
    // Checking the handle's type name makes a query of another driver yield null instead of a
    // misread pointer.
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3_stmt*") != 0)
        return nullptr;
    return *static_cast<sqlite3_stmt* const*>(h.constData());
}

QVariant driverValue(sqlite3_stmt* stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_NULL: return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB: {
        const char* p = static_cast<const char*>(sqlite3_column_blob(stmt, column));
        return QVariant(QByteArray(p, sqlite3_column_bytes(stmt, column)));
    }
    default:
        // Text is read as UTF-16, so the byte count is halved to get characters: 10 bytes give 5
        // QChars.
        return QVariant(QString(reinterpret_cast<const QChar*>(sqlite3_column_text16(stmt, column)),
                                sqlite3_column_bytes16(stmt, column) / qsizetype(sizeof(QChar))));
    }
}

} // namespace SqliteRows
