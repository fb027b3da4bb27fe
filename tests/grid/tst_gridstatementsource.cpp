// The state of reading a grid's statement on a worker (SQLite and PostgreSQL): an answer asked for a
// result, or an order, that is no longer the one read from is dropped when it comes.

#include "GridStatementSource.h"
#include "QueryWorker.h"
#include "TestDb.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Rows 1..n, F_No = x, without any table: the same statement on both engines.
Sql numbers(int n)
{
    return Sql(QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < ?) "
                              "SELECT x AS F_No, 'row ' || x AS F_Name FROM n ORDER BY x"),
               {n});
}

// Opens numbers(n) on the worker, read after its key F_No.
void open(GridStatementSource& source, QueryWorker& worker, int n)
{
    source.open(GridStatement(), nullptr, &worker, nullptr, [n](Database&, Sql* sql, GridQueryOptions* o, QString*) {
        *sql = numbers(n);
        o->keys = {QStringLiteral("F_No")};
        return true;
    }, false);
}

} // namespace

class TestGridStatementSource : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TestDb::fresh(); }
    void staleAnswersAreDropped_data();
    void staleAnswersAreDropped();
};

void TestGridStatementSource::staleAnswersAreDropped_data()
{
    // Over 100 rows read 10 at a time: `ask` is asked of the worker, `then` done before its answer
    // comes; rows, the first row's F_No and the signals once every answer has come.
    QTest::addColumn<QString>("ask");
    QTest::addColumn<QString>("then");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("appended");
    QTest::addColumn<int>("sums");
    QTest::newRow("block") << "fetch" << "" << 20 << 1 << 1 << 0;
    QTest::newRow("block-closed-meanwhile") << "fetch" << "close" << 0 << 0 << 0 << 0;
    QTest::newRow("block-asked-in-the-order-before") << "sort" << "fetch" << 10 << 100 << 0 << 0;
    QTest::newRow("sort") << "sort" << "" << 10 << 100 << 0 << 0;
    QTest::newRow("sort-closed-meanwhile") << "sort" << "close" << 0 << 0 << 0 << 0;
    QTest::newRow("totals") << "totals" << "" << 10 << 1 << 0 << 1;
    QTest::newRow("totals-closed-meanwhile") << "totals" << "close" << 0 << 0 << 0 << 0;
    QTest::newRow("query-replaced-by-another") << "open 7" << "open 3" << 3 << 1 << 0 << 0;
}

void TestGridStatementSource::staleAnswersAreDropped()
{
    QFETCH(QString, ask);
    QFETCH(QString, then);
    QFETCH(int, rows);
    QFETCH(int, first);
    QFETCH(int, appended);
    QFETCH(int, sums);

    QueryWorker worker(TestDb::settings(), TestDb::baseDir());
    int changing = 0;
    GridStatementSource source(changing);
    // What the model does: it shows every result opened.
    connect(&source, &GridStatementSource::opened, &source, &GridStatementSource::takeOpened);
    source.setFetchBlockSize(10);
    open(source, worker, 100);
    worker.wait();
    QCOMPARE(source.rows(), 10);

    QSignalSpy appends(&source, &GridStatementSource::rowsAppended);
    QSignalSpy resets(&source, &GridStatementSource::rowsReset);
    QSignalSpy opens(&source, &GridStatementSource::opened);
    QSignalSpy sumsRead(&source, &GridStatementSource::sumsRead);
    auto act = [&](const QString& what) {
        if (what == QLatin1String("fetch"))
            source.fetchMore();
        else if (what == QLatin1String("sort"))
            source.sort(0, Qt::DescendingOrder);
        else if (what == QLatin1String("totals"))
            source.startTotals({0}, {0});
        else if (what == QLatin1String("close"))
            source.close();
        else if (what.startsWith(QLatin1String("open ")))
            open(source, worker, what.mid(5).toInt());
    };
    act(ask);
    act(then);
    worker.wait();

    QCOMPARE(source.rows(), rows);
    QCOMPARE(rows > 0 ? source.value(0, 0).toInt() : 0, first);
    QCOMPARE(appends.count(), appended);
    QCOMPARE(resets.count(), ask == QLatin1String("sort") && then != QLatin1String("close") ? 1 : 0);
    QCOMPARE(opens.count(), ask.startsWith(QLatin1String("open")) ? 1 : 0);
    QCOMPARE(sumsRead.count(), sums);
    if (sums > 0) {
        QCOMPARE(sumsRead.at(0).at(0).value<QList<int>>(), QList<int>{0});
        QCOMPARE(sumsRead.at(0).at(1).toList().value(0).toInt(), 5050);
        QCOMPARE(source.totalRows(), 100);
    }
}

TARVO_DB_TEST_MAIN(TestGridStatementSource)

#include "tst_gridstatementsource.moc"
