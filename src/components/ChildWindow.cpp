/*
 * Implements the toolbar, key handling, status bar and close guard shared by the child windows.
 * Each row of a command table becomes one entry in m_commands and one in m_buttons at the same
 * index, with a null button for a separator row. Clicks look up their handler in m_handlers by
 * command name at the moment of the click. setState() and setRights() work on that table: state
 * bits enable or disable buttons, and rights show or hide their toolbar actions. KeyPreview sends
 * key presses to handleKey() before they reach the control with the focus. buildToolBar() must run
 * before insertCommand() or makeButton(), because both put their buttons on m_toolBar.
 */
#include "ChildWindow.h"

#include "AppState.h"
#include "KeyPreview.h"
#include "WindowContext.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPainter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

// Only the name is set; insertCommand() turns a row named "-" into a toolbar separator and records
// a null button for it.
ToolCommand ToolSeparator()
{
    ToolCommand c;
    c.name = QStringLiteral("-");
    return c;
}

namespace {

// A printer, drawn: Qt's standard pictures have none, and a floppy disk (their "save") is what the
// code-list window shows for 保存.
QIcon printerIcon()
{
    // The printer is drawn on a 32-unit grid scaled to 16, 24 and 32 pixels, and QIcon picks the
    // nearest size. At 16 pixels the scale is 0.5, so the body rectangle from 4 to 28 lands
    // between 2 and 14.
    QIcon icon;
    for (int size : {16, 24, 32}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 32.0, size / 32.0);
        const QColor ink(0x3A, 0x44, 0x50);
        p.setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 4, 14, 9)); // paper going in
        p.setBrush(QColor(0x8A, 0x9B, 0xB0));
        p.drawRoundedRect(QRectF(4, 12, 24, 11), 2, 2); // body
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 19, 14, 10)); // printed sheet
        p.drawLine(QPointF(12, 23), QPointF(20, 23));
        p.drawLine(QPointF(12, 26), QPointF(18, 26));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x3C, 0xB0, 0x5A));
        p.drawEllipse(QPointF(24, 16), 1.5, 1.5); // the lamp
        icon.addPixmap(pm);
    }
    return icon;
}

// Keys a text box uses for itself while it has the focus.
bool isTextKey(const QKeyEvent* e)
{
    // A key with Ctrl or Alt is never a text key, so combinations such as Ctrl+Left can still
    // reach a command.
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    switch (e->key()) {
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
    case Qt::Key_Left:
    case Qt::Key_Right:
        return true;
    default:
        return false;
    }
}

// True when the key goes to a cell editor of a grid (Escape there cancels the edit).
bool inCellEditor(QWidget* target)
{
    // The first item view among the target's ancestors decides. The target is a cell editor when
    // it is neither that view nor its viewport. Without any view ancestor the answer is false.
    for (QWidget* w = target ? target->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* view = qobject_cast<QAbstractItemView*>(w))
            return target != view && view->viewport() != target;
    return false;
}

} // namespace

QIcon ToolIcon(const QString& name)
{
    // "print" is drawn here; every other name comes from the current style's standard pictures.
    if (name == QLatin1String("print"))
        return printerIcon();
    static const QHash<QString, QStyle::StandardPixmap> standard{
        {QStringLiteral("new"), QStyle::SP_FileIcon},
        {QStringLiteral("edit"), QStyle::SP_FileDialogDetailedView},
        {QStringLiteral("delete"), QStyle::SP_TrashIcon},
        {QStringLiteral("save"), QStyle::SP_DialogSaveButton},
        {QStringLiteral("cancel"), QStyle::SP_DialogCancelButton},
        {QStringLiteral("first"), QStyle::SP_MediaSkipBackward},
        {QStringLiteral("prior"), QStyle::SP_MediaSeekBackward},
        {QStringLiteral("next"), QStyle::SP_MediaSeekForward},
        {QStringLiteral("last"), QStyle::SP_MediaSkipForward},
        {QStringLiteral("query"), QStyle::SP_FileDialogContentsView},
        {QStringLiteral("export"), QStyle::SP_ArrowRight},
        {QStringLiteral("settings"), QStyle::SP_FileDialogListView},
        {QStringLiteral("exit"), QStyle::SP_DialogCloseButton},
    };
    // An unknown name gives a null QIcon, and the button then shows only its caption.
    const auto it = standard.constFind(name);
    return it == standard.cend() ? QIcon() : QApplication::style()->standardIcon(*it);
}

// The context is copied into a const copy the window owns. The key callback calls the virtual
// handleKey(), so a subclass's override is the one that runs.
ChildWindow::ChildWindow(const WindowContext& context, QWidget* parent)
    : QWidget(parent), m_context(std::make_unique<const WindowContext>(context))
{
    m_keys = new KeyPreview(this, [this](QKeyEvent* e, QWidget* target) { return handleKey(e, target); });
}

ChildWindow::ChildWindow(QWidget* parent) : ChildWindow(WindowContext::session(), parent)
{
}

ChildWindow::~ChildWindow() = default;

QToolButton* ChildWindow::makeButton(const ToolCommand& c)
{
    // The button's parent is m_toolBar, so it needs buildToolBar() to have run first.
    auto* b = new QToolButton(m_toolBar);
    b->setObjectName(c.name);
    b->setText(c.caption);
    b->setIcon(ToolIcon(c.icon));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    // The tooltip is the caption followed by the key in the platform's own notation, in
    // parentheses.
    if (!c.key.isEmpty())
        b->setToolTip(c.caption + QStringLiteral(" (") + c.key.toString(QKeySequence::NativeText) + QLatin1Char(')'));
    // The name is copied into the lambda and the handler is looked up only when the button is
    // clicked. onCommand() may therefore come before or after the toolbar is built. A command with
    // no handler does nothing when clicked.
    const QString name = c.name;
    connect(b, &QToolButton::clicked, this, [this, name] {
        if (const auto h = m_handlers.value(name))
            h();
    });
    return b;
}

QToolBar* ChildWindow::buildToolBar(const ToolCommands& commands)
{
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    for (const ToolCommand& c : commands)
        insertCommand(c);
    return m_toolBar;
}

QToolButton* ChildWindow::insertCommand(const ToolCommand& c, const QString& before)
{
    Q_ASSERT(m_toolBar);
    // A null action makes insertSeparator and insertWidget append at the end.
    QAction* at = nullptr;
    qsizetype index = m_commands.size();
    // Only a row that has a button can serve as the anchor, so a separator's name never matches.
    // Its toolbar action is found by comparing each action's widget with that button. When no row
    // matches, the command is added at the end.
    if (!before.isEmpty())
        for (qsizetype i = 0; i < m_commands.size(); ++i)
            if (m_commands.at(i).name == before && m_buttons.at(i)) {
                for (QAction* a : m_toolBar->actions())
                    if (m_toolBar->widgetForAction(a) == m_buttons.at(i))
                        at = a;
                index = i;
                break;
            }
    QToolButton* b = nullptr;
    QAction* placed = nullptr;
    // A separator leaves b null, and that null goes into m_buttons at the same index.
    if (c.name == QLatin1String("-")) {
        placed = m_toolBar->insertSeparator(at);
    } else {
        b = makeButton(c);
        placed = m_toolBar->insertWidget(at, b);
    }
    // The action carries the visibility inside a toolbar.
    placed->setVisible(isShown(c));
    // Inserting at the same index in both lists keeps m_commands and m_buttons parallel.
    m_commands.insert(index, c);
    m_buttons.insert(index, b);
    // The new button takes the enabling of the current state; before the first setState() this
    // changes nothing.
    applyEnabling();
    return b;
}

QToolButton* ChildWindow::command(const QString& name) const
{
    // The first row with that name wins; a separator row gives null.
    for (qsizetype i = 0; i < m_commands.size(); ++i)
        if (m_commands.at(i).name == name)
            return m_buttons.at(i);
    return nullptr;
}

void ChildWindow::onCommand(const QString& name, std::function<void()> handler)
{
    m_handlers.insert(name, std::move(handler));
}

bool ChildWindow::isShown(const ToolCommand& c) const
{
    // A command with right "X" shows while setRights() has never been called. After
    // setRights({"Y"}) it is hidden; after setRights({"X"}) it shows again.
    return !c.hidden && (!m_rightsSet || c.right.isEmpty() || m_rights.contains(c.right));
}

bool ChildWindow::runCommand(const QString& name)
{
    // Only the first row with that name and a button is tried; later duplicates are never reached.
    for (qsizetype i = 0; i < m_commands.size(); ++i) {
        QToolButton* b = m_buttons.at(i);
        if (m_commands.at(i).name != name || !b)
            continue;
        // The button itself hides only when the toolbar lays itself out again: ask the table.
        if (!b->isEnabled() || !isShown(m_commands.at(i)))
            return false;
        // click() emits clicked, which runs the handler bound by the lambda in makeButton().
        b->click();
        return true;
    }
    return false;
}

void ChildWindow::setState(int state)
{
    m_state = state;
    applyEnabling();
}

void ChildWindow::applyEnabling()
{
    // Before the first setState(), enabling is left to the handlers.
    if (m_state < 0)
        return;
    for (qsizetype i = 0; i < m_commands.size(); ++i)
        if (QToolButton* b = m_buttons.at(i))
            b->setEnabled((m_commands.at(i).enabledIn >> m_state) & 1u);
}

void ChildWindow::setRights(const QStringList& granted)
{
    m_rights = granted;
    m_rightsSet = true;
    // Only commands with a right are touched, because only their visibility depends on rights.
    // isShown() still keeps a hidden row hidden.
    const QList<QAction*> actions = m_toolBar ? m_toolBar->actions() : QList<QAction*>();
    for (qsizetype i = 0; i < m_commands.size(); ++i) {
        const ToolCommand& c = m_commands.at(i);
        if (!m_buttons.at(i) || c.right.isEmpty())
            continue;
        for (QAction* a : actions)
            if (m_toolBar->widgetForAction(a) == m_buttons.at(i))
                a->setVisible(isShown(c));
    }
}

// One panel is made per width, and statusPanel(i) returns it. Only the panel at index `stretch`
// gets stretch factor 1; the default -1 stretches none.
QStatusBar* ChildWindow::addStatusBar(const QList<int>& widths, int stretch)
{
    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("StatusBar1"));
    m_statusBar->setSizeGripEnabled(false);
    for (int i = 0; i < widths.size(); ++i) {
        auto* panel = new QLabel(m_statusBar);
        panel->setMinimumWidth(widths.at(i));
        m_statusBar->addWidget(panel, i == stretch ? 1 : 0);
        m_panels << panel;
    }
    return m_statusBar;
}

bool ChildWindow::closeWindow()
{
    // Inside an MDI frame the frame itself is closed, so it does not stay behind empty. The result
    // tells whether the close went through.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        return sub->close();
    return close();
}

bool ChildWindow::handleKey(QKeyEvent* e, QWidget* target)
{
    if (IsTextInput(target) && isTextKey(e))
        return false;
    // Only Ctrl, Alt and Shift are kept, so keypad and other modifiers do not stop the key from
    // matching a table key.
    const QKeySequence pressed(e->keyCombination().key() |
                               (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)));
    // Set when any command claims Escape; that turns off the default close further down.
    bool escapeIsCommand = false;
    for (qsizetype i = 0; i < m_commands.size(); ++i) {
        const ToolCommand& c = m_commands.at(i);
        if (c.key.isEmpty() || !m_buttons.at(i))
            continue;
        if (c.key == QKeySequence(Qt::Key_Escape))
            escapeIsCommand = true;
        // The first command whose key matches decides what happens, and the loop stops there.
        if (c.key == pressed) {
            if (e->key() == Qt::Key_Escape && inCellEditor(target))
                return false; // Escape cancels the cell's edit first
            // A disabled command leaves its key to a text box (Ctrl+A selects while editing).
            return runCommand(c.name) || !IsTextInput(target);
        }
    }
    // A plain Escape that no command claims, pressed outside a cell editor, closes the window. It
    // counts as consumed even when canClose() refuses.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier && !escapeIsCommand && !inCellEditor(target)) {
        closeWindow();
        return true;
    }
    return false;
}

void ChildWindow::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open, and the MDI frame and the main window see the
    // refusal.
    if (!canClose()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void ChildWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The brand text goes into the last panel each time the window is shown.
    if (!m_panels.isEmpty())
        m_panels.last()->setText(context().state().BrandText + QStringLiteral("  "));
}
