#pragma once

#include "ConnectionSettings.h"

#include <QList>
#include <QString>

class Database;

// Creates a Tarvo database: the empty database itself, the schema and the initial rows.
namespace DatabaseSetup {

// True when the database named by the settings exists (SQLite: the file; PostgreSQL: the database).
bool databaseExists(const ConnectionSettings& s, const QString& baseDir, bool* exists, QString* error);

// Creates the empty database. An existing one is refused (false, error says so) unless replace is
// set, in which case it is dropped first.
bool createEmptyDatabase(const ConnectionSettings& s, const QString& baseDir, bool replace, QString* error);

// Tables, indexes and the schema version, in one transaction.
bool createSchema(Database& db, QString* error);
// The rows a new database needs: the company row, operator "000", the permission list, the import
// mappings and the starter code lists. One transaction.
bool insertInitialRows(Database& db, QString* error);

// All of the above. On success the database is ready for the program.
bool install(const ConnectionSettings& s, const QString& baseDir, bool replace, QString* error);

// The schema version recorded in the database (0 when none is recorded).
int schemaVersion(Database& db);
// Applies the numbered migrations from the recorded version up to the current one.
bool upgrade(Database& db, QString* error);

// One numbered schema change. apply runs inside the transaction that also records the version; it
// may refuse (false, why set) and then nothing of it stays.
struct Migration
{
    int version;
    bool (*apply)(Database& db, QString* why);
};
const QList<Migration>& migrations();

// The folder where the automatic backup writes by default.
QString defaultBackupPath();

// The 34 permission codes with their action captions, in order.
QList<QPair<QString, QString>> permissionCodes();

} // namespace DatabaseSetup
