// The prepayment list and its dialog, driven through their objectNames and the scripted message
// service: receipts listed red beside the prepayments and handed to the receipt window, 连续新增,
// the required boxes, the navigator.

#include "AppStyle.h"
#include "DataGrid.h"
#include "DocumentCommands.h"
#include "DocumentHeaderForm.h"
#include "Messages.h"
#include "MoneyEdit.h"
#include "Prepayments.h"
#include "ReportFilterPanel.h"
#include "ShowChildForm.h"
#include "WindowTests.h"
#include "ufrmCltYFKGl.h"
#include "ufrmCltYFKedit.h"
#include "ufrmSKxiaoshouDeptGl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

using namespace WindowTests;

namespace {

const QDate kDay(2024, 3, 5);

QStringList codes(const DataGrid* g)
{
    QStringList v;
    for (int r = 0; g->isOpen() && r < g->gridModel()->rowCount(); ++r)
        v << g->gridModel()->value(r, QStringLiteral("F_Code")).toString();
    return v;
}

// Fills the dialog's boxes for a prepayment.
void fill(TfrmCltYFKedit* d, const QString& client, const QString& handler, const QString& amount)
{
    d->form->cbeClient->setText(client);
    d->findChild<QComboBox*>(QStringLiteral("cbbEmpName"))->setCurrentText(handler);
    auto* total = d->findChild<MoneyEdit*>(QStringLiteral("ceTotalPrice"));
    total->setValue(Money::fromString(amount));
}

} // namespace

class TestPrepaymentWindows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void listShowsPrepaymentsAndReceipts();
    void continuousNewGivesConsecutiveCodes();
    void requiredBoxes_data();
    void requiredBoxes();
    void receiptRowsBelongToTheReceiptWindow_data();
    void receiptRowsBelongToTheReceiptWindow();
    void takenCodeIsRenumbered();
    void changeAndNavigatePassOverReceipts();
    void cancelAsksWhenChanged_data();
    void cancelAsksWhenChanged();

private:
    ScriptedMessages m_msg;
    MessageService* m_prev = nullptr;
};

void TestPrepaymentWindows::initTestCase()
{
    TestDb::fresh();
    if (!qEnvironmentVariableIsEmpty("TARVO_SCREENSHOTS"))
        ApplyAppStyle(*qApp);
    RegisterDocumentEditors();
}

void TestPrepaymentWindows::init()
{
    m_prev = startWindowTest(kDay, m_msg);
    appState().CurPartCode.clear();
    Build::Client(QStringLiteral("K1"), QStringLiteral("甲公司")).insert();
    Build::Row(QStringLiteral("t_employee")).set(QStringLiteral("F_Code"), QStringLiteral("E1")).set(QStringLiteral("F_Name"), QStringLiteral("王五")).set(QStringLiteral("F_Flag"), 0).insert();
}

void TestPrepaymentWindows::cleanup()
{
    if (auto* r = ChildForms::find<TfrmSKxiaoshouDeptGl>())
        r->closeWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    setMessageService(m_prev);
    setFixedNow(QDateTime());
}

// With no date ticked every date is listed, receipts in red; the period narrows by 发生日期.
void TestPrepaymentWindows::listShowsPrepaymentsAndReceipts()
{
    const QString early = storeDocument(DocKind::Prepayment, QStringLiteral("甲公司"), {}, false, [](DocumentHeader& h) {
        h.total = Money::fromUnits(5000000);
        h.makeDate = QDate(2023, 12, 1);
    });
    const QString receipt = storeDocument(DocKind::Receipt, QStringLiteral("甲公司"), {receiptLine(QStringLiteral("XSD1"), 80)});
    const QString now = storeDocument(DocKind::Prepayment, QStringLiteral("甲公司"), {}, false,
                                      [](DocumentHeader& h) { h.total = Money::fromUnits(-200000); });
    TfrmCltYFKGl w;
    w.resize(1000, 460);
    w.show();
    QCOMPARE(codes(w.DBGridEh1), (QStringList{receipt, early, now}));
    QVERIFY(!w.dtpFromDate->isChecked() && !w.dtpToDate->isChecked());
    QCOMPARE(w.dtpFromDate->date(), QDate(2024, 3, 1));
    QVERIFY(!w.CheckBox2->isVisibleTo(&w));
    QCOMPARE(w.DBGridEh1->rowColors(0).text, QColor(Qt::red));
    QVERIFY(!w.DBGridEh1->rowColors(1).text.isValid());
    const int amount = w.DBGridEh1->columnOfField(QStringLiteral("F_TotalPrice"));
    QCOMPARE(Money::fromVariant(w.DBGridEh1->gridModel()->footerValue(amount)), Money::fromUnits(5600000));
    const QString dir = qEnvironmentVariable("TARVO_SCREENSHOTS");
    if (!dir.isEmpty())
        w.grab().save(QDir(dir).filePath(QStringLiteral("prepayment-list.png")));
    w.dtpFromDate->setChecked(true);
    QCOMPARE(codes(w.DBGridEh1), (QStringList{receipt, now}));
}

// 新增 with 连续新增: three prepayments one after the other get consecutive codes of the day; a
// negative amount is stored; the list follows each save.
void TestPrepaymentWindows::continuousNewGivesConsecutiveCodes()
{
    TfrmCltYFKGl w;
    w.show();
    QStringList shown;
    bool stayedOpen = false;
    whenModal<TfrmCltYFKedit>([&](TfrmCltYFKedit* d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("客户预付款编辑 - 新增"));
        QVERIFY(d->CheckBox1->isChecked() && d->CheckBox1->isVisibleTo(d) && !d->DBNavigator1->isVisibleTo(d));
        QCOMPARE(d->edtdate->text(), QStringLiteral("2024-03-05"));
        for (const char* amount : {"100", "-50", "20.5"}) {
            shown << d->edtCode->text();
            fill(d, QStringLiteral("甲公司"), QStringLiteral("王五"), QLatin1String(amount));
            QVERIFY(d->save());
        }
        stayedOpen = d->isVisible();
        shown << d->edtCode->text(); // the next one, begun
        d->BitBtn2->click();
    });
    QVERIFY(w.runCommand(QStringLiteral("tbNew")));
    QVERIFY(stayedOpen);
    QCOMPARE(shown, (QStringList{"YFD20240305001", "YFD20240305002", "YFD20240305003", "YFD20240305004"}));
    QCOMPARE(codes(w.DBGridEh1), shown.mid(0, 3));
    QCOMPARE(w.currentValue(QStringLiteral("F_Code")).toString(), QStringLiteral("YFD20240305003"));
    QCOMPARE(Money::fromVariant(TestDb::scalar(Sql("select F_TotalPrice from cashPayM where F_Code = 'YFD20240305002'"))),
             Money::fromUnits(-500000));
    QCOMPARE(TestDb::scalar(Sql("select F_Flag from cashPayM where F_Code = 'YFD20240305002'")).toInt(), 8);
}

void TestPrepaymentWindows::requiredBoxes_data()
{
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("handler");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("focus");
    QTest::newRow("client") << " " << "王五" << "10" << "客户名称不能为空！" << "cbeClient";
    QTest::newRow("handler") << "甲公司" << "" << "10" << "经手人不能为空，请填入经手人！" << "cbbEmpName";
    QTest::newRow("zero-amount") << "甲公司" << "王五" << "0" << "发生金额不能为零！" << "ceTotalPrice";
}

void TestPrepaymentWindows::requiredBoxes()
{
    QFETCH(QString, client);
    QFETCH(QString, handler);
    QFETCH(QString, amount);
    QFETCH(QString, notice);
    QFETCH(QString, focus);
    TfrmCltYFKGl w;
    w.show();
    QString focused, shown;
    bool open = false;
    whenModal<TfrmCltYFKedit>([&](TfrmCltYFKedit* d) {
        fill(d, client, handler, amount);
        QVERIFY(!d->save());
        shown = m_msg.lastText();
        focused = focusName();
        open = d->isVisible();
        m_msg.answers.enqueue(AnswerYes); // 取消 asks before what was typed goes
        d->BitBtn2->click();
    });
    QVERIFY(w.runCommand(QStringLiteral("tbNew")));
    QCOMPARE(shown, notice);
    QCOMPARE(focused, focus);
    QVERIFY(open);
    QCOMPARE(TestDb::scalar(Sql("select count(*) from cashPayM")).toInt(), 0);
}

void TestPrepaymentWindows::receiptRowsBelongToTheReceiptWindow_data()
{
    QTest::addColumn<bool>("doubleClick");
    QTest::newRow("edit-button") << false;
    QTest::newRow("double-click") << true;
}

// 修改 or a double click on a receipt row shows that receipt in the receipt window, among the
// receipts of its day; 删除 there is refused, header and lines stay.
void TestPrepaymentWindows::receiptRowsBelongToTheReceiptWindow()
{
    QFETCH(bool, doubleClick);
    storeDocument(DocKind::Receipt, QStringLiteral("甲公司"), {receiptLine(QStringLiteral("XSD1"), 10)});
    const QString receipt = storeDocument(DocKind::Receipt, QStringLiteral("甲公司"), {receiptLine(QStringLiteral("XSD2"), 20)});
    storeDocument(DocKind::Receipt, QStringLiteral("甲公司"), {receiptLine(QStringLiteral("XSD3"), 30)});
    TfrmCltYFKGl w;
    w.show();
    QVERIFY(w.locateCode(receipt));
    QVERIFY(w.isReceiptRow());
    QVERIFY(w.runCommand(QStringLiteral("tbDel")));
    QCOMPARE(m_msg.lastText(), PrepaymentList::ReceiptNotDeletedHere);
    QCOMPARE(TestDb::scalar(Sql("select count(*) from cashPayM where F_Code = ?", {receipt})).toInt(), 1);
    QCOMPARE(TestDb::scalar(Sql("select count(*) from cashPayD where F_Code = ?", {receipt})).toInt(), 1);

    // The prepayment dialog must not come up; if it does, it is closed and noted.
    bool dialog = false;
    QTimer guard;
    connect(&guard, &QTimer::timeout, this, [&dialog] {
        if (auto* d = qobject_cast<TfrmCltYFKedit*>(QApplication::activeModalWidget())) {
            dialog = true;
            d->reject();
        }
    });
    guard.start(20);
    if (doubleClick)
        emit w.DBGridEh1->rowDoubleClicked(w.DBGridEh1->currentRow());
    else
        QVERIFY(w.runCommand(QStringLiteral("tbEdit")));
    QVERIFY(!dialog);
    auto* r = ChildForms::find<TfrmSKxiaoshouDeptGl>();
    QVERIFY(r);
    QCOMPARE(r->CurrentCode(), receipt);
    QCOMPARE(r->listCount(), 3);
    QCOMPARE(r->listDay(), kDay);
}

// A code another operator took while the dialog was open: the prepayment is saved under the next
// one and the operator is told.
void TestPrepaymentWindows::takenCodeIsRenumbered()
{
    TfrmCltYFKGl w;
    w.show();
    QString saved;
    whenModal<TfrmCltYFKedit>([&](TfrmCltYFKedit* d) {
        d->CheckBox1->setChecked(false);
        const QString shown = d->edtCode->text();
        storeDocument(DocKind::Prepayment, QStringLiteral("甲公司"), {}, false,
                      [](DocumentHeader& h) { h.total = Money::fromUnits(10000); });
        QCOMPARE(TestDb::scalar(Sql("select count(*) from cashPayM where F_Code = ?", {shown})).toInt(), 1);
        fill(d, QStringLiteral("甲公司"), QStringLiteral("王五"), QStringLiteral("30"));
        QVERIFY(d->save());
        saved = shown;
    });
    QVERIFY(w.runCommand(QStringLiteral("tbNew")));
    QCOMPARE(saved, QStringLiteral("YFD20240305001"));
    QCOMPARE(m_msg.lastText(), QStringLiteral("单据编号YFD20240305001已被其他操作员使用，本单已保存为YFD20240305002！"));
    QCOMPARE(Money::fromVariant(TestDb::scalar(Sql("select F_TotalPrice from cashPayM where F_Code = 'YFD20240305002'"))),
             Money::fromUnits(300000));
    QCOMPARE(w.currentValue(QStringLiteral("F_Code")).toString(), QStringLiteral("YFD20240305002"));
}

// 修改 on a prepayment: the dialog in change mode with its navigator, which passes over the receipt
// listed with the prepayments; the save changes the row it shows.
void TestPrepaymentWindows::changeAndNavigatePassOverReceipts()
{
    auto prepayment = [](qint64 amount) {
        return storeDocument(DocKind::Prepayment, QStringLiteral("甲公司"), {}, false,
                             [amount](DocumentHeader& h) { h.total = Money::fromUnits(amount * 10000); });
    };
    const QString first = prepayment(10);
    storeDocument(DocKind::Receipt, QStringLiteral("甲公司"), {receiptLine(QStringLiteral("XSD1"), 10)});
    const QString second = prepayment(20);
    TfrmCltYFKGl w;
    w.show();
    QCOMPARE(codes(w.DBGridEh1).size(), 3);
    QVERIFY(w.locateCode(first));
    QStringList visited;
    whenModal<TfrmCltYFKedit>([&](TfrmCltYFKedit* d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("客户预付款编辑 - 修改"));
        QVERIFY(!d->CheckBox1->isVisibleTo(d) && d->DBNavigator1->isVisibleTo(d));
        visited << d->edtCode->text();
        d->nbPrior->click(); // only the receipt (SKD…) lies before: stays
        visited << d->edtCode->text();
        d->nbNext->click();
        visited << d->edtCode->text();
        d->nbNext->click(); // the end: stays
        visited << d->edtCode->text();
        d->nbFirst->click(); // the first row is the receipt: the first prepayment
        visited << d->edtCode->text();
        d->nbLast->click();
        d->findChild<QLineEdit*>(QStringLiteral("edtOldcode"))->setText(QStringLiteral("票-9"));
        QVERIFY(d->save());
    });
    QVERIFY(w.runCommand(QStringLiteral("tbEdit")));
    QCOMPARE(visited, (QStringList{first, first, second, second, first}));
    QCOMPARE(TestDb::scalar(Sql("select F_OldCode from cashPayM where F_Code = ?", {second})).toString(),
             QStringLiteral("票-9"));
    QCOMPARE(TestDb::scalar(Sql("select count(*) from cashPayM")).toInt(), 3);
}


void TestPrepaymentWindows::cancelAsksWhenChanged_data()
{
    QTest::addColumn<bool>("edit");    // a stored prepayment changed, or a new one
    QTest::addColumn<QString>("amount"); // typed; "" nothing typed
    QTest::addColumn<int>("key");      // Esc, or 0 for the 取消 button
    QTest::addColumn<int>("answer");   // to the question; 0: none asked
    QTest::newRow("new-typed-esc-enter-keeps") << false << "300" << int(Qt::Key_Escape) << int(AnswerNo);
    QTest::newRow("new-typed-button-yes-closes") << false << "300" << 0 << int(AnswerYes);
    QTest::newRow("new-nothing-typed") << false << "" << int(Qt::Key_Escape) << 0;
    QTest::newRow("edit-typed") << true << "77" << 0 << int(AnswerNo);
    QTest::newRow("edit-nothing-typed") << true << "" << int(Qt::Key_Escape) << 0;
}

// 取消 and Esc leave the dialog at once when nothing was typed, and ask first otherwise, as the
// document editors do; 否 (the default) keeps what was typed.
void TestPrepaymentWindows::cancelAsksWhenChanged()
{
    QFETCH(bool, edit);
    QFETCH(QString, amount);
    QFETCH(int, key);
    QFETCH(int, answer);
    if (edit)
        storeDocument(DocKind::Prepayment, QStringLiteral("甲公司"), {}, false,
                      [](DocumentHeader& h) { h.total = Money::fromUnits(100000); });
    TfrmCltYFKGl w;
    w.show();
    bool closedAtOnce = false, stayed = false;
    QString kept;
    if (answer)
        m_msg.answers.enqueue(answer);
    whenModal<TfrmCltYFKedit>([&](TfrmCltYFKedit* d) {
        auto* total = d->findChild<MoneyEdit*>(QStringLiteral("ceTotalPrice"));
        if (!amount.isEmpty())
            total->setValue(Money::fromString(amount));
        if (key)
            QTest::keyClick(d, Qt::Key(key));
        else
            d->BitBtn2->click();
        stayed = d->isVisible();
        kept = total->value().toString(0);
        if (stayed) {
            m_msg.answers.enqueue(AnswerYes);
            d->BitBtn2->click(); // let the test end
        }
        closedAtOnce = !stayed && !answer;
    });
    QVERIFY(w.runCommand(edit ? QStringLiteral("tbEdit") : QStringLiteral("tbNew")));
    if (!answer) {
        QVERIFY2(m_msg.shown.isEmpty(), qPrintable(m_msg.lastText()));
        QVERIFY(closedAtOnce);
        return;
    }
    QCOMPARE(m_msg.shown.first().text, QStringLiteral("当前单据尚未保存，真的要放弃修改吗？"));
    QCOMPARE(m_msg.shown.first().kind, int(MessQuestionNo));
    QCOMPARE(stayed, answer == AnswerNo);
    if (stayed)
        QCOMPARE(kept, amount);
    // Nothing saved either way: only what was stored before.
    QCOMPARE(TestDb::scalar(Sql("select count(*) from cashPayM")).toInt(), edit ? 1 : 0);
}

TARVO_GUI_TEST_MAIN(TestPrepaymentWindows)
#include "tst_prepaymentwindows.moc"
