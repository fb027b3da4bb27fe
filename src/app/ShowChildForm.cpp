#include "ShowChildForm.h"

#include "uFrmMain.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

namespace ChildForms {

QMdiArea* areaFor(QWidget* owner)
{
    if (auto* main = qobject_cast<TFrmMain*>(owner))
        return main->mdiArea();
    if (auto* area = qobject_cast<QMdiArea*>(owner))
        return area;
    if (owner) {
        // A window inside the main window (a list opening a document): use the frame it lives in.
        if (auto* main = qobject_cast<TFrmMain*>(owner->window()))
            return main->mdiArea();
    }
    return FrmMain ? FrmMain->mdiArea() : nullptr;
}

QMdiSubWindow* subWindowOf(QWidget* child)
{
    for (QWidget* p = child ? child->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(p))
            return sub->widget() == child ? sub : nullptr;
    return nullptr;
}

QWidget* findOpen(QMdiArea* area, const std::type_info& type)
{
    if (area) {
        for (QMdiSubWindow* sub : area->subWindowList())
            if (QWidget* w = sub->widget(); w && typeid(*w) == type)
                return w;
        return nullptr;
    }
    for (QWidget* w : QApplication::topLevelWidgets())
        if (typeid(*w) == type && w->testAttribute(Qt::WA_DeleteOnClose))
            return w;
    return nullptr;
}

void bringForward(QWidget* child)
{
    QWidget* frame = subWindowOf(child);
    if (!frame)
        frame = child;
    if (frame->isMinimized())
        frame->showNormal();
    if (frame->isHidden())
        frame->show();
    child->show();
    frame->raise();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(frame); sub && sub->mdiArea())
        sub->mdiArea()->setActiveSubWindow(sub);
    else
        frame->activateWindow();
    child->setFocus();
}

void open(QWidget* child, QMdiArea* area, std::function<void()> onDestroyed)
{
    QObject::connect(child, &QObject::destroyed, std::move(onDestroyed));
    // The child may close itself (its own "关闭" button): it is deleted then, and so is the frame.
    child->setAttribute(Qt::WA_DeleteOnClose);
    if (!area) {
        child->show();
        child->raise();
        child->activateWindow();
        return;
    }
    const bool sized = child->testAttribute(Qt::WA_Resized);
    const QSize size = child->size();
    // A child that chose its own frame (buttons of the title bar) keeps it.
    const Qt::WindowFlags own = child->windowFlags();
    QMdiSubWindow* sub = area->addSubWindow(child, (own & Qt::CustomizeWindowHint) ? own : Qt::WindowFlags());
    sub->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QMdiSubWindow> frame(sub);
    QObject::connect(child, &QObject::destroyed, sub, [frame] {
        if (frame)
            frame->deleteLater();
    });
    if (sized) {
        // Keep the size the window chose for itself: the frame grows around it.
        sub->adjustSize();
        child->resize(size);
        sub->resize(sub->size() + (size - child->size()));
    }
    sub->show();
    area->setActiveSubWindow(sub);
    child->setFocus();
}

} // namespace ChildForms
