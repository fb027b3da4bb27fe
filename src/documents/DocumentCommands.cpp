#include "DocumentCommands.h"

#include "DocumentLinks.h"
#include "Messages.h"
#include "ShowChildForm.h"
#include "uFrmInXiaoshouDeptGl.h"
#include "ufrmOutXiaoshouDeptGl.h"

namespace {
template <class T>
bool openDocumentIn(QWidget* owner, const QString& code, const QDate& day)
{
    T* w = ShowChildForm<T>(owner);
    if (!w->isBrowsing()) {
        // An open document is being edited: it is not replaced.
        ShowMess(DocEditorText::BusyEditing, MessWarning);
        return false;
    }
    return w->openAt(code, day);
}
} // namespace

void OpenSalesOut()
{
    ShowChildForm<TfrmOutXiaoshouDeptGl>();
}

void OpenSalesReturn()
{
    ShowChildForm<TFrmInXiaoshouDeptGl>();
}

void RegisterDocumentEditors()
{
    DocumentLinks::registerEditor(documentKind(DocKind::SalesOut).editorClass, &openDocumentIn<TfrmOutXiaoshouDeptGl>);
    DocumentLinks::registerEditor(documentKind(DocKind::SalesReturn).editorClass, &openDocumentIn<TFrmInXiaoshouDeptGl>);
}
