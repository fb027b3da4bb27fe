// The worker with a connection of its own (SQLite and PostgreSQL): jobs in the order posted, a
// running statement stopped by the engine's own cancel with the connection usable afterwards, jobs
// queued before a cancel never run.

#include "Database.h"
#include "QueryWorker.h"
#include "TestDb.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <atomic>

namespace {

// Counts to a billion: minutes on either engine, unless stopped.
const Sql kEndless("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 1000000000) "
                   "SELECT COUNT(*) FROM n");

} // namespace

class TestQueryWorker : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TestDb::fresh(); }
    void cancelStopsTheStatementAndSkipsTheQueue();
};

void TestQueryWorker::cancelStopsTheStatementAndSkipsTheQueue()
{
    QueryWorker worker(TestDb::settings(), TestDb::baseDir());
    QStringList ran, done;
    auto note = [&done](const char* what) { return [&done, what](bool cancelled) { done << QString::fromLatin1(what) + (cancelled ? "-cancelled" : ""); }; };

    // A row left in the worker's own work table, for a later job.
    bool filled = false;
    worker.post([&](Database& db, const QueryWorker::Run&) {
        ran << QStringLiteral("fill");
        filled = db.exec(Sql("insert into tempBill(F_goodCode, F_type) values ('kept', 1)"));
    }, note("fill"));
    std::atomic<bool> started{false};
    bool stoppedByEngine = false;
    worker.post([&](Database& db, const QueryWorker::Run& run) {
        ran << QStringLiteral("endless");
        started = true;
        QSqlQuery q;
        const bool ok = db.query(kEndless, q, true) && q.next();
        stoppedByEngine = !ok && run.cancelled() && db.dialect().isCancellation(q.lastError());
    }, note("endless"));
    worker.post([&ran](Database&, const QueryWorker::Run&) { ran << QStringLiteral("queued"); }, note("queued"));
    QTRY_VERIFY(started);
    QTest::qWait(100); // well inside the statement
    worker.cancel();

    int kept = -1;
    worker.post([&](Database& db, const QueryWorker::Run&) {
        ran << QStringLiteral("after");
        kept = db.scalar(Sql("select count(*) from tempBill where F_goodCode = 'kept'")).toInt();
    }, note("after"));
    worker.wait();

    QVERIFY(filled);
    QVERIFY(stoppedByEngine);
    QCOMPARE(ran, (QStringList{"fill", "endless", "after"}));
    QCOMPARE(done, (QStringList{"fill", "endless-cancelled", "queued-cancelled", "after"}));
    QCOMPARE(kept, 1); // the same connection, usable after the cancel
    // The work table is the worker's own: the window's connection does not see the row.
    QCOMPARE(TestDb::scalar(Sql("select count(*) from tempBill where F_goodCode = 'kept'")).toInt(), 0);
}

TARVO_DB_TEST_MAIN(TestQueryWorker)
#include "tst_queryworker.moc"
