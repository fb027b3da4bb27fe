// A connection whose server session ends under the program: made again by the next statement
// outside a transaction (with empty work tables), never inside one, and a commit whose answer is
// lost is asked about instead of being written again. Sessions are ended from the server's side
// (pg_terminate_backend) or by a relay between program and server (ConnectionCutter); the server
// itself keeps running, so these tests run beside the others.

#include "AppState.h"
#include "Builders.h"
#include "ConnectionCutter.h"
#include "Database.h"
#include "DocumentSession.h"
#include "TestDb.h"

#include <QElapsedTimer>
#include <QThread>
#include <QtTest>
#include <memory>

namespace {

const QDate kDay(2024, 3, 5);

// QSKIP leaves the function it is written in: a macro, so that it is the test's.
#define SKIP_ON_SQLITE()                                                                                               \
    if (TestDb::engine() != Engine::Postgres)                                                                          \
    QSKIP("an embedded database has no server session to lose")

qint64 backendPid(Database& db)
{
    return db.scalar(Sql("SELECT pg_backend_pid()")).toLongLong();
}

// Ends the server session of pid and waits until it is gone.
void endSession(qint64 pid)
{
    QVERIFY(TestDb::scalar(Sql("SELECT pg_terminate_backend(?, 5000)", {pid})).toBool());
}

// Waits until the server has let go of the session pid (it ends it once it notices its client gone).
bool sessionGone(qint64 pid)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000) {
        if (TestDb::scalar(Sql("SELECT COUNT(*) FROM pg_stat_activity WHERE pid = ?", {pid})).toInt() == 0)
            return true;
        QThread::msleep(20);
    }
    return false;
}

int logRows(const QString& operation)
{
    return TestDb::scalar(Sql("SELECT COUNT(*) FROM LogRec WHERE F_OperType = ?", {operation})).toInt();
}

Sql logInsert(const QString& operation)
{
    return Sql("INSERT INTO LogRec (F_EmpName, F_OperType) VALUES (?, ?)", {QStringLiteral("测试"), operation});
}

// A connection of its own to the test database, opened as the program opens it, with what its
// observer was told.
struct Watched
{
    explicit Watched(const ConnectionSettings& s, const QString& name = QStringLiteral("tst-reconnect"))
        : db(s, TestDb::baseDir(), name)
    {
        db.setConnectionObserver([this](bool connected) { told << connected; });
    }
    Database db;
    QList<bool> told;
};

// The test database reached through the relay.
ConnectionSettings through(const ConnectionCutter& cutter)
{
    ConnectionSettings s = TestDb::settings();
    s.server = QStringLiteral("127.0.0.1");
    s.port = cutter.port();
    return s;
}

DocumentLine goodsLine(double amount)
{
    DocumentLine l;
    l.goodCode = QStringLiteral("G1");
    l.goodName = QStringLiteral("苹果");
    l.amount = amount;
    l.price = Money::fromUnits(100000);
    l.total = LineAmount(amount, l.price, 1);
    return l;
}

// The document of the session as the editor collects it: its header (code, dates) with what was typed.
Document salesOut(const DocumentSession& session, double amount)
{
    Document d = session.document();
    d.header.client = QStringLiteral("甲公司");
    d.header.depot = QStringLiteral("销售一部");
    d.lines = {goodsLine(amount)};
    return d;
}

} // namespace

Q_DECLARE_METATYPE(ConnectionCutter::AtCommit)

class TestReconnect : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TestDb::fresh(); }
    void init();

    void endedSessionIsMadeAgainByTheNextStatement_data();
    void endedSessionIsMadeAgainByTheNextStatement();
    void sessionEndedInsideATransactionFailsTheRestOfIt();
    void unreachableServerIsReportedAndTriedAgain();
    void commitWhoseAnswerIsLost_data();
    void commitWhoseAnswerIsLost();
    void documentSaveIsNeverStoredTwice_data();
    void documentSaveIsNeverStoredTwice();
};

void TestReconnect::init()
{
    TestDb::resetData();
}

void TestReconnect::endedSessionIsMadeAgainByTheNextStatement_data()
{
    QTest::addColumn<QString>("entry");
    for (const char* entry : {"exec", "query", "scalar", "rows", "insertRows", "transaction"})
        QTest::newRow(entry) << QString::fromLatin1(entry);
}

void TestReconnect::endedSessionIsMadeAgainByTheNextStatement()
{
    SKIP_ON_SQLITE();
    QFETCH(QString, entry);
    Watched w(TestDb::settings());
    Database& db = w.db;
    QVERIFY2(db.open(), qPrintable(db.lastError()));
    QVERIFY(db.exec(Sql("INSERT INTO tempCode (F_code) VALUES (?)", {QStringLiteral("old")})));
    const qint64 pid = backendPid(db);
    const quint64 serial = db.connectionSerial();
    endSession(pid);

    bool ok = false;
    if (entry == QLatin1String("exec")) {
        ok = db.exec(logInsert(entry));
    } else if (entry == QLatin1String("query")) {
        QSqlQuery q;
        ok = db.query(logInsert(entry).add(QStringLiteral(" RETURNING F_ID")), q) && q.next();
    } else if (entry == QLatin1String("scalar")) {
        db.scalar(logInsert(entry).add(QStringLiteral(" RETURNING F_ID")), &ok);
    } else if (entry == QLatin1String("rows")) {
        ok = db.rows(logInsert(entry).add(QStringLiteral(" RETURNING F_ID")), [](const QVariantList&) {});
    } else if (entry == QLatin1String("insertRows")) {
        ok = db.insertRows(QStringLiteral("LogRec"), {QStringLiteral("F_EmpName"), QStringLiteral("F_OperType")},
                           {{QStringLiteral("测试"), entry}});
    } else {
        Transaction t(db);
        ok = t.started() && db.exec(logInsert(entry)) && t.commit();
    }
    QVERIFY2(ok, qPrintable(db.lastError()));
    QCOMPARE(logRows(entry), 1); // run once, on the new session
    QVERIFY(backendPid(db) != pid);
    QCOMPARE(db.connectionSerial(), serial + 1);
    QVERIFY(!db.connectionLost());
    QCOMPARE(w.told, QList<bool>{true});
    // The new session has its work tables again, empty.
    QCOMPARE(db.scalar(Sql("SELECT COUNT(*) FROM tempCode")).toInt(), 0);
}

void TestReconnect::sessionEndedInsideATransactionFailsTheRestOfIt()
{
    SKIP_ON_SQLITE();
    Watched w(TestDb::settings());
    Database& db = w.db;
    QVERIFY2(db.open(), qPrintable(db.lastError()));
    const quint64 serial = db.connectionSerial();
    {
        Transaction t(db);
        QVERIFY(t.started());
        QVERIFY(db.exec(logInsert(QStringLiteral("first"))));
        endSession(backendPid(db));
        // The rest of the transaction does not run on a new session without its start.
        QVERIFY(!db.exec(logInsert(QStringLiteral("second"))));
        QVERIFY(db.connectionLost());
        QVERIFY(db.lastError().startsWith(DatabaseText::ConnectionLost));
        QVERIFY(!db.exec(logInsert(QStringLiteral("third"))));
        QCOMPARE(db.connectionSerial(), serial);
        QVERIFY(!t.commit());
        QVERIFY(!db.unconfirmedCommit()); // the commit was never sent: nothing stored, known
    }
    QCOMPARE(w.told, QList<bool>{false});
    // After it, the next statement connects again.
    QVERIFY2(db.exec(logInsert(QStringLiteral("after"))), qPrintable(db.lastError()));
    QCOMPARE(db.connectionSerial(), serial + 1);
    QCOMPARE(w.told, (QList<bool>{false, true}));
    for (const char* op : {"first", "second", "third"})
        QCOMPARE(logRows(QLatin1String(op)), 0);
    QCOMPARE(logRows(QStringLiteral("after")), 1);
}

void TestReconnect::unreachableServerIsReportedAndTriedAgain()
{
    SKIP_ON_SQLITE();
    ConnectionCutter cutter(quint16(TestDb::settings().pgPort()));
    QVERIFY(cutter.port() != 0);
    Watched w(through(cutter));
    Database& db = w.db;
    QVERIFY2(db.open(), qPrintable(db.lastError()));
    cutter.setRefusing(true);
    cutter.cutAll();
    // Each statement tries again, is refused at once, and says why in the operator's words.
    for (int i = 0; i < 2; ++i) {
        QVERIFY(!db.exec(logInsert(QStringLiteral("away"))));
        QVERIFY(db.connectionLost());
        QCOMPARE(DatabaseText::forFailure(db.lastError(), QString()), DatabaseText::ConnectionLost);
    }
    QCOMPARE(w.told, QList<bool>{false}); // told once, not per statement
    cutter.setRefusing(false);
    QVERIFY2(db.exec(logInsert(QStringLiteral("back"))), qPrintable(db.lastError()));
    QVERIFY(!db.connectionLost());
    QCOMPARE(w.told, (QList<bool>{false, true}));
    QCOMPARE(logRows(QStringLiteral("away")), 0);
    QCOMPARE(logRows(QStringLiteral("back")), 1);
}

void TestReconnect::commitWhoseAnswerIsLost_data()
{
    QTest::addColumn<ConnectionCutter::AtCommit>("cut");
    QTest::addColumn<bool>("serverAway"); // new connections refused when the commit fails
    QTest::addColumn<bool>("committed");  // what commit() answers
    QTest::addColumn<int>("stored");      // rows stored
    QTest::addColumn<bool>("unconfirmed");

    using C = ConnectionCutter::AtCommit;
    QTest::newRow("stored-answer-lost-asked-at-once") << C::LoseAnswer << false << true << 1 << false;
    QTest::newRow("stored-answer-lost-server-away") << C::LoseAnswer << true << false << 1 << true;
    QTest::newRow("commit-lost-server-away") << C::LoseCommit << true << false << 0 << true;
}

void TestReconnect::commitWhoseAnswerIsLost()
{
    SKIP_ON_SQLITE();
    QFETCH(ConnectionCutter::AtCommit, cut);
    QFETCH(bool, serverAway);
    QFETCH(bool, committed);
    QFETCH(int, stored);
    QFETCH(bool, unconfirmed);

    ConnectionCutter cutter(quint16(TestDb::settings().pgPort()));
    Watched w(through(cutter));
    Database& db = w.db;
    QVERIFY2(db.open(), qPrintable(db.lastError()));
    const qint64 pid = backendPid(db);
    {
        Transaction t(db);
        QVERIFY(t.started());
        QVERIFY(db.exec(logInsert(QStringLiteral("saved"))));
        cutter.setRefusing(serverAway);
        cutter.cutAtCommit(cut);
        QCOMPARE(t.commit(), committed);
    }
    QCOMPARE(cutter.cuts(), 1);
    QVERIFY(sessionGone(pid));
    QCOMPARE(logRows(QStringLiteral("saved")), stored);
    QCOMPARE(bool(db.unconfirmedCommit()), unconfirmed);
    if (!unconfirmed)
        return;
    // Not known while the server is away; once it is back, the answer is what the server did.
    const qint64 id = *db.unconfirmedCommit();
    QCOMPARE(db.commitOutcome(id), CommitOutcome::Unknown);
    cutter.setRefusing(false);
    QCOMPARE(db.commitOutcome(id), stored ? CommitOutcome::Stored : CommitOutcome::NotStored);
}

void TestReconnect::documentSaveIsNeverStoredTwice_data()
{
    QTest::addColumn<ConnectionCutter::AtCommit>("cut"); // Pass: the connection is lost before the save
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("storedMeanwhile");
    // What follows before the server is back for good: nothing; a save while it is away; 取消 and
    // another document; a save whose commit is lost again (the server away right after it).
    QTest::addColumn<QString>("then");

    using C = ConnectionCutter::AtCommit;
    const QString notSaved = DocText::ConnectionLostNotSaved, unknown = DocText::ConnectionLostUnconfirmed;
    QTest::newRow("lost-before-the-save") << C::Pass << notSaved << 0 << "";
    QTest::newRow("answer-lost") << C::LoseAnswer << unknown << 1 << "";
    QTest::newRow("answer-lost-saved-again-while-away") << C::LoseAnswer << unknown << 1 << "again-while-away";
    QTest::newRow("answer-lost-then-another-document") << C::LoseAnswer << unknown << 1 << "another-document";
    QTest::newRow("answer-lost-then-commit-lost") << C::LoseAnswer << unknown << 1 << "commit-lost-again";
    QTest::newRow("commit-lost") << C::LoseCommit << unknown << 0 << "";
    QTest::newRow("commit-lost-then-another-document") << C::LoseCommit << unknown << 0 << "another-document";
}

void TestReconnect::documentSaveIsNeverStoredTwice()
{
    SKIP_ON_SQLITE();
    QFETCH(ConnectionCutter::AtCommit, cut);
    QFETCH(QString, message);
    QFETCH(int, storedMeanwhile);
    QFETCH(QString, then);

    Build::Goods(QStringLiteral("G1"), QStringLiteral("苹果")).insert();
    Build::Client(QStringLiteral("K1"), QStringLiteral("甲公司")).insert();
    setFixedNow(QDateTime(kDay, QTime(9, 0)));
    ConnectionCutter cutter(quint16(TestDb::settings().pgPort()));
    Watched w(through(cutter));
    QVERIFY2(w.db.open(), qPrintable(w.db.lastError()));
    DocumentSession session(w.db, documentKind(DocKind::SalesOut));
    QVERIFY(session.loadDay(kDay));
    QVERIFY(session.beginNew(QStringLiteral("测试")).ok);
    const QString code = session.code();
    const DocumentKind& kind = documentKind(DocKind::SalesOut);
    auto headers = [&kind] { return TestDb::scalar(Sql(QStringLiteral("SELECT COUNT(*) FROM ") + kind.headerTable)).toInt(); };
    // The quantity stored: of every line, or of the document's.
    auto quantity = [&kind](const QString& ofCode = QString()) {
        Sql q(QStringLiteral("SELECT SUM(F_Amount) FROM ") + kind.lineTable);
        if (!ofCode.isEmpty())
            q.add(QStringLiteral(" WHERE F_Code = ?"), ofCode);
        return TestDb::scalar(q).toDouble();
    };

    qint64 pid = backendPid(w.db);
    cutter.setRefusing(true);
    if (cut == ConnectionCutter::AtCommit::Pass)
        cutter.cutAll();
    else
        cutter.cutAtCommit(cut);
    DocResult r = session.save(salesOut(session, 2), Build::Administrator());
    QVERIFY(!r.ok);
    QCOMPARE(r.failure, DocFailure::ConnectionLost);
    QCOMPARE(r.message, message);
    QCOMPARE(session.mode(), DocumentSession::Mode::New); // the editor keeps the document
    QVERIFY(sessionGone(pid));
    QCOMPARE(headers(), storedMeanwhile);

    if (then == QLatin1String("again-while-away")) {
        r = session.save(salesOut(session, 3), Build::Administrator());
        QCOMPARE(r.message, message);
        QCOMPARE(headers(), storedMeanwhile);
    } else if (then == QLatin1String("commit-lost-again")) {
        // Back long enough to learn the first save was stored; the save over it loses its commit.
        cutter.setRefusing(false);
        cutter.cutAtCommit(ConnectionCutter::AtCommit::LoseCommit, true);
        r = session.save(salesOut(session, 4), Build::Administrator());
        QCOMPARE(r.message, DocText::ConnectionLostUnconfirmed);
        QCOMPARE(headers(), 1);
        QCOMPARE(quantity(), 2.0);
        // The session that lost the commit must be gone before the server can say it was not
        // stored: none but the fixture's own is left (the relayed one cannot come back yet).
        QTRY_COMPARE(TestDb::scalar(Sql("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                                        "AND pid <> pg_backend_pid()"))
                         .toInt(),
                     0);
    }
    cutter.setRefusing(false);
    if (then == QLatin1String("another-document")) {
        // The first document is left as the server has it; the second is a document of its own.
        session.cancel();
        QVERIFY(session.beginNew(QStringLiteral("测试")).ok);
        r = session.save(salesOut(session, 9), Build::Administrator());
        QVERIFY2(r.ok, qPrintable(r.message + QLatin1Char('\n') + r.detail));
        QCOMPARE(headers(), storedMeanwhile + 1);
        QCOMPARE(quantity(), 9.0 + 2.0 * storedMeanwhile);
        setFixedNow(QDateTime());
        return;
    }
    // Back: saved once more (with a changed quantity), it is stored once, under its code.
    r = session.save(salesOut(session, 5), Build::Administrator());
    QVERIFY2(r.ok, qPrintable(r.message + QLatin1Char('\n') + r.detail));
    QCOMPARE(r.code, code);
    QCOMPARE(headers(), 1);
    QCOMPARE(quantity(code), 5.0);
    QCOMPARE(quantity(), 5.0);
    QVERIFY(session.isBrowsing());
    setFixedNow(QDateTime());
}

TARVO_DB_TEST_MAIN(TestReconnect)
#include "tst_reconnect.moc"
