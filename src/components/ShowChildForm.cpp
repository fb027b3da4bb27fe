#include "ShowChildForm.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

namespace ChildForms {

namespace {
QPointer<QMdiArea> g_mainArea;
std::optional<WindowContext> g_context;

QMdiArea* centralArea(QWidget* w)
{
    auto* main = qobject_cast<QMainWindow*>(w);
    return main ? qobject_cast<QMdiArea*>(main->centralWidget()) : nullptr;
}
} // namespace

void setMainArea(QMdiArea* area)
{
    g_mainArea = area;
}

void setContext(const std::optional<WindowContext>& context)
{
    g_context = context;
}

WindowContext context()
{
    return g_context ? *g_context : WindowContext::session();
}

QWidget* mainWindow()
{
    return g_mainArea ? g_mainArea->window() : nullptr;
}

QMdiArea* areaFor(QWidget* owner)
{
    if (auto* area = qobject_cast<QMdiArea*>(owner))
        return area;
    if (QMdiArea* area = centralArea(owner))
        return area;
    // A window inside the main window (a list opening a document): use the frame it lives in.
    if (owner)
        if (QMdiArea* area = centralArea(owner->window()))
            return area;
    return g_mainArea;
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

QWidget* findNamed(QMdiArea* area, const QString& name)
{
    if (area) {
        for (QMdiSubWindow* sub : area->subWindowList())
            if (QWidget* w = sub->widget(); w && w->objectName() == name)
                return w;
        return nullptr;
    }
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->testAttribute(Qt::WA_DeleteOnClose))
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

namespace {

// The area's own placement may put a large window partly outside the visible part (the area then
// scrolls). Cascade it from the top left instead, and shrink it to the visible part when it is
// larger and allows that.
void keepInside(QMdiSubWindow* sub, QMdiArea* area)
{
    const QRect view = area->viewport()->rect();
    if (view.isEmpty() || view.contains(sub->geometry()))
        return;
    const QSize size = sub->size().boundedTo(view.size()).expandedTo(sub->minimumSize());
    sub->resize(size);
    const int step = 24 * (qMax(0, int(area->subWindowList().size()) - 1) % 8);
    const int x = qMax(0, qMin(step, view.width() - size.width()));
    const int y = qMax(0, qMin(step, view.height() - size.height()));
    sub->move(x, y);
}

} // namespace

void open(QWidget* child, QMdiArea* area)
{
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
    if (sized) // the size the window chose for itself; the frame (border, title bar) goes around it
        sub->resize(size.grownBy(sub->contentsMargins()));
    sub->show();
    keepInside(sub, area);
    area->setActiveSubWindow(sub);
    child->setFocus();
}

} // namespace ChildForms

QWidget* ShowChildForm(const QString& name, const std::function<QWidget*(const WindowContext&)>& make,
                       QWidget* owner)
{
    QMdiArea* area = ChildForms::areaFor(owner);
    if (QWidget* open = ChildForms::findNamed(area, name)) {
        ChildForms::bringForward(open);
        return open;
    }
    QWidget* w = make(ChildForms::context());
    Q_ASSERT(w->objectName() == name);
    ChildForms::open(w, area);
    return w;
}
