// A whole sale as a clerk makes it in the program: log in, make and check an order, 销售出库 from it,
// deliver half and save, 销售出库 again for the other half, take the first sales out into a receipt
// through the receipt picker, save and check the receipt. Afterwards the order picker shows the
// order line completed, 销售出库 has nothing more to begin, the receipt picker offers only the
// second sales out, and the first cannot be deleted. Also: the sales out the window begins from an
// order is the one tarvo-cli doc from-order writes. Driven through the main window's commands,
// objectNames and the scripted message service.

#include "AppStyle.h"
#include "CliRun.h"
#include "DataGrid.h"
#include "IniFile.h"
#include "Messages.h"
#include "OperatorLogin.h"
#include "Passwords.h"
#include "ShowChildForm.h"
#include "WindowTests.h"
#include "uDlgXsdXz.h"
#include "uDlgXsddXz.h"
#include "uFrmMain.h"
#include "uFrmOperLogin.h"
#include "uFrmOutXiaoshouDdGl.h"
#include "ufrmOutXiaoshouDeptGl.h"
#include "ufrmSKxiaoshouDeptGl.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>

using namespace WindowTests;

namespace {

const QDate kDay(2024, 3, 5);

QStringList rows(const DataGrid* g, const QStringList& fields)
{
    QStringList out;
    for (int r = 0; g->isOpen() && r < g->gridModel()->rowCount(); ++r) {
        QStringList v;
        for (const QString& f : fields) {
            // Numbers as numbers: PostgreSQL gives its numeric sums as text with their decimals.
            const QVariant value = g->gridModel()->value(r, f);
            bool number = false;
            const double d = value.toDouble(&number);
            v << (number ? QString::number(d) : value.toString());
        }
        out << v.join(u'|');
    }
    return out;
}

void screenshot(QWidget* w, const char* name)
{
    const QString dir = qEnvironmentVariable("TARVO_SCREENSHOTS");
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(QString::fromUtf8(name)));
}

// Types a goods code into the blank line F9 made and a quantity, each followed by Enter.
void typeGoodsLine(DocumentEditorWindow* w, const QString& code, const QString& quantity)
{
    DataGrid* g = w->DBGridEh1;
    const int row = g->gridModel()->rowCount() - 1;
    g->setCurrentCell(row, g->positionOfColumn(g->columnOfField(QStringLiteral("F_GoodCode"))));
    g->setFocus();
    type(code, w);
    press(Qt::Key_Return, Qt::NoModifier, w);
    g->setCurrentCell(row, g->positionOfColumn(g->columnOfField(QStringLiteral("F_Amount"))));
    type(quantity, w);
    press(Qt::Key_Return, Qt::NoModifier, w);
}

// A sales out as the comparison below reads it: header "client|source number|handler|memo", then per
// line its goods, quantity, price, factor, amount, order code, order line code and memo.
QStringList saleText(const QString& client, const QString& oldCode, const QString& empName, const QString& mem,
                     const QList<QStringList>& lines)
{
    QStringList out{QStringList{client, oldCode, empName, mem}.join(u'|')};
    for (const QStringList& l : lines)
        out << l.join(u'|');
    return out;
}

} // namespace

class TestWholeSale : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void fromOrderToReceipt();
    void windowAndCommandLineBeginTheSameSalesOut();

private:
    ScriptedMessages m_msg;
    MessageService* m_prev = nullptr;
    TFrmMain* m_main = nullptr;
    QTemporaryDir m_dir;
};

void TestWholeSale::initTestCase()
{
    TestDb::fresh();
    if (!qEnvironmentVariableIsEmpty("TARVO_SCREENSHOTS"))
        ApplyAppStyle(*qApp); // the pictures as the program shows the windows
}

void TestWholeSale::init()
{
    TestDb::resetData();
    setFixedNow(QDateTime(kDay, QTime(9, 0)));
    m_msg.clear();
    m_msg.answers.clear();
    m_prev = setMessageService(&m_msg);
    appState().ConfigIni = std::make_unique<IniFile>(m_dir.filePath(QStringLiteral("Config.ini")));
    Build::Goods(QStringLiteral("SP00003"), QStringLiteral("绿茶")).unit(QStringLiteral("箱")).enterPrice(Money::fromUnits(120000)).insert();
    Build::Client(QStringLiteral("K1"), QStringLiteral("甲公司")).insert();
    Build::Row(QStringLiteral("t_employee")).set(QStringLiteral("F_Code"), QStringLiteral("E1")).set(QStringLiteral("F_Name"), QStringLiteral("王五")).set(QStringLiteral("F_Flag"), 0).insert();
    for (const auto& [type, name] : {std::pair{"depot", "销售一部"}, std::pair{"account", "工行"}})
        Build::Row(QStringLiteral("t_code")).set(QStringLiteral("F_Type"), QLatin1String(type)).set(QStringLiteral("F_Name"), QString::fromUtf8(name)).insert();
    // A clerk with the three sales windows and the rights to make, check and delete documents.
    Build::Role(QStringLiteral("R1"), QStringLiteral("销售员")).granting({"301", "302", "305"}).insert();
    Build::Row(QStringLiteral("OperList"))
        .set(QStringLiteral("F_Code"), QStringLiteral("u1"))
        .set(QStringLiteral("F_Name"), QStringLiteral("张三"))
        .set(QStringLiteral("F_PassWord"), SavePass(QStringLiteral("pw")))
        .set(QStringLiteral("F_PartCode"), QStringLiteral("R1"))
        .set(QStringLiteral("F_new"), 1)
        .set(QStringLiteral("F_edit"), 1)
        .set(QStringLiteral("F_check"), 1)
        .set(QStringLiteral("F_del"), 1)
        .set(QStringLiteral("F_Flag"), 0)
        .insert();
    m_main = new TFrmMain;
    FrmMain = m_main;
}

void TestWholeSale::cleanup()
{
    if (m_main) {
        for (QMdiSubWindow* sub : m_main->mdiArea()->subWindowList())
            if (auto* editor = qobject_cast<DocumentEditorWindow*>(sub->widget()); editor && !editor->isBrowsing()) {
                m_msg.answers.enqueue(AnswerYes); // what the test typed there is given up
                editor->runCommand(QStringLiteral("tbCancel"));
                m_msg.answers.clear();
            }
        m_main->CloseAllChildren();
        delete m_main;
        m_main = nullptr;
        FrmMain = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    setMessageService(m_prev);
    appState().ConfigIni.reset();
    setFixedNow(QDateTime());
}

void TestWholeSale::fromOrderToReceipt()
{
    m_main->resize(1100, 760);
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main));

    // Log in.
    whenModal<TfrmOperLogin>([](TfrmOperLogin* d) {
        child<QLineEdit>(d, "edtOperCode")->setText(QStringLiteral("u1"));
        child<QLineEdit>(d, "edtPassWord")->setText(QStringLiteral("pw"));
        child<QPushButton>(d, "btnOk")->click();
    });
    QVERIFY(m_main->Login(OperatorLogin::ChangeOperator));
    QCOMPARE(appState().CurOperName, QStringLiteral("张三"));

    // The order: client, salesman, one line typed, saved and checked.
    m_main->action(QStringLiteral("Action301"))->trigger();
    auto* order = ChildForms::find<TFrmOutXiaoshouDdGl>(m_main);
    QVERIFY(order);
    QVERIFY(order->runCommand(QStringLiteral("tbNew")));
    child<QLineEdit>(order, "cbeClient")->setText(QStringLiteral("甲公司"));
    child<QComboBox>(order, "cbbEmpName")->setCurrentText(QStringLiteral("王五"));
    press(Qt::Key_F9, Qt::NoModifier, order);
    typeGoodsLine(order, QStringLiteral("SP00003"), QStringLiteral("10"));
    press(Qt::Key_S, Qt::ControlModifier, order);
    QVERIFY2(order->isBrowsing(), qPrintable(m_msg.lastText()));
    const QString orderCode = order->CurrentCode();
    m_msg.answers.enqueue(AnswerYes);
    QVERIFY(order->runCommand(QStringLiteral("tbCheck")));
    QVERIFY(order->isChecked());
    screenshot(m_main, "order-window.png");

    // 销售出库: the sales-out window begins a sales out from it; the clerk delivers half and saves.
    QVERIFY(order->actBill->isEnabled());
    order->actBill->trigger();
    auto* out = ChildForms::find<TfrmOutXiaoshouDeptGl>(m_main);
    QVERIFY(out && !out->isBrowsing());
    QCOMPARE(child<QLineEdit>(out, "cbeClient")->text(), QStringLiteral("甲公司"));
    QCOMPARE(out->currentLines().first().amount, 10.0);
    {
        DataGrid* g = out->DBGridEh1;
        g->setCurrentCell(0, g->positionOfColumn(g->columnOfField(QStringLiteral("F_Amount"))));
        g->setFocus();
        type(QStringLiteral("5"), out);
        press(Qt::Key_Return, Qt::NoModifier, out);
    }
    press(Qt::Key_S, Qt::ControlModifier, out);
    QVERIFY2(out->isBrowsing(), qPrintable(m_msg.lastText()));
    const QString saleCode = out->CurrentCode();
    QCOMPARE(out->CurrentTotal(), Money::fromUnits(600000));

    // 销售出库 again: a sales out of the other half, not of the whole order once more.
    order->actBill->trigger();
    QVERIFY(!out->isBrowsing());
    QCOMPARE(out->currentLines().size(), 1);
    QCOMPARE(out->currentLines().first().amount, 5.0);
    QCOMPARE(out->currentLines().first().total, Money::fromUnits(600000));
    press(Qt::Key_S, Qt::ControlModifier, out);
    QVERIFY2(out->isBrowsing(), qPrintable(m_msg.lastText()));
    const QString secondSale = out->CurrentCode();
    QVERIFY(secondSale != saleCode);
    // And once more: nothing is left to deliver; said, and nothing begun.
    m_msg.clear();
    QVERIFY(!order->makeSalesOut());
    QCOMPARE(m_msg.lastText(), DocText::OrderAllDelivered);
    QVERIFY(out->isBrowsing());
    QCOMPARE(out->CurrentCode(), secondSale);

    // The receipt: account and client, the sales out taken through the picker, saved and checked.
    m_main->action(QStringLiteral("Action305"))->trigger();
    auto* receipt = ChildForms::find<TfrmSKxiaoshouDeptGl>(m_main);
    QVERIFY(receipt);
    QVERIFY(receipt->runCommand(QStringLiteral("tbNew")));
    child<QComboBox>(receipt, "cbbAccount")->setCurrentText(QStringLiteral("工行"));
    child<QLineEdit>(receipt, "cbeClient")->setText(QStringLiteral("甲公司"));
    QStringList offered;
    whenModal<TDlgXsdXz>([&](TDlgXsdXz* d) {
        offered = rows(d->DBGridEh1, {"F_code", "F_Yinshou"});
        d->DBGridEh1->setCurrentRow(0);
        emit d->DBGridEh1->rowDoubleClicked(0);
        screenshot(m_main, "receipt-window-with-picker.png");
        screenshot(d, "receipt-picker-after-taking.png");
        d->BitBtn1->click();
    });
    child<QAction>(receipt, "Button1")->trigger();
    QCOMPARE(offered.size(), 2);
    QCOMPARE(offered, (QStringList{saleCode + QStringLiteral("|60"), secondSale + QStringLiteral("|60")}));
    QCOMPARE(receipt->currentLines().size(), 1);
    press(Qt::Key_S, Qt::ControlModifier, receipt);
    QVERIFY2(receipt->isBrowsing(), qPrintable(m_msg.lastText()));
    m_msg.answers.enqueue(AnswerYes);
    QVERIFY(receipt->runCommand(QStringLiteral("tbCheck")));
    QVERIFY(receipt->isChecked());
    QCOMPARE(child<QLineEdit>(receipt, "ceTotalPrice")->text(), QStringLiteral("60.0000"));
    const QString receiptCode = receipt->CurrentCode();

    // The order line is completed: listed only under 等于零, with 10 delivered.
    QVERIFY(out->runCommand(QStringLiteral("tbNew")));
    child<QLineEdit>(out, "cbeClient")->setText(QStringLiteral("甲公司"));
    QStringList outstanding, completed;
    whenModal<TDlgXsddXz>([&](TDlgXsddXz* d) {
        outstanding = rows(d->DBGridEh1, {"F_oldcode"});
        d->CheckBox1->click(); // 等于零
        completed = rows(d->DBGridEh1, {"F_oldcode", "F_code", "F_yinWg", "F_yiWg", "F_yiTH", "F_weiWg"});
        d->BitBtn2->click();
    });
    press(Qt::Key_F11, Qt::NoModifier, out);
    QVERIFY(outstanding.isEmpty());
    QCOMPARE(completed, QStringList{orderCode + "|SP00003|10|10|0|0"});
    m_msg.answers.enqueue(AnswerYes); // the client typed is given up
    QVERIFY(out->runCommand(QStringLiteral("tbCancel")));
    QVERIFY(out->isBrowsing());

    // The receipt picker no longer offers the sales out it settled, only the other one.
    QVERIFY(receipt->runCommand(QStringLiteral("tbNew")));
    child<QLineEdit>(receipt, "cbeClient")->setText(QStringLiteral("甲公司"));
    QStringList stillOwed{QStringLiteral("not read")};
    whenModal<TDlgXsdXz>([&](TDlgXsdXz* d) {
        stillOwed = rows(d->DBGridEh1, {"F_code"});
        d->BitBtn2->click();
    });
    child<QAction>(receipt, "Button1")->trigger();
    QCOMPARE(stillOwed, QStringList{secondSale});
    QVERIFY(receipt->runCommand(QStringLiteral("tbCancel")));

    // The settled sales out cannot be deleted: the receipt is named, nothing is removed.
    QVERIFY(out->openAt(saleCode, kDay));
    QCOMPARE(out->CurrentCode(), saleCode);
    m_msg.clear();
    m_msg.answers.enqueue(AnswerYes);
    QVERIFY(out->runCommand(QStringLiteral("tbDel")));
    QCOMPARE(m_msg.lastText(), DocText::SettledNoDelete(receiptCode));
    QCOMPARE(TestDb::scalar(Sql("select count(*) from depotM where F_Code = ?", {saleCode})).toInt(), 1);
    QCOMPARE(TestDb::scalar(Sql("select count(*) from depotD where F_Code = ?", {saleCode})).toInt(), 1);
}

void TestWholeSale::windowAndCommandLineBeginTheSameSalesOut()
{
    // An order with memos on its header and a line, part of it delivered: 销售出库 in the window and
    // doc from-order give the same sales out.
    setOperator(QStringLiteral("000"), true);
    Build::Goods(QStringLiteral("SP00004"), QStringLiteral("红茶")).unit(QStringLiteral("盒")).insert();
    QList<DocumentLine> lines = {goodsLine(QStringLiteral("SP00003"), 10, 120), goodsLine(QStringLiteral("SP00004"), 3, 50, 0.9)};
    lines[1].mem = QStringLiteral("加急");
    const QString orderCode = storeDocument(DocKind::Order, QStringLiteral("甲公司"), lines, true, [](DocumentHeader& h) {
        h.oldCode = QStringLiteral("HT-9");
        h.mem = QStringLiteral("整单备注");
    });
    // Four of the tea delivered already.
    storeDocument(DocKind::SalesOut, QStringLiteral("甲公司"), {goodsLine(QStringLiteral("SP00003"), 4, 120, 1, orderCode)});

    m_main->resize(1100, 760);
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main));
    m_main->action(QStringLiteral("Action301"))->trigger();
    auto* order = ChildForms::find<TFrmOutXiaoshouDdGl>(m_main);
    QVERIFY(order);
    QCOMPARE(order->CurrentCode(), orderCode);
    QVERIFY(order->makeSalesOut());
    auto* out = ChildForms::find<TfrmOutXiaoshouDeptGl>(m_main);
    QVERIFY(out && !out->isBrowsing());
    DocumentHeader h;
    out->GroupBox1->collect(h);
    QList<QStringList> windowLines;
    for (const DocumentLine& l : out->currentLines())
        if (!IsBlankLine(out->kind(), l))
            windowLines << QStringList{l.goodCode, l.goodName, l.type, l.spec, l.unit, QString::number(l.amount),
                                       l.price.toString(4), QString::number(l.rate), l.total.toString(4), l.jhCode,
                                       l.oldCode, l.mem};
    const QStringList fromWindow = saleText(h.client, h.oldCode, h.empName, h.mem, windowLines);

    const CliRun r = runCli(writeTestConfig(), {QStringLiteral("doc"), QStringLiteral("from-order"), orderCode});
    QVERIFY2(r.exit == 0, qPrintable(r.err));
    const QJsonObject sale = QJsonDocument::fromJson(r.out.toUtf8()).object();
    QList<QStringList> cliLines;
    for (const QJsonValue& v : sale.value("lines").toArray()) {
        const QJsonObject l = v.toObject();
        cliLines << QStringList{l.value("goodCode").toString(), l.value("goodName").toString(), l.value("type").toString(),
                                l.value("spec").toString(), l.value("unit").toString(),
                                QString::number(l.value("amount").toDouble()), l.value("price").toString(),
                                QString::number(l.value("rate").toDouble()), l.value("total").toString(),
                                l.value("jhCode").toString(), l.value("oldCode").toString(), l.value("mem").toString()};
    }
    const QStringList fromCli = saleText(sale.value("client").toString(), sale.value("oldCode").toString(),
                                         sale.value("empName").toString(), sale.value("mem").toString(), cliLines);
    QCOMPARE(fromWindow, fromCli);
    // What they agree on: the 6 still outstanding and the other line whole, no memo copied.
    QCOMPARE(fromCli, (QStringList{"甲公司|HT-9|王五|",
                                   "SP00003|SP00003名|||个|6|120.0000|1|720.0000|" + orderCode + "||",
                                   "SP00004|SP00004名|||个|3|50.0000|0.9|135.0000|" + orderCode + "||"}));
    QVERIFY(out->runCommand(QStringLiteral("tbCancel")));
}

TARVO_GUI_TEST_MAIN(TestWholeSale)
#include "tst_wholesale.moc"
