// The document editors from the keyboard: the header's Enter order, the focus after every change of
// state, the line grid's cells that take input, the goods picker, and the goods line typed after
// the client picker.

#include "Builders.h"
#include "DataGrid.h"
#include "DocumentStore.h"
#include "Messages.h"
#include "TestDb.h"
#include "WindowTests.h"
#include "uDlgCltXz.h"
#include "uDlgGoodXz.h"
#include "uFrmInXiaoshouDeptGl.h"
#include "uFrmOutXiaoshouDdGl.h"
#include "ufrmOutXiaoshouDeptGl.h"
#include "ufrmSKxiaoshouDeptGl.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

using namespace WindowTests;

namespace {

const QDate kDay(2024, 3, 5);

std::unique_ptr<DocumentEditorWindow> editorOf(DocKind kind)
{
    switch (kind) {
    case DocKind::SalesOut: return std::make_unique<TfrmOutXiaoshouDeptGl>();
    case DocKind::SalesReturn: return std::make_unique<TFrmInXiaoshouDeptGl>();
    case DocKind::Order: return std::make_unique<TFrmOutXiaoshouDdGl>();
    case DocKind::Receipt: return std::make_unique<TfrmSKxiaoshouDeptGl>();
    default: return nullptr;
    }
}

QString fieldAtCursor(const DataGrid* g)
{
    return g->gridModel()->columns().at(g->currentIndex().column()).fieldName;
}

} // namespace

class TestEditorKeys : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TestDb::fresh(); }
    void init();
    void cleanup();

    void headerEnterOrder_data();
    void headerEnterOrder();
    void focusStaysInTheWindow_data();
    void focusStaysInTheWindow();
    void amountTypedStaysUntilQuantityChanges();
    void goodsLineTypedAfterTheClientPicker();
    void goodsPickerFromTheKeyboard();

private:
    ScriptedMessages m_msg;
    MessageService* m_prev = nullptr;
};

void TestEditorKeys::init()
{
    TestDb::resetData();
    setFixedNow(QDateTime(kDay, QTime(9, 0)));
    setOperator(QStringLiteral("000"), true);
    m_msg.clear();
    m_msg.answers.clear();
    m_prev = setMessageService(&m_msg);
    Build::Goods(QStringLiteral("G1"), QStringLiteral("苹果")).unit(QStringLiteral("箱")).enterPrice(Money::fromUnits(50000)).insert();
    Build::Goods(QStringLiteral("G2"), QStringLiteral("香蕉")).insert();
    Build::Client(QStringLiteral("K1"), QStringLiteral("甲公司")).insert();
    Build::Row(QStringLiteral("t_code")).set(QStringLiteral("F_Type"), QStringLiteral("depot")).set(QStringLiteral("F_Name"), QStringLiteral("销售一部")).insert();
}

void TestEditorKeys::cleanup()
{
    setMessageService(m_prev);
    setFixedNow(QDateTime());
}

void TestEditorKeys::headerEnterOrder_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("order"); // from the first box on, Enter after Enter
    QTest::newRow("sales-out") << int(DocKind::SalesOut)
                               << QStringList{"dtpMakeDate", "cbbDepot", "cbbEmpName", "cbeClient", "edtOLDcode", "Mem"};
    QTest::newRow("return") << int(DocKind::SalesReturn)
                            << QStringList{"dtpMakeDate", "cbbDepot", "cbbEmpName", "cbeClient", "edtOLDcode", "Mem"};
    QTest::newRow("order") << int(DocKind::Order)
                           << QStringList{"dtpMakeDate", "dtpJHdate", "cbbEmpName", "cbeClient", "edtOldCode", "Mem"};
    QTest::newRow("receipt") << int(DocKind::Receipt)
                             << QStringList{"dtpMakeDate", "cbbAccount", "cbbPaymode", "cbeClient", "edtOldCode", "Mem"};
}

void TestEditorKeys::headerEnterOrder()
{
    QFETCH(int, kind);
    QFETCH(QStringList, order);
    auto w = editorOf(DocKind(kind));
    QVERIFY(showActive(w.get()));
    QVERIFY(w->runCommand(QStringLiteral("tbNew")));
    QStringList got{focusName()};
    for (int i = 1; i < order.size(); ++i) {
        press(Qt::Key_Return);
        got << focusName();
    }
    QCOMPARE(got, order);
    press(Qt::Key_Return); // the memo keeps Enter for a new line
    QCOMPARE(focusName(), order.last());
}

void TestEditorKeys::focusStaysInTheWindow_data()
{
    QTest::addColumn<QString>("begin");  // the command that starts editing
    QTest::addColumn<QString>("box");    // where the focus is when it ends
    QTest::addColumn<int>("endKey");     // how it ends: Esc (取消) or Ctrl+S (保存)
    QTest::addColumn<int>("nextKey");    // the shortcut that must work afterwards (with Ctrl)
    QTest::addColumn<bool>("nextEditsExisting");

    QTest::newRow("esc-after-new-then-ctrl-e") << "tbNew" << "cbeClient" << int(Qt::Key_Escape) << int(Qt::Key_E) << true;
    QTest::newRow("esc-after-edit-then-ctrl-a") << "tbEdit" << "Mem" << int(Qt::Key_Escape) << int(Qt::Key_A) << false;
    QTest::newRow("save-then-ctrl-e") << "tbEdit" << "edtOLDcode" << int(Qt::Key_S) << int(Qt::Key_E) << true;
}

void TestEditorKeys::focusStaysInTheWindow()
{
    QFETCH(QString, begin);
    QFETCH(QString, box);
    QFETCH(int, endKey);
    QFETCH(int, nextKey);
    QFETCH(bool, nextEditsExisting);

    Document d;
    d.header.client = QStringLiteral("甲公司");
    d.header.depot = QStringLiteral("销售一部");
    d.header.madeOn = kDay;
    QVERIFY(DocumentStore(TestDb::db(), documentKind(DocKind::SalesOut)).save(d, Build::Administrator()).ok);

    TfrmOutXiaoshouDeptGl w;
    w.setListDay(kDay);
    QVERIFY(showActive(&w));
    QVERIFY(w.runCommand(begin));
    w.findChild<QWidget*>(box)->setFocus();
    if (endKey == Qt::Key_Escape) {
        press(Qt::Key_Escape);
    } else {
        w.cbeClient->setText(QStringLiteral("甲公司"));
        press(Qt::Key_S, Qt::ControlModifier);
    }
    QVERIFY2(m_msg.shown.isEmpty(), qPrintable(m_msg.lastText()));
    QVERIFY(w.isBrowsing());
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus && w.isAncestorOf(focus) && focus->isEnabled());
    press(Qt::Key(nextKey), Qt::ControlModifier);
    QVERIFY(!w.isBrowsing());
    QCOMPARE(w.isEditingExisting(), nextEditsExisting);
    QCOMPARE(focusName(), QStringLiteral("dtpMakeDate"));
}

// The amount (F_TotalPrice) takes input like the columns around it; a change of quantity, price or
// factor gives the line its amount again.
void TestEditorKeys::amountTypedStaysUntilQuantityChanges()
{
    TfrmOutXiaoshouDeptGl w;
    QVERIFY(showActive(&w));
    QVERIFY(w.runCommand(QStringLiteral("tbNew")));
    DataGrid* g = w.DBGridEh1;
    auto cell = [g](const char* field) {
        return g->gridModel()->index(0, g->columnOfField(QLatin1String(field)));
    };
    auto typeInto = [g](const char* field, const QString& text) {
        g->setCurrentCell(0, g->positionOfColumn(g->columnOfField(QLatin1String(field))));
        g->setFocus();
        type(text);
        press(Qt::Key_Return);
    };
    press(Qt::Key_F9);
    typeInto("F_GoodCode", QStringLiteral("G1"));
    typeInto("F_Amount", QStringLiteral("4"));
    QCOMPARE(Money::fromVariant(cell("F_TotalPrice").data(Qt::EditRole)), Money::fromUnits(200000)); // 4 × 5.00
    QVERIFY(cell("F_TotalPrice").flags() & Qt::ItemIsEditable);
    QVERIFY(!(cell("F_GoodName").flags() & Qt::ItemIsEditable));
    typeInto("F_TotalPrice", QStringLiteral("18.5"));
    QCOMPARE(Money::fromVariant(cell("F_TotalPrice").data(Qt::EditRole)), Money::fromUnits(185000));
    typeInto("F_Mem", QStringLiteral("x"));
    QCOMPARE(Money::fromVariant(cell("F_TotalPrice").data(Qt::EditRole)), Money::fromUnits(185000));
    typeInto("F_Amount", QStringLiteral("2"));
    QCOMPARE(Money::fromVariant(cell("F_TotalPrice").data(Qt::EditRole)), Money::fromUnits(100000));
}

// 新增 → client picker chosen with Enter → F9 → a goods code typed → Enter: the code is looked up
// and the cursor moves on to the quantity, as when the cell was clicked first.
void TestEditorKeys::goodsLineTypedAfterTheClientPicker()
{
    TfrmOutXiaoshouDeptGl w;
    QVERIFY(showActive(&w));
    QVERIFY(w.runCommand(QStringLiteral("tbNew")));
    bool picked = false;
    whenModal<TDlgCltXz>([&picked](TDlgCltXz* d) {
        d->DBGrid1->setFocus();
        picked = d->DBGrid1->recordCount() == 1;
        QTest::keyClick(d->DBGrid1, Qt::Key_Return);
    });
    w.cbeClientButton->trigger();
    QVERIFY(picked);
    QCOMPARE(w.cbeClient->text(), QStringLiteral("甲公司"));
    // Keys typed into the editor window, whether or not it is active again.
    press(Qt::Key_F9, Qt::NoModifier, &w);
    type(QStringLiteral("G1"), &w);
    press(Qt::Key_Return, Qt::NoModifier, &w);
    QCOMPARE(m_msg.lastText(), QString());
    QCOMPARE(w.DBGridEh1->gridModel()->value(0, QStringLiteral("F_GoodName")).toString(), QStringLiteral("苹果"));
    QCOMPARE(fieldAtCursor(w.DBGridEh1), QStringLiteral("F_Amount"));
    QCOMPARE(keyTarget(&w), static_cast<QWidget*>(w.DBGridEh1)); // no cell editor left open
}

// Focus in the code box; Down goes into the list; Enter on a row adds it as a double click does and
// the picker stays open for the next one.
void TestEditorKeys::goodsPickerFromTheKeyboard()
{
    TfrmOutXiaoshouDeptGl w;
    QVERIFY(showActive(&w));
    QVERIFY(w.runCommand(QStringLiteral("tbNew")));
    QString firstFocus, listFocus;
    int offeredAfter = -1;
    whenModal<TDlgGoodXz>([&](TDlgGoodXz* d) {
        firstFocus = focusName();
        type(QStringLiteral("G2"));
        press(Qt::Key_Down); // runs the query for what was just typed
        listFocus = focusName();
        press(Qt::Key_Return);
        offeredAfter = d->DBGridEh1->recordCount();
        d->BitBtn2->click();
    });
    w.actGoods->trigger();
    QCOMPARE(firstFocus, QStringLiteral("edtCode"));
    QCOMPARE(listFocus, QStringLiteral("DBGridEh1"));
    QCOMPARE(offeredAfter, 0); // G2 taken off the list
    QCOMPARE(w.DBGridEh1->gridModel()->rowCount(), 1);
    QCOMPARE(w.DBGridEh1->gridModel()->value(0, QStringLiteral("F_GoodCode")).toString(), QStringLiteral("G2"));
}

TARVO_GUI_TEST_MAIN(TestEditorKeys)
#include "tst_editorkeys.moc"
