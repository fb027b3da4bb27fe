#pragma once

#include <QWidget>
#include <functional>
#include <typeinfo>

class QMdiArea;
class QMdiSubWindow;

// One instance per MDI window class.
//
// An MDI child window is a plain QWidget subclass that sets its own caption (and, if it wants a
// fixed frame, its own size limits and window flags). ShowChildForm opens it inside the main
// window's MDI area:
//
//   TFrmGoodGl* FrmGoodGl = nullptr;            // the class's single-instance reference
//   ShowChildForm(FrmGoodGl);                    // opens it, or brings the open one forward
//
// When `ref` is set (or a window of exactly class T is open anyway), that window is restored if it
// was minimised, shown, raised and given the focus; nothing new is created. Otherwise `new T` is
// wrapped in a QMdiSubWindow of the MDI area, shown and stored in `ref`. Closing the window
// destroys it (the window's own closeEvent still runs first and may refuse), and `ref` is cleared
// when the window is destroyed, whichever way that happens.
//
// `owner` picks the main window whose MDI area receives the child; by default the process's main
// window (FrmMain). Without any MDI area (a test without a main window) the child is shown as a top-
// level window with the same single-instance and clean-up behaviour.
namespace ChildForms {

// The MDI area of owner (or of the main window); null when there is none.
QMdiArea* areaFor(QWidget* owner);
// The open window whose class is exactly `type`, if any.
QWidget* findOpen(QMdiArea* area, const std::type_info& type);
// Restores, shows, raises and focuses an open child.
void bringForward(QWidget* child);
// Puts a new child into the area (or on screen), arranges for it to be deleted when closed and
// for onDestroyed to run when it is gone, and shows it.
void open(QWidget* child, QMdiArea* area, std::function<void()> onDestroyed);
// The sub-window around a child; null when the child is not in an MDI area.
QMdiSubWindow* subWindowOf(QWidget* child);

} // namespace ChildForms

template <class T>
T* ShowChildForm(T*& ref, QWidget* owner = nullptr)
{
    QMdiArea* area = ChildForms::areaFor(owner);
    if (!ref)
        ref = static_cast<T*>(ChildForms::findOpen(area, typeid(T)));
    if (ref) {
        ChildForms::bringForward(ref);
        return ref;
    }
    T* w = new T();
    ref = w;
    T** slot = &ref;
    ChildForms::open(w, area, [slot, w] {
        if (*slot == w)
            *slot = nullptr;
    });
    return w;
}

// Command handlers built from ShowChildForm: `&OpenChild<TFrmGoodGl, FrmGoodGl>` opens (or brings
// forward) the single instance in the main window.
template <class T, T*& Ref>
void OpenChild()
{
    ShowChildForm(Ref);
}
