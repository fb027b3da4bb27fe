#include "KeyPreview.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

KeyPreview::KeyPreview(QWidget* window, Handler handler) : QObject(window), m_window(window), m_handler(std::move(handler))
{
    qApp->installEventFilter(this);
}

bool KeyPreview::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto* w = static_cast<QWidget*>(watched);
    // Only keys of this window, and only while no other modal window is in front of it.
    if (w != m_window && !m_window->isAncestorOf(w))
        return false;
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != m_window)
        return false;
    return m_handler(static_cast<QKeyEvent*>(event), w);
}

bool IsMemo(const QWidget* w)
{
    for (; w; w = w->parentWidget())
        if (qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w))
            return true;
    return false;
}

bool IsTextInput(const QWidget* w)
{
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           (qobject_cast<const QComboBox*>(w) && static_cast<const QComboBox*>(w)->isEditable()) || IsMemo(w);
}

void FocusNext(QWidget* container, QWidget* from)
{
    QWidget* start = from ? from : container;
    // A control made of parts (the line edit inside an editable combo or a spin box) counts as its
    // owner, the widget whose focus proxy it is.
    while (start->parentWidget() && start->parentWidget()->focusProxy() == start)
        start = start->parentWidget();
    for (QWidget* w = start->nextInFocusChain(); w && w != start; w = w->nextInFocusChain()) {
        if (start->isAncestorOf(w) || (w != container && !container->isAncestorOf(w)))
            continue;
        if (!w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        w->setFocus(Qt::TabFocusReason);
        return;
    }
}
