#include "uFrmOutXiaoshouDdGl.h"

#include "AppState.h"
#include "Messages.h"
#include "Permissions.h"
#include "ShowChildForm.h"
#include "ufrmOutXiaoshouDeptGl.h"

namespace {

// The sales out a checked order begins: its lines with the order's code, its client, source number
// and salesman.
Document salesOutFrom(const Document& order)
{
    Document out;
    out.header.client = order.header.client;
    out.header.oldCode = order.header.oldCode;
    out.header.empName = order.header.empName;
    for (DocumentLine l : order.lines) {
        l.id = -1;
        l.jhCode = order.header.code.trimmed();
        out.lines << l;
    }
    return out;
}

} // namespace

TFrmOutXiaoshouDdGl::TFrmOutXiaoshouDdGl(QWidget* parent) : DocumentEditorWindow(documentKind(DocKind::Order), parent)
{
    actBill = onKindCommand(QStringLiteral("actBill"), [this] { makeSalesOut(); });
}

bool TFrmOutXiaoshouDdGl::makeSalesOut()
{
    if (!isBrowsing() || !isChecked())
        return false;
    // Without the right to the sales-out window nothing happens, as its menu command is not there.
    const AppState& s = appState();
    if (!LimitsForOperator(s.CurOperCode, s.CurPartCode).showsAction(QStringLiteral("Action302")))
        return false;
    const Document order = session().document();
    auto* out = ShowChildForm<TfrmOutXiaoshouDeptGl>(this);
    // Typed work is never dropped without asking.
    if (!out->isBrowsing() && ShowMess(SalesOutBusyQuestion, MessQuestion) != AnswerYes)
        return false;
    return out->beginNewFrom(salesOutFrom(order));
}
