// Backup, restore and data clearing against a real database on both engines.

#include "DataBackup.h"
#include "DataClear.h"
#include "DemoData.h"
#include "Dialect.h"
#include "Schema.h"
#include "TestDb.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Row count and a checksum of every row of every table (work tables left out), for comparing a
// database before and after.
QMap<QString, QString> fingerprint()
{
    QMap<QString, QString> out;
    for (const TableDef& t : schemaTables()) {
        if (t.work)
            continue;
        QStringList order;
        for (int i = 1; i <= int(t.columns.size()); ++i)
            order << QString::number(i);
        QSqlQuery q;
        if (!TestDb::db().query(Sql(QStringLiteral("SELECT * FROM ") + QLatin1String(t.name) +
                                    QStringLiteral(" ORDER BY ") + order.join(QLatin1Char(','))),
                                q)) {
            out.insert(QLatin1String(t.name), QStringLiteral("error: ") + TestDb::db().lastError());
            continue;
        }
        QCryptographicHash h(QCryptographicHash::Sha1);
        int n = 0;
        while (q.next()) {
            ++n;
            for (int c = 0; c < q.record().count(); ++c)
                h.addData(q.value(c).toString().toUtf8() + '\x1f');
            h.addData("\x1e");
        }
        out.insert(QLatin1String(t.name), QStringLiteral("%1 rows %2").arg(n).arg(QString::fromLatin1(h.result().toHex())));
    }
    return out;
}

qint64 count(const char* table)
{
    return TestDb::scalar(Sql(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table))).toLongLong();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

class TestBackup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void restoreGivesBackTheBackup();
    void damagedBackupIsRefused_data();
    void damagedBackupIsRefused();
    void restoreEndsOtherConnections();
    void backupReplacesOnlyWhenComplete();
    void backgroundBackupReportsItsFailure();
    void clearEmptiesOnlyTheTickedGroups_data();
    void clearEmptiesOnlyTheTickedGroups();
    void clearIsAllOrNothing();

private:
    QTemporaryDir m_dir;
};

void TestBackup::initTestCase()
{
    TestDb::fresh();
}

void TestBackup::init()
{
    TestDb::resetData();
    DemoOptions o;
    o.documents = 60;
    o.endDate = QDate(2024, 6, 30);
    QString error;
    QVERIFY2(generateDemoData(TestDb::db(), o, nullptr, &error), qPrintable(error));
}

void TestBackup::restoreGivesBackTheBackup()
{
    const QString file = DataBackup::BackupFileName(m_dir.path(), QDate(2024, 7, 1));
    QFile::remove(file);
    QString error;
    QVERIFY2(DataBackup::Backup(TestDb::db(), file, &error), qPrintable(error));
    const QMap<QString, QString> before = fingerprint();
    QVERIFY(count("depotD") > 0 && count("t_goods") > 0);

    // Changes of every kind after the backup.
    TestDb::exec(Sql("delete from depotD where F_ID in (select F_ID from depotD order by F_ID limit 5)"));
    TestDb::exec(Sql("update t_goods set F_Name = ?", {QStringLiteral("改过")}));
    TestDb::exec(Sql("insert into t_client (F_Code, F_Name) values ('NEW', '新客户')"));
    QVERIFY(fingerprint() != before);

    QVERIFY2(DataBackup::Restore(TestDb::db(), file, &error), qPrintable(error));
    QVERIFY(TestDb::db().isOpen());
    QCOMPARE(fingerprint(), before);
    // The connection works as before, work tables included, and new ids follow the restored ones.
    TestDb::exec(Sql("insert into tempCode (F_Code) values ('x')"));
    const qint64 maxId = TestDb::scalar(Sql("select MAX(F_ID) from t_client")).toLongLong();
    const qint64 id = TestDb::db().insertReturningId(Sql("INSERT INTO t_client (F_Code, F_Name) VALUES ('N2', 'n2')"));
    QVERIFY2(id > maxId, qPrintable(TestDb::db().lastError()));
    if (TestDb::engine() == Engine::Sqlite) {
        // The replaced database is kept beside it.
        QVERIFY(QFileInfo::exists(TestDb::db().sqliteFile() + QStringLiteral(".before-restore")));
    }
}

void TestBackup::damagedBackupIsRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("truncated") << "truncated";
    QTest::newRow("random-bytes") << "random";
    QTest::newRow("empty-file") << "empty";
    QTest::newRow("unrelated-sqlite-file") << "foreign";
    QTest::newRow("newer-schema-version") << "newer";
    QTest::newRow("missing-file") << "missing";
}

void TestBackup::damagedBackupIsRefused()
{
    QFETCH(QString, kind);
    const QString good = QDir(m_dir.path()).filePath(QStringLiteral("good-%1.back").arg(kind));
    const QString bad = QDir(m_dir.path()).filePath(QStringLiteral("bad-%1.back").arg(kind));
    QFile::remove(good);
    QFile::remove(bad);
    QString error;
    if (kind == QLatin1String("newer"))
        TestDb::exec(Sql("insert into tarvo_schema (F_Version) values (?)", {kSchemaVersion + 1}));
    QVERIFY2(DataBackup::Backup(TestDb::db(), good, &error), qPrintable(error));
    if (kind == QLatin1String("newer")) {
        TestDb::exec(Sql("delete from tarvo_schema where F_Version > ?", {kSchemaVersion}));
        QVERIFY(QFile::copy(good, bad));
    } else if (kind == QLatin1String("truncated")) {
        QFile f(good);
        QVERIFY(f.open(QIODevice::ReadOnly));
        writeFile(bad, f.read(f.size() * 2 / 3));
    } else if (kind == QLatin1String("random")) {
        QByteArray bytes(200000, Qt::Uninitialized);
        QRandomGenerator rng(7);
        for (char& b : bytes)
            b = char(rng.bounded(256));
        writeFile(bad, bytes);
    } else if (kind == QLatin1String("empty")) {
        writeFile(bad, QByteArray());
    } else if (kind == QLatin1String("foreign")) {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
        other.setDatabaseName(bad);
        QVERIFY(other.open());
        QSqlQuery(other).exec(QStringLiteral("create table notes (id integer, text text)"));
        QSqlQuery(other).exec(QStringLiteral("insert into notes values (1, 'hello')"));
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
    }
    TestDb::exec(Sql("insert into t_client (F_Code, F_Name) values ('AFTER', '备份之后')"));
    const QMap<QString, QString> before = fingerprint();

    error.clear();
    QVERIFY(!DataBackup::Restore(TestDb::db(), bad, &error));
    QVERIFY(!error.isEmpty());
    if (kind == QLatin1String("newer"))
        QVERIFY2(error.contains(QString::number(kSchemaVersion + 1)), qPrintable(error));
    QVERIFY(TestDb::db().isOpen());
    QCOMPARE(fingerprint(), before);
}

void TestBackup::restoreEndsOtherConnections()
{
    if (TestDb::engine() != Engine::Postgres)
        QSKIP("ending other sessions concerns the server engine");
    const QString file = QDir(m_dir.path()).filePath(QStringLiteral("sessions.back"));
    QFile::remove(file);
    QString error;
    QVERIFY2(DataBackup::Backup(TestDb::db(), file, &error), qPrintable(error));
    const ConnectionSettings s = TestDb::settings();
    {
        QSqlDatabase second = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("second"));
        second.setHostName(s.pgHost());
        second.setPort(s.pgPort());
        second.setDatabaseName(s.database);
        second.setUserName(s.user);
        second.setPassword(s.password);
        QVERIFY(second.open());
        QSqlQuery q(second);
        QVERIFY(q.exec(QStringLiteral("select count(*) from t_goods")));
        // An idle transaction holding a lock, as a workstation in the middle of a save would.
        QVERIFY(q.exec(QStringLiteral("begin")));
        QVERIFY(q.exec(QStringLiteral("select * from t_client limit 1 for update")));

        QVERIFY2(DataBackup::Restore(TestDb::db(), file, &error), qPrintable(error));

        QSqlQuery after(second);
        QVERIFY(!after.exec(QStringLiteral("select count(*) from t_goods"))); // ended
        second.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("second"));
    QVERIFY(TestDb::scalar(Sql("select count(*) from t_goods")).toInt() > 0);
}

void TestBackup::backupReplacesOnlyWhenComplete()
{
    // A backup that fails leaves the earlier file of the same name as it was.
    const QString file = QDir(m_dir.path()).filePath(QStringLiteral("keep.back"));
    writeFile(file, "earlier backup");
    ConnectionSettings broken = TestDb::settings();
    broken.database = QStringLiteral("no_such_database_here");
    QString error;
    QVERIFY(!Dialect::forEngine(broken.engine).backup(broken, TestDb::baseDir(), file, 60000, &error));
    QVERIFY(!error.isEmpty());
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("earlier backup"));
    QVERIFY(!QFileInfo::exists(file + QStringLiteral(".part")));
    f.close();
    // A complete one replaces it.
    QVERIFY2(DataBackup::Backup(TestDb::db(), file, &error), qPrintable(error));
    QVERIFY(QFileInfo(file).size() > 100);
}

void TestBackup::backgroundBackupReportsItsFailure()
{
    ConnectionSettings broken = TestDb::settings();
    broken.database = QStringLiteral("no_such_database_here");
    BackgroundBackup job;
    QSignalSpy done(&job, &BackgroundBackup::finished);
    const QString file = QDir(m_dir.path()).filePath(QStringLiteral("background.back"));
    QVERIFY(job.start(broken, TestDb::baseDir(), file, 60000));
    QVERIFY(done.wait(60000));
    QCOMPARE(done.first().at(0).toBool(), false);
    QVERIFY(!done.first().at(1).toString().isEmpty());
    QVERIFY(!QFileInfo::exists(file));

    QVERIFY(job.start(TestDb::settings(), TestDb::baseDir(), file, 60000));
    QVERIFY(done.wait(60000));
    QCOMPARE(done.last().at(0).toBool(), true);
    QVERIFY(QFileInfo(file).size() > 100);
}

void TestBackup::clearEmptiesOnlyTheTickedGroups_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<QStringList>("emptied");
    using namespace DataClear;
    QTest::newRow("orders") << int(Orders) << QStringList{"ddDepotM", "ddDepotD"};
    QTest::newRow("sales-out-leaves-returns") << int(SalesOut) << QStringList{"XSD"};
    QTest::newRow("returns-leave-sales-out") << int(Returns) << QStringList{"XTD"};
    QTest::newRow("receipts") << int(Receipts) << QStringList{"cashPayM", "cashPayD"};
    QTest::newRow("clients") << int(Clients) << QStringList{"t_client"};
    QTest::newRow("employees") << int(Employees) << QStringList{"t_employee"};
    QTest::newRow("goods") << int(Goods) << QStringList{"t_goods", "t_begDept"};
    QTest::newRow("codes") << int(Codes) << QStringList{"t_code", "t_treecode"};
    QTest::newRow("none") << -1 << QStringList{};
}

void TestBackup::clearEmptiesOnlyTheTickedGroups()
{
    QFETCH(int, group);
    QFETCH(QStringList, emptied);
    // What is counted: the plain tables, and the sales outs and returns apart (they share depotM/D).
    const QMap<QString, Sql> counts = {
        {"ddDepotM", Sql("select count(*) from ddDepotM")},
        {"ddDepotD", Sql("select count(*) from ddDepotD")},
        {"cashPayM", Sql("select count(*) from cashPayM")},
        {"cashPayD", Sql("select count(*) from cashPayD")},
        {"t_client", Sql("select count(*) from t_client")},
        {"t_employee", Sql("select count(*) from t_employee")},
        {"t_goods", Sql("select count(*) from t_goods")},
        {"t_begDept", Sql("select count(*) from t_begDept")},
        {"t_code", Sql("select count(*) from t_code")},
        {"t_treecode", Sql("select count(*) from t_treecode")},
        {"XSD", Sql("select (select count(*) from depotM where F_flag = -2) + "
                    "(select count(*) from depotD where F_code like 'XSD%')")},
        {"XTD", Sql("select (select count(*) from depotM where F_flag = 2) + "
                    "(select count(*) from depotD where F_code like 'XTD%')")},
        {"OperList", Sql("select count(*) from OperList")},
    };
    QMap<QString, qint64> before;
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        before[it.key()] = TestDb::scalar(it.value()).toLongLong();
        QVERIFY2(before[it.key()] > 0, qPrintable(it.key()));
    }
    QList<DataClear::Group> groups;
    if (group >= 0)
        groups << DataClear::Group(group);
    QString error;
    QVERIFY2(DataClear::Clear(TestDb::db(), groups, &error), qPrintable(error));
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        const qint64 now = TestDb::scalar(it.value()).toLongLong();
        if (emptied.contains(it.key()))
            QVERIFY2(now == 0, qPrintable(it.key()));
        else
            QVERIFY2(now == before[it.key()], qPrintable(it.key()));
    }
}

void TestBackup::clearIsAllOrNothing()
{
    // The goods group fails on its second statement: the clients deleted before it come back.
    TestDb::exec(Sql("drop table t_begDept"));
    const qint64 clients = count("t_client"), goods = count("t_goods");
    QString error;
    QVERIFY(!DataClear::Clear(TestDb::db(), {DataClear::Clients, DataClear::Goods}, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(count("t_client"), clients);
    QCOMPARE(count("t_goods"), goods);
    TestDb::fresh(); // the schema is whole again for the tests after this one
}

TARVO_DB_TEST_MAIN(TestBackup)
#include "tst_backup.moc"
