/*
 * Sales-return editor window whose actBill command, once a client is chosen, opens the return
 * picker for that client and the trimmed old code, and adds the chosen lines to this window.
 */
#include "uFrmInXiaoshouDeptGl.h"

#include "DocumentDialogs.h"

#include <QAction>
#include <QLineEdit>

TFrmInXiaoshouDeptGl::TFrmInXiaoshouDeptGl(QWidget* parent) : TFrmInXiaoshouDeptGl(WindowContext::session(), parent)
{
}

TFrmInXiaoshouDeptGl::TFrmInXiaoshouDeptGl(const WindowContext& windowContext, QWidget* parent)
    : DocumentEditorWindow(windowContext, documentKind(DocKind::SalesReturn), parent)
{
    actBill = onKindCommand(QStringLiteral("actBill"), [this] {
        if (refuseWithoutClient(ReturnNeedsClient))
            return;
        PickReturnLines(context(), this, cbeClient->text().trimmed(), edtOLDcode->text().trimmed(), *this);
    });
}
