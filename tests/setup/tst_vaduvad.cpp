// The set-up program run headless, as scripts run it: the built VAduvad beside this test, against
// SQLite or the test PostgreSQL server.

#include "Builders.h"
#include "Database.h"
#include "DataBackup.h"
#include "DatabaseSetup.h"
#include "Dialect.h"
#include "IniFile.h"
#include "SalesMonths.h"
#include "Schema.h"
#include "SetupRunner.h"
#include "TestDb.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>
#include <memory>

namespace {

// Runs the VAduvad set-up program, and the tarvo-cli beside it, as child processes against a fresh
// target for each test, then inspects the database they leave. init names a new target from a UUID
// and cleanup drops it, so every test starts from nothing. vaduvad and cli launch the programs
// with connection arguments or a written ini file, pass the password through the environment, and
// gather the exit code and output into a Run. scalar and exists read results back through the
// program's own Database and DatabaseSetup, while drop and several tests use raw QPSQL
// connections. The tests cover creation, refusal, replacement, demo data, upgrades, bad options,
// killed and cancelled runs, checks, SQLite leftovers, file modes and PostgreSQL login roles.
struct Run
{
    // Stays -1 when the program did not start, did not finish in time or did not exit normally, so
    // any comparison against 0, 1 or 2 fails in those cases.
    int exitCode = -1;
    QString out;
    QString err;
};

} // namespace

class TestVaduvad : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void initCreatesRefusesAndReplaces();
    void demoFromTheCommandLine();
    void tooLargeADemoCreatesNothing();
    void upgradeAddsTheSearchIndexes();
    void badOptionsAreRefused_data();
    void badOptionsAreRefused();
    void killedSetupLeavesNothingHalfDone();
    void killedInitLeavesNoHalfDatabase();
    void cancelledSetupRemovesWhatItBegan();
    void emptyLeftoverDatabaseIsFilled();
    void upgradeToUniqueCodes();
    void cliCheck();
    void checkAndUpgradeKeepSalesTotalsTrue();
    void staleSetupFilesOfTheTargetOnly();
    void databaseFileIsOwnerOnly();
    void superuserMakesARoleForTheProgram();

private:
    Run vaduvad(const QStringList& args);
    Run cli(const QStringList& args);
    void makeVersion1();
    ConnectionSettings target(const QString& name) const;
    QStringList connectionArgs(const ConnectionSettings& s) const;
    bool exists(const ConnectionSettings& s);
    void drop(const ConnectionSettings& s);
    qint64 scalar(const ConnectionSettings& s, const char* sql);

    // Full path of VAduvad found in the test binary's own directory; cli looks for tarvo-cli in
    // the same directory.
    QString m_program;
    // Holds the SQLite databases, the empty none.ini, cli.ini and backup files; QTemporaryDir
    // removes it with its contents when the test object is destroyed.
    QTemporaryDir m_dir;
    // Stays default-constructed in an SQLite run, so the password passed to the programs is then
    // empty.
    ConnectionSettings m_server; // the PostgreSQL run's server and login
    ConnectionSettings m_db;     // the database of the current test
};

void TestVaduvad::initTestCase()
{
    // Searches only the test binary's directory, not PATH, so an installed copy elsewhere is never
    // the one run.
    m_program = QStandardPaths::findExecutable(QStringLiteral("VAduvad"), {QCoreApplication::applicationDirPath()});
    QVERIFY2(!m_program.isEmpty(), "VAduvad is built beside the tests");
    QVERIFY(m_dir.isValid());
    if (TestDb::engine() == Engine::Postgres) {
        TestDb::fresh(); // reads the server of the test run
        m_server = TestDb::settings();
    }
}

void TestVaduvad::init()
{
    // A fresh name for each test function, made only of letters, digits and '_', which drop and
    // the role cleanup rely on when they paste names into SQL.
    m_db = target(QStringLiteral("tarvo_vad_%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(12)));
}

void TestVaduvad::cleanup()
{
    // Runs after failed tests too, so a half-made target never reaches the next test; drop
    // tolerates a target that was never created.
    drop(m_db);
}

ConnectionSettings TestVaduvad::target(const QString& name) const
{
    // Starts from the server login so host, port, user and password carry over; for SQLite, a name
    // such as tarvo_vad_0123abcd4567 becomes <dir>/tarvo_vad_0123abcd4567.db.
    ConnectionSettings s = m_server;
    s.engine = TestDb::engine();
    s.database = s.engine == Engine::Sqlite ? m_dir.filePath(name + QStringLiteral(".db")) : name;
    return s;
}

QStringList TestVaduvad::connectionArgs(const ConnectionSettings& s) const
{
    // An empty Config.ini of our own: nothing beside the program is read.
    QStringList a{QStringLiteral("--config"), m_dir.filePath(QStringLiteral("none.ini")), QStringLiteral("--driver"),
                  engineName(s.engine), QStringLiteral("--database"), s.database};
    // There is no password option: vaduvad and the kill tests hand the password over as
    // TARVO_DB_PASSWORD instead.
    if (s.engine == Engine::Postgres)
        a << QStringLiteral("--server") << s.pgHost() << QStringLiteral("--port") << QString::number(s.pgPort())
          << QStringLiteral("--user") << s.user;
    return a;
}

Run TestVaduvad::vaduvad(const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The password reaches the child only through this variable, never through its command line.
    env.insert(QStringLiteral("TARVO_DB_PASSWORD"), m_server.password);
    p.setProcessEnvironment(env);
    p.start(m_program, connectionArgs(m_db) + args);
    Run r;
    // Ten seconds to start and three minutes to finish; a hung program is killed and reported
    // through err, with exitCode left at -1.
    if (!p.waitForStarted(10000) || !p.waitForFinished(180000)) {
        p.kill();
        r.err = QStringLiteral("VAduvad did not finish: ") + p.errorString();
        return r;
    }
    // A crash or kill counts as -1 rather than as whatever code QProcess reports for it.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

bool TestVaduvad::exists(const ConnectionSettings& s)
{
    // Stays false when the check itself fails, so a failed check reads as no database; the error
    // is only logged.
    bool result = false;
    QString error;
    if (!DatabaseSetup::databaseExists(s, m_dir.path(), &result, &error))
        qWarning("%s", qPrintable(error));
    return result;
}

void TestVaduvad::drop(const ConnectionSettings& s)
{
    if (s.engine == Engine::Sqlite) {
        // The main file and its WAL and shared-memory side files; removing a missing one simply
        // fails and is ignored.
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(s.database + suffix);
        return;
    }
    {
        // A named connection leaves Qt's default connection alone; the inner block ends the
        // handle's life before removeDatabase runs.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("tst-vaduvad-drop"));
        db.setHostName(s.pgHost());
        db.setPort(s.pgPort());
        db.setUserName(s.user);
        db.setPassword(s.password);
        // The connection goes to the server's postgres database, because a database cannot be
        // dropped by a session connected to it.
        db.setDatabaseName(QStringLiteral("postgres"));
        if (db.open()) {
            QSqlQuery q(db);
            // The name is one of ours (letters, digits and '_'), made in init().
            q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(s.database));
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("tst-vaduvad-drop"));
}

qint64 TestVaduvad::scalar(const ConnectionSettings& s, const char* sql)
{
    // A unique connection name for each call, so it never clashes with Database objects the test
    // still holds open.
    Database db(s, m_dir.path(), QStringLiteral("tst-vaduvad-") + QUuid::createUuid().toString());
    if (!db.open(Database::OpenMode::Upgrade)) { // reads older versions too
        qWarning("%s", qPrintable(db.lastError()));
        return -1;
    }
    bool ok = false;
    const QVariant v = db.scalar(Sql(sql), &ok);
    // Returns -1 on a failed open or query, so a comparison against a count or version fails
    // visibly.
    return ok ? v.toLongLong() : -1;
}

// Checks that --init creates a whole database, that a second --init or --demo exits 1 and leaves
// it untouched, and that --replace rebuilds it.
void TestVaduvad::initCreatesRefusesAndReplaces()
{
    Run r = vaduvad({QStringLiteral("--init")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(QStringLiteral("已建立")), qPrintable(r.out));
    // A whole database means the schema is at the current version and the operator row with code
    // '000' is present.
    QCOMPARE(scalar(m_db, "SELECT MAX(F_Version) FROM tarvo_schema"), qint64(kSchemaVersion));
    QCOMPARE(scalar(m_db, "SELECT COUNT(*) FROM OperList WHERE F_Code = '000'"), qint64(1));

    // A row of the operator's own: a second run must not touch it, with or without demo data.
    {
        Database db(m_db, m_dir.path(), QStringLiteral("tst-vaduvad-mark"));
        QVERIFY(db.open());
        // The marker row lets the test show that the refused runs below left existing data alone.
        QVERIFY(db.exec(Sql("INSERT INTO t_code (F_name, F_type) VALUES ('mark', 'test')")));
    }
    for (const QStringList& again : {QStringList{QStringLiteral("--init")}, QStringList{QStringLiteral("--demo"), QStringLiteral("40")}}) {
        r = vaduvad(again);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("已经存在")), qPrintable(r.err));
        QCOMPARE(scalar(m_db, "SELECT COUNT(*) FROM t_code WHERE F_type = 'test'"), qint64(1));
        // No clients means the refused --demo wrote no demo data either.
        QCOMPARE(scalar(m_db, "SELECT COUNT(*) FROM t_client"), qint64(0));
    }

    r = vaduvad({QStringLiteral("--init"), QStringLiteral("--replace")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // --replace builds the database anew, so the marker row is gone while the initial operator row
    // is back.
    QCOMPARE(scalar(m_db, "SELECT COUNT(*) FROM t_code WHERE F_type = 'test'"), qint64(0));
    QCOMPARE(scalar(m_db, "SELECT COUNT(*) FROM OperList WHERE F_Code = '000'"), qint64(1));
}

void TestVaduvad::demoFromTheCommandLine()
{
    // The seed and end date make the run repeatable; the 120 documents are spread over three
    // header tables, as the summed count checks.
    const Run r = vaduvad({QStringLiteral("--demo"), QStringLiteral("120"), QStringLiteral("--seed"), QStringLiteral("5"),
                           QStringLiteral("--end-date"), QStringLiteral("2024-06-30")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(scalar(m_db, "SELECT (SELECT COUNT(*) FROM ddDepotM) + (SELECT COUNT(*) FROM depotM) + "
                          "(SELECT COUNT(*) FROM cashPayM)"),
             qint64(120));
    // The closing line reports what was written.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("明细 (\\d+) 行")).match(r.out);
    QVERIFY2(m.hasMatch(), qPrintable(r.out));
    QCOMPARE(scalar(m_db, "SELECT (SELECT COUNT(*) FROM ddDepotD) + (SELECT COUNT(*) FROM depotD) + "
                          "(SELECT COUNT(*) FROM cashPayD)"),
             m.captured(1).toLongLong());
    // The comparison yields true, read as 1, only when no header is dated after the end date.
    QCOMPARE(scalar(m_db, "SELECT MAX(F_date) < '2024-07-01' FROM depotM"), qint64(1));
    // Progress goes to standard error as a percent figure closed by ']'.
    QVERIFY2(r.err.contains(QStringLiteral("%]")), "progress is reported");
}

void TestVaduvad::tooLargeADemoCreatesNothing()
{
    // The oversized request must be refused with exit 1 before anything is created, so the target
    // does not exist afterwards.
    const Run r = vaduvad({QStringLiteral("--demo"), QStringLiteral("1400000"), QStringLiteral("--end-date"),
                           QStringLiteral("2024-06-30")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("999")), qPrintable(r.err));
    QVERIFY(!exists(m_db));
}

void TestVaduvad::upgradeAddsTheSearchIndexes()
{
    // A database of version 1, before the list searches had their own indexes.
    Run r = vaduvad({QStringLiteral("--init")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // Their names, from "CREATE INDEX IF NOT EXISTS <name> ON …".
    QStringList indexes;
    // Splitting on spaces, words 0 to 4 are CREATE, INDEX, IF, NOT, EXISTS, and word 5 is the
    // index name.
    for (const QString& statement : Dialect::forEngine(m_db.engine).searchIndexStatements())
        indexes << statement.section(QLatin1Char(' '), 5, 5);
    const int expected = int(indexes.size());
    {
        Database db(m_db, m_dir.path(), QStringLiteral("tst-vaduvad-old"));
        QVERIFY(db.open());
        for (const QString& ix : indexes)
            QVERIFY2(db.exec(Sql(QStringLiteral("DROP INDEX IF EXISTS ") + ix)), qPrintable(db.lastError()));
        // Rewriting the version row to 1, with the indexes dropped, makes the database look like
        // one from before the search indexes.
        QVERIFY(db.exec(Sql("DELETE FROM tarvo_schema")));
        QVERIFY(db.exec(Sql("INSERT INTO tarvo_schema (F_Version) VALUES (1)")));
    }
    r = vaduvad({QStringLiteral("--upgrade")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(scalar(m_db, "SELECT MAX(F_Version) FROM tarvo_schema"), qint64(kSchemaVersion));
    Database db(m_db, m_dir.path(), QStringLiteral("tst-vaduvad-new"));
    QVERIFY(db.open());
    int found = 0;
    for (const QString& ix : indexes) {
        // PostgreSQL folds unquoted names to lower case, hence lower(?); SQLite names are matched
        // without regard to case.
        const Sql exists = m_db.engine == Engine::Postgres
                               ? Sql(QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE indexname = lower(?)"), {ix})
                               : Sql(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = ? COLLATE NOCASE"), {ix});
        found += db.scalar(exists).toInt();
    }
    // Every dropped index must be back after the upgrade.
    QCOMPARE(found, expected);
    // Run again: nothing to do, nothing refused.
    r = vaduvad({QStringLiteral("--upgrade")});
    // Upgrading a database already at the current version still exits 0.
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
}

void TestVaduvad::badOptionsAreRefused_data()
{
    // Each row pairs arguments the program must refuse with the option name its error must
    // mention; 2024-02-30 is well formed but not a real date.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("named");
    QTest::newRow("port-zero") << QStringList{"--port", "0"} << "--port";
    QTest::newRow("port-text") << QStringList{"--port", "abc"} << "--port";
    QTest::newRow("port-too-big") << QStringList{"--port", "70000"} << "--port";
    QTest::newRow("seed-negative") << QStringList{"--seed", "-1"} << "--seed";
    QTest::newRow("seed-text") << QStringList{"--seed", "x5"} << "--seed";
    QTest::newRow("end-date-after-2999") << QStringList{"--end-date", "3000-01-01"} << "--end-date";
    QTest::newRow("end-date-before-1901") << QStringList{"--end-date", "1900-05-05"} << "--end-date";
    QTest::newRow("end-date-not-a-date") << QStringList{"--end-date", "2024-02-30"} << "--end-date";
}

void TestVaduvad::badOptionsAreRefused()
{
    QFETCH(QStringList, args);
    QFETCH(QString, named);
    // The option comes last, so it overrides the port of the connection arguments.
    const Run r = vaduvad(QStringList{QStringLiteral("--demo"), QStringLiteral("10")} + args);
    // A refused option exits with 2, apart from the 1 of a refused set-up, and nothing is created.
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(named), qPrintable(r.err));
    QVERIFY(!exists(m_db));
}

void TestVaduvad::killedSetupLeavesNothingHalfDone()
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TARVO_DB_PASSWORD"), m_server.password);
    p.setProcessEnvironment(env);
    // A large demo run gives enough time to see the demo phase begin before the kill.
    p.start(m_program, connectionArgs(m_db) + QStringList{QStringLiteral("--demo"), QStringLiteral("200000"),
                                                           QStringLiteral("--end-date"), QStringLiteral("2024-06-30")});
    QVERIFY(p.waitForStarted(10000));
    // Killed once the demo documents are being written: schema and initial rows are done by then.
    QString err;
    QElapsedTimer t;
    t.start();
    // Collects standard error in 200 ms slices until the demo-phase text appears, two minutes pass
    // or the process ends.
    while (!err.contains(QStringLiteral("正在生成演示单据")) && t.elapsed() < 120000 && p.state() == QProcess::Running) {
        p.waitForReadyRead(200);
        err += QString::fromUtf8(p.readAllStandardError());
    }
    QVERIFY2(err.contains(QStringLiteral("正在生成演示单据")), qPrintable(err));
    // kill gives the program no chance to clean up, unlike the cancellation tested in
    // cancelledSetupRemovesWhatItBegan.
    p.kill();
    p.waitForFinished(10000);

    if (TestDb::engine() == Engine::Sqlite) {
        // Built under another name: the database's own name never held an unfinished file, and a
        // second run simply creates it.
        QVERIFY(!exists(m_db));
        const QDir dir(m_dir.path());
        // Matches this target's temporary set-up files, named <base>.setup-*, which the kill must
        // have left behind.
        const QString leftovers = QFileInfo(m_db.database).completeBaseName() + QStringLiteral(".setup-*");
        QVERIFY(!dir.entryList({leftovers}, QDir::Files).isEmpty());
        const Run r = vaduvad({QStringLiteral("--init")});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // The next run of the same target removed what the killed one left under its temporary name.
        QCOMPARE(dir.entryList({leftovers}, QDir::Files), QStringList());
    } else {
        // The schema, initial rows and version committed together before the demo data began; the
        // demo data's own transaction died with the connection.
        QVERIFY(exists(m_db));
        QCOMPARE(scalar(m_db, "SELECT MAX(F_Version) FROM tarvo_schema"), qint64(kSchemaVersion));
        QCOMPARE(scalar(m_db, "SELECT COUNT(*) FROM OperList WHERE F_Code = '000'"), qint64(1));
        QCOMPARE(scalar(m_db, "SELECT COUNT(*) FROM Limits"), qint64(34));
        // No demo headers, because their transaction never committed.
        QCOMPARE(scalar(m_db, "SELECT COUNT(*) FROM depotM"), qint64(0));
    }
}

void TestVaduvad::killedInitLeavesNoHalfDatabase()
{
    // Killed at moments across its run: under the database's own name there is then nothing, or
    // (PostgreSQL) an empty database the next run fills, or a whole one; never half of one. The
    // next --init without --replace then gives a whole database.
    for (int after : {0, 30, 60, 100, 150, 220, 300, 450, 700}) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TARVO_DB_PASSWORD"), m_server.password);
        p.setProcessEnvironment(env);
        p.start(m_program, connectionArgs(m_db) + QStringList{QStringLiteral("--init")});
        QVERIFY(p.waitForStarted(10000));
        p.waitForFinished(after);
        // Recorded before the kill: a run that had already ended on its own must have left a whole
        // database.
        const bool finished = p.state() == QProcess::NotRunning;
        p.kill();
        p.waitForFinished(10000);
        bool whole = false;
        if (exists(m_db)) {
            const qint64 version = scalar(m_db, "SELECT MAX(F_Version) FROM tarvo_schema");
            whole = version == kSchemaVersion && scalar(m_db, "SELECT COUNT(*) FROM OperList WHERE F_Code = '000'") == 1;
            if (!whole) {
                // A database that exists but is not whole is allowed only on PostgreSQL, and then
                // only with no tables in public.
                QVERIFY2(TestDb::engine() == Engine::Postgres, qPrintable(QStringLiteral("after %1 ms").arg(after)));
                qint64 tables = -1;
                {
                    // A raw connection is used, because Database refuses an empty database as not
                    // ours.
                    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("tst-vaduvad-tables"));
                    db.setHostName(m_db.pgHost());
                    db.setPort(m_db.pgPort());
                    db.setUserName(m_db.user);
                    db.setPassword(m_db.password);
                    db.setDatabaseName(m_db.database);
                    if (db.open()) {
                        QSqlQuery q(db);
                        // tables stays -1 if the open or query fails, which fails the check below.
                        if (q.exec(QStringLiteral("SELECT COUNT(*) FROM pg_tables WHERE schemaname = 'public'")) && q.next())
                            tables = q.value(0).toLongLong();
                    }
                    db.close();
                }
                QSqlDatabase::removeDatabase(QStringLiteral("tst-vaduvad-tables"));
                QVERIFY2(tables == 0, qPrintable(QStringLiteral("half a database after %1 ms: %2 tables").arg(after).arg(tables)));
            }
        }
        // A run that exited before the kill yet left no whole database fails here.
        QVERIFY2(!finished || whole, qPrintable(QStringLiteral("finished without a database after %1 ms").arg(after)));
        if (!whole) {
            // A plain --init must complete whatever the killed run left: nothing, or an empty
            // PostgreSQL database.
            const Run r = vaduvad({QStringLiteral("--init")});
            QVERIFY2(r.exitCode == 0, qPrintable(r.err));
            QCOMPARE(scalar(m_db, "SELECT MAX(F_Version) FROM tarvo_schema"), qint64(kSchemaVersion));
        }
        // Dropped at the end of each round, so every delay starts from no database.
        drop(m_db);
    }
}

void TestVaduvad::cancelledSetupRemovesWhatItBegan()
{
    // Cancels before any progress is reported, and again once progress reaches 30 percent.
    for (int cancelAt : {0, 30}) {
        SetupRequest r;
        r.settings = m_db;
        r.baseDir = m_dir.path();
        r.demoDocuments = 3000;
        r.demoEndDate = QDate(2024, 6, 30);
        int reached = -1;
        // Returns true once the last reported percent reaches cancelAt; reached starts at -1, so
        // even with cancelAt 0 it stays false until the first report.
        r.cancelled = [&reached, cancelAt] { return reached >= cancelAt; };
        QString message;
        // The progress callback stores each percent in reached, which the cancel callback reads.
        const bool ok = RunSetup(r, [&reached](int pct, const QString&) { reached = pct; }, &message);
        QVERIFY2(!ok, qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("取消")), qPrintable(message));
        // A cancelled run leaves neither the target nor any temporary set-up file.
        QVERIFY(!exists(m_db));
        if (TestDb::engine() == Engine::Sqlite)
            QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("*.setup-*")}, QDir::Files), QStringList());
    }
}

void TestVaduvad::emptyLeftoverDatabaseIsFilled()
{
    if (TestDb::engine() == Engine::Sqlite)
        QSKIP("an SQLite set-up never leaves the database's own name behind");
    // What a set-up killed before its one transaction committed leaves: an empty database.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("tst-vaduvad-empty"));
        db.setHostName(m_db.pgHost());
        db.setPort(m_db.pgPort());
        db.setUserName(m_db.user);
        db.setPassword(m_db.password);
        db.setDatabaseName(QStringLiteral("postgres"));
        QVERIFY(db.open());
        // Creates the empty database that a set-up killed before its transaction committed would
        // leave.
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("CREATE DATABASE %1").arg(m_db.database)));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("tst-vaduvad-empty"));
    // The program refuses it: it is not a database of ours.
    {
        Database db(m_db, m_dir.path(), QStringLiteral("tst-vaduvad-open"));
        // Database refuses a database without the schema and reports it as not ours.
        QVERIFY(!db.open());
        QCOMPARE(db.openFailure(), OpenFailure::NotOurs);
    }
    // --init without --replace fills this empty database instead of refusing it as one that
    // already exists.
    const Run r = vaduvad({QStringLiteral("--init")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(scalar(m_db, "SELECT COUNT(*) FROM OperList WHERE F_Code = '000'"), qint64(1));
}

// Turns the current database into one of version 1: no unique master codes.
void TestVaduvad::makeVersion1()
{
    Database db(m_db, m_dir.path(), QStringLiteral("tst-vaduvad-v1"));
    QVERIFY2(db.open(), qPrintable(db.lastError()));
    // Each statement must succeed, so a renamed or missing unique index fails here rather than
    // going unnoticed.
    for (const char* s : {"DROP INDEX ux_goods_code", "DROP INDEX ux_client_code", "DROP INDEX ux_employee_code",
                          "DROP INDEX ux_treecode_code", "DROP INDEX ux_operlist_code", "DROP INDEX ux_partlist_code",
                          "DELETE FROM tarvo_schema",
                          "INSERT INTO tarvo_schema (F_Version) VALUES (1)"})
        QVERIFY2(db.exec(Sql(QString::fromUtf8(s))), qPrintable(db.lastError()));
}

void TestVaduvad::upgradeToUniqueCodes()
{
    Run r = vaduvad({QStringLiteral("--init")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    makeVersion1();
    // The program refuses the old version and names the way out.
    {
        Database db(m_db, m_dir.path(), QStringLiteral("tst-vaduvad-old"));
        // A plain open refuses version 1, and its error names the upgrade command.
        QVERIFY(!db.open());
        QCOMPARE(db.openFailure(), OpenFailure::TooOld);
        QVERIFY2(db.lastError().contains(QStringLiteral("VAduvad --upgrade")), qPrintable(db.lastError()));
    }
    // Duplicates written while nothing prevented them; the client codes differ in letter case
    // only, which the engines' text types compare as equal.
    {
        Database db(m_db, m_dir.path(), QStringLiteral("tst-vaduvad-dups"));
        // Upgrade mode opens the old version, so duplicate rows can be written while no unique
        // index stops them.
        QVERIFY2(db.open(Database::OpenMode::Upgrade), qPrintable(db.lastError()));
        // The clients differ only by case, the employees repeat exactly, the goods have blank
        // codes, and '001' appears twice under goodtype and once under other.
        for (const char* s : {"INSERT INTO t_client (F_Code, F_Name) VALUES ('c1', 'A')",
                              "INSERT INTO t_client (F_Code, F_Name) VALUES ('C1', 'B')",
                              "INSERT INTO t_employee (F_Code, F_Name) VALUES ('e7', 'X')",
                              "INSERT INTO t_employee (F_Code, F_Name) VALUES ('e7', 'Y')",
                              "INSERT INTO t_goods (F_Code, F_Name) VALUES ('', 'blank 1')",
                              "INSERT INTO t_goods (F_Code, F_Name) VALUES ('', 'blank 2')",
                              "INSERT INTO t_treecode (F_code, F_name, F_likecode, F_flag) VALUES ('001', 'a', '\\\\a', 'goodtype')",
                              "INSERT INTO t_treecode (F_code, F_name, F_likecode, F_flag) VALUES ('001', 'b', '\\\\b', 'goodtype')",
                              "INSERT INTO t_treecode (F_code, F_name, F_likecode, F_flag) VALUES ('001', 'c', '\\\\c', 'other')"})
            QVERIFY2(db.exec(Sql(QString::fromUtf8(s))), qPrintable(db.lastError()));
    }
    r = vaduvad({QStringLiteral("--upgrade")});
    // The upgrade exits 1 and names each duplicated code with its count; the version stays 1 and
    // both clients remain.
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("客户 “")) && r.err.contains(QStringLiteral("员工 “e7” × 2")) &&
                 r.err.contains(QStringLiteral("货品类别 “001” × 2")),
             qPrintable(r.err));
    // The third '001' row has another flag, so the count shown is 2, not 3.
    QVERIFY2(!r.err.contains(QStringLiteral("× 3")), "a code in another kind is no duplicate");
    QVERIFY2(!r.err.contains(QStringLiteral("货品 “")), "blank codes are no codes");
    QCOMPARE(scalar(m_db, "SELECT MAX(F_Version) FROM tarvo_schema"), qint64(1));
    QCOMPARE(scalar(m_db, "SELECT COUNT(*) FROM t_client"), qint64(2));

    {
        Database db(m_db, m_dir.path(), QStringLiteral("tst-vaduvad-fix"));
        QVERIFY(db.open(Database::OpenMode::Upgrade));
        // Removing one row of each duplicated pair makes the codes unique; the blank goods codes
        // stay, since they do not block the upgrade.
        for (const char* s : {"DELETE FROM t_client WHERE F_Name = 'B'", "DELETE FROM t_employee WHERE F_Name = 'Y'",
                              "DELETE FROM t_treecode WHERE F_name = 'b'"})
            QVERIFY2(db.exec(Sql(QString::fromUtf8(s))), qPrintable(db.lastError()));
    }
    r = vaduvad({QStringLiteral("--upgrade")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(scalar(m_db, "SELECT MAX(F_Version) FROM tarvo_schema"), qint64(kSchemaVersion));
    // Now the program opens it, and a code in another letter case is refused by the index.
    Database db(m_db, m_dir.path(), QStringLiteral("tst-vaduvad-v2"));
    QVERIFY2(db.open(), qPrintable(db.lastError()));
    // 'C1' now collides with the stored 'c1' through the unique index, which treats the two as
    // equal.
    QVERIFY(!db.exec(Sql(QStringLiteral("INSERT INTO t_client (F_Code, F_Name) VALUES ('C1', 'C')"))));
    QVERIFY(db.lastErrorIsUniqueViolation());
    // Two rows in one statement: the index refuses duplicates within a single insert as well.
    QVERIFY(!db.exec(Sql(QStringLiteral("INSERT INTO PartList (F_Code, F_Name) VALUES ('r1', 'x'), ('R1', 'y')"))));
    QVERIFY(db.lastErrorIsUniqueViolation());
}

Run TestVaduvad::cli(const QStringList& args)
{
    const QString iniPath = m_dir.filePath(QStringLiteral("cli.ini"));
    // Removed first, so no setting from an earlier call survives in the ini.
    QFile::remove(iniPath);
    IniFile ini(iniPath);
    ini.load();
    ConnectionSettings s = m_db;
    // The password goes through TARVO_DB_PASSWORD, so the ini holds none.
    s.password.clear(); // from the environment
    if (!s.writeToIni(ini))
        qWarning("cannot write %s", qPrintable(iniPath));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TARVO_DB_PASSWORD"), m_server.password);
    p.setProcessEnvironment(env);
    // tarvo-cli is expected in the same directory as VAduvad.
    p.start(QFileInfo(m_program).dir().filePath(QStringLiteral("tarvo-cli")),
            QStringList{QStringLiteral("--config"), iniPath} + args);
    Run r;
    // One minute to finish, shorter than the three minutes VAduvad gets.
    if (!p.waitForStarted(10000) || !p.waitForFinished(60000)) {
        p.kill();
        r.err = QStringLiteral("tarvo-cli did not finish");
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

void TestVaduvad::cliCheck()
{
    Run r = vaduvad({QStringLiteral("--init")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    r = cli({QStringLiteral("check")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    QVERIFY2(r.out.contains(QStringLiteral("schema version: %1").arg(kSchemaVersion)), qPrintable(r.out));
    if (TestDb::engine() == Engine::Sqlite)
        QVERIFY2(r.out.contains(QStringLiteral("integrity: ok")), qPrintable(r.out));

    // A table gone is reported.
    {
        Database db(m_db, m_dir.path(), QStringLiteral("tst-vaduvad-drop-table"));
        QVERIFY(db.open());
        // Dropping a table must turn check's exit code to 1 and name the table.
        QVERIFY(db.exec(Sql(QStringLiteral("DROP TABLE LogRec"))));
    }
    r = cli({QStringLiteral("check")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.out.contains(QStringLiteral("table LogRec: missing")), qPrintable(r.out));

    if (TestDb::engine() == Engine::Sqlite) {
        // A damaged page: the header is intact, a page in the middle of the file is overwritten.
        const QString file = m_db.sqliteFile(m_dir.path());
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // At least 8 pages of 4096 bytes: the write covers bytes 16384 to 28671, pages 4 to 6, so
        // the first page with the header stays intact.
        QVERIFY(f.size() > 8 * 4096);
        f.seek(4 * 4096);
        f.write(QByteArray(3 * 4096, '\xA5'));
        f.close();
        r = cli({QStringLiteral("check")});
        QCOMPARE(r.exitCode, 1);
        // check must fail and must not report integrity as ok.
        QVERIFY2(!r.out.contains(QStringLiteral("integrity: ok")), qPrintable(r.out));
    }
}

void TestVaduvad::checkAndUpgradeKeepSalesTotalsTrue()
{
    Run r = vaduvad({QStringLiteral("--init")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // Sales written by another SQL client; March summed, April written since.
    {
        Database db(m_db, m_dir.path(), QStringLiteral("tst-vaduvad-sales"));
        QVERIFY2(db.open(), qPrintable(db.lastError()));
        // March's line is written and summed by refresh, and April's line is added afterwards, so
        // April is the one month still to be summed.
        Build::DocHeader(DocKind::SalesOut, "XSD-1").operFlag(1).client("A").made(QDate(2024, 3, 5)).insert(&db);
        Build::DocHeader(DocKind::SalesOut, "XSD-2").operFlag(1).client("A").made(QDate(2024, 4, 1)).insert(&db);
        Build::DocLine(DocKind::SalesOut, "XSD-1").goods("G1").amount(2).total(20).insert(&db);
        QString error;
        QVERIFY2(SalesMonths::refresh(db, &error), qPrintable(error));
        Build::DocLine(DocKind::SalesOut, "XSD-2").goods("G1").amount(1).total(10).insert(&db);
    }
    r = cli({QStringLiteral("check")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    QVERIFY2(r.out.contains(QStringLiteral("sales totals: ok (1 month(s) to be summed again)")), qPrintable(r.out));

    // March's totals altered by hand, and a trigger of ours gone: both named.
    const EngineObject trigger = Dialect::forEngine(m_db.engine).triggers().first();
    {
        Database db(m_db, m_dir.path(), QStringLiteral("tst-vaduvad-alter"));
        QVERIFY(db.open());
        // Raising every stored amount makes March's totals differ from its lines.
        QVERIFY(db.exec(Sql("UPDATE salesGoodsMonth SET F_Amount = F_Amount + 10000")));
        QVERIFY(db.exec(Sql(trigger.drop)));
    }
    r = cli({QStringLiteral("check")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.out.contains(QStringLiteral("sales totals 2024-03: differ from the lines")), qPrintable(r.out));
    // April was never summed, so it is not reported as differing.
    QVERIFY2(!r.out.contains(QStringLiteral("2024-04")), qPrintable(r.out));
    QVERIFY2(r.out.contains(QStringLiteral("trigger %1: missing").arg(trigger.name)), qPrintable(r.out));

    // The upgrade of a database at the current version makes both right again.
    r = vaduvad({QStringLiteral("--upgrade")});
    // The upgrade at the current version rebuilds the totals and restores the trigger, as the
    // clean check and the sum below show.
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    r = cli({QStringLiteral("check")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    QVERIFY2(r.out.contains(QStringLiteral("sales totals: ok (0 month(s) to be summed again)")), qPrintable(r.out));
    QCOMPARE(scalar(m_db, "SELECT SUM(F_Amount) FROM salesGoodsMonth"), qint64(30000));
}

void TestVaduvad::staleSetupFilesOfTheTargetOnly()
{
    if (TestDb::engine() != Engine::Sqlite)
        QSKIP("set-up files concern SQLite");
    const QDir dir(m_dir.path());
    const QString base = QFileInfo(m_db.database).completeBaseName();
    // Writes a one-byte file so that the name exists.
    auto touch = [&](const QString& name) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
    };
    // Stale files: this target's set-up database and its side files under a 12-hex-digit tag, with
    // no lock held for them.
    const QStringList stale{base + ".setup-0123456789ab.db", base + ".setup-0123456789ab.db-wal",
                            base + ".setup-0123456789ab.db-shm"};
    // Another target's, a name that is not a set-up's, and one a running set-up holds.
    const QStringList kept{QStringLiteral("other.setup-0123456789ab.db"), base + ".setup-notours.db",
                           base + ".setup-aaaaaaaaaaaa.db", base + ".setup-aaaaaaaaaaaa.db-wal"};
    for (const QString& f : stale + kept)
        touch(f);
    // Holding the lock for the aaaaaaaaaaaa set-up marks it as running, so its files must survive
    // the cleanup.
    QLockFile running(dir.filePath(base + ".setup-aaaaaaaaaaaa.db.lock"));
    // tryLock(0) must succeed at once, creating the lock file for the duration of the run.
    QVERIFY(running.tryLock(0));

    const Run r = vaduvad({QStringLiteral("--init")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    for (const QString& f : stale)
        QVERIFY2(!dir.exists(f), qPrintable(f));
    for (const QString& f : kept)
        QVERIFY2(dir.exists(f), qPrintable(f));
    // Unlocking and removing the kept files leaves no *.setup-* file behind for later tests.
    running.unlock();
    for (const QString& f : kept)
        QFile::remove(dir.filePath(f));
}

void TestVaduvad::databaseFileIsOwnerOnly()
{
#ifdef Q_OS_WIN
    QSKIP("POSIX file modes");
#endif
    if (TestDb::engine() != Engine::Sqlite)
        QSKIP("the database file concerns SQLite");
    // Every permission bit for group and others; masking a file's mode with it must leave nothing.
    constexpr QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                          QFile::WriteOther | QFile::ExeOther;
    Run r = vaduvad({QStringLiteral("--init")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(QFile::permissions(m_db.database) & others, QFile::Permissions());
    {
        Database db(m_db, m_dir.path(), QStringLiteral("tst-vaduvad-modes"));
        QVERIFY(db.open());
        QVERIFY(db.exec(Sql("INSERT INTO t_code (F_name, F_type) VALUES ('mark', 'test')")));
        // The WAL file created by the write gets the same owner-only mode.
        QCOMPARE(QFile::permissions(m_db.database + QStringLiteral("-wal")) & others, QFile::Permissions());
    }
    // Opened to the group by its owner: a replacing set-up keeps that.
    QVERIFY(QFile::setPermissions(m_db.database, QFile::permissions(m_db.database) | QFile::ReadGroup));
    r = vaduvad({QStringLiteral("--init"), QStringLiteral("--replace")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(QFile::permissions(m_db.database) & others, QFile::Permissions(QFile::ReadGroup));
}

void TestVaduvad::superuserMakesARoleForTheProgram()
{
    if (TestDb::engine() != Engine::Postgres)
        QSKIP("login roles concern PostgreSQL");
    bool superuser = false;
    QString error;
    // The return value only says whether the check worked; the answer comes through superuser.
    QVERIFY2(DatabaseSetup::isSuperuser(m_db, &superuser, &error), qPrintable(error));
    QVERIFY2(superuser, "the test server's login is a superuser");

    SetupRequest r;
    r.settings = m_db;
    r.baseDir = m_dir.path();
    r.programRole = true; // the connection is written to Config.ini
    ConnectionSettings program;
    QString message;
    // The role's connection comes back in program; no progress callback is given.
    QVERIFY2(RunSetup(r, {}, &message, nullptr, &program), qPrintable(message));
    QVERIFY2(program.user.startsWith(QStringLiteral("tarvo_")), qPrintable(program.user));
    // A new password, different from the server's, and never echoed in the message.
    QVERIFY(program.password != m_db.password && !program.password.isEmpty());
    QVERIFY(!message.contains(program.password));
    QVERIFY2(DatabaseSetup::isSuperuser(program, &superuser, &error), qPrintable(error));
    QVERIFY(!superuser);
    {
        // The program's role owns the database and everything in it, works, and can restore.
        Database db(program, m_dir.path(), QStringLiteral("tst-vaduvad-role"));
        QVERIFY2(db.open(), qPrintable(db.lastError()));
        // No table in public is owned by a role other than the program's own.
        QCOMPARE(db.scalar(Sql("SELECT COUNT(*) FROM pg_tables WHERE schemaname = 'public' AND tableowner <> current_user")).toInt(), 0);
        QCOMPARE(db.scalar(Sql("SELECT pg_get_userbyid(datdba) FROM pg_database WHERE datname = current_database()")).toString(),
                 program.user);
        QVERIFY(db.exec(Sql("INSERT INTO t_client (F_Code, F_Name) VALUES ('R1', '角色')")));
        const QString file = m_dir.filePath(QStringLiteral("role.back"));
        QFile::remove(file);
        QVERIFY2(DataBackup::Backup(db, file, &error), qPrintable(error));
        QVERIFY(db.exec(Sql("INSERT INTO t_client (F_Code, F_Name) VALUES ('R2', '之后')")));
        // The restore runs through DatabaseSetup::migrate as the role and must bring back the
        // backup's single client, with every table still owned by the role.
        QVERIFY2(DataBackup::Restore(db, file, DatabaseSetup::migrate, &error), qPrintable(error));
        QCOMPARE(db.scalar(Sql("SELECT COUNT(*) FROM t_client")).toInt(), 1);
        QCOMPARE(db.scalar(Sql("SELECT COUNT(*) FROM pg_tables WHERE schemaname = 'public' AND tableowner <> current_user")).toInt(), 0);
    }
    // The database goes first, because a role that owns a database cannot be dropped.
    drop(m_db);
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("tst-vaduvad-role-drop"));
        admin.setHostName(m_server.pgHost());
        admin.setPort(m_server.pgPort());
        admin.setUserName(m_server.user);
        admin.setPassword(m_server.password);
        admin.setDatabaseName(QStringLiteral("postgres"));
        if (admin.open())
            QSqlQuery(admin).exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(program.user)); // tarvo_ and [a-z0-9_]
        admin.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("tst-vaduvad-role-drop"));
}

TARVO_DB_TEST_MAIN(TestVaduvad)
#include "tst_vaduvad.moc"
