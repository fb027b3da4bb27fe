/*
 * Gives forms their keyboard handling through event filters; each install call creates one filter,
 * owned by the form or the grid, and puts it on the chosen controls. Enter clicks a push button
 * and sends a Tab to any other control. In pickers, Down moves from the search boxes into the
 * result grid.
 */
#include "FormKeys.h"

#include "DataGrid.h"

#include <QAbstractButton>
#include <QAction>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QWidget>

namespace {

class EnterNavigation : public QObject
{
public:
    explicit EnterNavigation(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject* obj, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        auto* k = static_cast<QKeyEvent*>(e);
        // Only Return or Enter with no modifier is taken; the keypad modifier is masked out so
        // keypad Enter counts, while Shift+Enter or Ctrl+Enter reach the control.
        if ((k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) ||
            (k->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto* w = qobject_cast<QWidget*>(obj);
        if (!w)
            return false;
        if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->view() && combo->view()->isVisible())
            return false; // Enter picks the item of an open list
        if (auto* button = qobject_cast<QPushButton*>(w)) {
            button->click();
            return true;
        }
        // The Tab goes to the control itself, so its own focus handling moves on; it passes back
        // through this filter untouched because its key is not Enter.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &tab);
        return true;
    }
};

} // namespace

void InstallEnterNavigation(QWidget* form)
{
    // Parented to the form, the filter is deleted with it.
    auto* filter = new EnterNavigation(form);
    const QList<QWidget*> children = form->findChildren<QWidget*>();
    for (QWidget* w : children) {
        if (qobject_cast<QLineEdit*>(w) &&
            (qobject_cast<QComboBox*>(w->parentWidget()) || qobject_cast<QAbstractSpinBox*>(w->parentWidget())))
            continue; // the combo or spin box itself is filtered
        // Check boxes and other buttons are filtered too, but only push buttons are clicked; the
        // rest get the Tab.
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
            qobject_cast<QAbstractButton*>(w) || qobject_cast<QListWidget*>(w))
            w->installEventFilter(filter);
    }
}

namespace {

class PickerSearchKeys : public QObject
{
public:
    PickerSearchKeys(DataGrid* grid, std::function<void()> refresh)
        : QObject(grid), m_grid(grid), m_refresh(std::move(refresh))
    {
    }

protected:
    bool eventFilter(QObject* obj, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() != Qt::Key_Down || k->modifiers() != Qt::NoModifier)
            return QObject::eventFilter(obj, e);
        if (m_refresh)
            m_refresh(); // the list for what was just typed, not the one before it
        // Down is consumed even when the list is empty, so the focus then stays in the box; a row
        // that is already current is kept.
        if (m_grid->recordCount() > 0) {
            if (m_grid->currentRow() < 0)
                m_grid->setCurrentRow(0);
            m_grid->setFocus(Qt::OtherFocusReason);
        }
        return true;
    }

private:
    DataGrid* m_grid;
    std::function<void()> m_refresh;
};

} // namespace

QAction* AddPickerButton(QLineEdit* box, const QString& what)
{
    // The action shows as a trailing icon in the box; the caller connects its triggered signal to
    // open the picker.
    QAction* a = box->addAction(box->style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    // Keys of the box alone: F9 and F10 stay the editors' line commands, and two boxes never compete.
    a->setShortcuts({QKeySequence(Qt::Key_F4), QKeySequence(Qt::ALT | Qt::Key_Down)});
    a->setShortcutContext(Qt::WidgetShortcut);
    const QString tip = what + QStringLiteral("（F4 或 Alt+↓）");
    a->setToolTip(tip);
    box->setToolTip(tip);
    return a;
}

void InstallPickerSearchKeys(const QList<QLineEdit*>& boxes, DataGrid* grid, std::function<void()> refresh)
{
    // One filter serves all the boxes and is owned by the grid, so it is deleted with the grid.
    auto* filter = new PickerSearchKeys(grid, std::move(refresh));
    for (QLineEdit* box : boxes)
        box->installEventFilter(filter);
}
