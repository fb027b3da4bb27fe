#pragma once

#include "ConnectionSettings.h"
#include "Schema.h"

#include <QString>
#include <QStringList>

class Database;
class QSqlError;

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
    // Statements run once when the database is created (extensions and the like).
    virtual QStringList createDatabaseStatements() const { return {}; }
    // Statements run on every new connection.
    virtual QStringList sessionStatements() const = 0;
    // Moves an identity counter past the highest F_ID of a table, after rows were written with explicit ids.
    virtual QString resetIdentitySql(const QString& table) const = 0;

    // A key for GROUP BY / ORDER BY over copied codes and names: PostgreSQL groups plain text much
    // faster than citext, SQLite needs nothing.
    virtual QString textKey(const QString& expr) const { return expr; }

    // Opens a write transaction. SQLite takes the write lock at once (BEGIN IMMEDIATE): in WAL mode a
    // transaction that reads first and writes later fails at once, without waiting, when another
    // connection committed in between; this way it waits its turn instead.
    virtual QString beginTransactionSql() const { return QStringLiteral("BEGIN"); }
    // True when a unique index refused the row (another workstation saved the same code first).
    virtual bool isUniqueViolation(const QSqlError& error) const = 0;
    // One bound value, a table name: one row holding 1 when the table exists, 0 when not.
    virtual QString tableExistsSql() const = 0;
    // The engine's own check of the stored pages, one problem a row ("ok" alone when sound); empty
    // when the engine has none that a client can run.
    virtual QString integrityCheckSql() const { return QString(); }
    // What a failure to connect, or of the first statement on a new connection, means.
    virtual OpenFailure classifyOpenError(const QSqlError& error) const = 0;

    // Writes a full copy of the open database to file (which must not exist yet).
    virtual bool backup(Database& db, const QString& file, QString* error) const = 0;

    static const Dialect& forEngine(Engine e);
};
