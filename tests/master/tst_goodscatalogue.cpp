// Goods: the list query, saving with opening stock and the copies in document lines; the goods
// and client pickers' queries, exclusion list and prices.

#include "AppState.h"
#include "Builders.h"
#include "CategoryTreeStore.h"
#include "DataDm.h"
#include "GoodsCatalogue.h"
#include "Messages.h"
#include "GoodsLines.h"
#include "Pickers.h"
#include "GridModel.h"
#include "TestDb.h"

#include <QSqlQuery>
#include <QtTest>

namespace {
// Runs sql on the shared test connection and returns the F_Code of each row in the order the query
// yields them, so every comparison also checks ordering. A failed query records a test failure and
// yields an empty list.
QStringList codesOf(const Sql& sql)
{
    QSqlQuery q;
    if (!TestDb::db().query(sql, q))
        QTest::qFail(qPrintable(TestDb::db().lastError()), __FILE__, __LINE__);
    QStringList codes;
    while (q.next())
        codes << q.value(QStringLiteral("F_Code")).toString();
    return codes;
}

// Specs 'S-1' and unit '个' are the same for every row. The price text is parsed into Money. The
// flag goes through SqlValue::raw: listQuery passes 1 for a disabled goods (D1) and a default
// QVariant() for the goods whose flag is null (N1).
void addGoods(const QString& code, const QString& name, const QString& type = QString(), const QVariant& flag = 0,
              const char* price = "0")
{
    TestDb::exec(Sql("insert into t_goods(F_Code, F_Name, F_Type, F_Spec, F_Unit, F_EnterPrice, F_Flag) "
                     "values (?, ?, ?, 'S-1', '个', ?, ?)",
                     {code, name, type, Money::fromString(QLatin1String(price)), SqlValue::raw(flag)}));
}

// Builds a full record whose department is filled, so save's empty-department check passes. The
// code is kept exactly as given, untrimmed, so callers can check that save trims it.
GoodsRecord goods(const QString& code, const QString& name = QStringLiteral("货品"))
{
    GoodsRecord g;
    g.code = code;
    g.name = name;
    // As a C++ literal this holds two backslashes followed by the category name. listQuery's data
    // uses the same form.
    g.type = QStringLiteral("\\\\食品");
    g.specs = QStringLiteral("500g");
    g.unit = QStringLiteral("箱");
    // 12.5 is the reference price that saveNewWithOpeningStock expects in a stock row saved with a
    // cost of 0.
    g.enterPrice = Money::fromString(QStringLiteral("12.5"));
    g.depot = QStringLiteral("销售一部");
    return g;
}

// A stand-in for a document editor: collects the lines the picker hands it.
class LineCollector : public GoodsLineReceiver
{
public:
    // Returned by clientText. pickerPriceByDocMode fills it with leading blanks to check that the
    // client is trimmed.
    QString client;
    // Returned by currentDocCode. pickerExclusionList checks that each added line carries this
    // code.
    QString docCode = QStringLiteral("XSD20240105001");
    QList<GoodsLine> lines;
    QString clientText() const override { return client; }
    QString currentDocCode() const override { return docCode; }
    // Lines accumulate in call order, so lines.at(1) is the second line handed over.
    void appendGoodsLine(const GoodsLine& line) override { lines.append(line); }
};
} // namespace

class TestGoodsCatalogue : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Builds the database once per run. Each test function then clears its data in init.
    void initTestCase() { TestDb::fresh(); }
    void init();
    void cleanup();

    void listQuery_data();
    void listQuery();
    void codeSearchThroughTheGrid_data();
    void codeSearchThroughTheGrid();
    void searchLongerThanItsColumnRefused_data();
    void searchLongerThanItsColumnRefused();
    void openingStockShowsEveryDepartmentOnce();
    void saveNewWithOpeningStock();
    void saveRefusals_data();
    void saveRefusals();
    void editCopiesIntoDocumentLines();
    void codeChangeMovesSalesLinesNotOrderLines();
    void earlierStockRowsOfTheCodeAreReplaced();
    void editOfAGoodsDeletedMeanwhileIsRefused();
    void failedLaterStatementLeavesNothing_data();
    void failedLaterStatementLeavesNothing();
    void quoteAndBackslashEverywhere();
    void batchCategoryChange();

    void pickerExclusionList();
    void pickerQueries_data();
    void pickerQueries();
    void pickerPriceByDocMode_data();
    void pickerPriceByDocMode();
    void clientPicker();

private:
    ScriptedMessages m_msg;
    MessageService* m_prev = nullptr;
};

void TestGoodsCatalogue::init()
{
    // Clears the data before each test function and each data row, so rows inserted for one case
    // never show up in the next.
    TestDb::resetData();
    m_msg.clear();
    // Installs the scripted message service for this test function and keeps the one it replaced
    // for cleanup.
    m_prev = setMessageService(&m_msg);
}

void TestGoodsCatalogue::cleanup()
{
    // Puts back the service that init replaced, so nothing after this test function uses m_msg.
    setMessageService(m_prev);
}

void TestGoodsCatalogue::listQuery_data()
{
    // The rows use 0 for code, 1 for name, 2 for specs and -1 for no text search.
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("category");
    QTest::addColumn<bool>("inactive");
    QTest::addColumn<QStringList>("expected");
    const QString food = QStringLiteral("\\\\食品");
    // With the root category, every active goods is listed. D1 (flag 1) is missing, and N1, whose
    // flag is null, counts as active.
    QTest::newRow("root-all-active") << -1 << "" << "\\\\" << false << QStringList{"A1", "A2", "B1", "C1", "N1"};
    // An empty category sets no category limit: with inactive goods included, all six codes come
    // back across all categories.
    QTest::newRow("with-disabled") << -1 << "" << "" << true << QStringList{"A1", "A2", "B1", "C1", "D1", "N1"};
    // A category matches itself and the categories below it. A2 in 食品\饮料 is in, while B1, whose
    // category 食品饮料 only starts with the same characters, is out.
    QTest::newRow("category-and-below") << -1 << "" << food << false << QStringList{"A1", "A2"};
    QTest::newRow("sibling-with-same-start-excluded") << -1 << "" << "\\\\食品\\饮料" << false << QStringList{"A2"};
    // A code search is a prefix match that ignores case: "a" finds A1 and A2.
    QTest::newRow("code-prefix") << 0 << "a" << "" << false << QStringList{"A1", "A2"};
    // The search text is trimmed before use: " B " searches for "B".
    QTest::newRow("code-prefix-trimmed") << 0 << " B " << "" << false << QStringList{"B1"};
    QTest::newRow("name-contains") << 1 << "可乐" << "" << false << QStringList{"A2", "B1"};
    // % and _ are matched as themselves, not as LIKE wildcards. "100%" finds only C1, and "x_y"
    // finds nothing.
    QTest::newRow("percent-is-literal") << 1 << "100%" << "" << false << QStringList{"C1"};
    QTest::newRow("underscore-is-literal") << 1 << "x_y" << "" << false << QStringList{};
    // Every row has specs 'S-1', so the category alone narrows this search to A1 and A2.
    QTest::newRow("specs-contains") << 2 << "S-" << food << false << QStringList{"A1", "A2"};
    QTest::newRow("null-flag-shown") << 0 << "N" << "" << false << QStringList{"N1"};
}

void TestGoodsCatalogue::listQuery()
{
    QFETCH(int, field);
    QFETCH(QString, value);
    QFETCH(QString, category);
    QFETCH(bool, inactive);
    QFETCH(QStringList, expected);
    addGoods("A1", "苹果", "\\\\食品");
    addGoods("A2", "可乐", "\\\\食品\\饮料");
    addGoods("B1", "可乐杯", "\\\\食品饮料"); // a category whose name begins like 食品's
    addGoods("C1", "纯度100%酒精", "\\\\日用");
    addGoods("D1", "停用品", "\\\\食品", 1);
    addGoods("N1", "无标记", "\\\\日用", QVariant());
    MasterListFilter f;
    f.field = field;
    f.value = value;
    f.includeInactive = inactive;
    f.extra = CategoryCondition(QStringLiteral("F_Type"), category);
    // The listed codes must equal the expected list in both content and order.
    QCOMPARE(codesOf(BuildMasterListQuery(GoodsListDef(), f)), expected);
}

void TestGoodsCatalogue::searchLongerThanItsColumnRefused_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("refusal"); // empty: searched for
    // An empty refusal means the search is accepted. The code column allows 50 characters, so 50
    // passes and 51 is refused.
    QTest::newRow("code-as-long-as-its-column") << 0 << QString(50, QLatin1Char('A')) << QString();
    QTest::newRow("code-one-longer") << 0 << QString(51, QLatin1Char('A')) << "“编号”不能超过 50 个字符！";
    // One character repeated 100000 times is refused against the name's limit of 255.
    QTest::newRow("name-of-100000-characters") << 1 << QString(100000, QChar(0x6C34)) << "“名称”不能超过 255 个字符！";
    // Blanks around the value are trimmed before it is measured: 2 + 50 + 2 characters still count
    // as 50.
    QTest::newRow("blanks-around-do-not-count") << 0 << QStringLiteral("  %1  ").arg(QString(50, QLatin1Char('A'))) << QString();
}

void TestGoodsCatalogue::searchLongerThanItsColumnRefused()
{
    QFETCH(int, field);
    QFETCH(QString, value);
    QFETCH(QString, refusal);
    MasterListFilter f;
    f.field = field;
    f.value = value;
    QCOMPARE(MasterListFilterProblem(GoodsListDef(), f), refusal);
}

void TestGoodsCatalogue::codeSearchThroughTheGrid_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("prefix-mixed-case") << "aB";
    QTest::newRow("percent-is-literal") << "ab%";
    QTest::newRow("underscore-is-literal") << "AB_";
    QTest::newRow("backslash-is-literal") << "ab\\";
    QTest::newRow("leading-percent-matches-nothing") << "%";
    QTest::newRow("one-letter") << "A";
    QTest::newRow("everything") << "";
}

void TestGoodsCatalogue::codeSearchThroughTheGrid()
{
    // The goods list's search as a keystroke runs it: the engine's prefix form, read by the grid in
    // small blocks after the last key. Expected: codes starting with what was typed (taken as itself,
    // without regard to case), ordered by code without regard to case.
    QFETCH(QString, typed);
    const QStringList codes{"ab%1", "AB_2", "ab\\3", "Ab4", "aBx", "abc", "b%1", "ABC_", "a", "%z"};
    for (const QString& c : codes)
        addGoods(c, QStringLiteral("货品"));
    // The expected list is computed from the same codes: a case-insensitive startsWith on what was
    // typed, so "" keeps all ten.
    QStringList expected;
    for (const QString& c : codes)
        if (c.startsWith(typed, Qt::CaseInsensitive))
            expected << c;
    // Sorted by the lower-cased UTF-8 bytes, keeping insertion order for equal keys. For "aB" this
    // gives ab%1, Ab4, ab\3, AB_2, abc, ABC_, aBx, because '%' < '4' < '\' < '_' < 'c' < 'x', and
    // "abc" comes before "abc_".
    std::stable_sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) {
        return a.toLower().toUtf8() < b.toLower().toUtf8();
    });
    MasterListFilter f;
    f.field = 0; // 编  号
    f.value = typed;
    GridModel m;
    // A block of 2 rows makes the model read the result over several fetches, so ordering must
    // hold across block boundaries.
    m.setFetchBlockSize(2);
    m.setDeferredTotals(true);
    m.setColumns({GridColumn(QStringLiteral("F_Code"), QStringLiteral("货品编码"))});
    // Unlike listQuery, the query is built with the connection's dialect, as the grid runs it. On
    // failure the model's lastError becomes the message.
    QVERIFY2(m.setQuery(BuildMasterListQuery(GoodsListDef(), f, &TestDb::db().dialect()), TestDb::db(), {MasterListKeys}),
             qPrintable(m.lastError()));
    m.fetchAll();
    QStringList got;
    for (int r = 0; r < m.rowCount(); ++r)
        got << m.value(r, 0).toString();
    QCOMPARE(got, expected);
    // With deferred totals, the total read after fetchAll must equal the number of matching codes.
    QCOMPARE(m.totalRows(), int(expected.size()));
}

void TestGoodsCatalogue::openingStockShowsEveryDepartmentOnce()
{
    // The second row has a NULL department.
    TestDb::exec(Sql("insert into t_begDept(F_GoodCode, F_Depot, F_Amount, F_Price, F_totalPrice) "
                     "values ('G1', '门市部', 3, 2, 6), ('G1', NULL, 1, 1, 1)"));
    GoodsCatalogue cat(TestDb::db());
    bool ok = false;
    const QList<OpeningStockRow> rows = cat.openingStock(QStringLiteral("G1"), &ok);
    QVERIFY(ok);
    QStringList depots;
    for (const OpeningStockRow& r : rows)
        depots << r.depot;
    // Stored rows first, then every department without a row (a row without a department does not
    // hide them).
    QCOMPARE(depots, (QStringList{"门市部", "", "销售一部", "销售二部"}));
    // The stored row keeps its own total: 6, stored as 3 × 2.
    QCOMPARE(rows.first().total, Money::fromString("6"));
    // The last row is a department with no stored row, so its amount is 0.
    QCOMPARE(rows.last().amount, 0.0);
}

void TestGoodsCatalogue::saveNewWithOpeningStock()
{
    GoodsCatalogue cat(TestDb::db());
    // The assertions below rely on three rows: index 0 is saved under 销售一部 and index 2 under 门市部.
    QList<OpeningStockRow> rows = cat.openingStock(QStringLiteral("\x01"));
    QCOMPARE(rows.size(), 3);
    rows[0].amount = 5;            // cost 0: takes the reference price
    rows[1].amount = 0;            // dropped
    rows[2].amount = 2.5;
    rows[2].price = Money::fromString("4.1");
    // Saves as new (editing false, no old code). The blanks around "G100" are trimmed, and r.code
    // returns the trimmed code.
    const GoodsSaveResult r = cat.save(goods(QStringLiteral("  G100 ")), false, QString(), rows);
    QVERIFY2(r.ok, qPrintable(r.message + cat.lastError()));
    QCOMPARE(r.code, QStringLiteral("G100"));
    // Only two rows are stored, because the row with amount 0 is dropped.
    QCOMPARE(TestDb::scalar(Sql("select count(*) from t_begDept where F_GoodCode = 'G100'")).toInt(), 2);
    // The row with cost 0 took enterPrice 12.5, and its total is 5 × 12.5 = 62.5.
    QCOMPARE(Money::fromVariant(TestDb::scalar(Sql("select F_Price from t_begDept where F_GoodCode = 'G100' and F_Depot = '销售一部'"))),
             Money::fromString("12.5"));
    QCOMPARE(Money::fromVariant(TestDb::scalar(Sql("select F_totalPrice from t_begDept where F_GoodCode = 'G100' and F_Depot = '销售一部'"))),
             Money::fromString("62.5"));
    // The row with its own cost keeps it: 2.5 × 4.1 = 10.25.
    QCOMPARE(Money::fromVariant(TestDb::scalar(Sql("select F_totalPrice from t_begDept where F_GoodCode = 'G100' and F_Depot = '门市部'"))),
             Money::fromString("10.25"));
    // The goods' opening amount is the sum of its stored rows, 5 + 2.5 = 7.5, read through the id
    // that save returned.
    QCOMPARE(TestDb::scalar(Sql("select F_begAmount from t_goods where F_ID = ?", {r.id})).toDouble(), 7.5);

    // The case the operator meets most: 5 and 0 give one row and a total of 5.
    QList<OpeningStockRow> two = cat.openingStock(QStringLiteral("\x01")).mid(0, 2);
    two[0].amount = 5;
    const GoodsSaveResult s = cat.save(goods(QStringLiteral("G101")), false, QString(), two);
    QVERIFY(s.ok);
    QCOMPARE(TestDb::scalar(Sql("select count(*) from t_begDept where F_GoodCode = 'G101'")).toInt(), 1);
    QCOMPARE(TestDb::scalar(Sql("select F_begAmount from t_goods where F_Code = 'G101'")).toDouble(), 5.0);
    // Nothing at all: a goods without opening stock.
    QVERIFY(cat.save(goods(QStringLiteral("G102")), false, QString(), {}).ok);
    QCOMPARE(TestDb::scalar(Sql("select F_begAmount from t_goods where F_Code = 'G102'")).toDouble(), 0.0);
}

void TestGoodsCatalogue::saveRefusals_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("depot");
    QTest::addColumn<bool>("editOwn");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("focus");
    // focus names the field the editor should move to. A code made only of blanks counts as empty.
    QTest::newRow("empty-code") << "  " << "门市部" << false << GoodsText::EmptyCode << int(GoodsField::Code);
    QTest::newRow("empty-department") << "N1" << " " << false << GoodsText::EmptyDepot << int(GoodsField::Depot);
    QTest::newRow("code-of-another") << "E1" << "门市部" << false << GoodsText::DuplicateCode << int(GoodsField::Code);
    // The duplicate check trims and ignores case, so "e1 " collides with E1.
    QTest::newRow("code-of-another-other-case") << "e1 " << "门市部" << false << GoodsText::DuplicateCode << int(GoodsField::Code);
    // Editing a record while keeping its own code is not a duplicate. rec.id is set, and E2 is
    // passed as the old code.
    QTest::newRow("own-code-when-editing") << "E2" << "门市部" << true << "" << int(GoodsField::None);
}

void TestGoodsCatalogue::saveRefusals()
{
    QFETCH(QString, code);
    QFETCH(QString, depot);
    QFETCH(bool, editOwn);
    QFETCH(QString, message);
    QFETCH(int, focus);
    addGoods("E1", "甲");
    addGoods("E2", "乙");
    GoodsCatalogue cat(TestDb::db());
    GoodsRecord rec = goods(code);
    rec.depot = depot;
    if (editOwn)
        rec.id = TestDb::scalar(Sql("select F_ID from t_goods where F_Code = 'E2'")).toLongLong();
    const int before = TestDb::scalar(Sql("select count(*) from t_goods")).toInt();
    const GoodsSaveResult r = cat.save(rec, editOwn, editOwn ? QStringLiteral("E2") : QString(), {});
    QCOMPARE(r.ok, message.isEmpty());
    QCOMPARE(r.message, message);
    QCOMPARE(int(r.focus), focus);
    // The goods count is unchanged in every row: refusals write nothing, and a successful edit
    // adds no goods.
    QCOMPARE(TestDb::scalar(Sql("select count(*) from t_goods")).toInt(), before);
}

void TestGoodsCatalogue::editCopiesIntoDocumentLines()
{
    addGoods("G1", "旧名");
    Build::DocLine(DocKind::SalesOut, "XSD1").goods("G1", QStringLiteral("旧名")).insert();
    // A line of another goods, which must keep its name after G1 is edited.
    Build::DocLine(DocKind::SalesOut, "XSD1").goods("G2", "x").insert();
    Build::DocLine(DocKind::Order, "XDD1").goods("G1", QStringLiteral("旧名")).insert();
    GoodsCatalogue cat(TestDb::db());
    GoodsRecord rec = cat.load(TestDb::scalar(Sql("select F_ID from t_goods where F_Code = 'G1'")).toLongLong());
    QCOMPARE(rec.name, QStringLiteral("旧名"));
    rec.name = QStringLiteral(" 新名 ");
    rec.type = QStringLiteral("\\\\饮料");
    rec.specs = QStringLiteral("1L");
    rec.unit = QStringLiteral("瓶");
    rec.depot = QStringLiteral("门市部");
    // Saved as an edit of the goods whose old code is G1.
    QVERIFY(cat.save(rec, true, QStringLiteral("G1"), {}).ok);
    // The sales-out line in depotD and the order line in ddDepotD both receive the trimmed name
    // and the new category, specs and unit.
    for (const char* table : {"depotD", "ddDepotD"}) {
        QSqlQuery q;
        QVERIFY(TestDb::db().query(Sql(QStringLiteral("select F_GoodName, F_Type, F_Spec, F_Unit from ") +
                                       QLatin1String(table) + QStringLiteral(" where F_GoodCode = 'G1'")),
                                   q));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("新名"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("\\\\饮料"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("1L"));
        QCOMPARE(q.value(3).toString(), QStringLiteral("瓶"));
    }
    // The G2 line is untouched, because only lines of the edited code are rewritten.
    QCOMPARE(TestDb::scalar(Sql("select F_GoodName from depotD where F_GoodCode = 'G2'")).toString(), QStringLiteral("x"));
}

void TestGoodsCatalogue::codeChangeMovesSalesLinesNotOrderLines()
{
    addGoods("OLD", "名");
    TestDb::exec(Sql("insert into t_begDept(F_GoodCode, F_Depot, F_Amount, F_Price, F_totalPrice) values ('OLD', '门市部', 4, 1, 4)"));
    Build::DocLine(DocKind::SalesOut, "XSD1").goods("OLD", QStringLiteral("名")).insert();
    Build::DocLine(DocKind::SalesReturn, "XTD1").goods("OLD", QStringLiteral("名")).insert();
    Build::DocLine(DocKind::Order, "XDD1").goods("OLD", QStringLiteral("名")).insert();
    GoodsCatalogue cat(TestDb::db());
    GoodsRecord rec = cat.load(TestDb::scalar(Sql("select F_ID from t_goods where F_Code = 'OLD'")).toLongLong());
    rec.code = QStringLiteral("NEW");
    rec.name = QStringLiteral("新名");
    rec.depot = QStringLiteral("门市部");
    // The stock rows read under the old code are saved back along with the new code.
    const GoodsSaveResult r = cat.save(rec, true, QStringLiteral("OLD"), cat.openingStock(QStringLiteral("OLD")));
    QVERIFY2(r.ok, qPrintable(r.message));
    // Both sales lines, out and return, now carry NEW and the new name.
    QCOMPARE(TestDb::scalar(Sql("select count(*) from depotD where F_GoodCode = 'NEW' and F_GoodName = '新名'")).toInt(), 2);
    QCOMPARE(TestDb::scalar(Sql("select count(*) from depotD where F_GoodCode = 'OLD'")).toInt(), 0);
    // The order line keeps the old code and the old name.
    QCOMPARE(TestDb::scalar(Sql("select count(*) from ddDepotD where F_GoodCode = 'OLD' and F_GoodName = '名'")).toInt(), 1);
    // The stock row moved to NEW, leaving none under OLD, and the opening amount is recomputed as
    // 4.
    QCOMPARE(TestDb::scalar(Sql("select F_Amount from t_begDept where F_GoodCode = 'NEW'")).toDouble(), 4.0);
    QCOMPARE(TestDb::scalar(Sql("select count(*) from t_begDept where F_GoodCode = 'OLD'")).toInt(), 0);
    QCOMPARE(TestDb::scalar(Sql("select F_begAmount from t_goods where F_Code = 'NEW'")).toDouble(), 4.0);
}

void TestGoodsCatalogue::earlierStockRowsOfTheCodeAreReplaced()
{
    // Rows left behind by a deleted goods of the same code do not add to a new one's stock.
    TestDb::exec(Sql("insert into t_begDept(F_GoodCode, F_Depot, F_Amount, F_Price, F_totalPrice) values ('G9', '门市部', 9, 1, 9)"));
    GoodsCatalogue cat(TestDb::db());
    QList<OpeningStockRow> rows = cat.openingStock(QStringLiteral("\x01"));
    rows[0].amount = 2;
    // The leftover G9 row with amount 9 is replaced, so the sum is 2 and not 11.
    QVERIFY(cat.save(goods(QStringLiteral("G9")), false, QString(), rows).ok);
    QCOMPARE(TestDb::scalar(Sql("select sum(F_Amount) from t_begDept where F_GoodCode = 'G9'")).toDouble(), 2.0);
}

void TestGoodsCatalogue::editOfAGoodsDeletedMeanwhileIsRefused()
{
    addGoods("G1", "名");
    TestDb::exec(Sql("insert into t_begDept(F_GoodCode, F_Depot, F_Amount, F_Price, F_totalPrice) values ('G1', '门市部', 4, 1, 4)"));
    Build::DocLine(DocKind::SalesOut, "XSD1").goods("G1", QStringLiteral("名")).insert();
    GoodsCatalogue cat(TestDb::db());
    GoodsRecord rec = cat.load(TestDb::scalar(Sql("select F_ID from t_goods where F_Code = 'G1'")).toLongLong());
    rec.code = QStringLiteral("G2");
    rec.name = QStringLiteral("新名");
    rec.depot = QStringLiteral("门市部");
    QList<OpeningStockRow> rows = cat.openingStock(QStringLiteral("G1"));
    // Another workstation deletes the goods while it is being edited here.
    TestDb::exec(Sql("delete from t_goods where F_Code = 'G1'"));
    // The edit still names G1 as its old code, but that goods no longer exists.
    const GoodsSaveResult r = cat.save(rec, true, QStringLiteral("G1"), rows);
    QVERIFY(!r.ok);
    // Both flags are set: the save did not go through, and it failed rather than being refused on
    // a field.
    QVERIFY(r.failed);
    QCOMPARE(r.message, GoodsText::RecordGone);
    // Nothing of the save is kept: stock rows and sales lines stay as they were.
    QCOMPARE(TestDb::scalar(Sql("select count(*) from t_goods")).toInt(), 0);
    // G1's stock row was not moved to G2, and its amount is still 4.
    QCOMPARE(TestDb::scalar(Sql("select F_Amount from t_begDept where F_GoodCode = 'G1'")).toDouble(), 4.0);
    QCOMPARE(TestDb::scalar(Sql("select F_GoodName from depotD where F_GoodCode = 'G1'")).toString(), QStringLiteral("名"));
}

void TestGoodsCatalogue::failedLaterStatementLeavesNothing_data()
{
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QString>("refused"); // the table whose write fails, after the stock rows are written
    // For a new goods, the write to t_goods is refused. For an edit, the copy into the existing
    // order line of G1 is refused.
    QTest::newRow("new-goods") << false << "t_goods";
    QTest::newRow("edit-copies-into-order-lines") << true << "ddDepotD";
}

void TestGoodsCatalogue::failedLaterStatementLeavesNothing()
{
    QFETCH(bool, editing);
    QFETCH(QString, refused);
    addGoods("G1", "旧名");
    TestDb::exec(Sql("insert into t_begDept(F_GoodCode, F_Depot, F_Amount, F_Price, F_totalPrice) "
                     "values ('G1', '门市部', 3, 2, 6)"));
    Build::DocLine(DocKind::Order, "XDD1").goods("G1", QStringLiteral("旧名")).insert();
    GoodsCatalogue cat(TestDb::db());
    // This row (5 at 1.5) is among the stock rows written before the refused statement runs.
    QList<OpeningStockRow> rows = cat.openingStock(QStringLiteral("\x01"));
    rows[0].amount = 5;
    rows[0].price = Money::fromString("1.5");
    GoodsRecord rec = goods(QStringLiteral("G1"));
    if (editing) {
        rec = cat.load(TestDb::scalar(Sql("select F_ID from t_goods where F_Code = 'G1'")).toLongLong());
        rec.name = QStringLiteral("新名");
        rec.depot = QStringLiteral("门市部");
    } else {
        // A new goods needs another code, because G1 already exists.
        rec.code = QStringLiteral("G2");
    }
    {
        // Writes to the named table fail only while this guard is in scope. The retry below runs
        // without it.
        TestDb::RefusedWrites refuse(refused);
        const GoodsSaveResult r = cat.save(rec, editing, editing ? QStringLiteral("G1") : QString(), rows);
        QVERIFY(!r.ok);
        QVERIFY(r.failed);
        QCOMPARE(r.message, GoodsText::SaveFailed);
        // The result gives the generic SaveFailed text, while lastError holds the database's
        // reason.
        QVERIFY2(cat.lastError().contains(QStringLiteral("refused by test")), qPrintable(cat.lastError()));
    }
    // Nothing of the save stayed: the stock rows written before the failure are gone with it.
    QCOMPARE(TestDb::scalar(Sql("select count(*) from t_goods")).toInt(), 1);
    // G1 keeps its old name, and t_begDept still holds only its original row with amount 3.
    QCOMPARE(TestDb::scalar(Sql("select F_Name from t_goods where F_Code = 'G1'")).toString(), QStringLiteral("旧名"));
    QCOMPARE(TestDb::scalar(Sql("select count(*) from t_begDept")).toInt(), 1);
    QCOMPARE(TestDb::scalar(Sql("select F_Amount from t_begDept where F_GoodCode = 'G1'")).toDouble(), 3.0);
    // The connection is usable: the same save now goes through.
    const GoodsSaveResult again = cat.save(rec, editing, editing ? QStringLiteral("G1") : QString(), rows);
    QVERIFY2(again.ok, qPrintable(again.message + cat.lastError()));
    // The retry succeeds and the connection reports no error, so the failed save left the
    // connection usable.
    QVERIFY(TestDb::db().lastError().isEmpty());
}

void TestGoodsCatalogue::quoteAndBackslashEverywhere()
{
    // One value that holds a quote, a backslash, a percent sign and an underscore, used in every
    // field and search below.
    const QString odd = QStringLiteral("O'Neil \\ 5% x_y");
    Build::DocLine(DocKind::SalesOut, "XSD1").goods(odd, "x").insert();
    GoodsCatalogue cat(TestDb::db());
    GoodsRecord rec = goods(odd, odd);
    rec.specs = odd;
    rec.unit = odd;
    rec.type = QStringLiteral("\\\\O'Neil");
    rec.mem = odd;
    // One stock row with department odd, amount 1, cost 1 and an empty total.
    QList<OpeningStockRow> rows = {{odd, 1, Money::fromString("1"), Money()}};
    const GoodsSaveResult r = cat.save(rec, false, QString(), rows);
    QVERIFY2(r.ok, qPrintable(cat.lastError()));
    // Round trip: the record is reloaded and saved as an edit under the same code, with its own
    // stock rows.
    QVERIFY(cat.save(cat.load(r.id), true, odd, cat.openingStock(odd)).ok);
    const GoodsRecord back = cat.load(r.id);
    QCOMPARE(back.code, odd);
    QCOMPARE(back.name, odd);
    QCOMPARE(back.mem, odd);
    QCOMPARE(TestDb::scalar(Sql("select F_GoodName from depotD where F_GoodCode = ?", {odd})).toString(), odd);
    QCOMPARE(cat.openingStock(odd).first().depot, odd);
    for (int field : {0, 1, 2}) {
        MasterListFilter f;
        f.field = field;
        f.value = field == 0 ? odd.left(8) : odd.mid(5);
        QCOMPARE(codesOf(BuildMasterListQuery(GoodsListDef(), f)), QStringList{odd});
    }
    GoodsPickerFilter pf;
    // The picker's name search also takes the backslash and the % as themselves.
    pf.name = QStringLiteral("\\ 5%");
    QCOMPARE(codesOf(GoodsPickerQuery(pf)), QStringList{odd});
}

void TestGoodsCatalogue::batchCategoryChange()
{
    for (int i = 0; i < 3; ++i)
        addGoods(QStringLiteral("B%1").arg(i), QStringLiteral("n"), QStringLiteral("\\\\旧"));
    Build::DocLine(DocKind::SalesOut, "XSD1").goods("B0").category(QStringLiteral("\\\\旧")).insert();
    QList<qint64> ids;
    for (const char* c : {"B0", "B2"})
        ids << TestDb::scalar(Sql("select F_ID from t_goods where F_Code = ?", {c})).toLongLong();
    GoodsCatalogue cat(TestDb::db());
    // The new category is trimmed before it is stored. Only B0 and B2 are in the id list.
    QVERIFY(cat.changeCategory(ids, QStringLiteral(" \\\\新\\类 ")));
    QCOMPARE(TestDb::scalar(Sql("select count(*) from t_goods where F_Type = '\\\\新\\类'")).toInt(), 2);
    QCOMPARE(TestDb::scalar(Sql("select F_Type from t_goods where F_Code = 'B1'")).toString(), QStringLiteral("\\\\旧"));
    // Unlike an edit through save, the batch change leaves the category in document lines as it
    // was.
    QCOMPARE(TestDb::scalar(Sql("select F_Type from depotD where F_GoodCode = 'B0'")).toString(), QStringLiteral("\\\\旧"));
}

void TestGoodsCatalogue::pickerExclusionList()
{
    addGoods("A", "甲");
    addGoods("B", "乙");
    addGoods("C", "丙");
    GoodsLineAdder adder(TestDb::db(), LinePriceRule());
    LineCollector doc;
    // Starts from an empty exclusion list for this connection.
    QVERIFY(adder.clearExclusions());
    QCOMPARE(codesOf(GoodsPickerQuery({})), (QStringList{"A", "B", "C"}));
    // Adding a line also excludes its code from later picker queries, so A is no longer offered.
    QVERIFY(adder.addLine(QStringLiteral("A"), DocSalesOut, doc));
    QCOMPARE(codesOf(GoodsPickerQuery({})), (QStringList{"B", "C"}));
    QVERIFY(adder.addLine(QStringLiteral("B"), DocSalesOut, doc));
    QCOMPARE(doc.lines.size(), 2);
    QCOMPARE(doc.lines.at(1).goodCode, QStringLiteral("B"));
    QCOMPARE(doc.lines.at(1).goodName, QStringLiteral("乙"));
    QCOMPARE(doc.lines.at(1).docCode, doc.docCode);
    // A picked line has a rate of 1.
    QCOMPARE(doc.lines.at(1).rate, 1.0);
    QCOMPARE(codesOf(GoodsPickerQuery({})), (QStringList{"C"}));
    // An unknown code returns false and appends no line.
    QVERIFY(!adder.addLine(QStringLiteral("nope"), DocSalesOut, doc));
    QCOMPARE(doc.lines.size(), 2);

    // The list belongs to this connection: another workstation's picker still offers A.
    TdmData* mine = dmData;
    {
        // A second data module connected with the same settings. The exclusion list does not apply
        // to it, so it still sees all three goods.
        TdmData other;
        QVERIFY(other.connectTo(TestDb::settings(), TestDb::baseDir()));
        QSqlQuery q;
        QVERIFY(other.db().query(GoodsPickerQuery({}), q));
        int n = 0;
        while (q.next())
            ++n;
        QCOMPARE(n, 3);
    }
    // dmData is set back, so the calls that follow use this test's data module again.
    dmData = mine;
    // Opening the picker for adding again offers everything again.
    QVERIFY(adder.clearExclusions());
    QCOMPARE(codesOf(GoodsPickerQuery({})).size(), 3);
}

void TestGoodsCatalogue::pickerQueries_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("specs");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QStringList>("expected");
    // GoodsPickerQuery lists the disabled G3 as well, with or without a filter.
    QTest::newRow("disabled-listed-after-a-filter") << "" << "" << "" << "" << QStringList{"G1", "G2", "G3"};
    QTest::newRow("code-prefix") << "G1" << "" << "" << "" << QStringList{"G1"};
    // A name made only of blanks sets no filter.
    QTest::newRow("blank-name-ignored") << "" << "   " << "" << "" << QStringList{"G1", "G2", "G3"};
    QTest::newRow("name-contains") << "" << "茶" << "" << "" << QStringList{"G2", "G3"};
    // Specs are trimmed and matched as a prefix.
    QTest::newRow("specs-prefix-trimmed") << "" << "" << " S-" << "" << QStringList{"G1", "G2", "G3"};
    // "-1" occurs inside 'S-1' but not at its start, so nothing matches.
    QTest::newRow("specs-is-a-prefix") << "" << "" << "-1" << "" << QStringList{};
    QTest::newRow("category") << "" << "" << "" << "\\\\饮料" << QStringList{"G2"};
}

void TestGoodsCatalogue::pickerQueries()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, specs);
    QFETCH(QString, category);
    QFETCH(QStringList, expected);
    addGoods("G1", "咖啡", "\\\\食品");
    addGoods("G2", "绿茶", "\\\\饮料");
    addGoods("G3", "红茶", "\\\\食品", 1);
    // A temporary adder clears the exclusion list, so no earlier additions hide goods.
    QVERIFY(GoodsLineAdder(TestDb::db(), LinePriceRule()).clearExclusions());
    QCOMPARE(codesOf(GoodsPickerQuery({code, name, specs, category})), expected);
    // The first list of a single choice hides disabled goods.
    QCOMPARE(codesOf(GoodsPickerFirstQuery()), (QStringList{"G1", "G2"}));
}

void TestGoodsCatalogue::pickerPriceByDocMode_data()
{
    QTest::addColumn<int>("docMode");
    QTest::addColumn<bool>("lastPrice");
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("expected");
    // The default price is F_EnterPrice, which addGoods set to 10.
    QTest::newRow("sales-out-default-price") << int(DocSalesOut) << false << "甲" << "10";
    // With lastPrice set, the price is client 甲's last price in the same kind of document: 11 for
    // sales out, 9 for a return, 8.5 for an order.
    QTest::newRow("sales-out-last-sale") << int(DocSalesOut) << true << "甲" << "11";
    QTest::newRow("return-last-return") << int(DocSalesReturn) << true << "甲" << "9";
    QTest::newRow("order-last-order") << int(DocSalesOrder) << true << "甲" << "8.5";
    QTest::newRow("order-default-price") << int(DocSalesOrder) << false << "甲" << "10";
    // Mode 5 prices at 0. IsLineDocMode is false for it, so no line is added.
    QTest::newRow("unknown-kind") << 5 << true << "甲" << "0";
}

void TestGoodsCatalogue::pickerPriceByDocMode()
{
    QFETCH(int, docMode);
    QFETCH(bool, lastPrice);
    QFETCH(QString, client);
    QFETCH(QString, expected);
    addGoods("G1", "咖啡", QString(), 0, "10");
    Build::DocHeader(DocKind::SalesOut, "XSD1").client(QStringLiteral("甲")).insert();
    Build::DocHeader(DocKind::SalesReturn, "XTD1").client(QStringLiteral("甲")).insert();
    Build::DocLine(DocKind::SalesOut, "XSD1").goods("G1").price(11).insert();
    Build::DocLine(DocKind::SalesReturn, "XTD1").goods("G1").price(9).insert();
    Build::DocHeader(DocKind::Order, "XDD1").client(QStringLiteral("甲")).insert();
    Build::DocLine(DocKind::Order, "XDD1").goods("G1").price(8.5).insert();
    // The first member of LinePriceRule turns on the last-price lookup.
    GoodsLineAdder adder(TestDb::db(), LinePriceRule{lastPrice, false});
    QCOMPARE(adder.priceFor(QStringLiteral("G1"), docMode, client), Money::fromString(expected));
    if (IsLineDocMode(docMode)) {
        LineCollector doc;
        // Leading blanks on the client text still find 甲's last prices.
        doc.client = QStringLiteral("  ") + client;
        QVERIFY(adder.addLine(QStringLiteral("G1"), docMode, doc));
        // The added line carries the same price that priceFor gave.
        QCOMPARE(doc.lines.first().price, Money::fromString(expected));
    }
    // No row leaves an error on the adder, the unknown mode included.
    QVERIFY(adder.error().isEmpty());
}

void TestGoodsCatalogue::clientPicker()
{
    // Flags 0, NULL and 1. D1's name holds a quote, doubled in the SQL literal, and a backslash.
    TestDb::exec(Sql("insert into t_client(F_Code, F_Name, F_Type, F_useFlag) values "
                     "('C1', '甲公司', '批发商', 0), ('C2', '乙公司', '零售商', NULL), ('C3', '丙公司', '批发商', 1), "
                     "('D1', 'O''Neil\\Co', '代理商', 0)"));
    // C3 (flag 1) is hidden, while the null-flag C2 is shown.
    QCOMPARE(codesOf(ClientPickerQuery({})), (QStringList{"C1", "C2", "D1"}));
    // The code filter is trimmed and ignores case: " c" finds C1 and C2, not D1.
    QCOMPARE(codesOf(ClientPickerQuery({QStringLiteral(" c"), QString(), QString()})), (QStringList{"C1", "C2"}));
    // The name and type filters are substring matches. C3 is also a 批发商 but is disabled.
    QCOMPARE(codesOf(ClientPickerQuery({QString(), QStringLiteral("公司"), QStringLiteral("批发")})), QStringList{"C1"});
    // The quote and the backslash in the name search are matched as themselves.
    QCOMPARE(codesOf(ClientPickerQuery({QString(), QStringLiteral("'Neil\\"), QString()})), QStringList{"D1"});
}

TARVO_DB_TEST_MAIN(TestGoodsCatalogue)
#include "tst_goodscatalogue.moc"
