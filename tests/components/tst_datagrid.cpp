// The data grid widget: title clicks under both sort rules, Enter, the column dialog, the stock
// pop-up menu, stored layouts applied to a grid, row colours and the export.

#include "Builders.h"
#include "DataDm.h"
#include "DataGrid.h"
#include "GridLayout.h"
#include "Messages.h"
#include "TestDb.h"
#include "WindowTests.h"
#include "uFrmDispFieldXZ.h"

#include <QApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QScrollBar>
#include <QtTest>

#include "ZipEntry.h"

using WindowTests::onModal;

namespace {

// The goods columns most tests use, at indexes 0 code, 1 name, 2 opening amount, 3 memo; the code
// column's footer shows fixed text and the amount column's footer sums its values, as
// footerShowsSumInColumnFormat checks.
GridColumns goodsColumns()
{
    GridColumn code{QStringLiteral("F_Code"), QStringLiteral("货品编码")};
    code.footerType = FooterType::Text;
    code.footerValue = QStringLiteral("合计");
    GridColumn name{QStringLiteral("F_Name"), QStringLiteral("货品名称")};
    GridColumn amount{QStringLiteral("F_begAmount"), QStringLiteral("期初总数量")};
    amount.footerType = FooterType::Sum;
    amount.alignment = Qt::AlignRight | Qt::AlignVCenter;
    GridColumn mem{QStringLiteral("F_Mem"), QStringLiteral("备注")};
    return {code, name, amount, mem};
}

// Inserts one row into t_goods through the test builder; a disabled row reads back with a non-zero
// F_Flag, which rowColoursComeFromTheCallback relies on.
void addGoods(const QString& code, const QString& name, double amount, bool disabled = false,
              const QString& mem = QString())
{
    Build::Goods(code, name).openingAmount(amount).disabled(disabled).mem(mem).insert();
}

// The F_Code of each row the model holds, top to bottom, so a sort can be compared as a list.
QStringList codes(const DataGrid& g)
{
    QStringList c;
    for (int r = 0; r < g.gridModel()->rowCount(); ++r)
        c << g.gridModel()->value(r, "F_Code").toString();
    return c;
}

// Captions of the visible columns in the order columns() gives them, which is the order shown:
// after 备注 is moved to the front it comes first here.
QStringList visibleCaptions(const DataGrid& g)
{
    QStringList c;
    for (const GridColumn& col : g.columns())
        if (col.visible)
            c << col.caption;
    return c;
}



} // namespace

class TestDataGrid : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void titleClicks_data();
    void titleClicks();
    void titleClickWithoutResultDoesNothing();
    void memoColumnsKeepTheirOrder();
    void enterMovesToNextColumnAndWraps();
    void enterCommitsTheEditorFirst();
    void typedCodeThenEnterReachesTheQuantity();
    void chooserOkAndCancel_data();
    void chooserOkAndCancel();
    void storedLayoutAppliedToTheGrid();
    void saveLayoutAsksFirst_data();
    void saveLayoutAsksFirst();
    void rowColoursComeFromTheCallback();
    void footerShowsSumInColumnFormat();
    void openFailureIsReported();
    void selectionAndMouse();
    void lastRowWithoutReadingTheRest_data();
    void lastRowWithoutReadingTheRest();
    void exportWritesEveryColumnAndRow();
    void exportWritesNumbersAndDatesAsSuch();

private:
    TestContext* m_ctx = nullptr;
    // Points into m_ctx and is cleared together with it in cleanup.
    ScriptedMessages* m_msg = nullptr; // m_ctx's
};

void TestDataGrid::initTestCase()
{
    TestDb::fresh();
}

void TestDataGrid::init()
{
    TestDb::resetData();
    // A layout stored under goodgl by one test would otherwise be loaded by the next.
    TestDb::exec(Sql("delete from cfg_Grid"));
    // A fresh context per test, so recorded messages and queued answers never carry over.
    m_ctx = new TestContext;
    m_msg = &m_ctx->messages();
}

void TestDataGrid::cleanup()
{
    delete m_ctx;
    m_ctx = nullptr;
    m_msg = nullptr;
}

void TestDataGrid::titleClicks_data()
{
    QTest::addColumn<int>("rule");
    // Under List the first click on a column sorts ascending, under Report descending; each
    // further click on the same column turns the order round.
    QTest::addColumn<QString>("orders"); // after each click: A ascending, D descending
    QTest::newRow("list-first-ascending") << int(DataGrid::SortRule::List) << "ADAD";
    QTest::newRow("report-first-descending") << int(DataGrid::SortRule::Report) << "DADA";
}

void TestDataGrid::titleClicks()
{
    QFETCH(int, rule);
    QFETCH(QString, orders);
    addGoods("B", "b", 2);
    addGoods("C", "c", 1);
    addGoods("A", "a", 3);
    DataGrid g(m_ctx->context());
    g.setColumns(goodsColumns());
    g.setSortRule(DataGrid::SortRule(rule));
    // The names b, c, a in descending order give the codes C, B, A, so even a first ascending
    // click visibly changes the rows.
    QVERIFY(g.openQuery(Sql("select * from t_goods order by F_Name desc")));
    for (int i = 0; i < orders.size(); ++i) {
        g.clickTitle(0);
        const bool asc = orders.at(i) == QLatin1Char('A');
        QCOMPARE(g.sortMarker(0), std::optional<Qt::SortOrder>(asc ? Qt::AscendingOrder : Qt::DescendingOrder));
        QCOMPARE(codes(g), asc ? QStringList({"A", "B", "C"}) : QStringList({"C", "B", "A"}));
    }
    // Another column sorts on its own; the first keeps its marker.
    const std::optional<Qt::SortOrder> kept = g.sortMarker(0);
    // Column 2 holds the amounts B=2, C=1, A=3: a first click sorts them ascending to C, B, A
    // under List and descending to A, B, C under Report.
    g.clickTitle(2);
    QCOMPARE(g.sortMarker(0), kept);
    const bool asc = rule == int(DataGrid::SortRule::List);
    QCOMPARE(codes(g), asc ? QStringList({"C", "B", "A"}) : QStringList({"A", "B", "C"}));
    // The header click reaches the same place.
    QHeaderView* h = g.horizontalHeader();
    g.resize(500, 200);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    // A second click on column 2, this time through the header, turns that order round.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(2) + 5, h->height() / 2));
    QCOMPARE(codes(g), asc ? QStringList({"A", "B", "C"}) : QStringList({"C", "B", "A"}));
}

void TestDataGrid::titleClickWithoutResultDoesNothing()
{
    DataGrid g(m_ctx->context());
    g.setColumns(goodsColumns());
    g.setSortRule(DataGrid::SortRule::Report);
    // No query is open, so there is nothing to sort and no marker is set.
    g.clickTitle(0);
    QCOMPARE(g.sortMarker(0), std::nullopt);
    // A window without sorting ignores clicks on an open result too.
    addGoods("A", "a", 1);
    g.setSortRule(DataGrid::SortRule::None);
    QVERIFY(g.openQuery(Sql("select * from t_goods")));
    g.clickTitle(0);
    QCOMPARE(g.sortMarker(0), std::nullopt);
}

void TestDataGrid::memoColumnsKeepTheirOrder()
{
    addGoods("A", "a", 1, false, "z");
    addGoods("B", "b", 1, false, "y");
    DataGrid g(m_ctx->context());
    g.setColumns(goodsColumns());
    g.setSortRule(DataGrid::SortRule::List);
    // The F_Mem column is matched by this part: its title click sets the marker but leaves the
    // rows as read, although the memos z and y would sort ascending as B, A.
    g.setSortSkipPart("mem");
    QVERIFY(g.openQuery(Sql("select * from t_goods order by F_Code")));
    g.clickTitle(3);
    QCOMPARE(g.sortMarker(3), std::optional<Qt::SortOrder>(Qt::AscendingOrder));
    QCOMPARE(codes(g), (QStringList{"A", "B"}));
}

void TestDataGrid::enterMovesToNextColumnAndWraps()
{
    addGoods("A", "a", 1);
    DataGrid g(m_ctx->context());
    g.setColumns(goodsColumns());
    g.setColumnVisible(2, false);                // skipped
    // Traced: setCurrentCell(0, 0) lands on F_Mem, the first column shown; Enter then goes to
    // F_Code, F_Name, wraps past the hidden amount to F_Mem, and on to F_Code.
    g.horizontalHeader()->moveSection(3, 0);     // shown first: F_Mem, F_Code, F_Name
    g.setRowSelect(false);
    g.setEnterMovesToNextColumn(true);
    QVERIFY(g.openQuery(Sql("select * from t_goods")));
    g.setCurrentCell(0, 0);
    QSignalSpy enter(&g, &DataGrid::enterPressed);
    QStringList visited;
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(&g, Qt::Key_Return);
        visited << g.gridModel()->columns().at(g.currentIndex().column()).fieldName;
    }
    QCOMPARE(visited, (QStringList{"F_Code", "F_Name", "F_Mem", "F_Code"}));
    QCOMPARE(enter.count(), 4);
    // The signal gives the cell Enter was pressed in, in model columns: the first press was on
    // F_Mem, column 3.
    QCOMPARE(enter.at(0).at(1).toInt(), 3);

    // Off: the grid stays where it is and leaves the key to the window.
    g.setEnterMovesToNextColumn(false);
    const QModelIndex before = g.currentIndex();
    // The keypad Enter is not moved on with, but it still emits enterPressed for the window.
    QTest::keyClick(&g, Qt::Key_Enter);
    QCOMPARE(g.currentIndex(), before);
    QCOMPARE(enter.count(), 5);
}

void TestDataGrid::enterCommitsTheEditorFirst()
{
    DataGrid g(m_ctx->context());
    GridColumns cols = goodsColumns();
    cols[0].readOnly = false;
    g.setColumns(cols);
    // Field names, then one row of values, here an empty line.
    g.setRows({"F_Code", "F_Name", "F_begAmount", "F_Mem"}, {{"", "", 0.0, ""}});
    g.setRowSelect(false);
    g.setEditable(true);
    g.resize(500, 200);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    g.setCurrentCell(0, 0);
    QString seen;
    // The slot reads the model when the signal arrives, so it sees G01 only if the open editor was
    // committed before enterPressed was emitted.
    connect(&g, &DataGrid::enterPressed, &g, [&](int row, int) { seen = g.gridModel()->value(row, "F_Code").toString(); });
    g.edit(g.currentIndex());
    QWidget* editor = QApplication::focusWidget();
    QVERIFY(editor && g.viewport()->isAncestorOf(editor));
    QTest::keyClicks(editor, "G01");
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(seen, QStringLiteral("G01"));
    QCOMPARE(g.gridModel()->value(0, "F_Code").toString(), QStringLiteral("G01"));
}

// The failOnWarning below fails the test on Qt's commitData or closeEditor warnings, which Qt
// gives when a view is handed an editor it no longer has, as a second commit of an already closed
// editor would be.
void TestDataGrid::typedCodeThenEnterReachesTheQuantity()
{
    // Document lines as an editor keeps them: code and quantity take input, the name does not.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("commitData|closeEditor")));
    DataGrid g(m_ctx->context());
    GridColumn code{QStringLiteral("F_GoodCode"), QStringLiteral("货品编码")};
    code.readOnly = false;
    GridColumn name{QStringLiteral("F_GoodName"), QStringLiteral("货品名称")};
    GridColumn qty{QStringLiteral("F_Amount"), QStringLiteral("数量")};
    qty.readOnly = false;
    g.setColumns({code, name, qty});
    g.setRows({"F_GoodCode", "F_GoodName", "F_Amount"}, {{"", "", 0.0}});
    g.setEditable(true);
    g.setEnterMovesToNextColumn(true);
    g.resize(500, 200);
    g.show();
    g.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&g));
    // Keys go where a person's keys go: to the widget with the focus at each press.
    auto type = [](const QString& text) {
        // Each key goes to whatever holds the focus at that moment, so after the first key opens a
        // cell editor the rest go into it.
        for (QChar c : text)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    };

    // A click selects the cell; typing goes straight into it, no double click.
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.visualRect(g.gridModel()->index(0, 0)).center());
    QCOMPARE(g.currentIndex().column(), 0);
    type(QStringLiteral("A001"));
    QVERIFY(g.viewport()->isAncestorOf(QApplication::focusWidget())); // a cell editor holds the text
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(g.gridModel()->value(0, "F_GoodCode").toString(), QStringLiteral("A001"));
    // Enter passes over the read-only name.
    QCOMPARE(g.currentIndex().column(), 2);
    QCOMPARE(QApplication::focusWidget(), &g); // the editor is closed

    // The quantity too takes the first key typed, replacing what the cell showed.
    type(QStringLiteral("12"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
    QCOMPARE(g.gridModel()->value(0, "F_Amount").toDouble(), 12.0);
    QCOMPARE(g.currentIndex().column(), 0); // from the last cell that takes input back to the first
    QCoreApplication::processEvents(); // a queued second commit would warn here
}

void TestDataGrid::chooserOkAndCancel_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("ok-applies-ticks") << true;
    QTest::newRow("cancel-changes-nothing") << false;
}

void TestDataGrid::chooserOkAndCancel()
{
    QFETCH(bool, ok);
    DataGrid g(m_ctx->context());
    g.setColumns(goodsColumns());
    g.setColumnVisible(1, false);
    g.horizontalHeader()->moveSection(3, 0); // lines follow the order seen
    QStringList lines;
    // The handler runs against the dialog ChooseColumns opens modally: it records each entry with
    // + for ticked and - for not, flips two ticks, then confirms or presses Escape.
    onModal([&](QWidget* w) {
        QCOMPARE(w->windowTitle(), QStringLiteral("字段列表"));
        QVERIFY(!(w->windowFlags() & Qt::WindowCloseButtonHint));
        auto* list = w->findChild<QListWidget*>("CheckListBox1");
        QVERIFY(list);
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text() + (list->item(i)->checkState() == Qt::Checked ? "+" : "-");
        list->item(0)->setCheckState(Qt::Unchecked); // 备注 off
        list->item(2)->setCheckState(Qt::Checked);   // 货品名称 on
        if (ok)
            w->findChild<QPushButton*>("btnOk")->click();
        else
            QTest::keyClick(w, Qt::Key_Escape);
    });
    QCOMPARE(ChooseColumns(&g), ok);
    // Entries follow the shown order with 备注 moved first, and the hidden name column is listed
    // unticked.
    QCOMPARE(lines, (QStringList{"备注+", "货品编码+", "货品名称-", "期初总数量+"}));
    QCOMPARE(visibleCaptions(g), ok ? QStringList({"货品编码", "货品名称", "期初总数量"})
                                     : QStringList({"备注", "货品编码", "期初总数量"}));
}

void TestDataGrid::storedLayoutAppliedToTheGrid()
{
    DataGrid g(m_ctx->context());
    g.setColumns(goodsColumns());
    // Nothing stored: the designed columns stay.
    QVERIFY(!LoadGridLayout(&g, QStringLiteral("goodgl")));
    QCOMPARE(visibleCaptions(g), (QStringList{"货品编码", "货品名称", "期初总数量", "备注"}));

    // The operator hides a column, moves another and widens one, then stores the layout.
    g.setColumnVisible(1, false);
    g.horizontalHeader()->moveSection(2, 0);
    // resizeSection takes a model index: 0 is F_Code, which therefore reads back with width 137 at
    // position 1 below.
    g.horizontalHeader()->resizeSection(0, 137);
    QVERIFY(SaveGridLayout(&g, QStringLiteral("goodgl")));

    DataGrid other(m_ctx->context());
    other.setColumns(goodsColumns());
    QVERIFY(LoadGridLayout(&other, QStringLiteral("goodgl")));
    // Queries come after the layout (a window loads it when shown): the layout must survive them.
    addGoods("A", "a", 1);
    QVERIFY(other.openQuery(Sql("select * from t_goods")));
    // A second query, with a parameter and no rows, must not reset the layout either.
    QVERIFY(other.openQuery(Sql("select * from t_goods where F_Code = ?", {"none"})));
    const GridColumns cols = other.columns();
    QStringList fields;
    for (const GridColumn& c : cols)
        fields << c.fieldName;
    // Moving section 2 to the front put the amount first; the others keep their order.
    QCOMPARE(fields, (QStringList{"F_begAmount", "F_Code", "F_Name", "F_Mem"}));
    QCOMPARE(cols.at(1).width, 137);
    QCOMPARE(cols.at(2).visible, false);
    // The loaded layout keeps the amount column's Sum footer.
    QCOMPARE(cols.at(0).footerType, FooterType::Sum);
    QVERIFY(!other.isColumnVisible(other.columnOfField("F_Name")));
    // The hidden column is still there for the chooser to show again.
    onModal([](QWidget* w) {
        auto* list = w->findChild<QListWidget*>("CheckListBox1");
        // The list follows the loaded order amount, code, name, memo, so entry 2 is the hidden
        // name.
        QCOMPARE(list->item(2)->text(), QStringLiteral("货品名称"));
        list->item(2)->setCheckState(Qt::Checked);
        w->findChild<QPushButton*>("btnOk")->click();
    });
    QVERIFY(ChooseColumns(&other));
    QVERIFY(other.isColumnVisible(other.columnOfField("F_Name")));
    // The whole round trip shows no message.
    QVERIFY(m_msg->shown.isEmpty());
}

void TestDataGrid::saveLayoutAsksFirst_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("stored");
    // The queued answer decides whether the layout is written after the question.
    QTest::newRow("yes") << int(AnswerYes) << true;
    QTest::newRow("no") << int(AnswerNo) << false;
}

void TestDataGrid::saveLayoutAsksFirst()
{
    QFETCH(int, answer);
    QFETCH(bool, stored);
    DataGrid g(m_ctx->context());
    g.setColumns(goodsColumns());
    g.enableLayoutMenu(QStringLiteral("goodgl"));
    QMenu* menu = g.popupMenu();
    QCOMPARE(menu->objectName(), QStringLiteral("PopupMenu1"));
    QAction* n1 = menu->findChild<QAction*>("N1");
    QAction* n2 = menu->findChild<QAction*>("N2");
    QVERIFY(n1 && n2);
    QCOMPARE(n1->text(), QStringLiteral("显示字段列表"));
    QCOMPARE(n2->text(), QStringLiteral("保存当前设置"));
    m_msg->answers.enqueue(answer);
    n2->trigger();
    QCOMPARE(m_msg->texts(), QStringList{QStringLiteral("真的要保存当前网格设置吗？")});
    QCOMPARE(m_msg->shown.at(0).kind, int(MessQuestion));
    // Yes stores four rows under goodgl, as many as the grid has columns; No stores none.
    QCOMPARE(TestDb::scalar(Sql("select count(*) from cfg_Grid where F_Name = 'goodgl'")).toInt(), stored ? 4 : 0);

    // Without a key the entry is there but does nothing.
    m_msg->clear();
    // Without a key the entry stays in the menu, but triggering it asks nothing.
    g.enableLayoutMenu(QString());
    n2->trigger();
    QVERIFY(m_msg->shown.isEmpty());
}

void TestDataGrid::rowColoursComeFromTheCallback()
{
    addGoods("A", "正常", 1);
    addGoods("B", "停用", 1, true);
    DataGrid g(m_ctx->context());
    g.setColumns(goodsColumns());
    g.setFooterVisible(false);
    const QColor face(200, 210, 220);
    QList<int> asked;
    // Called per row; the first colour is the text's and the second the background's, and an empty
    // result leaves the row's default colours.
    g.setRowColors([&](int row) -> DataGrid::RowColors {
        asked << row;
        if (g.gridModel()->value(row, "F_Flag").toInt() != 0)
            return {Qt::red, face};
        return {};
    });
    QVERIFY(g.openQuery(Sql("select * from t_goods order by F_Code")));
    // No current row and no selection, so no row is painted in the selection colour over the
    // callback's.
    g.setCurrentRow(-1);
    g.clearSelection();
    g.resize(400, 150);
    // grab paints the grid without showing it; the image includes the header, so viewport points
    // are mapped into grid coordinates before sampling.
    const QImage img = g.grab().toImage();
    QVERIFY(asked.contains(0) && asked.contains(1));
    // Sample the empty right part of a cell in each row: the disabled row shows the given background.
    auto pixelOf = [&](int row) {
        const QRect r = g.visualRect(g.gridModel()->index(row, 1));
        // Three pixels in from the cell's right edge, past the short name text, the pixel shows
        // the background.
        return img.pixelColor(g.viewport()->mapTo(&g, QPoint(r.right() - 3, r.center().y())));
    };
    QCOMPARE(pixelOf(1), face);
    QVERIFY(pixelOf(0) != face);
    // Red text is drawn somewhere in the disabled row.
    const QRect r = g.visualRect(g.gridModel()->index(1, 0));
    bool red = false;
    for (int x = r.left(); x < r.right() && !red; ++x)
        for (int y = r.top(); y < r.bottom() && !red; ++y) {
            const QColor c = img.pixelColor(g.viewport()->mapTo(&g, QPoint(x, y)));
            // Loose bounds accept the blended pixels at the edges of the glyphs.
            red = c.red() > 180 && c.green() < 100 && c.blue() < 100;
        }
    QVERIFY(red);
}

void TestDataGrid::footerShowsSumInColumnFormat()
{
    addGoods("A", "a", 1.5);
    addGoods("B", "b", 1000.25);
    DataGrid g(m_ctx->context());
    g.setColumns(goodsColumns());
    // The format set for "amount" reaches the F_begAmount footer: 1.5 + 1000.25 = 1001.75, shown
    // as ￥1,001.75.
    g.setFieldFormat("amount", QStringLiteral("￥,0.00"));
    QCOMPARE(g.footerText(2), QString()); // nothing open yet
    QVERIFY(g.openQuery(Sql("select * from t_goods")));
    QCOMPARE(g.footerText(0), QStringLiteral("合计"));
    // The name column has no footer type, so its footer is empty.
    QCOMPARE(g.footerText(1), QString());
    QCOMPARE(g.footerText(2), QStringLiteral("￥1,001.75"));
    QCOMPARE(g.recordCount(), 2);
}

void TestDataGrid::selectionAndMouse()
{
    for (const char* c : {"A", "B", "C", "D"})
        addGoods(c, c, 1);
    DataGrid g(m_ctx->context());
    g.setColumns(goodsColumns());
    g.setMultiSelect(true);
    // Column 1 gets a button at the right end of its cells; a click there emits cellButtonClicked
    // with row and column.
    g.setCellButton(1, true);
    QVERIFY(g.openQuery(Sql("select * from t_goods order by F_Code")));
    g.resize(500, 200);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    QCOMPARE(g.selectedRows(), QList<int>{0}); // the current row after opening
    // Whole rows, several of them: click row 1, ctrl-click row 3.
    auto at = [&](int row, int column, int dx = 10) {
        const QRect r = g.visualRect(g.gridModel()->index(row, column));
        return QPoint(r.left() + dx, r.center().y());
    };
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, at(1, 0));
    QTest::mouseClick(g.viewport(), Qt::LeftButton, Qt::ControlModifier, at(3, 2));
    QCOMPARE(g.selectedRows(), (QList<int>{1, 3}));
    // The ctrl-clicked row becomes current, so the current value is D.
    QCOMPARE(g.currentValue("F_Code").toString(), QStringLiteral("D"));

    QSignalSpy button(&g, &DataGrid::cellButtonClicked);
    QSignalSpy dbl(&g, &DataGrid::rowDoubleClicked);
    const QRect cell = g.visualRect(g.gridModel()->index(2, 1));
    // Three pixels from the right edge of row 2, column 1 hits the cell button.
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 3, cell.center().y()));
    QCOMPARE(button.count(), 1);
    QCOMPARE(button.at(0).at(0).toInt(), 2);
    QCOMPARE(button.at(0).at(1).toInt(), 1);
    QTest::mouseDClick(g.viewport(), Qt::LeftButton, {}, at(0, 0));
    QCOMPARE(dbl.count(), 1);
    QCOMPARE(dbl.at(0).at(0).toInt(), 0);
    QCOMPARE(button.count(), 1); // a click on the cell itself is no button click
}

void TestDataGrid::openFailureIsReported()
{
    DataGrid g(m_ctx->context());
    g.setColumns(goodsColumns());
    // A failing query returns false, shows DataDmText::OpenFailed as an error and leaves the grid
    // closed.
    QVERIFY(!g.openQuery(Sql("select * from no_such_table")));
    QCOMPARE(m_msg->texts(), QStringList{DataDmText::OpenFailed});
    QCOMPARE(m_msg->shown.at(0).kind, int(MessError));
    QVERIFY(!g.isOpen());
}

void TestDataGrid::lastRowWithoutReadingTheRest_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("ctrl-end") << "ctrl-end";
    QTest::newRow("move-to-last") << "move-to-last";
    QTest::newRow("bar-let-go-at-its-end") << "bar";
}

void TestDataGrid::lastRowWithoutReadingTheRest()
{
    QFETCH(QString, how);
    // Padded to two digits, G00 to G59, so text order and number order agree.
    for (int i = 0; i < 60; ++i)
        addGoods(QStringLiteral("G%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("货品 %1").arg(i), i);
    DataGrid g(m_ctx->context());
    // Rows are read eight at a time, far fewer than the 60 stored.
    g.gridModel()->setFetchBlockSize(8);
    g.setColumns(goodsColumns());
    g.resize(500, 200);
    g.show();
    // Keyed on F_Code and F_ID, the columns the query orders by.
    QVERIFY(g.openQuery(Sql("select * from t_goods order by F_Code, F_ID"),
                        GridQueryOptions{{QStringLiteral("F_Code"), QStringLiteral("F_ID")}, false, Sql(), {}}));
    g.setCurrentRow(0);
    if (how == QLatin1String("ctrl-end")) {
        QTest::keyClick(&g, Qt::Key_End, Qt::ControlModifier);
    } else if (how == QLatin1String("move-to-last")) {
        g.moveToLast();
    } else {
        QScrollBar* bar = g.verticalScrollBar();
        bar->setSliderDown(true);
        bar->setValue(bar->maximum());
        bar->setSliderDown(false);
    }
    QApplication::processEvents();
    QCOMPARE(g.gridModel()->rowCount(), 60);
    // The model reports all 60 rows while some between the start and the end are still unread: the
    // last rows were read on their own.
    QVERIFY(g.gridModel()->hasUnreadRows()); // the rows between were not read for it
    const int lastShown = g.rowAt(g.viewport()->height() - 2);
    QCOMPARE(lastShown, 59);
    QCOMPARE(g.gridModel()->value(59, QStringLiteral("F_Code")).toString(), QStringLiteral("G59"));
    // Letting go of the scroll bar moves the view but not the current row, so only the other two
    // ways are checked for it.
    if (how != QLatin1String("bar")) {
        QCOMPARE(g.currentRow(), 59);
        QCOMPARE(g.currentValue(QStringLiteral("F_Code")).toString(), QStringLiteral("G59"));
    }
    // Back up a screen at a time to the first row: every row where it belongs.
    QTest::keyClick(&g, Qt::Key_End, Qt::ControlModifier);
    // Each PageUp must land on a row whose code matches its index, so rows read later while going
    // back fill in at their right places.
    while (g.currentRow() > 0) {
        const int at = g.currentRow();
        QCOMPARE(g.currentValue(QStringLiteral("F_Code")).toString(), QStringLiteral("G%1").arg(at, 2, 10, QLatin1Char('0')));
        QTest::keyClick(&g, Qt::Key_PageUp);
        QVERIFY(g.currentRow() < at);
    }
    for (int r = 0; r < 60; ++r)
        QCOMPARE(g.gridModel()->value(r, QStringLiteral("F_Code")).toString(), QStringLiteral("G%1").arg(r, 2, 10, QLatin1Char('0')));
}

void TestDataGrid::exportWritesEveryColumnAndRow()
{
    for (int i = 0; i < 30; ++i)
        addGoods(QStringLiteral("G%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("O'Brien %1").arg(i), i);
    DataGrid g(m_ctx->context());
    g.gridModel()->setFetchBlockSize(8); // the grid has read 8 rows; the export must hold all 30
    g.setColumns(goodsColumns());
    g.setColumnVisible(1, false);
    g.setFieldFormat("amount", QStringLiteral("0.00"));
    QVERIFY(g.openQuery(Sql("select * from t_goods order by F_Code")));
    // Before the export only the first block of 8 rows has been read.
    QCOMPARE(g.gridModel()->fetchedRows(), 8);
    QVERIFY(ExportToExcel(&g, QStringLiteral("货品资料列表")));
    QCOMPARE(m_msg->openedDocuments.size(), 1);
    const QString file = m_msg->openedDocuments.first();
    // The sheet XML is read from the exported file, which is then deleted.
    const QString sheet = QString::fromUtf8(readZipEntry(file, "xl/worksheets/sheet1.xml"));
    QFile::remove(file);
    QVERIFY(sheet.contains(QStringLiteral("货品名称"))); // hidden, still exported
    // The apostrophe may be written escaped or as it is.
    QVERIFY(sheet.contains(QStringLiteral("O&apos;Brien 29")) || sheet.contains(QStringLiteral("O'Brien 29")));
    QVERIFY(sheet.contains(QStringLiteral("<v>29</v>"))); // a number, shown in the column's format
    // Row 1 holds the titles, so 30 goods end at row 31 and no row 32 exists.
    QVERIFY(sheet.contains(QStringLiteral("r=\"31\""))); // titles + 30 rows
    QVERIFY(!sheet.contains(QStringLiteral("r=\"32\"")));
}

void TestDataGrid::exportWritesNumbersAndDatesAsSuch()
{
    DataGrid g(m_ctx->context());
    GridColumn name{QStringLiteral("F_Name"), QStringLiteral("名称")};
    GridColumn price{QStringLiteral("F_Price"), QStringLiteral("单价")};
    price.displayFormat = QStringLiteral("￥,0.00");
    GridColumn amount{QStringLiteral("F_Amount"), QStringLiteral("数量")};
    amount.displayFormat = QStringLiteral("0.##");
    GridColumn date{QStringLiteral("F_Date"), QStringLiteral("日期")};
    GridColumn textDate{QStringLiteral("F_TextDate"), QStringLiteral("文本日期")};
    g.setColumns({name, price, amount, date, textDate});
    g.setRows({"F_Name", "F_Price", "F_Amount", "F_Date", "F_TextDate"},
              {{QStringLiteral("0012"), QVariant::fromValue(Money::fromString("97.5")), 2.5, QDate(2024, 1, 5),
                QStringLiteral("2024-01-06")},
               {QStringLiteral("b"), QVariant::fromValue(Money::fromString("-1234.5")), 3.0, QDate(1900, 8, 14),
                QStringLiteral("1900-08-14")}});
    // The marker date is shown blank: the export shows what the operator saw.
    g.gridModel()->setTextHook([](int, int, const QVariant& v, QString& text) {
        // The hook sees each cell's value and text and may change the text; here it blanks the
        // marker date both in the date column and in the text column.
        if (text == QLatin1String("1900-08-14") || v.toDate() == QDate(1900, 8, 14))
            text.clear();
    });
    QVERIFY(ExportToExcel(&g, QStringLiteral("明细")));
    const QString file = m_msg->openedDocuments.last();
    const QString sheet = QString::fromUtf8(readZipEntry(file, "xl/worksheets/sheet1.xml"));
    const QString styles = QString::fromUtf8(readZipEntry(file, "xl/styles.xml"));
    QFile::remove(file);
    auto cell = [&sheet](const char* ref) {
        // Matches a cell element by its reference and returns its attributes and content joined by
        // |, or an empty string when no such element with a closing tag exists.
        const QRegularExpression re(QStringLiteral("<c r=\"%1\"([^>]*)>(.*?)</c>").arg(QLatin1String(ref)));
        const QRegularExpressionMatch m = re.match(sheet);
        return m.hasMatch() ? m.captured(1) + QLatin1Char('|') + m.captured(2) : QString();
    };
    QVERIFY2(cell("A2").contains(QStringLiteral("0012")), qPrintable(cell("A2"))); // a code stays text
    QVERIFY(!cell("A2").contains(QStringLiteral("<v>12</v>")));
    // The cell holds the plain number, without the ￥ or grouping of its display format; that
    // format appears among the styles checked below.
    QVERIFY2(cell("B2").endsWith(QStringLiteral("|<v>97.5</v>")), qPrintable(cell("B2")));
    QVERIFY(cell("B3").endsWith(QStringLiteral("|<v>-1234.5</v>")));
    QVERIFY(cell("C2").endsWith(QStringLiteral("|<v>2.5</v>")));
    // Spreadsheets store a date as a day count: the date in D2 is 45296, and the next day's text
    // in E2, written as a date too, is 45297.
    QVERIFY2(cell("D2").endsWith(QStringLiteral("|<v>45296</v>")), qPrintable(cell("D2"))); // a date serial
    QVERIFY2(cell("E2").endsWith(QStringLiteral("|<v>45297</v>")), qPrintable(cell("E2")));
    // The blanked marker dates leave no cell with content in row 3.
    QVERIFY(cell("D3").isEmpty() && cell("E3").isEmpty());
    // The ￥ prefix is quoted, escaped as &quot; in the XML, and the "," with "0.00" becomes
    // #,##0.00.
    QVERIFY2(styles.contains(QStringLiteral("formatCode=\"&quot;￥&quot;#,##0.00\"")), qPrintable(styles.left(800)));
    QVERIFY(styles.contains(QStringLiteral("formatCode=\"0.##\"")));
    QVERIFY(styles.contains(QStringLiteral("formatCode=\"yyyy-mm-dd\"")));
}

TARVO_GUI_TEST_MAIN(TestDataGrid)
#include "tst_datagrid.moc"
