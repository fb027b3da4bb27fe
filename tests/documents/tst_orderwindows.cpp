// The order window, its 销售出库, and the order picker behind the sales out's 销售订单, driven through
// their objectNames and the scripted message service.

#include "DataGrid.h"
#include "Messages.h"
#include "ShowChildForm.h"
#include "WindowTests.h"
#include "uDlgXsddXz.h"
#include "uFrmOutXiaoshouDdGl.h"
#include "ufrmOutXiaoshouDeptGl.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace WindowTests;

namespace {

// kDay is handed to startWindowTest; the codes checked below (XDD20240305…, XSD20240305…) carry it
// as yyyyMMdd, and a new order's delivery date box starts on it.
const QDate kDay(2024, 3, 5);

// Reads one field of every row of a grid's model as strings, in row order; a grid that is not open
// gives an empty list, which is how the picker tests see that nothing was listed.
QStringList columnOf(const DataGrid* g, const char* field)
{
    QStringList v;
    // isOpen sits in the loop condition, so a closed grid stops before its model's rowCount is
    // read.
    for (int r = 0; g->isOpen() && r < g->gridModel()->rowCount(); ++r)
        v << g->gridModel()->value(r, QLatin1String(field)).toString();
    return v;
}

// The sales-out window ShowChildForm keeps open between the steps of a test; closed, unsaved work
// dropped, at the end.
void closeSalesOut(ScriptedMessages& messages)
{
    // find gives null when no sales-out window is open, so a test that never opened one skips all
    // of this.
    if (auto* out = ChildForms::find<TfrmOutXiaoshouDeptGl>()) {
        if (!out->isBrowsing()) {
            // The answer is queued before tbCancel because the cancel may ask first; clear then
            // drops it if it went unused, so it cannot answer a question in the next test.
            messages.answers.enqueue(AnswerYes); // what a test typed there is given up
            out->runCommand(QStringLiteral("tbCancel"));
            messages.answers.clear();
        }
        out->closeWindow();
        // Deferred deletions are flushed here so that a window closed in one test is gone before
        // the next test's ChildForms::find.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace

// Each test starts from the rows init inserts on top of the database made once in initTestCase;
// m_msg answers the windows' questions, and cleanup closes any sales out left open and restores
// the clock and message service.
class TestOrderWindows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The database is created once for the class; per-test rows come from init.
    void initTestCase() { TestDb::fresh(); }
    void init();
    void cleanup();

    void orderIsAnEditorOfItsOwn();
    void salesOutFromACheckedOrder();
    void salesOutAsksBeforeReplacingUnsavedWork();
    void salesOutNeedsTheRightToTheSalesOutWindow();
    void pickerListsByOutstandingQuantity_data();
    void pickerListsByOutstandingQuantity();
    void pickerTakesTheOutstandingQuantityAndStaysOpen();
    void pickerNeedsAClient();

private:
    // An order of 甲公司 (G1 100 at 8, rate 0.9; G2 10 at 5; G3 5 at 2), delivered: G1 30 + 50 and
    // 10 returned (outstanding 30), G2 10 (0), G3 8 (−3).
    QString orderInEveryState();

    // Answers are queued before the command that asks and are taken in order; shown and lastText
    // record what the windows said.
    ScriptedMessages m_msg;
    // Holds the service startWindowTest replaced, put back in cleanup.
    MessageService* m_prev = nullptr;
};

void TestOrderWindows::init()
{
    m_prev = startWindowTest(kDay, m_msg);
    // Cleared on each test because salesOutNeedsTheRightToTheSalesOutWindow sets it to role 09,
    // which would otherwise carry into later tests.
    appState().CurPartCode.clear();
    for (const char* g : {"G1", "G2", "G3"})
        Build::Goods(QLatin1String(g), QLatin1String(g) + QStringLiteral("名")).unit(QStringLiteral("个")).insert();
    Build::Client(QStringLiteral("K1"), QStringLiteral("甲公司")).insert();
    // A second client whose name begins with the first client's name.
    Build::Client(QStringLiteral("K2"), QStringLiteral("甲公司二部")).insert();
    Build::Row(QStringLiteral("t_code")).set(QStringLiteral("F_Type"), QStringLiteral("depot")).set(QStringLiteral("F_Name"), QStringLiteral("销售一部")).insert();
    // 王五 is the salesman chosen in the order and expected back in the sales out.
    Build::Row(QStringLiteral("t_employee")).set(QStringLiteral("F_Code"), QStringLiteral("E1")).set(QStringLiteral("F_Name"), QStringLiteral("王五")).set(QStringLiteral("F_Flag"), 0).insert();
}

void TestOrderWindows::cleanup()
{
    // Runs before the message service is restored, since its cancel is answered through m_msg.
    closeSalesOut(m_msg);
    setMessageService(m_prev);
    // An invalid QDateTime ends the fixed clock startWindowTest set.
    setFixedNow(QDateTime());
}

QString TestOrderWindows::orderInEveryState()
{
    const QString order = storeDocument(DocKind::Order, QStringLiteral("甲公司"),
                                        {goodsLine("G1", 100, 8, 0.9), goodsLine("G2", 10, 5), goodsLine("G3", 5, 2)}, true);
    // The last goodsLine argument ties each delivered line to the order, so it counts against that
    // order's quantities.
    storeDocument(DocKind::SalesOut, QStringLiteral("甲公司"),
                  {goodsLine("G1", 30, 8, 0.9, order), goodsLine("G2", 10, 5, 1, order), goodsLine("G3", 8, 2, 1, order)});
    storeDocument(DocKind::SalesOut, QStringLiteral("甲公司"), {goodsLine("G1", 50, 8, 0.9, order)});
    // The return adds back to G1's outstanding quantity: 100 − (30 + 50 − 10) = 30.
    storeDocument(DocKind::SalesReturn, QStringLiteral("甲公司"), {goodsLine("G1", 10, 8, 0.9, order)});
    return order;
}

// The order's own boxes and rules: delivery date and salesman, the hidden department, the client
// as the one required box, Enter in the grid looking up without moving, the delete question.
void TestOrderWindows::orderIsAnEditorOfItsOwn()
{
    TFrmOutXiaoshouDdGl w;
    QVERIFY(showActive(&w));
    QCOMPARE(w.windowTitle(), QStringLiteral("销售订单管理"));
    QCOMPARE(w.lblTitle->text(), QStringLiteral("销售订单"));
    QVERIFY(w.findChild<QDateEdit*>(QStringLiteral("dtpJHdate")));
    // isVisibleTo tests the box's own visibility within the window, apart from whether the window
    // is on screen.
    QVERIFY(w.cbbDepot && !w.cbbDepot->isVisibleTo(&w));
    QCOMPARE(w.DBGridEh1->columnOfField(QStringLiteral("F_JHcode")), -1); // lines without an order code
    QVERIFY(!w.actBill->isEnabled()); // nothing shown

    QVERIFY(w.runCommand(QStringLiteral("tbNew")));
    // A new order's code is XDD followed by kDay.
    QVERIFY(w.CurrentCode().startsWith(QStringLiteral("XDD20240305")));
    QVERIFY(!w.actBill->isEnabled());
    QCOMPARE(w.findChild<QDateEdit*>(QStringLiteral("dtpJHdate"))->date(), kDay);
    // runCommand still returns true when the save is refused; the refusal shows in the message and
    // in the focus moving to cbeClient.
    QVERIFY(w.runCommand(QStringLiteral("tbSave")));
    QCOMPARE(m_msg.lastText(), QStringLiteral("销售客户不能为空！"));
    QCOMPARE(focusName(), QStringLiteral("cbeClient"));

    w.cbeClient->setText(QStringLiteral("甲公司"));
    w.cbbEmpName->setCurrentText(QStringLiteral("王五"));
    w.findChild<QDateEdit*>(QStringLiteral("dtpJHdate"))->setDate(QDate(2024, 3, 20));
    w.actAdd->trigger();
    DataGrid* g = w.DBGridEh1;
    // columnOfField gives the model column and positionOfColumn turns it into the view position
    // setCurrentCell needs.
    g->setCurrentCell(0, g->positionOfColumn(g->columnOfField(QStringLiteral("F_GoodCode"))));
    type(QStringLiteral("G2"));
    press(Qt::Key_Return);
    QCOMPARE(g->gridModel()->value(0, QStringLiteral("F_GoodName")).toString(), QStringLiteral("G2名"));
    // Enter looked up G2 but left the current cell on F_GoodCode instead of moving on.
    QCOMPARE(g->gridModel()->columns().at(g->currentIndex().column()).fieldName, QStringLiteral("F_GoodCode"));
    g->gridModel()->setValue(0, QStringLiteral("F_Amount"), 3.0);
    // fromUnits(80000) is a price of 8 elsewhere, so 15000 is 1.5 and the total is 3 × 1.5 = 4.5,
    // that is 45000.
    g->gridModel()->setValue(0, QStringLiteral("F_Price"), QVariant::fromValue(Money::fromUnits(15000)));
    QVERIFY(w.runCommand(QStringLiteral("tbSave")));
    QVERIFY(w.isBrowsing());
    // The order is loaded back from the store, so the checks below read what was saved and not
    // what the window shows.
    const std::optional<Document> d = DocumentStore(TestDb::db(), documentKind(DocKind::Order)).load(w.CurrentCode());
    QVERIFY(d);
    QCOMPARE(d->header.deliveryDate, QDate(2024, 3, 20));
    QCOMPARE(d->header.empName, QStringLiteral("王五"));
    QCOMPARE(d->header.total, Money::fromUnits(45000));

    // 否 to the delete question keeps the order, which is still current for the check that follows.
    m_msg.answers.enqueue(AnswerNo);
    QVERIFY(w.runCommand(QStringLiteral("tbDel")));
    QCOMPARE(m_msg.lastText(), QStringLiteral("真的要删除当前销售订单单 %1吗？").arg(w.CurrentCode()));
    // Queued ahead of tbCheck for the question it asks.
    m_msg.answers.enqueue(AnswerYes);
    QVERIFY(w.runCommand(QStringLiteral("tbCheck")));
    QVERIFY(w.isChecked());
    QVERIFY(w.actBill->isEnabled()); // 销售出库 on a checked order only
}

void TestOrderWindows::salesOutFromACheckedOrder()
{
    const QString order = storeDocument(DocKind::Order, QStringLiteral("甲公司"),
                                        {goodsLine("G1", 4, 8, 0.9), goodsLine("G2", 2, 5), goodsLine("G3", 1, 2)}, true,
                                        [](DocumentHeader& h) { h.oldCode = QStringLiteral("PO-7"); });
    TFrmOutXiaoshouDdGl w;
    // Listing kDay's orders makes the one just stored the current row.
    w.setListDay(kDay);
    w.show();
    QCOMPARE(w.CurrentCode(), order);
    QVERIFY(w.actBill->isEnabled());
    w.actBill->trigger();

    auto* out = ChildForms::find<TfrmOutXiaoshouDeptGl>();
    QVERIFY(out);
    // The sales out is new and unsaved, not an existing document opened for change.
    QVERIFY(!out->isBrowsing() && !out->isEditingExisting());
    QVERIFY(out->CurrentCode().startsWith(QStringLiteral("XSD20240305")));
    QCOMPARE(out->cbeClient->text(), QStringLiteral("甲公司"));
    QCOMPARE(out->edtOLDcode->text(), QStringLiteral("PO-7"));
    QCOMPARE(out->cbbEmpName->currentText(), QStringLiteral("王五"));
    const QList<DocumentLine> lines = out->currentLines();
    QCOMPARE(lines.size(), 3);
    for (const DocumentLine& l : lines)
        QCOMPARE(l.jhCode, order);
    QCOMPARE(lines.at(0).rate, 0.9);
    QCOMPARE(lines.at(0).total, Money::fromUnits(288000)); // 4 × 8 × 0.9
    // Not saved: the operator completes it in the sales-out window.
    QCOMPARE(TestDb::scalar(Sql("select count(*) from depotM")).toInt(), 0);
    QVERIFY(out->runCommand(QStringLiteral("tbSave")));
    QVERIFY(out->isBrowsing());
    // The save writes all three lines, each still carrying the order code.
    QCOMPARE(TestDb::scalar(Sql("select count(*) from depotD where F_JHcode = ?", {order})).toInt(), 3);
}

void TestOrderWindows::salesOutAsksBeforeReplacingUnsavedWork()
{
    storeDocument(DocKind::Order, QStringLiteral("甲公司"), {goodsLine("G1", 4, 8)}, true);
    // makeSalesOut later finds this same window through ChildForms and fills it.
    auto* out = ShowChildForm<TfrmOutXiaoshouDeptGl>();
    QVERIFY(out->runCommand(QStringLiteral("tbNew")));
    out->cbeClient->setText(QStringLiteral("乙公司"));
    out->appendDocumentLine(goodsLine("G3", 7, 2));
    const QString typed = out->CurrentCode();

    TFrmOutXiaoshouDdGl w;
    w.setListDay(kDay);
    w.show();
    // 否 to SalesOutBusyQuestion makes makeSalesOut return false and leaves the typed client and G3
    // line untouched.
    m_msg.answers.enqueue(AnswerNo);
    QVERIFY(!w.makeSalesOut());
    QCOMPARE(m_msg.lastText(), SalesOutBusyQuestion);
    QCOMPARE(out->cbeClient->text(), QStringLiteral("乙公司")); // kept as typed
    QCOMPARE(out->currentLines().size(), 1);

    // 是 replaces the typed client and lines with the order's: one G1 line, the G3 line gone.
    m_msg.answers.enqueue(AnswerYes);
    QVERIFY(w.makeSalesOut());
    QCOMPARE(out->cbeClient->text(), QStringLiteral("甲公司"));
    QCOMPARE(out->currentLines().size(), 1);
    QCOMPARE(out->currentLines().first().goodCode, QStringLiteral("G1"));
    QCOMPARE(out->CurrentCode(), typed); // still the day's next code: nothing was saved
}

void TestOrderWindows::salesOutNeedsTheRightToTheSalesOutWindow()
{
    storeDocument(DocKind::Order, QStringLiteral("甲公司"), {goodsLine("G1", 4, 8)}, true);
    // Role 09 holds only right 301, and the operator is put under it; that is not enough for
    // makeSalesOut.
    Build::Role(QStringLiteral("09"), QStringLiteral("订单员")).granting({QStringLiteral("301")}).insert();
    setOperator(QStringLiteral("u1"), true);
    appState().CurPartCode = QStringLiteral("09");
    TFrmOutXiaoshouDdGl w;
    w.setListDay(kDay);
    w.show();
    // The button is still enabled; the refusal only comes when it is run.
    QVERIFY(w.actBill->isEnabled());
    QVERIFY(!w.makeSalesOut());
    QVERIFY(!ChildForms::find<TfrmOutXiaoshouDeptGl>());
    QVERIFY(m_msg.shown.isEmpty()); // nothing happens, without a message
}

void TestOrderWindows::pickerListsByOutstandingQuantity_data()
{
    // The ticks go to CheckBox3, CheckBox1 and CheckBox2 in that order, the boxes for an
    // outstanding quantity above, at and below zero; with G1 at 30, G2 at 0 and G3 at −3, each
    // tick lists one good.
    QTest::addColumn<QString>("ticks"); // 大于零 等于零 小于零
    QTest::addColumn<QStringList>("goods");
    // 100 is the state the picker opens in: only CheckBox3 ticked.
    QTest::newRow("positive-at-first") << "100" << QStringList{"G1"};
    QTest::newRow("zero") << "010" << QStringList{"G2"};
    QTest::newRow("negative-only-under-its-tick") << "001" << QStringList{"G3"};
    QTest::newRow("every-state") << "111" << QStringList{"G1", "G2", "G3"};
    QTest::newRow("no-tick-nothing") << "000" << QStringList{};
}

void TestOrderWindows::pickerListsByOutstandingQuantity()
{
    QFETCH(QString, ticks);
    QFETCH(QStringList, goods);
    const QString order = orderInEveryState();
    // This order is unchecked and for another client; it never appears in any row's expected
    // goods.
    storeDocument(DocKind::Order, QStringLiteral("乙公司"), {goodsLine("G1", 9, 8)}); // another client

    TfrmOutXiaoshouDeptGl out;
    out.show();
    QVERIFY(out.runCommand(QStringLiteral("tbNew")));
    // The padded name still finds 甲公司's order lines, as every row's expectations show.
    out.cbeClient->setText(QStringLiteral(" 甲公司 "));
    QStringList listed, outstanding;
    // The handler runs once the picker comes up modal from the actXsd trigger below, so listed and
    // outstanding are filled in by the time the comparisons run.
    whenModal<TDlgXsddXz>([&](TDlgXsddXz* d) {
        QVERIFY(d->CheckBox3->isChecked() && !d->CheckBox1->isChecked() && !d->CheckBox2->isChecked());
        const QList<QCheckBox*> boxes{d->CheckBox3, d->CheckBox1, d->CheckBox2};
        for (int i = 0; i < 3; ++i)
            if (boxes.at(i)->isChecked() != (ticks.at(i) == u'1'))
                boxes.at(i)->click();
        listed = columnOf(d->DBGridEh1, "F_code");
        outstanding = columnOf(d->DBGridEh1, "F_weiWg");
        const QString dir = qEnvironmentVariable("TARVO_SCREENSHOTS");
        // A screenshot is taken only when TARVO_SCREENSHOTS names a folder, and only for the row
        // with every box ticked.
        if (!dir.isEmpty() && ticks == QLatin1String("111"))
            d->grab().save(QDir(dir).filePath(QStringLiteral("order-picker.png")));
        // Closes the picker without taking a line.
        d->BitBtn2->click();
    });
    out.actXsd->trigger();
    QCOMPARE(listed, goods);
    // The outstanding quantities orderInEveryState builds, checked row by row for whatever was
    // listed.
    const QMap<QString, double> expected{{"G1", 30}, {"G2", 0}, {"G3", -3}};
    for (int i = 0; i < listed.size(); ++i)
        QCOMPARE(outstanding.at(i).toDouble(), expected.value(listed.at(i)));
    Q_UNUSED(order);
}

void TestOrderWindows::pickerTakesTheOutstandingQuantityAndStaysOpen()
{
    const QString order = orderInEveryState();
    TfrmOutXiaoshouDeptGl out;
    out.show();
    QVERIFY(out.runCommand(QStringLiteral("tbNew")));
    out.cbeClient->setText(QStringLiteral("甲公司"));
    QStringList afterTaking;
    bool stillOpen = false;
    whenModal<TDlgXsddXz>([&](TDlgXsddXz* d) {
        // Ticking the zero box along with the default positive box lists G1 and G2; G3 at −3 stays
        // out.
        d->CheckBox1->click(); // the zero line too
        QCOMPARE(columnOf(d->DBGridEh1, "F_code"), (QStringList{"G1", "G2"}));
        d->DBGridEh1->setCurrentRow(0);
        // Taking G1 by a double click removes it from the picker's list, leaving G2, and the
        // picker stays open.
        emit d->DBGridEh1->rowDoubleClicked(0);
        afterTaking = columnOf(d->DBGridEh1, "F_code");
        stillOpen = d->isVisible();
        d->BitBtn1->click();
    });
    out.actXsd->trigger();
    QVERIFY(stillOpen);
    QCOMPARE(afterTaking, QStringList{"G2"});
    QList<DocumentLine> lines = out.currentLines();
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.at(0).goodCode, QStringLiteral("G1"));
    // The line takes the outstanding 30, not the 100 ordered.
    QCOMPARE(lines.at(0).amount, 30.0);
    QCOMPARE(lines.at(0).price, Money::fromUnits(80000));
    QCOMPARE(lines.at(0).rate, 0.9);
    QCOMPARE(lines.at(0).jhCode, order);
    QCOMPARE(lines.at(0).total, Money::fromUnits(2160000)); // 30 × 8 × 0.9

    // Opened again for the same sales out, the line it holds is still left out.
    QStringList again;
    whenModal<TDlgXsddXz>([&again](TDlgXsddXz* d) {
        again = columnOf(d->DBGridEh1, "F_code");
        d->BitBtn2->click();
    });
    // Reopened, G1 is held by this sales out, and G2 is left out because the zero box is unticked
    // again, so nothing is listed.
    out.actXsd->trigger();
    QVERIFY(again.isEmpty());
}

void TestOrderWindows::pickerNeedsAClient()
{
    TfrmOutXiaoshouDeptGl out;
    QVERIFY(showActive(&out));
    QVERIFY(out.runCommand(QStringLiteral("tbNew")));
    out.actXsd->trigger();
    // With no client typed the picker does not open; the notice shows and focus goes to cbeClient.
    QCOMPARE(m_msg.lastText(), OrderPickerNeedsClient);
    QCOMPARE(focusName(), QStringLiteral("cbeClient"));
}

TARVO_GUI_TEST_MAIN(TestOrderWindows)
#include "tst_orderwindows.moc"
