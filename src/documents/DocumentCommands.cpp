/*
 * Opens the sales document windows for the main window's commands. It also registers, for four
 * document kinds, a function that opens a given document in that kind's editor. Each opener shows
 * the editor's child window and refuses while that window is editing. Otherwise it asks the window
 * to find the code on the given day.
 */
#include "DocumentCommands.h"

#include "DocumentLinks.h"
#include "Messages.h"
#include "ShowMess.h"
#include "ShowChildForm.h"
#include "uFrmInXiaoshouDeptGl.h"
#include "uFrmOutXiaoshouDdGl.h"
#include "ufrmCltYFKGl.h"
#include "ufrmOutXiaoshouDeptGl.h"
#include "ufrmSKxiaoshouDeptGl.h"

namespace {
template <class T>
bool openDocumentIn(QWidget* owner, const QString& code, const QDate& day)
{
    T* w = ShowChildForm<T>(owner);
    // Switching the window to another document would throw away the unsaved edits, so the opener
    // returns false instead.
    if (!w->isBrowsing()) {
        // An open document is being edited: it is not replaced.
        ShowMess(DocEditorText::BusyEditing, MessWarning);
        return false;
    }
    return w->openAt(code, day);
}
} // namespace

void OpenSalesOrders()
{
    ShowChildForm<TFrmOutXiaoshouDdGl>();
}

void OpenSalesOut()
{
    ShowChildForm<TfrmOutXiaoshouDeptGl>();
}

void OpenSalesReturn()
{
    ShowChildForm<TFrmInXiaoshouDeptGl>();
}

void OpenReceipts()
{
    ShowChildForm<TfrmSKxiaoshouDeptGl>();
}

void OpenPrepayments()
{
    ShowChildForm<TfrmCltYFKGl>();
}

void RegisterDocumentEditors()
{
    // Each opener is keyed by its kind's editorClass; the prepayment list gets no opener here.
    DocumentLinks::registerEditor(documentKind(DocKind::Order).editorClass, &openDocumentIn<TFrmOutXiaoshouDdGl>);
    DocumentLinks::registerEditor(documentKind(DocKind::SalesOut).editorClass, &openDocumentIn<TfrmOutXiaoshouDeptGl>);
    DocumentLinks::registerEditor(documentKind(DocKind::SalesReturn).editorClass, &openDocumentIn<TFrmInXiaoshouDeptGl>);
    DocumentLinks::registerEditor(documentKind(DocKind::Receipt).editorClass, &openDocumentIn<TfrmSKxiaoshouDeptGl>);
}
