// The sales totals per month beside the lines: after every kind of change (saves, an edit that moves
// a document to another month, deletions, a goods renamed, a restore, a clearing, lines written by
// another SQL client) they agree with the lines summed afresh; totals altered behind the program's
// back are found; two workstations cannot leave a month counted without a committed save; and the
// summaries read from them give the rows the lines give.

#include "AppState.h"
#include "Builders.h"
#include "DataBackup.h"
#include "DataClear.h"
#include "DatabaseSetup.h"
#include "DerivedTables.h"
#include "Dialect.h"
#include "Database.h"
#include "DocumentStore.h"
#include "GoodsCatalogue.h"
#include "Money.h"
#include "ReportCatalogue.h"
#include "ReportFixture.h"
#include "SalesMonths.h"
#include "TestDb.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

using Build::Administrator;

DocumentLine goodsLine(const QString& code, const QString& name, double amount, const char* price)
{
    DocumentLine l;
    l.goodCode = code;
    l.goodName = name;
    l.unit = QStringLiteral("个");
    l.amount = amount;
    l.price = Money::fromString(QLatin1String(price));
    l.rate = 1;
    l.total = LineAmount(amount, l.price, 1);
    return l;
}

Document doc(const QDate& day, const QList<DocumentLine>& lines)
{
    Document d;
    d.header.client = QStringLiteral("甲公司");
    d.header.depot = QStringLiteral("一部");
    d.header.empName = QStringLiteral("李四");
    d.header.makeDate = day;
    d.lines = lines;
    return d;
}

// The lines summed afresh here, independently of the statements that keep the table: per month,
// kind and goods (the five texts compared without regard to case, the smallest spelling shown), net
// quantity and amount in ten-thousandths. One "month|kind|code|name|type|spec|unit|qty|amount" each.
QStringList freshTotals()
{
    struct Group
    {
        QStringList spelling;
        QList<bool> seen;
        qint64 qty = 0, amount = 0;
    };
    QMap<QString, Group> groups;
    QSqlQuery q;
    if (!TestDb::db().query(Sql("select m.F_MakeDate, m.F_Flag, m.F_OperFlag, d.F_GoodCode, d.F_GoodName, d.F_Type, "
                                "d.F_Spec, d.F_Unit, d.F_Amount, d.F_TotalPrice from depotD d join depotM m "
                                "on d.F_Code = m.F_Code where m.F_Flag in (-2, 2) and m.F_MakeDate is not null"),
                            q))
        qFatal("%s", qPrintable(TestDb::db().lastError()));
    while (q.next()) {
        const QDate day = q.value(0).toDate();
        const int flag = q.value(1).toInt(), sign = q.value(2).toInt();
        QString key = day.toString(QStringLiteral("yyyy-MM")) + u'|' + QString::number(flag);
        for (int c = 3; c < 8; ++c)
            key += u'|' + (q.value(c).isNull() ? QStringLiteral("<null>") : q.value(c).toString().toLower());
        Group& g = groups[key];
        if (g.spelling.isEmpty()) {
            for (int c = 3; c < 8; ++c) {
                g.spelling << q.value(c).toString();
                g.seen << !q.value(c).isNull();
            }
        }
        for (int c = 3; c < 8; ++c)
            if (!q.value(c).isNull() && q.value(c).toString() < g.spelling[c - 3])
                g.spelling[c - 3] = q.value(c).toString();
        g.qty += std::llround(q.value(8).toDouble() * sign * 10000);
        g.amount += std::llround(Money::fromVariant(q.value(9)).toDouble() * sign * 10000);
    }
    QStringList out;
    for (auto it = groups.cbegin(); it != groups.cend(); ++it)
        out << it.key().section(u'|', 0, 1) + u'|' + it->spelling.join(u'|') + u'|' + QString::number(it->qty) + u'|'
                   + QString::number(it->amount);
    out.sort();
    return out;
}

QStringList storedTotals()
{
    QSqlQuery q;
    if (!TestDb::db().query(Sql("select F_Month, F_Flag, F_GoodCode, F_GoodName, F_Type, F_Spec, F_Unit, F_Amount, "
                                "F_Total from salesGoodsMonth"),
                            q))
        qFatal("%s", qPrintable(TestDb::db().lastError()));
    QStringList out;
    while (q.next()) {
        QStringList cells{q.value(0).toDate().toString(QStringLiteral("yyyy-MM")), q.value(1).toString()};
        for (int c = 2; c < 9; ++c)
            cells << q.value(c).toString();
        out << cells.join(u'|');
    }
    out.sort();
    return out;
}

QStringList markedMonths()
{
    QSqlQuery q;
    if (!TestDb::db().query(Sql("select F_Month from salesMonthDirty order by F_Month"), q))
        qFatal("%s", qPrintable(TestDb::db().lastError()));
    QStringList out;
    while (q.next())
        out << q.value(0).toDate().toString(QStringLiteral("yyyy-MM"));
    return out;
}

// The rows of a report, each "a|b|…" over all its fields.
QStringList reportRows(const QString& key, const QStringList& settings)
{
    const ReportDef* def = findReport(key);
    ReportRows rows;
    QString error;
    if (!def || !runReport(TestDb::db(), *def, ReportFixture::filter(settings), &rows, &error))
        qFatal("%s: %s", qPrintable(key), qPrintable(error));
    return ReportFixture::project(rows, rows.fieldNames());
}

} // namespace

class TestSalesMonths : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestDb::fresh(); }
    void init()
    {
        TestDb::resetData();
        for (const char* code : {"G1", "G2", "G3"})
            Build::Goods(QLatin1String(code), QStringLiteral("货品") + QLatin1String(code)).insert();
    }

    void keptThroughEveryChange();
    void plainSqlWritesCount_data();
    void plainSqlWritesCount();
    void alteredTotalsFound();
    void concurrentSaveKeepsMonthMarked();
    void summariesReadTheSameFromMonths_data();
    void summariesReadTheSameFromMonths();

private:
    QString save(DocKind kind, const Document& d)
    {
        Build::ClientOf(d.header.client);
        const DocResult r = DocumentStore(TestDb::db(), documentKind(kind)).save(d, Administrator());
        if (!r.ok)
            qFatal("save: %s %s", qPrintable(r.message), qPrintable(r.detail));
        return r.code;
    }
};

void TestSalesMonths::keptThroughEveryChange()
{
    auto agrees = [](const char* step) {
        QString error;
        QVERIFY2(SalesMonths::refresh(TestDb::db(), &error), qPrintable(error));
        QVERIFY2(markedMonths().isEmpty(), step);
        const QStringList fresh = freshTotals(), stored = storedTotals();
        if (fresh != stored)
            qWarning("%s\nfresh:\n%s\nstored:\n%s", step, qPrintable(fresh.join(u'\n')), qPrintable(stored.join(u'\n')));
        QVERIFY2(fresh == stored, step);
    };
    const QDate jan(2024, 1, 31), feb(2024, 2, 1), mar(2024, 3, 15);
    // Two spellings of one goods, fractions that add up exactly, a return.
    const QString a = save(DocKind::SalesOut, doc(jan, {goodsLine("G1", "苹果", 1.1, "0.3333"), goodsLine("g1", "苹果", 2, "10"),
                                                        goodsLine("G2", "梨", 3, "4")}));
    const QString b = save(DocKind::SalesOut, doc(feb, {goodsLine("G1", "苹果", 0.1, "12.3456")}));
    save(DocKind::SalesReturn, doc(feb, {goodsLine("G2", "梨", 1, "5")}));
    // An order's lines are elsewhere and count nowhere.
    save(DocKind::Order, doc(feb, {goodsLine("G3", "橙", 7, "1")}));
    QCOMPARE(markedMonths(), (QStringList{"2024-01", "2024-02"}));
    agrees("saves");

    // Moved from January to March: both months are marked by the edit alone.
    DocumentStore out(TestDb::db(), documentKind(DocKind::SalesOut));
    std::optional<Document> moved = out.load(a);
    QVERIFY(moved);
    moved->header.makeDate = mar;
    moved->lines.removeLast();
    QVERIFY(out.save(*moved, Administrator()).ok);
    QCOMPARE(markedMonths(), (QStringList{"2024-01", "2024-03"}));
    agrees("a date moved across months");

    QVERIFY(out.remove(b, Administrator()).ok);
    QCOMPARE(markedMonths(), QStringList{"2024-02"});
    agrees("a deletion");

    // A goods renamed: its lines take the new name, and the months they are in are summed again.
    GoodsCatalogue catalogue(TestDb::db());
    GoodsRecord g1;
    g1.id = TestDb::scalar(Sql("select F_ID from t_goods where F_Code = 'G1'")).toLongLong();
    g1.code = QStringLiteral("G1");
    g1.name = QStringLiteral("红苹果");
    g1.depot = QStringLiteral("一部");
    const GoodsSaveResult renamed = catalogue.save(g1, true, QStringLiteral("G1"), {});
    QVERIFY2(renamed.ok, qPrintable(renamed.message));
    QCOMPARE(markedMonths(), QStringList{"2024-03"});
    agrees("a goods renamed");

    // A restore makes the totals from the restored lines, whatever the table held before.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("months.back"));
    QString error;
    QVERIFY2(DataBackup::Backup(TestDb::db(), file, &error), qPrintable(error));
    save(DocKind::SalesOut, doc(feb, {goodsLine("G3", "橙", 5, "2")}));
    TestDb::exec(Sql("update salesGoodsMonth set F_Total = F_Total + 1"));
    QVERIFY2(DataBackup::Restore(TestDb::db(), file, DatabaseSetup::migrate, &error), qPrintable(error));
    QVERIFY(markedMonths().isEmpty());
    agrees("a restore");
    QVERIFY(!storedTotals().isEmpty());

    // Clearing the returns keeps the sales outs counted.
    QVERIFY2(DataClear::Clear(TestDb::db(), {DataClear::Returns}, &error), qPrintable(error));
    agrees("a clearing");
    QVERIFY(!storedTotals().isEmpty());
}

void TestSalesMonths::plainSqlWritesCount_data()
{
    // Two sales outs saved by the program (甲公司, 2024-01-15: G1 2 × 10, G2 1 × 5; 2024-02-20: G1 1 ×
    // 10), their months summed; then another SQL client writes the lines or headers.
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QStringList>("marked");
    QTest::newRow("insert-header-and-lines")
        << QStringList{"insert into depotM (F_Code, F_Flag, F_OperFlag, F_Client, F_MakeDate) "
                       "values ('XSD-P1', -2, 1, '甲公司', '2024-03-10')",
                       "insert into depotD (F_Code, F_GoodCode, F_GoodName, F_Unit, F_Amount, F_TotalPrice) "
                       "values ('XSD-P1', 'G1', '苹果', '个', 3, 30)"}
        << QStringList{"2024-03"};
    QTest::newRow("insert-line-into-saved-document")
        << QStringList{"insert into depotD (F_Code, F_GoodCode, F_GoodName, F_Unit, F_Amount, F_TotalPrice) "
                       "select F_Code, 'G3', '橙', '个', 4, 40 from depotM where F_MakeDate > '2024-02-01'"}
        << QStringList{"2024-02"};
    QTest::newRow("update-line-amount")
        << QStringList{"update depotD set F_Amount = 9, F_TotalPrice = 45 where F_GoodCode = 'G2'"} << QStringList{"2024-01"};
    QTest::newRow("rename-goods-on-lines")
        << QStringList{"update depotD set F_GoodName = '大苹果' where F_GoodCode = 'G1'"} << QStringList{"2024-01", "2024-02"};
    QTest::newRow("move-document-to-another-month")
        << QStringList{"update depotM set F_MakeDate = '2024-04-05' where F_MakeDate = '2024-02-20'"}
        << QStringList{"2024-02", "2024-04"};
    QTest::newRow("sale-made-a-return")
        << QStringList{"update depotM set F_Flag = 2, F_OperFlag = -1 where F_MakeDate = '2024-01-15'"} << QStringList{"2024-01"};
    QTest::newRow("delete-lines") << QStringList{"delete from depotD where F_GoodCode = 'G1'"}
                                  << QStringList{"2024-01", "2024-02"};
    QTest::newRow("delete-header-only") << QStringList{"delete from depotM where F_MakeDate = '2024-02-20'"}
                                        << QStringList{"2024-02"};
    // What the totals do not read changes nothing in them: no month to sum again.
    QTest::newRow("price-memo-check-mark-nothing")
        << QStringList{"update depotD set F_Price = 99, F_Mem = 'x', F_Rate = 0.5",
                       "update depotM set F_Mem = 'x', F_CheckFlag = 1, F_KPflag = 1"}
        << QStringList{};
}

void TestSalesMonths::plainSqlWritesCount()
{
    QFETCH(QStringList, statements);
    QFETCH(QStringList, marked);
    save(DocKind::SalesOut, doc({2024, 1, 15}, {goodsLine("G1", "苹果", 2, "10"), goodsLine("G2", "梨", 1, "5")}));
    save(DocKind::SalesOut, doc({2024, 2, 20}, {goodsLine("G1", "苹果", 1, "10")}));
    QString error;
    QVERIFY2(SalesMonths::refresh(TestDb::db(), &error), qPrintable(error));
    QVERIFY(markedMonths().isEmpty());
    // Another SQL client: its own connection, no program code.
    {
        Database other(TestDb::settings(), TestDb::baseDir(), QStringLiteral("another-client"));
        QVERIFY2(other.open(), qPrintable(other.lastError()));
        for (const QString& s : statements)
            QVERIFY2(other.exec(Sql(s)), qPrintable(other.lastError()));
    }
    QCOMPARE(markedMonths(), marked);
    // The goods summary, read from the month totals, says what the lines say.
    QCOMPARE(reportRows(QStringLiteral("xiaoshoutotal"), {}), reportRows(QStringLiteral("xiaoshoutotal"), {"client=公司"}));
    QCOMPARE(storedTotals(), freshTotals());
}

void TestSalesMonths::alteredTotalsFound()
{
    // Totals changed behind the program's back, or lines written while the marking was off, are
    // found month by month; a marked month is not (it is summed again before it is read).
    save(DocKind::SalesOut, doc({2024, 1, 15}, {goodsLine("G1", "苹果", 2, "10")}));
    save(DocKind::SalesOut, doc({2024, 3, 2}, {goodsLine("G2", "梨", 1, "5")}));
    QString error;
    QVERIFY2(SalesMonths::refresh(TestDb::db(), &error), qPrintable(error));
    QList<QDate> differing;
    QVERIFY2(SalesMonths::differingMonths(TestDb::db(), &differing, &error), qPrintable(error));
    QVERIFY(differing.isEmpty());

    TestDb::exec(Sql("update salesGoodsMonth set F_Total = F_Total + 1 where F_Month = ?", {QDate(2024, 3, 1)}));
    TestDb::exec(Sql("delete from salesGoodsMonth where F_Month = ?", {QDate(2024, 1, 1)}));
    differing.clear();
    QVERIFY(SalesMonths::differingMonths(TestDb::db(), &differing, &error));
    QCOMPARE(differing, (QList<QDate>{{2024, 1, 1}, {2024, 3, 1}}));

    // A line written with the triggers away (as a bulk write does before it rebuilds).
    QVERIFY(SalesMonths::rebuild(TestDb::db(), &error));
    for (const EngineObject& t : TestDb::db().dialect().triggers())
        TestDb::exec(Sql(t.drop));
    TestDb::exec(Sql("insert into depotD (F_Code, F_GoodCode, F_Amount, F_TotalPrice) "
                     "select F_Code, 'G3', 1, 1 from depotM where F_MakeDate = ?",
                     {QDate(2024, 3, 2)}));
    differing.clear();
    QVERIFY(SalesMonths::differingMonths(TestDb::db(), &differing, &error));
    QCOMPARE(differing, QList<QDate>{QDate(2024, 3, 1)});
    // Marked, it is left to the next summing.
    QVERIFY(SalesMonths::markMonths(TestDb::db(), {QDate(2024, 3, 1)}));
    differing.clear();
    QVERIFY(SalesMonths::differingMonths(TestDb::db(), &differing, &error));
    QVERIFY(differing.isEmpty());
    QVERIFY2(restartDerivedMarks(TestDb::db(), &error), qPrintable(error));
}

void TestSalesMonths::concurrentSaveKeepsMonthMarked()
{
    if (TestDb::engine() != Engine::Postgres)
        QSKIP("on SQLite one writer holds the file at a time: a save and a refresh cannot interleave");
    const QDate day(2024, 5, 10), may(2024, 5, 1);
    save(DocKind::SalesOut, doc(day, {goodsLine("G1", "苹果", 1, "1")}));
    QCOMPARE(markedMonths(), QStringList{"2024-05"});
    Database other(TestDb::settings(), TestDb::baseDir(), QStringLiteral("workstation-b"));
    QVERIFY2(other.open(), qPrintable(other.lastError()));
    QString error;

    // B, another program, writes a sales out with plain SQL while A sums the month. Not marked
    // before: B's mark is B's own until it commits, A finds nothing to sum, and B's commit leaves the
    // month marked.
    QVERIFY2(SalesMonths::refresh(TestDb::db(), &error), qPrintable(error));
    QVERIFY(markedMonths().isEmpty());
    {
        Transaction t(other);
        QVERIFY(t.started());
        Build::DocHeader(DocKind::SalesOut, "XSD-B1").operFlag(1).made(day).insert(&other);
        Build::DocLine(DocKind::SalesOut, "XSD-B1").goods("G2").amount(2).total(6).insert(&other);
        QVERIFY2(SalesMonths::refresh(TestDb::db(), &error), qPrintable(error));
        QVERIFY(t.commit());
    }
    QCOMPARE(markedMonths(), QStringList{"2024-05"});
    QVERIFY2(SalesMonths::refresh(TestDb::db(), &error), qPrintable(error));
    QCOMPARE(storedTotals(), freshTotals());

    // Marked before (a save of the program's): B's write holds the mark until B commits, so A's
    // refresh waits for B rather than clearing the mark under it (here it gives up after a moment),
    // and sums B's lines after.
    save(DocKind::SalesOut, doc(day, {goodsLine("G3", "橙", 1, "1")}));
    {
        Transaction t(other);
        QVERIFY(t.started());
        Build::DocLine(DocKind::SalesOut, "XSD-B1").goods("G2").amount(2).total(6).insert(&other);
        TestDb::exec(Sql("set lock_timeout = '300ms'"));
        QVERIFY(!SalesMonths::refresh(TestDb::db(), &error));
        TestDb::exec(Sql("reset lock_timeout"));
        QVERIFY(t.commit());
    }
    QCOMPARE(markedMonths(), QStringList{"2024-05"});
    QVERIFY2(SalesMonths::refresh(TestDb::db(), &error), qPrintable(error));
    QCOMPARE(storedTotals(), freshTotals());
    QVERIFY(storedTotals().join(u'\n').contains(QStringLiteral("|40000|120000"))); // G2: 2 + 2 for 6 + 6

    // A month marked by hand, held by B: the same.
    save(DocKind::SalesOut, doc(day, {goodsLine("G1", "苹果", 1, "1")}));
    {
        Transaction t(other);
        QVERIFY(t.started());
        QVERIFY(SalesMonths::markMonths(other, {may}));
        TestDb::exec(Sql("set lock_timeout = '300ms'"));
        QVERIFY(!SalesMonths::refresh(TestDb::db(), &error));
        TestDb::exec(Sql("reset lock_timeout"));
        QVERIFY(t.commit());
    }
    QCOMPARE(markedMonths(), QStringList{"2024-05"});
    QVERIFY2(SalesMonths::refresh(TestDb::db(), &error), qPrintable(error));
    QCOMPARE(storedTotals(), freshTotals());
}

void TestSalesMonths::summariesReadTheSameFromMonths_data()
{
    // Every document's client contains "公司": with that filter the summaries read the lines, without
    // it the whole months come from the totals and the days beside them from the lines.
    QTest::addColumn<QString>("report");
    QTest::addColumn<QStringList>("settings");
    const QStringList periods[] = {
        {},                                        // every month
        {"from=2024-02-01", "to=2024-02-29"},      // one whole month
        {"from=2024-01-15", "to=2024-03-10"},      // days before and after one whole month
        {"from=2024-01-31", "to=2024-04-01"},      // a day on each side of two whole months
        {"from=2024-02-10", "to=2024-02-20"},      // within one month: the lines alone
        {"from=2024-02-02"},                       // from a day on
        {"to=2024-02-28"},                         // up to a day
        {"from=2024-03-01", "to=2024-01-31"},      // ends before it starts
    };
    for (const QStringList& period : periods) {
        const QString name = period.isEmpty() ? QStringLiteral("all") : period.join(u' ');
        QTest::addRow("goods %s", qPrintable(name)) << "xiaoshoutotal" << period;
        QTest::addRow("goods code %s", qPrintable(name)) << "xiaoshoutotal" << (period + QStringList{"goods-code=g1"});
        QTest::addRow("goods name category %s", qPrintable(name))
            << "xiaoshoutotal" << (period + QStringList{"goods-name=果", "category=\\\\水果"});
        QTest::addRow("analysis %s", qPrintable(name)) << "xiaoshougoodfx" << period;
        QTest::addRow("analysis returns %s", qPrintable(name)) << "xiaoshougoodfx" << (period + QStringList{"kind=return"});
        QTest::addRow("analysis sales %s", qPrintable(name))
            << "xiaoshougoodfx" << (period + QStringList{"kind=out", "goods-code=G2"});
    }
}

void TestSalesMonths::summariesReadTheSameFromMonths()
{
    QFETCH(QString, report);
    QFETCH(QStringList, settings);
    const QString fruit = QStringLiteral("\\\\水果\\苹果");
    auto line = [&](const char* code, const char* name, double qty, const char* price) {
        DocumentLine l = goodsLine(QLatin1String(code), QString::fromUtf8(name), qty, price);
        l.type = fruit;
        return l;
    };
    save(DocKind::SalesOut, doc({2024, 1, 14}, {line("G1", "苹果", 1, "2.5")}));
    save(DocKind::SalesOut, doc({2024, 1, 31}, {line("g1", "苹果", 3, "1.1"), line("G2", "梨", 1, "4")}));
    save(DocKind::SalesOut, doc({2024, 2, 1}, {line("G1", "苹果", 0.5, "3.3333")}));
    save(DocKind::SalesReturn, doc({2024, 2, 15}, {line("G2", "梨", 1, "4")}));
    save(DocKind::SalesOut, doc({2024, 2, 29}, {line("G3", "橙", 2, "7")}));
    save(DocKind::SalesOut, doc({2024, 3, 31}, {line("G1", "苹果", 4, "2")}));
    save(DocKind::SalesReturn, doc({2024, 4, 1}, {line("G1", "苹果", 1, "2")}));
    save(DocKind::SalesOut, doc({2024, 4, 2}, {line("G2", "梨", 6, "1")}));
    const QStringList fromLines = reportRows(report, settings + QStringList{"client=公司"});
    QVERIFY(!markedMonths().isEmpty()); // the filtered summary read no month totals
    const QStringList fromMonths = reportRows(report, settings);
    QCOMPARE(fromMonths, fromLines);
}

TARVO_DB_TEST_MAIN(TestSalesMonths)
#include "tst_salesmonths.moc"
