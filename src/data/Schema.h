#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class Dialect;

// The tables of the database, described once and rendered into DDL by each engine's dialect.
enum class ColType { Id, Text, Int, BigInt, Bit, Money, Float, Date, Image };

// Every table, column and index carries the schema version that introduced it. A database of an
// older version holds exactly the entries of that version or before: the upgrade makes the entries
// of each later version (DatabaseSetup::upgrade), and a restore checks an older backup against
// them.
struct ColumnDef
{
    const char* name;
    ColType type;
    int length = 0; // text columns: the length the windows rely on (informational on both engines)
    int since = 1;
};

struct TableDef
{
    const char* name;
    std::vector<ColumnDef> columns;
    bool work = false; // connection-private work table, created at connect
    // Computed from other tables (a pre-aggregation): never loaded from a backup, rebuilt from its
    // sources after a restore or an upgrade (rebuildDerivedTables).
    bool derived = false;
    int since = 1;
};

struct IndexDef
{
    const char* name;
    const char* table;
    const char* columns;
    bool unique = false;
    const char* where = nullptr; // a partial index: only the rows this condition holds for
    int since = 1;
};

// A text column searched by its beginning without regard to case (the pinyin initials of the
// names): each engine indexes it in the form its Dialect::prefixMatch reads.
struct PrefixIndexDef
{
    const char* name;
    const char* table;
    const char* column;
    int since = 1;
    // A column compared for equality before the prefix (the key's first part), and a column the
    // index carries so that a search reads the index alone; none when null.
    const char* leading = nullptr;
    const char* carried = nullptr;
};

// A name column indexed over its rows whose name holds an ASCII letter (Dialect::asciiLetterCondition),
// a small part of the names in a Chinese shop: only such a name can contain a typed text that has a
// letter, so a name search for one reads this index instead of every name.
struct LetterIndexDef
{
    const char* name;
    const char* table;
    const char* column;
    int since = 1;
};

// Version recorded in tarvo_schema; numbered migrations move an older database up to it. The
// migrations named here are numbered each one above the one before, so that moving them to other
// numbers changes the first line only.
constexpr int kNameInitialsVersion = 6;
constexpr int kCreditLimitVersion = kNameInitialsVersion + 1;
// The index of goods by barcode (a scanned text is looked up by it).
constexpr int kBarCodeIndexVersion = kCreditLimitVersion + 1;
// The indexes of the names that hold an ASCII letter (LetterIndexDef).
constexpr int kLetterNamesVersion = kBarCodeIndexVersion + 1;
// The sales totals per month beside the lines and the months marked for summing again
// (SalesMonths).
constexpr int kSalesMonthsVersion = kLetterNamesVersion + 1;
// The index of the lines' goods without regard to case (PostgreSQL; SQLite's column index is one):
// the ledgers are read a page of goods at a time through it.
constexpr int kLinesGoodsKeyVersion = kSalesMonthsVersion + 1;
// The indexes of the names' initials that give the row's F_ID without reading the row (PostgreSQL;
// SQLite's column index is one): a name search gathers the rows it tests against through them.
constexpr int kInitialsIdsVersion = kLinesGoodsKeyVersion + 1;
// The index of goods by barcode holds only the goods that have one: over the whole column, SQLite
// judges a look-up by the statistics of the empty barcodes (most goods' in a shop) and reads every
// goods instead.
constexpr int kBarCodeSetVersion = kInitialsIdsVersion + 1;
// The index of the orders' codes without regard to case (PostgreSQL; SQLite's column index is one):
// order execution reads a page of order codes through it.
constexpr int kOrderCodeKeyVersion = kBarCodeSetVersion + 1;
// The database marks the months of the sales totals itself (triggers on the sales headers and
// lines, Dialect::engineObjects), whatever program or hand writes the lines.
constexpr int kSalesMonthMarksVersion = kOrderCodeKeyVersion + 1;
// Every initials string of each name, its characters read in each of their ways (nameInitials), with
// the index of their prefix search; a derived table, filled from the names.
constexpr int kNameVariantsVersion = kSalesMonthMarksVersion + 1;
constexpr int kSchemaVersion = kNameVariantsVersion;

const std::vector<TableDef>& schemaTables();
const std::vector<IndexDef>& schemaIndexes();
const std::vector<PrefixIndexDef>& prefixIndexes();
const std::vector<LetterIndexDef>& letterIndexes();
const TableDef* findTable(const QString& name);
// The length a text column holds (case-insensitive names); 0 for an unknown column or one of another type.
int columnLength(const QString& table, const QString& column);

// "CREATE TABLE name (...)" with the columns of that version (or the connection-private form for
// work tables).
QString createTableSql(const TableDef& t, const Dialect& d, int version = kSchemaVersion);
// "ALTER TABLE table ADD COLUMN …": a column that a later version added to an existing table.
QString addColumnSql(const TableDef& t, const ColumnDef& c, const Dialect& d);
QString createIndexSql(const IndexDef& i);

// Everything a new database of a version is made of, in order: the engine's own objects that the
// tables need, the tables (work tables left out), the catalogue's indexes and the engine's other
// objects. The set-up and the restore both build the schema from this; a restore that loads many
// rows makes the tables first and the indexes after the rows.
QStringList schemaStatements(const Dialect& d, int version = kSchemaVersion);
QStringList schemaTableStatements(const Dialect& d, int version = kSchemaVersion);
QStringList schemaIndexStatements(const Dialect& d, int version = kSchemaVersion);
// What a database of version - 1 lacks of version: its new engine objects, tables, columns and
// indexes, in the order they can be made. The upgrade to version runs these.
// hasColumn, when given, says whether a column is there already (a database that claims an older
// version than its columns): such a column is kept, not added again.
QStringList introducedStatements(const Dialect& d, int version,
                                 const std::function<bool(const QString& table, const QString& column)>& hasColumn = {});
// The names of every index schemaStatements(d, version) creates (lower case).
QStringList schemaIndexNames(const Dialect& d, int version = kSchemaVersion);
// Whether the version holds a table of the catalogue.
bool tableInVersion(const TableDef& t, int version);

class Database;
// Brings a database of an older schema version to kSchemaVersion with the numbered migrations,
// inside the caller's transaction; may refuse (false, *why says why) and then the caller rolls
// back. The set-up provides it (DatabaseSetup::migrate); the core takes it as a function so that
// a restore of an older backup runs the very same steps as an upgrade.
using SchemaUpgrade = std::function<bool(Database& db, int fromVersion, QString* why)>;
