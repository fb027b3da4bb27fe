#include "uFrmOutXiaoshouDdGl.h"

#include "WindowContext.h"
#include "AppState.h"
#include "DataDm.h"
#include "OrderQuantities.h"
#include "Messages.h"
#include "Permissions.h"
#include "ShowChildForm.h"
#include "ufrmOutXiaoshouDeptGl.h"

TFrmOutXiaoshouDdGl::TFrmOutXiaoshouDdGl(QWidget* parent) : TFrmOutXiaoshouDdGl(WindowContext::session(), parent)
{
}

TFrmOutXiaoshouDdGl::TFrmOutXiaoshouDdGl(const WindowContext& context, QWidget* parent)
    : DocumentEditorWindow(context, documentKind(DocKind::Order), parent)
{
    actBill = onKindCommand(QStringLiteral("actBill"), [this] { makeSalesOut(); });
}

bool TFrmOutXiaoshouDdGl::makeSalesOut()
{
    if (!isBrowsing() || !isChecked())
        return false;
    // Without the right to the sales-out window nothing happens, as its menu command is not there.
    if (!context().limits().showsAction(documentKind(DocKind::SalesOut).window.action))
        return false;
    // What is still outstanding on the order, as stored now.
    const SalesOutDraft draft = SalesOutFromOrder(context().db(), CurrentCode());
    if (!draft.sale) {
        context().showMess(draft.failed ? DataDmText::OperFailed : draft.message,
                           draft.failed ? MessError : MessWarning);
        return false;
    }
    auto* out = ShowChildForm<TfrmOutXiaoshouDeptGl>(this);
    // Typed work is never dropped without asking.
    if (!out->isBrowsing() && context().showMess(SalesOutBusyQuestion, MessQuestion) != AnswerYes)
        return false;
    return out->beginNewFrom(*draft.sale);
}
