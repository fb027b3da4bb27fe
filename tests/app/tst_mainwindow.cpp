// The main window: command table, menus after a login, ShowChildForm, the window menu, the exit
// question, the show sequence and the desktop.

#include "AppState.h"
#include "AppStyle.h"
#include "Builders.h"
#include "Commands.h"
#include "DataDm.h"
#include "DocumentKinds.h"
#include "IniFile.h"
#include "MainTasks.h"
#include "Messages.h"
#include "OperatorLogin.h"
#include "Permissions.h"
#include "ShowChildForm.h"
#include "TestContext.h"
#include "TestDb.h"
#include "uFrmBtnImage.h"
#include "uFrmMain.h"
#include "uDLGenterCaption.h"
#include "uFrmOperLogin.h"
#include "ufrmAboutInfo.h"
#include "uFrmGoodGl.h"
#include "ufrmCltMan.h"
#include "ufrmEmpMan.h"
#include "ufrmSplash.h"

#include <QApplication>
#include <algorithm>
#include <QCloseEvent>
#include <QDateEdit>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

// Registers DocKind as a Qt metatype so that the data table of
// documentCommandsOpenTheirKindsWindows can carry it as a column and QFETCH can read it back.
Q_DECLARE_METATYPE(DocKind)

namespace {

// One list shared by every Probe type, since it sits outside the template. Each accepted close
// appends its object name, so a refused close leaves no trace. init clears it before each test,
// and the close-order tests compare it as a whole list.
QStringList g_closed; // close order of the probe windows

// A plain MDI child: records its close, refuses it when told to.
template <int N>
class Probe : public QWidget
{
public:
    // Each N is a distinct type, so ShowChildForm and ChildForms::find treat Probe<1>, Probe<2>
    // and Probe<3> as separate windows. The object name is what g_closed records; for example,
    // Probe<3> records "probe3".
    Probe()
    {
        setObjectName(QStringLiteral("probe%1").arg(N));
        setWindowTitle(QStringLiteral("窗口%1").arg(N));
        // The fixed 200 by 120 size lets showChildFormBringsTheOpenWindowForward check that the
        // MDI frame keeps the size the widget chose for itself.
        resize(200, 120);
    }
    // Tests set this to make the window turn down its close. cleanup clears it on any open
    // Probe<2> before the main window is deleted.
    bool refuse = false;

protected:
    void closeEvent(QCloseEvent* e) override
    {
        // The ignored event makes QWidget::close return false and leaves the window open and
        // unrecorded; closeAllGoesFromLastToFirst and exitQuestion build their expected lists on
        // this.
        if (refuse) {
            e->ignore();
            return;
        }
        g_closed << objectName();
        e->accept();
    }
};

// Delivers pending DeferredDelete events explicitly, because processEvents called outside an event
// loop does not destroy objects queued with deleteLater. processEvents then handles whatever those
// destructions posted, so registry and sub-window checks see the final state.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Walks MainMenuBar in order and keeps each name whose top menu is visible or whose action is
// visible. The result therefore keeps the bar's order and can be compared as a plain list against
// the expected menus of menusFollowTheLogin.
QStringList visibleMenus(const TFrmMain& m)
{
    QStringList r;
    for (const QString& name : MainMenuBar())
        if (m.topMenuVisible(name) || (m.action(name) && m.action(name)->isVisible()))
            r << name;
    return r;
}

} // namespace

// init gives every test a fresh context and main window, and cleanup destroys them. A test that
// needs the window on screen calls showMain itself.
class TestMainWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs once for the whole run: it builds the test database and installs the application date
    // format that dateEditsShowIsoDates checks.
    void initTestCase();
    void init();
    void cleanup();

    void commandTableMatchesThePermissions();
    void commandsNotOpenYetSayIt();
    void masterCommandsOpenOneWindowEach();
    void documentCommandsOpenTheirKindsWindows_data();
    void documentCommandsOpenTheirKindsWindows();
    void splashWindow();
    void menusFollowTheLogin_data();
    void menusFollowTheLogin();
    void showChildFormBringsTheOpenWindowForward();
    void closeAllGoesFromLastToFirst();
    void exitQuestion();
    void tilingFillsTheArea();
    void showSequence();
    void autoBackupRule_data();
    void autoBackupRule();
    void clearingEmptyRows();
    void desktopFollowsTheMenus();
    void desktopStaysBehind();
    void menuBarFromTheKeyboard();
    void dateEditsShowIsoDates();
    void dialogsOpenCentred();

private:
    // Applies an operator in two steps: first the data module records them, then the main window
    // rebuilds its menus from that record.
    void login(const QString& code, const QString& name);
    // Shows the main window as the program does (its show sequence opens the desktop) and closes
    // the desktop again, so that a test starts with an empty MDI area.
    void showMain();
    // Owned by the test object, created in init and deleted in cleanup after the main window,
    // which is built from its context.
    TestContext* m_ctx = nullptr;
    TFrmMain* m_main = nullptr;
    // Lives as long as the test object, so every test's Config.ini sits in the same folder; init
    // deletes the file so no test inherits another's settings.
    QTemporaryDir m_dir;
};

void TestMainWindow::initTestCase()
{
    TestDb::fresh();
    InstallDateFormat(*qApp);
}

void TestMainWindow::init()
{
    // Resets the table data rather than rebuilding the database, then gives AppState a fresh INI
    // object at the temporary path.
    TestDb::resetData();
    m_ctx = new TestContext;
    appState().ConfigIni = std::make_unique<IniFile>(m_dir.filePath(QStringLiteral("Config.ini")));
    QFile::remove(appState().ConfigIni->path());
    // The fixed clock is what panelText(3) shows in menusFollowTheLogin, and it keeps
    // showSequence's Monday-only backup from being due.
    setFixedNow(QDateTime(QDate(2024, 3, 3), QTime(10, 0, 0))); // a Sunday
    g_closed.clear();
    m_main = new TFrmMain(m_ctx->context());
    // The global FrmMain points at each new window. cleanup deletes that window without resetting
    // the pointer, so it is only meaningful between init and cleanup.
    FrmMain = m_main;
}

void TestMainWindow::showMain()
{
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main));
    // formShown turns true only after the show sequence has run, and QTRY_VERIFY keeps processing
    // events until it does or times out.
    QTRY_VERIFY(m_main->formShown());
    // The show sequence opens the desktop. Closing it and flushing its deletion lets every caller
    // count sub-windows from zero.
    if (auto* desk = ChildForms::find<TFrmBtnImage>())
        desk->close();
    flushDeletes();
    QVERIFY(m_main->mdiArea()->subWindowList().isEmpty());
}

void TestMainWindow::cleanup()
{
    // Clears the refusal on a leftover Probe<2> before the window holding it is deleted.
    if (auto* probe2 = ChildForms::find<Probe<2>>())
        probe2->refuse = false;
    delete m_main;
    m_main = nullptr;
    // Queued deletions are delivered before the context is deleted, then the INI object is dropped
    // and setFixedNow gets an empty QDateTime in place of init's fixed clock.
    flushDeletes();
    delete m_ctx;
    m_ctx = nullptr;
    appState().ConfigIni.reset();
    setFixedNow(QDateTime());
}

void TestMainWindow::login(const QString& code, const QString& name)
{
    // The data module takes the operator first, so that m_main->ApplyLogin reads the new operator
    // when it sets menu visibility.
    TestDb::dm()->ApplyLogin(code, name);
    m_main->ApplyLogin();
}

void TestMainWindow::commandTableMatchesThePermissions()
{
    // Every permission the set-up program writes has its action, with the same caption.
    QSqlQuery q;
    // Each Limits row must map to a command named "Action" plus its code, for example code 302 to
    // Action302, with the same caption on both the command and the window's action. Comparing the
    // count with PermissionActions then rules out extra permission actions.
    QVERIFY(TestDb::db().query(Sql("select F_Code, F_Name from Limits order by F_Code"), q));
    int n = 0;
    while (q.next()) {
        ++n;
        const CommandDef* c = FindCommand(QStringLiteral("Action") + q.value(0).toString());
        QVERIFY2(c, qPrintable(q.value(0).toString()));
        QCOMPARE(c->code, q.value(0).toString());
        QCOMPARE(c->caption, q.value(1).toString());
        QCOMPARE(m_main->action(c->action)->text(), c->caption);
    }
    QCOMPARE(n, PermissionActions().size());

    // Every command is in the menu tree, except the two that have no entry; every menu item exists.
    QSet<QString> inMenus;
    // Collects every item of every menu. "-" items are only collected, while each other item must
    // exist as an action or as a submenu of the window.
    for (const MenuDef& m : MainMenuTree())
        for (const QString& item : m.items) {
            inMenus.insert(item);
            if (item != QLatin1String("-"))
                QVERIFY2(m_main->action(item) || m_main->menu(item), qPrintable(item));
        }
    // A command has a menu entry exactly when its OpenHow is not Nothing, and it lacks a handler
    // exactly in that same case.
    for (const CommandDef& c : CommandTable()) {
        QCOMPARE(inMenus.contains(c.action), c.how != OpenHow::Nothing);
        QCOMPARE(c.handler == nullptr, c.how == OpenHow::Nothing);
    }
    // The governed actions of each top menu are exactly the ones its menu carries.
    for (const TopMenuRule& r : TopMenuRules()) {
        QMenu* menu = m_main->menu(r.menu);
        QVERIFY(menu);
        QCOMPARE(menu->title(), r.caption);
        for (const QString& a : r.actions) {
            const bool entry = FindCommand(a)->how != OpenHow::Nothing;
            bool found = false;
            for (QAction* act : menu->actions())
                found = found || act == m_main->action(a) ||
                        (act->menu() && act->menu()->actions().contains(m_main->action(a)));
            QCOMPARE(found, entry);
        }
    }
}

void TestMainWindow::commandsNotOpenYetSayIt()
{
    showMain();
    // Any command whose window is not there yet.
    const auto notOpen = std::find_if(CommandTable().cbegin(), CommandTable().cend(),
                                      [](const CommandDef& c) {
                                          // std::function::target returns non-null only when the
                                          // handler holds a plain function pointer of that type,
                                          // so this picks commands wired straight to NotOpenYet.
                                          auto* f = c.handler.target<void (*)()>();
                                          return f && *f == &NotOpenYet;
                                      });
    if (notOpen == CommandTable().cend())
        QSKIP("every command has its window");
    // Such a command must show exactly one information message with NotOpenYetText and open no
    // window.
    m_main->action(notOpen->action)->trigger();
    QCOMPARE((*m_ctx)->shown.size(), 1);
    QCOMPARE((*m_ctx)->shown.last().text, NotOpenYetText);
    QCOMPARE((*m_ctx)->shown.last().kind, int(MessInfo));
    QVERIFY(m_main->mdiArea()->subWindowList().isEmpty());
    // An action without a window does nothing at all.
    m_main->action(QStringLiteral("Action108"))->trigger();
    // Action108 adds no message: the count stays at the one from before.
    QCOMPARE((*m_ctx)->shown.size(), 1);
}

void TestMainWindow::masterCommandsOpenOneWindowEach()
{
    showMain();
    // Two rounds trigger each of the three master commands twice. The second round must bring the
    // open windows forward, so three sub-windows remain and no message is shown.
    for (int round = 0; round < 2; ++round)
        for (const char* a : {"Action201", "Action202", "Action203"})
            m_main->action(QLatin1String(a))->trigger();
    QVERIFY(ChildForms::find<TFrmGoodGl>() && ChildForms::find<TfrmCltMan>() && ChildForms::find<TfrmEmpMan>());
    QCOMPARE(m_main->mdiArea()->subWindowList().size(), 3);
    QCOMPARE(m_main->mdiArea()->activeSubWindow()->widget(), static_cast<QWidget*>(ChildForms::find<TFrmGoodGl>()));
    QVERIFY((*m_ctx)->shown.isEmpty());
    // Closing every sub-window and flushing must leave the registry with none of the three forms.
    m_main->mdiArea()->closeAllSubWindows();
    flushDeletes();
    QVERIFY(!ChildForms::find<TFrmGoodGl>() && !ChildForms::find<TfrmCltMan>() && !ChildForms::find<TfrmEmpMan>());
}

void TestMainWindow::documentCommandsOpenTheirKindsWindows_data()
{
    QTest::addColumn<DocKind>("kind");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("menuPlace"); // in the 业务管理 menu

    // Each row ties a document kind to its action, caption, window object name and index in the
    // mi300 menu; for example, Prepayment maps to Action304 at index 3.
    QTest::newRow("order") << DocKind::Order << "Action301" << "销售订单管理" << "FrmOutXiaoshouDdGl" << 0;
    QTest::newRow("sales-out") << DocKind::SalesOut << "Action302" << "销售出货管理" << "frmOutXiaoshouDeptGl" << 1;
    QTest::newRow("return") << DocKind::SalesReturn << "Action303" << "销售退货管理" << "FrmInXiaoshouDeptGl" << 2;
    QTest::newRow("prepayment") << DocKind::Prepayment << "Action304" << "客户预付管理" << "frmCltYFKGl" << 3;
    QTest::newRow("receipt") << DocKind::Receipt << "Action305" << "销售收款管理" << "frmSKxiaoshouDeptGl" << 4;
}

// The command of each kind's window is made from the kind table: its action, caption and place in
// the menu, and the window it opens (once, a second run brings it forward).
void TestMainWindow::documentCommandsOpenTheirKindsWindows()
{
    QFETCH(DocKind, kind);
    QFETCH(QString, action);
    QFETCH(QString, caption);
    QFETCH(QString, window);
    QFETCH(int, menuPlace);
    showMain();
    QCOMPARE(documentKind(kind).window.action, action);
    QAction* a = m_main->action(action);
    QVERIFY(a);
    QCOMPARE(a->text(), caption);
    // QList::value returns null for an index out of range, so a missing menu entry fails the
    // comparison instead of crashing.
    QCOMPARE(m_main->menu(QStringLiteral("mi300"))->actions().value(menuPlace), a);
    // Triggered twice, the command must still leave a single sub-window whose widget carries the
    // expected object name.
    a->trigger();
    a->trigger();
    QCOMPARE(m_main->mdiArea()->subWindowList().size(), 1);
    QCOMPARE(m_main->mdiArea()->activeSubWindow()->widget()->objectName(), window);
    QVERIFY((*m_ctx)->shown.isEmpty());
}

void TestMainWindow::splashWindow()
{
    TfrmSplash splash;
    // The splash has a fixed 470 by 294 size, no frame and a 14-pixel label font. setStatus writes
    // straight into Label1.
    QCOMPARE(splash.size(), QSize(470, 294));
    QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(splash.status(), QStringLiteral("系统正在启动，请稍候 ....."));
    auto* label = splash.findChild<QLabel*>(QStringLiteral("Label1"));
    QVERIFY(label);
    QCOMPARE(label->font().pixelSize(), 14);
    splash.setStatus(QStringLiteral("正在连接数据库 ....."));
    QCOMPARE(label->text(), QStringLiteral("正在连接数据库 ....."));
}

void TestMainWindow::menusFollowTheLogin_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("granted");
    QTest::addColumn<QStringList>("menus");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("hidden");
    // Entries expected for every operator. Each row lists them after the governed menus, because
    // visibleMenus follows MainMenuBar's order.
    const QStringList always{"vWindows", "nFz", "N41"};
    // The super-user code 000 with no grants still sees all five governed top menus.
    QTest::newRow("super-user") << "000" << QStringList{}
                                << QStringList{"mi100", "mi200", "mi300", "mi400", "mi500"} + always
                                << QStringList{"Action101", "Action502", "Action110"} << QStringList{};
    // Granted 302 and 405, operator u1 sees only mi300 and mi400. Action411, Action412 and
    // Action110 are expected visible, and ungranted siblings such as Action301 and Action401
    // hidden.
    QTest::newRow("some-codes") << "u1" << QStringList{"302", "405"} << QStringList{"mi300", "mi400"} + always
                                << QStringList{"Action302", "Action405", "Action411", "Action412", "Action110"}
                                << QStringList{"Action301", "Action306", "Action401", "Action101"};
    // With no grants, only the always-present menus remain, and their items N24, vw6 and N41 stay
    // visible.
    QTest::newRow("no-codes") << "u1" << QStringList{} << always << QStringList{"N24", "vw6", "N41"}
                              << QStringList{"Action203", "Action501"};
}

void TestMainWindow::menusFollowTheLogin()
{
    QFETCH(QString, code);
    QFETCH(QStringList, granted);
    QFETCH(QStringList, menus);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, hidden);
    // Role R1 gets the row's grants, and u1 is bound to it. The super-user row logs in as 000 and
    // does not use them.
    Build::Role("R1", "角色").granting(granted).insert();
    Build::Operator("u1", "张三").role("R1").insert();
    // A previous operator saw everything.
    login(QStringLiteral("000"), QStringLiteral("系统管理员"));
    // This second login follows one that showed everything, so anything the first login turned on
    // must be hidden again.
    login(code, code == QLatin1String("000") ? QStringLiteral("系统管理员") : QStringLiteral("张三"));

    QCOMPARE(visibleMenus(*m_main), menus);
    for (const QString& a : shown)
        QVERIFY2(m_main->action(a)->isVisible(), qPrintable(a));
    for (const QString& a : hidden)
        QVERIFY2(!m_main->action(a)->isVisible(), qPrintable(a));
    // Panel 1 holds a space and the operator name; panel 3 holds the fixed clock in ISO form.
    QCOMPARE(m_main->panelText(1), QStringLiteral(" ") + appState().CurOperName);
    QCOMPARE(m_main->panelText(3), QStringLiteral(" 2024-03-03 10:00:00"));
}

void TestMainWindow::showChildFormBringsTheOpenWindowForward()
{
    showMain();
    QMdiArea* area = m_main->mdiArea();
    QCOMPARE(ChildForms::find<Probe<1>>(), nullptr);
    // The first call creates the window, wraps it in one sub-window and registers it, so find now
    // returns the same pointer.
    Probe<1>* first = ShowChildForm<Probe<1>>();
    QCOMPARE(ChildForms::find<Probe<1>>(), first);
    QCOMPARE(area->subWindowList().size(), 1);
    QCOMPARE(area->subWindowList().first()->windowTitle(), QStringLiteral("窗口1"));
    QCOMPARE(first->size(), QSize(200, 120)); // the size the window chose for itself
    Probe<2>* second = ShowChildForm<Probe<2>>();
    QCOMPARE(area->activeSubWindow()->widget(), second);

    // Asked again: the same window, restored and in front; no second one.
    QMdiSubWindow* sub = ChildForms::subWindowOf(first);
    // Minimized, then asked for again: the same instance comes back restored and active, and the
    // count stays at two.
    sub->showMinimized();
    QCOMPARE(ShowChildForm<Probe<1>>(), first);
    QCOMPARE(area->subWindowList().size(), 2);
    QVERIFY(!sub->isMinimized());
    QCOMPARE(area->activeSubWindow(), sub);

    // Closing frees it and the registry forgets it; closing itself takes its frame along.
    sub->close();
    // Closing the frame deletes the probe and removes it from the registry. Closing the second
    // probe's own widget also takes its frame along, leaving the area empty.
    flushDeletes();
    QCOMPARE(ChildForms::find<Probe<1>>(), nullptr);
    second->close();
    flushDeletes();
    QCOMPARE(ChildForms::find<Probe<2>>(), nullptr);
    QVERIFY(area->subWindowList().isEmpty());
    // Once the old instance is gone, the same call builds a fresh one.
    QVERIFY(ShowChildForm<Probe<1>>() != nullptr); // a new one
    QCOMPARE(area->subWindowList().size(), 1);

    // The command-table form of the same call.
    CommandHandler open3 = &OpenChild<Probe<3>>;
    // OpenChild stored as a command handler behaves like ShowChildForm: two calls add only one
    // window, for two in total.
    open3();
    open3();
    QVERIFY(ChildForms::find<Probe<3>>() != nullptr);
    QCOMPARE(area->subWindowList().size(), 2);
}

void TestMainWindow::closeAllGoesFromLastToFirst()
{
    showMain();
    ShowChildForm<Probe<1>>();
    auto* probe2 = ShowChildForm<Probe<2>>();
    ShowChildForm<Probe<3>>();
    // Bringing Probe<1> forward leaves the creation order as it was, so the close-all runs probe3,
    // then the refusing probe2, then probe1.
    ShowChildForm<Probe<1>>(); // bringing one forward changes no order
    probe2->refuse = true;
    // Probe2 refuses, so g_closed lists only probe3 and probe1, and probe2 stays registered.
    m_main->action(QStringLiteral("vw6"))->trigger();
    flushDeletes();
    QCOMPARE(g_closed, (QStringList{"probe3", "probe1"}));
    QCOMPARE(ChildForms::find<Probe<2>>(), probe2); // its own close handling kept it
    QCOMPARE(ChildForms::find<Probe<1>>(), nullptr);
    QCOMPARE(ChildForms::find<Probe<3>>(), nullptr);
}

void TestMainWindow::exitQuestion()
{
    showMain();
    auto* probe1 = ShowChildForm<Probe<1>>();
    (*m_ctx)->answers.enqueue(AnswerNo);
    // With No queued as the answer, close returns false, the window stays visible and the child
    // survives. The question text and kind are checked next.
    QVERIFY(!m_main->close());
    QVERIFY(m_main->isVisible());
    QCOMPARE(ChildForms::find<Probe<1>>(), probe1);
    QCOMPARE((*m_ctx)->lastText(), QStringLiteral("真的要退出“Tarvo销售管理软件 ”软件吗？"));
    QCOMPARE((*m_ctx)->shown.last().kind, int(MessQuestion));

    // A child that refuses to close keeps the program open.
    probe1->refuse = false;
    auto* probe2 = ShowChildForm<Probe<2>>();
    probe2->refuse = true;
    (*m_ctx)->answers.enqueue(AnswerYes);
    // Yes is answered, but probe2 turns down its close, so the main window stays open.
    QVERIFY(!m_main->close());
    QVERIFY(m_main->isVisible());

    probe2->refuse = false;
    (*m_ctx)->answers.enqueue(AnswerYes);
    // With nothing refusing, Yes lets the window close; the recorded order is probe1, then probe2.
    QVERIFY(m_main->close());
    QVERIFY(!m_main->isVisible());
    QCOMPARE(g_closed, (QStringList{"probe1", "probe2"}));
}

void TestMainWindow::tilingFillsTheArea()
{
    showMain();
    auto* probe1 = ShowChildForm<Probe<1>>();
    auto* probe2 = ShowChildForm<Probe<2>>();
    const QRect area = m_main->mdiArea()->viewport()->rect();
    QMdiSubWindow* a = ChildForms::subWindowOf(probe1);
    QMdiSubWindow* b = ChildForms::subWindowOf(probe2);
    // Tiling horizontally stacks the two windows in creation order with no gap: a starts at the
    // top at full width, and b begins one pixel below a and ends at the area's bottom. Tiling
    // vertically does the same side by side.
    m_main->TileHorizontally();
    QCOMPARE(a->geometry().width(), area.width());
    QCOMPARE(a->geometry().top(), 0);
    QCOMPARE(b->geometry().top(), a->geometry().bottom() + 1);
    QCOMPARE(b->geometry().bottom(), area.bottom());
    m_main->TileVertically();
    QCOMPARE(a->geometry().height(), area.height());
    QCOMPARE(b->geometry().left(), a->geometry().right() + 1);
    QCOMPARE(b->geometry().right(), area.right());
}

void TestMainWindow::showSequence()
{
    // With these stored settings, the formats expected below follow: amount 1 gives "0.#", price 3
    // gives the currency form with "0.00#", total 0 gives a whole currency amount, and F_b3 1
    // turns on UseLastPrice.
    TestDb::exec(Sql("update sysInfo set F_iAmount = 1, F_iPrice = 3, F_iTotal = 0, F_b3 = 1"));
    appState().ConfigIni->writeInteger(QStringLiteral("config"), QStringLiteral("ibak"), 2); // Mondays only
    login(QStringLiteral("000"), QStringLiteral("系统管理员"));
    m_main->show();
    QTRY_VERIFY(m_main->formShown());
    QCOMPARE(m_main->windowTitle(), QStringLiteral("Tarvo销售管理软件 v2.38(SQL网络版) "));
    QVERIFY(ChildForms::find<TFrmBtnImage>() != nullptr);
    QCOMPARE(ChildForms::subWindowOf(ChildForms::find<TFrmBtnImage>())->windowTitle(), QStringLiteral("桌面"));
    QCOMPARE(appState().AutoBackupMode, 2);
    // With mode 2 on the fixed Sunday, no backup runs and no question is asked, so no message is
    // recorded.
    QVERIFY((*m_ctx)->shown.isEmpty()); // no backup on a Sunday, and nothing to ask
    QCOMPARE(appState().QtyFormat, QStringLiteral("0.#"));
    QCOMPARE(appState().PriceFormat, QStringLiteral("￥,0.00#"));
    QCOMPARE(appState().TotalFormat, QStringLiteral("￥,0."));
    QVERIFY(appState().UseLastPrice);

    // Runs once; "导航图" brings the desktop back after it was closed.
    m_main->FormShow();
    // A second FormShow must not add another desktop.
    QCOMPARE(m_main->mdiArea()->subWindowList().size(), 1);
    ChildForms::find<TFrmBtnImage>()->close();
    flushDeletes();
    QCOMPARE(ChildForms::find<TFrmBtnImage>(), nullptr);
    // N41 opens the desktop again after it was closed.
    m_main->action(QStringLiteral("N41"))->trigger();
    QVERIFY(ChildForms::find<TFrmBtnImage>() != nullptr);
}

void TestMainWindow::autoBackupRule_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<bool>("due");
    // Modes: 0 is never due; 1 is due on every start; 2 only on a Monday (2024-03-04 is one, the
    // 3rd is not); 3 only on the first of the month; an unknown mode such as 7 is never due.
    QTest::newRow("never") << 0 << QDate(2024, 3, 4) << false;
    QTest::newRow("every-start") << 1 << QDate(2024, 3, 3) << true;
    QTest::newRow("monday-on-sunday") << 2 << QDate(2024, 3, 3) << false;
    QTest::newRow("monday-on-monday") << 2 << QDate(2024, 3, 4) << true;
    QTest::newRow("first-on-the-first") << 3 << QDate(2024, 3, 1) << true;
    QTest::newRow("first-on-the-second") << 3 << QDate(2024, 3, 2) << false;
    QTest::newRow("unknown-mode") << 7 << QDate(2024, 3, 4) << false;
}

void TestMainWindow::autoBackupRule()
{
    QFETCH(int, mode);
    QFETCH(QDate, day);
    QFETCH(bool, due);
    QCOMPARE(MainTasks::AutoBackupDue(mode, day), due);
}

void TestMainWindow::clearingEmptyRows()
{
    showMain();
    TestDb::exec(Sql("insert into t_goods (F_Code, F_Name) values ('', '')"));
    TestDb::exec(Sql("insert into t_goods (F_Code, F_Name) values (NULL, NULL)"));
    TestDb::exec(Sql("insert into t_goods (F_Code, F_Name) values ('', '只有名称')"));
    Build::Goods("G1", "").insert();
    TestDb::exec(Sql("insert into t_client (F_Code, F_Name) values ('', '')"));
    Build::Client("C1", "客户").insert();

    // Four goods rows go in, and Action111 leaves two; the two client rows are untouched by it.
    // Action112 then leaves one client.
    m_main->action(QStringLiteral("Action111"))->trigger();
    QCOMPARE(TestDb::scalar(Sql("select count(*) from t_goods")).toInt(), 2);
    QCOMPARE(TestDb::scalar(Sql("select count(*) from t_client")).toInt(), 2);
    QCOMPARE((*m_ctx)->lastText(), MainText::GoodsRowsCleared);
    QCOMPARE((*m_ctx)->shown.last().kind, int(MessWarning));
    m_main->action(QStringLiteral("Action112"))->trigger();
    QCOMPARE(TestDb::scalar(Sql("select count(*) from t_client")).toInt(), 1);
    QCOMPARE((*m_ctx)->lastText(), MainText::ClientRowsCleared);

    // A failed statement reports its failure, not a success.
    TestDb::exec(Sql("alter table t_goods rename to t_goods_away"));
    // With t_goods renamed, the statement fails and the failure text is shown. The table gets its
    // name back before the comparison, so later steps and tests find it.
    m_main->action(QStringLiteral("Action111"))->trigger();
    TestDb::exec(Sql("alter table t_goods_away rename to t_goods"));
    QCOMPARE((*m_ctx)->lastText(), DataDmText::OperFailed);
}

void TestMainWindow::desktopFollowsTheMenus()
{
    showMain();
    // Grants 301, 302 and 203 make ti300 and ti200 the visible pages, in tab order, with ti300
    // current; button 303 stays hidden because it was not granted.
    Build::Role("R1", "角色").granting({"301", "302", "203"}).insert();
    Build::Operator("u1", "张三").role("R1").insert();
    login(QStringLiteral("u1"), QStringLiteral("张三"));
    TFrmBtnImage* desk = ShowChildForm<TFrmBtnImage>();
    QTabWidget* pages = desk->pages();
    QStringList tabs;
    for (int i = 0; i < pages->count(); ++i)
        if (pages->isTabVisible(i))
            tabs << pages->widget(i)->objectName();
    QCOMPARE(tabs, (QStringList{"ti300", "ti200"}));
    QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("ti300"));

    auto* b301 = desk->findChild<QWidget*>(QStringLiteral("btnAction301"));
    auto* b303 = desk->findChild<QWidget*>(QStringLiteral("btnAction303"));
    auto* b203 = desk->findChild<QWidget*>(QStringLiteral("btnAction203"));
    QVERIFY(b301 && b303 && b203);
    QVERIFY(!b301->isHidden());
    QVERIFY(b303->isHidden());
    QVERIFY(!b203->isHidden());
    // Buttons follow their actions at once; the pages keep what they were when the desktop opened.
    login(QStringLiteral("000"), QStringLiteral("系统管理员"));
    // After a login as 000 the buttons follow at once, while page 4 keeps the visibility it had
    // when the desktop opened.
    QVERIFY(!b303->isHidden());
    QVERIFY(!pages->isTabVisible(4));
    // A button runs its action: the document and report buttons open their windows.
    const QList<QPair<QString, QString>> reports{
        {"Action301", "FrmOutXiaoshouDdGl"},   {"Action302", "frmOutXiaoshouDeptGl"}, {"Action304", "frmCltYFKGl"},
        {"Action305", "frmSKxiaoshouDeptGl"},
        {"Action306", "FrmOutXiaoshouDdCx"},   {"Action307", "FrmOutXiaoshouDeptCX"}, {"Action308", "frmSKxiaoshouCx"},
        {"Action401", "FrmXiaoshouDdTotalTj"}, {"Action402", "frmXiaoshouDdDetailTj"}, {"Action403", "frmXiaoshouTotalTj"},
        {"Action404", "frmXiaoshouDetailTj"},  {"Action405", "frmSkChangeTotalFx"},    {"Action406", "frmSkChangeDetailFx1"},
        {"Action407", "frmSuppleTotalTj"},     {"Action408", "frmSuppleDetailTj"},     {"Action409", "frmEmpTotalTj"},
        {"Action410", "frmEmpDetailTj"},       {"Action411", "frmKPxiaoshouTotalTJ"},  {"Action412", "frmKPxiaoshouDetailTJ"},
        {"Action501", "frmXiaoshouPriceFx"},   {"Action502", "frmXiaoshouGoodFx"}};
    // Each desktop button runs its action and leaves the expected window active, whichever page
    // holds the button.
    for (const auto& [action, window] : reports) {
        auto* button = desk->findChild<QAbstractButton*>(QStringLiteral("btn") + action);
        QVERIFY(button);
        button->click();
        QMdiSubWindow* sub = m_main->mdiArea()->activeSubWindow();
        QVERIFY(sub);
        QCOMPARE(sub->widget()->objectName(), window);
    }
    // One window per report: a second click brings the open one forward.
    const qsizetype open = m_main->mdiArea()->subWindowList().size();
    desk->findChild<QAbstractButton*>(QStringLiteral("btnAction405"))->click();
    QCOMPARE(m_main->mdiArea()->subWindowList().size(), open);
    QCOMPARE(m_main->mdiArea()->activeSubWindow()->widget()->objectName(), QStringLiteral("frmSkChangeTotalFx"));
}

// The desktop never comes in front of another window: not when it is activated (a click on it, the
// program coming back), not when the window in front of it closes; 切换 passes it over.
void TestMainWindow::desktopStaysBehind()
{
    showMain();
    QMdiArea* area = m_main->mdiArea();
    // The last window in StackingOrder is the one in front.
    QMdiSubWindow* desk = ChildForms::subWindowOf(ShowChildForm<TFrmBtnImage>(m_main));
    QMdiSubWindow* editor = ChildForms::subWindowOf(ShowChildForm<Probe<1>>());
    auto front = [area] { return area->subWindowList(QMdiArea::StackingOrder).last(); };
    QCOMPARE(front(), editor);

    // Activating the desktop hands activation back to the editor, which stays in front.
    area->setActiveSubWindow(desk);
    QTRY_COMPARE(area->activeSubWindow(), editor);
    QCOMPARE(front(), editor);

    // A list opened over the editor and closed: the editor is in front again, and active.
    auto* list = ShowChildForm<Probe<2>>();
    area->setActiveSubWindow(desk);
    QTRY_COMPARE(area->activeSubWindow(), ChildForms::subWindowOf(list));
    QCOMPARE(front(), ChildForms::subWindowOf(list));
    list->close();
    flushDeletes();
    // When the list in front closes, activation falls back to the editor rather than to the
    // desktop.
    QTRY_COMPARE(area->activeSubWindow(), editor);
    QCOMPARE(front(), editor);

    // Moving to the next child passes over the desktop, so the editor stays active.
    m_main->NextChild();
    QCOMPARE(area->activeSubWindow(), editor);
    QCOMPARE(front(), editor);
    // Alone, the desktop is shown as before.
    editor->close();
    flushDeletes();
    // With the editor gone, the desktop is the only window left and comes in front.
    QTRY_COMPARE(front(), desk);
}

// F10 opens the first menu of the bar, Alt alone selects the bar; arrows and Enter go on from there.
void TestMainWindow::menuBarFromTheKeyboard()
{
    showMain();
    m_main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_main));
    auto* probe = ShowChildForm<Probe<1>>();
    // StrongFocus lets the probe hold keyboard focus, so the key events below start from a child
    // window rather than from the bar.
    probe->setFocusPolicy(Qt::StrongFocus);
    probe->setFocus();
    QMenuBar* bar = m_main->menuBar();
    QMenu* first = nullptr;
    // The first visible entry of the bar that carries a menu is the one Alt and F10 must reach.
    for (QAction* a : bar->actions())
        if (a->isVisible() && a->menu()) {
            first = a->menu();
            break;
        }
    QVERIFY(first);
    // Alt pressed and released alone, as the platform reports it: its press with the Alt modifier
    // held (first as a shortcut override), its release. The bar is selected, its first menu current.
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::AltModifier);
    // The override event comes first, as the platform sends it, then the press with Alt held, then
    // the release with no modifier.
    QApplication::sendEvent(probe, &override);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    QApplication::sendEvent(probe, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QApplication::sendEvent(probe, &release);
    QTRY_VERIFY(bar->activeAction() != nullptr);
    QCOMPARE(bar->activeAction()->menu(), first);
    // Escape leaves the bar, so the F10 step starts with no active entry.
    QTest::keyClick(bar, Qt::Key_Escape); // leaves the bar
    QTRY_VERIFY(!bar->activeAction());

    // F10 opens the first menu.
    probe->setFocus();
    // F10 must open the first menu as the active popup, and Escape must close it again.
    QTest::keyClick(probe, Qt::Key_F10);
    QTRY_COMPARE(QApplication::activePopupWidget(), static_cast<QWidget*>(first));
    QTest::keyClick(first, Qt::Key_Escape);
    QTRY_VERIFY(!QApplication::activePopupWidget());
}

void TestMainWindow::dateEditsShowIsoDates()
{
    QDateEdit edit(QDate(2024, 3, 4), m_main);
    QDateTimeEdit stamp(QDateTime(QDate(2024, 3, 4), QTime(9, 5, 7)), m_main);
    edit.show();
    stamp.show();
    // The format installed in initTestCase applies to edits that set none: dates as yyyy-MM-dd and
    // timestamps with seconds.
    QCOMPARE(edit.displayFormat(), QStringLiteral("yyyy-MM-dd"));
    QCOMPARE(edit.text(), QStringLiteral("2024-03-04"));
    QCOMPARE(stamp.text(), QStringLiteral("2024-03-04 09:05:07"));

    // A form the window chose itself stays.
    QDateTimeEdit month(QDate(2024, 3, 4), m_main);
    // A format the widget sets itself overrides the installed one.
    month.setDisplayFormat(QStringLiteral("yyyy-MM"));
    QDateTimeEdit clock(QDateTime(QDate(2024, 3, 4), QTime(9, 5, 7)), m_main);
    clock.setDisplayFormat(QStringLiteral("hh:mm"));
    month.show();
    clock.show();
    QCOMPARE(month.text(), QStringLiteral("2024-03"));
    QCOMPARE(clock.text(), QStringLiteral("09:05"));
}

TARVO_GUI_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"

void TestMainWindow::dialogsOpenCentred()
{
    showMain();
    m_main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_main));
    const QPoint centre = m_main->frameGeometry().center();
    // Placed before they are shown, as their commands do: centred with the size their layout gives.
    TfrmAboutInfo about(m_main->context(), m_main);
    TDLGenterCaption name(m_main->context(), m_main);
    for (QDialog* dlg : std::initializer_list<QDialog*>{&about, &name}) {
        // Positioned before it is shown, as its command does. Its centre must then lie within 2
        // pixels of the main window's frame centre on each axis.
        DispFormPos(dlg, 1);
        dlg->show();
        const QPoint off = dlg->geometry().center() - centre;
        QVERIFY2(qAbs(off.x()) <= 2 && qAbs(off.y()) <= 2,
                 qPrintable(dlg->objectName() + QStringLiteral(" off by %1,%2").arg(off.x()).arg(off.y())));
        dlg->hide();
    }
}
