// Interrupted work leaves nothing behind: a restore or backup killed midway, a save retried after
// its transaction failed. Run as scripts run the command line, killed as a machine or a person
// kills it (SIGKILL: no clean-up of its own).

#include "CliRun.h"
#include "DataBackup.h"
#include "DemoData.h"
#include "Schema.h"
#include "TestDb.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

namespace {

const QHash<QString, QString> kRestorePassword{{QStringLiteral("TARVO_RESTORE_PASSWORD"), QStringLiteral("739264")}};

// Whether path holds a whole database of ours: its pages sound and its version there.
bool wholeDatabase(const QString& path, QString* why)
{
    const QString name = QStringLiteral("tst-interrupted-probe");
    bool whole = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            *why = db.lastError().text();
        } else {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("PRAGMA integrity_check")) || !q.next() || q.value(0).toString() != "ok")
                *why = QStringLiteral("integrity: ") + q.lastError().text() + q.value(0).toString();
            else if (!q.exec(QStringLiteral("SELECT MAX(F_Version) FROM tarvo_schema")) || !q.next())
                *why = QStringLiteral("no version: ") + q.lastError().text();
            else
                whole = q.value(0).toInt() == kSchemaVersion;
            q = QSqlQuery();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return whole;
}

#ifdef Q_OS_LINUX
// The pid of a child of parent running program, or 0.
qint64 childRunning(qint64 parent, const QByteArray& program)
{
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (comm) state ppid …"
        const QByteArray s = stat.readAll();
        const qsizetype open = s.indexOf('('), close = s.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> rest = s.mid(close + 2).split(' ');
        if (s.mid(open + 1, close - open - 1) == program && rest.size() > 1 && rest.at(1).toLongLong() == parent)
            return pid;
    }
    return 0;
}

bool alive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray s = stat.readAll();
    const qsizetype close = s.lastIndexOf(')');
    return close >= 0 && s.mid(close + 2, 1) != "Z"; // a zombie has ended
}
#endif

} // namespace

class TestInterrupted : public QObject
{
    Q_OBJECT

    QString m_ini;
    QString dir(const QString& name) const { return QDir(TestDb::baseDir()).filePath(name); }

private slots:
    void initTestCase();
    void killedRestoreLeavesTheSafetyCopyWhole();
    void killedBackupLeavesOnlyAStalePart();
    void staleNeighbourPartsGoLiveOnesStay();
    void noEngineTextAfterASuccessfulRetry();
};

void TestInterrupted::initTestCase()
{
    TestDb::fresh();
    m_ini = writeTestConfig();
    // Enough rows that writing a copy or a dump takes a moment.
    DemoOptions o;
    o.documents = 3000;
    o.endDate = QDate(2024, 6, 30);
    QString error;
    QVERIFY2(generateDemoData(TestDb::db(), o, nullptr, &error), qPrintable(error));
}

void TestInterrupted::killedRestoreLeavesTheSafetyCopyWhole()
{
    if (TestDb::engine() != Engine::Sqlite)
        QSKIP("a PostgreSQL restore is one transaction of the server: no copy is kept beside a file");
    const QString backup = dir(QStringLiteral("restore-source.back"));
    QFile::remove(backup);
    QString error;
    QVERIFY2(DataBackup::Backup(TestDb::db(), backup, &error), qPrintable(error));
    const QString kept = TestDb::db().sqliteFile() + QStringLiteral(".before-restore");
    const QStringList restore{QStringLiteral("restore"), backup, QStringLiteral("--yes")};
    CliRun r = runCli(m_ini, restore, {}, kRestorePassword);
    QVERIFY2(r.exit == 0, qPrintable(r.err));
    QVERIFY2(wholeDatabase(kept, &error), qPrintable(error));

    // Killed the moment the copy is being written (its part there, or the copy itself changing),
    // again and again: the copy beside the database is whole every time.
    int whileWriting = 0;
    for (int attempt = 0; attempt < 40 && whileWriting < 3; ++attempt) {
        const QFileInfo before(kept);
        const QDateTime modified = before.lastModified();
        const qint64 size = before.size();
        QProcess p;
        setUpCli(p, m_ini, restore, kRestorePassword);
        p.start();
        QVERIFY(p.waitForStarted(30000));
        bool writing = false;
        QElapsedTimer t;
        t.start();
        while (p.state() == QProcess::Running && t.elapsed() < 60000) {
            const QFileInfo now(kept);
            writing = QFileInfo::exists(kept + QStringLiteral(".part"));
            if (writing || now.lastModified() != modified || now.size() != size) {
                p.kill();
                break;
            }
            QThread::usleep(200);
        }
        p.waitForFinished(30000);
        whileWriting += writing ? 1 : 0;
        QVERIFY2(wholeDatabase(kept, &error), qPrintable(QStringLiteral("attempt %1: %2").arg(attempt).arg(error)));
    }
    QVERIFY2(whileWriting > 0, "no kill landed while the copy was written");
    // The next restore finishes, and what the killed ones left beside the copy is gone.
    r = runCli(m_ini, restore, {}, kRestorePassword);
    QVERIFY2(r.exit == 0, qPrintable(r.err));
    QVERIFY(!QFileInfo::exists(kept + QStringLiteral(".part")));
    QVERIFY(!QFileInfo::exists(kept + QStringLiteral(".part.lock")));
    QVERIFY2(wholeDatabase(kept, &error), qPrintable(error));
}

void TestInterrupted::killedBackupLeavesOnlyAStalePart()
{
#ifndef Q_OS_LINUX
    QSKIP("child processes are looked up in /proc");
#else
    const QString folder = dir(QStringLiteral("killed-backups"));
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder));
    const QStringList backup{QStringLiteral("backup"), QStringLiteral("--dir"), folder};
    auto parts = [&folder] { return QDir(folder).entryList({QStringLiteral("*.part")}, QDir::Files); };
    const bool pg = TestDb::engine() == Engine::Postgres;
    if (pg) {
        // pg_dump waits for this lock, so it is surely running when its parent is killed.
        TestDb::exec(Sql("BEGIN"));
        TestDb::exec(Sql("LOCK TABLE t_goods IN ACCESS EXCLUSIVE MODE"));
        QProcess p;
        setUpCli(p, m_ini, backup);
        p.start();
        QVERIFY(p.waitForStarted(30000));
        qint64 dump = 0;
        QElapsedTimer t;
        t.start();
        while (!dump && p.state() == QProcess::Running && t.elapsed() < 30000) {
            dump = childRunning(p.processId(), "pg_dump");
            QThread::msleep(20);
        }
        QVERIFY2(dump, "pg_dump did not start");
        p.kill();
        p.waitForFinished(30000);
        t.restart();
        while (alive(dump) && t.elapsed() < 10000)
            QThread::msleep(20);
        const bool orphan = alive(dump);
        TestDb::exec(Sql("ROLLBACK"));
        QVERIFY2(!orphan, "pg_dump went on after its parent was killed");
    } else {
        // VACUUM INTO runs inside the program: killed while its part is written.
        bool killed = false;
        for (int attempt = 0; attempt < 40 && !killed; ++attempt) {
            QProcess p;
            setUpCli(p, m_ini, backup);
            p.start();
            QVERIFY(p.waitForStarted(30000));
            while (p.state() == QProcess::Running) {
                if (!parts().isEmpty()) {
                    p.kill();
                    killed = true;
                    break;
                }
                QThread::usleep(200);
            }
            p.waitForFinished(30000);
            killed = killed && !parts().isEmpty();
        }
        QVERIFY2(killed, "no kill landed while the backup was written");
    }
    QCOMPARE(parts().size(), 1);
    // The next run removes the stale part and writes its backup whole.
    const CliRun r = runCli(m_ini, backup);
    QVERIFY2(r.exit == 0, qPrintable(r.err));
    QCOMPARE(parts(), QStringList());
    QCOMPARE(QDir(folder).entryList({QStringLiteral("*.lock")}, QDir::Files), QStringList());
    QVERIFY(QFileInfo(r.out.trimmed()).size() > 1000);
#endif
}

void TestInterrupted::staleNeighbourPartsGoLiveOnesStay()
{
    // Parts of other days' backups: one a killed run left (no live lock), one another run is
    // writing (its lock held); and a file of another kind.
    const QString folder = dir(QStringLiteral("parts"));
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder));
    auto touch = [&folder](const QString& name) {
        QFile f(QDir(folder).filePath(name));
        return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
    };
    QVERIFY(touch(QStringLiteral("dp20200101.back.part")));
    QVERIFY(touch(QStringLiteral("dp20200102.back.part")));
    QVERIFY(touch(QStringLiteral("notes.txt.part")));
    QLockFile writing(QDir(folder).filePath(QStringLiteral("dp20200102.back.part.lock")));
    QVERIFY(writing.tryLock(0));
    const CliRun r = runCli(m_ini, {QStringLiteral("backup"), QStringLiteral("--dir"), folder});
    QVERIFY2(r.exit == 0, qPrintable(r.err));
    QCOMPARE(QDir(folder).entryList({QStringLiteral("*.part")}, QDir::Files),
             (QStringList{QStringLiteral("dp20200102.back.part"), QStringLiteral("notes.txt.part")}));
}

void TestInterrupted::noEngineTextAfterASuccessfulRetry()
{
    if (TestDb::engine() != Engine::Postgres)
        QSKIP("SQLite neither aborts a transaction at a failed statement nor lets two saves pick one code");
    // The first header written meets a code taken inside its own transaction (as when another
    // workstation won the code): the transaction fails and is rolled back, the save runs again and
    // succeeds. The sequence is outside the transaction, so the collision happens once.
    TestDb::exec(Sql("CREATE SEQUENCE tst_collide_once"));
    TestDb::exec(Sql("CREATE FUNCTION tst_collide() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN "
                     "IF nextval('tst_collide_once') = 1 THEN INSERT INTO depotM(F_Code, F_Flag) VALUES (NEW.F_Code, -2); "
                     "END IF; RETURN NEW; END$$"));
    TestDb::exec(Sql("CREATE TRIGGER tst_collide BEFORE INSERT ON depotD FOR EACH ROW EXECUTE FUNCTION tst_collide()"));
    auto cleanUp = qScopeGuard([] {
        TestDb::exec(Sql("DROP TRIGGER tst_collide ON depotD"));
        TestDb::exec(Sql("DROP FUNCTION tst_collide()"));
        TestDb::exec(Sql("DROP SEQUENCE tst_collide_once"));
    });
    const qint64 before = TestDb::scalar(Sql("select count(*) from depotM")).toLongLong();
    const QString client = TestDb::scalar(Sql("select MIN(F_Name) from t_client")).toString();
    const QString goods = TestDb::scalar(Sql("select MIN(F_Code) from t_goods")).toString();
    const QByteArray json = QStringLiteral("{\"client\":\"%1\",\"depot\":\"一部\",\"lines\":[{\"goodCode\":\"%2\",\"amount\":1}]}")
                                .arg(client, goods)
                                .toUtf8();
    const CliRun r = runCli(m_ini, {QStringLiteral("doc"), QStringLiteral("new"), QStringLiteral("XSD"),
                                    QStringLiteral("--json"), QStringLiteral("-"), QStringLiteral("--over-credit")},
                            json);
    QVERIFY2(r.exit == 0, qPrintable(r.err));
    QCOMPARE(r.err, QString()); // nothing of the engine's on stderr
    QVERIFY(TestDb::scalar(Sql("select nextval('tst_collide_once')")).toLongLong() > 2); // it did collide
    QCOMPARE(TestDb::scalar(Sql("select count(*) from depotM")).toLongLong(), before + 1);
}

TARVO_DB_TEST_MAIN(TestInterrupted)
#include "tst_interrupted.moc"
