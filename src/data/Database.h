#pragma once

#include "ConnectionSettings.h"
#include "Dialect.h"
#include "Sql.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

// One open database connection with its dialect. Statements go in as Sql (text plus bound values);
// failures come back as false plus lastError(), never as a message box: the caller decides what the
// operator reads.
class Database
{
public:
    Database(const ConnectionSettings& settings, const QString& baseDir, const QString& connectionName);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    enum class OpenMode {
        Use,     // the program's own version only
        Upgrade, // any version up to the program's own (VAduvad --upgrade)
        Setup,   // the set-up program on a database it is creating: no check, a missing SQLite file is made
    };
    // Opens the connection, sets the session options and creates the connection-private work tables.
    // Before any of that (before the journal mode is set) the database is checked: a missing file, a
    // file that is not a database or not one of ours, or a version the mode does not accept is a
    // failure (openFailure() says which) and nothing is written. The program never creates an empty
    // database; Setup leaves the work tables to the schema creation.
    bool open(OpenMode mode = OpenMode::Use);
    OpenFailure openFailure() const { return m_openFailure; }
    // The operator's words for a failure.
    static QString describe(OpenFailure failure);
    void close();
    bool isOpen() const;

    QSqlDatabase& db() { return m_db; }
    const Dialect& dialect() const { return *m_dialect; }
    Engine engine() const { return m_settings.engine; }
    const ConnectionSettings& settings() const { return m_settings; }
    const QString& baseDir() const { return m_baseDir; }
    QString sqliteFile() const;

    // Runs a statement; rowsAffected receives the count of changed rows when given.
    bool exec(const Sql& sql, int* rowsAffected = nullptr);
    // Runs a query and leaves q positioned before its first row. By default the whole result is
    // held by the query, so other statements may run while it is being read. forwardOnly streams
    // the rows instead (for very large reads): on PostgreSQL such a result is lost as soon as any
    // other statement runs on the connection, so read it to the end first.
    bool query(const Sql& sql, QSqlQuery& q, bool forwardOnly = false);
    // First column of the first row; an invalid QVariant when there is no row or on error.
    QVariant scalar(const Sql& sql, bool* ok = nullptr);
    // Runs a query whose rows are few and wanted at once: each row's values, in column order, go to
    // `row` before it returns, and no statement stays open after it.
    bool rows(const Sql& sql, const std::function<void(const QVariantList&)>& row);
    // INSERT … RETURNING F_ID (both engines accept it); -1 on error.
    qint64 insertReturningId(const Sql& insert);
    // Inserts rows (one value list per row, in the order of columns) into table: fixed names of
    // the program, never a person's text. SQLite runs one prepared statement again per row; an
    // engine that gains from it gets multi-row INSERTs instead (one round trip per batch).
    bool insertRows(const QString& table, const QStringList& columns, const QList<QVariantList>& rows);
    // Creates the work tables if missing (after connecting, and after a restore replaced the data).
    bool createWorkTables();

    // The error of the last statement, transaction start or commit that failed; each statement
    // starts by clearing it, so it never names an older, unrelated failure.
    QString lastError() const { return m_lastError; }
    // The driver's error of the last failed statement (invalid after a failure of our own).
    const QSqlError& lastSqlError() const { return m_lastSqlError; }
    // The last failure was a unique index refusing a row.
    bool lastErrorIsUniqueViolation() const { return m_dialect->isUniqueViolation(m_lastSqlError); }
    // Opens a write transaction (the dialect's BEGIN); Transaction uses it, and tells when it ended.
    bool beginTransaction();
    void transactionEnded();
    void setError(const QString& e)
    {
        m_lastError = e;
        m_lastSqlError = QSqlError();
    }
    void setError(const QSqlError& e)
    {
        m_lastError = e.text();
        m_lastSqlError = e;
    }
    void clearError()
    {
        m_lastError.clear();
        m_lastSqlError = QSqlError();
    }

    // A value from Sql::values() as the driver should receive it (Money the way the engine keeps
    // it exact). For code that binds a prepared QSqlQuery itself.
    QVariant bindable(const QVariant& value) const;

private:
    // Behind the checks at every entry: a text holding NUL (PostgreSQL refuses it with an error that
    // quotes the statement, SQLite would store it) or money beyond its range never reaches the
    // engine. False, with lastError() saying why in the operator's words.
    bool acceptsValue(const QVariant& value);
    bool prepareAndBind(QSqlQuery& q, const Sql& sql);
    // PostgreSQL ends a transaction at its first failed statement: until the transaction is rolled
    // back, letting a prepared statement go (DEALLOCATE) fails as well, and the driver writes the
    // server's words to stderr ("Unable to free statement: … transaction is aborted"), even when a
    // retry then succeeds. So a statement that failed inside a transaction is kept until it ends;
    // q is left holding none.
    void keepFailed(QSqlQuery& q);
    // SQLite: runs sql through a compiled statement kept for the next run of the same text (see
    // KeptStatements in the source); at most maxRows rows (-1: all) go to row. False with the error
    // set when it fails; *handled false when the connection is no SQLite one (nothing done).
    bool runKept(const Sql& sql, int maxRows, const std::function<void(const QVariantList&)>& row, int* changes,
                 bool* handled);
    void dropKeptStatements();
    bool checkSchema(OpenMode mode);
    bool failOpen(OpenFailure failure, const QString& detail);

    ConnectionSettings m_settings;
    QString m_baseDir;
    QString m_connectionName;
    const Dialect* m_dialect;
    QSqlDatabase m_db;
    QString m_lastError;
    QSqlError m_lastSqlError;
    OpenFailure m_openFailure = OpenFailure::None;
    struct KeptStatements;
    std::unique_ptr<KeptStatements> m_kept;
    bool m_inTransaction = false;
    std::vector<QSqlQuery> m_failedInTransaction;
};

// Rolls back unless committed. Every multi-statement write runs inside one. A failed start or
// commit leaves its reason in Database::lastError(); a failed commit is rolled back, so the
// connection never stays inside a transaction that nobody will end.
class Transaction
{
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool started() const { return m_started; }
    // True when the changes are stored. Otherwise everything since the start is rolled back.
    bool commit();
    void rollback();

private:
    Database& m_db;
    bool m_started = false;
    bool m_done = false;
};
