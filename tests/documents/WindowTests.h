#pragma once

// Helpers of the document windows' widget tests.

#include "AppState.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QtTest>
#include <functional>
#include <memory>

namespace WindowTests {

// The current operator: "000" (every right) or another code with all document rights or none.
inline void setOperator(const QString& code, bool rights)
{
    AppState& s = appState();
    s.CurOperCode = code;
    s.CurOperName = code == QLatin1String("000") ? QStringLiteral("系统管理员") : QStringLiteral("张三");
    s.OperCanNew = s.OperCanEdit = s.OperCanDelete = s.OperCanCheck = s.OperCanSet = rights;
}

// Runs `act` on the modal dialog of class D once it is up and active (the command that opens it
// blocks).
template <class D>
void whenModal(std::function<void(D*)> act)
{
    auto* poll = new QTimer;
    auto waited = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act, waited] {
        auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!d || (!d->isActiveWindow() && ++*waited < 50))
            return;
        poll->stop();
        poll->deleteLater();
        act(d);
    });
    poll->start(20);
}

// Shows a window and waits until it is the active one, so keys typed reach its focus widget.
inline bool showActive(QWidget* w)
{
    w->show();
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

// Where a key typed now goes: the focus widget; while no window is active (a modal dialog just
// closed and nothing activated its owner again, as without a window manager), the platform hands
// keys to the focus widget of the window they are typed into: `window`'s.
inline QWidget* keyTarget(QWidget* window = nullptr)
{
    if (QWidget* w = QApplication::focusWidget())
        return w;
    if (window)
        return window->focusWidget() ? window->focusWidget() : window;
    return QApplication::activeWindow();
}

// Keys as the operator types them.
inline void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier, QWidget* window = nullptr)
{
    QTest::keyClick(keyTarget(window), key, mods);
}

inline void type(const QString& text, QWidget* window = nullptr)
{
    for (QChar c : text)
        QTest::keyClick(keyTarget(window), c.toLatin1());
}

// The objectName of the focus widget, or of the control it is a part of (the line edit of a date
// box or an editable drop-down).
inline QString focusName()
{
    QWidget* w = QApplication::focusWidget();
    while (w && (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_"))))
        w = w->parentWidget();
    return w ? w->objectName() : QString();
}

} // namespace WindowTests
