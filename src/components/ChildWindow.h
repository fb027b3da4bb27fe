#pragma once

#include <QHash>
#include <QIcon>
#include <QKeySequence>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class WindowContext;

class KeyPreview;
class QKeyEvent;
class QLabel;
class QStatusBar;
class QToolBar;
class QToolButton;

// One command of a child window's toolbar, as a row of the window's command table.
struct ToolCommand
{
    ToolCommand() = default;
    ToolCommand(const QString& name, const QString& caption, const QString& icon = QString(),
                const QKeySequence& key = QKeySequence(), const QString& right = QString(), quint32 enabledIn = ~0u,
                bool hidden = false)
        : name(name), caption(caption), icon(icon), key(key), right(right), enabledIn(enabledIn), hidden(hidden)
    {
    }

    // objectName of the button ("tbNew"); tests and handlers find it by this name. "-" in a table
    // row makes a separator instead of a button.
    QString name;
    QString caption;    // "新增"
    QString icon;       // a ToolIcon name ("new", "print" …); empty: no picture
    QKeySequence key;   // pressed anywhere in the window runs the command; empty: none
    QString right;      // permission code the operator must hold (see ChildWindow::setRights); empty: none
    // The window states (bits 0…31, see ChildWindow::setState) in which the command is enabled;
    // every state by default.
    quint32 enabledIn = ~0u;
    bool hidden = false; // built, but not shown (a command that exists for its key or for tests)
};
using ToolCommands = QList<ToolCommand>;

// A separator row of a command table.
ToolCommand ToolSeparator();

// The toolbar pictures by name: "new", "edit", "delete", "save", "cancel", "first", "prior",
// "next", "last", "query", "print", "export", "settings", "exit". Unknown names give no picture.
QIcon ToolIcon(const QString& name);

// The base of every MDI child window (lists, document editors, report windows).
//
// What it gives:
// - A toolbar built from a command table (buildToolBar): one QToolButton per row, named by the
//   row, with caption, picture, key and right. Handlers are bound by name (onCommand); a command
//   runs only while its button is visible and enabled, whether clicked or reached by its key.
// - Key preview: every key press inside the window reaches handleKey() before the control with the
//   focus. The default runs the command whose key it is; Home, End, Delete, Backspace and the
//   arrows stay with a text box that has the focus, and so does the key of a disabled command
//   (Ctrl+A selects the text while 新增 is disabled). Escape closes the window unless a command has
//   Escape as its key (then that command runs, usually "退出"). A subclass extends handleKey() and
//   calls the base for the rest.
// - A status bar (addStatusBar) whose last panel shows the program's brand text.
// - Closing asks canClose() first: a window with unsaved work answers false (after asking the
//   operator) and stays open; the main window's "全部关闭" and exit then stop too. closeWindow()
//   closes the window and its MDI frame, as its own "退出" button does.
// - States: setState(n) enables exactly the commands whose enabledIn has bit n. Windows name their
//   states themselves (an editor: browsing, editing, empty …); a window that never calls setState
//   leaves the enabling to its handlers.
//
// Open a child window with ShowChildForm<T>() (ShowChildForm.h), which keeps one instance per class.
//
//   class TFrmThing : public ChildWindow {
//       TFrmThing() {
//           buildToolBar({{"tbNew", "新增", "new", QKeySequence(Qt::CTRL | Qt::Key_A)},
//                         ToolSeparator(),
//                         {"tbExit", "退出", "exit", QKeySequence(Qt::Key_Escape)}});
//           onCommand("tbNew", [this] { … });
//           onCommand("tbExit", [this] { closeWindow(); });
//           layout: toolBar() on top, the window's controls, addStatusBar(4) at the bottom
//       }
//   };
class ChildWindow : public QWidget
{
    Q_OBJECT
public:
    ~ChildWindow() override;

    QToolBar* toolBar() const { return m_toolBar; }
    // The button of a command; null when the table has no such row.
    QToolButton* command(const QString& name) const;
    // Runs a command as its button would: only while visible and enabled. False when it did not run.
    bool runCommand(const QString& name);

    // The state the commands follow (see enabledIn); -1 before the first setState.
    int state() const { return m_state; }
    void setState(int state);
    // The operator's permission codes: commands whose right is not among them are hidden. Not called:
    // every command shows.
    void setRights(const QStringList& granted);

    QStatusBar* statusBar() const { return m_statusBar; }
    QLabel* statusPanel(int i) const { return m_panels.value(i); }

    // Closes the window (and its MDI frame). canClose() may refuse; false then.
    bool closeWindow();

    // What the window works with: the database, the operator and its rights, the number formats,
    // the message service (see WindowContext).
    const WindowContext& context() const { return *m_context; }

protected:
    // A window made with the context ShowChildForm (or its opener) hands it.
    explicit ChildWindow(const WindowContext& context, QWidget* parent = nullptr);
    // A window made without one takes the running program's (WindowContext::session()).
    explicit ChildWindow(QWidget* parent = nullptr);

    // Builds the toolbar from the table; before it is built toolBar() is null. Call once.
    QToolBar* buildToolBar(const ToolCommands& commands);
    // Adds a button for one more command before the command named `before` (at the end when empty).
    QToolButton* insertCommand(const ToolCommand& command, const QString& before = QString());
    // Binds a handler to a command (one per command; a second call replaces it).
    void onCommand(const QString& name, std::function<void()> handler);

    // A status bar with `panels` panels (widths in pixels, the one marked stretch takes the rest);
    // the last panel shows the brand text once the window is shown.
    QStatusBar* addStatusBar(const QList<int>& widths, int stretch = -1);

    // Keys first seen by the window (see above). True: consumed.
    virtual bool handleKey(QKeyEvent* event, QWidget* target);
    // Asked before the window closes; false keeps it open. A window with unsaved work asks here.
    virtual bool canClose() { return true; }

    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QToolButton* makeButton(const ToolCommand& command);
    // Shown by the table (not hidden) and allowed by the rights.
    bool isShown(const ToolCommand& command) const;
    void applyEnabling();

    std::unique_ptr<const WindowContext> m_context;
    QToolBar* m_toolBar = nullptr;
    QList<ToolCommand> m_commands;
    QList<QToolButton*> m_buttons; // parallel to m_commands; null for separators
    QHash<QString, std::function<void()>> m_handlers;
    QStatusBar* m_statusBar = nullptr;
    QList<QLabel*> m_panels;
    KeyPreview* m_keys = nullptr;
    QStringList m_rights;
    bool m_rightsSet = false;
    int m_state = -1;
};
