#pragma once

#include "ConnectionSettings.h"
#include "DataDm.h"

#include <QString>
#include <QtTest>

// The database fixture of the tests. Every database test executable runs once per engine: CTest
// passes "--engine sqlite" or "--engine postgres". PostgreSQL is reached through TARVO_TEST_PG
// ("host=… port=… user=… password=…"); when it is not set the PostgreSQL run is skipped, when it is
// set and the server cannot be reached the run fails.
namespace TestDb {

Engine engine();
QString engineTag(); // "sqlite" / "postgres", for messages

// A new database with schema and initial rows, connected through a new data module that becomes
// dmData. The previous test database of this process is dropped. Fails the test on error.
TdmData* fresh();
// The current test data module.
TdmData* dm();
Database& db();
// Removes every row of every table and writes the initial rows again (cheaper than fresh()).
void resetData();
// Settings of the current test database (for tests that open a second connection).
ConnectionSettings settings();
QString baseDir();

// Runs a statement and fails the test when it fails.
void exec(const Sql& sql);
QVariant scalar(const Sql& sql);
// The engine's plan for q, one line per step. Whether an index can serve the statement at all, not
// whether a tiny table makes it worth it: PostgreSQL is told to avoid a scan where it has any other
// way. EXPLAIN cannot be prepared on PostgreSQL: the values are written in (constants of the tests).
QString planOf(const Sql& q);

// A trigger that makes every insert and update of `table` fail with "refused by test" (a later
// statement of a multi-statement save failing), on either engine; allowWrites removes it.
void refuseWrites(const QString& table);
void allowWrites(const QString& table);
// refuseWrites for the life of the object.
struct RefusedWrites
{
    explicit RefusedWrites(const QString& t) : table(t) { refuseWrites(table); }
    ~RefusedWrites() { allowWrites(table); }
    RefusedWrites(const RefusedWrites&) = delete;
    RefusedWrites& operator=(const RefusedWrites&) = delete;
    QString table;
};

// The PostgreSQL test server taken away and brought back under the program: scripts/pg-ctl on the
// folder scripts/pg-start made for it, found through the server's own data directory. Such a test
// runs alone (CTest RUN_SERIAL): every other test's connection would end too.
// Why the server cannot be controlled here (empty when it can): not PostgreSQL, a login that may
// not read the data directory, or a server that is not on this machine or not pg-start's. A test
// skips naming the reason.
QString serverControlProblem();
// "stop", "start" or "restart" (a fast stop: sessions end at once); empty when done, else pg-ctl's
// complaint.
QString controlServer(const QString& action);
// Starts the server again when it goes out of scope, whatever the test did before failing.
struct ServerBackOnExit
{
    ~ServerBackOnExit();
};

} // namespace TestDb

// Runs the test class once for the engine given by --engine; returns 77 (skipped) for PostgreSQL
// without TARVO_TEST_PG. Widget tests use TARVO_GUI_TEST_MAIN (offscreen platform).
int runDbTests(QObject* tests, int argc, char** argv, bool gui);

#define TARVO_DB_TEST_MAIN(TestClass)                                                                              \
    int main(int argc, char** argv)                                                                                \
    {                                                                                                              \
        QCoreApplication app(argc, argv);                                                                          \
        TestClass tc;                                                                                              \
        return runDbTests(&tc, argc, argv, false);                                                                 \
    }

#define TARVO_GUI_TEST_MAIN(TestClass)                                                                             \
    int main(int argc, char** argv)                                                                                \
    {                                                                                                              \
        qputenv("QT_QPA_PLATFORM", "offscreen");                                                                   \
        QApplication app(argc, argv);                                                                              \
        TestClass tc;                                                                                              \
        return runDbTests(&tc, argc, argv, true);                                                                  \
    }
