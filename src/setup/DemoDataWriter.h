#pragma once

#include "Sql.h"

#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

class Database;

// Bulk rows into one table for the demo generator: an INSERT of several rows at once, prepared once
// and executed again for every full batch, so a million lines cost a few thousand statements rather
// than a million round trips. The caller runs it inside its transaction and calls finish() at the
// end, which writes the last, shorter batch with a statement of its own.
class DemoTableWriter
{
public:
    DemoTableWriter(Database& db, const QString& table, const QStringList& columns, int rowsPerStatement);

    // One value of the current row, in column order.
    DemoTableWriter& operator<<(const SqlValue& v)
    {
        m_values.append(v.variant());
        return *this;
    }
    // Closes the current row; writes the batch when it is full. False on a database error.
    bool endRow();
    // Writes the rows still held. False on a database error.
    bool finish();

    qint64 rowsWritten() const { return m_written; }
    const QString& table() const { return m_table; }
    QString lastError() const { return m_error; }

private:
    QString insertText(int rows) const;
    bool write(QSqlQuery& q, int rows);

    Database& m_db;
    QString m_table;
    QStringList m_columns;
    int m_rowsPerStatement;
    QSqlQuery m_full;     // prepared on first use for a full batch
    bool m_fullPrepared = false;
    QVariantList m_values;
    qint64 m_written = 0;
    QString m_error;
};
