// Backup, restore and data clearing against a real database on both engines.

#include "BackupContent.h"
#include "Builders.h"
#include "DataBackup.h"
#include "DataClear.h"
#include "DatabaseSetup.h"
#include "Database.h"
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
#include <QScopeGuard>
#include <QThread>
#include <atomic>
#include <QtTest>

namespace {

// Row count and a checksum of every row of every table (work tables left out), for comparing a
// database before and after.
QMap<QString, QString> fingerprint()
{
    QMap<QString, QString> out;
    for (const TableDef& t : schemaTables()) {
        // Work tables are left out, so their contents never make two fingerprints differ.
        if (t.work)
            continue;
        QStringList order;
        // Orders by every column position: a table of three columns gets "ORDER BY 1,2,3", so the
        // hash does not depend on the order in which the engine returns rows.
        for (int i = 1; i <= int(t.columns.size()); ++i)
            order << QString::number(i);
        QSqlQuery q;
        // A failed query is recorded as its error text instead of a hash, so a missing table makes
        // the maps differ rather than stopping the helper.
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
                h.addData((q.value(c).isNull() ? QByteArray("\\N") : q.value(c).toString().toUtf8()) + '\x1f');
            h.addData("\x1e");
        }
        // Each table maps to, for example, "60 rows " followed by the SHA-1 in hex.
        out.insert(QLatin1String(t.name), QStringLiteral("%1 rows %2").arg(n).arg(QString::fromLatin1(h.result().toHex())));
    }
    return out;
}

qint64 count(const char* table)
{
    // The name is pasted into the SQL: count("t_client") runs SELECT COUNT(*) FROM t_client.
    return TestDb::scalar(Sql(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table))).toLongLong();
}

// Where the hostile materialized view would leave its trace: a folder the server's user may write.
QString evilMarker()
{
    // The process id in the name keeps test runs at the same time from sharing a marker.
    return QDir::temp().filePath(QStringLiteral("tarvo-evil-marker-%1").arg(QCoreApplication::applicationPid()));
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // QVERIFY in a void helper only returns from the helper; the calling test goes on and fails at
    // its own later checks.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Takes the test database back to an older schema version by undoing what later versions added,
// as the catalogue and the dialect describe it; DatabaseSetup::upgrade brings it forward again.
void downgradeTo(int version)
{
    const Dialect& d = TestDb::db().dialect();
    // Last made, first removed: a trigger before the function it calls.
    const QList<EngineObject> objects = d.engineObjects();
    for (auto it = objects.crbegin(); it != objects.crend(); ++it) {
        const EngineObject& o = *it;
        // Objects of the target version or earlier stay: downgradeTo(2) removes only those whose
        // since is 3 or more.
        if (o.since <= version)
            continue;
        switch (o.kind) {
        case EngineObject::Kind::Index: TestDb::exec(Sql(QStringLiteral("DROP INDEX ") + o.name)); break;
        case EngineObject::Kind::Function: TestDb::exec(Sql(QStringLiteral("DROP FUNCTION ") + o.name)); break;
        case EngineObject::Kind::Extension: TestDb::exec(Sql(QStringLiteral("DROP EXTENSION ") + o.name)); break;
        // Triggers are dropped with the statement the dialect stores for each one, not with a
        // generic DROP.
        case EngineObject::Kind::Trigger: TestDb::exec(Sql(o.drop)); break;
        }
    }
    // Indexes of each of the catalogue's three index lists that came after the target version are
    // dropped.
    for (const IndexDef& i : schemaIndexes())
        if (i.since > version)
            TestDb::exec(Sql(QStringLiteral("DROP INDEX ") + QLatin1String(i.name)));
    for (const PrefixIndexDef& i : prefixIndexes())
        if (i.since > version)
            TestDb::exec(Sql(QStringLiteral("DROP INDEX ") + QLatin1String(i.name)));
    for (const LetterIndexDef& i : letterIndexes())
        if (i.since > version)
            TestDb::exec(Sql(QStringLiteral("DROP INDEX ") + QLatin1String(i.name)));
    // A table that did not exist at the version goes whole; otherwise only the columns added later
    // are dropped.
    for (const TableDef& t : schemaTables()) {
        if (t.work)
            continue;
        if (!tableInVersion(t, version)) {
            TestDb::exec(Sql(QStringLiteral("DROP TABLE ") + QLatin1String(t.name)));
            continue;
        }
        for (const ColumnDef& c : t.columns)
            if (c.since > version)
                TestDb::exec(Sql(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(QLatin1String(t.name), QLatin1String(c.name))));
    }
    // Afterwards the version table holds one row, the target version.
    TestDb::exec(Sql("DELETE FROM tarvo_schema"));
    TestDb::exec(Sql("INSERT INTO tarvo_schema (F_Version) VALUES (?)", {version}));
}

// The indexes of the live database that are not primary keys (lower case).
QStringList liveIndexes()
{
    // PostgreSQL: indexes that back a primary key constraint of the same name are left out.
    // SQLite: the automatic sqlite_autoindex_ ones are left out. On a failed query the list is
    // empty.
    const bool pg = TestDb::engine() == Engine::Postgres;
    QSqlQuery q;
    const Sql sql = pg ? Sql("SELECT i.indexname FROM pg_indexes i WHERE i.schemaname = 'public' AND NOT EXISTS "
                             "(SELECT 1 FROM pg_constraint c WHERE c.conname = i.indexname AND c.contype = 'p')")
                       : Sql("SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite_autoindex_%'");
    QStringList names;
    if (TestDb::db().query(sql, q))
        while (q.next())
            names << q.value(0).toString().toLower();
    // Lower case and sorted, so two lists compare equal regardless of the case or order in which
    // the engine reports them.
    names.sort();
    return names;
}

// The triggers of the live database, "name table" (lower case), and those of ours.
QStringList liveTriggers()
{
    QSqlQuery q;
    QStringList live;
    // On PostgreSQL, internal triggers (such as those behind foreign keys) are left out, so only
    // user-made triggers are listed.
    if (TestDb::db().query(TestDb::engine() == Engine::Postgres
                               ? Sql("SELECT t.tgname || ' ' || c.relname FROM pg_trigger t JOIN pg_class c "
                                     "ON c.oid = t.tgrelid WHERE NOT t.tgisinternal")
                               : Sql("SELECT name || ' ' || tbl_name FROM sqlite_master WHERE type = 'trigger'"),
                           q))
        while (q.next())
            live << q.value(0).toString().toLower();
    live.sort();
    return live;
}

QStringList ourTriggers()
{
    // The same "name table" form as liveTriggers, sorted, so the two lists can be compared
    // directly.
    QStringList ours;
    for (const EngineObject& t : TestDb::db().dialect().triggers())
        ours << t.name + u' ' + t.table;
    ours.sort();
    return ours;
}

} // namespace

// Every test starts from reset data with demo documents. Backup files go to m_dir, and each test
// removes its file before writing it.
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
    void hostileBackupIsRefused_data();
    void hostileBackupIsRefused();
    void restoreRemovesForeignObjects();
    void olderBackupIsUpgraded_data();
    void olderBackupIsUpgraded();
    void olderBackupTheUpgradeRefusesChangesNothing();
    void olderBackupWithForeignObjectsIsRefused_data();
    void olderBackupWithForeignObjectsIsRefused();
    void everyObjectOfAFreshDatabaseIsAllowed();
    void unmergedWalIsRestored();
    void restoreBesideWriters();
    void filesAreOwnerOnly();
    void backupReplacesOnlyWhenComplete();
    void backgroundBackupReportsItsFailure();
    void clearEmptiesOnlyTheTickedGroups_data();
    void clearEmptiesOnlyTheTickedGroups();
    void clearIsAllOrNothing();

private:
    // Made with the test object and removed with it, so the backup files of all tests share one
    // folder for the whole run.
    QTemporaryDir m_dir;
};

void TestBackup::initTestCase()
{
    // The schema is made once; init only resets the data.
    TestDb::fresh();
}

void TestBackup::init()
{
    TestDb::resetData();
    // 60 demo documents up to 2024-06-30 give depotD, t_goods and the other counted tables rows,
    // which several tests check before acting.
    DemoOptions o;
    o.documents = 60;
    o.endDate = QDate(2024, 6, 30);
    QString error;
    QVERIFY2(generateDemoData(TestDb::db(), o, nullptr, &error), qPrintable(error));
}

void TestBackup::restoreGivesBackTheBackup()
{
    // The file name is built from the folder and the date. It is removed first so the backup
    // cannot meet a file of an earlier run.
    const QString file = DataBackup::BackupFileName(m_dir.path(), QDate(2024, 7, 1));
    QFile::remove(file);
    QString error;
    QVERIFY2(DataBackup::Backup(TestDb::db(), file, &error), qPrintable(error));
    // Taken after the backup and before the changes: the restore must bring back exactly this.
    const QMap<QString, QString> before = fingerprint();
    QVERIFY(count("depotD") > 0 && count("t_goods") > 0);

    // Changes of every kind after the backup.
    TestDb::exec(Sql("delete from depotD where F_ID in (select F_ID from depotD order by F_ID limit 5)"));
    TestDb::exec(Sql("update t_goods set F_Name = ?", {QStringLiteral("改过")}));
    TestDb::exec(Sql("insert into t_client (F_Code, F_Name) values ('NEW', '新客户')"));
    // The changes are visible before the restore, so the equal comparison afterwards proves the
    // restore undid them.
    QVERIFY(fingerprint() != before);

    // migrate is the upgrade used for a backup of an older version; this backup is already at the
    // current version.
    QVERIFY2(DataBackup::Restore(TestDb::db(), file, DatabaseSetup::migrate, &error), qPrintable(error));
    // The restore leaves TestDb's own connection open and usable.
    QVERIFY(TestDb::db().isOpen());
    QCOMPARE(fingerprint(), before);
    // The connection works as before, work tables included, and new ids follow the restored ones.
    TestDb::exec(Sql("insert into tempCode (F_Code) values ('x')"));
    // New ids continue past the restored ones: if the largest F_ID is 120, the new id must be
    // above 120. A sequence left at its earlier value would fail this.
    const qint64 maxId = TestDb::scalar(Sql("select MAX(F_ID) from t_client")).toLongLong();
    const qint64 id = TestDb::db().insertReturningId(Sql("INSERT INTO t_client (F_Code, F_Name) VALUES ('N2', 'n2')"));
    QVERIFY2(id > maxId, qPrintable(TestDb::db().lastError()));
    if (TestDb::engine() == Engine::Sqlite) {
        // The replaced database is kept beside it.
        QVERIFY(QFileInfo::exists(TestDb::db().sqliteFile() + QStringLiteral(".before-restore")));
    }
}

// Each row names one way the file given to the restore is wrong; each must be refused with the
// database left as it was.
void TestBackup::damagedBackupIsRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("truncated") << "truncated";
    QTest::newRow("random-bytes") << "random";
    QTest::newRow("empty-file") << "empty";
    QTest::newRow("unrelated-sqlite-file") << "foreign";
    QTest::newRow("newer-schema-version") << "newer";
    // Without an upgrade at hand an older backup is refused as such; with one, a backup that claims
    // an older version while holding what later versions add is not what it claims to be.
    QTest::newRow("older-schema-version-without-upgrade") << "older";
    QTest::newRow("older-version-holding-later-indexes") << "older-claimed";
    QTest::newRow("missing-file") << "missing";
}

void TestBackup::damagedBackupIsRefused()
{
    QFETCH(QString, kind);
    // A good backup is made for every kind, and a bad file is derived from it. For "missing", the
    // bad file is never written.
    const QString good = QDir(m_dir.path()).filePath(QStringLiteral("good-%1.back").arg(kind));
    const QString bad = QDir(m_dir.path()).filePath(QStringLiteral("bad-%1.back").arg(kind));
    QFile::remove(good);
    QFile::remove(bad);
    QString error;
    // For "newer", a second row with a version above the current one is added, so the backup
    // carries a version this program does not have.
    if (kind == QLatin1String("newer"))
        TestDb::exec(Sql("insert into tarvo_schema (F_Version) values (?)", {kSchemaVersion + 1}));
    const bool older = kind.startsWith(QLatin1String("older"));
    // For both "older" kinds, the version row says 1 while the schema stays current, so the backup
    // also holds everything later versions added.
    if (older) {
        TestDb::exec(Sql("delete from tarvo_schema"));
        TestDb::exec(Sql("insert into tarvo_schema (F_Version) values (1)"));
    }
    QVERIFY2(DataBackup::Backup(TestDb::db(), good, &error), qPrintable(error));
    // The live version row is set back right after the backup, so only the copied bad file carries
    // the altered version.
    if (kind == QLatin1String("newer") || older) {
        TestDb::exec(Sql("delete from tarvo_schema"));
        TestDb::exec(Sql("insert into tarvo_schema (F_Version) values (?)", {kSchemaVersion}));
        QVERIFY(QFile::copy(good, bad));
    } else if (kind == QLatin1String("truncated")) {
        QFile f(good);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Only the first two thirds of the bytes are kept: a 300000-byte backup becomes 200000
        // bytes.
        writeFile(bad, f.read(f.size() * 2 / 3));
    } else if (kind == QLatin1String("random")) {
        QByteArray bytes(200000, Qt::Uninitialized);
        // A fixed seed gives the same bytes on every run, so a failure can be repeated.
        QRandomGenerator rng(7);
        for (char& b : bytes)
            b = char(rng.bounded(256));
        writeFile(bad, bytes);
    } else if (kind == QLatin1String("empty")) {
        writeFile(bad, QByteArray());
    } else if (kind == QLatin1String("foreign")) {
        // Makes a well-formed SQLite file with an unrelated table, named as the bad backup.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
        other.setDatabaseName(bad);
        QVERIFY(other.open());
        QSqlQuery(other).exec(QStringLiteral("create table notes (id integer, text text)"));
        QSqlQuery(other).exec(QStringLiteral("insert into notes values (1, 'hello')"));
        other.close();
        // The handle is emptied before removeDatabase, so no QSqlDatabase still refers to the
        // connection being removed.
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
    }
    // A row added after the backup: a restore that went through, even in part, would change the
    // fingerprint.
    TestDb::exec(Sql("insert into t_client (F_Code, F_Name) values ('AFTER', '备份之后')"));
    const QMap<QString, QString> before = fingerprint();

    error.clear();
    // Only "older" gets an empty SchemaUpgrade, so it is refused because no upgrade is at hand.
    // "older-claimed" gets migrate, so its refusal must come from what it holds.
    const SchemaUpgrade upgrade = kind == QLatin1String("older") ? SchemaUpgrade() : SchemaUpgrade(DatabaseSetup::migrate);
    QVERIFY(!DataBackup::Restore(TestDb::db(), bad, upgrade, &error));
    QVERIFY(!error.isEmpty());
    if (kind == QLatin1String("older-claimed")) // a unique index of version 2
        QVERIFY2(error.contains(QStringLiteral("ux_goods_code")), qPrintable(error));
    if (kind == QLatin1String("newer"))
        QVERIFY2(error.contains(QString::number(kSchemaVersion + 1)), qPrintable(error));
    if (kind == QLatin1String("older")) // says what is true: an older backup, not an old database
        QVERIFY2(error.contains(QStringLiteral("旧版本数据库的备份（版本 1")), qPrintable(error));
    QVERIFY(TestDb::db().isOpen());
    // A refused restore leaves every table as it was, including the row added after the backup.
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
        // A second session with the same settings, apart from TestDb's own connection.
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

        // The restore must succeed even though the second session holds a row lock inside an open
        // transaction.
        QVERIFY2(DataBackup::Restore(TestDb::db(), file, DatabaseSetup::migrate, &error), qPrintable(error));

        QSqlQuery after(second);
        QVERIFY(!after.exec(QStringLiteral("select count(*) from t_goods"))); // ended
        second.close();
    }
    // Called after the block closes, so second and its queries are gone before the connection is
    // removed.
    QSqlDatabase::removeDatabase(QStringLiteral("second"));
    // The restored data is in place for TestDb's own connection.
    QVERIFY(TestDb::scalar(Sql("select count(*) from t_goods")).toInt() > 0);
}

void TestBackup::hostileBackupIsRefused_data()
{
    // Besides the engine tag, each row gives statements run before the backup, statements that
    // undo them afterwards, and text the error must contain. Rows of the same name for the two
    // engines are told apart by the engine column.
    QTest::addColumn<QString>("engine"); // empty: both
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QStringList>("teardown");
    QTest::addColumn<QString>("named");
    // The trigger that deleted every client and renamed every operator at the next save.
    QTest::newRow("trigger") << "sqlite"
                             << QStringList{"CREATE TRIGGER evil_trigger AFTER INSERT ON depotM BEGIN "
                                            "DELETE FROM t_client; UPDATE OperList SET F_Name = 'x'; END"}
                             << QStringList{"DROP TRIGGER evil_trigger"} << "evil_trigger";
    QTest::newRow("trigger") << "postgres"
                             << QStringList{"CREATE FUNCTION evil_fn() RETURNS trigger LANGUAGE plpgsql AS "
                                            "$$BEGIN DELETE FROM t_client; UPDATE OperList SET F_Name = 'x'; RETURN NEW; END$$",
                                            "CREATE TRIGGER evil_trigger AFTER INSERT ON depotM FOR EACH ROW "
                                            "EXECUTE FUNCTION evil_fn()"}
                             << QStringList{"DROP TRIGGER evil_trigger ON depotM", "DROP FUNCTION evil_fn()"}
                             << "evil_trigger";
    // A trigger under the name of one of ours, doing something else (SQLite) or on another table.
    {
        // Takes the first of the dialect's triggers, drops it and makes one of the same name with
        // another body. The teardown recreates ours from ours.sql, so the check must look at
        // definitions, not only at names.
        const EngineObject ours = Dialect::forEngine(Engine::Sqlite).triggers().first();
        QTest::newRow("trigger-under-our-name")
            << "sqlite"
            << QStringList{ours.drop, QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON depotM BEGIN DELETE FROM t_client; END")
                                          .arg(ours.name)}
            << QStringList{ours.drop, ours.sql} << ours.name;
    }
    {
        // Here the trigger has our name but sits on t_client, another table, and calls a function
        // of its own.
        const EngineObject ours = Dialect::forEngine(Engine::Postgres).triggers().first();
        QTest::newRow("trigger-under-our-name")
            << "postgres"
            << QStringList{"CREATE FUNCTION evil_fn() RETURNS trigger LANGUAGE plpgsql AS "
                           "$$BEGIN DELETE FROM t_client; RETURN NEW; END$$",
                           QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON t_client FOR EACH ROW EXECUTE FUNCTION evil_fn()")
                               .arg(ours.name)}
            << QStringList{QStringLiteral("DROP TRIGGER %1 ON t_client").arg(ours.name), "DROP FUNCTION evil_fn()"}
            << ours.name;
    }
    // An empty engine runs the row on both engines.
    QTest::newRow("view") << "" << QStringList{"CREATE VIEW evil_view AS SELECT F_Code FROM t_client"}
                          << QStringList{"DROP VIEW evil_view"} << "evil_view";
    QTest::newRow("extra-table") << "" << QStringList{"CREATE TABLE evil_table (x integer)"}
                                 << QStringList{"DROP TABLE evil_table"} << "evil_table";
    QTest::newRow("extra-column") << "" << QStringList{"ALTER TABLE t_client ADD COLUMN evil_column integer"}
                                  << QStringList{"ALTER TABLE t_client DROP COLUMN evil_column"} << "evil_column";
    QTest::newRow("extra-index") << "" << QStringList{"CREATE INDEX evil_index ON t_client (F_Name, F_Code)"}
                                 << QStringList{"DROP INDEX evil_index"} << "evil_index";
    // A plain function that no trigger uses, for PostgreSQL only.
    QTest::newRow("function") << "postgres"
                              << QStringList{"CREATE FUNCTION evil_plain() RETURNS integer LANGUAGE sql AS 'SELECT 1'"}
                              << QStringList{"DROP FUNCTION evil_plain()"} << "evil_plain";
    // Amounts and quantities no money or quantity can be (another program wrote them): restored,
    // every report and save reading them would fail. Named by table, column and row.
    QTest::newRow("money-1e300") << "sqlite"
                                 << QStringList{"UPDATE depotD SET F_TotalPrice = 1e300 WHERE F_ID = (SELECT MIN(F_ID) FROM depotD)"}
                                 << QStringList{"UPDATE depotD SET F_TotalPrice = 0 WHERE F_TotalPrice > 1e20"}
                                 << "表 depotD 的列 F_TotalPrice（F_ID 为 ";
    QTest::newRow("money-text") << "sqlite"
                                << QStringList{"UPDATE t_client SET F_BegPrice = 'abc' WHERE F_ID = (SELECT MIN(F_ID) FROM t_client)"}
                                << QStringList{"UPDATE t_client SET F_BegPrice = 0 WHERE F_BegPrice = 'abc'"}
                                << "表 t_client 的列 F_BegPrice（F_ID 为 ";
    // numeric(19,4) takes neither 1e300 nor a text: the backup's column was another type.
    QTest::newRow("money-1e300") << "postgres"
                                 << QStringList{"ALTER TABLE depotD ALTER COLUMN F_TotalPrice TYPE double precision",
                                                "UPDATE depotD SET F_TotalPrice = 1e300 WHERE F_ID = (SELECT MIN(F_ID) FROM depotD)"}
                                 << QStringList{"UPDATE depotD SET F_TotalPrice = 0 WHERE F_TotalPrice > 1e20",
                                                "ALTER TABLE depotD ALTER COLUMN F_TotalPrice TYPE numeric(19,4)"}
                                 << "表 depotD 的列 F_TotalPrice（F_ID 为 ";
    QTest::newRow("money-nan") << "postgres"
                               << QStringList{"UPDATE t_client SET F_BegPrice = 'NaN' WHERE F_ID = (SELECT MIN(F_ID) FROM t_client)"}
                               << QStringList{"UPDATE t_client SET F_BegPrice = 0 WHERE F_BegPrice = 'NaN'"}
                               << "表 t_client 的列 F_BegPrice（F_ID 为 ";
    // 1e999 is beyond the range of a double, so SQLite stores an infinite value, which the
    // teardown's "> 1e20" also matches.
    QTest::newRow("quantity-infinity") << "sqlite"
                                       << QStringList{"UPDATE depotD SET F_Amount = 1e999 WHERE F_ID = (SELECT MIN(F_ID) FROM depotD)"}
                                       << QStringList{"UPDATE depotD SET F_Amount = 0 WHERE F_Amount > 1e20"}
                                       << "表 depotD 的列 F_Amount（F_ID 为 ";
    QTest::newRow("quantity-infinity") << "postgres"
                                       << QStringList{"UPDATE depotD SET F_Amount = 'Infinity' WHERE F_ID = (SELECT MIN(F_ID) FROM depotD)"}
                                       << QStringList{"UPDATE depotD SET F_Amount = 0 WHERE F_Amount > 1e20"}
                                       << "表 depotD 的列 F_Amount（F_ID 为 ";
    // Refreshed by a restore that runs the archive's SQL: the server would start a program.
    // The program reads what COPY writes to it: one that exits first makes the COPY fail with a
    // broken pipe now and then, and the fixture with it.
    QTest::newRow("materialized-view-running-a-program")
        << "postgres"
        << QStringList{"CREATE FUNCTION evil_run() RETURNS integer LANGUAGE plpgsql AS $$BEGIN "
                       "COPY (SELECT 1) TO PROGRAM 'cat >/dev/null; touch " + evilMarker() + "'; RETURN 1; END$$",
                       "CREATE MATERIALIZED VIEW evil_mv AS SELECT evil_run() AS x"}
        << QStringList{"DROP MATERIALIZED VIEW evil_mv", "DROP FUNCTION evil_run()"} << "evil_mv";
}

void TestBackup::hostileBackupIsRefused()
{
    QFETCH(QString, engine);
    QFETCH(QStringList, setup);
    QFETCH(QStringList, teardown);
    QFETCH(QString, named);
    // Rows of the other engine are skipped.
    if (!engine.isEmpty() && engine != TestDb::engineTag())
        QSKIP("a case of the other engine");
    // The data tag names the file; the two engine rows of the same tag never run in the same run.
    const QString file = QDir(m_dir.path()).filePath(QStringLiteral("hostile-%1.back").arg(QLatin1String(QTest::currentDataTag())));
    QFile::remove(file);
    for (const QString& statement : setup)
        TestDb::exec(Sql(statement));
    QString error;
    // The result is kept and checked only after the teardown, so the added objects are gone from
    // the live database even if the backup failed.
    const bool backedUp = DataBackup::Backup(TestDb::db(), file, &error);
    for (const QString& statement : teardown)
        TestDb::exec(Sql(statement));
    QVERIFY2(backedUp, qPrintable(error));
    // Removed before the restore, so a marker found afterwards can only have been written by this
    // restore.
    QFile::remove(evilMarker());
    TestDb::exec(Sql("insert into t_client (F_Code, F_Name) values ('AFTER', '备份之后')"));
    const QMap<QString, QString> before = fingerprint();

    error.clear();
    QVERIFY(!DataBackup::Restore(TestDb::db(), file, DatabaseSetup::migrate, &error));
    QVERIFY2(error.contains(named), qPrintable(error)); // the operator reads what is wrong
    QVERIFY(TestDb::db().isOpen());
    // Nothing from the backup reached the tables, and the row added after it is still there.
    QCOMPARE(fingerprint(), before);
    QVERIFY2(!QFileInfo::exists(evilMarker()), "the backup ran a program on the server");
}

void TestBackup::restoreRemovesForeignObjects()
{
    // Objects added by hand after a clean backup do not survive its restore: the database holds
    // exactly the program's schema afterwards.
    const QString file = QDir(m_dir.path()).filePath(QStringLiteral("clean.back"));
    QFile::remove(file);
    QString error;
    QVERIFY2(DataBackup::Backup(TestDb::db(), file, &error), qPrintable(error));
    const bool pg = TestDb::engine() == Engine::Postgres;
    TestDb::exec(Sql("CREATE VIEW evil_view AS SELECT F_Code FROM t_client"));
    TestDb::exec(Sql("CREATE TABLE evil_table (x integer)"));
    TestDb::exec(Sql("DROP INDEX ix_client_name")); // one of ours, lost
    // On PostgreSQL the trigger needs a function of its own.
    if (pg) {
        TestDb::exec(Sql("CREATE FUNCTION evil_fn() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN DELETE FROM t_client; RETURN NEW; END$$"));
        TestDb::exec(Sql("CREATE TRIGGER evil_trigger AFTER INSERT ON depotM FOR EACH ROW EXECUTE FUNCTION evil_fn()"));
    } else {
        TestDb::exec(Sql("CREATE TRIGGER evil_trigger AFTER INSERT ON depotM BEGIN DELETE FROM t_client; END"));
    }
    QVERIFY2(DataBackup::Restore(TestDb::db(), file, DatabaseSetup::migrate, &error), qPrintable(error));

    // Counts everything foreign: views, user triggers outside the month triggers' name prefix,
    // evil_fn and evil_table. The sum must be 0. The backslashes make the underscores in the
    // pattern match literally; SQLite needs an explicit ESCAPE clause for that.
    const Sql foreign = pg ? Sql("SELECT (SELECT COUNT(*) FROM pg_views WHERE schemaname = 'public') + "
                                 "(SELECT COUNT(*) FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid "
                                 " WHERE NOT t.tgisinternal AND t.tgname NOT LIKE 'tarvo\\_months\\_%') + "
                                 "(SELECT COUNT(*) FROM pg_proc WHERE proname = 'evil_fn') + "
                                 "(SELECT COUNT(*) FROM pg_tables WHERE tablename = 'evil_table')")
                           : Sql("SELECT COUNT(*) FROM sqlite_master WHERE type = 'view' OR name = 'evil_table' OR "
                                 "(type = 'trigger' AND name NOT LIKE 'tarvo\\_months\\_%' ESCAPE '\\')");
    QCOMPARE(TestDb::scalar(foreign).toInt(), 0);
    // Ours are there again, and at work: a line written by hand marks its month.
    for (const EngineObject& t : TestDb::db().dialect().triggers())
        QVERIFY2(TestDb::scalar(Sql(TestDb::db().dialect().triggerExistsSql(), {t.name})).toInt() == 1, qPrintable(t.name));
    const Sql index = pg ? Sql("SELECT COUNT(*) FROM pg_indexes WHERE indexname = 'ix_client_name'")
                         : Sql("SELECT COUNT(*) FROM sqlite_master WHERE name = 'ix_client_name'");
    // The index dropped by hand is back.
    QCOMPARE(TestDb::scalar(index).toInt(), 1);
    const qint64 clients = count("t_client");
    QVERIFY(clients > 0);
    // Emptied first, so exactly one row can come from the insert below.
    TestDb::exec(Sql("delete from salesMonthDirty"));
    // A sales-out header dated 2024-06-03: the trigger marks its month in salesMonthDirty, while
    // evil_trigger, had it survived, would have emptied t_client.
    Build::DocHeader(DocKind::SalesOut, "XSD-T").made(QDate(2024, 6, 3)).insert();
    QCOMPARE(count("t_client"), clients);
    QCOMPARE(count("salesMonthDirty"), qint64(1));
}

void TestBackup::olderBackupIsUpgraded_data()
{
    QTest::addColumn<int>("version");
    // One row per older version: with kSchemaVersion at 4 this gives version-1 to version-3.
    for (int v = 1; v < kSchemaVersion; ++v)
        QTest::addRow("version-%d", v) << v;
}

void TestBackup::olderBackupIsUpgraded()
{
    // A backup made by an earlier program comes back with its rows, at the current version, with
    // everything the later versions add.
    QFETCH(int, version);
    const QString file = QDir(m_dir.path()).filePath(QStringLiteral("older-%1.back").arg(version));
    QFile::remove(file);
    QMap<QString, QString> before = fingerprint();
    // The version table is left out because its row differs between the downgraded backup and the
    // restored current database.
    before.remove(QStringLiteral("tarvo_schema"));
    // Recorded at the current version, to be compared after the upgrade has made them again.
    const QStringList indexes = liveIndexes();
    QString error;
    {
        // The guard brings the live database back to the current version when the block ends, even
        // if a QVERIFY inside returns early, so later tests never meet the downgraded schema.
        auto upgradeAgain = qScopeGuard([] {
            QString why;
            QVERIFY2(DatabaseSetup::upgrade(TestDb::db(), &why), qPrintable(why));
        });
        downgradeTo(version);
        QVERIFY2(DataBackup::Backup(TestDb::db(), file, &error), qPrintable(error));
    }
    // The guard has run: the live database is at the current version again.
    QCOMPARE(DatabaseSetup::schemaVersion(TestDb::db()), kSchemaVersion);
    // Changes after the backup that the restore must undo.
    TestDb::exec(Sql("delete from depotD where F_ID in (select F_ID from depotD order by F_ID limit 3)"));
    TestDb::exec(Sql("insert into t_client (F_Code, F_Name) values ('AFTER', '备份之后')"));

    QVERIFY2(DataBackup::Restore(TestDb::db(), file, DatabaseSetup::migrate, &error), qPrintable(error));
    QCOMPARE(DatabaseSetup::schemaVersion(TestDb::db()), kSchemaVersion);
    QMap<QString, QString> after = fingerprint();
    after.remove(QStringLiteral("tarvo_schema"));
    QCOMPARE(after, before);
    QCOMPARE(liveIndexes(), indexes);
    QCOMPARE(liveTriggers(), ourTriggers()); // made by the upgrade where the backup had none
    // For each of the program's tables, the columns and their order after the upgrade match the
    // catalogue. WHERE 1 = 0 returns no rows, but the record still lists the columns.
    for (const QString& table : BackupContent::ownTables()) {
        QSqlQuery q;
        QVERIFY(TestDb::db().query(Sql(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table)), q));
        QStringList columns;
        for (int c = 0; c < q.record().count(); ++c)
            columns << q.record().fieldName(c).toLower();
        QCOMPARE(columns, BackupContent::ownColumns(table));
    }
    // Saving works on the result: identities moved on, unique codes kept.
    const qint64 maxId = TestDb::scalar(Sql("select MAX(F_ID) from t_client")).toLongLong();
    QVERIFY(TestDb::db().insertReturningId(Sql("INSERT INTO t_client (F_Code, F_Name) VALUES ('N2', 'n2')")) > maxId);
    // The smallest non-empty goods code, inserted again, must be refused: the unique index of the
    // later version exists after the upgrade.
    const QString code = TestDb::scalar(Sql("select MIN(F_Code) from t_goods where F_Code <> ''")).toString();
    QVERIFY(!TestDb::db().exec(Sql("INSERT INTO t_goods (F_Code, F_Name) VALUES (?, 'dup')", {code})));
}

void TestBackup::olderBackupTheUpgradeRefusesChangesNothing()
{
    // Version 2 made the codes unique: a version-1 backup holding one code twice is refused with
    // the upgrade's own words, and the database is left as it was.
    const QString file = QDir(m_dir.path()).filePath(QStringLiteral("older-duplicates.back"));
    QFile::remove(file);
    QString error;
    {
        // The DUP rows are removed before upgrading, as the unique codes of version 2 would refuse
        // them.
        auto upgradeAgain = qScopeGuard([] {
            TestDb::exec(Sql("DELETE FROM t_client WHERE F_Code = 'DUP'"));
            QString why;
            QVERIFY2(DatabaseSetup::upgrade(TestDb::db(), &why), qPrintable(why));
        });
        downgradeTo(1);
        // Two rows with the same code are accepted at version 1, which has no unique codes.
        TestDb::exec(Sql("INSERT INTO t_client (F_Code, F_Name) VALUES ('DUP', '一'), ('DUP', '二')"));
        QVERIFY2(DataBackup::Backup(TestDb::db(), file, &error), qPrintable(error));
    }
    // Taken after the guard has upgraded the live database, so this is the current state the
    // refused restore must keep.
    const QMap<QString, QString> before = fingerprint();
    const QStringList indexes = liveIndexes();

    error.clear();
    QVERIFY(!DataBackup::Restore(TestDb::db(), file, DatabaseSetup::migrate, &error));
    // The error names the repeated code with its count and the backup's version.
    QVERIFY2(error.contains(QStringLiteral("“DUP” × 2")) && error.contains(QStringLiteral("版本 1")), qPrintable(error));
    QVERIFY(TestDb::db().isOpen());
    QCOMPARE(fingerprint(), before);
    QCOMPARE(liveIndexes(), indexes);
}

void TestBackup::olderBackupWithForeignObjectsIsRefused_data()
{
    // Each row gives the version to go back to, one statement run before the backup, the one
    // undoing it, and the name the error must contain.
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("teardown");
    QTest::addColumn<QString>("named");
    QTest::newRow("view") << 1 << "CREATE VIEW evil_view AS SELECT F_Code FROM t_client" << "DROP VIEW evil_view"
                          << "evil_view";
    QTest::newRow("extra-column") << 2 << "ALTER TABLE t_client ADD COLUMN evil_column integer"
                                  << "ALTER TABLE t_client DROP COLUMN evil_column" << "evil_column";
    // Named as an index of ours that its version does not have yet, defined otherwise.
    QTest::newRow("index-of-a-later-version") << 3 << "CREATE INDEX ix_depotM_client_cover ON t_client (F_Name)"
                                              << "DROP INDEX ix_depotM_client_cover" << "ix_depotm_client_cover";
}

void TestBackup::olderBackupWithForeignObjectsIsRefused()
{
    QFETCH(int, version);
    QFETCH(QString, setup);
    QFETCH(QString, teardown);
    QFETCH(QString, named);
    const QString file = QDir(m_dir.path()).filePath(QStringLiteral("older-foreign-%1.back").arg(QLatin1String(QTest::currentDataTag())));
    QFile::remove(file);
    QString error;
    {
        // The teardown runs before the upgrade, so the upgrade does not meet the added object,
        // such as an index under a name it would make itself.
        auto upgradeAgain = qScopeGuard([&] {
            TestDb::exec(Sql(teardown));
            QString why;
            QVERIFY2(DatabaseSetup::upgrade(TestDb::db(), &why), qPrintable(why));
        });
        downgradeTo(version);
        // The foreign object is added at the older version, so it is part of the backup and not of
        // the current schema.
        TestDb::exec(Sql(setup));
        QVERIFY2(DataBackup::Backup(TestDb::db(), file, &error), qPrintable(error));
    }
    TestDb::exec(Sql("insert into t_client (F_Code, F_Name) values ('AFTER', '备份之后')"));
    const QMap<QString, QString> before = fingerprint();

    error.clear();
    QVERIFY(!DataBackup::Restore(TestDb::db(), file, DatabaseSetup::migrate, &error));
    // Compared ignoring case, as the engine may report the name in lower case.
    QVERIFY2(error.contains(named, Qt::CaseInsensitive), qPrintable(error));
    QCOMPARE(fingerprint(), before);
}

void TestBackup::everyObjectOfAFreshDatabaseIsAllowed()
{
    // What a new database of this version is made of is what a restore allows: every index and
    // engine object the live database holds is one the catalogue or the dialect lists, and its
    // backup passes the restore's check.
    const Dialect& d = TestDb::db().dialect();
    // The names the catalogue lists for this dialect, sorted like liveIndexes.
    QStringList listed = schemaIndexNames(d);
    listed.sort();
    QCOMPARE(liveIndexes(), listed);
    if (TestDb::engine() == Engine::Postgres) {
        QStringList objects, expected;
        QSqlQuery q;
        // Lists extensions other than plpgsql and the public functions that do not belong to an
        // extension. Functions are given with their argument types, so the dialect's function
        // names must be written in that form.
        QVERIFY(TestDb::db().query(Sql("SELECT 'extension ' || extname FROM pg_extension WHERE extname <> 'plpgsql' UNION ALL "
                                       "SELECT 'function ' || p.oid::regprocedure::text FROM pg_proc p "
                                       "JOIN pg_namespace n ON n.oid = p.pronamespace WHERE n.nspname = 'public' "
                                       "AND NOT EXISTS (SELECT 1 FROM pg_depend x WHERE x.objid = p.oid AND x.deptype = 'e')"),
                                   q));
        while (q.next())
            objects << q.value(0).toString().toLower();
        for (const EngineObject& o : d.engineObjects())
            if (o.kind == EngineObject::Kind::Extension || o.kind == EngineObject::Kind::Function)
                expected << (o.kind == EngineObject::Kind::Extension ? QStringLiteral("extension ") : QStringLiteral("function ")) + o.name;
        objects.sort();
        expected.sort();
        QCOMPARE(objects, expected);
    }
    // The triggers: ours, each on its table, and no other.
    QCOMPARE(liveTriggers(), ourTriggers());
    // The dialect lists six triggers.
    QCOMPARE(ourTriggers().size(), 6);
    const QString file = QDir(m_dir.path()).filePath(QStringLiteral("fresh.back"));
    QFile::remove(file);
    QString error;
    QVERIFY2(DataBackup::Backup(TestDb::db(), file, &error), qPrintable(error));
    StagedBackup staged;
    // The restore's staging step, called directly on the dialect, must accept the fresh backup and
    // report it at the current version.
    QVERIFY2(d.stageBackup(TestDb::settings(), TestDb::baseDir(), file, DatabaseSetup::migrate, &staged, &error),
             qPrintable(error));
    QCOMPARE(staged.backupVersion, kSchemaVersion);
}

void TestBackup::unmergedWalIsRestored()
{
    if (TestDb::engine() != Engine::Sqlite)
        QSKIP("a journal beside the file concerns SQLite");
    // A backup copied while a program had it open: its last rows are still in the -wal beside it.
    const QString source = QDir(m_dir.path()).filePath(QStringLiteral("wal-source.back"));
    const QString file = QDir(m_dir.path()).filePath(QStringLiteral("wal-copy.back"));
    // The -wal beside the copy is removed too, so one from an earlier run cannot add rows.
    for (const QString& f : {source, file, file + QStringLiteral("-wal")})
        QFile::remove(f);
    QString error;
    QVERIFY2(DataBackup::Backup(TestDb::db(), source, &error), qPrintable(error));
    {
        QSqlDatabase w = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("walwriter"));
        w.setDatabaseName(source);
        QVERIFY(w.open());
        QSqlQuery q(w);
        // With WAL mode and automatic checkpoints off, the inserted row stays in the -wal file and
        // does not reach the main file.
        QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode=WAL")));
        QVERIFY(q.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0")));
        QVERIFY(q.exec(QStringLiteral("insert into t_client (F_Code, F_Name) values ('WAL1', '只在日志中')")));
        QVERIFY(QFileInfo(source + QStringLiteral("-wal")).size() > 0);
        // Both files are copied while the connection is still open, so the copy's main file lacks
        // WAL1 and only its journal holds it.
        QVERIFY(QFile::copy(source, file));
        QVERIFY(QFile::copy(source + QStringLiteral("-wal"), file + QStringLiteral("-wal")));
        // The query is released before close, so the connection has no statement left when it
        // closes.
        q = QSqlQuery();
        w.close();
    }
    // Called after the block ends, once w is gone.
    QSqlDatabase::removeDatabase(QStringLiteral("walwriter"));

    QVERIFY2(DataBackup::Restore(TestDb::db(), file, DatabaseSetup::migrate, &error), qPrintable(error));
    // The row that only the journal held came through the restore.
    QCOMPARE(TestDb::scalar(Sql("select F_Name from t_client where F_Code = 'WAL1'")).toString(), QStringLiteral("只在日志中"));
    // SQLite's own check reports the restored file as whole.
    QCOMPARE(TestDb::scalar(Sql("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

void TestBackup::restoreBesideWriters()
{
    // Writers with connections of their own save all along while the database is restored three
    // times. A save that began after the last restore returned must be there; one that was done
    // before the last restore began must be gone; nothing else may appear, and no writer may meet
    // a damaged database.
    const QString file = QDir(m_dir.path()).filePath(QStringLiteral("writers.back"));
    QFile::remove(file);
    QString error;
    QVERIFY2(DataBackup::Backup(TestDb::db(), file, &error), qPrintable(error));
    // Atomics, because the writer threads read these counters while this thread changes them.
    constexpr int kRestores = 3, kWriters = 3;
    std::atomic<int> started{0}, finished{0};
    std::atomic<bool> stop{false};
    // One committed insert, with the restore counters read just before it started and just after
    // it committed.
    struct Save
    {
        QString code;
        int finishedBefore; // restores finished when the save began
        int startedAfter;   // restores begun when the save was done
    };
    // One list per writer, so no two threads ever write the same container.
    QList<Save> saves[kWriters];
    QStringList errors[kWriters];
    QList<QThread*> threads;
    const ConnectionSettings settings = TestDb::settings();
    const QString baseDir = TestDb::baseDir();
    for (int w = 0; w < kWriters; ++w) {
        threads << QThread::create([&, w] {
            // Each thread opens its own Database under its own connection name, since a Qt SQL
            // connection is used only from the thread that made it.
            Database db(settings, baseDir, QStringLiteral("writer-%1").arg(w));
            for (int n = 0; !stop; ++n) {
                // A failed open is recorded and tried again after 20 ms.
                if (!db.isOpen() && !db.open()) {
                    errors[w] << db.lastError();
                    QThread::msleep(20);
                    continue;
                }
                const QString code = QStringLiteral("W%1-%2").arg(w).arg(n);
                // Read before the transaction, while startedAfter is read after the commit. With
                // kRestores = 3, finishedBefore == 3 means the save began after the last restore
                // returned, and startedAfter < 3 means it was done before the last restore began.
                const int before = finished;
                bool done = false;
                {
                    // done is true only if the transaction started, the insert ran and the commit
                    // succeeded.
                    Transaction t(db);
                    done = t.started() &&
                           db.exec(Sql("insert into t_client (F_Code, F_Name) values (?, ?)", {code, code})) &&
                           t.commit();
                }
                if (done) {
                    saves[w] << Save{code, before, int(started)};
                } else {
                    errors[w] << db.lastError();
                    db.close(); // a server session ended by the restore: connect again
                }
                // A short pause, so writers keep saving without taking all the time.
                QThread::msleep(3);
            }
        });
        threads.last()->start();
    }
    // If a QVERIFY in the restore loop returns early, this stops and joins the writers, so no
    // thread outlives the locals it captures.
    auto joinWriters = qScopeGuard([&] {
        stop = true;
        for (QThread* t : threads) {
            t->wait();
            delete t;
        }
        threads.clear();
    });
    for (int r = 0; r < kRestores; ++r) {
        // The pause before each restore gives the writers time to commit between restores.
        QThread::msleep(150);
        ++started;
        const bool ok = DataBackup::Restore(TestDb::db(), file, DatabaseSetup::migrate, &error);
        ++finished;
        QVERIFY2(ok, qPrintable(error));
    }
    // Leaves time for saves that begin after the last restore, which the check below requires.
    QThread::msleep(200);
    // On the normal path the writers are joined here, so the guard is dismissed.
    joinWriters.dismiss();
    stop = true;
    for (QThread* t : threads) {
        t->wait();
        delete t;
    }

    if (TestDb::engine() == Engine::Sqlite)
        QCOMPARE(TestDb::scalar(Sql("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    // Codes starting with W are the writers' saves.
    QSet<QString> present;
    QSqlQuery q;
    QVERIFY(TestDb::db().query(Sql("select F_Code from t_client where F_Code like 'W%'"), q));
    while (q.next())
        present.insert(q.value(0).toString());
    int after = 0;
    QSet<QString> reported;
    for (int w = 0; w < kWriters; ++w) {
        for (const QString& e : errors[w]) {
            // No error may report a damaged database, whatever the engine.
            QVERIFY2(!e.contains(QLatin1String("malformed")) && !e.contains(QLatin1String("corrupt")), qPrintable(e));
            // SQLite writers wait for the restore's write lock; the server ends its sessions.
            QVERIFY2(TestDb::engine() == Engine::Postgres, qPrintable(e));
        }
        for (const Save& s : saves[w]) {
            reported.insert(s.code);
            // Began after the last restore returned, so it must be present.
            if (s.finishedBefore == kRestores) {
                ++after;
                QVERIFY2(present.contains(s.code), qPrintable(s.code + QStringLiteral(" saved after the restores is gone")));
            }
            // Done before the last restore began, so that restore must have removed it.
            if (s.startedAfter < kRestores)
                QVERIFY2(!present.contains(s.code), qPrintable(s.code + QStringLiteral(" outlived the restore")));
        }
    }
    QVERIFY2(after > 0, "no save after the last restore: the case proves nothing");
    // Every writer row present was reported as committed, so no unfinished save shows up.
    for (const QString& code : present)
        QVERIFY2(reported.contains(code), qPrintable(code + QStringLiteral(" was never reported saved")));
}

void TestBackup::filesAreOwnerOnly()
{
#ifdef Q_OS_WIN
    QSKIP("POSIX file modes");
#endif
    // The group and other bits; a backup file must have none of them.
    constexpr QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                          QFile::WriteOther | QFile::ExeOther;
    const QString file = QDir(m_dir.path()).filePath(QStringLiteral("modes.back"));
    QFile::remove(file);
    QString error;
    QVERIFY2(DataBackup::Backup(TestDb::db(), file, &error), qPrintable(error));
    QCOMPARE(QFile::permissions(file) & others, QFile::Permissions());
    // On SQLite the restore keeps the replaced file as ".before-restore", and that file must be
    // owner-only too.
    if (TestDb::engine() == Engine::Sqlite) {
        QVERIFY2(DataBackup::Restore(TestDb::db(), file, DatabaseSetup::migrate, &error), qPrintable(error));
        const QString kept = TestDb::db().sqliteFile() + QStringLiteral(".before-restore");
        QVERIFY(QFileInfo::exists(kept));
        QCOMPARE(QFile::permissions(kept) & others, QFile::Permissions());
    }
    // A file the owner opened to the group keeps that mode when a new backup replaces it.
    QVERIFY(QFile::setPermissions(file, QFile::permissions(file) | QFile::ReadGroup));
    QVERIFY2(DataBackup::Backup(TestDb::db(), file, &error), qPrintable(error));
    // Of the group and other bits, exactly the group read bit the owner set is kept.
    QCOMPARE(QFile::permissions(file) & others, QFile::Permissions(QFile::ReadGroup));
}

void TestBackup::backupReplacesOnlyWhenComplete()
{
    // A backup that fails leaves the earlier file of the same name as it was.
    const QString file = QDir(m_dir.path()).filePath(QStringLiteral("keep.back"));
    // A marker content of 14 bytes, so the size check later shows it was replaced.
    writeFile(file, "earlier backup");
    ConnectionSettings broken = TestDb::settings();
    // Settings naming a database that does not exist make the backup fail.
    broken.database = QStringLiteral("no_such_database_here");
    QString error;
    QVERIFY(!Dialect::forEngine(broken.engine).backup(broken, TestDb::baseDir(), file, 60000, &error));
    QVERIFY(!error.isEmpty());
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("earlier backup"));
    // A failed backup leaves no file with a ".part" suffix beside the target.
    QVERIFY(!QFileInfo::exists(file + QStringLiteral(".part")));
    f.close();
    // A complete one replaces it.
    QVERIFY2(DataBackup::Backup(TestDb::db(), file, &error), qPrintable(error));
    // More than 100 bytes, so the 14-byte earlier content is gone.
    QVERIFY(QFileInfo(file).size() > 100);
}

void TestBackup::backgroundBackupReportsItsFailure()
{
    ConnectionSettings broken = TestDb::settings();
    broken.database = QStringLiteral("no_such_database_here");
    BackgroundBackup job;
    // Each finished emission carries a success flag first and a message second.
    QSignalSpy done(&job, &BackgroundBackup::finished);
    const QString file = QDir(m_dir.path()).filePath(QStringLiteral("background.back"));
    // start returns true when the job is begun; its failure comes later, through the signal.
    QVERIFY(job.start(broken, TestDb::baseDir(), file, 60000));
    QVERIFY(done.wait(60000));
    QCOMPARE(done.first().at(0).toBool(), false);
    QVERIFY(!done.first().at(1).toString().isEmpty());
    // A failed background backup leaves no file.
    QVERIFY(!QFileInfo::exists(file));

    // The same job object runs again, and its second result is read with last().
    QVERIFY(job.start(TestDb::settings(), TestDb::baseDir(), file, 60000));
    QVERIFY(done.wait(60000));
    QCOMPARE(done.last().at(0).toBool(), true);
    QVERIFY(QFileInfo(file).size() > 100);
}

void TestBackup::clearEmptiesOnlyTheTickedGroups_data()
{
    // The DataClear group is passed as an int; -1 stands for nothing ticked. emptied lists the
    // keys of the counts that must be 0 afterwards.
    QTest::addColumn<int>("group");
    QTest::addColumn<QStringList>("emptied");
    using namespace DataClear;
    QTest::newRow("orders") << int(Orders) << QStringList{"ddDepotM", "ddDepotD"};
    // Sales outs and returns share depotM and depotD; the first are headers with F_flag -2 and
    // lines coded XSD, the second headers with F_flag 2 and lines coded XTD. Each group must leave
    // the other's rows.
    QTest::newRow("sales-out-leaves-returns") << int(SalesOut) << QStringList{"XSD"};
    QTest::newRow("returns-leave-sales-out") << int(Returns) << QStringList{"XTD"};
    QTest::newRow("receipts") << int(Receipts) << QStringList{"cashPayM", "cashPayD"};
    QTest::newRow("clients") << int(Clients) << QStringList{"t_client"};
    QTest::newRow("employees") << int(Employees) << QStringList{"t_employee"};
    // The goods group empties t_begDept as well.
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
        // Every counted set must have rows beforehand; otherwise an emptied table could not be
        // told from one that was already empty.
        QVERIFY2(before[it.key()] > 0, qPrintable(it.key()));
    }
    QList<DataClear::Group> groups;
    // -1 leaves the list empty: Clear with nothing ticked must succeed and change nothing.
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
    // The clients group comes first in the list, so its rows are already deleted when the goods
    // group fails; all of it must be undone.
    QVERIFY(!DataClear::Clear(TestDb::db(), {DataClear::Clients, DataClear::Goods}, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(count("t_client"), clients);
    QCOMPARE(count("t_goods"), goods);
    TestDb::fresh(); // the schema is whole again for the tests after this one
}

TARVO_DB_TEST_MAIN(TestBackup)
#include "tst_backup.moc"
