#include "GridPageCache.h"
#include "GridPageSource.h"

#include <QtTest>

Q_DECLARE_METATYPE(GridPageCache::Placed)

// The page cache against a simulated result whose row i has the value and the order key i: every
// page read where the cache plans it must land on its own rows.
class TestGridPageCache : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void plans_data();
    void plans();
    void fillsInAnyOrder_data();
    void fillsInAnyOrder();
    void answers_data();
    void answers();
    void oneViewRequestAtATime();

private:
    // A cache holding rows 0…head-1 in order of a result of `total` rows, the rest not read yet.
    static void open(GridPageCache& cache, int head, int total);
    // The rows the server sends for plan over a result of `total` rows (fewer when it has fewer).
    static GridBlock serve(const GridPageCache::Plan& plan, int total);
};

void TestGridPageCache::open(GridPageCache& cache, int head, int total)
{
    cache.reset(1);
    GridRowStore rows(1);
    for (int i = 0; i < head; ++i)
        rows.append(QVariantList{i});
    cache.appendHead(std::move(rows), head > 0 ? QVariantList{head - 1} : QVariantList());
    cache.openGap(total);
}

GridBlock TestGridPageCache::serve(const GridPageCache::Plan& plan, int total)
{
    GridBlock b;
    b.ok = true;
    b.rows.reset(1);
    QList<int> read;
    if (!plan.reverse) {
        const int from = (plan.after.isEmpty() ? 0 : plan.after.at(0).toInt() + 1) + int(plan.skip);
        for (int i = from; i < total && read.size() < plan.want; ++i)
            read << i;
    } else {
        const int from = (plan.after.isEmpty() ? total - 1 : plan.after.at(0).toInt() - 1) - int(plan.skip);
        for (int i = from; i >= 0 && read.size() < plan.want; --i)
            read << i;
    }
    for (int i : read)
        b.rows.append(QVariantList{i});
    if (!read.isEmpty()) {
        b.firstKey = {read.first()};
        b.lastKey = {read.last()};
    }
    b.atEnd = read.size() < plan.want;
    return b;
}

// Hits need no read; a miss is read next to what is held when it is near, else from the nearer
// side, skipping the rows between.
void TestGridPageCache::plans_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("held");
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<int>("skip");
    // head 100 of 1000 rows, a page of 64 placed at the end beforehand (936…999)
    QTest::newRow("hit-head") << 50 << true << 0 << false << 0;
    QTest::newRow("hit-page") << 950 << true << 0 << false << 0;
    QTest::newRow("miss-next-to-head") << 120 << false << 100 << false << 0;
    QTest::newRow("miss-next-to-page") << 930 << false << 872 << true << 0;
    QTest::newRow("miss-nearer-head") << 300 << false << 268 << false << 168;
    QTest::newRow("miss-nearer-page") << 800 << false << 768 << true << 104;
    QTest::newRow("beyond-count") << 1000 << true << 0 << false << 0;
}

void TestGridPageCache::plans()
{
    QFETCH(int, row);
    QFETCH(bool, held);
    QFETCH(int, start);
    QFETCH(bool, reverse);
    QFETCH(int, skip);
    GridPageCache cache;
    open(cache, 100, 1000);
    const auto last = cache.need(999, 64);
    QVERIFY(last);
    GridBlock lastRows = serve(last->plan, 1000);
    QCOMPARE(cache.place(*last, lastRows, true), GridPageCache::Placed::Done);

    const auto ask = cache.need(row, 64);
    QCOMPARE(!ask, held);
    QCOMPARE(cache.holds(row), held && row < 1000);
    if (held)
        return;
    QCOMPARE(ask->plan.start, start);
    QCOMPARE(ask->plan.want, 64);
    QCOMPARE(ask->plan.reverse, reverse);
    QCOMPARE(ask->plan.skip, qint64(skip));
    GridBlock b = serve(ask->plan, 1000);
    QCOMPARE(cache.place(*ask, b, true), GridPageCache::Placed::Done);
    for (int r = start; r < start + 64; ++r)
        QCOMPARE(cache.value(r, 0).toInt(), r);
}

// Pages asked in any order land on their rows, join what they touch, read no row twice, and once
// the gap is closed the rows are one run in order again.
void TestGridPageCache::fillsInAnyOrder_data()
{
    QTest::addColumn<int>("head");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("pageRows");
    QTest::addColumn<QList<int>>("order");
    QTest::newRow("end-then-start") << 100 << 1000 << 64 << QList<int>{999, 100, 500, 163};
    QTest::newRow("middle-outwards") << 10 << 300 << 32 << QList<int>{150, 140, 160, 299, 11};
    QTest::newRow("gap-smaller-than-page") << 100 << 120 << 64 << QList<int>{110};
    QTest::newRow("pages-between-pages") << 50 << 200 << 25 << QList<int>{199, 100, 75, 125, 150, 60, 174};
    QTest::newRow("nothing-read-in-order") << 0 << 90 << 16 << QList<int>{45, 89, 0};
}

void TestGridPageCache::fillsInAnyOrder()
{
    QFETCH(int, head);
    QFETCH(int, total);
    QFETCH(int, pageRows);
    QFETCH(QList<int>, order);
    GridPageCache cache;
    open(cache, head, total);
    QVERIFY(cache.sparse());
    QCOMPARE(cache.rows(), total);
    int served = 0;
    auto readFor = [&](int row) {
        const auto ask = cache.need(row, pageRows);
        QVERIFY(ask);
        QVERIFY(ask->plan.want <= pageRows);
        GridBlock b = serve(ask->plan, total);
        served += b.rows.rowCount();
        QCOMPARE(cache.place(*ask, b, true), GridPageCache::Placed::Done);
        QVERIFY(cache.holds(row));
    };
    for (int row : order) {
        if (!cache.holds(row)) // a page read before may hold it
            readFor(row);
        for (int r = 0; r < total; ++r)
            if (cache.holds(r))
                QCOMPARE(cache.value(r, 0).toInt(), r);
    }
    for (int r = 0; r < total; ++r)
        if (!cache.holds(r))
            readFor(r);
    QCOMPARE(served, total - head);
    QVERIFY(!cache.sparse());
    QCOMPARE(cache.headRows(), total);
    for (int r = 0; r < total; ++r)
        QCOMPARE(cache.head().value(r, 0).toInt(), r);
    QCOMPARE(cache.lastKey(), QVariantList{total - 1});
}

// What becomes of an answer, by what happened while its read was out.
void TestGridPageCache::answers_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<GridPageCache::Placed>("placed");
    QTest::addColumn<bool>("held");
    QTest::newRow("placed") << "" << true << GridPageCache::Placed::Done << true;
    // A failed read leaves its rows empty but held: the view does not ask for them with every paint.
    QTest::newRow("failed-read") << "" << false << GridPageCache::Placed::Done << true;
    QTest::newRow("reset-while-out") << "reset" << true << GridPageCache::Placed::Stale << false;
    // Every row read in one go meanwhile: the answer is not needed any more.
    QTest::newRow("gap-closed-while-out") << "close" << true << GridPageCache::Placed::Stale << true;
    QTest::newRow("same-page-placed-meanwhile") << "same" << true << GridPageCache::Placed::Held << true;
    // The last page placed meanwhile makes the end of the gap nearer: the row is read from there now.
    QTest::newRow("other-page-placed-meanwhile") << "other" << true << GridPageCache::Placed::Moved << false;
}

void TestGridPageCache::answers()
{
    QFETCH(QString, meanwhile);
    QFETCH(bool, ok);
    QFETCH(GridPageCache::Placed, placed);
    QFETCH(bool, held);
    const int row = 530;
    GridPageCache cache;
    open(cache, 100, 1000);
    const auto ask = cache.need(row, 64);
    QVERIFY(ask);
    GridBlock b = serve(ask->plan, 1000);
    if (meanwhile == QLatin1String("reset")) {
        open(cache, 100, 1000); // a new source of the same shape: the old answer must not show in it
    } else if (meanwhile == QLatin1String("close")) {
        GridRowStore rest(1);
        for (int i = 100; i < 1000; ++i)
            rest.append(QVariantList{i});
        cache.fillGap(std::move(rest), {999});
    } else if (meanwhile == QLatin1String("same") || meanwhile == QLatin1String("other")) {
        const auto first = cache.need(meanwhile == QLatin1String("same") ? row : 999, 64);
        GridBlock firstRows = serve(first->plan, 1000);
        QCOMPARE(cache.place(*first, firstRows, true), GridPageCache::Placed::Done);
    }
    QCOMPARE(cache.place(*ask, b, ok), placed);
    QCOMPARE(cache.holds(row), held);
    if (held && ok)
        QCOMPARE(cache.value(row, 0).toInt(), row);
    if (held && !ok) {
        QVERIFY(cache.value(row, 0).isNull());
        QVERIFY(!cache.need(row, 64));
    }
}

// The view asks one page at a time; a read the model waits for may go meanwhile, and a reset frees
// the view to ask again without the old answer landing in the new rows.
void TestGridPageCache::oneViewRequestAtATime()
{
    GridPageCache cache;
    open(cache, 100, 1000);
    const auto first = cache.request(120, 64);
    QVERIFY(first);
    QVERIFY(cache.requesting());
    QVERIFY(!cache.request(800, 64));
    const auto waited = cache.need(800, 64);
    QVERIFY(waited);
    GridBlock waitedRows = serve(waited->plan, 1000);
    QCOMPARE(cache.place(*waited, waitedRows, true), GridPageCache::Placed::Done);
    QVERIFY(cache.requesting()); // that read was not the view's

    GridBlock firstRows = serve(first->plan, 1000);
    QCOMPARE(cache.place(*first, firstRows, true), GridPageCache::Placed::Done);
    QVERIFY(!cache.requesting());

    const auto second = cache.request(300, 64);
    QVERIFY(second);
    open(cache, 100, 1000);
    QVERIFY(!cache.requesting());
    const auto third = cache.request(300, 64);
    QVERIFY(third);
    GridBlock secondRows = serve(second->plan, 1000);
    QCOMPARE(cache.place(*second, secondRows, true), GridPageCache::Placed::Stale);
    QVERIFY(cache.requesting()); // the stale answer does not end the request made since
    QVERIFY(!cache.holds(300));
}

QTEST_GUILESS_MAIN(TestGridPageCache)
#include "tst_gridpagecache.moc"
