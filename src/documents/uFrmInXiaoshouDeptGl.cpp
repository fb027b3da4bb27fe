/*
 * The sales-return editor: the kind's editor window plus one line command, 销售退货. It opens the
 * return picker for the trimmed client and source number, and refuses while the client box is
 * blank.
 */
#include "uFrmInXiaoshouDeptGl.h"

#include "DocumentDialogs.h"

#include <QAction>
#include <QLineEdit>

TFrmInXiaoshouDeptGl::TFrmInXiaoshouDeptGl(QWidget* parent)
    : DocumentEditorWindow(documentKind(DocKind::SalesReturn), parent)
{
    actBill = addLineCommand(QStringLiteral("actBill"), QStringLiteral("销售退货"), QKeySequence());
    connect(actBill, &QAction::triggered, this, [this] {
        if (refuseWithoutClient(ReturnNeedsClient))
            return;
        PickReturnLines(this, cbeClient->text().trimmed(), edtOLDcode->text().trimmed(), *this);
    });
}
