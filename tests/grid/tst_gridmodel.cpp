// The grid's table model over statements (SQLite and PostgreSQL) and over rows held in memory.

#include "DataDm.h"
#include "GridFormat.h"
#include "GridModel.h"
#include "GridTotalsRunner.h"
#include "GridPageSource.h"
#include "Messages.h"
#include "QueryWorker.h"
#include "Schema.h"
#include "TestDb.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>
#include <optional>

namespace {

// Rows 1..n with a text and a money-like value, without any table: the same statement on both engines.
Sql numbers(int n)
{
    // The bound n keeps the statement the same on both engines. F_Price is x × 0.25, so over 1..n
    // the sums are n(n+1)/2 for F_No and n(n+1)/8 for F_Price: for n = 1,000,000 that gives
    // 500,000,500,000 and 125,000,125,000, the footers millionRowsOpenWithoutReadingThem expects.
    return Sql(QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < ?) "
                              "SELECT x AS F_No, 'row ' || x AS F_Name, x * 0.25 AS F_Price FROM n ORDER BY x"),
               {n});
}

// Two sum footers, one with a money format on an integer column and one with none, plus a fixed
// text footer in between.
GridColumns numberColumns()
{
    GridColumn no{QStringLiteral("F_No"), QStringLiteral("序号")};
    no.footerType = FooterType::Sum;
    no.displayFormat = QStringLiteral("￥,0.00");
    GridColumn name{QStringLiteral("F_Name"), QStringLiteral("名称")};
    name.footerType = FooterType::Text;
    name.footerValue = QStringLiteral("合计");
    GridColumn price{QStringLiteral("F_Price"), QStringLiteral("单价")};
    price.footerType = FooterType::Sum;
    return {no, name, price};
}

// Reads only the rows the model holds at the moment; rowCount grows with each fetchMore.
QList<int> column0(const GridModel& m)
{
    QList<int> v;
    for (int r = 0; r < m.rowCount(); ++r)
        v << m.value(r, 0).toInt();
    return v;
}

} // namespace

// Each test gets a fresh data set, the goods code index restored, and a scripted message service
// that cleanup swaps back out.
class TestGridModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void modelTester_data();
    void modelTester();
    void millionRowsOpenWithoutReadingThem();
    void readingContinuesAfterOtherStatements();
    void footerSums_data();
    void footerSums();
    void sortOrder_data();
    void sortOrder();
    void filterKeepsOrderAndFollowsIntoFooters();
    void failedStatementLeavesModelClosed();
    void sumFooterOnATextColumnIsLeftEmpty();
    void editingMemoryRows();
    void typedColumnsKeepTheirTypes_data();
    void typedColumnsKeepTheirTypes();
    void newLinesSumExactly();
    void exportReadsEveryRowInOrder();
    void withoutFinalOrderBy_data();
    void withoutFinalOrderBy();
    void blocksHoldEveryRowOnce_data();
    void blocksHoldEveryRowOnce();
    void keyedBlocksHoldEveryRowOnce_data();
    void keyedBlocksHoldEveryRowOnce();
    void deferredTotalsEqualSynchronousOnes_data();
    void deferredTotalsEqualSynchronousOnes();
    void backgroundTotalsConnectionIsKeptAndRenewed();
    void cancelledTotalsStopTheirStatement();
    void totalsRunWhereTheirTablesAre_data();
    void totalsRunWhereTheirTablesAre();
    void rowsReadStraightEqualTheDriversValues();
    void lastRowsFirstThenTheRest_data();
    void lastRowsFirstThenTheRest();
    void leadingBlocksUnderAFilter_data();
    void leadingBlocksUnderAFilter();
    void workerReadsWhatTheWindowsConnectionReads_data();
    void workerReadsWhatTheWindowsConnectionReads();
    void queryStoppedOrFailedKeepsTheRowsShown();
    void formatValue_data();
    void formatValue();

private:
    ScriptedMessages* m_msg = nullptr;
    MessageService* m_prev = nullptr;
};

void TestGridModel::initTestCase()
{
    TestDb::fresh();
}

void TestGridModel::init()
{
    TestDb::resetData();
    // The tied-codes fixture lifts the goods' unique code index; every other test has it back.
    for (const IndexDef& i : schemaIndexes())
        if (QLatin1String(i.name) == QLatin1String("ux_goods_code"))
            TestDb::exec(Sql(createIndexSql(i)));
    m_msg = new ScriptedMessages;
    m_prev = setMessageService(m_msg);
}

void TestGridModel::cleanup()
{
    // The old service goes back before m_msg is deleted, so the global never points at freed
    // memory.
    setMessageService(m_prev);
    delete m_msg;
    m_msg = nullptr;
}

// Runs the same model checks once over a statement and once over rows held in memory.
void TestGridModel::modelTester_data()
{
    QTest::addColumn<bool>("sql");
    QTest::newRow("statement") << true;
    QTest::newRow("memory") << false;
}

void TestGridModel::modelTester()
{
    QFETCH(bool, sql);
    GridModel m;
    m.setFetchBlockSize(7);
    // Attached before any columns or rows are set, so every signal from the first change on is
    // checked.
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    m.setColumns(numberColumns());
    if (sql) {
        QVERIFY2(m.setQuery(numbers(40), TestDb::db()), qPrintable(m.lastError()));
        // With a block size of 7, setQuery reads only 7 of the 40 rows; the loop below reads the
        // rest.
        QCOMPARE(m.rowCount(), 7);
        while (m.canFetchMore())
            m.fetchMore();
        QCOMPARE(m.rowCount(), 40);
        m.sort(0, Qt::DescendingOrder);
        QCOMPARE(m.value(0, 0).toInt(), 40);
    } else {
        QList<QVariantList> rows;
        for (int i = 1; i <= 12; ++i)
            rows << QVariantList{i, QStringLiteral("r%1").arg(i), QVariant::fromValue(Money::fromUnits(i * 2500))};
        m.setRows({"F_No", "F_Name", "F_Price"}, rows);
        m.setEditable(true);
        GridColumns cols = numberColumns();
        cols[1].readOnly = false;
        m.setColumns(cols);
        QVERIFY(m.setData(m.index(3, 1), QStringLiteral("changed")));
        m.sort(1, Qt::DescendingOrder);
        // appendRow returns the new row's index: after 12 rows, the appended row is row 12.
        QCOMPARE(m.appendRow({{"F_No", 99}}), 12);
        // Removes rows 2, 3 and 4, so the 13 rows drop to 10.
        QVERIFY(m.removeRows(2, 3));
        QCOMPARE(m.rowCount(), 10);
    }
    // Changing columns and clearing after edits and a sort must still satisfy the tester's checks.
    m.setColumns(numberColumns().mid(0, 2));
    m.clear();
    QCOMPARE(m.rowCount(), 0);
}

void TestGridModel::millionRowsOpenWithoutReadingThem()
{
    GridModel m;
    m.setColumns(numberColumns());
    QVERIFY2(m.setQuery(numbers(1000000), TestDb::db()), qPrintable(m.lastError()));
    // Opening reads exactly one block, while totalRows reports the whole count without reading
    // those rows.
    QCOMPARE(m.fetchedRows(), m.fetchBlockSize());
    QCOMPARE(m.rowCount(), m.fetchBlockSize());
    QCOMPARE(m.totalRows(), 1000000);
    QVERIFY(m.canFetchMore());
    // Sums come from the server, over every row.
    QCOMPARE(m.footerText(0), QStringLiteral("￥500,000,500,000.00"));
    QCOMPARE(m.footerText(2), QStringLiteral("125000125000"));
    QCOMPARE(m.footerText(1), QStringLiteral("合计"));

    m.fetchMore();
    const int afterOne = m.fetchedRows();
    // One fetchMore reads more than one block here, yet far fewer than the full million rows.
    QVERIFY(afterOne > m.fetchBlockSize());
    QVERIFY(afterOne < 100000);
    // Rows are ascending from 1, so the last row read holds its own position plus one.
    QCOMPARE(m.value(afterOne - 1, 0).toInt(), afterOne);

    // Sorting asks the server again; still nothing beyond the first rows is read.
    m.sort(0, Qt::DescendingOrder);
    QCOMPARE(m.value(0, 0).toInt(), 1000000);
    QVERIFY(m.fetchedRows() < 100000);
    QCOMPARE(m.totalRows(), 1000000);
}

void TestGridModel::readingContinuesAfterOtherStatements()
{
    GridModel m;
    m.setFetchBlockSize(10);
    m.setColumns(numberColumns());
    // With 95 rows in blocks of 10, it takes nine more reads after the first to reach the end; the
    // guard ends a loop that never stops.
    QVERIFY(m.setQuery(numbers(95), TestDb::db()));
    QCOMPARE(m.totalRows(), 95);
    int guard = 0;
    while (m.canFetchMore() && ++guard < 100) {
        // Other work on the same connection between two reads must not disturb the grid.
        QCOMPARE(TestDb::scalar(Sql("select count(*) from sysInfo")).toInt(), 1);
        TestDb::exec(Sql("update sysInfo set F_Code = 'x'"));
        m.fetchMore();
    }
    QList<int> expected(95);
    // Fills in 1..95, the values the statement gives in order.
    std::iota(expected.begin(), expected.end(), 1);
    QCOMPARE(column0(m), expected);
    QCOMPARE(m.rowCount(), 95);
}

void TestGridModel::footerSums_data()
{
    // source: "memory", "statement" (small result: summed from the rows read) or "server" (a result
    // bigger than one block: summed by the server)
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    for (const char* source : {"memory", "statement", "server"}) {
        // The amounts add to 0.1 + 0.2 + 1.0125 − 1234.8 = −1233.4875: the money format rounds
        // this to −￥1,233.49, "0.00##" keeps all four decimals, "0." keeps none (−1233), and no
        // format shows the exact sum.
        QTest::addRow("%s-money-format", source) << source << QStringLiteral("￥,0.00") << QStringLiteral("-￥1,233.49");
        QTest::addRow("%s-four-decimals", source) << source << QStringLiteral("0.00##") << QStringLiteral("-1233.4875");
        QTest::addRow("%s-no-decimals", source) << source << QStringLiteral("0.") << QStringLiteral("-1233");
        QTest::addRow("%s-no-format", source) << source << QString() << QStringLiteral("-1233.4875");
    }
}

void TestGridModel::footerSums()
{
    QFETCH(QString, source);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    // 0.1 + 0.2 style amounts that double arithmetic would not add exactly, a negative line, a null.
    const QList<Money> prices = {Money::fromString("0.1"), Money::fromString("0.2"), Money::fromString("1.0125"),
                                 Money::fromString("-1234.8")};
    GridColumn price{QStringLiteral("F_Price"), QStringLiteral("单价")};
    price.footerType = FooterType::Sum;
    price.displayFormat = format;
    GridModel m;
    m.setColumns({price});
    if (source == QLatin1String("memory")) {
        QList<QVariantList> rows;
        for (Money p : prices)
            rows << QVariantList{QVariant::fromValue(p)};
        // A null row that every source must leave out of the sum.
        rows << QVariantList{QVariant()};
        m.setRows({"F_Price"}, rows);
    } else {
        for (Money p : prices)
            TestDb::exec(Sql("insert into t_begDept(F_GoodCode, F_Depot, F_Price) values ('g', 'd', ?)", {p}));
        TestDb::exec(Sql("insert into t_begDept(F_GoodCode, F_Depot, F_Price) values ('g', 'd', NULL)"));
        if (source == QLatin1String("server"))
            m.setFetchBlockSize(2);
        QVERIFY(m.setQuery(Sql("select F_Price from t_begDept where F_GoodCode = ?", {"g"}), TestDb::db()));
        QCOMPARE(m.canFetchMore(), source == QLatin1String("server"));
    }
    QCOMPARE(m.footerText(0), expected);
}

void TestGridModel::sortOrder_data()
{
    QTest::addColumn<bool>("sql");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("order");
    QTest::addColumn<QStringList>("expected"); // F_Code of the rows, in order
    for (bool sql : {false, true}) {
        const char* s = sql ? "statement" : "memory";
        // Text ascending: null first (c5), then the empty name (c4), then Apple, banana, cherry
        // regardless of case; descending reverses this.
        QTest::addRow("%s-text-ascending", s) << sql << "F_Name" << int(Qt::AscendingOrder)
                                              << QStringList{"c5", "c4", "c2", "c3", "c1"};
        QTest::addRow("%s-text-descending", s) << sql << "F_Name" << int(Qt::DescendingOrder)
                                               << QStringList{"c1", "c3", "c2", "c4", "c5"};
        // Number ascending: null (c3), −1 (c2), 9 (c4), 10 (c1), 100 (c5), so 9 sorts before 10 by
        // value.
        QTest::addRow("%s-number-ascending", s) << sql << "F_Amount" << int(Qt::AscendingOrder)
                                                << QStringList{"c3", "c2", "c4", "c1", "c5"};
        QTest::addRow("%s-number-descending", s) << sql << "F_Amount" << int(Qt::DescendingOrder)
                                                 << QStringList{"c5", "c1", "c4", "c2", "c3"};
    }
}

void TestGridModel::sortOrder()
{
    QFETCH(bool, sql);
    QFETCH(QString, field);
    QFETCH(int, order);
    QFETCH(QStringList, expected);
    // Names compare without regard to case, numbers by value (9 before 10), nulls before everything.
    const QList<QVariantList> rows = {{"c1", "cherry", 10.0},
                                      {"c2", "Apple", -1.0},
                                      {"c3", "banana", QVariant()},
                                      {"c4", "", 9.0},
                                      {"c5", QVariant(), 100.0}};
    GridModel m;
    m.setColumns({{"F_Code", "编码"}, {"F_Name", "名称"}, {"F_Amount", "数量"}});
    if (sql) {
        for (const QVariantList& r : rows)
            TestDb::exec(Sql("insert into t_goods(F_Code, F_Name, F_begAmount) values (?, ?, ?)",
                             {r[0].toString(), r[1].isNull() ? SqlValue(SqlNull{}) : SqlValue(r[1].toString()),
                              r[2].isNull() ? SqlValue(SqlNull{}) : SqlValue(r[2].toDouble())}));
        m.setFetchBlockSize(2); // the order must hold across several reads
        // F_begAmount is renamed so the same field name, F_Amount, serves both the statement and
        // the memory rows.
        QVERIFY(m.setQuery(Sql("select F_Code, F_Name, F_begAmount as F_Amount from t_goods"), TestDb::db()));
    } else {
        m.setRows({"F_Code", "F_Name", "F_Amount"}, rows);
    }
    // The column is found by field name, so the expected sortColumn matches whichever source is
    // used.
    m.sort(m.columnOfField(field), Qt::SortOrder(order));
    m.fetchAll();
    QStringList codes;
    for (int r = 0; r < m.rowCount(); ++r)
        codes << m.value(r, "F_Code").toString();
    QCOMPARE(codes, expected);
    QCOMPARE(m.sortColumn(), m.columnOfField(field));
}

void TestGridModel::filterKeepsOrderAndFollowsIntoFooters()
{
    GridModel m;
    m.setFetchBlockSize(4);
    m.setColumns(numberColumns());
    QVERIFY(m.setQuery(numbers(30), TestDb::db()));
    m.sort(0, Qt::DescendingOrder);
    // Multiples of three only: 30, 27, … 3.
    QVERIFY2(m.setFilter(Sql("F_No % ? = 0", {3})), qPrintable(m.lastError()));
    QCOMPARE(m.totalRows(), 10);
    // The multiples of three up to 30 add to 3 × (1 + … + 10) = 165; with the filter cleared, 1 +
    // … + 30 gives 465.
    QCOMPARE(m.footerText(0), QStringLiteral("￥165.00"));
    m.fetchAll();
    QList<int> expected;
    for (int i = 30; i > 0; i -= 3)
        expected << i;
    QCOMPARE(column0(m), expected);
    QCOMPARE(m.sortColumn(), 0);
    // An empty condition shows every row again.
    QVERIFY(m.setFilter(Sql()));
    QCOMPARE(m.totalRows(), 30);
    // Still descending after the filter is cleared: the first row is 30.
    QCOMPARE(m.value(0, 0).toInt(), 30);
    QCOMPARE(m.footerText(0), QStringLiteral("￥465.00"));
    // A condition the server refuses leaves the model closed with the error.
    QVERIFY(!m.setFilter(Sql("no_such_field = 1")));
    QVERIFY(!m.isOpen());
}

void TestGridModel::failedStatementLeavesModelClosed()
{
    GridModel m;
    m.setColumns(numberColumns());
    // A successful query first, so the checks show that a failing one replaces the open result
    // rather than leaving it in place.
    QVERIFY(m.setQuery(numbers(3), TestDb::db()));
    QVERIFY(!m.setQuery(Sql("select nothing from no_such_table"), TestDb::db()));
    QVERIFY(!m.lastError().isEmpty());
    QVERIFY(!m.isOpen());
    QCOMPARE(m.rowCount(), 0);
    // With no result open, even the sum footer is empty.
    QCOMPARE(m.footerText(0), QString());
}

void TestGridModel::sumFooterOnATextColumnIsLeftEmpty()
{
    // A stored layout may ask for the sum of a text column; the server must not be asked to add texts
    // (PostgreSQL refuses), and the result still opens.
    GridColumns cols = numberColumns();
    // Asks for the sum of F_Name, a text column.
    cols[1].footerType = FooterType::Sum;
    GridModel m;
    m.setFetchBlockSize(5);
    m.setColumns(cols);
    QVERIFY2(m.setQuery(Sql("select F_Name, F_ID as F_No from t_code order by F_ID"), TestDb::db()),
             qPrintable(m.lastError()));
    // Blocks of 5 leave rows unread, so these totals come from the server path rather than from
    // rows already read.
    QVERIFY(m.canFetchMore());
    QCOMPARE(m.totalRows(), TestDb::scalar(Sql("select count(*) from t_code")).toInt());
    // The text column's sum footer shows 0.
    QCOMPARE(m.footerText(1), QStringLiteral("0"));
}

void TestGridModel::editingMemoryRows()
{
    GridColumn code{QStringLiteral("F_GoodCode"), QStringLiteral("货品编号")};
    code.readOnly = false;
    GridColumn name{QStringLiteral("F_GoodName"), QStringLiteral("货品名称")};
    GridColumn amount{QStringLiteral("F_Amount"), QStringLiteral("数量")};
    amount.readOnly = false;
    amount.footerType = FooterType::Sum;
    amount.displayFormat = QStringLiteral("0.##");
    GridColumn total{QStringLiteral("F_TotalPrice"), QStringLiteral("金额")};
    total.readOnly = false;
    total.footerType = FooterType::Sum;
    total.displayFormat = QStringLiteral("￥,0.00");
    GridModel m;
    m.setColumns({code, name, amount, total});
    // Five field names but four values: F_Code has no column and no value here, yet allRows still
    // lists it at the end.
    m.setRows({"F_GoodCode", "F_GoodName", "F_Amount", "F_TotalPrice", "F_Code"},
              {{"G1", "钢笔", 2.0, QVariant::fromValue(Money::fromString("10.10"))}});
    // A column marked writable is still refused until setEditable(true) is called on the model.
    QVERIFY(!(m.flags(m.index(0, 0)) & Qt::ItemIsEditable)); // not editable until asked
    m.setEditable(true);
    QVERIFY(m.flags(m.index(0, 0)) & Qt::ItemIsEditable);
    // F_GoodName keeps the default read-only setting.
    QVERIFY(!(m.flags(m.index(0, 1)) & Qt::ItemIsEditable));

    QSignalSpy changed(&m, &GridModel::valueChanged);
    QSignalSpy footer(&m, &GridModel::footerChanged);
    // Text with thousands separators is parsed into an exact Money value.
    QVERIFY(m.setData(m.index(0, 3), QStringLiteral("1,234.5")));
    QCOMPARE(m.value(0, "F_TotalPrice").value<Money>(), Money::fromString("1234.5")); // stays exact money
    // Read like a query value by code that does not know the money type.
    QCOMPARE(m.data(m.index(0, 3), Qt::EditRole).toDouble(), 1234.5);
    // As text, the Money value shows four decimals.
    QCOMPARE(m.value(0, "F_TotalPrice").toString(), QStringLiteral("1234.5000"));
    // UserRole on the horizontal header gives the column's field name.
    QCOMPARE(m.headerData(3, Qt::Horizontal, Qt::UserRole).toString(), QStringLiteral("F_TotalPrice"));
    QVERIFY(m.setData(m.index(0, 2), QStringLiteral("-3.5")));
    QCOMPARE(m.value(0, "F_Amount").toDouble(), -3.5);
    // Unparsable text is refused and the previous value stays.
    QVERIFY(!m.setData(m.index(0, 2), QStringLiteral("abc")));
    QCOMPARE(m.value(0, "F_Amount").toDouble(), -3.5);
    QVERIFY(!m.setData(m.index(0, 1), QStringLiteral("x"))); // read-only column
    // Only the two accepted edits emit valueChanged; the field name is the signal's second
    // argument.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(0).at(1).toString(), QStringLiteral("F_TotalPrice"));
    QVERIFY(footer.count() >= 2);

    // A hidden field (the document code) is set by name.
    QVERIFY(m.setValue(0, "f_code", "XSD20240105001"));
    const int row = m.appendRow({{"F_GoodCode", "G2"}, {"F_Amount", 1.25},
                                 {"F_TotalPrice", QVariant::fromValue(Money::fromString("0.01"))}});
    QCOMPARE(row, 1);
    // −3.5 + 1.25 = −2.25 under "0.##"; the money column holds 1234.5 + 0.01 = 1234.51.
    QCOMPARE(m.footerText(2), QStringLiteral("-2.25"));
    QCOMPARE(m.footerText(3), QStringLiteral("￥1,234.51"));
    QVERIFY(m.removeRows(0, 1));
    // With row 0 removed, only G2's 0.01 remains.
    QCOMPARE(m.footerText(3), QStringLiteral("￥0.01"));
    const QList<QVariantMap> all = m.allRows();
    QCOMPARE(all.size(), 1);
    QCOMPARE(all.at(0).value("F_GoodCode").toString(), QStringLiteral("G2"));
    QVERIFY(all.at(0).contains("F_Code"));
}

namespace {
// A document line grid as the editors build it: typed columns, the line values in memory.
GridColumns typedLineColumns()
{
    // Every column is writable and uses its field name as caption; only type and footer differ.
    auto col = [](const char* field, GridValueType type, FooterType footer = FooterType::None) {
        GridColumn c{QLatin1String(field), QLatin1String(field)};
        c.readOnly = false;
        c.valueType = type;
        c.footerType = footer;
        return c;
    };
    // Index order: 0 text, 1 integer, 2 quantity with sum, 3 money, 4 money with sum, 5 date, 6
    // flag, which the data rows and setData calls use.
    return {col("F_Mem", GridValueType::Text), col("F_Line", GridValueType::Integer),
            col("F_Amount", GridValueType::Quantity, FooterType::Sum), col("F_Price", GridValueType::Money),
            col("F_TotalPrice", GridValueType::Money, FooterType::Sum), col("F_Date", GridValueType::Date),
            col("F_Flag", GridValueType::Flag)};
}
} // namespace

void TestGridModel::typedColumnsKeepTheirTypes_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("entered");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QVariant>("stored");
    // An invalid QVariant: the cell must end up null.
    const QVariant refused;
    QTest::newRow("money-text") << 3 << QVariant("￥1,234.5") << true << QVariant::fromValue(Money::fromString("1234.5"));
    // 99999999999.9999 is accepted as Money::kMaxUnits, while 100000000000 is refused just beyond
    // it.
    QTest::newRow("money-fifteen-digits") << 3 << QVariant("99999999999.9999") << true
                                          << QVariant::fromValue(Money::fromUnits(Money::kMaxUnits));
    QTest::newRow("money-beyond-range") << 3 << QVariant("100000000000") << false << refused;
    // A double 0.1 becomes the exact Money 0.1.
    QTest::newRow("money-double") << 3 << QVariant(0.1) << true << QVariant::fromValue(Money::fromString("0.1"));
    QTest::newRow("money-exponent") << 3 << QVariant("1e3") << false << refused;
    QTest::newRow("money-overflow") << 3 << QVariant("99999999999999999") << false << refused;
    // Blank text is accepted and empties the cell.
    QTest::newRow("money-empty") << 3 << QVariant("  ") << true << QVariant();
    QTest::newRow("quantity-text") << 2 << QVariant("1,000.5") << true << QVariant(1000.5);
    QTest::newRow("quantity-word") << 2 << QVariant("abc") << false << refused;
    QTest::newRow("quantity-infinity") << 2 << QVariant("inf") << false << refused;
    // 1e20 is beyond the quantity range and refused.
    QTest::newRow("quantity-beyond-range") << 2 << QVariant(1e20) << false << refused;
    QTest::newRow("integer-text") << 1 << QVariant("42") << true << QVariant(qint64(42));
    QTest::newRow("integer-fraction") << 1 << QVariant("1.5") << false << refused;
    // 2024-02-29 is a real leap day; the same date in 2023 is refused.
    QTest::newRow("date-text") << 5 << QVariant("2024-02-29") << true << QVariant(QDate(2024, 2, 29));
    QTest::newRow("date-impossible") << 5 << QVariant("2023-02-29") << false << refused;
    // A flag accepts 1 and refuses 2.
    QTest::newRow("flag-one") << 6 << QVariant("1") << true << QVariant(1);
    QTest::newRow("flag-two") << 6 << QVariant("2") << false << refused;
    // A text column keeps "0012" as text, leading zeros included.
    QTest::newRow("text-number-stays-text") << 0 << QVariant("0012") << true << QVariant("0012");
}

void TestGridModel::typedColumnsKeepTheirTypes()
{
    QFETCH(int, column);
    QFETCH(QVariant, entered);
    QFETCH(bool, accepted);
    QFETCH(QVariant, stored);
    GridModel m;
    m.setColumns(typedLineColumns());
    m.setEditable(true);
    // A new line: every cell starts empty, so nothing but the column says what it holds.
    const int row = m.appendRow();
    QCOMPARE(m.setData(m.index(row, column), entered), accepted);
    const QVariant v = m.value(row, column);
    if (!stored.isValid()) {
        QVERIFY(v.isNull()); // refused, or emptied
        return;
    }
    // Type ids are compared first; Money values are then compared through value<Money>() rather
    // than as plain variants.
    QCOMPARE(v.typeId(), stored.typeId());
    if (stored.typeId() == qMetaTypeId<Money>())
        QCOMPARE(v.value<Money>(), stored.value<Money>());
    else
        QCOMPARE(v, stored);
}

void TestGridModel::newLinesSumExactly()
{
    GridModel m;
    m.setColumns(typedLineColumns());
    m.setEditable(true);
    for (int i = 0; i < 3; ++i) {
        const int row = m.appendRow();
        // Three lines of 0.1 in the money column and in the quantity column.
        QVERIFY(m.setData(m.index(row, 4), QStringLiteral("0.1")));
        QVERIFY(m.setData(m.index(row, 2), QStringLiteral("0.1")));
    }
    // Appended values are converted too.
    m.appendRow({{"F_TotalPrice", 0.2}, {"F_Line", "7"}, {"F_Date", "2024-01-05"}});
    QCOMPARE(m.value(3, "F_TotalPrice").typeId(), qMetaTypeId<Money>());
    QCOMPARE(m.value(3, "F_Line"), QVariant(qint64(7)));
    QCOMPARE(m.value(3, "F_Date"), QVariant(QDate(2024, 1, 5)));
    const QVariant sum = m.footerValue(4);
    QCOMPARE(sum.typeId(), qMetaTypeId<Money>());
    // Money adds exactly: 3 × 0.1 + 0.2 = 0.5.
    QCOMPARE(sum.value<Money>(), Money::fromString("0.5"));
    // The quantity column adds as double, so it is compared with 0.1 + 0.1 + 0.1 worked out the
    // same way, not with 0.3; the appended row has no quantity.
    QCOMPARE(m.footerValue(2).toDouble(), 0.1 + 0.1 + 0.1);

    // A stored layout names the columns without their types: the fields keep what they were given.
    GridColumns layout = typedLineColumns();
    for (GridColumn& c : layout)
        c.valueType = GridValueType::Auto;
    // A layout with all columns Auto still leaves column 4 reported as Money, and its edits still
    // converted and refused as money.
    m.setColumns(layout);
    QCOMPARE(m.valueType(4), GridValueType::Money);
    QVERIFY(m.setData(m.index(0, 4), QStringLiteral("0.3")));
    QCOMPARE(m.value(0, "F_TotalPrice").typeId(), qMetaTypeId<Money>());
    QVERIFY(!m.setData(m.index(0, 4), QStringLiteral("x")));

    // A sum beyond the exact range is not wrapped into a negative amount.
    QVERIFY(m.setValue(0, "F_TotalPrice", QStringLiteral("99999999999.9999")));
    QVERIFY(m.setValue(1, "F_TotalPrice", QStringLiteral("99999999999.9999")));
    QVERIFY(m.footerValue(4).toDouble() > 1.9e11);
}

void TestGridModel::exportReadsEveryRowInOrder()
{
    GridModel m;
    m.setFetchBlockSize(16);
    GridColumns cols = numberColumns();
    // Gives the price column "0.00" so exported prices show two decimals.
    cols[2].displayFormat = QStringLiteral("0.00");
    m.setColumns(cols);
    QVERIFY(m.setQuery(numbers(1000), TestDb::db()));
    m.sort(0, Qt::DescendingOrder);
    QList<QStringList> rows;
    // Columns come out in the order asked for, price then number, over all 1000 rows sorted
    // descending: 1000 gives "250.00" and "￥1,000.00", 1 gives "0.25" and "￥1.00".
    QVERIFY(m.allDisplayRows({2, 0}, &rows));
    QCOMPARE(rows.size(), 1000);
    QCOMPARE(rows.first(), (QStringList{"250.00", "￥1,000.00"}));
    QCOMPARE(rows.last(), (QStringList{"0.25", "￥1.00"}));
    // A display handler changes exported texts as it changes shown ones.
    m.setTextHook([](int, int column, const QVariant& v, QString& text) {
        if (column == 0 && v.toInt() == 1)
            text.clear();
    });
    QVERIFY(m.allDisplayRows({0}, &rows));
    QCOMPARE(rows.last(), QStringList{QString()});
    QCOMPARE(m.data(m.index(0, 0)).toString(), QStringLiteral("￥1,000.00"));
    // The export read its rows separately; the model still holds only its first block of 16.
    QCOMPARE(m.fetchedRows(), 16); // the grid itself read nothing more
}

void TestGridModel::withoutFinalOrderBy_data()
{
    // stable: what withTieBreakers(statement, 3) gives; "+" for the statement with ", 1, 2, 3" (its ORDER
    // BY completed), "=" for it with " ORDER BY 1, 2, 3" (it had none), empty for unchanged.
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("expected"); // empty: unchanged
    QTest::addColumn<QString>("stable");
    // Only a top-level ORDER BY at the very end is stripped or completed; one inside parentheses,
    // in a literal or a comment, or one followed by LIMIT, OFFSET or a ? placeholder, leaves the
    // statement as it is.
    QTest::newRow("list") << "select * from t_goods where (1=1) order by f_code" << "select * from t_goods where (1=1)" << "+";
    QTest::newRow("grouped-multiline") << "select m.F_client from depotM m\ngroup by M.F_client ORDER\n  BY m.F_client"
                                       << "select m.F_client from depotM m\ngroup by M.F_client" << "+";
    QTest::newRow("only-the-last-top-level")
        << "select * from (select * from t order by a limit 5) x order by b" << "select * from (select * from t order by a limit 5) x"
        << "+";
    QTest::newRow("descending") << "select a, b from t order by a desc " << "select a, b from t" << "+";
    QTest::newRow("inside-parentheses-only") << "select * from (select * from t order by a) x" << "" << "=";
    QTest::newRow("in-a-literal") << "select 'x order by y' as a from t" << "" << "=";
    QTest::newRow("grouped-unordered") << "select a, sum(b) from t where c = ? group by a " << "" << "=";
    QTest::newRow("limit-after") << "select * from t order by a limit 10" << "" << "";
    QTest::newRow("offset-after") << "select * from t order by a OFFSET 3" << "" << "";
    QTest::newRow("limit-without-order") << "select * from t limit 10" << "" << "";
    QTest::newRow("placeholder-after") << "select * from t order by case when a = ? then 0 else 1 end" << "" << "";
    QTest::newRow("comment") << "select * from t -- order by a\norder by b" << "" << "";
    // order_by as a column name is not the keyword.
    QTest::newRow("column-named-order_by") << "select order_by from t" << "" << "=";
    QTest::newRow("none") << "select * from t" << "" << "=";
}

void TestGridModel::withoutFinalOrderBy()
{
    QFETCH(QString, statement);
    QFETCH(QString, expected);
    QFETCH(QString, stable);
    QCOMPARE(GridStatement::withoutFinalOrderBy(statement), expected.isEmpty() ? statement : expected);
    // The statement is trimmed before the tie breakers are added, so the trailing spaces in the
    // "descending" and "grouped-unordered" rows are gone.
    const QString fixed = stable == QLatin1String("+")   ? statement.trimmed() + QStringLiteral(", 1, 2, 3")
                          : stable == QLatin1String("=") ? statement.trimmed() + QStringLiteral(" ORDER BY 1, 2, 3")
                                                         : statement;
    QCOMPARE(GridStatement::withTieBreakers(statement, 3), fixed);
}

void TestGridModel::blocksHoldEveryRowOnce_data()
{
    // Statements read in blocks of 64, each block a statement of its own: the rows of one block must
    // continue those of the last in one order. Nearly every row ties with others on the window's ORDER
    // BY, or the statement has no ORDER BY and may be planned differently for each LIMIT (on
    // PostgreSQL an ordered index scan for the first rows, a hash for the rest).
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("filtered");
    QTest::addColumn<bool>("readRestAtOnce");
    QTest::addColumn<int>("rows");
    // Keys x % 7 over 2000 rows, so each key ties with about 285 others under the statement's
    // ORDER BY.
    const QString tied = QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 2000) "
                                        "SELECT x % 7 AS F_Key, x AS F_No FROM n ORDER BY x % 7");
    // No ORDER BY at all, so the engine may return the groups in any order for each LIMIT.
    const QString grouped = QStringLiteral("select F_Type as F_Key, F_Unit as F_No, count(*) as F_Count from t_goods "
                                           "group by F_Type, F_Unit");
    QTest::newRow("tied-block-by-block") << tied << false << false << 2000;
    QTest::newRow("tied-rest-in-one-statement") << tied << false << true << 2000;
    // The filter F_No > 100 removes the first 100 rows, leaving 1900.
    QTest::newRow("tied-client-filter") << tied << true << false << 1900;
    // 97 and 61 share no factor and 20,000 exceeds 97 × 61 = 5,917, so every type and unit pair
    // occurs and each group is one row.
    QTest::newRow("grouped-without-order") << grouped << false << false << 97 * 61;
}

void TestGridModel::blocksHoldEveryRowOnce()
{
    QFETCH(QString, statement);
    QFETCH(bool, filtered);
    QFETCH(bool, readRestAtOnce);
    QFETCH(int, rows);
    // 20,000 goods in 97 categories (an indexed column) and 61 units: 5,917 groups.
    TestDb::exec(Sql("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 20000) "
                     "INSERT INTO t_goods(F_Code, F_Name, F_Type, F_Unit) "
                     "SELECT 'G' || x, 'g', 'c' || (x % 97), 'u' || (x % 61) FROM n"));
    // Only statements that end in an ORDER BY have an order to check; for the others, the set of
    // rows alone is compared.
    const bool ordered = GridStatement::withoutFinalOrderBy(statement) != statement;
    GridModel m;
    m.setFetchBlockSize(64);
    m.setColumns({GridColumn(QStringLiteral("F_Key"), QStringLiteral("键")), GridColumn(QStringLiteral("F_No"), QStringLiteral("序号"))});
    QVERIFY2(m.setQuery(Sql(statement), TestDb::db()), qPrintable(m.lastError()));
    if (filtered)
        QVERIFY2(m.setFilter(Sql(QStringLiteral("F_No > ?"), {100})), qPrintable(m.lastError()));
    if (readRestAtOnce) {
        // One block by fetchMore, then fetchAll reads the rest in one statement.
        m.fetchMore();
        m.fetchAll();
    }
    while (m.canFetchMore())
        m.fetchMore();
    QCOMPARE(m.rowCount(), rows);
    // F_No is unique in the tied statement and the key and unit pairs in the grouped one, so a set
    // as large as rowCount shows no row was read twice.
    QSet<QString> seen;
    int previousKey = -1;
    for (int r = 0; r < m.rowCount(); ++r) {
        seen.insert(m.value(r, 0).toString() + u'|' + m.value(r, 1).toString());
        if (!ordered)
            continue;
        const int key = m.value(r, 0).toInt();
        QVERIFY2(key >= previousKey, qPrintable(QStringLiteral("row %1 breaks the statement's order").arg(r)));
        previousKey = key;
    }
    QCOMPARE(seen.size(), rows);
}

namespace {

// 300 goods whose codes tie in groups (13 codes, in two letter cases), with null specs and amounts.
// The grid must page any statement whose keys tie (a report's rows do); goods codes are unique in the
// schema, so the fixture drops that index for its test.
void tiedGoods()
{
    // init recreates the index before the next test.
    TestDb::exec(Sql("DROP INDEX IF EXISTS ux_goods_code"));
    // 300 rows over 26 codes (a letter case from the parity of x, a number from x % 13); specs are
    // null for every fifth row, amounts for every fourth.
    TestDb::exec(Sql("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 300) "
                     "INSERT INTO t_goods(F_Code, F_Name, F_Spec, F_begAmount, F_EnterPrice) "
                     "SELECT CASE WHEN x % 2 = 0 THEN 'c' ELSE 'C' END || (x % 13), 'g' || x, "
                     "CASE WHEN x % 5 = 0 THEN NULL ELSE 's' || (x % 7) END, "
                     "CASE WHEN x % 4 = 0 THEN NULL ELSE x * 0.5 END, x * 0.25 FROM n"));
}

// Column order 0 F_ID, 1 F_Code, 2 F_Spec, 3 and 4 the summed amount and price, which the tests
// sort by and compare footers on.
GridColumns tiedColumns()
{
    GridColumn amount(QStringLiteral("F_begAmount"), QStringLiteral("数量"));
    amount.footerType = FooterType::Sum;
    GridColumn price(QStringLiteral("F_EnterPrice"), QStringLiteral("单价"));
    price.footerType = FooterType::Sum;
    return {GridColumn(QStringLiteral("F_ID"), QStringLiteral("ID")), GridColumn(QStringLiteral("F_Code"), QStringLiteral("编码")),
            GridColumn(QStringLiteral("F_Spec"), QStringLiteral("规格")), amount, price};
}

} // namespace

void TestGridModel::keyedBlocksHoldEveryRowOnce_data()
{
    // Blocks of 16 rows read after the last key, against the same order read in one statement.
    QTest::addColumn<bool>("materialize");
    QTest::addColumn<int>("sortColumn"); // -1: the keys' own order
    QTest::addColumn<int>("sortOrder");
    QTest::addColumn<bool>("filtered");
    QTest::newRow("code-ties-by-id") << false << -1 << int(Qt::AscendingOrder) << false;
    QTest::newRow("sorted-by-null-specs-ascending") << false << 2 << int(Qt::AscendingOrder) << false;
    QTest::newRow("sorted-by-null-amounts-descending") << false << 3 << int(Qt::DescendingOrder) << false;
    QTest::newRow("client-filter") << false << 2 << int(Qt::DescendingOrder) << true;
    QTest::newRow("computed-once") << true << -1 << int(Qt::AscendingOrder) << false;
    QTest::newRow("computed-once-sorted-by-null-specs") << true << 2 << int(Qt::DescendingOrder) << false;
    QTest::newRow("computed-once-filtered") << true << 3 << int(Qt::AscendingOrder) << true;
}

void TestGridModel::keyedBlocksHoldEveryRowOnce()
{
    QFETCH(bool, materialize);
    QFETCH(int, sortColumn);
    QFETCH(int, sortOrder);
    QFETCH(bool, filtered);
    tiedGoods();
    // Ends in ORDER BY F_Code, F_ID, the same fields the keyed reading names.
    const Sql list("select * from t_goods where (1=1) order by F_Code, F_ID");
    GridQueryOptions options;
    if (materialize)
        options.materialize = true;
    else
        options.keys = QStringList{QStringLiteral("F_Code"), QStringLiteral("F_ID")};
    // Runs the same steps on both models; only the block size differs.
    auto read = [&](int block, QList<qint64>* ids, GridModel& m) {
        m.setFetchBlockSize(block);
        m.setColumns(tiedColumns());
        QVERIFY2(m.setQuery(list, TestDb::db(), options), qPrintable(m.lastError()));
        if (filtered)
            QVERIFY2(m.setFilter(Sql(QStringLiteral("F_ID % ? <> 0"), {3})), qPrintable(m.lastError()));
        if (sortColumn >= 0)
            m.sort(sortColumn, Qt::SortOrder(sortOrder));
        while (m.canFetchMore())
            m.fetchMore();
        for (int r = 0; r < m.rowCount(); ++r)
            ids->append(m.value(r, 0).toLongLong());
    };
    QList<qint64> blockwise, atOnce;
    GridModel a, b;
    read(16, &blockwise, a);
    // A block of 100000 reads all 300 rows in one statement, the reference order.
    read(100000, &atOnce, b);
    // The filter F_ID % 3 <> 0 leaves 200 of the 300 rows.
    const int expected = filtered ? 200 : 300;
    QCOMPARE(atOnce.size(), expected);
    QCOMPARE(blockwise, atOnce);
    QCOMPARE(QSet<qint64>(blockwise.cbegin(), blockwise.cend()).size(), expected);
    // The order itself: codes without regard to case then F_ID, or the sort column with its nulls
    // first (ascending) or last (descending).
    for (int r = 1; r < a.rowCount(); ++r) {
        if (sortColumn < 0) {
            // Codes are lowercased because the order ignores letter case; equal codes fall back to
            // F_ID.
            const QString p = a.value(r - 1, 1).toString().toLower(), c = a.value(r, 1).toString().toLower();
            QVERIFY2(p < c || (p == c && a.value(r - 1, 0).toLongLong() < a.value(r, 0).toLongLong()),
                     qPrintable(QStringLiteral("row %1").arg(r)));
        } else {
            const bool pn = a.value(r - 1, sortColumn).isNull(), cn = a.value(r, sortColumn).isNull();
            // Ascending: a null never follows a value, so nulls come first; descending: a value
            // never follows a null, so nulls come last.
            QVERIFY2(sortOrder == Qt::AscendingOrder ? !(cn && !pn) : !(pn && !cn),
                     qPrintable(QStringLiteral("null out of place at row %1").arg(r)));
        }
    }
}

void TestGridModel::rowsReadStraightEqualTheDriversValues()
{
    // A block's first row comes through the driver, the rest straight from the statement: blocks
    // of one row hold only the former. Same values, same types, nulls, empty and Chinese texts.
    tiedGoods();
    TestDb::exec(Sql("INSERT INTO t_goods(F_Code, F_Name, F_Spec, F_Unit, F_begAmount, F_EnterPrice) VALUES "
                     "('Z1', '货品（甲）', '', NULL, -3, 1234567.125), ('Z2', 'ä€😀', 'x', '个', 0, NULL)"));
    const Sql list("select F_ID, F_Code, F_Name, F_Spec, F_Unit, F_begAmount, F_EnterPrice, F_Mem, F_Flag "
                   "from t_goods order by F_Code, F_ID");
    const GridQueryOptions options{{QStringLiteral("F_Code"), QStringLiteral("F_ID")}, false, Sql(), {}};
    GridModel single, straight;
    // Blocks of one row send every row through the driver; the large block reads almost every row
    // the other way.
    single.setFetchBlockSize(1);
    straight.setFetchBlockSize(100000);
    for (GridModel* m : {&single, &straight}) {
        m->setColumns(tiedColumns());
        QVERIFY2(m->setQuery(list, TestDb::db(), options), qPrintable(m->lastError()));
        while (m->canFetchMore())
            m->fetchMore();
    }
    // The 300 tied goods plus the two inserted here.
    QCOMPARE(straight.rowCount(), 302);
    QCOMPARE(single.rowCount(), straight.rowCount());
    for (int r = 0; r < straight.rowCount(); ++r) {
        const QVariantList a = single.rowValues(r), b = straight.rowValues(r);
        QCOMPARE(b, a);
        for (int f = 0; f < a.size(); ++f)
            QVERIFY2(a.at(f).typeId() == b.at(f).typeId() && a.at(f).isNull() == b.at(f).isNull(),
                     qPrintable(QStringLiteral("row %1 field %2: %3 / %4").arg(r).arg(f).arg(a.at(f).typeName(), b.at(f).typeName())));
    }
    // Z2's name, with a character outside the basic plane, comes back intact.
    QCOMPARE(straight.value(straight.rowCount() - 1, QStringLiteral("F_Name")).toString(), QStringLiteral("ä€😀"));
}

void TestGridModel::lastRowsFirstThenTheRest_data()
{
    // The last rows read backwards first, then the rest in the order given: the same rows in the same
    // places as reading forward, nulls and tied codes included.
    QTest::addColumn<int>("sortColumn"); // -1: the keys' own order
    QTest::addColumn<int>("sortOrder");
    QTest::addColumn<bool>("filtered");
    QTest::addColumn<bool>("materialize");
    QTest::addColumn<bool>("onWorker");
    QTest::addColumn<QString>("visit"); // backwards, middle-first, all-at-once
    QTest::newRow("code-ties-backwards") << -1 << int(Qt::AscendingOrder) << false << false << false << "backwards";
    QTest::newRow("code-ties-middle-first") << -1 << int(Qt::AscendingOrder) << false << false << false << "middle-first";
    QTest::newRow("null-specs-ascending-middle-first") << 2 << int(Qt::AscendingOrder) << false << false << false << "middle-first";
    QTest::newRow("null-amounts-descending-backwards") << 3 << int(Qt::DescendingOrder) << false << false << false << "backwards";
    QTest::newRow("filtered-all-at-once") << 2 << int(Qt::DescendingOrder) << true << false << false << "all-at-once";
    QTest::newRow("computed-once-middle-first") << 3 << int(Qt::AscendingOrder) << true << true << false << "middle-first";
    QTest::newRow("worker-middle-first") << 3 << int(Qt::DescendingOrder) << false << false << true << "middle-first";
    QTest::newRow("worker-all-at-once") << -1 << int(Qt::AscendingOrder) << true << false << true << "all-at-once";
}

void TestGridModel::lastRowsFirstThenTheRest()
{
    QFETCH(int, sortColumn);
    QFETCH(int, sortOrder);
    QFETCH(bool, filtered);
    QFETCH(bool, materialize);
    QFETCH(bool, onWorker);
    QFETCH(QString, visit);
    tiedGoods();
    const Sql list("select * from t_goods where (1=1) order by F_Code, F_ID");
    GridQueryOptions options;
    if (materialize)
        options.materialize = true;
    else
        options.keys = QStringList{QStringLiteral("F_Code"), QStringLiteral("F_ID")};
    QueryWorker worker(TestDb::settings(), TestDb::baseDir());
    GridModel forward, jumped;
    for (GridModel* m : {&forward, &jumped}) {
        // forward reads everything at once as the reference; jumped reads small blocks.
        m->setFetchBlockSize(m == &forward ? 100000 : 8); // pages of 16 rows
        m->setColumns(tiedColumns());
        if (m == &jumped && onWorker) {
            // The callback runs with the worker's connection and fills in the statement and
            // options to read; nullptr means no separate totals worker.
            m->setQueryOn(&worker, nullptr, [list, options](Database&, Sql* sql, GridQueryOptions* o, QString*) {
                *sql = list;
                *o = options;
                return true;
            });
            // Each step is waited for, so the worker's reply is in before the next step starts.
            m->waitForRows();
        } else {
            QVERIFY2(m->setQuery(list, TestDb::db(), options), qPrintable(m->lastError()));
        }
        if (filtered)
            QVERIFY2(m->setFilter(Sql(QStringLiteral("F_ID % ? <> 0"), {3})), qPrintable(m->lastError()));
        m->waitForRows();
        if (sortColumn >= 0)
            m->sort(sortColumn, Qt::SortOrder(sortOrder));
        m->waitForRows();
    }
    forward.fetchAll();
    const int expected = filtered ? 200 : 300;
    QCOMPARE(forward.rowCount(), expected);
    // Attached only now, so it checks the jumps that follow, not the setup.
    QAbstractItemModelTester tester(&jumped, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(jumped.fetchedRows() < expected);
    // Reading the last rows makes rowCount the full count while rows in the middle are still
    // unread.
    QVERIFY(jumped.readLastRows());
    QCOMPARE(jumped.rowCount(), expected);
    QVERIFY(jumped.hasUnreadRows());
    QCOMPARE(jumped.rowValues(expected - 1), forward.rowValues(expected - 1));
    if (onWorker) {
        // A row the view paints comes later, without the window waiting for the worker.
        const int r = expected / 2;
        QSignalSpy changed(&jumped, &QAbstractItemModel::dataChanged);
        // Row r is not held yet, so data() gives an empty value at once and dataChanged follows
        // when the worker delivers the row.
        QVERIFY(!jumped.isRowHeld(r));
        QCOMPARE(jumped.data(jumped.index(r, 1)), QVariant());
        QTRY_VERIFY(jumped.isRowHeld(r));
        QVERIFY(!changed.isEmpty());
        QCOMPARE(jumped.data(jumped.index(r, 1)), forward.data(forward.index(r, 1)));
    }
    if (visit == QLatin1String("backwards")) {
        for (int r = expected - 1; r >= 0; --r)
            QCOMPARE(jumped.rowValues(r), forward.rowValues(r));
    } else {
        if (visit == QLatin1String("middle-first")) {
            // Pages far from both ends, then rows on either side of them.
            for (int r : {expected / 2, expected / 3, expected / 2 + 20, expected - 40})
                QCOMPARE(jumped.rowValues(r), forward.rowValues(r));
            QVERIFY(jumped.hasUnreadRows());
        } else {
            jumped.fetchAll();
            QVERIFY(!jumped.hasUnreadRows());
        }
        for (int r = 0; r < expected; ++r)
            QCOMPARE(jumped.rowValues(r), forward.rowValues(r));
    }
    QVERIFY(!jumped.hasUnreadRows());
    QCOMPARE(jumped.rowCount(), expected);
    // Column 3's sum must not depend on the order in which rows were read.
    QCOMPARE(jumped.footerValue(3), forward.footerValue(3));
}

void TestGridModel::deferredTotalsEqualSynchronousOnes_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("materialize");
    QTest::addColumn<bool>("filtered");
    QTest::addColumn<bool>("privateTables");
    const QString all = QStringLiteral("select * from t_goods order by F_Code, F_ID");
    QTest::newRow("own-connection") << all << false << false << false;
    QTest::newRow("own-connection-filtered") << all << false << true << false;
    // The exclusion list is a work table of the window's connection.
    QTest::newRow("work-table-same-connection")
        << QStringLiteral("select * from t_goods where not exists (select 1 from tempCode e where e.F_code = t_goods.F_Code) "
                          "order by F_Code, F_ID")
        << false << false << true;
    QTest::newRow("computed-once") << all << true << false << false;
    QTest::newRow("computed-once-filtered") << all << true << true << false;
}

void TestGridModel::deferredTotalsEqualSynchronousOnes()
{
    QFETCH(QString, statement);
    QFETCH(bool, materialize);
    QFETCH(bool, filtered);
    QFETCH(bool, privateTables);
    tiedGoods();
    // C1 and c2 go in the window connection's tempCode, which the work-table statement reads.
    TestDb::exec(Sql("insert into tempCode(F_code) values ('C1'), ('c2')"));
    GridQueryOptions options;
    options.materialize = materialize;
    options.privateTables = privateTables;
    options.keys = materialize ? QStringList() : QStringList{QStringLiteral("F_Code"), QStringLiteral("F_ID")};
    GridModel sync, deferred;
    // Only this model is given deferred totals; sync computes them when it opens.
    deferred.setDeferredTotals(true);
    for (GridModel* m : {&sync, &deferred}) {
        m->setFetchBlockSize(20);
        m->setColumns(tiedColumns());
        QVERIFY2(m->setQuery(Sql(statement), TestDb::db(), options), qPrintable(m->lastError()));
        if (filtered)
            QVERIFY2(m->setFilter(Sql(QStringLiteral("F_ID % ? <> 0"), {3})), qPrintable(m->lastError()));
    }
    QVERIFY(sync.totalsKnown());
    QVERIFY(!deferred.totalsKnown()); // the first rows came back without them
    QSignalSpy ready(&deferred, &GridModel::totalsReady);
    QTRY_VERIFY(deferred.totalsKnown()); // from the event loop, without being asked
    QCOMPARE(ready.count(), 1);
    QVERIFY(sync.totalRows() > 20);
    QCOMPARE(deferred.totalRows(), sync.totalRows());
    // An independent count of the statement without its final ORDER BY, with the filter written
    // out as a WHERE clause.
    QCOMPARE(TestDb::scalar(Sql(QStringLiteral("select count(*) from (") + GridStatement::withoutFinalOrderBy(statement)
                                + QStringLiteral(") as t") + (filtered ? QStringLiteral(" where F_ID % 3 <> 0") : QString())))
                 .toInt(),
             sync.totalRows());
    // Columns 3 and 4 are the two sum footers.
    for (int c : {3, 4}) {
        QVERIFY(!sync.footerText(c).isEmpty());
        QCOMPARE(deferred.footerText(c), sync.footerText(c));
    }
}

// Read by a leading key under a filter that hides some values' rows, where the values a block reads
// grow by the rate of rows seen: every block holds whole values, at least the rows asked for unless
// it is the last, and the blocks together hold the filtered result once, in its order. 200 values of
// two rows each; the filter keeps the rows whose F_Shown the case's expression makes 1.
void TestGridModel::leadingBlocksUnderAFilter_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("limit");
    const QList<std::pair<const char*, const char*>> cases = {
        {"every value", "1"},
        {"one value in ten", "case when n.x % 10 = 0 then 1 else 0 end"},
        {"the first 150 values hidden", "case when n.x > 150 then 1 else 0 end"},
        {"dense, then sparse", "case when n.x <= 20 or n.x % 25 = 0 then 1 else 0 end"},
        {"one row of the last value", "case when n.x = 200 and p.k = 2 then 1 else 0 end"},
        {"nothing", "0"}};
    for (const auto& [name, shown] : cases)
        for (int limit : {1, 7, 64})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2 rows").arg(QLatin1String(name)).arg(limit)))
                << QString::fromLatin1(shown) << limit;
}

void TestGridModel::leadingBlocksUnderAFilter()
{
    QFETCH(QString, shown);
    QFETCH(int, limit);
    const QString values = QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 200) ");
    // 200 values × 2 parts = 400 rows, each with the F_Shown the case's expression gives.
    const QString rows = values + QStringLiteral("SELECT n.x AS F_Key, p.k AS F_Part, ") + shown
                         + QStringLiteral(" AS F_Shown FROM n, (SELECT 1 AS k UNION ALL SELECT 2 AS k) p WHERE 1 = 1");
    GridStatement st;
    st.sql = Sql(rows + QStringLiteral(" ORDER BY n.x, p.k"));
    st.filter = Sql(QStringLiteral("F_Shown = 1"));
    // leading lists the key values; range gives the statement for the rows whose keys lie between
    // two of them.
    st.options.leading = Sql(values + QStringLiteral("SELECT x FROM n"));
    st.options.range = [rows](const QVariant& first, const QVariant& last) {
        return Sql(rows + QStringLiteral(" AND n.x >= ? AND n.x <= ? ORDER BY n.x, p.k"),
                   {SqlValue::raw(first), SqlValue::raw(last)});
    };
    // The statement must count as one read by leading key, or the blocks below would not test that
    // path.
    QVERIFY(st.byLeadingKey());

    QStringList whole;
    QSqlQuery q;
    // The filtered result in one statement, the reference the blocks must add up to.
    QVERIFY2(TestDb::db().query(Sql(QStringLiteral("SELECT F_Key, F_Part FROM (") + st.sql.text()
                                    + QStringLiteral(") AS t WHERE F_Shown = 1 ORDER BY F_Key, F_Part")),
                                q),
             qPrintable(TestDb::db().lastError()));
    while (q.next())
        whole << q.value(0).toString() + u'.' + q.value(1).toString();

    QStringList paged;
    QVariantList after;
    for (int block = 0;; ++block) {
        // Stops the loop if the blocks never reach the end.
        QVERIFY2(block <= 200, "the blocks do not end");
        const GridBlock b = GridPageSource::read(TestDb::db(), st, limit, after, false, paged.size());
        QVERIFY2(b.ok, qPrintable(b.error));
        for (int r = 0; r < b.rows.rowCount(); ++r)
            paged << b.rows.value(r, 0).toString() + u'.' + b.rows.value(r, 1).toString();
        if (b.atEnd)
            break;
        // A block that is not the last must hold at least the rows asked for.
        QVERIFY2(b.rows.rowCount() >= limit, qPrintable(QStringLiteral("block %1 holds %2 rows").arg(block).arg(b.rows.rowCount())));
        after = b.lastKey;
    }
    QCOMPARE(paged, whole);
}

void TestGridModel::workerReadsWhatTheWindowsConnectionReads_data()
{
    QTest::addColumn<QString>("reading");
    QTest::addColumn<bool>("filteredAndSorted");
    // Keys, computed once, plain position, and leading key, each unfiltered and filtered and
    // sorted.
    for (const char* reading : {"keys", "computed-once", "position", "leading-key"}) {
        QTest::newRow(reading) << QString::fromLatin1(reading) << false;
        QTest::newRow(qPrintable(QStringLiteral("%1-filtered-sorted").arg(QLatin1String(reading))))
            << QString::fromLatin1(reading) << true;
    }
}

// The same statement read on the window's connection and on a worker, in blocks of 16 rows: the same
// rows in the same order, the same count and sums, filtered and sorted alike.
void TestGridModel::workerReadsWhatTheWindowsConnectionReads()
{
    QFETCH(QString, reading);
    QFETCH(bool, filteredAndSorted);
    tiedGoods();
    const Sql list("select * from t_goods order by F_Code, F_ID");
    GridQueryOptions options;
    if (reading == QLatin1String("keys")) {
        options.keys = QStringList{QStringLiteral("F_Code"), QStringLiteral("F_ID")};
    } else if (reading == QLatin1String("computed-once")) {
        options.materialize = true;
    } else if (reading == QLatin1String("leading-key")) {
        // A page is the goods of the next codes (each code in two letter cases, one value).
        options.leading = Sql("select distinct F_Code from t_goods");
        // Keys are compared as stored, so each range holds whole codes in their stored case.
        options.range = [](const QVariant& first, const QVariant& last) {
            return Sql("select * from t_goods where F_Code >= ? and F_Code <= ? order by F_Code, F_ID",
                       {SqlValue::raw(first), SqlValue::raw(last)});
        };
    }
    // One worker reads the rows, the other computes totals.
    QueryWorker worker(TestDb::settings(), TestDb::baseDir()), totals(TestDb::settings(), TestDb::baseDir());
    GridModel onWindow, onWorker;
    for (GridModel* m : {&onWindow, &onWorker}) {
        m->setFetchBlockSize(16);
        m->setColumns(tiedColumns());
    }
    QVERIFY2(onWindow.setQuery(list, TestDb::db(), options), qPrintable(onWindow.lastError()));
    QSignalSpy finished(&onWorker, &GridModel::queryFinished);
    onWorker.setQueryOn(&worker, &totals, [list, options](Database&, Sql* sql, GridQueryOptions* o, QString*) {
        *sql = list;
        *o = options;
        return true;
    });
    QVERIFY(onWorker.isQuerying());
    QTRY_COMPARE(finished.count(), 1);
    // The first argument is true on success; the second is true only for a stopped query, as
    // queryStoppedOrFailedKeepsTheRowsShown shows.
    QCOMPARE(finished.at(0), (QVariantList{true, false}));
    QCOMPARE(onWorker.rowCount(), onWindow.rowCount());
    if (filteredAndSorted) {
        for (GridModel* m : {&onWindow, &onWorker}) {
            QVERIFY2(m->setFilter(Sql(QStringLiteral("F_ID % ? <> 0"), {3})), qPrintable(m->lastError()));
            m->waitForRows();
            // Sorted by column 3, the amounts with nulls, after the filter.
            m->sort(3, Qt::DescendingOrder);
            m->waitForRows();
        }
    }
    onWindow.fetchAll();
    onWorker.fetchAll();
    QCOMPARE(onWindow.rowCount(), filteredAndSorted ? 200 : 300);
    QCOMPARE(onWorker.rowCount(), onWindow.rowCount());
    for (int r = 0; r < onWindow.rowCount(); ++r)
        QCOMPARE(onWorker.rowValues(r), onWindow.rowValues(r));
    QCOMPARE(onWorker.totalRows(), onWindow.totalRows());
    for (int c : {3, 4})
        QCOMPARE(onWorker.footerText(c), onWindow.footerText(c));
}

// A query that fails or is stopped leaves the rows shown as they were; the worker goes on serving.
void TestGridModel::queryStoppedOrFailedKeepsTheRowsShown()
{
    QueryWorker worker(TestDb::settings(), TestDb::baseDir());
    GridModel m;
    m.setColumns(numberColumns());
    QSignalSpy finished(&m, &GridModel::queryFinished);
    auto query = [&m, &worker](const Sql& statement, bool materialize) {
        m.setQueryOn(&worker, nullptr, [statement, materialize](Database&, Sql* sql, GridQueryOptions* o, QString*) {
            *sql = statement;
            o->materialize = materialize;
            return true;
        });
    };
    // Read to the end, 40 rows are shown.
    query(numbers(40), true);
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(m.rowCount(), 40);

    query(Sql("select nothing from no_such_table"), true);
    QTRY_COMPARE(finished.count(), 2);
    QCOMPARE(finished.at(1), (QVariantList{false, false}));
    QVERIFY(!m.lastError().isEmpty());
    QCOMPARE(m.rowCount(), 40);
    // The failed query left the earlier rows, first row 1, in place.
    QCOMPARE(m.value(0, 0).toInt(), 1);

    // A count up to a billion that runs far longer than the wait; after 100 ms it is still
    // querying when it is cancelled.
    query(Sql("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 1000000000) "
              "SELECT COUNT(*) AS F_No FROM n"),
          true);
    QTest::qWait(100);
    QVERIFY(m.isQuerying());
    m.cancel();
    QTRY_COMPARE(finished.count(), 3);
    QCOMPARE(finished.at(2), (QVariantList{false, true}));
    QCOMPARE(m.rowCount(), 40);
    // The sum of 1..40 is 820, still the footer after the cancel.
    QCOMPARE(m.footerText(0), QStringLiteral("￥820.00"));

    // The same worker still serves a query after both the failure and the cancel.
    query(numbers(5), true);
    QTRY_COMPARE(finished.count(), 4);
    QCOMPARE(finished.at(3), (QVariantList{true, false}));
    QCOMPARE(m.rowCount(), 5);
}

void TestGridModel::formatValue_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    QTest::newRow("null") << QVariant() << "￥,0.00" << "";
    // As Money, 2.675 is exact and rounds up to 2.68; the double 1.005 must also give 1.01.
    QTest::newRow("money-exact-half") << QVariant::fromValue(Money::fromString("2.675")) << "0.00" << "2.68";
    QTest::newRow("double-half") << QVariant(1.005) << "0.00" << "1.01";
    QTest::newRow("integer") << QVariant(qint64(1234567)) << "￥,0." << "￥1,234,567";
    // With no format, trailing zeros are dropped: 12.5000 shows as 12.5, and 0.1 + 0.2 as 0.3.
    QTest::newRow("money-plain") << QVariant::fromValue(Money::fromString("12.5000")) << "" << "12.5";
    QTest::newRow("double-plain") << QVariant(0.1 + 0.2) << "" << "0.3";
    QTest::newRow("date") << QVariant(QDate(2024, 1, 5)) << "" << "2024-01-05";
    // A text value is not number-formatted, even when it looks like a number.
    QTest::newRow("text-ignores-format") << QVariant(QStringLiteral("12.5")) << "0.00" << "12.5";
}

void TestGridModel::formatValue()
{
    QFETCH(QVariant, value);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    QCOMPARE(GridFormat::formatValue(value, format), expected);
}

TARVO_DB_TEST_MAIN(TestGridModel)
// The counts of a list keep their connection from one count to the next (no login per keystroke),
// see what was written since, and survive the end of that connection (a restore on PostgreSQL ends
// every other session of the database).
void TestGridModel::backgroundTotalsConnectionIsKeptAndRenewed()
{
    const bool pg = TestDb::engine() == Engine::Postgres;
    // On PostgreSQL the second column is the session's process id; on SQLite a constant 0 keeps
    // the same two columns.
    const Sql counted(pg ? QStringLiteral("select count(*), pg_backend_pid() from t_goods")
                         : QStringLiteral("select count(*), 0 from t_goods"));
    GridTotalsRunner runner;
    // Counts against the window's connection, with no worker and no second worker.
    runner.setSource(&TestDb::db(), nullptr, nullptr);
    auto run = [&] {
        GridTotalsResult got;
        // The true argument marks the statement as one over shared tables; wait() blocks until the
        // answer is in.
        runner.start([counted](Database& db) { return computeGridTotals(db, counted); }, true,
                     [&got](const GridTotalsResult& r, bool) { got = r; });
        runner.wait();
        return got;
    };

    const GridTotalsResult first = run();
    QVERIFY2(first.ok, qPrintable(first.error));
    TestDb::exec(Sql("insert into t_goods(F_Code, F_Name) values (?, ?)", {QStringLiteral("KEPT-1"), QStringLiteral("kept")}));
    const GridTotalsResult second = run();
    QVERIFY2(second.ok, qPrintable(second.error));
    // The count rises by one, so the kept connection sees the insert made on the window's
    // connection.
    QCOMPARE(second.values.at(0).toLongLong(), first.values.at(0).toLongLong() + 1);
    if (!pg)
        return;
    const qint64 session = first.values.at(1).toLongLong();
    // The same process id both times: the connection was kept, not opened again.
    QCOMPARE(second.values.at(1).toLongLong(), session);
    QVERIFY(session != TestDb::scalar(Sql("select pg_backend_pid()")).toLongLong()); // not the window's

    // Ends the runner's session, then waits until the server no longer lists it.
    QVERIFY(TestDb::scalar(Sql("select pg_terminate_backend(?)", {session})).toBool());
    QTRY_COMPARE(TestDb::scalar(Sql("select count(*) from pg_stat_activity where pid = ?", {session})).toInt(), 0);
    const GridTotalsResult third = run();
    QVERIFY2(third.ok, qPrintable(third.error));
    QCOMPARE(third.values.at(0).toLongLong(), second.values.at(0).toLongLong());
    // The count still succeeds, on a new session.
    QVERIFY(third.values.at(1).toLongLong() != session);
}

// A keystroke cancels the count of the text before: a count already running is stopped by the
// engine, so the next one does not wait behind it.
void TestGridModel::cancelledTotalsStopTheirStatement()
{
    const bool pg = TestDb::engine() == Engine::Postgres;
    // Tens of seconds of counting unless stopped (the checks below wait 10 s at most).
    const Sql endless(QStringLiteral("with recursive c(x) as (select 1 union all select x + 1 from c where x < 400000000) "
                                     "select count(*), 0 from c"));
    GridTotalsRunner runner;
    runner.setSource(&TestDb::db(), nullptr, nullptr);
    bool endlessAnswered = false;
    runner.start([endless](Database& db) { return computeGridTotals(db, endless); }, true,
                 [&endlessAnswered](const GridTotalsResult&, bool) { endlessAnswered = true; });
    QVERIFY(runner.pending());
    if (pg) {
        // Waits up to 10 s for exactly one other session running the endless count.
        QTRY_VERIFY_WITH_TIMEOUT(TestDb::scalar(Sql("select count(*) from pg_stat_activity where state = 'active' and "
                                                    "query like '%with recursive c(x)%' and pid <> pg_backend_pid()"))
                                         .toInt() == 1,
                                 10000);
    } else {
        QTest::qWait(300); // started meanwhile, as a rule; if not, it is skipped, which the check below accepts too
    }
    // After stop() nothing is pending, whether or not the count had started.
    runner.stop();
    QVERIFY(!runner.pending());

    GridTotalsResult next;
    bool nextAnswered = false;
    runner.start([](Database& db) { return computeGridTotals(db, Sql("select count(*) from t_goods")); }, true,
                 [&](const GridTotalsResult& r, bool) {
                     next = r;
                     nextAnswered = true;
                 });
    QTRY_VERIFY_WITH_TIMEOUT(nextAnswered, 10000);
    QVERIFY2(next.ok, qPrintable(next.error)); // the kept connection serves on after a cancel
    QVERIFY(!endlessAnswered); // a stopped count never reports
    // No session is still running the stopped count.
    if (pg)
        QCOMPARE(TestDb::scalar(Sql("select count(*) from pg_stat_activity where state = 'active' and "
                                    "query like '%with recursive c(x)%' and pid <> pg_backend_pid()"))
                     .toInt(),
                 0);
}

// The count goes where the statement's tables are: a statement over work tables on the connection
// that holds them, one over shared tables beside the window (a second worker, or the runner's own).
// Each connection's exclusion list holds a different number of rows, so the count tells which
// connection ran it.
void TestGridModel::totalsRunWhereTheirTablesAre_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("shared");
    QTest::addColumn<int>("counted");
    // The window connection's tempCode holds 2 rows, the worker's 3, the second's 5, and the
    // runner's own 0.
    QTest::newRow("window-work-table") << "window" << false << 2;
    // Shared tables with the window as source go to the runner's own connection, where tempCode is
    // empty.
    QTest::newRow("window-shared") << "window" << true << 0; // the runner's own connection
    QTest::newRow("worker-work-table") << "worker+second" << false << 3;
    // With both workers, work tables are counted on the reading worker (3), shared ones on the
    // second (5).
    QTest::newRow("worker-shared") << "worker+second" << true << 5;
    // With no second worker, the shared count also runs on the worker.
    QTest::newRow("worker-alone-shared") << "worker" << true << 3;
}

void TestGridModel::totalsRunWhereTheirTablesAre()
{
    QFETCH(QString, source);
    QFETCH(bool, shared);
    QFETCH(int, counted);
    auto fill = [](Database& db, int rows) {
        db.exec(Sql("delete from tempCode"));
        for (int i = 0; i < rows; ++i)
            db.exec(Sql("insert into tempCode(F_code) values (?)", {QStringLiteral("X%1").arg(i)}));
    };
    fill(TestDb::db(), 2);
    QueryWorker worker(TestDb::settings(), TestDb::baseDir()), second(TestDb::settings(), TestDb::baseDir());
    // Each worker fills tempCode on its own connection; wait() makes sure both are filled before
    // counting starts.
    worker.post([&fill](Database& db, const QueryWorker::Run&) { fill(db, 3); });
    second.post([&fill](Database& db, const QueryWorker::Run&) { fill(db, 5); });
    worker.wait();
    second.wait();

    GridTotalsRunner runner;
    if (source == QLatin1String("window"))
        runner.setSource(&TestDb::db(), nullptr, nullptr);
    else
        runner.setSource(nullptr, &worker, source == QLatin1String("worker+second") ? &second : nullptr);
    const Sql count("select count(*) from tempCode");
    std::optional<GridTotalsResult> got;
    runner.start([count](Database& db) { return computeGridTotals(db, count); }, shared,
                 [&got](const GridTotalsResult& r, bool) { got = r; });
    // start() returns before any answer; the answer is delivered later through the event loop.
    QVERIFY(!got); // never before the window has shown its rows
    QVERIFY(runner.pending());
    QTRY_VERIFY(got.has_value()); // from the event loop, without being waited for
    QVERIFY2(got->ok, qPrintable(got->error));
    QCOMPARE(got->values.value(0).toInt(), counted);
    // Empties the window's tempCode again for the tests that follow.
    TestDb::exec(Sql("delete from tempCode"));

    // Only the count asked last answers, whichever finishes first.
    int answers = 0;
    std::optional<GridTotalsResult> last;
    // Two counts back to back: only the second callback may run.
    runner.start([count](Database& db) { return computeGridTotals(db, count); }, shared,
                 [&answers](const GridTotalsResult&, bool) { ++answers; });
    runner.start([](Database& db) { return computeGridTotals(db, Sql("select count(*) + 100 from tempCode")); }, shared,
                 [&](const GridTotalsResult& r, bool) {
                     ++answers;
                     last = r;
                 });
    runner.wait();
    QCOMPARE(answers, 1);
    QVERIFY(last && last->ok);
    // At least 100, so the answer came from the second statement.
    QVERIFY(last->values.value(0).toInt() >= 100);
    // A short wait shows the first count does not answer late.
    QTest::qWait(50);
    QCOMPARE(answers, 1);
}

#include "tst_gridmodel.moc"
