#pragma once

#include "ConnectionSettings.h"
#include "Schema.h"

#include <QString>
#include <QStringList>

class Database;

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

    // The column type that keeps a value of a result column (QMetaType id) as it came: for a grid's
    // result computed once into a temporary table.
    virtual QString resultColumnType(int metaType) const = 0;

    // The condition "column starts with ?" (one placeholder: the LIKE pattern, escaped with '\'),
    // without regard to case, in the form the engine's code indexes serve.
    virtual QString prefixMatch(const QString& column) const;
    // Indexes beyond the portable catalogue that the list searches rely on (created with the schema
    // and by the schema migration that introduced them).
    virtual QStringList searchIndexStatements() const { return {}; }

    // A key for GROUP BY / ORDER BY over copied codes and names: PostgreSQL groups plain text much
    // faster than citext, SQLite needs nothing.
    virtual QString textKey(const QString& expr) const { return expr; }

    // Writes a full copy of the open database to file (which must not exist yet).
    virtual bool backup(Database& db, const QString& file, QString* error) const = 0;

    static const Dialect& forEngine(Engine e);
};
