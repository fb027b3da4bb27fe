// The report windows on the report fixture, driven through their objectNames and the scripted
// message service: the filter panel to the rows shown, footers, colours and texts, navigation,
// layouts, printing, the sales-out summary's modes, drill-down and sorting.

#include "ReportFixture.h"

#include "AppState.h"
#include "AppStyle.h"
#include "DataGrid.h"
#include "DocumentLinks.h"
#include "Messages.h"
#include "ReportFilterPanel.h"
#include "ReportWindow.h"
#include "TestDb.h"
#include "WindowTests.h"
#include "Worksheet.h"
#include "uFrmTreeCodeMan.h"

#include "Money.h"
#include "ReportChartPage.h"

#include <QAbstractAxis>
#include <QAbstractButton>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QChart>
#include <QChartView>
#include <QScrollArea>
#include <QScrollBar>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

using namespace ReportFixture;

using WindowTests::child;

namespace {

// The sales-out detail whose query is slowed on purpose when the client filter says "慢": a count to
// a billion, minutes on either engine unless stopped.
bool slowOrDetail(Database& db, const ReportFilter& f, ReportStatement* out, QString* error)
{
    // Any client but "慢" after trimming runs the real sales-out detail, so the window behaves as
    // usual.
    if (f.client.trimmed() != QStringLiteral("慢"))
        return findReport(QStringLiteral("xiaoshoudetail"))->query(db, f, out, error);
    // The recursive count makes the statement run for a long time. Only the single F_ID column it
    // returns is declared.
    out->sql = Sql("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 1000000000) "
                   "SELECT COUNT(*) AS F_ID FROM n");
    out->fields = {{QStringLiteral("F_ID"), FieldKind::Int}};
    return true;
}

const ReportDef& slowDetail()
{
    // Built once and kept static, so the window holding a reference to it can outlive each call.
    // It copies the catalogue's definition and swaps in the slow query and the one-pass shape.
    static const ReportDef d = [] {
        ReportDef d = *findReport(QStringLiteral("xiaoshoudetail"));
        d.query = slowOrDetail;
        d.shape = ReportShape::OnePass;
        return d;
    }();
    return d;
}

// With TARVO_SCREENSHOTS naming a folder, a picture of the window as it is now, at a size a
// desktop gives it.
void screenshot(QWidget* w, const char* name)
{
    // With the variable unset nothing is drawn, so ordinary runs pay nothing for this.
    const QString dir = qEnvironmentVariable("TARVO_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    w->resize(1100, 620);
    // Processing events lets the new size lay out before the grab.
    QApplication::processEvents();
    w->grab().save(QDir(dir).filePath(QString::fromUtf8(name)));
}

std::unique_ptr<TReportWindow> openWindow(const QString& key)
{
    // The window is shown at once. The unique_ptr closes it when the test leaves its scope.
    auto w = std::make_unique<TReportWindow>(*findReport(key));
    w->show();
    return w;
}

// Puts "name=value" settings (as ReportFixture::filter reads them) into the window's controls;
// "nodates" unticks the period.
void setControls(TReportWindow& w, const QStringList& settings)
{
    // Text filters, each found by objectName, for either a line edit or an editable combo box.
    static const QHash<QString, const char*> texts{
        {"client", "cbeClient"},    {"goods-code", "cbeGoodCode"}, {"goods-name", "edtGoodName"},
        {"category", "cbeType"},    {"oldcode", "edtOldcode"},     {"kp-code", "edtKPcode"},
        {"depot", "cbbDepot"},      {"salesperson", "cbbEmpName"}, {"kp-type", "cbbKPtype"}};
    // Date keys tick their control and set an ISO date.
    static const QHash<QString, const char*> dates{
        {"from", "dtpFromDate"}, {"to", "dtpToDate"}, {"kp-from", "dtpFromDate1"}, {"kp-to", "dtpToDate1"}};
    // "checked" and "group" share RadioGroup1 because no window has both. Their buttons are named
    // RadioGroup1_0, RadioGroup1_1 and so on.
    static const QHash<QString, const char*> radios{{"checked", "RadioGroup1"}, {"invoiced", "RadioGroup2"},
                                                    {"group", "RadioGroup1"}};
    // The word's index picks the button: all = 0, yes = 1, no = 2.
    static const QStringList choiceWords{"all", "yes", "no"};
    // goods = 0, client = 1, salesperson = 2, depot = 3.
    static const QStringList groupWords{"goods", "client", "salesperson", "depot"};
    for (const QString& s : settings) {
        // Unticks both period ends, so no date bound applies.
        if (s == QLatin1String("nodates")) {
            child<CheckedDateEdit>(&w, "dtpFromDate")->setChecked(false);
            child<CheckedDateEdit>(&w, "dtpToDate")->setChecked(false);
            continue;
        }
        // Everything after the first '=' is the value, so values may themselves contain '='.
        const QString k = s.section(u'=', 0, 0), v = s.section(u'=', 1);
        if (texts.contains(k)) {
            QWidget* c = child<QWidget>(&w, texts[k]);
            if (auto* e = qobject_cast<QLineEdit*>(c))
                e->setText(v);
            else
                qobject_cast<QComboBox*>(c)->setEditText(v);
        } else if (dates.contains(k)) {
            auto* d = child<CheckedDateEdit>(&w, dates[k]);
            // Ticked before the date is set, so the date is the one the filter reads.
            d->setChecked(true);
            d->setDate(QDate::fromString(v, Qt::ISODate));
        } else if (k == QLatin1String("kind")) {
            // A drop-down list in the document query, a radio group in the analyses.
            const int i = int(QStringList{"all", "out", "return"}.indexOf(v));
            // Index 0 = all, 1 = out, 2 = return, in the combo box or in the RadioGroup2 buttons.
            if (auto* list = w.findChild<QComboBox*>(QStringLiteral("cbbtype")))
                list->setCurrentIndex(i);
            else
                child<QAbstractButton>(&w, qPrintable(QStringLiteral("RadioGroup2_%1").arg(i)))->click();
        } else if (k == QLatin1String("bucket") || k == QLatin1String("date-basis")) {
            const bool bucket = k == QLatin1String("bucket");
            // A bucket of day, tenday or month picks RadioGroup1_0 to _2. A date basis of make or
            // date picks RadioGroup3_0 or _1.
            const int i = int((bucket ? QStringList{"day", "tenday", "month"} : QStringList{"make", "date"}).indexOf(v));
            child<QAbstractButton>(&w, qPrintable(QStringLiteral("%1_%2").arg(bucket ? "RadioGroup1" : "RadioGroup3").arg(i)))
                ->click();
        } else if (k == QLatin1String("show-zero") || k == QLatin1String("show-completed")) {
            auto* box = child<QCheckBox>(&w, "CheckBox1");
            // Clicking toggles the box, so it is clicked only when unticked: repeating the setting
            // never unticks it.
            if (!box->isChecked())
                box->click();
        } else if (radios.contains(k)) {
            const int i = int((k == QLatin1String("group") ? groupWords : choiceWords).indexOf(v));
            child<QAbstractButton>(&w, qPrintable(QStringLiteral("%1_%2").arg(QLatin1String(radios[k])).arg(i)))->click();
        } else {
            // An unknown key ends the run at once rather than silently testing the window without
            // that filter.
            qFatal("no control for %s", qPrintable(k));
        }
    }
}

// The rows the grid holds, read as the report's fields (every row read first).
ReportRows gridRows(TReportWindow& w, const QList<ReportField>& fields)
{
    ReportRows out;
    out.fields = fields;
    // fetchAll reads rows the model has not loaded yet, so rowCount is the whole result.
    GridModel* m = w.DBGridEh1->gridModel();
    m->fetchAll();
    for (int r = 0; r < m->rowCount(); ++r) {
        QVariantList row;
        for (const ReportField& f : fields)
            row << w.rowValue(r, f.name);
        out.rows << row;
    }
    return out;
}

// The query command as the operator gives it, then the wait for its rows: the query runs on the
// window's worker.
void clickQuery(TReportWindow& w)
{
    // The query runs on the window's worker, so the click returns before the rows arrive.
    // QTRY_VERIFY keeps the event loop turning until the query ends or times out.
    w.tbQuery->click();
    QTRY_VERIFY(!w.isQuerying());
}

QString cellText(TReportWindow& w, int row, const QString& field)
{
    const int c = w.DBGridEh1->columnOfField(field);
    // The display text, with the window's replacements (blank dates, kind names), not the stored
    // value.
    return w.DBGridEh1->gridModel()->index(row, c).data().toString();
}

int rowWhere(TReportWindow& w, const QString& field, const QString& value)
{
    // Returns the first row whose stored value, as text, equals value, or -1 when none does.
    GridModel* m = w.DBGridEh1->gridModel();
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->value(r, field).toString() == value)
            return r;
    return -1;
}

// Runs `act` on the modal window that opens next (or notes that none opened).
struct ModalWatch
{
    // Closes the next modal window instead of interacting with it, and records only whether one
    // was open.
    bool seen = false;
    void arm()
    {
        seen = false;
        // A zero timer fires on the next pass of any event loop, including the one a modal window
        // runs. If no modal is active at that moment, seen stays false. The watch must outlive the
        // timer, since the timer holds this.
        QTimer::singleShot(0, [this] {
            if (QWidget* m = QApplication::activeModalWidget()) {
                seen = true;
                m->close();
            }
        });
    }
};

} // namespace

class TestReportWindows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The first part of the tests reads the report fixture; useBooks later replaces it with
        // the books fixture.
        TestDb::fresh();
        write();
        // The scripted service records every message and supplies queued answers and paths; the
        // one it replaces is restored in cleanupTestCase.
        m_prev = setMessageService(&m_msg);
        if (!qEnvironmentVariableIsEmpty("TARVO_SCREENSHOTS"))
            ApplyAppStyle(*qApp); // the pictures as the program shows the windows
    }
    void cleanupTestCase() { setMessageService(m_prev); }
    void init()
    {
        // Each test starts with no messages and no queued answers, as operator 000 with no part,
        // which drillDown changes for its rows with limited rights.
        m_msg.clear();
        m_msg.answers.clear();
        appState().CurOperCode = QStringLiteral("000");
        appState().CurPartCode.clear();
    }

    void showTimeDefaults();
    void panelToRows_data();
    void panelToRows();
    void footersAndCount();
    void coloursAndTexts_data();
    void coloursAndTexts();
    void navigation();
    void layoutSavedAndApplied();
    void printOnlyWithRows();
    void outputWaitsForTheFirstQuery();
    void requiredFilter();
    void overlongFilterRefused();
    void summaryModesShapeTheGrid();
    void drillDown_data();
    void drillDown();
    void threeClickSort();
    void categoryPickerFillsItsField();
    void exportWritesTheShownTexts();
    void accountListKeepsItsChoice();
    void invoiceTypeListed_data();
    // QtTest runs these slots in the order declared, so every slot from booksPanelToRows on may
    // rely on useBooks having replaced the data.
    void invoiceTypeListed();
    // From here on the database holds the receivables, invoicing and analysis fixture.
    void booksPanelToRows_data();
    void booksPanelToRows();
    void showZeroFiltersTheOpenResult();
    void showCompletedInRed();
    void invoicingDetailShowsNoAbsentDate();
    void chartPages_data();
    void chartPages();
    void chartsLegible_data();
    void chartsLegible();
    void numbersRightAligned();
    void longQueryCancelledWhileTheWindowWorks();

private:
    void checkPanelToRows();
    void useBooks();

    ScriptedMessages m_msg;
    // Set by useBooks so the books fixture is written only once.
    bool m_books = false;
    MessageService* m_prev = nullptr;
};

void TestReportWindows::showTimeDefaults()
{
    // The order query ticks its period, the current month; the others cover every date.
    auto orders = openWindow(QStringLiteral("outxiaoshouddcx"));
    auto* from = child<CheckedDateEdit>(orders.get(), "dtpFromDate");
    auto* to = child<CheckedDateEdit>(orders.get(), "dtpToDate");
    QVERIFY(from->isChecked() && to->isChecked());
    // The order query's period defaults to the first of the current month through today.
    QCOMPARE(from->date(), QDate(Today().year(), Today().month(), 1));
    QCOMPARE(to->date(), Today());
    QVERIFY(orders->RunQuery());
    // The fixture's orders are dated 2024, so a default period outside 2024 finds none.
    QCOMPARE(orders->recordCount(), 0); // the fixture's orders are of 2024

    auto documents = openWindow(QStringLiteral("outxiaoshoudeptcx"));
    for (const char* name : {"dtpFromDate", "dtpToDate", "dtpFromDate1", "dtpToDate1"})
        QVERIFY(!child<CheckedDateEdit>(documents.get(), name)->isChecked());
    // No kind chosen, so every document kind is listed. RadioGroup2_0 is the "all" choice.
    QCOMPARE(child<QComboBox>(documents.get(), "cbbtype")->currentIndex(), -1);
    QVERIFY(child<QAbstractButton>(documents.get(), "RadioGroup2_0")->isChecked());
    // These windows do not query when shown; the grid stays closed until 查询.
    QVERIFY(!documents->DBGridEh1->isOpen()); // not queried at show
}

void TestReportWindows::panelToRows_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<int>("count");

    // Unticking the period lists both orders, which the default current-month period would miss.
    QTest::newRow("order-all-dates") << "outxiaoshouddcx" << QStringList{"nodates"} << 2;
    QTest::newRow("order-client-unchecked") << "outxiaoshouddcx" << QStringList{"nodates", "client=乙's", "checked=no"} << 1;
    QTest::newRow("documents-all") << "outxiaoshoudeptcx" << QStringList{} << 4;
    QTest::newRow("documents-returns-by-goods")
        << "outxiaoshoudeptcx" << QStringList{"kind=return", "goods-code=G2", "category=\\\\水果"} << 1;
    QTest::newRow("documents-invoiced-period")
        << "outxiaoshoudeptcx" << QStringList{"kp-from=2024-01-01", "kp-to=2024-12-31", "invoiced=yes"} << 1;
    QTest::newRow("receipts-unchecked") << "skxiaoshoucx" << QStringList{"checked=no"} << 1;
    QTest::newRow("summary-goods-january") << "xiaoshoutotal" << QStringList{"from=2024-01-01", "to=2024-01-31"} << 2;
    QTest::newRow("summary-by-client") << "xiaoshoutotal" << QStringList{"group=client"} << 2;
    QTest::newRow("detail-depot-salesperson")
        << "xiaoshoudetail" << QStringList{"depot=一部", "salesperson=张", "goods-name=苹"} << 3;
    QTest::newRow("client-summary-wildcards") << "suppletotal" << QStringList{"goods-name=%"} << 1;
    QTest::newRow("salesperson-summary") << "emptotal" << QStringList{"salesperson=李四"} << 2;
    QTest::newRow("client-ledger-february")
        << "suppledetail" << QStringList{"from=2024-02-01", "to=2024-02-29", "client=甲"} << 10;
    // G1's salesperson ledger: 张三's group of opening, two movement rows, closing and separator,
    // plus 李四's group with one movement row, 7 rows in all.
    QTest::newRow("salesperson-ledger-goods") << "empdetail" << QStringList{"goods-code=G1"} << 7;
}

// What the panel says reaches the report: the grid shows the core's rows for the same filter.
void TestReportWindows::panelToRows()
{
    checkPanelToRows();
}

void TestReportWindows::checkPanelToRows()
{
    QFETCH(QString, report);
    QFETCH(QStringList, settings);
    QFETCH(int, count);
    auto w = openWindow(report);
    // Sets the panel the way an operator would, then queries through the button.
    setControls(*w, settings);
    clickQuery(*w);

    QStringList coreSettings = settings;
    // "nodates" drives only the controls; the core filter already leaves dates unticked when they
    // are not given.
    coreSettings.removeAll(QStringLiteral("nodates"));
    ReportRows core;
    QString error;
    QVERIFY2(runReport(TestDb::db(), w->def(), filter(coreSettings), &core, &error), qPrintable(error));
    QCOMPARE(int(core.rows.size()), count);
    const ReportRows shown = gridRows(*w, core.fields);
    // The grid holds the same values, field by field and row by row, as the core's runReport for
    // the same settings.
    QCOMPARE(project(shown, core.fieldNames()), project(core, core.fieldNames()));
    // Status panel 2 shows the record count after a finished query; panel 3 shows the brand text.
    QCOMPARE(w->StatusPanels[2]->text(), QStringLiteral("记录数/%1").arg(count));
    QCOMPARE(w->StatusPanels[3]->text().trimmed(), appState().BrandText);
}

void TestReportWindows::footersAndCount()
{
    auto w = openWindow(QStringLiteral("xiaoshoudetail"));
    QVERIFY(w->DBGridEh1->isFooterVisible());
    setControls(*w, {"goods-code=G2"});
    clickQuery(*w);
    // Sold 3 for 12, returned 3 for 15: the footer is net.
    DataGrid* g = w->DBGridEh1;
    // Footer totals are computed apart from the rows, so the test waits until they are known.
    QTRY_VERIFY(g->gridModel()->totalsKnown());
    QCOMPARE(g->footerText(g->columnOfField(QStringLiteral("F_client"))), QStringLiteral("合计"));
    QCOMPARE(g->gridModel()->footerValue(g->columnOfField(QStringLiteral("F_Amount"))).toDouble(), 0.0);
    // G2's net: 3 - 3 = 0 units and 12 - 15 = -3.
    QCOMPARE(Money::fromVariant(g->gridModel()->footerValue(g->columnOfField(QStringLiteral("F_TotalPrice")))),
             Money::fromString("-3"));

    // The ledgers have no footer.
    auto ledger = openWindow(QStringLiteral("suppledetail"));
    QVERIFY(!ledger->DBGridEh1->isFooterVisible());
}

void TestReportWindows::coloursAndTexts_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QString>("keyField"); // the row whose keyField holds key
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("field");    // shows text
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("foreground");
    QTest::addColumn<QColor>("background");

    // An invalid QColor means the grid sets no colour for that role.
    const QColor none;
    // The stripe colour used on the odd-indexed rows of the document query.
    const QColor stripe(255, 227, 200);
    // The tint's background follows the palette's button colour, so it is read from the palette
    // rather than fixed.
    const QColor face = QApplication::palette().color(QPalette::Button);
    QTest::newRow("documents-odd-row-plain-check-mark")
        << "outxiaoshoudeptcx" << QStringList{} << "F_code" << "XSD1" << "F_checkFlag" << "√" << none << none;
    QTest::newRow("documents-even-row-striped-kind-text")
        << "outxiaoshoudeptcx" << QStringList{} << "F_code" << "XSD2" << "F_flag" << "销售出货" << none << stripe;
    QTest::newRow("documents-never-checked-blank")
        << "outxiaoshoudeptcx" << QStringList{} << "F_code" << "XTD1" << "F_checkFlag" << "" << none << stripe;
    QTest::newRow("documents-uninvoiced-date-blank")
        << "outxiaoshoudeptcx" << QStringList{} << "F_code" << "XSD2" << "F_KPdate" << "" << none << stripe;
    QTest::newRow("detail-return-red")
        << "xiaoshoudetail" << QStringList{} << "F_Code" << "XTD1" << "F_Code" << "XTD1" << QColor(Qt::red) << face;
    QTest::newRow("ledger-opening-blank-price")
        << "suppledetail" << QStringList{"from=2024-02-01", "goods-code=G2"} << "F_itype" << "-100" << "F_itype"
        << "期初结存" << none << none;
    QTest::newRow("ledger-return-red")
        << "suppledetail" << QStringList{"from=2024-02-01", "goods-code=G2"} << "F_itype" << "2" << "F_itype"
        << "销售退货" << QColor(Qt::red) << none;
    QTest::newRow("ledger-closing-blue")
        << "suppledetail" << QStringList{"from=2024-02-01", "goods-code=G2"} << "F_itype" << "100" << "F_price" << ""
        << QColor(Qt::blue) << face;
    QTest::newRow("ledger-separator-blue-background")
        << "suppledetail" << QStringList{"from=2024-02-01", "goods-code=G2"} << "F_itype" << "101" << "F_goodcode"
        << "" << none << QColor(Qt::blue);
}

void TestReportWindows::coloursAndTexts()
{
    QFETCH(QString, report);
    QFETCH(QStringList, settings);
    QFETCH(QString, keyField);
    QFETCH(QString, key);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QColor, foreground);
    QFETCH(QColor, background);
    auto w = openWindow(report);
    setControls(*w, settings);
    QVERIFY(w->RunQuery());
    // The row is found by its stored value, because the display text may be replaced.
    const int row = rowWhere(*w, keyField, key);
    QVERIFY(row >= 0);
    QCOMPARE(cellText(*w, row, field), text);
    const DataGrid::RowColors colors = w->DBGridEh1->rowColors(row);
    QCOMPARE(colors.text, foreground);
    QCOMPARE(colors.background, background);
}

void TestReportWindows::navigation()
{
    auto w = openWindow(QStringLiteral("outxiaoshoudeptcx"));
    QVERIFY(w->RunQuery());
    QCOMPARE(w->recordCount(), 4);
    auto enabled = [&w] {
        return QList<bool>{w->tbFirst->isEnabled(), w->tbPrior->isEnabled(), w->tbNext->isEnabled(),
                           w->tbLast->isEnabled()};
    };
    w->tbFirst->click();
    QCOMPARE(w->DBGridEh1->currentRow(), 0);
    // On the first row, First and Prior are greyed and Next and Last are enabled.
    QCOMPARE(enabled(), (QList<bool>{false, false, true, true}));
    // PgDn is 后项; the first buttons come back.
    QTest::keyClick(w->DBGridEh1, Qt::Key_PageDown);
    QCOMPARE(w->DBGridEh1->currentRow(), 1);
    QCOMPARE(enabled(), (QList<bool>{true, true, true, true}));
    w->tbLast->click();
    QCOMPARE(w->DBGridEh1->currentRow(), 3);
    QCOMPARE(enabled(), (QList<bool>{true, true, false, false}));
    // 前项 on the first row only greys the buttons; it does not move.
    QTest::keyClick(w->DBGridEh1, Qt::Key_Home);
    // Prior is enabled by hand so the click can reach the first row; the window then greys it
    // again without moving.
    w->tbPrior->setEnabled(true);
    w->tbPrior->click();
    QCOMPARE(w->DBGridEh1->currentRow(), 0);
    QCOMPARE(enabled(), (QList<bool>{false, false, true, true}));
}

void TestReportWindows::layoutSavedAndApplied()
{
    {
        auto w = openWindow(QStringLiteral("suppletotal"));
        DataGrid* g = w->DBGridEh1;
        g->setColumnVisible(g->columnOfField(QStringLiteral("F_Spec")), false);
        // The save asks for confirmation; the queued Yes answers it.
        m_msg.answers.enqueue(AnswerYes);
        g->popupMenu()->findChild<QAction*>(QStringLiteral("N2"))->trigger();
        QCOMPARE(m_msg.lastText(), QStringLiteral("真的要保存当前网格设置吗？"));
    }
    // The stored layout has one row per column of the client summary, 9 in all.
    QCOMPARE(TestDb::scalar(Sql("select count(*) from cfg_Grid where F_Name = 'suppletotal'")).toInt(), 9);
    // Changed directly in the table, to see which stored settings the window takes and which it
    // replaces.
    TestDb::exec(Sql("update cfg_Grid set F_DisplayFormat = '0.0', F_Caption = '总额' "
                     "where F_Name = 'suppletotal' and F_FieldName = 'F_TotalPrice'"));
    auto w = openWindow(QStringLiteral("suppletotal"));
    DataGrid* g = w->DBGridEh1;
    QVERIFY(!g->isColumnVisible(g->columnOfField(QStringLiteral("F_Spec"))));
    QVERIFY(g->isColumnVisible(g->columnOfField(QStringLiteral("F_Unit"))));
    // The stored layout's captions stay, its formats give way to the report's own.
    const GridColumn total = g->columns().at(g->positionOfColumn(g->columnOfField(QStringLiteral("F_TotalPrice"))));
    QCOMPARE(total.caption, QStringLiteral("总额"));
    // The caption from cfg_Grid is kept, but the display format is the application's TotalFormat,
    // not the stored '0.0'.
    QCOMPARE(total.displayFormat, appState().TotalFormat);
    // Removed so later windows open with the default layout.
    TestDb::exec(Sql("delete from cfg_Grid where F_Name = 'suppletotal'"));
}

void TestReportWindows::printOnlyWithRows()
{
    auto w = openWindow(QStringLiteral("xiaoshoudetail"));
    ModalWatch preview;
    preview.arm();
    // Before any query, Print opens nothing; processEvents lets the watch's timer fire and find no
    // modal window.
    w->tbPrint->click(); // not queried: nothing
    QApplication::processEvents();
    QVERIFY(!preview.seen);
    preview.arm();
    // The designer's window is modal, so the watch's timer fires inside it and closes it.
    w->tbSet->click(); // the designer opens on the template even before a query
    QVERIFY(preview.seen);
    // A client that matches nothing gives an empty result, which Print also ignores.
    setControls(*w, {"client=nobody"});
    QVERIFY(w->RunQuery());
    QCOMPARE(w->recordCount(), 0);
    preview.arm();
    w->tbPrint->click(); // an empty result: nothing
    QApplication::processEvents();
    QVERIFY(!preview.seen);
    // An empty client filters nothing, so the query returns rows and Print shows its preview.
    setControls(*w, {"client="});
    QVERIFY(w->RunQuery());
    preview.arm();
    w->tbPrint->click();
    QVERIFY(preview.seen);
}

void TestReportWindows::outputWaitsForTheFirstQuery()
{
    auto w = openWindow(QStringLiteral("outxiaoshoudeptcx"));
    // The document query keeps navigation, print, designer and export disabled until its first
    // query.
    for (QToolButton* b : {w->tbFirst, w->tbPrior, w->tbNext, w->tbLast, w->tbPrint, w->tbSet, w->tbExpert})
        QVERIFY(!b->isEnabled());
    // Ctrl+Q runs the query like the 查询 button.
    QTest::keyClick(w.get(), Qt::Key_Q, Qt::ControlModifier);
    QTRY_VERIFY(!w->isQuerying());
    for (QToolButton* b : {w->tbFirst, w->tbPrior, w->tbNext, w->tbLast, w->tbPrint, w->tbSet, w->tbExpert})
        QVERIFY(b->isEnabled());
    QCOMPARE(w->recordCount(), 4);
    // The other windows start with them enabled.
    auto other = openWindow(QStringLiteral("xiaoshoudetail"));
    QVERIFY(other->tbPrint->isEnabled());
}

void TestReportWindows::requiredFilter()
{
    auto w = openWindow(QStringLiteral("skchangedetailfx1"));
    // Activating the window lets focusWidget report the control the refusal focuses.
    QApplication::setActiveWindow(w.get());
    const QString count = w->StatusPanels[2]->text();
    QVERIFY(!w->RunQuery());
    QCOMPARE(m_msg.lastText(), QStringLiteral("请输入客户！"));
    // The refusal happens before the query starts, so the status panel keeps its earlier text.
    QCOMPARE(w->StatusPanels[2]->text(), count); // not left saying the query runs
    QCOMPARE(QApplication::focusWidget(), w->findChild<QWidget*>(QStringLiteral("cbeClient")));
    setControls(*w, {"client=甲公司"});
    QVERIFY(w->RunQuery());
}

void TestReportWindows::overlongFilterRefused()
{
    // A text longer than the column it filters matches nothing: refused before any query, the
    // control at fault focused, the earlier result kept.
    auto w = openWindow(QStringLiteral("xiaoshoudetail"));
    QApplication::setActiveWindow(w.get());
    QVERIFY(w->RunQuery());
    QTRY_VERIFY(!w->isQuerying());
    const int rows = w->recordCount();
    // 256 copies of one CJK character exceed the 255 the message names; the count is in
    // characters, not bytes.
    setControls(*w, {QStringLiteral("goods-name=") + QString(256, QChar(0x6C34))});
    QVERIFY(!w->RunQuery());
    QCOMPARE(m_msg.lastText(), QStringLiteral("“货品名称”不能超过 255 个字符！"));
    QCOMPARE(QApplication::focusWidget(), w->findChild<QWidget*>(QStringLiteral("edtGoodName")));
    // The refused query leaves the earlier rows in place.
    QCOMPARE(w->recordCount(), rows);
    // Exactly 255 characters is accepted.
    setControls(*w, {QStringLiteral("goods-name=") + QString(255, QChar(0x6C34))});
    QVERIFY(w->RunQuery());
}

void TestReportWindows::summaryModesShapeTheGrid()
{
    auto w = openWindow(QStringLiteral("xiaoshoutotal"));
    DataGrid* g = w->DBGridEh1;
    auto visibleFields = [g] {
        QStringList f;
        for (const GridColumn& c : g->columns())
            if (c.visible)
                f << c.fieldName;
        return f;
    };
    // Goods mode shows the goods columns; columns hidden by default are not listed.
    QCOMPARE(visibleFields(),
             (QStringList{"F_GoodCode", "F_GoodName", "F_Type", "F_Spec", "F_Unit", "F_Amount", "F_Price", "F_TotalPrice"}));
    QVERIFY(w->RunQuery());
    QCOMPARE(w->recordCount(), 4);

    // Changing the grouping closes the open result, because the old rows no longer fit the new
    // columns.
    setControls(*w, {"group=salesperson"}); // closes the result and reshapes the grid
    QVERIFY(!g->isOpen());
    QCOMPARE(visibleFields(), (QStringList{"F_empname", "F_TotalPrice"}));
    QCOMPARE(g->columns().first().caption, QStringLiteral("经 手 人"));
    QVERIFY(w->RunQuery());
    QCOMPARE(cellText(*w, 0, QStringLiteral("F_empname")), QStringLiteral("张三"));

    setControls(*w, {"group=goods"});
    // Back in goods mode the grid gets its eight goods columns again.
    QCOMPARE(visibleFields().size(), 8);
}

void TestReportWindows::drillDown_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("editor");
    // "*" leaves the operator set by init. Any other list becomes the rights of part 09 for
    // operator 001.
    QTest::addColumn<QStringList>("rights"); // "*": the super user
    QTest::addColumn<bool>("registered");
    // "open" expects the editor to be called. Otherwise the last message text must equal expected.
    QTest::addColumn<QString>("expected");   // "open", "尚未开放" or "" (nothing)

    QTest::newRow("sales-out-opens-its-editor")
        << "outxiaoshoudeptcx" << "XSD1" << "TfrmOutXiaoshouDeptGl" << QStringList{"*"} << true << "open";
    QTest::newRow("return-refused-without-the-right")
        << "outxiaoshoudeptcx" << "XTD1" << "TFrmInXiaoshouDeptGl" << QStringList{"307", "302"} << true << "";
    QTest::newRow("return-with-the-right")
        << "outxiaoshoudeptcx" << "XTD1" << "TFrmInXiaoshouDeptGl" << QStringList{"303"} << true << "open";
    QTest::newRow("receipt-opens-its-editor")
        << "skxiaoshoucx" << "SKD1" << "TfrmSKxiaoshouDeptGl" << QStringList{"*"} << true << "open";
    QTest::newRow("receipt-refused-without-the-right")
        << "skxiaoshoucx" << "SKD1" << "TfrmSKxiaoshouDeptGl" << QStringList{"308"} << true << "";
}

void TestReportWindows::drillDown()
{
    QFETCH(QString, report);
    QFETCH(QString, code);
    QFETCH(QString, editor);
    QFETCH(QStringList, rights);
    QFETCH(bool, registered);
    QFETCH(QString, expected);
    // Every row is registered, so this skip applies only to rows that test an editor left
    // unregistered.
    if (!registered && DocumentLinks::hasEditor(editor))
        QSKIP("the editor is registered in this build");
    QStringList opened;
    if (registered)
        DocumentLinks::registerEditor(editor, [&opened](QWidget*, const QString& c, const QDate& day) {
            opened << c + u'@' + day.toString(Qt::ISODate);
            return true;
        });
    if (rights != QStringList{"*"}) {
        appState().CurOperCode = QStringLiteral("001");
        appState().CurPartCode = QStringLiteral("09");
        // Clears part 09's rights so only the listed ones apply.
        TestDb::exec(Sql("delete from PartLimit where F_PartCode = '09'"));
        for (const QString& r : rights)
            TestDb::exec(Sql("insert into PartLimit(F_PartCode, F_LmtCode) values ('09', ?)", {r}));
    }
    auto w = openWindow(report);
    QVERIFY(w->RunQuery());
    const int row = rowWhere(*w, QStringLiteral("F_Code"), code);
    QVERIFY(row >= 0);
    // The editor is expected to get the document's date from the row.
    const QString day = w->rowValue(row, QStringLiteral("F_date")).toDate().toString(Qt::ISODate);
    w->DBGridEh1->setCurrentRow(row);
    // The signal is emitted directly, as a double-click on that row would.
    emit w->DBGridEh1->rowDoubleClicked(row);
    if (expected == QLatin1String("open")) {
        QCOMPARE(opened, QStringList{code + u'@' + day});
        // An opened document shows no message at all.
        QVERIFY(m_msg.shown.isEmpty());
    } else {
        QVERIFY(opened.isEmpty());
        QCOMPARE(m_msg.lastText(), expected);
    }
}

void TestReportWindows::threeClickSort()
{
    auto w = openWindow(QStringLiteral("xiaoshoudetail"));
    DataGrid* g = w->DBGridEh1;
    const int amount = g->columnOfField(QStringLiteral("F_Amount"));
    // With no result, a title click neither sorts nor marks the column.
    g->clickTitle(amount); // no result yet: nothing
    QVERIFY(!g->sortMarker(amount));
    QVERIFY(w->RunQuery());
    auto amounts = [g] {
        QList<double> a;
        for (int r = 0; r < g->gridModel()->rowCount(); ++r)
            a << g->gridModel()->value(r, QStringLiteral("F_Amount")).toDouble();
        return a;
    };
    // The expected orders are built from the values as first read, sorted both ways.
    QList<double> ascending = amounts();
    std::sort(ascending.begin(), ascending.end());
    QList<double> descending(ascending.rbegin(), ascending.rend());
    // Starting unsorted, the clicks go descending, ascending, then descending again.
    const QList<QPair<Qt::SortOrder, QList<double>>> clicks{
        {Qt::DescendingOrder, descending}, {Qt::AscendingOrder, ascending}, {Qt::DescendingOrder, descending}};
    for (const auto& [order, rows] : clicks) {
        g->clickTitle(amount);
        // Each new order is read again on the worker, so the values are compared only after the
        // rows arrive.
        g->gridModel()->waitForRows(); // the rows in the new order are read on the worker
        QCOMPARE(g->sortMarker(amount), std::optional<Qt::SortOrder>(order));
        QCOMPARE(amounts(), rows);
    }
    // A summary does not sort.
    auto summary = openWindow(QStringLiteral("suppletotal"));
    QVERIFY(summary->RunQuery());
    // A summary's title click leaves no sort marker.
    summary->DBGridEh1->clickTitle(summary->DBGridEh1->columnOfField(QStringLiteral("F_Amount")));
    QVERIFY(!summary->DBGridEh1->sortMarker(summary->DBGridEh1->columnOfField(QStringLiteral("F_Amount"))));
}

void TestReportWindows::categoryPickerFillsItsField()
{
    // Two category nodes. The child's F_likecode, the path the picker puts in the field, extends
    // the parent's.
    TestDb::exec(Sql("insert into t_treecode(F_code, F_name, F_likecode, F_flag) values "
                     "('001', '水果', '\\\\水果', 'goodtype'), ('001001', '梨', '\\\\水果\\梨', 'goodtype')"));
    auto w = openWindow(QStringLiteral("xiaoshoutotal"));
    auto* type = child<QLineEdit>(w.get(), "cbeType");
    // Runs inside the picker's modal loop once it opens: it chooses 梨 in the tree and confirms
    // with BitBtn1.
    QTimer::singleShot(0, [] {
        auto* picker = qobject_cast<TFrmTreeCodeMan*>(QApplication::activeModalWidget());
        QVERIFY(picker);
        const auto found = picker->tvTree->findItems(QStringLiteral("梨"), Qt::MatchExactly | Qt::MatchRecursive);
        QVERIFY(!found.isEmpty());
        picker->tvTree->setCurrentItem(found.first());
        picker->BitBtn1->click();
    });
    // The field's first action opens the picker, which blocks until the timer's click closes it.
    type->actions().first()->trigger();
    QCOMPARE(type->text(), QStringLiteral("\\\\水果\\梨"));
    // Picking only fills the field; the grid stays closed.
    QVERIFY(!w->DBGridEh1->isOpen()); // picking does not query
    // The picked path is a prefix of the lines' categories.
    QVERIFY(w->RunQuery());
    // Only G2's lines fall under the picked path, so the summary has that single row.
    QCOMPARE(cellText(*w, 0, QStringLiteral("F_GoodCode")), QStringLiteral("G2"));
    QCOMPARE(w->recordCount(), 1);
    // The categories are removed so the other tests see an empty tree.
    TestDb::exec(Sql("delete from t_treecode"));
}

void TestReportWindows::exportWritesTheShownTexts()
{
    auto w = openWindow(QStringLiteral("suppledetail"));
    setControls(*w, {"from=2024-02-01", "goods-code=G2"});
    QVERIFY(w->RunQuery());
    // Cancelled where to save: nothing is written.
    w->tbExpert->click();
    QVERIFY(m_msg.openedDocuments.isEmpty());
    QVERIFY(m_msg.shown.isEmpty());

    // A name without the suffix gets it; the workbook is opened where it was saved.
    const QString base = QDir(TestDb::baseDir()).filePath(QStringLiteral("明细"));
    const QString saved = base + QStringLiteral(".xlsx");
    QFile::remove(saved);
    // The queued path lacks ".xlsx", so the saved and opened file is base plus the suffix.
    m_msg.paths.enqueue(base);
    w->tbExpert->click();
    QCOMPARE(m_msg.openedDocuments, QStringList{saved});
    QString error;
    const auto book = WorkbookReader::open(saved, &error);
    QVERIFY2(book, qPrintable(error));
    WorksheetTable sheet;
    QVERIFY2(book->readSheet(book->sheetNames().first(), &sheet, &error), qPrintable(error));
    // Columns are found by their captions, since the sheet carries the grid's headers, not field
    // names.
    const int kind = int(sheet.columns.indexOf(QStringLiteral("业务类型")));
    const int price = int(sheet.columns.indexOf(QStringLiteral("单价")));
    QVERIFY(kind >= 0 && price >= 0);
    QStringList kinds, prices;
    for (const QStringList& r : sheet.rows) {
        kinds << r.at(kind);
        prices << r.at(price);
    }
    // The separator row is all blank: the reader passes over it.
    QCOMPARE(kinds, (QStringList{"期初结存", "销售退货", "期末结存"}));
    // The sheet holds the shown texts: kind names instead of F_itype codes, and a price only on
    // the return row, written as 5.
    QCOMPARE(prices, (QStringList{"", "5", ""}));

    // No program to open it with: the operator is told where it is.
    QFile::remove(saved);
    // The service reports that no program can open documents, and is reset at once so later steps
    // open normally.
    m_msg.canOpenDocuments = false;
    m_msg.paths.enqueue(saved);
    w->tbExpert->click();
    m_msg.canOpenDocuments = true;
    QVERIFY(QFile::exists(saved));
    // The message gives the path in the platform's native separators, as an information message.
    QCOMPARE(m_msg.lastText(), QStringLiteral("文件已保存在：") + QDir::toNativeSeparators(saved));
    QCOMPARE(m_msg.shown.last().kind, int(MessInfo));
    QFile::remove(saved);
}

void TestReportWindows::accountListKeepsItsChoice()
{
    TestDb::exec(Sql("insert into t_code(F_name, F_type) values ('工行', 'account')"));
    auto w = openWindow(QStringLiteral("skxiaoshoucx"));
    auto* account = child<QComboBox>(w.get(), "cbbAccount");
    // No account chosen means every account, so both receipts are listed.
    QCOMPARE(account->currentIndex(), -1); // nothing chosen: every account
    QVERIFY(w->RunQuery());
    QCOMPARE(w->recordCount(), 2);
    const int offered = account->count();
    account->setCurrentIndex(account->findText(QStringLiteral("工行")));
    // Added after the list was filled, to show that focus reads the list again.
    TestDb::exec(Sql("insert into t_code(F_name, F_type) values ('农行', 'account')"));
    // Read again when it takes the focus: the new account is offered, the choice stays.
    QApplication::setActiveWindow(w.get());
    account->setFocus();
    // The list is read again when the combo box takes the focus, so its count is waited for.
    QTRY_COMPARE(account->count(), offered + 1);
    QCOMPARE(account->currentText(), QStringLiteral("工行"));
    QVERIFY(w->RunQuery());
    // With 工行 chosen only SKD1 remains.
    QCOMPARE(w->recordCount(), 1);
    QCOMPARE(cellText(*w, 0, QStringLiteral("F_code")), QStringLiteral("SKD1"));
    TestDb::exec(Sql("delete from t_code where F_name in ('工行', '农行')"));
}

void TestReportWindows::invoiceTypeListed_data()
{
    QTest::addColumn<QString>("report");
    for (const char* key : {"kpxiaoshoutotaltj", "kpxiaoshoudetailtj", "outxiaoshoudeptcx"})
        QTest::newRow(key) << QString::fromLatin1(key);
}

void TestReportWindows::invoiceTypeListed()
{
    // 票据类型 offers the invoice types of the code list (typing still works), read again when it
    // takes the focus.
    QFETCH(QString, report);
    TestDb::exec(Sql("insert into t_code(F_name, F_type) values ('增值税发票', 'kptype'), ('工行', 'account')"));
    // The guard removes the codes on every exit, including a failed check that returns early.
    auto cleanUp = qScopeGuard([] {
        TestDb::exec(Sql("delete from t_code where F_name in ('增值税发票', '工行', '手开发票') and F_type in ('kptype', 'account')"));
    });
    QStringList types;
    QSqlQuery q;
    // The expected list is read the way the window should read it: in F_ID order, skipping blank
    // names and repeats.
    QVERIFY(TestDb::db().query(Sql("select F_name from t_code where F_type = 'kptype' order by F_ID"), q));
    while (q.next())
        if (const QString name = q.value(0).toString(); !name.trimmed().isEmpty() && !types.contains(name))
            types << name;
    QVERIFY(types.contains(QStringLiteral("增值税发票")));
    auto w = openWindow(report);
    auto* kpType = child<QComboBox>(w.get(), "cbbKPtype");
    QVERIFY(kpType->isEditable());
    // Nothing is chosen at first, so the invoice type does not filter.
    QCOMPARE(kpType->currentText(), QString());
    QStringList offered;
    for (int i = 0; i < kpType->count(); ++i)
        offered << kpType->itemText(i);
    QCOMPARE(offered, types);
    TestDb::exec(Sql("insert into t_code(F_name, F_type) values ('手开发票', 'kptype')"));
    QApplication::setActiveWindow(w.get());
    kpType->setFocus();
    // The new type is offered after focus, at the end of the list, and the empty choice stays.
    QTRY_COMPARE(kpType->count(), int(types.size()) + 1);
    QCOMPARE(kpType->itemText(kpType->count() - 1), QStringLiteral("手开发票"));
    QCOMPARE(kpType->currentText(), QString());
    // The combo box is editable, so a type not in the list can still be typed.
    kpType->setEditText(QStringLiteral("手写"));
    QCOMPARE(kpType->currentText(), QStringLiteral("手写"));
}

void TestReportWindows::useBooks()
{
    if (m_books)
        return;
    // Replaces the report fixture with the books fixture for every slot that follows; only the
    // first call does it.
    TestDb::resetData();
    writeBooks();
    m_books = true;
}

void TestReportWindows::booksPanelToRows_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<int>("count");
    QTest::newRow("receivables-summary-april") << "outchangefx" << QStringList{"from=2024-04-01", "to=2024-04-30"} << 4;
    // show-zero adds the client whose row is all zero, 5 rows instead of 4.
    QTest::newRow("receivables-summary-show-zero")
        << "outchangefx" << QStringList{"from=2024-04-01", "to=2024-04-30", "show-zero"} << 5;
    QTest::newRow("receivables-detail") << "skchangedetailfx1" << QStringList{"client=丙公司", "from=2024-04-01"} << 3;
    QTest::newRow("invoicing-summary-invoice-period")
        << "kpxiaoshoutotaltj" << QStringList{"kp-from=2024-05-01", "kp-to=2024-05-31", "salesperson=王"} << 1;
    QTest::newRow("invoicing-detail-kind-and-code")
        << "kpxiaoshoudetailtj" << QStringList{"kp-type=增值", "kp-code=XTD2", "goods-name=五号"} << 2;
    QTest::newRow("ten-day-by-document-date")
        << "xiaoshoupricefx" << QStringList{"from=2024-07-01", "bucket=tenday", "date-basis=date", "client=辛"} << 4;
    QTest::newRow("month-returns") << "xiaoshoupricefx" << QStringList{"bucket=month", "kind=return", "depot=三"} << 1;
    QTest::newRow("goods-of-a-period")
        << "xiaoshougoodfx" << QStringList{"from=2024-08-01", "to=2024-08-31", "goods-code=G50"} << 1;
    QTest::newRow("execution-summary")
        << "xiaoshouddtotal" << QStringList{"from=2024-09-01", "to=2024-09-30", "client=癸公司", "goods-name=号"} << 3;
    QTest::newRow("execution-detail-show-completed")
        << "xiaoshoudddetail" << QStringList{"from=2024-09-01", "to=2024-09-30", "salesperson=张", "show-completed"} << 5;
}

void TestReportWindows::booksPanelToRows()
{
    useBooks();
    checkPanelToRows();
}

// 显示零库存 filters the result already shown: a client added after the query does not appear when
// it is ticked, the zero row does, and the count follows each click.
void TestReportWindows::showZeroFiltersTheOpenResult()
{
    useBooks();
    auto w = openWindow(QStringLiteral("outchangefx"));
    setControls(*w, {"from=2024-04-01", "to=2024-04-30"});
    QVERIFY(w->RunQuery());
    QCOMPARE(w->StatusPanels[2]->text(), QStringLiteral("记录数/4"));
    // 戊公司 is the zero row, hidden while the box is unticked.
    QCOMPARE(rowWhere(*w, QStringLiteral("F_Unit"), QStringLiteral("戊公司")), -1);
    // A client added after the query. Had ticking the box run the query again it would appear, so
    // its absence shows the open result is filtered.
    TestDb::exec(Sql("insert into t_client(F_Code, F_Name, F_BegPrice) values ('C99', '新客户', 0)"));
    auto* box = child<QCheckBox>(w.get(), "CheckBox1");
    QCOMPARE(box->text(), QStringLiteral("显示零库存"));
    box->click(); // the open result is read again, filtered, on the worker
    // The filtered result is produced on the worker, so the count is waited for.
    QTRY_COMPARE(w->StatusPanels[2]->text(), QStringLiteral("记录数/5"));
    QVERIFY(rowWhere(*w, QStringLiteral("F_Unit"), QStringLiteral("戊公司")) >= 0);
    QCOMPARE(rowWhere(*w, QStringLiteral("F_Unit"), QStringLiteral("新客户")), -1);
    box->click();
    QTRY_COMPARE(w->StatusPanels[2]->text(), QStringLiteral("记录数/4"));
    // The footer sums follow the rows shown.
    QTRY_VERIFY(w->DBGridEh1->gridModel()->totalsKnown());
    const int end = w->DBGridEh1->columnOfField(QStringLiteral("F_End"));
    // After unticking, the footer sums the 4 rows shown, not the 5 of the last reading.
    QCOMPARE(Money::fromVariant(w->DBGridEh1->gridModel()->footerValue(end)), Money::fromString("277"));
    TestDb::exec(Sql("delete from t_client where F_Code = 'C99'"));
}

// 显示已完 shows the rows with nothing left to deliver, in red, from the result already open.
void TestReportWindows::showCompletedInRed()
{
    useBooks();
    auto w = openWindow(QStringLiteral("xiaoshouddtotal"));
    setControls(*w, {"from=2024-09-01", "to=2024-09-30", "client=癸公司"});
    QVERIFY(w->RunQuery());
    QCOMPARE(w->recordCount(), 3);
    auto* box = child<QCheckBox>(w.get(), "CheckBox1");
    QCOMPARE(box->text(), QStringLiteral("显示已完"));
    box->click();
    // Ticking adds the one completed row, 4 instead of 3.
    QTRY_COMPARE(w->StatusPanels[2]->text(), QStringLiteral("记录数/4"));
    const QColor face = QApplication::palette().color(QPalette::Button);
    for (int r = 0; r < 4; ++r) {
        const double left = w->rowValue(r, QStringLiteral("F_weiWG")).toDouble();
        const DataGrid::RowColors colors = w->DBGridEh1->rowColors(r);
        // 0 and 0.4 (rounded to 0) are done; 5 and 3 are not.
        QCOMPARE(colors.text == QColor(Qt::red) && colors.background == face, left < 0.5);
    }
    screenshot(w.get(), "order-execution-summary-red-rows.png");
}

void TestReportWindows::chartPages_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QStringList>("categories");
    QTest::addColumn<QList<double>>("amounts");
    QTest::addColumn<QList<double>>("quantities");
    QTest::addColumn<QStringList>("axes"); // left, bottom, top
    // An empty title means the chart has none, and the title may then appear on the top axis.
    QTest::addColumn<QString>("title");    // the chart's own title: once, the top axis may carry it
    QTest::newRow("ten-day")
        << "xiaoshoupricefx" << QStringList{"from=2024-07-01", "to=2024-08-31", "bucket=tenday"}
        << QStringList{"2024-07-01", "2024-07-11", "2024-07-21", "2024-08-11"} << QList<double>{10, 20, 30, 33}
        << QList<double>{1, 2, 3, 4} << QStringList{"销售额及销售数量", "销售日期"} << "商品销售变化柱状图";
    QTest::newRow("period-two-bars-per-goods")
        << "xiaoshougoodfx" << QStringList{"from=2024-08-01", "to=2024-08-31"} << QStringList{"五号货", "五十号货"}
        << QList<double>{28, 5} << QList<double>{3, 1} << QStringList{"销售金额及销售数量", "货品名称", "商品销售变化柱状图"}
        << "";
}

// The analyses show the grid and the chart on two pages; a query fills both.
void TestReportWindows::chartPages()
{
    QFETCH(QString, report);
    QFETCH(QStringList, settings);
    QFETCH(QStringList, categories);
    QFETCH(QList<double>, amounts);
    QFETCH(QList<double>, quantities);
    QFETCH(QStringList, axes);
    QFETCH(QString, title);
    useBooks();
    auto w = openWindow(report);
    QVERIFY(w->PageControl1 && w->chartPage);
    QCOMPARE(w->PageControl1->tabText(0), QStringLiteral("数据显示表格"));
    QCOMPARE(w->PageControl1->tabText(1), QStringLiteral("数据分析图"));
    // The chart is empty until the first query.
    QVERIFY(w->chartPage->categories().isEmpty());
    // No pop-up menu and no export here.
    QVERIFY(w->tbExpert->isHidden());
    setControls(*w, settings);
    QVERIFY(w->RunQuery());
    QCOMPARE(w->chartPage->chart()->title(), title);
    QCOMPARE(w->chartPage->categories(), categories);
    QCOMPARE(w->chartPage->values(QStringLiteral("金额")), amounts);
    QCOMPARE(w->chartPage->values(QStringLiteral("数量")), quantities);
    QStringList titles;
    // Axis titles are collected in left, bottom, top order; a side with no axis adds nothing.
    for (Qt::Alignment side : {Qt::AlignLeft, Qt::AlignBottom, Qt::AlignTop})
        for (QAbstractAxis* a : w->chartPage->chart()->axes())
            if (a->alignment() == side)
                titles << a->titleText();
    QCOMPARE(titles, axes);
    screenshot(w.get(), qPrintable(report + QStringLiteral("-") + QString::fromUtf8(QTest::currentDataTag()) + QStringLiteral("-grid.png")));
    // The chart page is shown only for its picture, then the grid page is restored.
    w->PageControl1->setCurrentIndex(1);
    screenshot(w.get(), qPrintable(report + QStringLiteral("-") + QString::fromUtf8(QTest::currentDataTag()) + QStringLiteral("-chart.png")));
    w->PageControl1->setCurrentIndex(0);
    // A query that finds nothing leaves an empty chart.
    setControls(*w, {"client=nobody"});
    // The chart is emptied for a result with no rows, not left with the earlier bars.
    QVERIFY(w->RunQuery());
    QVERIFY(w->chartPage->categories().isEmpty());
    QVERIFY(w->chartPage->values(QStringLiteral("金额")).isEmpty());
}

// Many rows or few, the chart reads: the category labels upright when many, the chart scrolled
// sideways rather than bars thinner than a label's line, value labels level where they fit and
// upright where only a line fits, the whole name and the values in a bar's tool tip.
void TestReportWindows::chartsLegible_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<int>("rows");
    // Every field but the category returns this value, so each bar has the same height.
    QTest::addColumn<double>("value");    // every bar's height
    QTest::addColumn<bool>("scrolls");
    QTest::addColumn<int>("labelsAngle"); // the category labels
    QTest::addColumn<int>("valueLabels"); // -1 none, else their angle
    QTest::newRow("goods-few") << "xiaoshougoodfx" << 3 << 28.0 << false << 0 << -1;
    QTest::newRow("goods-hundred") << "xiaoshougoodfx" << 100 << 28.0 << true << -90 << -1;
    QTest::newRow("days-few-level-values") << "xiaoshoupricefx" << 3 << 28.0 << false << 0 << 0;
    QTest::newRow("days-many-upright-values") << "xiaoshoupricefx" << 60 << 1234567.5 << true << -90 << -90;
}

void TestReportWindows::chartsLegible()
{
    QFETCH(QString, report);
    QFETCH(int, rows);
    QFETCH(double, value);
    QFETCH(bool, scrolls);
    QFETCH(int, labelsAngle);
    QFETCH(int, valueLabels);
    const ReportDef& def = *findReport(report);
    // Built straight from the report's chart definition, without a window, and sized as a window
    // would size it.
    ReportChartPage page(*def.chart);
    page.resize(900, 500);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    const QString longName = QStringLiteral("特别长的货品名称用来看标签是否被截断以及提示里是否完整");
    // The callback gives each row's category, with row 1 given the long name to check truncation
    // and the tool tip.
    page.setRows(rows, [&](int row, const QString& field) -> QVariant {
        if (field == def.chart->categoryField)
            return row == 1 ? longName : QStringLiteral("货品%1").arg(row);
        return value;
    });
    QApplication::processEvents();
    QCOMPARE(page.categories().size(), rows);
    QCOMPARE(page.scrollArea()->horizontalScrollBar()->maximum() > 0, scrolls);
    // The view is at least one minimum category width per row, up to 60000 pixels.
    QVERIFY(page.view()->width() >= qMin(60000, rows * page.minimumCategoryWidth()));
    QBarCategoryAxis* bottom = nullptr;
    QBarSeries* bars = nullptr;
    for (QAbstractAxis* a : page.chart()->axes(Qt::Horizontal))
        if (a->alignment() == Qt::AlignBottom)
            bottom = qobject_cast<QBarCategoryAxis*>(a);
    for (QAbstractSeries* s : page.chart()->series())
        bars = bars ? bars : qobject_cast<QBarSeries*>(s);
    QVERIFY(bottom && bars);
    QCOMPARE(bottom->labelsAngle(), labelsAngle);
    // Labels are truncated on the axis; the whole name is kept for the tool tip.
    QVERIFY(bottom->truncateLabels());
    QCOMPARE(bars->isLabelsVisible(), valueLabels != -1);
    if (valueLabels != -1)
        QCOMPARE(int(bars->labelsAngle()), valueLabels);
    const QString tip = page.barToolTip(1);
    // The tool tip of bar 1 starts with the whole long name and names the amount.
    QVERIFY2(tip.startsWith(longName) && tip.contains(QStringLiteral("金额")), qPrintable(tip));
    const QString dir = qEnvironmentVariable("TARVO_SCREENSHOTS");
    if (!dir.isEmpty())
        page.grab().save(QDir(dir).filePath(report + QStringLiteral("-") + QString::fromUtf8(QTest::currentDataTag()) +
                                            QStringLiteral(".png")));
}

// A document never invoiced keeps the absent date: the window shows none; the value stays.
void TestReportWindows::invoicingDetailShowsNoAbsentDate()
{
    useBooks();
    auto w = openWindow(QStringLiteral("kpxiaoshoudetailtj"));
    setControls(*w, {"from=2024-05-01", "to=2024-05-31", "client=庚"});
    QVERIFY(w->RunQuery());
    const int never = rowWhere(*w, QStringLiteral("F_Code"), QStringLiteral("XSD202"));
    const int invoiced = rowWhere(*w, QStringLiteral("F_Code"), QStringLiteral("XSD201"));
    QVERIFY(never >= 0 && invoiced >= 0);
    QCOMPARE(cellText(*w, never, QStringLiteral("F_KPdate")), QString());
    QCOMPARE(cellText(*w, invoiced, QStringLiteral("F_KPdate")), QStringLiteral("2024-05-10"));
    // The row keeps the absent date's value 1900-08-14; only the cell text is blank.
    QCOMPARE(w->rowValue(never, QStringLiteral("F_KPdate")).toDate(), QDate(1900, 8, 14));
    screenshot(w.get(), "invoicing-detail-no-absent-date.png");
}

// Quantities and money stand right in the grid, texts and dates left.
void TestReportWindows::numbersRightAligned()
{
    useBooks();
    auto w = openWindow(QStringLiteral("skchangedetailfx1"));
    setControls(*w, {"client=丙公司"});
    QVERIFY(w->RunQuery());
    GridModel* m = w->DBGridEh1->gridModel();
    auto alignment = [m](const char* field) {
        const int c = m->columnOfField(QLatin1String(field));
        // Only the horizontal part of the alignment role is compared.
        return Qt::Alignment(m->index(0, c).data(Qt::TextAlignmentRole).toInt()) & Qt::AlignHorizontal_Mask;
    };
    QCOMPARE(alignment("F_endPrice"), Qt::AlignRight);
    QCOMPARE(alignment("F_enterPrice"), Qt::AlignRight);
    QCOMPARE(alignment("F_goodcode"), Qt::AlignLeft);
    QCOMPARE(alignment("F_makedate"), Qt::AlignLeft);
    screenshot(w.get(), "receivables-detail-running-balance.png");
}

// A query that runs long leaves the window usable: it takes keys and clicks, shows the earlier rows
// until 取消 stops the query, and stays on them; a new 查询 takes the place of the one running, and
// closing the window stops it too.
void TestReportWindows::longQueryCancelledWhileTheWindowWorks()
{
    TReportWindow w(slowDetail());
    w.show();
    QApplication::setActiveWindow(&w);
    // A normal query first, so there are earlier rows to keep.
    clickQuery(w);
    const int shown = w.DBGridEh1->gridModel()->rowCount();
    QVERIFY(shown > 1);
    const QString count = w.StatusPanels[2]->text();
    QCOMPARE(count, QStringLiteral("记录数/%1").arg(shown));
    const QString firstCode = cellText(w, 0, QStringLiteral("F_Code"));

    auto* client = child<QLineEdit>(&w, "cbeClient");
    // "慢" makes the next query the recursive count.
    client->setText(QStringLiteral("慢"));
    // Cancel is enabled only while a query runs.
    QVERIFY(!w.tbCancel->isEnabled());
    w.tbQuery->click();
    QVERIFY(w.isQuerying());
    QVERIFY(w.tbCancel->isEnabled());
    // After 200 ms the count is still running, so the checks below happen while it works.
    QTest::qWait(200);
    QVERIFY(w.isQuerying());
    QVERIFY(w.StatusPanels[2]->text().startsWith(QStringLiteral("查询中")));
    auto* oldCode = child<QLineEdit>(&w, "edtOldcode");
    oldCode->setFocus();
    // Keys still reach the panel while the query runs.
    QTest::keyClicks(oldCode, QStringLiteral("ab"));
    QCOMPARE(oldCode->text(), QStringLiteral("ab"));
    const QRect second = w.DBGridEh1->visualRect(w.DBGridEh1->gridModel()->index(1, 1));
    // A click on row 1's cell moves the current row among the earlier rows, which stay in the
    // grid.
    QTest::mouseClick(w.DBGridEh1->viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(w.DBGridEh1->currentRow(), 1);
    QCOMPARE(w.DBGridEh1->gridModel()->rowCount(), shown);
    QVERIFY(w.isQuerying());

    w.tbCancel->click();
    QTRY_VERIFY(!w.isQuerying());
    QCOMPARE(w.DBGridEh1->gridModel()->rowCount(), shown);
    QCOMPARE(cellText(w, 0, QStringLiteral("F_Code")), firstCode);
    // The status panel returns to the earlier count from its 查询中 text.
    QCOMPARE(w.StatusPanels[2]->text(), count);
    QVERIFY(!w.tbCancel->isEnabled());
    QCOMPARE(m_msg.shown.size(), 0); // stopping is no failure

    // The next 查询 replaces the one running.
    oldCode->clear();
    // With the client still "慢" this starts another slow query.
    w.tbQuery->click();
    QVERIFY(w.isQuerying());
    client->clear();
    // Clearing the client makes the next query the normal one; it takes the running query's place
    // and finishes with the earlier row count.
    clickQuery(w);
    QCOMPARE(w.DBGridEh1->gridModel()->rowCount(), shown);
    QCOMPARE(w.StatusPanels[2]->text(), count);
    QCOMPARE(m_msg.shown.size(), 0);

    // Esc closes the window and stops its query.
    client->setText(QStringLiteral("慢"));
    w.tbQuery->click();
    QVERIFY(w.isQuerying());
    QTest::keyClick(&w, Qt::Key_Escape);
    QVERIFY(!w.isVisible());
    // Hiding the window does not stop the worker at once, so the test waits for the query to end
    // before w is destroyed.
    QTRY_VERIFY(!w.isQuerying());
}

TARVO_GUI_TEST_MAIN(TestReportWindows)
#include "tst_reportwindows.moc"
