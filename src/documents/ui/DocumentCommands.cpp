#include "DocumentCommands.h"

#include "DocumentLinks.h"
#include "Messages.h"
#include "WindowContext.h"
#include "ShowChildForm.h"
#include "uFrmInXiaoshouDeptGl.h"
#include "uFrmOutXiaoshouDdGl.h"
#include "ufrmCltYFKGl.h"
#include "ufrmOutXiaoshouDeptGl.h"
#include "ufrmSKxiaoshouDeptGl.h"

#include <QMap>

namespace {

template <class T>
bool openDocumentIn(QWidget* owner, const QString& code, const QDate& day)
{
    T* w = ShowChildForm<T>(owner);
    if (!w->isBrowsing()) {
        // An open document is being edited: it is not replaced.
        w->context().showMess(DocEditorText::BusyEditing, MessWarning);
        return false;
    }
    return w->openAt(code, day);
}

// The window class of a kind: how its command opens it and, for an editor, how a document is
// opened in it.
struct KindWindow
{
    void (*open)() = nullptr;
    DocumentLinks::Opener openAt;
};

template <class T>
KindWindow editor()
{
    return {&OpenChild<T>, &openDocumentIn<T>};
}

template <class T>
KindWindow list()
{
    return {&OpenChild<T>, nullptr};
}

// Every fact of a kind is in its kind table but its window's class: that is known here alone.
const QMap<DocKind, KindWindow>& kindWindows()
{
    static const QMap<DocKind, KindWindow> windows{
        {DocKind::Order, editor<TFrmOutXiaoshouDdGl>()},
        {DocKind::SalesOut, editor<TfrmOutXiaoshouDeptGl>()},
        {DocKind::SalesReturn, editor<TFrmInXiaoshouDeptGl>()},
        {DocKind::Receipt, editor<TfrmSKxiaoshouDeptGl>()},
        {DocKind::Prepayment, list<TfrmCltYFKGl>()},
    };
    return windows;
}

} // namespace

void OpenDocumentWindow(DocKind kind)
{
    // A kind without a window is a fault of the program.
    const auto w = kindWindows().constFind(kind);
    if (w == kindWindows().cend())
        qFatal("no window for document kind %d", int(kind));
    w->open();
}

void RegisterDocumentEditors()
{
    for (const DocumentKind& k : documentKinds()) {
        const KindWindow w = kindWindows().value(k.kind);
        if (w.openAt)
            DocumentLinks::registerEditor(k.editorClass, w.openAt);
    }
}
