// The dialogs of the sales-out and return editors: the return picker and the invoice dialog, driven
// through their objectNames and the scripted message service.

#include "AppState.h"
#include "AppStyle.h"
#include "Builders.h"
#include "DataDm.h"
#include "DataGrid.h"
#include "GridFormat.h"
#include "DocumentDialogs.h"
#include "DocumentLineReceiver.h"
#include "DocumentStore.h"
#include "Messages.h"
#include "TestDb.h"
#include "WindowTests.h"
#include "uDLGkpInfoGL.h"
#include "uDLGxsthXZ.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using WindowTests::onModal;

namespace {

// The fixed day every test runs on: init pins the clock to it at 9:30, so the picker's default
// to-date and the invoice dialog's fallback date both equal it.
const QDate kToday(2026, 3, 9);


// Stands in for an editor: it records the lines a dialog hands over, in order, so tests can count
// and inspect them, and it reports a fixed current document code.
class Collector : public DocumentLineReceiver
{
public:
    QList<DocumentLine> lines;
    QString currentDocCode() const override { return QStringLiteral("XTD20260309001"); }
    void appendDocumentLine(const DocumentLine& line) override { lines.append(line); }
};

// Builds one sale line whose total comes from LineAmount over amount, price and rate, so saved
// lines carry consistent totals; the price is passed as text so Money parses the exact decimal,
// and jhCode stays empty unless given.
DocumentLine line(const char* code, double amount, const char* price, double rate, const char* jhCode = "")
{
    DocumentLine l;
    l.goodCode = QString::fromUtf8(code);
    l.goodName = QStringLiteral("货品") + l.goodCode;
    l.type = QStringLiteral("\\\\食品");
    l.unit = QStringLiteral("个");
    l.amount = amount;
    l.price = Money::fromString(QLatin1String(price));
    l.rate = rate;
    l.jhCode = QString::fromUtf8(jhCode);
    l.total = LineAmount(amount, l.price, rate);
    return l;
}

// Creates the line goods and the client, saves a sales-out document as the administrator and
// returns the code the store assigned; a failed save aborts the run so no later test compares
// against an empty code.
QString saveSale(const QString& client, const QString& emp, const QDate& makeDate, const QList<DocumentLine>& lines)
{
    Document d;
    d.header.client = client;
    d.header.depot = QStringLiteral("销售一部");
    d.header.empName = emp;
    d.header.makeDate = makeDate;
    d.lines = lines;
    Build::GoodsOf(lines);
    Build::ClientOf(client);
    const DocResult r = DocumentStore(TestDb::db(), documentKind(DocKind::SalesOut)).save(d, Build::Administrator());
    if (!r.ok)
        qFatal("save failed: %s", qPrintable(r.detail));
    return r.code;
}

// Reads one field of every row as text; a grid that is not open yields an empty list, which is how
// the tests tell "not yet queried" apart from a query with results.
QStringList column(const DataGrid* g, const char* field)
{
    QStringList v;
    if (!g->isOpen())
        return v;
    for (int r = 0; r < g->gridModel()->rowCount(); ++r)
        v << g->gridModel()->value(r, QString::fromUtf8(field)).toString();
    return v;
}

// Looks up a popup-menu action by objectName; findChild gives null when no action has that name.
QAction* menuEntry(DataGrid* g, const char* name)
{
    return g->popupMenu()->findChild<QAction*>(QString::fromUtf8(name));
}

// With TARVO_SCREENSHOTS naming a folder, a picture of the dialog as it is now.
void screenshot(QWidget* w, const char* name)
{
    const QString dir = qEnvironmentVariable("TARVO_SCREENSHOTS");
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(QString::fromUtf8(name)));
}

} // namespace

class TestDocDialogs : public QObject
{
    Q_OBJECT
private slots:
    // The database is created once per run; the program's style is applied only when pictures are
    // being taken, so ordinary runs keep the default style.
    void initTestCase()
    {
        TestDb::fresh();
        if (!qEnvironmentVariableIsEmpty("TARVO_SCREENSHOTS"))
            ApplyAppStyle(*qApp); // the pictures as the program shows the dialogs
    }
    void init();
    void cleanup();
    void cleanupTestCase() { setFixedNow(QDateTime()); }

    void singleLineStaysOpenWholeDocumentCloses();
    void query_data();
    void query();
    void pagingFollowsTheUpperList();
    void layoutsAreSavedAndApplied();
    void invoice_data();
    void invoice();

private:
    // Owned: created in init and deleted in cleanup, so every test gets a fresh context and
    // scripted message queue.
    TestContext* m_ctx = nullptr;
    // Borrowed from m_ctx, so it is nulled together with it.
    ScriptedMessages* m_msg = nullptr; // m_ctx's
    // Codes of the three sales saved in init: A and B for one client, with three lines and one
    // line, and C for the other client.
    QString m_saleA, m_saleB, m_saleC;
};

// Each test starts from reset data and the pinned clock. Of the two employees only the one with
// flag 0 shows in the picker's handler list. Sale A is dated before the first of the current
// month, while B and C fall after it, which the date-filter cases rely on.
void TestDocDialogs::init()
{
    TestDb::resetData();
    setFixedNow(QDateTime(kToday, QTime(9, 30)));
    if (!qEnvironmentVariableIsEmpty("TARVO_SCREENSHOTS")) { // with two decimals, as a company would set them
        appState().QtyFormat = QStringLiteral("0.##");
        appState().PriceFormat = appState().TotalFormat = QStringLiteral("￥,0.00");
    }
    m_ctx = new TestContext;
    m_msg = &m_ctx->messages();
    TestDb::exec(Sql("insert into t_employee(F_Code, F_Name, F_Flag) values ('01', '李四', 0), ('02', '王五', 1)"));
    m_saleA = saveSale(QStringLiteral("甲公司"), QStringLiteral("李四"), QDate(2026, 2, 20),
                       {line("G1", 3, "10.25", 0.9, "XDD20260201001"), line("G2", 1, "5", 1), line("G3", 2, "1.5", 1)});
    m_saleB = saveSale(QStringLiteral("甲公司"), QStringLiteral("王五"), QDate(2026, 3, 2), {line("G9", 4, "2", 1)});
    m_saleC = saveSale(QStringLiteral("乙公司"), QStringLiteral("李四"), QDate(2026, 3, 5), {line("G1", 1, "9", 1)});
}

void TestDocDialogs::cleanup()
{
    delete m_ctx;
    m_ctx = nullptr;
    m_msg = nullptr;
}

void TestDocDialogs::singleLineStaysOpenWholeDocumentCloses()
{
    Collector receiver;
    TDLGxsthXZ dlg(m_ctx->context());
    // Prepare takes the client that the editor passes in and writes it into the client box; the
    // date boxes start unticked, so no date filter applies.
    QVERIFY(dlg.Prepare(QStringLiteral("甲公司"), QString(), receiver));
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("销售退货 - 销售出库单选择"));
    QCOMPARE(dlg.edtClient->text(), QStringLiteral("甲公司"));
    QVERIFY(!dlg.cbFromDate->isChecked() && !dlg.cbToDate->isChecked());
    // The default from-date is the first day of the month of the pinned day, and the to-date is
    // that day itself.
    QCOMPARE(dlg.dtpFromDate->date(), QDate(2026, 3, 1));
    QCOMPARE(dlg.dtpToDate->date(), kToday);
    QCOMPARE(dlg.cbbEmpName->count(), 1); // enabled employees only

    // Empty until 查询; choosing from an empty list does nothing.
    QCOMPARE(column(dlg.DBGridEh1, "F_Code"), QStringList());
    dlg.tbDanXuan->click();
    dlg.tbQuanXuan->click();
    QVERIFY(receiver.lines.isEmpty());
    QVERIFY(dlg.isVisible());

    dlg.tbQuery->click();
    // The client filter lists A and B but not C; the lower grid follows the current upper row,
    // which is sale A.
    QCOMPARE(column(dlg.DBGridEh1, "F_Code"), (QStringList{m_saleA, m_saleB}));
    QCOMPARE(column(dlg.DBGridEh2, "F_code"), (QStringList{"G1", "G2", "G3"}));
    // The amount footer sums the listed lines, 3 + 1 + 2 = 6, and is rendered with the quantity
    // format, so this holds whichever format init set.
    QCOMPARE(dlg.DBGridEh2->footerText(dlg.DBGridEh2->columnOfField(QStringLiteral("F_Amount"))), GridFormat::formatValue(6.0, appState().QtyFormat));
    screenshot(&dlg, "return-picker.png");

    // 单选 on the first line: factor 1, the order code kept, the line leaves the list, the picker stays.
    dlg.tbDanXuan->click();
    QCOMPARE(receiver.lines.size(), 1);
    const DocumentLine& first = receiver.lines.first();
    QCOMPARE(first.goodCode, QStringLiteral("G1"));
    QCOMPARE(first.goodName, QStringLiteral("货品G1"));
    QCOMPARE(first.jhCode, QStringLiteral("XDD20260201001"));
    QCOMPARE(first.amount, 3.0);
    QCOMPARE(first.price, Money::fromString(QStringLiteral("10.25")));
    // The sale stored rate 0.9 for this line, yet the handed-over line carries 1.0 while the price
    // stays at 10.25.
    QCOMPARE(first.rate, 1.0);
    QCOMPARE(column(dlg.DBGridEh2, "F_code"), (QStringList{"G2", "G3"}));
    QVERIFY(dlg.isVisible());
    // A double click on the lower grid and the menu entry do the same.
    emit dlg.DBGridEh2->rowDoubleClicked(0);
    // Taking G2 by double click leaves only G3; the receiver now holds two lines.
    QCOMPARE(column(dlg.DBGridEh2, "F_code"), QStringList{"G3"});
    // Another sale and back: the taken lines stay taken.
    dlg.tbNext->click();
    QCOMPARE(column(dlg.DBGridEh2, "F_code"), QStringList{"G9"});
    dlg.tbPrior->click();
    QCOMPARE(column(dlg.DBGridEh2, "F_code"), QStringList{"G3"});
    // N3 on the upper grid's menu takes the one remaining line, so 2 + 1 = 3 lines are handed over
    // and sale A's lower list is empty.
    menuEntry(dlg.DBGridEh1, "N3")->trigger();
    QCOMPARE(receiver.lines.size(), 3);
    QCOMPARE(column(dlg.DBGridEh2, "F_code"), QStringList());

    // 整单 on the other sale: its lines handed over, the picker closes.
    dlg.tbNext->click();
    // N4 is 整单 on sale B: its single line G9 makes four, and the dialog accepts and hides.
    menuEntry(dlg.DBGridEh2, "N4")->trigger();
    QCOMPARE(receiver.lines.size(), 4);
    QCOMPARE(receiver.lines.last().goodCode, QStringLiteral("G9"));
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Accepted));

    // Through the editors' entry point: modal, the work table emptied at opening (every line again).
    Collector whole;
    // onModal runs this on the next modal dialog. The work table was emptied when the dialog
    // opened, so all three lines of sale A are available again even though this context took them
    // before.
    onModal([](QWidget* w) {
        auto* d = qobject_cast<TDLGxsthXZ*>(w);
        QVERIFY(d);
        d->tbQuery->click();
        d->tbQuanXuan->click();
    });
    PickReturnLines(m_ctx->context(), nullptr, QStringLiteral("甲公司"), QString(), whole);
    QCOMPARE(whole.lines.size(), 3);
    // No message box was raised on any of these paths.
    QVERIFY(m_msg->shown.isEmpty());
}

void TestDocDialogs::query_data()
{
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("emp");
    QTest::addColumn<QDate>("from"); // invalid: unticked
    QTest::addColumn<QString>("goodsCode");
    QTest::addColumn<QStringList>("sales"); // letters
    QTest::addColumn<QStringList>("lines"); // of the first sale

    // "公司" is contained in both client names, so all three sales are listed.
    QTest::newRow("client-contained") << "公司" << "" << QDate() << "" << QStringList{"A", "B", "C"}
                                      << QStringList{"G1", "G2", "G3"};
    QTest::newRow("handler-chosen") << "" << "李四" << QDate() << "" << QStringList{"A", "C"} << QStringList{"G1", "G2", "G3"};
    QTest::newRow("from-date-ticked") << "" << "" << QDate(2026, 3, 1) << "" << QStringList{"B", "C"} << QStringList{"G9"};
    // The goods code narrows only the lower lines: both sales of that client stay listed, but sale
    // A shows just G3.
    QTest::newRow("goods-code-prefix") << "甲" << "" << QDate() << "G3" << QStringList{"A", "B"} << QStringList{"G3"};
    // The percent sign is matched as a literal character, not as a wildcard, so nothing is listed
    // and the lower grid stays empty.
    QTest::newRow("client-wildcard-literal") << "%" << "" << QDate() << "" << QStringList{} << QStringList{};
}

void TestDocDialogs::query()
{
    QFETCH(QString, client);
    QFETCH(QString, emp);
    QFETCH(QDate, from);
    QFETCH(QString, goodsCode);
    QFETCH(QStringList, sales);
    QFETCH(QStringList, lines);
    // Maps sale codes to letters; a code outside the three maps to an empty string and fails the
    // compare.
    const QHash<QString, QString> letter{{m_saleA, "A"}, {m_saleB, "B"}, {m_saleC, "C"}};

    Collector receiver;
    TDLGxsthXZ dlg(m_ctx->context());
    QVERIFY(dlg.Prepare(client, QString(), receiver));
    dlg.cbbEmpName->setEditText(emp);
    if (from.isValid()) {
        dlg.cbFromDate->setChecked(true);
        dlg.dtpFromDate->setDate(from);
    }
    dlg.edtCode->setText(goodsCode);
    dlg.tbQuery->click();
    QStringList got;
    for (const QString& code : column(dlg.DBGridEh1, "F_Code"))
        got << letter.value(code);
    QCOMPARE(got, sales);
    QCOMPARE(column(dlg.DBGridEh2, "F_code"), lines);
}

void TestDocDialogs::pagingFollowsTheUpperList()
{
    Collector receiver;
    TDLGxsthXZ dlg(m_ctx->context());
    QVERIFY(dlg.Prepare(QString(), QString(), receiver));
    // Encodes first, prior, next and last as four digits. With three sales after a query at row 0
    // it gives "0011"; at row 2 it gives "1100"; in the middle, "1111".
    auto enabled = [&dlg] {
        return QString::number(dlg.tbFirst->isEnabled()) + QString::number(dlg.tbPrior->isEnabled()) +
               QString::number(dlg.tbNext->isEnabled()) + QString::number(dlg.tbLast->isEnabled());
    };
    QCOMPARE(enabled(), QStringLiteral("0000")); // nothing listed
    dlg.tbQuery->click();
    QCOMPARE(enabled(), QStringLiteral("0011"));
    dlg.tbLast->click();
    QCOMPARE(dlg.DBGridEh1->currentRow(), 2);
    QCOMPARE(enabled(), QStringLiteral("1100"));
    // F_oldcode on each lower line names the sale it came from, which shows the lower grid follows
    // the upper row; sale C has one line and sale A three.
    QCOMPARE(column(dlg.DBGridEh2, "F_oldcode"), QStringList{m_saleC});
    dlg.tbPrior->click();
    QCOMPARE(enabled(), QStringLiteral("1111"));
    QCOMPARE(column(dlg.DBGridEh2, "F_oldcode"), QStringList{m_saleB});
    dlg.tbFirst->click();
    QCOMPARE(enabled(), QStringLiteral("0011"));
    QCOMPARE(column(dlg.DBGridEh2, "F_oldcode"), (QStringList{m_saleA, m_saleA, m_saleA}));
}

void TestDocDialogs::layoutsAreSavedAndApplied()
{
    {
        TDLGxsthXZ dlg(m_ctx->context());
        const int rate = dlg.DBGridEh2->columnOfField(QStringLiteral("F_Rate"));
        QVERIFY(rate >= 0);
        dlg.DBGridEh2->setColumnVisible(rate, false);
        // The scripted No answers the confirmation, so nothing is stored; the Yes that follows
        // stores 12 rows for the lower grid only, and none for the upper grid.
        m_msg->answers.enqueue(AnswerNo);
        menuEntry(dlg.DBGridEh2, "N2")->trigger();
        QCOMPARE(TestDb::scalar(Sql("select count(*) from cfg_Grid where F_Name = 'dlgxsthxz2'")).toInt(), 0);
        m_msg->answers.enqueue(AnswerYes);
        menuEntry(dlg.DBGridEh2, "N2")->trigger();
        QCOMPARE(m_msg->lastText(), QStringLiteral("真的要保存当前网格设置吗？"));
        QCOMPARE(TestDb::scalar(Sql("select count(*) from cfg_Grid where F_Name = 'dlgxsthxz2'")).toInt(), 12);
        QCOMPARE(TestDb::scalar(Sql("select count(*) from cfg_Grid where F_Name = 'dlgxsthxz1'")).toInt(), 0);
    }
    TDLGxsthXZ again(m_ctx->context());
    // The hidden rate column stays hidden after reopening, while the upper grid, which has no
    // saved layout, keeps its default visible memo column.
    QVERIFY(!again.DBGridEh2->isColumnVisible(again.DBGridEh2->columnOfField(QStringLiteral("F_Rate"))));
    QVERIFY(again.DBGridEh1->isColumnVisible(again.DBGridEh1->columnOfField(QStringLiteral("F_Mem"))));
    // The stored layout still gets the number formats.
    QCOMPARE(again.DBGridEh2->gridModel()->columns().at(again.DBGridEh2->columnOfField(QStringLiteral("F_TotalPrice"))).displayFormat,
             appState().TotalFormat);
}

// Besides an invalid date, the 1900 date in the third row is also replaced by the pinned day; on
// cancel the dialog still shows the given date, but no result comes back.
void TestDocDialogs::invoice_data()
{
    QTest::addColumn<QDate>("current");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QDate>("shown");

    QTest::newRow("ok-keeps-the-date") << QDate(2026, 2, 1) << true << QDate(2026, 2, 1);
    QTest::newRow("ok-without-a-date-today") << QDate() << true << kToday;
    QTest::newRow("absent-date-mark-today") << QDate(1900, 8, 14) << true << kToday;
    QTest::newRow("cancel") << QDate(2026, 2, 1) << false << QDate(2026, 2, 1);
}

void TestDocDialogs::invoice()
{
    QFETCH(QDate, current);
    QFETCH(bool, ok);
    QFETCH(QDate, shown);
    // Codes of two types are inserted; the kind combo must list only those of type 'kptype'.
    TestDb::exec(Sql("insert into t_code(F_name, F_type) values ('增值税发票', 'kptype'), ('现金', 'paymode')"));
    InvoiceInfo before{current, QStringLiteral("普通发票"), QStringLiteral("No.1")};
    // The checks sit in an inner lambda because a failing QCOMPARE returns only from that lambda,
    // so the button click below still runs and closes the modal dialog; without it the dialog
    // would stay open and AskInvoice would never return.
    onModal([&](QWidget* w) {
        auto* d = qobject_cast<TDLGkpInfoGL*>(w);
        QVERIFY(d);
        // The checks first; the dialog is closed whatever they found.
        [&] {
            QCOMPARE(d->windowTitle(), QStringLiteral("发票开票"));
            QCOMPARE(d->edtCode1->text(), QStringLiteral("XSD20260309001"));
            QCOMPARE(d->edtClient1->text(), QStringLiteral("O'Neil\\甲"));
            QVERIFY(d->edtCode1->isReadOnly() && d->edtClient1->isReadOnly());
            QCOMPARE(d->dtpKPdate1->date(), shown);
            QVERIFY(d->cbbKPtype1->findText(QStringLiteral("增值税发票")) >= 0); // the 'kptype' list only
            QCOMPARE(d->cbbKPtype1->findText(QStringLiteral("现金")), -1);
            QCOMPARE(d->cbbKPtype1->currentText(), QStringLiteral("普通发票"));
            QCOMPARE(d->edtKPcode1->text(), QStringLiteral("No.1"));
            screenshot(d, "invoice-dialog.png");
            d->dtpKPdate1->setDate(QDate(2026, 3, 8));
            d->cbbKPtype1->setCurrentIndex(d->cbbKPtype1->findText(QStringLiteral("增值税发票")));
            // Enter moves from the kind to the number box.
            d->cbbKPtype1->setFocus();
            QTest::keyClick(d->cbbKPtype1, Qt::Key_Return);
            QTRY_VERIFY(d->edtKPcode1->hasFocus());
            // end(false) moves the cursor to the end without selecting, so the typed "-2" is
            // appended: "No.1" becomes "No.1-2".
            d->edtKPcode1->end(false);
            QTest::keyClicks(d->edtKPcode1, QStringLiteral("-2"));
        }();
        (ok ? d->BitBtn1 : d->BitBtn2)->click();
    });
    // AskInvoice gives an empty optional when the dialog is cancelled, otherwise the date, kind
    // and number as edited.
    const std::optional<InvoiceInfo> got =
        AskInvoice(m_ctx->context(), nullptr, DocSalesOut, QStringLiteral("XSD20260309001"),
                   QStringLiteral("O'Neil\\甲"), before);
    QCOMPARE(got.has_value(), ok);
    if (ok) {
        QCOMPARE(got->date, QDate(2026, 3, 8));
        QCOMPARE(got->type, QStringLiteral("增值税发票"));
        QCOMPARE(got->number, QStringLiteral("No.1-2"));
    }
}

TARVO_GUI_TEST_MAIN(TestDocDialogs)
#include "tst_docdialogs.moc"
