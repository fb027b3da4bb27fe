// The PostgreSQL server restarted and stopped for a while under an open document editor and report
// windows: the windows go on by themselves afterwards, the document typed is kept and stored once,
// and while the server is away the operator is told so. Takes the test server itself away, so it
// runs alone (CTest RUN_SERIAL).

#include "AppState.h"
#include "AppStyle.h"
#include "Builders.h"
#include "DataDm.h"
#include "DataGrid.h"
#include "DocumentStore.h"
#include "GridModel.h"
#include "GridTotalsRunner.h"
#include "Messages.h"
#include "ReportCatalogue.h"
#include "ReportFixture.h"
#include "ReportWindow.h"
#include "TestDb.h"
#include "uFrmMain.h"
#include "ufrmOutXiaoshouDeptGl.h"

#include <QApplication>
#include <QLineEdit>
#include <QtTest>
#include <memory>

namespace {

const QDate kDay(2024, 3, 5);

std::unique_ptr<TReportWindow> openReport(const QString& key)
{
    auto w = std::make_unique<TReportWindow>(*findReport(key));
    w->show();
    return w;
}

DocumentLine line(double amount)
{
    DocumentLine l;
    l.goodCode = QStringLiteral("R1");
    l.goodName = QStringLiteral("重连货品");
    l.amount = amount;
    l.price = Money::fromUnits(100000);
    l.total = LineAmount(amount, l.price, 1);
    return l;
}

int storedFor(const QString& client)
{
    return TestDb::scalar(Sql("SELECT COUNT(*) FROM depotM WHERE F_Client = ?", {client})).toInt();
}

} // namespace

class TestServerRestart : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void windowsGoOnAfterTheServerRestarted();
    void serverAwayIsToldAndTypedWorkKept();

private:
    ScriptedMessages m_msg;
    MessageService* m_prev = nullptr;
    std::unique_ptr<TFrmMain> m_main;
};

void TestServerRestart::initTestCase()
{
    if (TestDb::engine() != Engine::Postgres)
        QSKIP("an embedded database has no server to restart");
    TestDb::fresh();
    const QString problem = TestDb::serverControlProblem();
    if (!problem.isEmpty())
        QSKIP(qPrintable(problem));
    InstallDateFormat(*qApp);
    ReportFixture::write();
    Build::Goods(QStringLiteral("R1"), QStringLiteral("重连货品")).insert();
    Build::Client(QStringLiteral("RK"), QStringLiteral("重连客户")).insert();
    m_prev = setMessageService(&m_msg);
    setFixedNow(QDateTime(kDay, QTime(9, 0)));
    appState().CurOperCode = QStringLiteral("000");
    appState().CurOperName = QStringLiteral("系统管理员");
    appState().OperCanNew = appState().OperCanEdit = appState().OperCanDelete = appState().OperCanCheck = true;
    m_main = std::make_unique<TFrmMain>();
}

void TestServerRestart::cleanupTestCase()
{
    m_main.reset();
    if (m_prev)
        setMessageService(m_prev);
    setFixedNow(QDateTime());
}

void TestServerRestart::windowsGoOnAfterTheServerRestarted()
{
    TestDb::ServerBackOnExit back;
    TfrmOutXiaoshouDeptGl editor;
    editor.setListDay(kDay);
    editor.show();
    QVERIFY(editor.runCommand(QStringLiteral("tbNew")));
    editor.cbeClient->setText(QStringLiteral("重连客户"));
    editor.appendDocumentLine(line(2));
    // A report computed once into a table of its worker's session, and one read by pages with its
    // count on a second worker.
    auto computed = openReport(QStringLiteral("xiaoshoutotal"));
    QVERIFY(computed->RunQuery());
    auto paged = openReport(QStringLiteral("outxiaoshoudeptcx"));
    QVERIFY(paged->RunQuery());
    const int pagedRows = paged->recordCount();
    QVERIFY(pagedRows > 0);
    // The lists' count and sums, on the kept connection of a list's totals.
    const Sql goodsCount("SELECT COUNT(*) FROM t_goods");
    GridTotalsRunner listTotals;
    listTotals.setSource(&TestDb::db(), nullptr, nullptr);
    auto totals = [&goodsCount, &listTotals] {
        GridTotalsResult got;
        listTotals.start([goodsCount](Database& db) { return computeGridTotals(db, goodsCount); }, true,
                         [&got](const GridTotalsResult& r, bool) { got = r; });
        listTotals.wait();
        return got;
    };
    const GridTotalsResult goodsBefore = totals();
    QVERIFY2(goodsBefore.ok, qPrintable(goodsBefore.error));
    m_msg.clear();

    const QString restarted = TestDb::controlServer(QStringLiteral("restart"));
    QVERIFY2(restarted.isEmpty(), qPrintable(restarted));

    // The document typed before is saved by the next action, on a new session, once.
    QVERIFY(editor.runCommand(QStringLiteral("tbSave")));
    QVERIFY2(editor.isBrowsing(), qPrintable(m_msg.texts().join(u'\n')));
    QCOMPARE(storedFor(QStringLiteral("重连客户")), 1);
    QVERIFY2(m_msg.shown.isEmpty(), qPrintable(m_msg.texts().join(u'\n')));
    QVERIFY(!m_main->panelText(4).contains(DatabaseText::ConnectionLost)); // nothing to tell

    // The paged report queries again on new sessions, count included (the sales out just saved is
    // one of its rows now).
    QVERIFY(paged->RunQuery());
    QVERIFY(paged->DBGridEh1->gridModel()->waitForTotals());
    QCOMPARE(paged->recordCount(), pagedRows + 1);
    QVERIFY2(m_msg.shown.isEmpty(), qPrintable(m_msg.texts().join(u'\n')));

    const GridTotalsResult goodsAfter = totals();
    QVERIFY2(goodsAfter.ok, qPrintable(goodsAfter.error));
    QCOMPARE(goodsAfter.values, goodsBefore.values);

    // The computed result went with its session: sorting it says so instead of a raw error, and a
    // new query shows the rows again.
    GridModel* model = computed->DBGridEh1->gridModel();
    const int rows = model->rowCount();
    QVERIFY(rows > 0);
    int sortable = -1;
    for (const QString& field : model->fieldNames())
        if (sortable < 0)
            sortable = model->columnOfField(field);
    QVERIFY(sortable >= 0);
    model->sort(sortable, Qt::DescendingOrder);
    QTRY_COMPARE(m_msg.lastText(), DatabaseText::ResultGone);
    QCOMPARE(model->rowCount(), rows); // what was shown stays
    m_msg.clear();
    QVERIFY(computed->RunQuery());
    QCOMPARE(model->rowCount(), rows + 1); // the goods of the sales out just saved, a row of its own
    QVERIFY2(m_msg.shown.isEmpty(), qPrintable(m_msg.texts().join(u'\n')));
}

void TestServerRestart::serverAwayIsToldAndTypedWorkKept()
{
    TestDb::ServerBackOnExit back;
    m_main->show();
    TfrmOutXiaoshouDeptGl editor;
    editor.setListDay(kDay);
    editor.show();
    auto paged = openReport(QStringLiteral("outxiaoshoudeptcx"));
    QVERIFY(paged->RunQuery());
    const int before = storedFor(QStringLiteral("重连客户"));
    QVERIFY(editor.runCommand(QStringLiteral("tbNew")));
    const QString code = editor.CurrentCode();
    editor.cbeClient->setText(QStringLiteral("重连客户"));
    editor.appendDocumentLine(line(7));
    m_msg.clear();
    const QString normalPanel = m_main->panelText(4);

    const QString stopped = TestDb::controlServer(QStringLiteral("stop"));
    QVERIFY2(stopped.isEmpty(), qPrintable(stopped));

    // The save cannot reach the server: said so; the editor keeps the document as typed.
    QVERIFY(editor.runCommand(QStringLiteral("tbSave")));
    QVERIFY(!m_msg.shown.isEmpty());
    QVERIFY2(m_msg.lastText().startsWith(DatabaseText::ConnectionLost), qPrintable(m_msg.lastText()));
    QVERIFY(!editor.isBrowsing());
    QCOMPARE(editor.cbeClient->text(), QStringLiteral("重连客户"));
    QCOMPARE(editor.DBGridEh1->gridModel()->rowCount(), 1);
    // The main window says so while the server is away.
    QCOMPARE(m_main->panelText(4).trimmed(), DatabaseText::ConnectionLost);
    // So does a report's query.
    m_msg.clear();
    QVERIFY(!paged->RunQuery());
    QCOMPARE(m_msg.lastText(), DatabaseText::ConnectionLost);

    const QString started = TestDb::controlServer(QStringLiteral("start"));
    QVERIFY2(started.isEmpty(), qPrintable(started));
    // Tried again by itself: the notice goes without an action of the operator.
    QTRY_COMPARE_WITH_TIMEOUT(m_main->panelText(4), normalPanel, 15000);

    m_msg.clear();
    QVERIFY(editor.runCommand(QStringLiteral("tbSave")));
    QVERIFY2(editor.isBrowsing(), qPrintable(m_msg.texts().join(u'\n')));
    QCOMPARE(editor.CurrentCode(), code);
    QCOMPARE(storedFor(QStringLiteral("重连客户")), before + 1);
    QCOMPARE(TestDb::scalar(Sql("SELECT SUM(F_Amount) FROM depotD WHERE F_Code = ?", {code})).toDouble(), 7.0);
    QVERIFY(paged->RunQuery());
    QVERIFY2(m_msg.shown.isEmpty(), qPrintable(m_msg.texts().join(u'\n')));
}

TARVO_GUI_TEST_MAIN(TestServerRestart)
#include "tst_serverrestart.moc"
