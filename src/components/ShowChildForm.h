#pragma once

#include "WindowContext.h"

#include <QWidget>
#include <functional>
#include <type_traits>
#include <typeinfo>

class QMdiArea;
class QMdiSubWindow;

// One instance per MDI window class, and the one place that knows which windows are open.
//
// An MDI child window is a QWidget subclass (usually a ChildWindow) that sets its own caption (and,
// if it wants a fixed frame, its own size limits and window flags). ShowChildForm opens it inside
// the main window's MDI area:
//
//   ShowChildForm<TFrmGoodGl>();                      // opens it, or brings the open one forward
//   if (auto* list = ChildForms::find<TFrmGoodGl>())  // the open one, or null
//       list->reopenAndLocate(code);
//
// Windows that are one class configured many ways (the report windows) are found by name instead:
//
//   ShowChildForm(QStringLiteral("FrmXiaoshouDdTotalTj"),
//                 [&def](const WindowContext& c) { return new TReportWindow(c, def); });
//
// When a window of exactly class T (or of that objectName) is open, it is restored if it was minimised, shown, raised and
// given the focus; nothing new is created. Otherwise `new T` is wrapped in a QMdiSubWindow of the
// MDI area and shown. Closing the window destroys it (the window's own closeEvent still runs first
// and may refuse); find<T>() forgets it the moment it is destroyed, whichever way that happens.
//
// A window class with a constructor taking a WindowContext is made with the shell's context (see
// setContext); the others are made with `new T`.
//
// `owner` picks the MDI area: a QMdiArea itself, a window whose central widget is one, or a widget
// inside such a window; otherwise the shell's area (setMainArea). Without any MDI area (a test
// without a main window) the child is shown as a top-level window with the same single-instance and
// clean-up behaviour.
namespace ChildForms {

// The shell registers its MDI area once it exists and clears it (null) when it goes.
void setMainArea(QMdiArea* area);
// The shell registers the context its windows are made with (once its data module and state exist)
// and clears it (nullopt) when it goes.
void setContext(const std::optional<WindowContext>& context);
// The context new windows are given: the shell's, or the running program's (WindowContext::session())
// before the shell registered one (a test without a main window).
WindowContext context();
// The window that owns the MDI area: the parent for modal dialogs opened by commands. Null before
// the shell registered its area (a dialog then stands alone).
QWidget* mainWindow();

// The MDI area of owner (or of the shell); null when there is none.
QMdiArea* areaFor(QWidget* owner);
// The open window whose class is exactly `type`, if any; searched in the shell's area and among
// top-level windows.
QWidget* findOpen(QMdiArea* area, const std::type_info& type);
// The open window whose objectName is `name`, if any; searched as findOpen does.
QWidget* findNamed(QMdiArea* area, const QString& name);
// Restores, shows, raises and focuses an open child.
void bringForward(QWidget* child);
// Puts a new child into the area (or on screen), arranges for it to be deleted when closed, and
// shows it.
void open(QWidget* child, QMdiArea* area);
// The sub-window around a child; null when the child is not in an MDI area.
QMdiSubWindow* subWindowOf(QWidget* child);

// The open window of class T, or null.
template <class T>
T* find(QWidget* owner = nullptr)
{
    return static_cast<T*>(findOpen(areaFor(owner), typeid(T)));
}

} // namespace ChildForms

template <class T>
T* ShowChildForm(QWidget* owner = nullptr)
{
    QMdiArea* area = ChildForms::areaFor(owner);
    if (T* open = static_cast<T*>(ChildForms::findOpen(area, typeid(T)))) {
        ChildForms::bringForward(open);
        return open;
    }
    T* w;
    if constexpr (std::is_constructible_v<T, const WindowContext&>)
        w = new T(ChildForms::context());
    else
        w = new T();
    ChildForms::open(w, area);
    return w;
}

// The window named `name` (its objectName): the open one brought forward, or a new one from make(),
// which must give it that name; make() is handed the context new windows are given.
QWidget* ShowChildForm(const QString& name, const std::function<QWidget*(const WindowContext&)>& make,
                       QWidget* owner = nullptr);

// Command handlers built from ShowChildForm: `&OpenChild<TFrmGoodGl>` opens (or brings forward) the
// single instance in the main window.
template <class T>
void OpenChild()
{
    ShowChildForm<T>();
}
