// The sales-out and returns editors, driven through their objectNames and the scripted message
// service, over a real database.

#include "AppState.h"
#include "Builders.h"
#include "Commands.h"
#include "DataDm.h"
#include "DataGrid.h"
#include "DocumentCommands.h"
#include "DocumentLinks.h"
#include "DocumentPrint.h"
#include "DocumentStore.h"
#include "Messages.h"
#include "MoneyInWords.h"
#include "ShowChildForm.h"
#include "TestDb.h"
#include "WindowTests.h"
#include "uDLGkpInfoGL.h"
#include "uDLGxsthXZ.h"
#include "uDlgXsddXz.h"
#include "uFrmInXiaoshouDeptGl.h"
#include "ufrmOutXiaoshouDeptGl.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

using Build::Administrator;

// The one business day of every test: the editors list it, stored documents are made on it, and it
// gives the date part of the codes they expect, so XSD20240305001 is the first sales-out code of
// this day.
const QDate kDay(2024, 3, 5);

using WindowTests::setOperator;
using WindowTests::startWindowTest;
using WindowTests::whenModal;

// Builds a line of the given goods whose name is the code plus 名 and whose price is given in whole
// money units.
DocumentLine line(const QString& goods, double amount, qint64 price)
{
    DocumentLine l;
    l.goodCode = goods;
    l.goodName = goods + QStringLiteral("名");
    l.amount = amount;
    // Money keeps 10000 units per whole unit, so a price of 10 becomes fromUnits(100000), and the
    // 405000 expected below is 40.5.
    l.price = Money::fromUnits(price * 10000);
    // The line total is worked out here from the amount, the price and whatever rate the new line
    // holds, so a rate set on the result afterwards is not reflected in total.
    l.total = LineAmount(amount, l.price, l.rate);
    return l;
}

// A stored sales out of client 甲公司 made on kDay; returns its code.
QString storedSalesOut(const QList<DocumentLine>& lines, bool checked = false)
{
    // Saves straight through the store, not through a window, as the administrator; this is also
    // how the tests stand in for another workstation.
    DocumentStore store(TestDb::db(), documentKind(DocKind::SalesOut));
    Document d;
    d.header.client = QStringLiteral("甲公司");
    d.header.depot = QStringLiteral("销售一部");
    d.header.madeOn = kDay;
    d.lines = lines;
    // The goods of the lines are built before the save runs.
    Build::GoodsOf(lines);
    const DocResult r = store.save(d, Administrator());
    // A fixture that cannot be stored ends the whole run at once, since every caller relies on the
    // returned code.
    if (!r.ok)
        qFatal("%s", qPrintable(r.detail));
    // The check result is not looked at; tests that need a checked document pass true and then
    // read the state through the window.
    if (checked)
        store.check(r.code, Administrator());
    return r.code;
}

// Reads whether the toolbar command of that objectName is enabled; the tests turn a run of these
// into a string of 1 and 0 to compare a whole toolbar in one step.
bool enabled(ChildWindow& w, const char* name)
{
    return w.command(QLatin1String(name))->isEnabled();
}

} // namespace

class TestDocEditor : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QtTest runs this once, before the first test function.
    void initTestCase() { TestDb::fresh(); }
    void init();
    void cleanup();

    void enterFlow_data();
    void enterFlow();
    void toolbarFollowsStateAndRights_data();
    void toolbarFollowsStateAndRights();
    void uncheckOnlyForTheAdministrator();
    void savesANegativeLineIntoTheTotal();
    void pagingEnabling_data();
    void pagingEnabling();
    void closingAsksWhileEditing();
    void removedInvoiceIsStoredAtSave();
    void saveOverAnotherWorkstationsSaveRefused();
    void editOfADocumentDeletedMeanwhileRefused();
    void codeTakenMeanwhileIsReported();
    void returnsTakeLinesAndNeedAClient();
    void dialogsFeedTheEditors();
    void drillDownOpensTheDocument();
    void mainCommandsOpenTheEditors();
    void printTextsLeaveOutAClientNoLongerListed();

private:
    // Questions take their answers from this queue in order, and every text shown is recorded, so
    // lastText() gives the most recent notice or question.
    ScriptedMessages m_msg;
    // The service that was active before startWindowTest, put back in cleanup().
    MessageService* m_prev = nullptr;
};

void TestDocEditor::init()
{
    // Each test starts with goods G1 (苹果, unit 箱) and client 甲公司 in place; enterFlow reads that
    // name and unit back from the grid.
    m_prev = startWindowTest(kDay, m_msg);
    Build::Goods(QStringLiteral("G1"), QStringLiteral("苹果")).unit(QStringLiteral("箱")).insert();
    Build::Client(QStringLiteral("K1"), QStringLiteral("甲公司")).insert();
}

void TestDocEditor::cleanup()
{
    setMessageService(m_prev);
    // A null QDateTime clears the fixed clock set for the window tests.
    setFixedNow(QDateTime());
}

void TestDocEditor::enterFlow_data()
{
    // Only plain ASCII codes and quantities are typed, because typeInto sends each character
    // through toLatin1().
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("quantity"); // empty: Enter on the code only
    QTest::addColumn<QString>("notice");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("cursorField");
    QTest::addColumn<QString>("name");

    // Enter on a known code fills the name and moves the cursor to the quantity of the same single
    // line.
    QTest::newRow("known-code-goes-to-quantity") << "G1" << "" << "" << 1 << "F_Amount" << "苹果";
    // An unknown code is announced with its code, leaves the name empty and keeps the cursor on
    // the code column.
    QTest::newRow("unknown-code-notice") << "X9" << "" << DocText::UnknownGoods("X9") << 1 << "F_GoodCode" << "";
    // A zero quantity is refused and the cursor stays on F_Amount.
    QTest::newRow("zero-quantity-refused") << "G1" << "0" << DocText::ZeroQuantity << 1 << "F_Amount" << "苹果";
    // Enter on a valid quantity adds a second line and puts the cursor on its code, so the current
    // row becomes 1.
    QTest::newRow("quantity-begins-a-new-line") << "G1" << "3" << "" << 2 << "F_GoodCode" << "苹果";
}

void TestDocEditor::enterFlow()
{
    QFETCH(QString, code);
    QFETCH(QString, quantity);
    QFETCH(QString, notice);
    QFETCH(int, lines);
    QFETCH(QString, cursorField);
    QFETCH(QString, name);

    TfrmOutXiaoshouDeptGl w;
    w.show();
    w.activateWindow();
    // Key clicks are sent to the focus widget, which needs an active window.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // tbNew starts a new document and actAdd gives it its first line, row 0, for typeInto to
    // reach.
    QVERIFY(w.runCommand(QStringLiteral("tbNew")));
    w.actAdd->trigger();
    DataGrid* g = w.DBGridEh1;
    auto typeInto = [g](const QString& field, const QString& text) {
        // columnOfField gives the model column and positionOfColumn turns it into the grid's
        // position, so this lands on row 0 whatever order the columns are shown in.
        g->setCurrentCell(0, g->positionOfColumn(g->columnOfField(field)));
        g->setFocus();
        for (QChar c : text)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    };
    typeInto(QStringLiteral("F_GoodCode"), code);
    if (!quantity.isEmpty())
        typeInto(QStringLiteral("F_Amount"), quantity);

    QCOMPARE(m_msg.lastText(), notice);
    QCOMPARE(g->gridModel()->rowCount(), lines);
    QCOMPARE(g->gridModel()->value(0, QStringLiteral("F_GoodName")).toString(), name);
    // The current cell's column is turned back into a field name, so the check does not depend on
    // column positions.
    QCOMPARE(g->gridModel()->columns().at(g->currentIndex().column()).fieldName, cursorField);
    // The cursor sits on the last line: row 0 for one line, row 1 for two.
    QCOMPARE(g->currentRow(), lines - 1);
    if (!name.isEmpty()) {
        QCOMPARE(g->gridModel()->value(0, QStringLiteral("F_Unit")).toString(), QStringLiteral("箱"));
        QCOMPARE(g->gridModel()->value(0, QStringLiteral("F_Rate")).toDouble(), 1.0);
        // A filled line takes the document's code into F_Code.
        QCOMPARE(g->gridModel()->value(0, QStringLiteral("F_Code")).toString(), w.CurrentCode());
    }
}

void TestDocEditor::toolbarFollowsStateAndRights_data()
{
    QTest::addColumn<QString>("oper");
    QTest::addColumn<bool>("rights");
    QTest::addColumn<bool>("editing");
    // Enabled: 新增 修改 删除 审核 保存 取消 打印 退出; then 反审 and 设置 shown.
    QTest::addColumn<QString>("expected");

    // Browsing: 新增 修改 删除 审核 on, 保存 取消 off, 打印 退出 on.
    QTest::newRow("admin-browsing") << "000" << true << false << "11110011";
    // While editing only 保存 and 取消 are enabled.
    QTest::newRow("admin-editing") << "000" << true << true << "00001100";
    QTest::newRow("operator-with-rights") << "u1" << true << false << "11110011";
    // An operator without rights keeps only 打印 and 退出.
    QTest::newRow("operator-without-rights") << "u1" << false << false << "00000011";
}

void TestDocEditor::toolbarFollowsStateAndRights()
{
    QFETCH(QString, oper);
    QFETCH(bool, rights);
    QFETCH(bool, editing);
    QFETCH(QString, expected);

    // A stored document on the listed day gives 修改, 删除 and 审核 something to act on.
    storedSalesOut({line("G1", 1, 10)});
    setOperator(oper, rights);
    TfrmOutXiaoshouDeptGl w;
    w.setListDay(kDay);
    w.show();
    // Only the editing rows switch to editing, through 修改 on the listed document.
    if (editing)
        QVERIFY(w.runCommand(QStringLiteral("tbEdit")));
    QString got;
    for (const char* name : {"tbNew", "tbEdit", "tbDel", "tbCheck", "tbSave", "tbCancel", "tbPrint", "tbExit"})
        got += enabled(w, name) ? QLatin1Char('1') : QLatin1Char('0');
    QCOMPARE(got, expected);
    // The test takes operator code 000 as the administrator, the only one shown 反审 and 设置.
    const bool admin = oper == QLatin1String("000");
    QCOMPARE(w.command(QStringLiteral("tbFcheck"))->isVisible(), admin);
    QCOMPARE(w.command(QStringLiteral("tbSet"))->isVisible(), admin);
    // Editing enables the header group, the list date picker the other way round, the add action
    // and grid editing together.
    QCOMPARE(w.GroupBox1->isEnabled(), editing);
    QCOMPARE(w.dtpXzDate->isEnabled(), !editing);
    QCOMPARE(w.actAdd->isEnabled(), editing);
    QCOMPARE(w.DBGridEh1->isEditable(), editing);
}

void TestDocEditor::uncheckOnlyForTheAdministrator()
{
    // Stored already checked, so the window opens on a checked document.
    const QString code = storedSalesOut({line("G1", 1, 10)}, true);
    setOperator(QStringLiteral("u1"), true);
    {
        TfrmOutXiaoshouDeptGl w;
        w.setListDay(kDay);
        w.show();
        QCOMPARE(w.Label22->text(), QStringLiteral("已审核"));
        QCOMPARE(w.Label22->palette().color(QPalette::WindowText), QColor(Qt::red));
        // For a non-administrator 反审 does not run at all, while 修改 below runs but is refused with
        // the checked notice.
        QVERIFY(!w.runCommand(QStringLiteral("tbFcheck")));
        QVERIFY(w.runCommand(QStringLiteral("tbEdit")));
        QCOMPARE(m_msg.lastText(), DocText::Checked);
        QVERIFY(w.isBrowsing());
    }
    setOperator(QStringLiteral("000"), true);
    TfrmOutXiaoshouDeptGl w;
    w.setListDay(kDay);
    w.show();
    // The Yes answers the uncheck question asked below.
    m_msg.answers.enqueue(AnswerYes);
    QVERIFY(w.runCommand(QStringLiteral("tbFcheck")));
    QCOMPARE(m_msg.lastText(), DocText::UncheckQuestion);
    QCOMPARE(w.Label22->text(), QStringLiteral("未审核"));
    // Unchecking appends a memo text, and the stored flag goes to 0.
    QVERIFY(w.Mem->toPlainText().endsWith(DocText::UncheckMemo));
    QCOMPARE(TestDb::scalar(Sql("select F_CheckFlag from depotM where F_Code = ?", {code})).toInt(), 0);

    // Checked by another workstation while shown unchecked here: 修改 refuses it all the same.
    QVERIFY(DocumentStore(TestDb::db(), documentKind(DocKind::SalesOut)).check(code, Administrator()).ok);
    m_msg.clear();
    QVERIFY(w.runCommand(QStringLiteral("tbEdit")));
    QCOMPARE(m_msg.lastText(), DocText::Checked);
    QVERIFY(w.isBrowsing());
    QCOMPARE(w.Label22->text(), QStringLiteral("已审核"));
}

void TestDocEditor::savesANegativeLineIntoTheTotal()
{
    TfrmOutXiaoshouDeptGl w;
    w.show();
    QVERIFY(w.runCommand(QStringLiteral("tbNew")));
    // The client first: saving without one is refused with the focus on the box.
    QVERIFY(w.runCommand(QStringLiteral("tbSave")));
    QCOMPARE(m_msg.lastText(), QStringLiteral("客户不能为空！"));
    QVERIFY(!w.isBrowsing());
    w.cbeClient->setText(QStringLiteral("甲公司"));
    // Three lines: 5 × 12 = 60, -2 × 12 = -24 and 1.5 × 3 = 4.5, for a total of 40.5.
    for (const auto& [amount, price] : QList<QPair<double, qint64>>{{5, 12}, {-2, 12}, {1.5, 3}}) {
        GoodsLine g;
        g.goodCode = QStringLiteral("G1");
        g.goodName = QStringLiteral("苹果");
        g.price = Money::fromUnits(price * 10000);
        w.appendGoodsLine(g);
        // appendGoodsLine leaves the new line current, so the amount goes to the line just
        // appended.
        w.DBGridEh1->gridModel()->setValue(w.DBGridEh1->currentRow(), QStringLiteral("F_Amount"), amount);
    }
    // The negative line, row 1, is drawn in red text; the other rows get no text colour, an
    // invalid QColor.
    QCOMPARE(w.DBGridEh1->rowColors(1).text, QColor(Qt::red));
    QVERIFY(!w.DBGridEh1->rowColors(0).text.isValid());
    const int totalColumn = w.DBGridEh1->columnOfField(QStringLiteral("F_TotalPrice"));
    // The grid footer already holds the sum before saving: 405000 units, 40.5.
    QCOMPARE(w.DBGridEh1->gridModel()->footerValue(totalColumn).value<Money>(), Money::fromUnits(405000));
    // An empty line added just before saving is not stored, so depotD gets 3 lines.
    w.actAdd->trigger(); // an empty last line is dropped at saving
    QVERIFY(w.runCommand(QStringLiteral("tbSave")));
    QVERIFY(w.isBrowsing());
    QCOMPARE(w.CurrentCode(), QStringLiteral("XSD20240305001"));
    QCOMPARE(Money::fromVariant(TestDb::scalar(Sql("select F_TotalPrice from depotM where F_Code = 'XSD20240305001'"))),
             Money::fromUnits(405000)); // 60 - 24 + 4.5
    QCOMPARE(TestDb::scalar(Sql("select count(*) from depotD where F_Code = 'XSD20240305001'")).toInt(), 3);
    QCOMPARE(w.CurrentTotal(), Money::fromUnits(405000));
    // The maker shown after saving is the name of the administrator who saved.
    QCOMPARE(w.edtMaker->text(), QStringLiteral("系统管理员"));
    // 销售订单 (F11) works only while editing: it opens the order picker.
    m_msg.clear();
    // While browsing 销售订单 is disabled, and F11 shows no message.
    QVERIFY(!w.actXsd->isEnabled());
    QTest::keyClick(&w, Qt::Key_F11);
    QVERIFY(m_msg.shown.isEmpty());
    QVERIFY(w.runCommand(QStringLiteral("tbEdit")));
    bool opened = false;
    // whenModal installs the handler before F11 opens the picker; the handler clicks BitBtn2 and
    // the test then expects F11 to return with opened set.
    whenModal<TDlgXsddXz>([&opened](TDlgXsddXz* d) {
        opened = true;
        d->BitBtn2->click();
    });
    QTest::keyClick(&w, Qt::Key_F11);
    QVERIFY(opened);
}

void TestDocEditor::pagingEnabling_data()
{
    QTest::addColumn<int>("documents");
    // command:row:enabled of 首项 前项 后项 末项, one step after the other
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("three-documents")
        << 3 << QStringList{"tbNext:2:1100", "tbFirst:0:0011", "tbPrior:0:0011", "tbNext:1:1111", "tbLast:2:1100",
                            "tbPrior:1:1111", "tbPrior:0:1111", "tbPrior:0:0011"};
    // 后项 at the end greys 后项 and 末项; 前项 at the start (the same document) gives them back.
    QTest::newRow("one-document-prior-enables-next") << 1 << QStringList{"tbNext:0:1100", "tbPrior:0:0011"};
}

void TestDocEditor::pagingEnabling()
{
    QFETCH(int, documents);
    QFETCH(QStringList, steps);
    // Document i gets amount i + 1, so row 0, the first code, has amount 1, as checked after the
    // last step.
    for (int i = 0; i < documents; ++i)
        storedSalesOut({line("G1", i + 1, 10)});
    TfrmOutXiaoshouDeptGl w;
    w.setListDay(kDay);
    w.show();
    // The window opens on the last document of the day, row documents - 1.
    QCOMPARE(w.listRow(), documents - 1); // the last of the day
    for (const QString& step : steps) {
        const QStringList s = step.split(u':');
        w.command(s.at(0))->click();
        QString got;
        for (const char* name : {"tbFirst", "tbPrior", "tbNext", "tbLast"})
            got += enabled(w, name) ? QLatin1Char('1') : QLatin1Char('0');
        QCOMPARE(w.listRow(), s.at(1).toInt());
        QCOMPARE(got, s.at(2));
    }
    QCOMPARE(w.edtCode->text(), QStringLiteral("XSD20240305001"));
    QCOMPARE(w.DBGridEh1->gridModel()->value(0, QStringLiteral("F_Amount")).toDouble(), 1.0);
}

void TestDocEditor::closingAsksWhileEditing()
{
    // Created on the heap because closing with WA_DeleteOnClose deletes it; the QPointer turns
    // null once it is gone.
    auto* w = new TfrmOutXiaoshouDeptGl;
    QPointer<TfrmOutXiaoshouDeptGl> alive(w);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    QVERIFY(w->runCommand(QStringLiteral("tbNew")));
    // No to the unsaved question cancels the close, so close() returns false and the window stays.
    m_msg.answers.enqueue(AnswerNo);
    QVERIFY(!w->close());
    QCOMPARE(m_msg.lastText(), DocEditorText::Unsaved);
    QVERIFY(alive);
    m_msg.answers.enqueue(AnswerYes);
    QVERIFY(w->close());
    // Deletion after close() comes later through the event loop, so the pointer is waited on
    // rather than read at once.
    QTRY_VERIFY(!alive);
}

void TestDocEditor::removedInvoiceIsStoredAtSave()
{
    const QString code = storedSalesOut({line("G1", 1, 10)});
    DocumentStore store(TestDb::db(), documentKind(DocKind::SalesOut));
    // The invoice is stored before the window opens, so the window shows the invoice panel with
    // its number.
    QVERIFY(store.setInvoice(code, InvoiceInfo{kDay, QStringLiteral("普通发票"), QStringLiteral("No.7")}, Administrator()).ok);
    TfrmOutXiaoshouDeptGl w;
    w.setListDay(kDay);
    w.show();
    QVERIFY(w.pKP->isVisible());
    QCOMPARE(w.edtKPcode->text(), QStringLiteral("No.7"));
    QCOMPARE(w.Action1->text(), QStringLiteral("取消开票"));
    QVERIFY(w.runCommand(QStringLiteral("tbEdit")));
    // While editing, Action1 removes the invoice in the window only: it hides the panel, empties
    // the number and becomes 销售开票.
    w.Action1->trigger();
    QVERIFY(!w.pKP->isVisible());
    QCOMPARE(w.Action1->text(), QStringLiteral("销售开票"));
    QVERIFY(w.edtKPcode->text().isEmpty());
    // Not written until saved.
    QCOMPARE(TestDb::scalar(Sql("select F_KPflag from depotM where F_Code = ?", {code})).toInt(), 1);
    // The save writes the removal: flag off, the invoice date the test expects and an empty
    // number.
    QVERIFY(w.runCommand(QStringLiteral("tbSave")));
    const std::optional<Document> d = store.load(code);
    QVERIFY(d);
    QVERIFY(!d->header.invoiced);
    QCOMPARE(d->header.invoiceDate, QDate(1900, 8, 14));
    QVERIFY(d->header.invoiceNumber.isEmpty());
}

// Deleted by another workstation after the list was read: 修改 says so and does not start editing,
// so the listed header without lines can never be saved over anything.
void TestDocEditor::editOfADocumentDeletedMeanwhileRefused()
{
    const QString code = storedSalesOut({line("G1", 2, 10)});
    TfrmOutXiaoshouDeptGl w;
    w.setListDay(kDay);
    w.show();
    QCOMPARE(w.CurrentCode(), code);
    // Removed in the store after the window has listed it.
    QVERIFY(DocumentStore(TestDb::db(), documentKind(DocKind::SalesOut)).remove(code, Administrator()).ok);
    // The command runs, yet is refused with DocText::Gone and the window stays browsing.
    QVERIFY(w.runCommand(QStringLiteral("tbEdit")));
    QCOMPARE(m_msg.lastText(), DocText::Gone);
    QVERIFY(w.isBrowsing());
}

void TestDocEditor::codeTakenMeanwhileIsReported()
{
    TfrmOutXiaoshouDeptGl w;
    w.setListDay(kDay);
    w.show();
    QVERIFY(w.runCommand(QStringLiteral("tbNew")));
    // A new document shows the next free code of the day.
    const QString shown = w.edtCode->text();
    QCOMPARE(shown, QStringLiteral("XSD20240305001"));
    // Stored under the same code the window is showing.
    const QString taken = storedSalesOut({line("G1", 1, 10)}); // another workstation, same moment
    QCOMPARE(taken, shown);
    w.cbeClient->setText(QStringLiteral("甲公司"));
    w.appendDocumentLine(line("G1", 3, 10));
    // The save stores under the next free code, 002, and reports both codes through Renumbered.
    QVERIFY(w.runCommand(QStringLiteral("tbSave")));
    QVERIFY(w.isBrowsing());
    QCOMPARE(w.CurrentCode(), QStringLiteral("XSD20240305002"));
    QCOMPARE(m_msg.lastText(), DocEditorText::Renumbered.arg(shown, w.CurrentCode()));
    // The new code holds only the window's line, so the sum is 3 and not 1 + 3.
    QCOMPARE(TestDb::scalar(Sql("select sum(F_Amount) from depotD where F_Code = ?", {w.CurrentCode()})).toDouble(), 3.0);
}

void TestDocEditor::saveOverAnotherWorkstationsSaveRefused()
{
    const QString code = storedSalesOut({line("G1", 1, 10)});
    TfrmOutXiaoshouDeptGl w;
    w.setListDay(kDay);
    w.show();
    QVERIFY(w.runCommand(QStringLiteral("tbEdit")));
    w.Mem->setPlainText(QStringLiteral("窗口的备注"));
    // Another workstation saves the same document meanwhile.
    Database other(TestDb::settings(), TestDb::baseDir(), QStringLiteral("other-workstation"));
    QVERIFY2(other.open(), qPrintable(other.lastError()));
    DocumentStore store(other, documentKind(DocKind::SalesOut));
    std::optional<Document> d = store.load(code);
    QVERIFY(d);
    d->header.mem = QStringLiteral("他人的备注");
    d->lines.append(line("G1", 2, 10));
    // This save changes the stored document under the window that is editing it.
    QVERIFY(store.save(*d, Administrator()).ok);

    // The window's save is refused with ChangedMeanwhile; it stays in editing with the typed memo,
    // and the stored memo is the other one's.
    QVERIFY(w.runCommand(QStringLiteral("tbSave")));
    QCOMPARE(m_msg.lastText(), DocText::ChangedMeanwhile);
    QVERIFY(!w.isBrowsing());
    QCOMPARE(w.Mem->toPlainText(), QStringLiteral("窗口的备注"));
    QCOMPARE(store.load(code)->header.mem, QStringLiteral("他人的备注"));
    // 取消 (the typed memo given up) shows the stored document; edited again from there, the save
    // goes through.
    m_msg.answers.enqueue(AnswerYes);
    // 取消 reloads the stored document: the other memo and its two lines.
    QVERIFY(w.runCommand(QStringLiteral("tbCancel")));
    QCOMPARE(w.Mem->toPlainText(), QStringLiteral("他人的备注"));
    QCOMPARE(w.DBGridEh1->gridModel()->rowCount(), 2);
    m_msg.clear();
    QVERIFY(w.runCommand(QStringLiteral("tbEdit")));
    w.Mem->setPlainText(QStringLiteral("窗口的备注"));
    // Edited from the reloaded document, the save goes through with no message and keeps both
    // lines.
    QVERIFY(w.runCommand(QStringLiteral("tbSave")));
    QVERIFY2(m_msg.lastText().isEmpty(), qPrintable(m_msg.lastText()));
    QVERIFY(w.isBrowsing());
    const std::optional<Document> saved = store.load(code);
    QCOMPARE(saved->header.mem, QStringLiteral("窗口的备注"));
    QCOMPARE(saved->lines.size(), 2);
    // The window goes on with the stamp of its reload after the save.
    QVERIFY(w.runCommand(QStringLiteral("tbEdit")));
    w.Mem->setPlainText(QStringLiteral("第三次"));
    QVERIFY(w.runCommand(QStringLiteral("tbSave")));
    QVERIFY(w.isBrowsing());
    QCOMPARE(store.load(code)->header.mem, QStringLiteral("第三次"));
}

void TestDocEditor::returnsTakeLinesAndNeedAClient()
{
    TFrmInXiaoshouDeptGl w;
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QVERIFY(w.runCommand(QStringLiteral("tbNew")));
    // A return's code starts with XTD and the listed day.
    QVERIFY(w.CurrentCode().startsWith(QStringLiteral("XTD20240305")));
    // Asking for sales lines without a client shows ReturnNeedsClient and moves the focus to the
    // client box.
    w.actBill->trigger();
    QCOMPARE(m_msg.lastText(), ReturnNeedsClient);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.cbeClient));

    // What the return picker hands over: a sales line with the order's code, factor 1.
    DocumentLine l = line("G1", 4, 25);
    l.jhCode = QStringLiteral("XDD20240301002");
    l.rate = 1;
    // The appended line takes the document's code and keeps the order code in F_JHcode.
    w.appendDocumentLine(l);
    GridModel* m = w.DBGridEh1->gridModel();
    QCOMPARE(m->rowCount(), 1);
    QCOMPARE(m->value(0, QStringLiteral("F_JHcode")).toString(), QStringLiteral("XDD20240301002"));
    QCOMPARE(m->value(0, QStringLiteral("F_Code")).toString(), w.CurrentCode());
    QCOMPARE(Money::fromVariant(m->value(0, QStringLiteral("F_TotalPrice"))), Money::fromUnits(1000000));
    w.cbeClient->setText(QStringLiteral("甲公司"));
    QVERIFY(w.runCommand(QStringLiteral("tbSave")));
    // The save shows nothing, so the last text is still the notice from before.
    QCOMPARE(m_msg.lastText(), QStringLiteral("客户不能为空，请选择！")); // nothing new shown
    QVERIFY(w.isBrowsing());
    QCOMPARE(TestDb::scalar(Sql("select F_JHcode from depotD where F_Code = ?", {w.CurrentCode()})).toString(),
             QStringLiteral("XDD20240301002"));
    // The test expects depotM.F_Flag 2 on the saved return.
    QCOMPARE(TestDb::scalar(Sql("select F_Flag from depotM where F_Code = ?", {w.CurrentCode()})).toInt(), 2);
}

// The return picker and the invoice dialog as the editors open them.
void TestDocEditor::dialogsFeedTheEditors()
{
    // A sale of 3 at 20 with rate 0.9 and an order code, to be picked into a return.
    DocumentLine sold = line("G1", 3, 20);
    sold.rate = 0.9;
    sold.jhCode = QStringLiteral("XDD20240301001");
    const QString sale = storedSalesOut({sold});

    TFrmInXiaoshouDeptGl ret;
    ret.setListDay(kDay);
    ret.show();
    QVERIFY(ret.runCommand(QStringLiteral("tbNew")));
    ret.cbeClient->setText(QStringLiteral("甲公司"));
    bool picked = false;
    // The handler queries and takes the whole sale with tbQuanXuan, which closes the picker so
    // actBill returns.
    whenModal<TDLGxsthXZ>([&](TDLGxsthXZ* d) {
        d->tbQuery->click();
        d->tbQuanXuan->click(); // the whole sale; closes the picker
        picked = true;
    });
    ret.actBill->trigger();
    QVERIFY(picked);
    GridModel* m = ret.DBGridEh1->gridModel();
    QCOMPARE(m->rowCount(), 1);
    QCOMPARE(m->value(0, QStringLiteral("F_JHcode")).toString(), sold.jhCode);
    // The return line comes back with rate 1.0 and total 3 × 20 = 60, 600000 units, and keeps the
    // order code.
    QCOMPARE(m->value(0, QStringLiteral("F_Rate")).toDouble(), 1.0);
    QCOMPARE(Money::fromVariant(m->value(0, QStringLiteral("F_TotalPrice"))), Money::fromUnits(600000));
    QVERIFY(ret.runCommand(QStringLiteral("tbSave")));
    QCOMPARE(TestDb::scalar(Sql("select sum(F_TotalPrice) from depotD where F_Code = ?", {ret.CurrentCode()})).toDouble(),
             60.0);
    ret.closeWindow();

    TfrmOutXiaoshouDeptGl out;
    out.setListDay(kDay);
    out.show();
    // Only one sales out exists on the day, so the window opens on it.
    QCOMPARE(out.CurrentCode(), sale);
    QVERIFY(out.runCommand(QStringLiteral("tbEdit")));
    // The handler fills date, type and number in the invoice dialog and clicks BitBtn1; Action1
    // then shows the invoice panel.
    whenModal<TDLGkpInfoGL>([](TDLGkpInfoGL* d) {
        d->dtpKPdate1->setDate(QDate(2024, 3, 6));
        d->cbbKPtype1->setEditText(QStringLiteral("普通发票"));
        d->edtKPcode1->setText(QStringLiteral("No.9"));
        d->BitBtn1->click();
    });
    out.Action1->trigger();
    QVERIFY(out.pKP->isVisible());
    QCOMPARE(out.Action1->text(), QStringLiteral("取消开票"));
    // The window shows the invoice date as yyyy-MM-dd.
    QCOMPARE(out.edtKPdate->text(), QStringLiteral("2024-03-06"));
    // Only the save stores the invoice; the store then returns it with all three fields.
    QVERIFY(out.runCommand(QStringLiteral("tbSave")));
    const std::optional<Document> d = DocumentStore(TestDb::db(), documentKind(DocKind::SalesOut)).load(sale);
    QVERIFY(d);
    QVERIFY(d->header.invoiced);
    QCOMPARE(d->header.invoiceDate, QDate(2024, 3, 6));
    QCOMPARE(d->header.invoiceType, QStringLiteral("普通发票"));
    QCOMPARE(d->header.invoiceNumber, QStringLiteral("No.9"));
}

void TestDocEditor::drillDownOpensTheDocument()
{
    const QString first = storedSalesOut({line("G1", 1, 10)});
    storedSalesOut({line("G1", 2, 10)});
    // The editors are registered first, so openDocument can find the editor by its class name.
    RegisterDocumentEditors();
    // Opens the editor on the given day and code; with two documents that day it shows the first,
    // not the last.
    QVERIFY(DocumentLinks::openDocument(QStringLiteral("TfrmOutXiaoshouDeptGl"), nullptr, first, kDay));
    auto* w = ChildForms::find<TfrmOutXiaoshouDeptGl>();
    QVERIFY(w);
    QCOMPARE(w->listDay(), kDay);
    QCOMPARE(w->edtCode->text(), first);
    QCOMPARE(w->listCount(), 2);
    // The returns editor is registered as well.
    QVERIFY(DocumentLinks::hasEditor(QStringLiteral("TFrmInXiaoshouDeptGl")));
    w->closeWindow();
}

void TestDocEditor::mainCommandsOpenTheEditors()
{
    // 销售出货管理 and 销售退货管理, as the menu and the desktop buttons run them.
    FindCommand(QStringLiteral("Action302"))->handler();
    FindCommand(QStringLiteral("Action303"))->handler();
    auto* out = ChildForms::find<TfrmOutXiaoshouDeptGl>();
    auto* in = ChildForms::find<TFrmInXiaoshouDeptGl>();
    QVERIFY(out && in);
    QCOMPARE(out->windowTitle(), QStringLiteral("销售出库管理"));
    QCOMPARE(in->windowTitle(), QStringLiteral("销售退货管理"));
    // The print and design drop-downs name the kind's three templates.
    QStringList entries;
    // The print menu entries come first, then the design entries, three of each.
    for (const char* button : {"tbPrint", "tbSet"})
        for (QAction* a : in->command(QLatin1String(button))->menu()->actions())
            entries << a->text();
    QCOMPARE(entries, (QStringList{"打印销售退货单", "打印销售退货单(A4)", "打印销售退货单(不含单价和金额)",
                                   "设置销售退货单", "设置销售退货单(A4)", "设置销售退货单(不含单价和金额)"}));
    out->closeWindow();
    in->closeWindow();
}

void TestDocEditor::printTextsLeaveOutAClientNoLongerListed()
{
    // The client gets a linkman and a phone so the report texts have client fields to fill.
    TestDb::exec(Sql("update t_client set F_linkman = '王五', F_phone = '010-1' where F_Name = '甲公司'"));
    // Returns the report texts as a map by name, or an empty map when DocumentReportTexts fails.
    auto textsFor = [](const QString& client) {
        QList<QPair<QString, QString>> texts;
        DocumentPrintInfo info{QStringLiteral("某公司"), QStringLiteral("电话1"), QStringLiteral("传真1"), client,
                               Money::fromUnits(1000000)};
        if (!DocumentReportTexts(TestDb::db(), info, &texts))
            return QMap<QString, QString>();
        QMap<QString, QString> map;
        for (const auto& [k, v] : texts)
            map.insert(k, v);
        return map;
    };
    const QMap<QString, QString> known = textsFor(QStringLiteral("甲公司"));
    QCOMPARE(known.value(QStringLiteral("Memo34")), QStringLiteral("某公司"));
    // The amount in words is whatever MoneyInWords gives for the same amount of 100.
    QCOMPARE(known.value(QStringLiteral("Memo37")), MoneyInWords(Money::fromUnits(1000000)));
    QCOMPARE(known.value(QStringLiteral("KHlinker")), QStringLiteral("王五"));
    QCOMPARE(known.value(QStringLiteral("KHphone")), QStringLiteral("010-1"));
    // For a client not found, the company's own texts such as BSfax are still there, but the
    // client fields are left out.
    const QMap<QString, QString> gone = textsFor(QStringLiteral("已删客户"));
    QCOMPARE(gone.value(QStringLiteral("BSfax")), QStringLiteral("传真1"));
    QVERIFY(!gone.contains(QStringLiteral("KHlinker")));
}

TARVO_GUI_TEST_MAIN(TestDocEditor)
#include "tst_doceditor.moc"
