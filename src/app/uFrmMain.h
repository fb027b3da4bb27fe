#pragma once

#include "WindowContext.h"

#include <QHash>
#include <QMainWindow>
#include <QStringList>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTimer;
struct LimitSet;

// The main window: an MDI frame that owns every other window. Its menu is built from the command
// table (Commands.h); the login shows or hides the commands by the operator's role (SetLimits).
class TFrmMain : public QMainWindow
{
    Q_OBJECT
public:
    // The shell of the session the context describes: the windows it opens are given that context.
    explicit TFrmMain(const WindowContext& context, QWidget* parent = nullptr);
    // The same over the running program's session (WindowContext::session()).
    explicit TFrmMain(QWidget* parent = nullptr);
    ~TFrmMain() override;

    const WindowContext& context() const { return m_context; }

    QMdiArea* mdiArea() const { return m_mdi; }

    // The action or menu of that objectName ("Action302", "N43", "mi300", "vWindows"); null if none.
    QAction* action(const QString& name) const { return m_actions.value(name); }
    QMenu* menu(const QString& name) const { return m_menus.value(name); }
    // True when the top menu is shown in the menu bar.
    bool topMenuVisible(const QString& name) const;

    // Shows the commands the operator's role allows and the top menus that keep any of them.
    void SetLimits(const LimitSet& limits);
    // Runs the login dialog (OperatorLogin::FirstLogin or ChangeOperator); after a successful login
    // the commands and the status bar follow the new operator (ApplyLogin). False when cancelled or
    // refused.
    bool Login(int mode);
    // The commands by the current operator's role, and the operator in the status bar.
    void ApplyLogin();
    // The operator's name and the date and time in the status bar.
    void ShowOperator();
    QString panelText(int panel) const;

    // Runs once, when the main window is first shown: caption, desktop window, status bar, automatic
    // backup, number settings.
    void FormShow();
    bool formShown() const { return m_formShown; }

    // The window menu.
    void CascadeChildren();
    void TileHorizontally(); // one above the other, each the full width
    void TileVertically();   // side by side, each the full height
    void NextChild();
    void CloseActiveChild();
    // Closes every MDI child, the last opened first; each runs its own close handling.
    void CloseAllChildren();
    // The database connection was found ended (false) or is back (true): the status bar says so
    // while it is away, and the connection is tried again meanwhile.
    void ConnectionChanged(bool connected);

    // The menu bar from the keyboard: its first menu opened (F10; Alt alone selects the bar, as the
    // style has it).
    void OpenMenuBar();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    // F10 that no window took (the document editors' 删行 keeps it) opens the menu bar.
    void keyPressEvent(QKeyEvent* e) override;

private:
    WindowContext m_context;

    void buildActions();
    void buildMenus();
    void buildStatusBar();
    void fillWindowList();
    void tile(Qt::Orientation orientation);
    // The desktop stays behind the other windows: activated while one is open, it hands the
    // activation to the one in front, and it is lowered whenever another comes forward.
    void keepDesktopBehind(QMdiSubWindow* activated);
    QMdiSubWindow* desktopWindow() const;
    void runCommand(const QString& name);

    void N43Click(); // 重新登录
    void N24Click(); // 计算器
    void N25Click(); // 笔记本
    void N8Click();  // 帮助文件
    void N7Click();  // 关于我们
    void N41Click(); // 导航图
    void Timer1Timer();
    void tryReconnect();

    QMdiArea* m_mdi;
    QHash<QString, QAction*> m_actions;
    QHash<QString, QMenu*> m_menus;
    QList<QAction*> m_windowListActions;
    QLabel* m_panels[5] = {};
    QTimer* Timer1;
    QTimer* m_reconnect;
    bool m_probing = false; // tryReconnect's connection is being tried
    bool m_formShown = false;
};

extern TFrmMain* FrmMain;
