#pragma once

#include "ConnectionSettings.h"
#include "Dialect.h"
#include "Sql.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace DatabaseText {
// What the operator reads while the server cannot be reached.
inline const QString ConnectionLost = QStringLiteral("数据库连接中断，正在重新连接…");
// A result kept on the server for its session (a grid's table) that went with the session.
inline const QString ResultGone = QStringLiteral("数据库连接曾经中断，已重新连接；原查询结果已失效，请重新查询。");
// What the operator reads for a failure whose text is `error`: one of the above when it is one of
// them (a failure for want of the server begins with ConnectionLost), else `otherwise`.
QString forFailure(const QString& error, const QString& otherwise);
} // namespace DatabaseText

// Whether a commit whose answer was lost with the connection was stored (Database::commitOutcome).
enum class CommitOutcome { Stored, NotStored, Unknown };

// One open database connection with its dialect. Statements go in as Sql (text plus bound values);
// failures come back as false plus lastError(), never as a message box: the caller decides what the
// operator reads.
//
// A server may end the session under the program (it restarts, the network fails). A connection
// opened in Use mode on such an engine is checked before each statement outside a transaction,
// without a round trip (Dialect::connectionAlive); one found ended is made again as open() makes it
// (session options, the schema check, the work tables, empty) and the statement runs on the new one.
// Nothing is made again inside a transaction: its statements fail until it ends (what it wrote went
// with the session, and the rest must not run on another session as if it had not), and the first
// statement after it connects again. A statement already on its way when the connection ended fails
// and is not sent again: it may have run. While the server cannot be reached, each statement tries
// once more; after a try that had to wait for the network, the next waits kRetryPauseMs.
// A commit whose answer was lost is asked about on the new connection (see Transaction).
// SQLite's connection never ends this way: none of this applies there.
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

    // --- a connection the server ended -------------------------------------------------------------
    // True from a statement that failed because the connection had ended until it is made again;
    // lastError() then begins with DatabaseText::ConnectionLost.
    bool connectionLost() const { return m_lost; }
    // Connects again now, if the connection is one that may be made again and no transaction is
    // open; true when it is usable afterwards (as it was, or made again).
    bool reconnect();
    // Counts the sessions this object has had: something tied to one session (a canceller, a table
    // of the session) is stale once this has moved on.
    quint64 connectionSerial() const { return m_serial; }
    // Told, on the thread that uses this object, when the connection is found ended and cannot be
    // made again (false, once until it is back) and each time it has been made again (true).
    void setConnectionObserver(std::function<void(bool connected)> observer) { m_observer = std::move(observer); }
    // The last commit lost its answer with the connection, and the new connection could not be made
    // to ask whether it was stored: the engine's id of that transaction, for commitOutcome() later.
    // Cleared when the next transaction begins.
    std::optional<qint64> unconfirmedCommit() const { return m_unconfirmed; }
    // Whether the transaction with this id was stored (connecting again first, if need be).
    CommitOutcome commitOutcome(qint64 transactionId);
    // A try that took longer than this waited for the network; the next try is this far off.
    static constexpr int kSlowConnectMs = 1000;
    static constexpr int kRetryPauseMs = 5000;

    // The error of the last statement, transaction start or commit that failed; each statement
    // starts by clearing it, so it never names an older, unrelated failure.
    QString lastError() const { return m_lastError; }
    // The driver's error of the last failed statement (invalid after a failure of our own).
    const QSqlError& lastSqlError() const { return m_lastSqlError; }
    // The last failure was a unique index refusing a row.
    bool lastErrorIsUniqueViolation() const { return m_dialect->isUniqueViolation(m_lastSqlError); }
    // Opens a write transaction (the dialect's BEGIN); Transaction uses it.
    bool beginTransaction();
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
    friend class Transaction;
    // Opens m_db's session: schema check (PostgreSQL), session options, work tables.
    bool startSession(OpenMode mode);
    // Before a statement: false (with the error set) when the connection has ended and could not
    // be made again, or ended inside the open transaction.
    bool ready();
    // After a failed statement: notes whether it failed because the connection ended.
    void noteFailure();
    void markLost();
    void endTransaction()
    {
        if (m_transactions > 0)
            --m_transactions;
    }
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
    // When the last open transaction has ended: lets the statements keepFailed kept go.
    void releaseFailed();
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
    bool m_reconnects = false;    // opened in Use mode on an engine whose connection may end
    int m_transactions = 0;       // Transactions begun and not yet ended (nested ones counted)
    bool m_lost = false;
    quint64 m_serial = 0;
    QElapsedTimer m_retryAfter;   // running while the next try must wait
    std::optional<qint64> m_unconfirmed;
    std::function<void(bool)> m_observer;
    struct KeptStatements;
    std::unique_ptr<KeptStatements> m_kept;
    std::vector<QSqlQuery> m_failedInTransaction;
};

// Rolls back unless committed. Every multi-statement write runs inside one. A failed start or
// commit leaves its reason in Database::lastError(); a failed commit is rolled back, so the
// connection never stays inside a transaction that nobody will end.
//
// When the connection ends while the commit is on its way, the server may have stored the
// transaction or not. Its id is taken right before the commit; on a new connection the server is
// asked which it was: stored, commit() is true; not stored, false as for any failure. When the new
// connection cannot be made, commit() is false and Database::unconfirmedCommit() holds the id: the
// caller must not write the same change again before commitOutcome() has told it was not stored.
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
