// A database is checked before it is used: a missing, foreign, damaged, older or newer one is
// refused with its reason, and a file that is not one of ours is never written to.

#include "Database.h"
#include "DatabaseSetup.h"
#include "Schema.h"
#include "TestDb.h"

#include <QCryptographicHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Returns the SHA-256 of the whole file, or an empty array when it cannot be opened. A missing
// file therefore hashes the same before and after, while a file created by an open would hash
// differently and fail the comparison.
QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// A database of our own with the given version recorded, through a connection of its own.
void setVersion(const ConnectionSettings& s, const QString& baseDir, int version)
{
    // A connection name of its own keeps this connection apart from the ones the test opens
    // afterwards. Upgrade mode is the mode that the versions rows expect to accept current and
    // older versions.
    Database db(s, baseDir, QStringLiteral("tst-dbcheck-version"));
    QVERIFY2(db.open(Database::OpenMode::Upgrade), qPrintable(db.lastError()));
    // Emptying the table first leaves exactly one version row, the one inserted next. The "none"
    // row stores 0, which must then be refused as NotOurs.
    QVERIFY(db.exec(Sql(QStringLiteral("DELETE FROM tarvo_schema"))));
    QVERIFY(db.exec(Sql(QStringLiteral("INSERT INTO tarvo_schema (F_Version) VALUES (?)"), {version})));
}

} // namespace

// Registers OpenFailure so it can be a data column and be fetched and compared by QtTest.
Q_DECLARE_METATYPE(OpenFailure)

class TestDbCheck : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void foreignFilesAreNeverWritten_data();
    void foreignFilesAreNeverWritten();
    void versions_data();
    void versions();
    void serverRefusals_data();
    void serverRefusals();

private:
    // Holds one SQLite file per data row. Each file is named after its data tag, so rows never see
    // another row's file.
    QTemporaryDir m_dir;
};

void TestDbCheck::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Gives the versions and server tests a freshly set-up test database to start from.
    TestDb::fresh();
}

void TestDbCheck::foreignFilesAreNeverWritten_data()
{
    QTest::addColumn<QByteArray>("content"); // "sqlite": a foreign SQLite database; "ours-damaged": ours, page 1 overwritten
    QTest::addColumn<OpenFailure>("failure");
    // A null array writes no file at all. The empty-file row's "" is non-null, so a zero-length
    // file is created and must be refused as NotOurs rather than Missing.
    QTest::newRow("missing") << QByteArray() << OpenFailure::Missing;
    QTest::newRow("empty-file") << QByteArray("") << OpenFailure::NotOurs;
    // Non-empty text that is not a database is expected as NotADatabase, unlike the empty file's
    // NotOurs.
    QTest::newRow("text-file") << QByteArray("客户名单\n张三,李四\n").append(QByteArray(5000, 'x')) << OpenFailure::NotADatabase;
    QTest::newRow("foreign-sqlite") << QByteArray("sqlite") << OpenFailure::NotOurs;
    QTest::newRow("ours-damaged") << QByteArray("ours-damaged") << OpenFailure::Damaged;
}

void TestDbCheck::foreignFilesAreNeverWritten()
{
    if (TestDb::engine() != Engine::Sqlite)
        QSKIP("files: SQLite only");
    QFETCH(QByteArray, content);
    QFETCH(OpenFailure, failure);
    ConnectionSettings s;
    s.engine = Engine::Sqlite;
    s.database = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".db"));
    // The file actually checked is the path sqliteFile resolves from the settings and the
    // directory.
    const QString file = s.sqliteFile(m_dir.path());
    if (content == "sqlite") {
        // Someone else's database, in the rollback-journal mode.
        {
            // A plain Qt SQLite connection, outside Database, so the file gets no tarvo_schema
            // table. The inner scope drops this handle before removeDatabase, which Qt expects so
            // that the connection is no longer in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tst-foreign"));
            db.setDatabaseName(file);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT)")));
            QVERIFY(q.exec(QStringLiteral("INSERT INTO notes (text) VALUES ('keep me')")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("tst-foreign"));
    } else if (content == "ours-damaged") {
        QString error;
        // Builds a genuine database of ours first, so that only the overwritten bytes make it
        // unusable.
        QVERIFY2(DatabaseSetup::install(s, m_dir.path(), true, &error), qPrintable(error));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Writes 4000 bytes of 0x5A starting at offset 100, leaving the first 100 bytes as they
        // were.
        f.seek(100); // past the file header: the schema's own page
        f.write(QByteArray(4000, '\x5A'));
        f.close();
    } else if (!content.isNull()) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
    }
    // Existence and hash are taken after setup, so the checks below prove that a refused open
    // neither created, removed nor altered the file.
    const bool existed = QFileInfo::exists(file);
    const QByteArray before = fileHash(file);

    Database db(s, m_dir.path(), QStringLiteral("tst-dbcheck"));
    QVERIFY(!db.open());
    QCOMPARE(db.openFailure(), failure);
    // The error text must begin with the failure's own description; anything after it is free.
    QVERIFY2(db.lastError().startsWith(Database::describe(failure)), qPrintable(db.lastError()));
    db.close();
    QCOMPARE(QFileInfo::exists(file), existed);
    // The hash of the whole file catches any write, even one that leaves the size unchanged.
    QCOMPARE(fileHash(file), before);
    if (content != "ours-damaged") // ours is in WAL mode already
        QVERIFY2(!QFileInfo::exists(file + QStringLiteral("-wal")), "not switched to WAL");
}

void TestDbCheck::versions_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("opensForUse");
    QTest::addColumn<bool>("opensForUpgrade");
    QTest::addColumn<OpenFailure>("failure");
    QTest::newRow("current") << kSchemaVersion << true << true << OpenFailure::None;
    QTest::newRow("older") << kSchemaVersion - 1 << false << true << OpenFailure::TooOld;
    QTest::newRow("newer") << kSchemaVersion + 1 << false << false << OpenFailure::TooNew;
    QTest::newRow("none") << 0 << false << false << OpenFailure::NotOurs;
}

void TestDbCheck::versions()
{
    QFETCH(int, version);
    QFETCH(bool, opensForUse);
    QFETCH(bool, opensForUpgrade);
    QFETCH(OpenFailure, failure);
    TestDb::fresh();
    const ConnectionSettings s = TestDb::settings();
    setVersion(s, TestDb::baseDir(), version);
    {
        Database db(s, TestDb::baseDir(), QStringLiteral("tst-dbcheck-use"));
        QCOMPARE(db.open(), opensForUse);
        QCOMPARE(db.openFailure(), failure);
        // Only the TooNew and TooOld rows check the wording of the error; the other rows check
        // only the open result and the failure.
        if (failure == OpenFailure::TooNew)
            QVERIFY2(db.lastError().contains(QStringLiteral("数据库版本较新，请升级本程序")), qPrintable(db.lastError()));
        if (failure == OpenFailure::TooOld)
            QVERIFY2(db.lastError().contains(QStringLiteral("VAduvad --upgrade")), qPrintable(db.lastError()));
    }
    Database db(s, TestDb::baseDir(), QStringLiteral("tst-dbcheck-upgrade"));
    // A second, separate open in Upgrade mode: the older version is accepted here although
    // ordinary use refused it, and the newer version and version 0 are still refused.
    QCOMPARE(db.open(Database::OpenMode::Upgrade), opensForUpgrade);
}

void TestDbCheck::serverRefusals_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<OpenFailure>("failure");
    QTest::newRow("database-missing") << "database" << OpenFailure::Missing;
    QTest::newRow("password-refused") << "password" << OpenFailure::LoginRefused;
    QTest::newRow("server-unreachable") << "port" << OpenFailure::Unreachable;
}

void TestDbCheck::serverRefusals()
{
    if (TestDb::engine() != Engine::Postgres)
        QSKIP("a server: PostgreSQL only");
    QFETCH(QString, change);
    QFETCH(OpenFailure, failure);
    ConnectionSettings s = TestDb::settings();
    // Exactly one setting is changed per row, so each refusal has a single cause.
    if (change == QLatin1String("database"))
        s.database = QStringLiteral("tarvo_no_such_database");
    else if (change == QLatin1String("password"))
        s.password = QStringLiteral("wrong-") + s.password;
    else
        s.port = 1; // nothing listens there
    Database db(s, TestDb::baseDir(), QStringLiteral("tst-dbcheck-server"));
    QVERIFY(!db.open());
    QCOMPARE(db.openFailure(), failure);
    // The password must not appear in the error. An empty password is exempt, because every string
    // contains the empty string.
    QVERIFY2(!db.lastError().contains(s.password) || s.password.isEmpty(), "the password is never shown");
}

TARVO_DB_TEST_MAIN(TestDbCheck)
#include "tst_dbcheck.moc"
