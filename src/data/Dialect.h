#pragma once

#include "ConnectionSettings.h"
#include "Money.h"
#include "Schema.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class Database;
class QSqlDatabase;
class QSqlError;
struct StagedBackup;

// Stops the statement a connection is running, from any thread, through the engine's own means. A
// connection running nothing is not affected, nor is a statement it starts later.
class StatementCanceller
{
public:
    virtual ~StatementCanceller() = default;
    virtual void cancel() = 0;
};

// Why a database could not be used, for the operator's details.
enum class OpenFailure {
    None,
    Missing,      // no such file, or no such database on the server
    NotADatabase, // the file is not an SQLite database
    Damaged,      // an SQLite database whose pages cannot be read
    NotOurs,      // a database without tarvo_schema: never written to
    TooNew,       // made by a newer program
    TooOld,       // needs VAduvad --upgrade
    Unreachable,  // the server cannot be reached
    LoginRefused, // the server refused the login
    Other,
};

// The periods the sales analyses sum by: a day, a third of a month (days 1–10, 11–20, 21 to the
// end), a month.
enum class DateBucket { Day, TenDay, Month };

// A schema object that only one engine has, beside the catalogue's tables and indexes.
struct EngineObject
{
    enum class Kind {
        Extension, // made before the tables: their column types may come from it
        Function,  // made after the tables
        Index,     // made with the catalogue's indexes
        Trigger,   // made after the functions (those it calls come before it in the list)
    };
    Kind kind;
    // Lower case, as the engine names it; a function with its argument types as the server lists
    // them ("initials(text)").
    QString name;
    QString sql;   // the statement that makes it, harmless when the object is there already
    int since = 1; // the schema version that introduced it
    QString table{}; // a trigger's table (lower case)
    QString drop{};  // a trigger: the statement that removes it (harmless when it is not there)
};

// What differs between the two engines. Everything else is one portable SQL text; nothing outside
// a Dialect asks which engine it is on.
class Dialect
{
public:
    virtual ~Dialect() = default;

    virtual Engine engine() const = 0;
    virtual QString driverName() const = 0;

    // DDL
    virtual QString columnType(ColType type, int length) const = 0;
    virtual QString identityColumn(const QString& name) const = 0;
    // "CREATE TEMP TABLE IF NOT EXISTS " or the engine's equivalent, for connection-private tables.
    virtual QString createWorkTablePrefix() const { return QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS "); }
    // The engine's own schema objects, each with the version that introduced it. The set-up, the
    // upgrade and a restore's check of what a backup may hold all read this one list, so a new
    // object is written here and nowhere else.
    virtual QList<EngineObject> engineObjects() const { return {}; }
    // The engine's triggers of ours (engineObjects), in the order they are made: the triggers by
    // which the database marks what derived rows must be summed again.
    QList<EngineObject> triggers() const;
    // The text the engine keeps for a trigger of ours, as a backup lists it (SQLite); empty where the
    // engine keeps none that a restore compares.
    virtual QString storedTriggerSql(const EngineObject& trigger) const
    {
        Q_UNUSED(trigger);
        return QString();
    }
    // One bound value, a trigger's name: one row holding 1 when a trigger of that name exists.
    virtual QString triggerExistsSql() const = 0;
    // Statements run on every new connection.
    virtual QStringList sessionStatements() const = 0;
    // Moves an identity counter past the highest F_ID of a table, after rows were written with explicit ids.
    virtual QString resetIdentitySql(const QString& table) const = 0;

    // The column type that keeps a value of a result column (QMetaType id) as it came: for a grid's
    // result computed once into a temporary table.
    virtual QString resultColumnType(int metaType) const = 0;
    // Whether such a table is made and filled by one SELECT … INTO TEMP rather than created and then
    // filled by INSERT … SELECT. PostgreSQL: yes, it never runs the SELECT of an INSERT in parallel
    // but does that of a SELECT … INTO, which a prepared statement may also be (a CREATE TABLE … AS
    // may not, so it could not take the statement's bound values).
    virtual bool fillsWorkTableBySelectInto() const { return false; }

    // The condition "column starts with ?" (one placeholder: the LIKE pattern, escaped with '\'),
    // without regard to case, in the form the engine's code indexes serve.
    virtual QString prefixMatch(const QString& column) const;
    // The condition "column is one of the values subquery selects", in the form that looks each
    // value up through the column's index where the engine would otherwise misjudge it.
    virtual QString inSubquery(const QString& column, const QString& subquery) const
    {
        return column + QStringLiteral(" in (") + subquery + QLatin1Char(')');
    }
    // The index that serves prefixMatch on a column.
    virtual QString prefixIndexSql(const PrefixIndexDef& index) const;
    // The condition "the text of column holds an ASCII letter", no placeholder. A value matches a LIKE
    // pattern (without regard to case, as the engine compares) that holds a letter only if this
    // holds for it. A query that repeats it word for word may read the index letterIndexSql makes.
    virtual QString asciiLetterCondition(const QString& column) const;
    // The partial index over a column's values for which asciiLetterCondition holds.
    virtual QString letterIndexSql(const LetterIndexDef& index) const;
    // Up to how many rows found through indexes a search is faster gathering them and sorting them
    // by code than walking the code order and testing each row (measured on 50,000 goods; sorting
    // citext codes makes PostgreSQL's gathering dearer per row).
    virtual int gatheredRowsLimit() const { return 2000; }
    // Beyond that limit: whether the walk in the list's order tests each row's F_ID against the rows
    // gathered once through the indexes (PostgreSQL: a hashed set, cheaper per row than citext's LIKE
    // on the name) rather than the row's own text. SQLite would turn such a test into a gathering of
    // every matching row and a sort, so it tests the text.
    virtual bool probesGatheredRows() const { return false; }
    // The statements of the engine's own indexes (engineObjects), which the list searches and the
    // report pages rely on.
    QStringList searchIndexStatements() const;

    // A key for GROUP BY / ORDER BY over copied codes and names: PostgreSQL groups plain text much
    // faster than citext, SQLite needs nothing.
    virtual QString textKey(const QString& expr) const { return expr; }
    // Whether a textKey group is already one without regard to case (SQLite: the columns compare
    // so), or several spellings of one case-free group need grouping once more (PostgreSQL).
    virtual bool textKeyIsCaseFree() const { return true; }
    // Whether a range over caseFreeKey of a column (key >= ? and key <= ?) is served by the column's
    // own index. SQLite: yes, the columns' index compares as the key does. PostgreSQL: no (the key is
    // an expression no index holds), so a page found that way scans the table.
    virtual bool caseFreeRangeIndexed() const { return true; }
    // A grouping key over a text that compares without regard to case, as the columns do ("Acme"
    // and "ACME" are one client), ordered alike on both engines (letters folded, then by code
    // point).
    virtual QString caseFreeKey(const QString& expr) const = 0;
    // The one spelling a group of caseFreeKey shows: an aggregate giving the same one of its
    // spellings on both engines (the smallest by code point).
    virtual QString groupSpelling(const QString& expr) const = 0;

    // Whether lines grouped by their header's columns (a client, a day) are better summed per
    // document first and then per group. SQLite: yes, the lines are then read through their code
    // index in the headers' order and only the documents are sorted, where one pass sorts every line.
    // PostgreSQL: no, the per-document step is not parallel; the lines are summed per group as
    // stored instead (plain text, a date) in a parallel hash aggregate, and those few sums per
    // case-free key or period.
    virtual bool sumsLinesPerDocumentFirst() const { return false; }

    // A date's period as the sales analyses label it: "yyyy-mm-dd", "yyyy-mm 上" / " 中" / " 下", or
    // "yyyy-mm"; and the period's first day (the date itself, day 1, 11 or 21, day 1 of the month),
    // a date value. dateExpr is a date column or expression of the schema.
    virtual QString dateBucketLabel(const QString& dateExpr, DateBucket bucket) const = 0;
    virtual QString dateBucketStart(const QString& dateExpr, DateBucket bucket) const = 0;

    // How a money value is bound so that the engine keeps it exact. PostgreSQL gets the decimal
    // text (numeric(19,4) takes it as it stands). SQLite stores money as REAL whatever is bound (a
    // numeric text is converted by the column's affinity, but a text compared with a number outside a
    // column is not), so it gets the nearest double, which reads back as the same four-decimal value
    // (Money::fromDouble) for amounts below about 4.5 × 10^11.
    virtual QVariant moneyValue(Money m) const = 0;


    // --- backup and restore ----------------------------------------------------------------------
    // Writes a full, consistent copy of the database named by the settings to file (which must not
    // exist yet) while others may go on writing. Uses no shared connection, so it may run on any
    // thread. A child program (pg_dump) is stopped after timeoutMs (negative: no limit); a file left
    // half written is removed.
    virtual bool backup(const ConnectionSettings& s, const QString& baseDir, const QString& file, int timeoutMs,
                        QString* error) const = 0;
    bool backup(Database& db, const QString& file, QString* error) const;

    // A restore runs in four steps. stage (any thread, no shared connection) reads file into a
    // private place and checks it: a backup of ours, of this version or an older one, holding
    // nothing but the tables, columns, indexes and rows of ours that its version holds; it changes
    // nothing. begin (on db's thread) takes the database out of use where the engine needs it. load
    // (any thread, a connection of its own) replaces the rows of our tables with the staged ones in
    // one transaction, derived tables rebuilt. finish (on db's thread) leaves db open on the
    // result, whatever happened. An older backup is brought to the current version by upgrade
    // (while staged, or inside the load's transaction); without one it is refused.
    virtual bool stageBackup(const ConnectionSettings& s, const QString& baseDir, const QString& file,
                             const SchemaUpgrade& upgrade, StagedBackup* out, QString* error) const = 0;
    virtual bool beginRestore(Database& db, QString* error) const = 0;
    virtual bool loadBackup(const ConnectionSettings& s, const QString& baseDir, const StagedBackup& staged,
                            const SchemaUpgrade& upgrade, QString* error) const = 0;
    virtual bool finishRestore(Database& db, QString* error) const = 0;

    // Rows one INSERT statement carries in Database::insertRows: 1 means one prepared statement
    // executed again per row (cheap in process), more means a multi-row VALUES list.
    virtual int rowsPerInsert(int columns) const { Q_UNUSED(columns); return 1; }

    // Opens a write transaction. SQLite takes the write lock at once (BEGIN IMMEDIATE): in WAL mode a
    // transaction that reads first and writes later fails at once, without waiting, when another
    // connection committed in between; this way it waits its turn instead.
    virtual QString beginTransactionSql() const { return QStringLiteral("BEGIN"); }
    // Appended to a SELECT that reads rows the transaction goes on to rely on: " for update" (rows it
    // will change) or " for share" (rows it only needs to stay as read). Empty where the write
    // transaction already holds the whole database (SQLite's BEGIN IMMEDIATE).
    enum class RowLock { Update, Share };
    virtual QString rowLockClause(RowLock lock) const
    {
        return lock == RowLock::Update ? QStringLiteral(" for update") : QStringLiteral(" for share");
    }
    // The ON CONFLICT clause of an insert of a marker row keyed by column that may be there already:
    // the existing row is locked where other transactions may write beside this one, left alone
    // where the transaction holds the whole database.
    virtual QString keepExistingRowClause(const QString& column) const
    {
        return QStringLiteral(" on conflict (%1) do update set %1 = excluded.%1").arg(column);
    }
    // The files of the open database (with the engine's companions beside them), none for a server.
    // A file the program reads or writes on an operator's word must not be one of them.
    virtual QStringList databaseFiles(const Database& db) const { Q_UNUSED(db); return {}; }
    // True when a unique index refused the row (another workstation saved the same code first).
    virtual bool isUniqueViolation(const QSqlError& error) const = 0;
    // One bound value, a table name: one row holding 1 when the table exists, 0 when not.
    virtual QString tableExistsSql() const = 0;
    // The engine's own check of the stored pages, one problem a row ("ok" alone when sound); empty
    // when the engine has none that a client can run.
    virtual QString integrityCheckSql() const { return QString(); }
    // What a failure to connect, or of the first statement on a new connection, means.
    virtual OpenFailure classifyOpenError(const QSqlError& error) const = 0;

    // A canceller for the open connection db, made on the thread that opened db (the engine's handle
    // is reached through QSqlDriver::handle()); null when the handle is not the one expected. It must
    // be destroyed before db closes.
    virtual std::unique_ptr<StatementCanceller> canceller(QSqlDatabase& db) const = 0;
    // True when a statement failed because a canceller stopped it.
    virtual bool isCancellation(const QSqlError& error) const = 0;

    // A connection to a server can end under the program (the server restarts, the network fails);
    // an embedded engine's cannot, and the three below are then never asked.
    virtual bool canLoseConnection() const { return false; }
    // False when the open connection db has ended. Asked before a statement is sent, so that a
    // session the server ended meanwhile is found without a round trip: from what the server sent
    // when it ended it (its farewell and the closed socket are already there to be read).
    virtual bool connectionAlive(QSqlDatabase& db) const;
    // Inside a transaction, right before its commit: one row, the engine's id of the transaction,
    // null when it has written nothing. Empty when the engine has none to ask about later.
    virtual QString transactionIdSql() const { return QString(); }
    // One bound value, such an id: one row whose text is "committed", "aborted" or anything else
    // (still running, or no longer known).
    virtual QString transactionStatusSql() const { return QString(); }


    static const Dialect& forEngine(Engine e);
};
