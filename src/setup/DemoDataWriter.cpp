/*
 * Collects one table's rows as QVariants through operator<<, row after row, until endRow() finds a
 * full batch; that batch goes out through one multi-row INSERT prepared on first use and run again
 * for every later full batch. finish() writes whatever is left with a statement sized to the
 * remainder. write() binds values by position, refuses any Money outside its range, runs the
 * statement, counts the rows and empties the buffer. Every failure leaves its text in m_error with
 * the table name in front and returns false.
 */
#include "DemoDataWriter.h"

#include "Database.h"

#include <QSqlError>

DemoTableWriter::DemoTableWriter(Database& db, const QString& table, const QStringList& columns,
                                 int rowsPerStatement)
    : m_db(db), m_table(table), m_columns(columns), m_rowsPerStatement(qMax(1, rowsPerStatement))
{
    m_values.reserve(m_columns.size() * m_rowsPerStatement);
}

// Builds e.g. for columns a,b,c and rows = 2: "INSERT INTO t (a,b,c) VALUES (?,?,?),(?,?,?)". The
// first "?" is always written, so at least one column is expected.
QString DemoTableWriter::insertText(int rows) const
{
    QString one = QStringLiteral("(?");
    for (qsizetype i = 1; i < m_columns.size(); ++i)
        one += QStringLiteral(",?");
    one += QLatin1Char(')');
    QString text = QStringLiteral("INSERT INTO ") + m_table + QStringLiteral(" (") +
                   m_columns.join(QLatin1Char(',')) + QStringLiteral(") VALUES ");
    // Each row adds its tuple plus one comma, hence one.size() + 1.
    text.reserve(text.size() + rows * (one.size() + 1));
    for (int r = 0; r < rows; ++r) {
        if (r)
            text += QLatin1Char(',');
        text += one;
    }
    return text;
}

bool DemoTableWriter::write(QSqlQuery& q, int rows)
{
    // Computed in qsizetype: 200 rows of 5 columns bind placeholders 0 to 999.
    const qsizetype n = qsizetype(rows) * m_columns.size();
    Q_ASSERT(m_values.size() == n);
    for (qsizetype i = 0; i < n; ++i) {
        // The generator's amounts stay far inside the money range; one outside it is a fault of the
        // plan, refused rather than written as a value the database cannot keep.
        const QVariant& v = m_values.at(i);
        if (v.typeId() == qMetaTypeId<Money>() && !v.value<Money>().inRange()) {
            m_error = m_table + QStringLiteral(": 金额超出范围 %1").arg(v.value<Money>().toString(4));
            return false;
        }
        // Index i is the i-th placeholder, in the same row-major order in which operator<<
        // appended the values; each value passes through the database's bindable() first.
        q.bindValue(int(i), m_db.bindable(v));
    }
    if (!q.exec()) {
        m_error = m_table + QStringLiteral(": ") + q.lastError().text();
        return false;
    }
    // The buffer is emptied only after a successful exec.
    m_written += rows;
    m_values.clear();
    return true;
}

bool DemoTableWriter::endRow()
{
    // A row given too few or too many values breaks this divisibility and would shift every later
    // value into the wrong column.
    Q_ASSERT(m_values.size() % m_columns.size() == 0);
    // Below a full batch nothing is written yet.
    if (m_values.size() < qsizetype(m_rowsPerStatement) * m_columns.size())
        return true;
    // The full-batch statement is prepared once per writer and reused for every later batch.
    if (!m_fullPrepared) {
        m_full = QSqlQuery(m_db.db());
        if (!m_full.prepare(insertText(m_rowsPerStatement))) {
            m_error = m_table + QStringLiteral(": ") + m_full.lastError().text();
            return false;
        }
        m_fullPrepared = true;
    }
    return write(m_full, m_rowsPerStatement);
}

bool DemoTableWriter::finish()
{
    // With a batch of 200, 1050 rows leave 50 here after five full batches, written by one 50-row
    // statement.
    const int rows = int(m_values.size() / m_columns.size());
    // An exact multiple of the batch, or no rows at all, leaves nothing to write.
    if (rows == 0)
        return true;
    QSqlQuery rest(m_db.db());
    if (!rest.prepare(insertText(rows))) {
        m_error = m_table + QStringLiteral(": ") + rest.lastError().text();
        return false;
    }
    return write(rest, rows);
}
