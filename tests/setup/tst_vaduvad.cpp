// The set-up program run headless, as scripts run it: the built VAduvad beside this test, against
// SQLite or the test PostgreSQL server.

#include "Database.h"
#include "DatabaseSetup.h"
#include "Dialect.h"
#include "Schema.h"
#include "TestDb.h"

#include <QCoreApplication>
#include <QDir>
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

struct Run
{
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

private:
    Run vaduvad(const QStringList& args);
    ConnectionSettings target(const QString& name) const;
    QStringList connectionArgs(const ConnectionSettings& s) const;
    bool exists(const ConnectionSettings& s);
    void drop(const ConnectionSettings& s);
    qint64 scalar(const ConnectionSettings& s, const char* sql);

    QString m_program;
    QTemporaryDir m_dir;
    ConnectionSettings m_server; // the PostgreSQL run's server and login
    ConnectionSettings m_db;     // the database of the current test
};

void TestVaduvad::initTestCase()
{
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
    m_db = target(QStringLiteral("tarvo_vad_%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(12)));
}

void TestVaduvad::cleanup()
{
    drop(m_db);
}

ConnectionSettings TestVaduvad::target(const QString& name) const
{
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
    if (s.engine == Engine::Postgres)
        a << QStringLiteral("--server") << s.pgHost() << QStringLiteral("--port") << QString::number(s.pgPort())
          << QStringLiteral("--user") << s.user;
    return a;
}

Run TestVaduvad::vaduvad(const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TARVO_DB_PASSWORD"), m_server.password);
    p.setProcessEnvironment(env);
    p.start(m_program, connectionArgs(m_db) + args);
    Run r;
    if (!p.waitForStarted(10000) || !p.waitForFinished(180000)) {
        p.kill();
        r.err = QStringLiteral("VAduvad did not finish: ") + p.errorString();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

bool TestVaduvad::exists(const ConnectionSettings& s)
{
    bool result = false;
    QString error;
    if (!DatabaseSetup::databaseExists(s, m_dir.path(), &result, &error))
        qWarning("%s", qPrintable(error));
    return result;
}

void TestVaduvad::drop(const ConnectionSettings& s)
{
    if (s.engine == Engine::Sqlite) {
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(s.database + suffix);
        return;
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("tst-vaduvad-drop"));
        db.setHostName(s.pgHost());
        db.setPort(s.pgPort());
        db.setUserName(s.user);
        db.setPassword(s.password);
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
    Database db(s, m_dir.path(), QStringLiteral("tst-vaduvad-") + QUuid::createUuid().toString());
    if (!db.open()) {
        qWarning("%s", qPrintable(db.lastError()));
        return -1;
    }
    bool ok = false;
    const QVariant v = db.scalar(Sql(sql), &ok);
    return ok ? v.toLongLong() : -1;
}

void TestVaduvad::initCreatesRefusesAndReplaces()
{
    Run r = vaduvad({QStringLiteral("--init")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(QStringLiteral("已建立")), qPrintable(r.out));
    QCOMPARE(scalar(m_db, "SELECT MAX(F_Version) FROM tarvo_schema"), qint64(kSchemaVersion));
    QCOMPARE(scalar(m_db, "SELECT COUNT(*) FROM OperList WHERE F_Code = '000'"), qint64(1));

    // A row of the operator's own: a second run must not touch it, with or without demo data.
    {
        Database db(m_db, m_dir.path(), QStringLiteral("tst-vaduvad-mark"));
        QVERIFY(db.open());
        QVERIFY(db.exec(Sql("INSERT INTO t_code (F_name, F_type) VALUES ('mark', 'test')")));
    }
    for (const QStringList& again : {QStringList{QStringLiteral("--init")}, QStringList{QStringLiteral("--demo"), QStringLiteral("40")}}) {
        r = vaduvad(again);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("已经存在")), qPrintable(r.err));
        QCOMPARE(scalar(m_db, "SELECT COUNT(*) FROM t_code WHERE F_type = 'test'"), qint64(1));
        QCOMPARE(scalar(m_db, "SELECT COUNT(*) FROM t_client"), qint64(0));
    }

    r = vaduvad({QStringLiteral("--init"), QStringLiteral("--replace")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(scalar(m_db, "SELECT COUNT(*) FROM t_code WHERE F_type = 'test'"), qint64(0));
    QCOMPARE(scalar(m_db, "SELECT COUNT(*) FROM OperList WHERE F_Code = '000'"), qint64(1));
}

void TestVaduvad::demoFromTheCommandLine()
{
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
    QCOMPARE(scalar(m_db, "SELECT MAX(F_date) < '2024-07-01' FROM depotM"), qint64(1));
    QVERIFY2(r.err.contains(QStringLiteral("%]")), "progress is reported");
}

void TestVaduvad::tooLargeADemoCreatesNothing()
{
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
    const QStringList indexes{"ix_goods_code_prefix", "ix_goods_code_order", "ix_client_code_prefix",
                              "ix_client_code_order", "ix_employee_code_prefix", "ix_employee_code_order"};
    const int expected = int(Dialect::forEngine(m_db.engine).searchIndexStatements().size());
    {
        Database db(m_db, m_dir.path(), QStringLiteral("tst-vaduvad-old"));
        QVERIFY(db.open());
        for (const QString& ix : indexes)
            QVERIFY2(db.exec(Sql(QStringLiteral("DROP INDEX IF EXISTS ") + ix)), qPrintable(db.lastError()));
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
        const Sql exists = m_db.engine == Engine::Postgres
                               ? Sql(QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE indexname = ?"), {ix})
                               : Sql(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = ?"), {ix});
        found += db.scalar(exists).toInt();
    }
    QCOMPARE(found, expected);
    // Run again: nothing to do, nothing refused.
    r = vaduvad({QStringLiteral("--upgrade")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
}

TARVO_DB_TEST_MAIN(TestVaduvad)
#include "tst_vaduvad.moc"
