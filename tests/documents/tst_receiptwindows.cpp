// The receipt window and the receipt picker, driven through their objectNames and the scripted
// message service; the drill-down of other windows into orders and receipts.

#include "DataGrid.h"
#include "DocumentCommands.h"
#include "DocumentLinks.h"
#include "Messages.h"
#include "ShowChildForm.h"
#include "WindowTests.h"
#include "uDlgXsdXz.h"
#include "uFrmOutXiaoshouDdGl.h"
#include "ufrmSKxiaoshouDeptGl.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace WindowTests;

namespace {

// The fixed working day handed to startWindowTest in init. New receipt codes carry it, as in the
// SKD20240305 prefix checked below, and the list day and the drill-down day are set to it so the
// stored documents are found.
const QDate kDay(2024, 3, 5);

// Reads each grid row as "code|receivable", with F_Yinshou formatted by toString(0). A balance of
// 600 reads "…|600" and an overpayment "…|-30", matching the expected lists below. A grid that is
// not open gives an empty list instead of reading its model.
QStringList rowsOf(const DataGrid* g)
{
    QStringList v;
    for (int r = 0; g->isOpen() && r < g->gridModel()->rowCount(); ++r)
        v << g->gridModel()->value(r, QStringLiteral("F_code")).toString() + u'|' +
                 Money::fromVariant(g->gridModel()->value(r, QStringLiteral("F_Yinshou"))).toString(0);
    return v;
}

// Saves a grab of the widget only when TARVO_SCREENSHOTS names a directory. With the variable
// unset nothing is written and the test runs the same.
void screenshot(QWidget* w, const char* name)
{
    const QString dir = qEnvironmentVariable("TARVO_SCREENSHOTS");
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(QString::fromUtf8(name)));
}

} // namespace

// Each slot drives a real receipt window or its picker. Messages go to m_msg instead of dialogs,
// so any question a command asks must have its answer queued before that command runs.
class TestReceiptWindows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TestDb::fresh(); }
    void init();
    void cleanup();

    void receiptHeaderAndItsRequiredBoxes();
    void pickerTakesWholeBalancesAndStaysOpen();
    void pickerNeedsAClient();
    void enterMovesAcrossTheLine();
    void checkedReceiptKeepsItsLinesAndHeader();
    void drillDownOpensOrdersAndReceipts();

private:
    // Records every message text shown, read through lastText and shown, and hands out the answers
    // queued with answers.enqueue in order.
    ScriptedMessages m_msg;
    // The message service that was in place before init; cleanup puts it back.
    MessageService* m_prev = nullptr;
};

void TestReceiptWindows::init()
{
    // startWindowTest installs m_msg and returns the service it replaced. The clients ABC, ABCD
    // and XABC share the letters ABC, so the picker's client match can be told apart from a prefix
    // or contains match.
    m_prev = startWindowTest(kDay, m_msg);
    Build::Goods(QStringLiteral("G1"), QStringLiteral("苹果")).insert();
    Build::Client(QStringLiteral("K1"), QStringLiteral("ABC")).insert();
    Build::Client(QStringLiteral("K2"), QStringLiteral("ABCD")).insert();
    Build::Client(QStringLiteral("K3"), QStringLiteral("XABC")).insert();
    // The t_code rows of type account and paymode are what cbbAccount and cbbPaymode list;
    // findText checks them in the first test.
    for (const auto& [type, name] : {std::pair{"account", "工行"}, std::pair{"paymode", "现金"}})
        Build::Row(QStringLiteral("t_code")).set(QStringLiteral("F_Type"), QLatin1String(type)).set(QStringLiteral("F_Name"), QString::fromUtf8(name)).insert();
}

void TestReceiptWindows::cleanup()
{
    // Restoring the service and clearing the fixed clock keeps the next case from seeing this
    // one's.
    setMessageService(m_prev);
    setFixedNow(QDateTime());
}

void TestReceiptWindows::receiptHeaderAndItsRequiredBoxes()
{
    TfrmSKxiaoshouDeptGl w;
    QVERIFY(showActive(&w));
    QCOMPARE(w.windowTitle(), QStringLiteral("销售收款管理"));
    // A receipt window has none of the goods-document members: the employee, depot, goods action
    // and Action1 are all null.
    QVERIFY(!w.cbbEmpName && !w.cbbDepot && !w.actGoods && !w.Action1);
    auto* account = w.findChild<QComboBox*>(QStringLiteral("cbbAccount"));
    auto* payMode = w.findChild<QComboBox*>(QStringLiteral("cbbPaymode"));
    QVERIFY(account && payMode && w.ceTotalPrice);
    QVERIFY(account->findText(QStringLiteral("工行")) >= 0 && payMode->findText(QStringLiteral("现金")) >= 0);

    QVERIFY(w.runCommand(QStringLiteral("tbNew")));
    QVERIFY(w.CurrentCode().startsWith(QStringLiteral("SKD20240305")));
    QVERIFY(w.edtMaker->text().isEmpty()); // the maker is written at saving
    // The account first, then the client.
    QVERIFY(w.runCommand(QStringLiteral("tbSave")));
    QCOMPARE(m_msg.lastText(), QStringLiteral("收款帐户不能为空！"));
    QCOMPARE(focusName(), QStringLiteral("cbbAccount"));
    account->setCurrentText(QStringLiteral("工行"));
    QVERIFY(w.runCommand(QStringLiteral("tbSave")));
    QCOMPARE(m_msg.lastText(), QStringLiteral("客户不能为空！"));
    QCOMPARE(focusName(), QStringLiteral("cbeClient"));
    w.cbeClient->setText(QStringLiteral("ABC"));
    payMode->setCurrentText(QStringLiteral("现金"));
    // The lines are 120 and -20. The total box shows their sum, 100, at four decimals, and the
    // negative line's row is drawn in red text.
    const QList<DocumentLine> lines = {receiptLine(QStringLiteral("XSD20240301001"), 120),
                                       receiptLine(QStringLiteral("XSD20240301002"), -20)};
    salesOutsNamedBy(QStringLiteral("ABC"), lines);
    for (const DocumentLine& l : lines)
        w.appendDocumentLine(l);
    QCOMPARE(w.ceTotalPrice->text(), QStringLiteral("100.0000"));
    QCOMPARE(w.DBGridEh1->rowColors(1).text, QColor(Qt::red));
    // Cleared so that the next check sees only messages from the successful save; none are
    // expected.
    m_msg.clear();
    QVERIFY(w.runCommand(QStringLiteral("tbSave")));
    QVERIFY2(m_msg.shown.isEmpty(), qPrintable(m_msg.lastText()));
    const std::optional<Document> d = DocumentStore(TestDb::db(), documentKind(DocKind::Receipt)).load(w.CurrentCode());
    QVERIFY(d);
    QCOMPARE(d->header.account, QStringLiteral("工行"));
    QCOMPARE(d->header.payMode, QStringLiteral("现金"));
    QVERIFY(d->header.empName.isEmpty());
    // 100 is 1000000 units, that is 10000 units per whole, which matches the four decimals of
    // 100.0000.
    QCOMPARE(d->header.total, Money::fromUnits(1000000));
    QCOMPARE(d->lines.size(), 2);
    // The maker box, empty after tbNew, now holds the saving operator's name.
    QCOMPARE(w.edtMaker->text(), QStringLiteral("系统管理员"));
}

// A sales out of 1000 with 400 received earlier offers 600; a fully paid one is not offered, an
// overpaid one is, negative; only the receipt's own client's sales outs are offered (its name,
// letter case aside: not ABCD's). A double click takes the whole balance, the row leaves the list
// and the picker stays open; 查询 lists it again.
void TestReceiptWindows::pickerTakesWholeBalancesAndStaysOpen()
{
    // Each amount is quantity × price: partly 100 × 10 = 1000, paid 300, over 5 × 10 = 50, ABCD's
    // 70 and XABC's 10. The receipt below receives 400, 300 and 80 of the first three, leaving
    // 600, 0 and -30.
    const QString partly = storeDocument(DocKind::SalesOut, QStringLiteral("ABC"), {goodsLine("G1", 100, 10)});
    const QString paid = storeDocument(DocKind::SalesOut, QStringLiteral("ABC"), {goodsLine("G1", 30, 10)});
    const QString over = storeDocument(DocKind::SalesOut, QStringLiteral("abc"), {goodsLine("G1", 5, 10)});
    storeDocument(DocKind::SalesOut, QStringLiteral("ABCD"), {goodsLine("G1", 7, 10)}); // a name beginning alike
    storeDocument(DocKind::SalesOut, QStringLiteral("XABC"), {goodsLine("G1", 1, 10)});
    storeDocument(DocKind::Receipt, QStringLiteral("ABC"),
                  {receiptLine(partly, 400), receiptLine(paid, 300), receiptLine(over, 80)});

    TfrmSKxiaoshouDeptGl w;
    w.setListDay(kDay);
    w.show();
    QVERIFY(w.runCommand(QStringLiteral("tbNew")));
    w.cbeClient->setText(QStringLiteral("ABC"));
    QStringList first, afterTaking, afterQuery;
    bool stillOpen = false;
    // The handler runs when Button1 below opens the picker modally. It only captures values into
    // the locals; they are checked after trigger() returns, once the picker is closed.
    whenModal<TDlgXsdXz>([&](TDlgXsdXz* d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("销售收款选择"));
        first = rowsOf(d->DBGridEh1);
        screenshot(w.window(), "receipt-window.png");
        screenshot(d, "receipt-picker.png");
        d->DBGridEh1->setCurrentRow(0);
        // Double-clicking row 0 (partly) takes its whole balance of 600 as a receipt line. The row
        // leaves the list while the dialog stays visible.
        emit d->DBGridEh1->rowDoubleClicked(0);
        afterTaking = rowsOf(d->DBGridEh1);
        stillOpen = d->isVisible();
        d->BitBtn3->click(); // 查询
        afterQuery = rowsOf(d->DBGridEh1);
        d->BitBtn1->click();
    });
    w.Button1->trigger();
    // Only ABC's sales outs are listed, letter case aside (over belongs to abc), and only those
    // with a non-zero balance: paid's 0 is left out, and ABCD and XABC never appear.
    QCOMPARE(first, (QStringList{partly + "|600", over + "|-30"}));
    QVERIFY(stillOpen);
    QCOMPARE(afterTaking, QStringList{over + "|-30"});
    QCOMPARE(afterQuery, (QStringList{partly + "|600", over + "|-30"}));
    const QList<DocumentLine> lines = w.currentLines();
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.at(0).cgdCode, partly);
    // 6000000 units is 600, the whole balance taken.
    QCOMPARE(lines.at(0).total, Money::fromUnits(6000000));

    // The operator may lower the amount; saved, it counts as received when the picker opens again.
    w.DBGridEh1->gridModel()->setValue(0, QStringLiteral("F_TotalPrice"), QVariant::fromValue(Money::fromUnits(2500000)));
    // The account box is required before tbSave goes through.
    w.findChild<QComboBox*>(QStringLiteral("cbbAccount"))->setCurrentText(QStringLiteral("工行"));
    QVERIFY(w.runCommand(QStringLiteral("tbSave")));
    QVERIFY(w.runCommand(QStringLiteral("tbEdit")));
    QStringList reopened;
    // Registered now, but it runs only when the cell button below opens the picker. The first list
    // leaves out partly, a line of this receipt; after 查询, partly is offered again at 1000 − 400 −
    // 250 = 350.
    whenModal<TDlgXsdXz>([&](TDlgXsdXz* d) {
        reopened = rowsOf(d->DBGridEh1);
        d->BitBtn3->click();
        reopened += rowsOf(d->DBGridEh1);
        d->BitBtn2->click();
    });
    // The cell button of the sales-out code opens the same picker.
    const int column = w.DBGridEh1->columnOfField(QStringLiteral("F_CGDCode"));
    QVERIFY(w.DBGridEh1->hasCellButton(column));
    // Emitting the cell-button signal opens the picker modally, so reopened is filled before the
    // comparison below.
    emit w.DBGridEh1->cellButtonClicked(0, column);
    QCOMPARE(reopened, (QStringList{over + "|-30", partly + "|350", over + "|-30"}));
}

void TestReceiptWindows::pickerNeedsAClient()
{
    TfrmSKxiaoshouDeptGl w;
    QVERIFY(showActive(&w));
    QVERIFY(w.runCommand(QStringLiteral("tbNew")));
    // With no client entered, Button1 shows ReceiptPickerNeedsClient and moves focus to the client
    // box. No picker opens, so no whenModal handler is needed.
    w.Button1->trigger();
    QCOMPARE(m_msg.lastText(), ReceiptPickerNeedsClient);
    QCOMPARE(focusName(), QStringLiteral("cbeClient"));
}

// Enter in the grid goes to the next column, from the last back to the first; every column takes
// input.
void TestReceiptWindows::enterMovesAcrossTheLine()
{
    TfrmSKxiaoshouDeptGl w;
    QVERIFY(showActive(&w));
    QVERIFY(w.runCommand(QStringLiteral("tbNew")));
    // F9 appends an empty line, the only row the checks below expect.
    press(Qt::Key_F9);
    DataGrid* g = w.DBGridEh1;
    QCOMPARE(g->gridModel()->rowCount(), 1);
    g->setCurrentCell(0, 0);
    g->setFocus();
    QStringList visited;
    // Each pass records the current column, types into it and presses Return. The fourth pass
    // starts back on F_CGDCode, which shows the wrap from F_Mem, and types nothing.
    for (const char* text : {"XSD1", "50", "m1", ""}) {
        visited << g->gridModel()->columns().at(g->currentIndex().column()).fieldName;
        type(QString::fromUtf8(text));
        press(Qt::Key_Return);
    }
    QCOMPARE(visited, (QStringList{"F_CGDCode", "F_TotalPrice", "F_Mem", "F_CGDCode"}));
    QCOMPARE(g->gridModel()->value(0, QStringLiteral("F_CGDCode")).toString(), QStringLiteral("XSD1"));
    // The typed 50 reads back as 500000 units, at 10000 units per whole.
    QCOMPARE(Money::fromVariant(g->gridModel()->value(0, QStringLiteral("F_TotalPrice"))), Money::fromUnits(500000));
    QCOMPARE(g->gridModel()->rowCount(), 1); // no line appended
    // F10 asks before deleting the line; answered No, the row stays.
    m_msg.answers.enqueue(AnswerNo);
    press(Qt::Key_F10);
    QCOMPARE(m_msg.lastText(), QStringLiteral("真的要删除当前销售单编号为 \"XSD1\" 收款记录吗？"));
    QCOMPARE(g->gridModel()->rowCount(), 1);
}

// A checked receipt is not deleted; its checker shows; after an uncheck the day's first receipt is
// shown.
void TestReceiptWindows::checkedReceiptKeepsItsLinesAndHeader()
{
    // Both receipts are stored for kDay, and the window opens on the later one, second.
    const QString first = storeDocument(DocKind::Receipt, QStringLiteral("ABC"), {receiptLine(QStringLiteral("XSD1"), 5)});
    const QString second = storeDocument(DocKind::Receipt, QStringLiteral("ABC"), {receiptLine(QStringLiteral("XSD2"), 7)});
    TfrmSKxiaoshouDeptGl w;
    w.setListDay(kDay);
    w.show();
    QCOMPARE(w.CurrentCode(), second);
    // Yes answers the question that tbCheck asks.
    m_msg.answers.enqueue(AnswerYes);
    QVERIFY(w.runCommand(QStringLiteral("tbCheck")));
    QVERIFY(w.isChecked());
    QCOMPARE(w.edtAuditer->text(), QStringLiteral("系统管理员"));
    QVERIFY(!w.edtAudDate); // a receipt keeps no check date
    QVERIFY(w.runCommand(QStringLiteral("tbDel")));
    QCOMPARE(m_msg.lastText(), QStringLiteral("此单据已经审核，不能再删除！"));
    // The refused delete leaves second's one line in cashPayD.
    QCOMPARE(TestDb::scalar(Sql("select count(*) from cashPayD where F_Code = ?", {second})).toInt(), 1);

    m_msg.answers.enqueue(AnswerYes);
    // The uncheck question is also answered Yes; afterwards the window shows the day's first
    // receipt.
    QVERIFY(w.runCommand(QStringLiteral("tbFcheck")));
    QCOMPARE(w.CurrentCode(), first);
    QCOMPARE(w.edtAuditer->text(), QString()); // the first was never checked
    // Back on second, it shows as unchecked, with the operator who unchecked it in the checker
    // box.
    w.command(QStringLiteral("tbLast"))->click();
    QCOMPARE(w.CurrentCode(), second);
    QCOMPARE(w.edtAuditer->text(), QStringLiteral("系统管理员")); // the unchecking operator, shown unchecked
    QVERIFY(!w.isChecked());
}

void TestReceiptWindows::drillDownOpensOrdersAndReceipts()
{
    const QString receipt = storeDocument(DocKind::Receipt, QStringLiteral("ABC"), {receiptLine(QStringLiteral("XSD1"), 5)});
    // A receipt with no lines still counts in the window's list, which is why listCount is 2.
    storeDocument(DocKind::Receipt, QStringLiteral("ABC"), {});
    const QString order = storeDocument(DocKind::Order, QStringLiteral("ABC"), {goodsLine("G1", 2, 3)});
    // The editors must be registered before openDocument can open a window by a kind's
    // editorClass.
    RegisterDocumentEditors();
    QVERIFY(DocumentLinks::openDocument(documentKind(DocKind::Receipt).editorClass, nullptr, receipt, kDay));
    QVERIFY(DocumentLinks::openDocument(documentKind(DocKind::Order).editorClass, nullptr, order, kDay));
    // ChildForms::find returns the window that openDocument opened for each kind; both must exist.
    auto* r = ChildForms::find<TfrmSKxiaoshouDeptGl>();
    auto* o = ChildForms::find<TFrmOutXiaoshouDdGl>();
    QVERIFY(r && o);
    QCOMPARE(r->CurrentCode(), receipt);
    QCOMPARE(r->listCount(), 2);
    QCOMPARE(o->CurrentCode(), order);
    // Closing both windows keeps them from staying open into later cases.
    r->closeWindow();
    o->closeWindow();
}

TARVO_GUI_TEST_MAIN(TestReceiptWindows)
#include "tst_receiptwindows.moc"
