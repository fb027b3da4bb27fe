#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class Dialect;

// The tables of the database, described once and rendered into DDL by each engine's dialect.
enum class ColType { Id, Text, Int, Bit, Money, Float, Date, Image };

struct ColumnDef
{
    const char* name;
    ColType type;
    int length = 0; // text columns: the length the windows rely on (informational on both engines)
};

struct TableDef
{
    const char* name;
    std::vector<ColumnDef> columns;
    bool work = false; // connection-private work table, created at connect
    // Computed from other tables (a pre-aggregation): never loaded from a backup, rebuilt from its
    // sources after a restore or an upgrade (rebuildDerivedTables).
    bool derived = false;
};

struct IndexDef
{
    const char* name;
    const char* table;
    const char* columns;
    bool unique = false;
    const char* where = nullptr; // a partial index: only the rows this condition holds for
};

// Version recorded in tarvo_schema; numbered migrations move an older database up to it.
constexpr int kSchemaVersion = 5;

const std::vector<TableDef>& schemaTables();
const std::vector<IndexDef>& schemaIndexes();
const TableDef* findTable(const QString& name);
// The length a text column holds (case-insensitive names); 0 for an unknown column or one of another type.
int columnLength(const QString& table, const QString& column);

// "CREATE TABLE name (...)" (or the connection-private form for work tables).
QString createTableSql(const TableDef& t, const Dialect& d);
QString createIndexSql(const IndexDef& i);
// Everything a new database of the current version is made of, in order: the engine's own
// statements, the tables (work tables left out), the catalogue's indexes and the engine's extra
// ones. The set-up and the restore both build the schema from this.
QStringList schemaStatements(const Dialect& d);
// The names of every index schemaStatements creates (lower case).
QStringList schemaIndexNames(const Dialect& d);
