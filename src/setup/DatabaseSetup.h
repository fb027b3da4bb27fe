#pragma once

#include "ConnectionSettings.h"

#include <QList>
#include <QString>
#include <memory>

class QLockFile;

class Database;

// Creates a Tarvo database: the empty database itself, the schema and the initial rows.
namespace DatabaseSetup {

// True when the database named by the settings exists (SQLite: the file; PostgreSQL: the database).
bool databaseExists(const ConnectionSettings& s, const QString& baseDir, bool* exists, QString* error);

// A database being set up. SQLite: a file under a temporary name in the target's folder, renamed to
// the target when complete, so the target's name never holds half a database. PostgreSQL: the
// database itself, created empty and filled by createSchema in one transaction.
struct Build
{
    ConnectionSettings target;
    ConnectionSettings work; // where the set-up connects while building
    QString baseDir;
    bool created = false;    // this build made it (and abandonBuild removes it)
    // SQLite: held while the build's file exists, so a later set-up of the same target can tell
    // the file of a killed run (removed) from one a running set-up is writing (left alone).
    std::shared_ptr<QLockFile> lock;
};
// Starts a build. An existing database is refused (false, error says so) unless replace is set; on
// PostgreSQL an existing empty database (a killed set-up's leftover) is filled instead. SQLite: the
// files a killed set-up of the same target left under its temporary name are removed first.
// owner (PostgreSQL): the login role that is to own the database; empty: the connecting user.
bool beginBuild(const ConnectionSettings& s, const QString& baseDir, bool replace, Build* build, QString* error,
                const QString& owner = QString());
// Gives a complete build its name. Every connection to build.work must be closed.
bool finishBuild(const Build& build, bool replace, QString* error);
// Removes what a build began (after a failure or a cancel).
void abandonBuild(const Build& build);

// Tables, indexes, the initial rows and the schema version, in one transaction: the version is
// never there without the rest.
bool createSchema(Database& db, QString* error);
// The rows a new database needs: the company row, operator "000", the permission list, the import
// mappings and the starter code lists. One transaction.
bool insertInitialRows(Database& db, QString* error);

// A whole build without demo data. On success the database is ready for the program.
bool install(const ConnectionSettings& s, const QString& baseDir, bool replace, QString* error);

// The schema version recorded in the database (0 when none is recorded).
int schemaVersion(Database& db);
// Applies the numbered migrations from the recorded version up to the current one, each in its
// own transaction together with its version row: a step that fails leaves the database at the
// version before it.
bool upgrade(Database& db, QString* error);
// The same steps from fromVersion up to the current one, inside the caller's transaction (a
// restore of an older backup): a SchemaUpgrade. Derived tables are left to the caller.
bool migrate(Database& db, int fromVersion, QString* why);

// One numbered schema change. What it adds to the schema is not written here: the catalogue's
// tables, columns and indexes and the engine's objects tagged with its version are made by the
// step itself, between check and fill. check may refuse (false, why set), and then nothing of the
// step stays; fill gives what was made its first rows or values. A version whose change is only
// new objects needs neither.
struct Migration
{
    int version;
    bool (*check)(Database& db, QString* why) = nullptr;
    bool (*fill)(Database& db, QString* why) = nullptr;
};
const QList<Migration>& migrations();

// PostgreSQL: whether the login of s is a superuser (the program must not connect as one).
bool isSuperuser(const ConnectionSettings& s, bool* superuser, QString* error);
// The login role of the program for the database named by s ("tarvo_" and the database name's
// letters and digits), created or, when it exists, given the password anew; never a superuser,
// never allowed to create databases or roles. s must be a superuser's login. The password reaches
// the server as a SCRAM verifier only, so no statement text or server log holds it.
bool ensureProgramRole(const ConnectionSettings& s, QString* role, const QString& password, QString* error);
// A new random password for such a role.
QString newRolePassword();
// PostgreSQL: a superuser's session acts as the database's owner from now on, so what it creates
// (an upgrade's tables and indexes) belongs to the program's role. Nothing for other logins.
bool actAsOwner(Database& db, QString* error);

// The folder where the automatic backup writes by default.
QString defaultBackupPath();

// The 34 permission codes with their action captions, in order.
QList<QPair<QString, QString>> permissionCodes();

} // namespace DatabaseSetup
