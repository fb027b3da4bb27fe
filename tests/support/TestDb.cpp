/*
 * Keeps the process's one test database and its data module in file-scope state, and makes a new
 * one on each fresh() call under a temporary folder made once per process: a numbered SQLite file,
 * or a PostgreSQL database named after the process id and a counter and recorded for dropping.
 * runDbTests reads --engine before any test runs, which fixes the engine for the whole process.
 * After QTest::qExec it destroys the data module, then drops the recorded PostgreSQL databases.
 * The other helpers act on the current data module, so fresh() must have run first; the
 * server-control helpers find pg-start's folder once and cache it.
 */
#include "TestDb.h"

#include "AppState.h"
#include "Database.h"
#include "DatabaseSetup.h"
#include "Dialect.h"
#include "Messages.h"
#include "NumberFormat.h"
#include "Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <memory>

namespace {

// Set only by runDbTests from --engine; stays SQLite when the option is absent.
Engine g_engine = Engine::Sqlite;
std::unique_ptr<QTemporaryDir> g_dir;
std::unique_ptr<TdmData> g_dm;
ConnectionSettings g_settings;
// Only grows, so every fresh() in a process gets a new name: test1.db, test2.db, … or
// tarvo_t<pid>_1, tarvo_t<pid>_2, ….
int g_counter = 0;
// Every PostgreSQL database fresh() made in this process, dropped together at the end of the run.
QStringList g_pgDatabases;
QString g_serverDir; // scripts/pg-start's folder of the test server, once found

ConnectionSettings pgBase()
{
    ConnectionSettings s;
    s.engine = Engine::Postgres;
    s.server = QStringLiteral("127.0.0.1");
    s.user = QStringLiteral("postgres");
    const QString conninfo = qEnvironmentVariable("TARVO_TEST_PG");
    for (const QString& part : conninfo.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString k = part.left(eq).toLower(), v = part.mid(eq + 1);
        if (k == QLatin1String("host")) s.server = v;
        else if (k == QLatin1String("port")) s.port = v.toInt();
        else if (k == QLatin1String("user")) s.user = v;
        else if (k == QLatin1String("password")) s.password = v;
    }
    return s;
}

// Connects to the postgres maintenance database, since a database cannot be dropped from a
// connection to itself; WITH (FORCE) ends any session still on it. Open or drop failures are not
// reported, and the list is cleared either way.
void dropPgDatabases()
{
    if (g_pgDatabases.isEmpty())
        return;
    const ConnectionSettings base = pgBase();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("tarvo-test-drop"));
        db.setHostName(base.pgHost());
        db.setPort(base.pgPort());
        db.setUserName(base.user);
        db.setPassword(base.password);
        db.setDatabaseName(QStringLiteral("postgres"));
        if (db.open()) {
            QSqlQuery q(db);
            for (const QString& name : g_pgDatabases)
                q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("tarvo-test-drop"));
    g_pgDatabases.clear();
}

} // namespace

namespace TestDb {

Engine engine() { return g_engine; }
QString engineTag() { return engineName(g_engine); }
TdmData* dm() { return g_dm.get(); }
// Dereferences the current module, so it is only usable after fresh().
Database& db() { return g_dm->db(); }
ConnectionSettings settings() { return g_settings; }
// Empty until the first fresh() creates the folder.
QString baseDir() { return g_dir ? g_dir->path() : QString(); }

TdmData* fresh()
{
    // The old module goes first and the session state is reset, so nothing of the previous test's
    // login carries over.
    g_dm.reset();
    appState().resetSession();
    if (!g_dir) {
        g_dir = std::make_unique<QTemporaryDir>();
        if (!g_dir->isValid())
            qFatal("no temporary folder");
    }
    ConnectionSettings s;
    if (g_engine == Engine::Sqlite) {
        s.engine = Engine::Sqlite;
        s.database = QStringLiteral("test%1.db").arg(++g_counter);
    } else {
        s = pgBase();
        // Example: pid 4242, third call gives tarvo_t4242_3. The pid keeps processes sharing one
        // server apart.
        s.database = QStringLiteral("tarvo_t%1_%2").arg(QCoreApplication::applicationPid()).arg(++g_counter);
        g_pgDatabases << s.database;
    }
    QString error;
    // Any failure here ends the process: no test can run without its database.
    if (!DatabaseSetup::install(s, g_dir->path(), true, &error))
        qFatal("test database on %s could not be created: %s", qPrintable(engineTag()), qPrintable(error));
    g_settings = s;
    g_dm = std::make_unique<TdmData>();
    // The new module is also published as the global dmData.
    dmData = g_dm.get();
    if (!g_dm->connectTo(s, g_dir->path()))
        qFatal("test database could not be opened: %s", qPrintable(g_dm->lastError()));
    return g_dm.get();
}

void resetData()
{
    Database& d = db();
    // Deletes rows in schemaTables() order, skipping tarvo_schema so its rows are kept;
    // insertInitialRows then writes the starting rows again. Any failure ends the process.
    for (const TableDef& t : schemaTables()) {
        if (QLatin1String(t.name) == QLatin1String("tarvo_schema"))
            continue;
        if (!d.exec(Sql(QStringLiteral("DELETE FROM ") + QLatin1String(t.name))))
            qFatal("reset failed: %s", qPrintable(d.lastError()));
    }
    QString error;
    if (!DatabaseSetup::insertInitialRows(d, &error))
        qFatal("reset failed: %s", qPrintable(error));
    appState().resetSession();
}

void exec(const Sql& sql)
{
    // Records a failure with the statement text and error, but returns normally, so the caller
    // carries on after it.
    if (!db().exec(sql))
        QTest::qFail(qPrintable(QStringLiteral("statement failed: %1\n%2").arg(sql.text(), db().lastError())),
                     __FILE__, __LINE__);
}

QVariant scalar(const Sql& sql)
{
    // On failure, records a test failure and still returns whatever Database::scalar gave.
    bool ok = false;
    const QVariant v = db().scalar(sql, &ok);
    if (!ok)
        QTest::qFail(qPrintable(QStringLiteral("query failed: %1\n%2").arg(sql.text(), db().lastError())),
                     __FILE__, __LINE__);
    return v;
}

QString planOf(const Sql& q)
{
    const bool pg = TestDb::engine() == Engine::Postgres;
    // Sequential scans are switched off only for this EXPLAIN, on the same connection, and
    // switched on again afterwards, even when EXPLAIN failed.
    if (pg)
        TestDb::exec(Sql("set enable_seqscan = off"));
    QString statement = q.text();
    // Each '?' in turn, from the left, is replaced by the next value's string form, quoted by
    // Sql::quoteLiteral, so the values must be in placeholder order.
    for (const QVariant& v : q.values())
        statement.replace(statement.indexOf(QLatin1Char('?')), 1, Sql::quoteLiteral(v.toString()));
    QSqlQuery explained(TestDb::db().db());
    QString text;
    if (explained.exec((pg ? QStringLiteral("explain ") : QStringLiteral("explain query plan ")) + statement))
        while (explained.next())
            text += explained.value(explained.record().count() - 1).toString() + QLatin1Char('\n');
    else
        text = QStringLiteral("EXPLAIN failed: ") + explained.lastError().text();
    if (pg)
        TestDb::exec(Sql("set enable_seqscan = on"));
    return text;
}

void refuseWrites(const QString& table)
{
    if (engine() == Engine::Sqlite) {
        // SQLite triggers fire per row and per event.
        for (const char* event : {"INSERT", "UPDATE"})
            exec(Sql(QStringLiteral("CREATE TRIGGER tarvo_refuse_%1_%2 BEFORE %2 ON %1 BEGIN "
                                    "SELECT RAISE(ABORT, 'refused by test'); END")
                         .arg(table, QLatin1String(event))));
        return;
    }
    // A single function shared by every table, replaced on each call; allowWrites leaves it in
    // place and drops only the table's trigger.
    exec(Sql("CREATE OR REPLACE FUNCTION tarvo_refuse() RETURNS trigger LANGUAGE plpgsql AS "
             "$$ BEGIN RAISE EXCEPTION 'refused by test'; END $$"));
    exec(Sql(QStringLiteral("CREATE TRIGGER tarvo_refuse_%1 BEFORE INSERT OR UPDATE ON %1 "
                            "FOR EACH ROW EXECUTE FUNCTION tarvo_refuse()")
                 .arg(table)));
}

void allowWrites(const QString& table)
{
    if (engine() == Engine::Sqlite) {
        for (const char* event : {"INSERT", "UPDATE"})
            exec(Sql(QStringLiteral("DROP TRIGGER IF EXISTS tarvo_refuse_%1_%2").arg(table, QLatin1String(event))));
        return;
    }
    exec(Sql(QStringLiteral("DROP TRIGGER IF EXISTS tarvo_refuse_%1 ON %1").arg(table)));
}

QString serverControlProblem()
{
    // A found folder is cached, so later calls return at once without a query; a failed check is
    // tried again on the next call.
    if (!g_serverDir.isEmpty())
        return QString();
    if (g_engine != Engine::Postgres)
        return QStringLiteral("an embedded database has no server to take away");
    bool ok = false;
    const QString data = db().scalar(Sql("SHOW data_directory"), &ok).toString();
    if (!ok)
        return QStringLiteral("the test login may not read the server's data directory: ") + db().lastError();
    const QFileInfo dataDir(data);
    // The directory must hold PG_VERSION and be named data; its parent, for example /tmp/pgtest
    // for /tmp/pgtest/data, is the folder passed to pg-ctl.
    if (!QFileInfo::exists(QDir(data).filePath(QStringLiteral("PG_VERSION"))) || dataDir.fileName() != QLatin1String("data"))
        return QStringLiteral("the test server (data in %1) is not one scripts/pg-start made on this machine").arg(data);
    g_serverDir = dataDir.absolutePath();
    return QString();
}

QString controlServer(const QString& action)
{
    const QString problem = serverControlProblem();
    if (!problem.isEmpty())
        return problem;
    QProcess p;
    // Merged output means a failure message carries both stdout and stderr.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(TARVO_SOURCE_DIR "/scripts/pg-ctl"), {g_serverDir, action});
    // Waits two minutes at most; on timeout the script is killed and waited for before returning.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return QStringLiteral("pg-ctl %1 did not end").arg(action);
    }
    // A crash and a nonzero exit code both count as failure.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("pg-ctl %1 failed: %2").arg(action, QString::fromLocal8Bit(p.readAll()));
    return QString();
}

ServerBackOnExit::~ServerBackOnExit()
{
    // Only acts once some earlier call found the folder; pg-ctl's answer is ignored.
    if (!g_serverDir.isEmpty())
        controlServer(QStringLiteral("start")); // nothing to do when it runs
}

} // namespace TestDb

int runDbTests(QObject* tests, int argc, char** argv, bool gui)
{
    Q_UNUSED(gui);
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const qsizetype at = args.indexOf(QStringLiteral("--engine"));
    // at > 0 skips the program name. Both words are removed before QTest sees them, since QTest
    // rejects options it does not know; an --engine with no value after it is left in args.
    if (at > 0 && at + 1 < args.size()) {
        if (!parseEngine(args.at(at + 1), &g_engine)) {
            std::fprintf(stderr, "unknown engine %s\n", qPrintable(args.at(at + 1)));
            return 2;
        }
        args.remove(at, 2);
    }
    if (g_engine == Engine::Postgres && !qEnvironmentVariableIsSet("TARVO_TEST_PG")) {
        std::fprintf(stderr, "TARVO_TEST_PG is not set: PostgreSQL run skipped\n");
        // 77 is the exit code CTest can be told to count as a skip (SKIP_RETURN_CODE).
        return 77;
    }
    ScriptedMessages quiet; // a test that forgets to script its messages sees them recorded, not shown
    MessageService* previous = setMessageService(&quiet);
    std::fprintf(stdout, "*** engine: %s\n", qPrintable(engineName(g_engine)));
    const int rc = QTest::qExec(tests, args);
    // The data module and its connection go first, then the databases are dropped.
    g_dm.reset();
    dropPgDatabases();
    setMessageService(previous);
    return rc;
}
