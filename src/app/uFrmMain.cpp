#include "uFrmMain.h"

#include "ActionIcons.h"
#include "AppState.h"
#include "CompanySettings.h"
#include "Commands.h"
#include "DataDm.h"
#include "DocumentCommands.h"
#include "MainTasks.h"
#include "Messages.h"
#include "Permissions.h"
#include "ShowChildForm.h"
#include "WidgetMessages.h"
#include "ufrmAboutInfo.h"
#include "uFrmBtnImage.h"
#include "uFrmOperLogin.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QKeyEvent>
#include <QProcess>
#include <QPointer>
#include <QStatusBar>
#include <QThreadPool>
#include <QTimer>
#include <QUuid>

TFrmMain* FrmMain = nullptr;

namespace {

// Reads "ibak" into AutoBackupMode and, when a backup is due today, starts the data module's
// background backup (at most one a day; its failure is shown when the copy ends).
void RunAutoBackup(const WindowContext& context)
{
    AppState& s = context.state();
    if (s.ConfigIni)
        s.AutoBackupMode = s.ConfigIni->readInteger(QStringLiteral("config"), QStringLiteral("ibak"), 0);
    if (MainTasks::AutoBackupDue(s.AutoBackupMode, Today()))
        context.data().StartBackgroundBackup();
}

const char* const kDateTimeFormat = "yyyy-MM-dd hh:mm:ss";
const QString kProductLine = QStringLiteral("Tarvo销售管理软件  中小商贸企业的销售、收款与统计分析 ");

} // namespace

TFrmMain::TFrmMain(QWidget* parent) : TFrmMain(WindowContext::session(), parent)
{
}

TFrmMain::TFrmMain(const WindowContext& context, QWidget* parent) : QMainWindow(parent), m_context(context)
{
    setObjectName(QStringLiteral("FrmMain"));
    setWindowIcon(ActionIcon(QStringLiteral("N41")));
    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("MDIClient"));
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setBackground(QColor(0x6F, 0x8F, 0xB5));
    setCentralWidget(m_mdi);
    buildActions();
    RegisterDocumentEditors(); // the report windows open documents in them
    buildMenus();
    buildStatusBar();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TFrmMain::Timer1Timer);
    Timer1->start();

    // While the server cannot be reached the status bar says so and the server is tried again
    // every few seconds, so the notice goes once it is back, without waiting for the operator's
    // next action (which would connect again by itself too).
    m_reconnect = new QTimer(this);
    m_reconnect->setObjectName(QStringLiteral("ReconnectTimer"));
    m_reconnect->setInterval(3000);
    connect(m_reconnect, &QTimer::timeout, this, &TFrmMain::tryReconnect);
    if (m_context.hasData())
        connect(&m_context.data(), &TdmData::connectionChanged, this, &TFrmMain::ConnectionChanged);

    resize(798, 568);
    DispFormPos(this, 2);
    ChildForms::setMainArea(m_mdi);
    // The windows opened from here are given the shell's context.
    if (m_context.hasData())
        ChildForms::setContext(m_context);
    // Once the activation has ended: the area is not asked to activate another window from inside
    // its own signal.
    connect(m_mdi, &QMdiArea::subWindowActivated, this, &TFrmMain::keepDesktopBehind, Qt::QueuedConnection);
}

TFrmMain::~TFrmMain()
{
    ChildForms::setMainArea(nullptr);
    ChildForms::setContext(std::nullopt);
    if (FrmMain == this)
        FrmMain = nullptr;
}

void TFrmMain::buildActions()
{
    for (const CommandDef& c : CommandTable()) {
        auto* a = new QAction(ActionIcon(c.action), c.caption, this);
        a->setObjectName(c.action);
        a->setProperty("category", c.category);
        a->setProperty("permissionCode", c.code);
        const QString name = c.action;
        connect(a, &QAction::triggered, this, [this, name] { runCommand(name); });
        m_actions.insert(c.action, a);
    }
    // The entries that the main window carries out itself.
    const struct
    {
        const char* name;
        const char* caption;
        void (TFrmMain::*handler)();
    } own[] = {
        {"N43", "重新登录", &TFrmMain::N43Click},
        {"N5", "退出系统", nullptr},
        {"vw1", "重叠", &TFrmMain::CascadeChildren},
        {"vw2", "横向重排", &TFrmMain::TileHorizontally},
        {"vw3", "纵向重排", &TFrmMain::TileVertically},
        {"vw4", "切换", &TFrmMain::NextChild},
        {"vw5", "关闭", &TFrmMain::CloseActiveChild},
        {"vw6", "全部关闭", &TFrmMain::CloseAllChildren},
        {"N24", "计算器", &TFrmMain::N24Click},
        {"N25", "笔记本", &TFrmMain::N25Click},
        {"N8", "帮助文件", &TFrmMain::N8Click},
        {"N7", "关于我们", &TFrmMain::N7Click},
        {"N41", "导航图", &TFrmMain::N41Click},
    };
    for (const auto& e : own) {
        const QString name = QString::fromLatin1(e.name);
        auto* a = new QAction(QString::fromUtf8(e.caption), this);
        a->setObjectName(name);
        // N41 sits in the menu bar itself, where a picture would replace its caption.
        if (name.startsWith(QLatin1Char('N')) && name != QLatin1String("N41"))
            a->setIcon(ActionIcon(name));
        if (e.handler)
            connect(a, &QAction::triggered, this, e.handler);
        else
            connect(a, &QAction::triggered, this, &QWidget::close);
        m_actions.insert(name, a);
    }
}

void TFrmMain::buildMenus()
{
    // Submenus first, so that their parents can take them.
    const QList<MenuDef>& tree = MainMenuTree();
    for (const MenuDef& m : tree) {
        auto* menu = new QMenu(m.caption, this);
        menu->setObjectName(m.name);
        menu->setSeparatorsCollapsible(true);
        menu->menuAction()->setObjectName(m.name + QStringLiteral("Item"));
        m_menus.insert(m.name, menu);
    }
    for (const MenuDef& m : tree) {
        QMenu* menu = m_menus.value(m.name);
        for (const QString& item : m.items) {
            if (item == QLatin1String("-"))
                menu->addSeparator();
            else if (QMenu* sub = m_menus.value(item))
                menu->addMenu(sub);
            else if (QAction* a = m_actions.value(item))
                menu->addAction(a);
            else
                qWarning("menu entry %s has no action", qPrintable(item));
        }
    }
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    for (const QString& name : MainMenuBar()) {
        if (QMenu* m = m_menus.value(name))
            bar->addMenu(m);
        else if (QAction* a = m_actions.value(name))
            bar->addAction(a);
    }
    if (QMenu* windows = m_menus.value(QStringLiteral("vWindows")))
        connect(windows, &QMenu::aboutToShow, this, &TFrmMain::fillWindowList);
}

void TFrmMain::buildStatusBar()
{
    QStatusBar* sb = statusBar();
    sb->setObjectName(QStringLiteral("StatusBar1"));
    sb->setSizeGripEnabled(true);
    const int widths[5] = {60, 80, 100, 140, 50};
    const QString texts[5] = {QStringLiteral(" 当前用户"), QString(), QStringLiteral(" 当前日期时间"), QString(),
                              kProductLine};
    for (int i = 0; i < 5; ++i) {
        auto* l = new QLabel(texts[i], sb);
        l->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        l->setMinimumWidth(widths[i]);
        if (i == 4) {
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            sb->addWidget(l, 1);
        } else {
            sb->addWidget(l);
        }
        m_panels[i] = l;
    }
}

bool TFrmMain::topMenuVisible(const QString& name) const
{
    const QMenu* m = m_menus.value(name);
    return m && m->menuAction()->isVisible();
}

void TFrmMain::SetLimits(const LimitSet& limits)
{
    for (const PermissionAction& p : PermissionActions())
        if (QAction* a = action(p.action))
            a->setVisible(limits.showsAction(p.action));
    for (const TopMenuRule& r : TopMenuRules())
        if (QMenu* m = menu(r.menu))
            m->menuAction()->setVisible(limits.showsMenu(r.menu));
}

bool TFrmMain::Login(int mode)
{
    // At the first login the main window is still hidden: the dialog stands alone on the screen.
    if (!ShowLogin(m_context, mode, isVisible() ? this : nullptr))
        return false;
    ApplyLogin();
    return true;
}

void TFrmMain::ApplyLogin()
{
    SetLimits(m_context.limits());
    ShowOperator();
}

void TFrmMain::ShowOperator()
{
    m_panels[1]->setText(QStringLiteral(" ") + m_context.operName());
    m_panels[3]->setText(QStringLiteral(" ") + Now().toString(QLatin1String(kDateTimeFormat)));
}

QString TFrmMain::panelText(int panel) const
{
    return panel >= 0 && panel < 5 ? m_panels[panel]->text() : QString();
}

void TFrmMain::ConnectionChanged(bool connected)
{
    QLabel* panel = m_panels[4];
    panel->setText(connected ? kProductLine : QStringLiteral(" ") + DatabaseText::ConnectionLost + QStringLiteral(" "));
    panel->setStyleSheet(connected ? QString() : QStringLiteral("color: #b00000;"));
    if (connected)
        m_reconnect->stop();
    else if (!m_reconnect->isActive())
        m_reconnect->start();
}

void TFrmMain::tryReconnect()
{
    if (m_probing || !m_context.hasDatabase())
        return;
    // Asked on a connection of its own, off the window's thread: a server behind a network that is
    // gone would hold the window for the whole connect timeout. Once it answers, the program's own
    // connection is made again here, which then takes no time.
    m_probing = true;
    const ConnectionSettings settings = m_context.db().settings();
    const QString baseDir = m_context.db().baseDir();
    QPointer<TFrmMain> self(this);
    QThreadPool::globalInstance()->start([self, settings, baseDir] {
        bool answers = false;
        {
            Database probe(settings, baseDir,
                           QStringLiteral("tarvo-probe-") + QUuid::createUuid().toString(QUuid::Id128));
            answers = probe.open();
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, answers] {
                if (!self)
                    return;
                self->m_probing = false;
                // Not when an action of the operator made it again meanwhile: its work tables
                // may hold rows by now.
                if (answers && self->m_context.hasDatabase() && self->m_context.db().connectionLost())
                    self->m_context.db().reconnect();
            },
            Qt::QueuedConnection);
    });
}

void TFrmMain::Timer1Timer()
{
    m_panels[3]->setText(QStringLiteral(" ") + Now().toString(QLatin1String(kDateTimeFormat)));
}

void TFrmMain::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // Once the window is on screen: the automatic backup may ask questions.
    if (!m_formShown)
        QTimer::singleShot(0, this, &TFrmMain::FormShow);
}

void TFrmMain::FormShow()
{
    if (m_formShown)
        return;
    m_formShown = true;
    // Dates show as yyyy-MM-dd through the application's own settings (AppStyle), not the system's.
    const AppState& s = m_context.state();
    setWindowTitle(s.AppName + s.AppVersion);
    ShowChildForm<TFrmBtnImage>(this);
    ShowOperator();
    RunAutoBackup(m_context);
    m_context.data().LoadNumberSettings();
}

void TFrmMain::closeEvent(QCloseEvent* e)
{
    if (m_context.showMess(QStringLiteral("真的要退出“") + m_context.state().AppName + QStringLiteral("”软件吗？"),
                           MessQuestion) != AnswerYes) {
        e->ignore();
        return;
    }
    // Every child gets its own close handling; one that refuses (unsaved work) keeps the program open.
    CloseAllChildren();
    for (QMdiSubWindow* sub : m_mdi->subWindowList())
        if (sub->isVisible()) {
            e->ignore();
            return;
        }
    Timer1->stop();
    e->accept();
}

void TFrmMain::runCommand(const QString& name)
{
    const CommandDef* c = FindCommand(name);
    if (c && c->handler)
        c->handler();
}

void TFrmMain::CascadeChildren()
{
    m_mdi->cascadeSubWindows();
}

void TFrmMain::TileHorizontally()
{
    tile(Qt::Horizontal);
}

void TFrmMain::TileVertically()
{
    tile(Qt::Vertical);
}

void TFrmMain::tile(Qt::Orientation orientation)
{
    QList<QMdiSubWindow*> subs;
    for (QMdiSubWindow* sub : m_mdi->subWindowList(QMdiArea::CreationOrder))
        if (sub->isVisible() && !sub->isMinimized())
            subs << sub;
    if (subs.isEmpty())
        return;
    const QRect area = m_mdi->viewport()->rect();
    const int n = int(subs.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* sub = subs.at(i);
        if (sub->isMaximized())
            sub->showNormal();
        QRect r;
        if (orientation == Qt::Horizontal) {
            const int h = area.height() / n;
            r = QRect(0, i * h, area.width(), i == n - 1 ? area.height() - i * h : h);
        } else {
            const int w = area.width() / n;
            r = QRect(i * w, 0, i == n - 1 ? area.width() - i * w : w, area.height());
        }
        sub->setGeometry(r);
    }
}

void TFrmMain::NextChild()
{
    // In the order they were opened; the desktop only when no other window is open (it never comes
    // in front of one).
    QList<QMdiSubWindow*> subs;
    QMdiSubWindow* desktop = desktopWindow();
    for (QMdiSubWindow* sub : m_mdi->subWindowList(QMdiArea::CreationOrder))
        if (sub != desktop && sub->isVisible())
            subs << sub;
    if (subs.isEmpty())
        return;
    const qsizetype at = subs.indexOf(m_mdi->activeSubWindow());
    QMdiSubWindow* next = subs.at((at + 1) % subs.size());
    if (next->isMinimized())
        next->showNormal();
    m_mdi->setActiveSubWindow(next);
}

QMdiSubWindow* TFrmMain::desktopWindow() const
{
    TFrmBtnImage* desktop = ChildForms::find<TFrmBtnImage>(m_mdi);
    return desktop ? ChildForms::subWindowOf(desktop) : nullptr;
}

void TFrmMain::keepDesktopBehind(QMdiSubWindow* activated)
{
    QMdiSubWindow* desktop = desktopWindow();
    // Queued: by now another window may be active, or the one activated closed.
    if (!activated || !desktop || activated != m_mdi->activeSubWindow())
        return;
    if (activated == desktop) {
        // The window in front of it takes the activation (closing a list, or coming back to the
        // program, would otherwise bring the desktop over an editor).
        const QList<QMdiSubWindow*> stack = m_mdi->subWindowList(QMdiArea::StackingOrder); // the top last
        for (qsizetype i = stack.size() - 1; i >= 0; --i) {
            QMdiSubWindow* sub = stack.at(i);
            if (sub != desktop && sub->isVisible() && !sub->isMinimized()) {
                m_mdi->setActiveSubWindow(sub); // comes back here with that window
                return;
            }
        }
    }
    desktop->lower();
}

void TFrmMain::OpenMenuBar()
{
    QMenuBar* bar = menuBar();
    for (QAction* a : bar->actions())
        if (a->isVisible() && a->isEnabled() && a->menu()) {
            bar->setActiveAction(a);
            return;
        }
}

void TFrmMain::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F10 && e->modifiers() == Qt::NoModifier) {
        OpenMenuBar();
        return;
    }
    QMainWindow::keyPressEvent(e);
}

void TFrmMain::CloseActiveChild()
{
    m_mdi->closeActiveSubWindow();
}

void TFrmMain::CloseAllChildren()
{
    const QList<QMdiSubWindow*> subs = m_mdi->subWindowList(QMdiArea::CreationOrder);
    for (qsizetype i = subs.size() - 1; i >= 0; --i)
        if (subs.at(i)->isVisible())
            subs.at(i)->close();
}

void TFrmMain::fillWindowList()
{
    QMenu* windows = m_menus.value(QStringLiteral("vWindows"));
    for (QAction* a : std::as_const(m_windowListActions)) {
        windows->removeAction(a);
        a->deleteLater();
    }
    m_windowListActions.clear();
    const QList<QMdiSubWindow*> subs = m_mdi->subWindowList(QMdiArea::CreationOrder);
    bool first = true;
    int n = 0;
    for (QMdiSubWindow* sub : subs) {
        if (!sub->isVisible() && !sub->isMinimized())
            continue;
        if (first) {
            m_windowListActions << windows->addSeparator();
            first = false;
        }
        auto* a = windows->addAction(QStringLiteral("&%1 %2").arg(++n).arg(sub->windowTitle()));
        a->setCheckable(true);
        a->setChecked(sub == m_mdi->activeSubWindow());
        connect(a, &QAction::triggered, this, [this, sub] {
            if (m_mdi->subWindowList().contains(sub)) {
                if (sub->isMinimized())
                    sub->showNormal();
                m_mdi->setActiveSubWindow(sub);
            }
        });
        m_windowListActions << a;
    }
}

void TFrmMain::N43Click()
{
    Login(OperatorLogin::ChangeOperator);
}

void TFrmMain::N24Click()
{
    const QString program = MainTasks::FindProgram(MainTasks::CalculatorPrograms());
    if (!program.isEmpty())
        QProcess::startDetached(program, {});
}

void TFrmMain::N25Click()
{
    const QString program = MainTasks::FindProgram(MainTasks::TextEditorPrograms());
    if (!program.isEmpty())
        QProcess::startDetached(program, {});
}

void TFrmMain::N8Click()
{
    const QString help = MainTasks::HelpFile();
    if (!help.isEmpty())
        m_context.messages().openDocument(help);
}

void TFrmMain::N7Click()
{
    TfrmAboutInfo about(m_context, this);
    DispFormPos(&about, 1);
    about.exec();
}

void TFrmMain::N41Click()
{
    ShowChildForm<TFrmBtnImage>(this);
}
