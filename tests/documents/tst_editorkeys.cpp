// The document editors from the keyboard: the header's Enter order, the focus after every change of
// state, the line grid's cells that take input, the goods picker, the goods line typed after the
// client picker, barcodes and pinyin initials typed into the goods-code column and the client box,
// and the client's receivable shown beside the client box.

#include "Builders.h"
#include "ClientCredit.h"
#include "DataGrid.h"
#include "DocumentStore.h"
#include "Messages.h"
#include "TestDb.h"
#include "WidgetMessages.h"
#include "WindowTests.h"
#include "uDlgCltXz.h"
#include "uDlgGoodXz.h"
#include "uFrmInXiaoshouDeptGl.h"
#include "uFrmOutXiaoshouDdGl.h"
#include "ufrmOutXiaoshouDeptGl.h"
#include "ufrmSKxiaoshouDeptGl.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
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

// Goods with barcodes (G1 and G2 come from init): 苹果 6901, 香蕉 6902, 笔记本 6903, and 笔记本A4
// whose barcode is G2, another goods' code.
void addScanGoods()
{
    Build::Goods(QStringLiteral("G3"), QStringLiteral("笔记本")).insert();
    Build::Goods(QStringLiteral("G4"), QStringLiteral("笔记本A4")).insert();
    const QList<QPair<const char*, const char*>> barCodes{{"G1", "6901"}, {"G2", "6902"}, {"G3", "6903"}, {"G4", "G2"}};
    for (const auto& [code, barCode] : barCodes)
        TestDb::exec(Sql("update t_goods set F_BarCode = ? where F_Code = ?",
                         {QString::fromLatin1(barCode), QString::fromLatin1(code)}));
}

// Types a text into the goods-code cell of the current line and presses Enter, as a scanner does.
void enterCode(DataGrid* g, const QString& text)
{
    g->setCurrentCell(g->currentRow(), g->positionOfColumn(g->columnOfField(QStringLiteral("F_GoodCode"))));
    g->setFocus();
    type(text);
    press(Qt::Key_Return);
}

// The goods lines (code × quantity) of the grid, blank lines left out.
QStringList goodsLines(const DocumentLineGrid* g)
{
    QStringList lines;
    for (const DocumentLine& l : g->lines())
        if (!l.goodCode.isEmpty())
            lines << QStringLiteral("%1×%2").arg(l.goodCode).arg(l.amount);
    return lines;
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
    void scansAddToTheirLine_data();
    void scansAddToTheirLine();
    void textTypedIntoTheCodeColumn_data();
    void textTypedIntoTheCodeColumn();
    void textLeftWithoutEnter_data();
    void textLeftWithoutEnter();
    void initialsOfSeveralGoodsOpenThePicker();
    void goodsPickerStartsFiltered_data();
    void goodsPickerStartsFiltered();
    void clientBoxByInitials_data();
    void clientBoxByInitials();
    void balanceBesideTheClient();
    void creditQuestionKeepsTheDocument();
    void cancelAsksWhenChanged_data();
    void cancelAsksWhenChanged();
    void clientPickerFromTheKeyboard_data();
    void clientPickerFromTheKeyboard();
    void unknownClientRefused_data();
    void unknownClientRefused();
    void shortcutsAfterAMessageBox_data();
    void shortcutsAfterAMessageBox();

private:
    ScriptedMessages m_msg;
    MessageService* m_prev = nullptr;
};

void TestEditorKeys::init()
{
    m_prev = startWindowTest(kDay, m_msg);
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

// A scanner types the barcode and Enter: a goods already on the document adds 1 to its line, and
// the cursor is always back in the code cell of a blank line, ready for the next scan.
void TestEditorKeys::scansAddToTheirLine_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("sales-out") << int(DocKind::SalesOut);
    QTest::newRow("return") << int(DocKind::SalesReturn);
    QTest::newRow("order") << int(DocKind::Order);
}

void TestEditorKeys::scansAddToTheirLine()
{
    QFETCH(int, kind);
    addScanGoods();
    auto w = editorOf(DocKind(kind));
    QVERIFY(showActive(w.get()));
    QVERIFY(w->runCommand(QStringLiteral("tbNew")));
    w->cbeClient->setText(QStringLiteral("甲公司"));
    press(Qt::Key_F9);
    for (const char* scan : {"6901", "6902", "6903", "6903"}) {
        enterCode(w->DBGridEh1, QLatin1String(scan));
        QVERIFY2(m_msg.shown.isEmpty(), qPrintable(m_msg.lastText()));
        QCOMPARE(fieldAtCursor(w->DBGridEh1), QStringLiteral("F_GoodCode"));
        QVERIFY(w->DBGridEh1->isBlank(w->DBGridEh1->currentRow()));
    }
    QCOMPARE(goodsLines(w->DBGridEh1), (QStringList{"G1×1", "G2×1", "G3×2"}));
    QCOMPARE(w->DBGridEh1->gridModel()->value(0, QStringLiteral("F_GoodName")).toString(), QStringLiteral("苹果"));
    QCOMPARE(w->DBGridEh1->gridModel()->rowCount(), 4); // the three lines and the blank one for the next scan
}

// One text typed and Enter: a code does what it always did (the cursor on to the quantity), and so
// do the initials of one goods; an unknown text gives the notice and stays for correction.
void TestEditorKeys::textTypedIntoTheCodeColumn_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("goods");  // the line's goods afterwards ("" none)
    QTest::addColumn<QString>("cell");   // what the code cell holds afterwards
    QTest::addColumn<QString>("notice");
    QTest::newRow("code") << "G1" << "G1" << "G1" << "";
    QTest::newRow("code-wins-over-barcode") << "G2" << "G2" << "G2" << "";
    QTest::newRow("initials-of-one") << "pg" << "G1" << "G1" << "";
    QTest::newRow("unknown-barcode") << "6999" << "" << "6999" << DocText::UnknownGoods(QStringLiteral("6999"));
}

void TestEditorKeys::textTypedIntoTheCodeColumn()
{
    QFETCH(QString, typed);
    QFETCH(QString, goods);
    QFETCH(QString, cell);
    QFETCH(QString, notice);
    addScanGoods();
    TfrmOutXiaoshouDeptGl w;
    QVERIFY(showActive(&w));
    QVERIFY(w.runCommand(QStringLiteral("tbNew")));
    press(Qt::Key_F9);
    enterCode(w.DBGridEh1, typed);
    QCOMPARE(m_msg.lastText(), notice);
    GridModel* m = w.DBGridEh1->gridModel();
    QCOMPARE(m->rowCount(), 1);
    QCOMPARE(m->value(0, QStringLiteral("F_GoodCode")).toString(), cell);
    QCOMPARE(m->value(0, QStringLiteral("F_GoodName")).toString().isEmpty(), goods.isEmpty());
    QCOMPARE(fieldAtCursor(w.DBGridEh1), goods.isEmpty() ? QStringLiteral("F_GoodCode") : QStringLiteral("F_Amount"));
    QCOMPARE(m->value(0, QStringLiteral("F_Amount")).toDouble(), 0.0); // a typed code leaves the quantity to the operator
}

// A text typed into the code cell and left by Tab is taken as Enter takes it, the cursor staying
// where Tab put it.
void TestEditorKeys::textLeftWithoutEnter_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("line"); // the line afterwards, code × quantity
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("notice");
    QTest::newRow("code") << "G1" << "G1×0" << "苹果" << "";
    QTest::newRow("barcode") << "6902" << "G2×1" << "香蕉" << "";
    QTest::newRow("unknown") << "6999" << "6999×0" << "" << DocText::UnknownGoods(QStringLiteral("6999"));
}

void TestEditorKeys::textLeftWithoutEnter()
{
    QFETCH(QString, typed);
    QFETCH(QString, line);
    QFETCH(QString, name);
    QFETCH(QString, notice);
    addScanGoods();
    TfrmOutXiaoshouDeptGl w;
    QVERIFY(showActive(&w));
    QVERIFY(w.runCommand(QStringLiteral("tbNew")));
    press(Qt::Key_F9);
    DataGrid* g = w.DBGridEh1;
    g->setCurrentCell(0, g->positionOfColumn(g->columnOfField(QStringLiteral("F_GoodCode"))));
    g->setFocus();
    type(typed);
    press(Qt::Key_Tab);
    // The look-up runs once the cursor's move has ended.
    QTRY_COMPARE(m_msg.lastText(), notice);
    QTRY_COMPARE(g->gridModel()->value(0, QStringLiteral("F_GoodName")).toString(), name);
    QCOMPARE(goodsLines(w.DBGridEh1), QStringList{line});
    QVERIFY(fieldAtCursor(g) != QLatin1String("F_GoodCode"));
}

// "bjb" stands for 笔记本 and 笔记本A4: the picker opens with the initials in its name box, and the
// goods chosen there is taken as its code would be.
void TestEditorKeys::initialsOfSeveralGoodsOpenThePicker()
{
    addScanGoods();
    TfrmOutXiaoshouDeptGl w;
    QVERIFY(showActive(&w));
    QVERIFY(w.runCommand(QStringLiteral("tbNew")));
    press(Qt::Key_F9);
    QString nameBox;
    int offered = -1;
    whenModal<TDlgGoodXz>([&](TDlgGoodXz* d) {
        nameBox = d->edtName->text();
        offered = d->DBGridEh1->recordCount();
        d->DBGridEh1->setCurrentRow(1);
        d->BitBtn1->click();
    });
    enterCode(w.DBGridEh1, QStringLiteral("bjb"));
    QCOMPARE(nameBox, QStringLiteral("bjb"));
    QCOMPARE(offered, 2);
    QCOMPARE(m_msg.lastText(), QString());
    QCOMPARE(w.DBGridEh1->gridModel()->value(0, QStringLiteral("F_GoodCode")).toString(), QStringLiteral("G4"));
    QCOMPARE(w.DBGridEh1->gridModel()->value(0, QStringLiteral("F_GoodName")).toString(), QStringLiteral("笔记本A4"));
}

void TestEditorKeys::goodsPickerStartsFiltered_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("offered");
    QTest::newRow("initials-in-name-box") << "" << "bjb" << QStringList{"G3", "G4"};
    QTest::newRow("barcode-in-code-box") << "6902" << "" << QStringList{"G2"};
    // The code box finds codes beginning with the text and the goods whose barcode it is.
    QTest::newRow("code-prefix-and-barcode") << "G2" << "" << QStringList{"G2", "G4"};
    QTest::newRow("nothing") << "6999" << "" << QStringList{};
}

void TestEditorKeys::goodsPickerStartsFiltered()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QStringList, offered);
    addScanGoods();
    TDlgGoodXz d(TestWindowContext(m_msg));
    d.startWith(code, name);
    QStringList got;
    for (int row = 0; row < d.DBGridEh1->recordCount(); ++row)
        got << d.DBGridEh1->gridModel()->value(row, QStringLiteral("F_Code")).toString();
    QCOMPARE(got, offered);
}

// The client box: a client's name stays; the initials of one client become its name; those of
// several open the client picker filtered by them; anything else stays as typed.
void TestEditorKeys::clientBoxByInitials_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("client");
    QTest::addColumn<int>("offered"); // rows of the picker when it opens; -1 it does not
    QTest::newRow("name") << "丙公司" << "丙公司" << -1;
    QTest::newRow("initials-of-one") << "JGS" << "甲公司" << -1;
    QTest::newRow("initials-of-several") << "bgs" << "丙工商" << 2;
    // No client of that name or those initials: the picker searches for the text; closed, the text stays.
    QTest::newRow("none") << "xyz" << "xyz" << 0;
}

void TestEditorKeys::clientBoxByInitials()
{
    QFETCH(QString, typed);
    QFETCH(QString, client);
    QFETCH(int, offered);
    // 乙 is also read jué: 乙公司 would share 甲公司's initials.
    Build::Client(QStringLiteral("K2"), QStringLiteral("丙公司")).insert();
    Build::Client(QStringLiteral("K3"), QStringLiteral("丙工商")).insert();
    TfrmOutXiaoshouDeptGl w;
    QVERIFY(showActive(&w));
    QVERIFY(w.runCommand(QStringLiteral("tbNew")));
    int shown = -1;
    QString nameBox;
    if (offered >= 0)
        whenModal<TDlgCltXz>([&](TDlgCltXz* d) {
            shown = d->DBGrid1->recordCount();
            nameBox = d->edtName->text();
            if (shown == 0) {
                d->BitBtn2->click();
                return;
            }
            d->DBGrid1->setCurrentRow(1);
            d->BitBtn1->click();
        });
    w.cbeClient->setFocus();
    w.cbeClient->setText(typed);
    press(Qt::Key_Return);
    QCOMPARE(w.cbeClient->text(), client);
    QCOMPARE(shown, offered);
    if (offered >= 0)
        QCOMPARE(nameBox, typed);
    QCOMPARE(keyTarget(&w)->objectName(), QStringLiteral("edtOLDcode")); // Enter moved on as it always does
    QCOMPARE(m_msg.lastText(), QString());
}

// 应收余额 beside the client box: the client's receivable (opening balance, sales out less returns
// and receipts), shown when the client is chosen and again after a save.
void TestEditorKeys::balanceBesideTheClient()
{
    TestDb::exec(Sql("update t_client set F_BegPrice = ? where F_Code = 'K1'", {Money::fromUnits(1000000)}));
    const QString sale = storeDocument(DocKind::SalesOut, QStringLiteral("甲公司"), {goodsLine(QStringLiteral("G1"), 2, 25)});
    storeDocument(DocKind::SalesReturn, QStringLiteral("甲公司"), {goodsLine(QStringLiteral("G1"), 1, 5)});
    storeDocument(DocKind::Receipt, QStringLiteral("甲公司"), {receiptLine(sale, 30)});
    TfrmOutXiaoshouDeptGl w;
    w.setListDay(kDay);
    QVERIFY(showActive(&w));
    QVERIFY(w.GroupBox1->lblBalance);
    QCOMPARE(w.GroupBox1->lblBalance->text(), CreditText::BalanceLabel(Money::fromString(QStringLiteral("115"))));
    QVERIFY(w.runCommand(QStringLiteral("tbNew")));
    QCOMPARE(w.GroupBox1->lblBalance->text(), QString());
    w.cbeClient->setFocus();
    w.cbeClient->setText(QStringLiteral("jgs"));
    press(Qt::Key_Return);
    // 100 opening + 50 sold − 5 returned − 30 received.
    QCOMPARE(w.GroupBox1->lblBalance->text(), CreditText::BalanceLabel(Money::fromString(QStringLiteral("115"))));
    press(Qt::Key_F9);
    enterCode(w.DBGridEh1, QStringLiteral("G1"));
    w.DBGridEh1->gridModel()->setValue(0, QStringLiteral("F_Amount"), 3.0);
    w.DBGridEh1->gridModel()->setValue(0, QStringLiteral("F_Price"), QVariant::fromValue(Money::fromString(QStringLiteral("10"))));
    press(Qt::Key_S, Qt::ControlModifier);
    QVERIFY2(w.isBrowsing(), qPrintable(m_msg.lastText()));
    QCOMPARE(w.GroupBox1->lblBalance->text(), CreditText::BalanceLabel(Money::fromString(QStringLiteral("145"))));
}

// Saving a sales out that takes the client's receivable above its credit limit asks first; 否 (the
// default) keeps the document in the editor as it was, nothing saved. With TARVO_SCREENSHOTS naming
// a folder the program's own box is shown and pictured over the editor, and the editor with the
// balance beside the client before it.
void TestEditorKeys::creditQuestionKeepsTheDocument()
{
    TestDb::exec(Sql("update t_client set F_CreditLimit = ? where F_Code = 'K1'", {Money::fromString(QStringLiteral("100"))}));
    storeDocument(DocKind::SalesOut, QStringLiteral("甲公司"), {goodsLine(QStringLiteral("G1"), 8, 10)});
    RelayedMessages relayed; // the real boxes for the screenshots
    TfrmOutXiaoshouDeptGl w(TestWindowContext(relayed));
    w.setListDay(kDay);
    w.resize(1000, 560);
    QVERIFY(showActive(&w));
    QVERIFY(w.runCommand(QStringLiteral("tbNew")));
    w.cbeClient->setFocus();
    w.cbeClient->setText(QStringLiteral("jgs"));
    press(Qt::Key_Return);
    QCOMPARE(w.GroupBox1->lblBalance->text(), CreditText::BalanceLabel(Money::fromString(QStringLiteral("80"))));
    press(Qt::Key_F9);
    enterCode(w.DBGridEh1, QStringLiteral("G1"));
    type(QStringLiteral("3"));
    press(Qt::Key_Return);
    GridModel* m = w.DBGridEh1->gridModel();
    m->setValue(0, QStringLiteral("F_Price"), QVariant::fromValue(Money::fromString(QStringLiteral("10"))));

    const QDir shots(qEnvironmentVariable("TARVO_SCREENSHOTS"));
    WidgetMessages real;
    QString asked;
    if (!shots.path().isEmpty() && shots.path() != QLatin1String(".")) {
        QVERIFY(w.grab().save(shots.filePath(QStringLiteral("sales-out-balance.png"))));
        setMessageService(&real);
        whenModal<QMessageBox>([&](QMessageBox* box) {
            asked = box->text();
            QImage screen = w.grab().toImage();
            QPainter p(&screen);
            p.drawPixmap(box->mapToGlobal(QPoint()) - w.mapToGlobal(QPoint()), box->grab());
            p.end();
            screen.save(shots.filePath(QStringLiteral("sales-out-credit-question.png")));
            QTest::keyClick(box, Qt::Key_Return); // Enter: the default, 否
        });
    }
    press(Qt::Key_S, Qt::ControlModifier);
    setMessageService(&m_msg);
    if (asked.isEmpty())
        asked = m_msg.lastText();
    // 80 owed + 30 on this sale, above the limit of 100.
    QCOMPARE(asked, CreditText::OverLimit(QStringLiteral("甲公司"), Money::fromString(QStringLiteral("110")),
                                          Money::fromString(QStringLiteral("100"))));
    QVERIFY(!w.isBrowsing());
    QCOMPARE(goodsLines(w.DBGridEh1), QStringList{QStringLiteral("G1×3")});
    QCOMPARE(w.cbeClient->text(), QStringLiteral("甲公司"));
    QCOMPARE(TestDb::db().scalar(Sql("select count(*) from depotM")).toInt(), 1);
}

namespace {

// Something typed into the document being edited: a goods line, the memo, or nothing at all but
// an empty line (增行 alone changes nothing).
void typeChange(DocumentEditorWindow* w, const QString& change)
{
    if (change == QLatin1String("line")) {
        press(Qt::Key_F9);
        enterCode(w->DBGridEh1, QStringLiteral("G1"));
    } else if (change == QLatin1String("receipt-line")) {
        press(Qt::Key_F9);
        w->DBGridEh1->gridModel()->setValue(0, QStringLiteral("F_CGDCode"), QStringLiteral("XSD1"));
    } else if (change == QLatin1String("memo")) {
        w->Mem->setFocus();
        type(QStringLiteral("ab"));
    } else if (change == QLatin1String("blank-line")) {
        press(Qt::Key_F9);
    }
}

} // namespace

// 取消 and Esc while editing: with something typed they ask first in the close question's words,
// and 否 (the default, Enter) keeps the document as it was typed; with nothing typed they leave at
// once.
void TestEditorKeys::cancelAsksWhenChanged_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("begin");  // 新增 or 修改
    QTest::addColumn<QString>("change"); // see typeChange
    QTest::addColumn<QString>("how");    // "esc" typed where the change was made, or the 取消 button
    QTest::addColumn<int>("answer");     // to the question; 0: none asked
    const int out = int(DocKind::SalesOut), ret = int(DocKind::SalesReturn), order = int(DocKind::Order),
              sk = int(DocKind::Receipt);
    QTest::newRow("sales-out-new-line-esc-enter-keeps") << out << "tbNew" << "line" << "esc" << int(AnswerNo);
    QTest::newRow("sales-out-new-line-esc-yes-drops") << out << "tbNew" << "line" << "esc" << int(AnswerYes);
    QTest::newRow("sales-out-new-line-button") << out << "tbNew" << "line" << "button" << int(AnswerNo);
    QTest::newRow("sales-out-new-nothing") << out << "tbNew" << "" << "esc" << 0;
    QTest::newRow("sales-out-new-blank-line") << out << "tbNew" << "blank-line" << "esc" << 0;
    QTest::newRow("sales-out-edit-memo") << out << "tbEdit" << "memo" << "esc" << int(AnswerNo);
    QTest::newRow("sales-out-edit-nothing") << out << "tbEdit" << "" << "button" << 0;
    QTest::newRow("return-new-line") << ret << "tbNew" << "line" << "esc" << int(AnswerNo);
    QTest::newRow("order-new-line") << order << "tbNew" << "line" << "esc" << int(AnswerNo);
    QTest::newRow("order-edit-memo-yes") << order << "tbEdit" << "memo" << "esc" << int(AnswerYes);
    QTest::newRow("receipt-new-line") << sk << "tbNew" << "receipt-line" << "button" << int(AnswerNo);
    QTest::newRow("receipt-new-nothing") << sk << "tbNew" << "" << "esc" << 0;
}

void TestEditorKeys::cancelAsksWhenChanged()
{
    QFETCH(int, kind);
    QFETCH(QString, begin);
    QFETCH(QString, change);
    QFETCH(QString, how);
    QFETCH(int, answer);
    const QString stored = storeDocument(DocKind(kind), QStringLiteral("甲公司"), {});
    auto w = editorOf(DocKind(kind));
    w->setListDay(kDay);
    QVERIFY(showActive(w.get()));
    QVERIFY(w->runCommand(begin));
    typeChange(w.get(), change);
    const qsizetype lines = w->currentLines().size();
    const QString memo = w->Mem->toPlainText();
    if (answer)
        m_msg.answers.enqueue(answer);
    if (how == QLatin1String("esc"))
        press(Qt::Key_Escape);
    else
        QVERIFY(w->runCommand(QStringLiteral("tbCancel")));
    if (!answer) {
        QVERIFY2(m_msg.shown.isEmpty(), qPrintable(m_msg.lastText()));
        QVERIFY(w->isBrowsing());
        return;
    }
    QCOMPARE(m_msg.lastText(), QStringLiteral("当前单据尚未保存，真的要放弃修改吗？"));
    QCOMPARE(m_msg.shown.last().kind, int(MessQuestionNo)); // Enter answers 否
    QCOMPARE(w->isBrowsing(), answer == AnswerYes);
    if (answer == AnswerYes) {
        QCOMPARE(w->CurrentCode(), stored); // the stored document shown again, as it was
        QCOMPARE(w->Mem->toPlainText(), QString());
        return;
    }
    QCOMPARE(w->currentLines().size(), lines);
    QCOMPARE(w->Mem->toPlainText(), memo);
    // Editing goes on: the keys work as before, Ctrl+S saves what was typed.
    if (change != QLatin1String("receipt-line")) {
        w->cbeClient->setText(QStringLiteral("甲公司"));
        press(Qt::Key_S, Qt::ControlModifier, w.get());
        QVERIFY2(w->isBrowsing(), qPrintable(m_msg.lastText()));
    }
}

// The client box opens its picker from the keyboard; the picker opens with the focus in its search
// box, Down goes into the rows, Enter takes the row.
void TestEditorKeys::clientPickerFromTheKeyboard_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    for (DocKind k : {DocKind::SalesOut, DocKind::SalesReturn, DocKind::Order, DocKind::Receipt}) {
        const QByteArray name = documentKind(k).prefix.toLatin1();
        QTest::newRow((name + "-f4").constData()) << int(k) << int(Qt::Key_F4) << int(Qt::NoModifier);
        QTest::newRow((name + "-alt-down").constData()) << int(k) << int(Qt::Key_Down) << int(Qt::AltModifier);
    }
}

void TestEditorKeys::clientPickerFromTheKeyboard()
{
    QFETCH(int, kind);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    Build::Client(QStringLiteral("K2"), QStringLiteral("乙公司")).insert();
    auto w = editorOf(DocKind(kind));
    QVERIFY(showActive(w.get()));
    QVERIFY(w->runCommand(QStringLiteral("tbNew")));
    w->cbeClient->setFocus();
    QVERIFY(w->cbeClient->toolTip().contains(QStringLiteral("F4")));
    QString opened, inList;
    int rows = -1;
    whenModal<TDlgCltXz>([&](TDlgCltXz* d) {
        opened = focusName();
        rows = d->DBGrid1->recordCount();
        press(Qt::Key_Down);
        inList = focusName();
        press(Qt::Key_Down); // the second client
        press(Qt::Key_Return);
    });
    press(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(opened, QStringLiteral("edtName"));
    QCOMPARE(rows, 2);
    QCOMPARE(inList, QStringLiteral("DBGrid1"));
    QCOMPARE(w->cbeClient->text(), QStringLiteral("乙公司"));
    QVERIFY2(m_msg.shown.isEmpty(), qPrintable(m_msg.lastText()));
    QVERIFY(!w->isBrowsing());
}

// A client not in the client list is refused at saving, naming the box; Enter on such a text opens
// the picker searching for it.
void TestEditorKeys::unknownClientRefused_data()
{
    QTest::addColumn<int>("kind");
    for (DocKind k : {DocKind::SalesOut, DocKind::SalesReturn, DocKind::Order, DocKind::Receipt})
        QTest::newRow(documentKind(k).prefix.toLatin1().constData()) << int(k);
}

void TestEditorKeys::unknownClientRefused()
{
    QFETCH(int, kind);
    Build::Row(QStringLiteral("t_code")).set(QStringLiteral("F_Type"), QStringLiteral("account")).set(QStringLiteral("F_Name"), QStringLiteral("工行")).insert();
    auto w = editorOf(DocKind(kind));
    QVERIFY(showActive(w.get()));
    QVERIFY(w->runCommand(QStringLiteral("tbNew")));
    if (auto* account = w->findChild<QComboBox*>(QStringLiteral("cbbAccount")))
        account->setCurrentText(QStringLiteral("工行"));
    QString searched;
    whenModal<TDlgCltXz>([&](TDlgCltXz* d) {
        searched = d->edtName->text();
        press(Qt::Key_Escape); // none chosen
    });
    w->cbeClient->setFocus();
    type(QStringLiteral("bjjxs"));
    press(Qt::Key_Return);
    QCOMPARE(searched, QStringLiteral("bjjxs"));
    QCOMPARE(w->cbeClient->text(), QStringLiteral("bjjxs"));
    press(Qt::Key_S, Qt::ControlModifier, w.get());
    QCOMPARE(m_msg.lastText(), QStringLiteral("客户“bjjxs”不存在，请检查输入！"));
    QVERIFY(!w->isBrowsing());
    QCOMPARE(keyTarget(w.get()), static_cast<QWidget*>(w->cbeClient)); // the box named
    const DocumentKind& k = documentKind(DocKind(kind));
    QCOMPARE(TestDb::scalar(Sql(QStringLiteral("select count(*) from ") + k.headerTable)).toInt(), 0);
}

// Every key of the editor works after a message box, real boxes included: the unknown-goods
// notice reached by Tab (the cell's editor gone by the time the box closes), the refusal of a save.
void TestEditorKeys::shortcutsAfterAMessageBox_data()
{
    QTest::addColumn<QString>("cause");
    QTest::newRow("unknown-goods-left-by-tab") << "tab";
    QTest::newRow("unknown-goods-by-enter") << "enter";
    QTest::newRow("refused-save") << "save";
}

void TestEditorKeys::shortcutsAfterAMessageBox()
{
    QFETCH(QString, cause);
    RelayedMessages relayed; // the real box for one step
    TfrmOutXiaoshouDeptGl w(TestWindowContext(relayed));
    QVERIFY(showActive(&w));
    QVERIFY(w.runCommand(QStringLiteral("tbNew")));
    WidgetMessages real;
    setMessageService(&real);
    QString shown;
    whenModal<QMessageBox>([&](QMessageBox* box) {
        shown = box->text();
        QTest::keyClick(box, Qt::Key_Return);
    });
    if (cause == QLatin1String("save")) {
        press(Qt::Key_S, Qt::ControlModifier);
    } else {
        press(Qt::Key_F9);
        DataGrid* g = w.DBGridEh1;
        g->setCurrentCell(0, g->positionOfColumn(g->columnOfField(QStringLiteral("F_GoodCode"))));
        g->setFocus();
        type(QStringLiteral("6999"));
        press(cause == QLatin1String("tab") ? Qt::Key_Tab : Qt::Key_Return);
    }
    QTRY_VERIFY(!shown.isEmpty());
    setMessageService(&m_msg);
    QCOMPARE(shown, cause == QLatin1String("save") ? QStringLiteral("客户不能为空！") : DocText::UnknownGoods(QStringLiteral("6999")));
    // The keys reach the editor again: Ctrl+S runs 保存 (refused here for the missing client).
    QTRY_VERIFY(QApplication::focusWidget() && w.isAncestorOf(QApplication::focusWidget()));
    press(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(m_msg.lastText(), QStringLiteral("客户不能为空！"));
    QVERIFY(!w.isBrowsing());
}

TARVO_GUI_TEST_MAIN(TestEditorKeys)
#include "tst_editorkeys.moc"
