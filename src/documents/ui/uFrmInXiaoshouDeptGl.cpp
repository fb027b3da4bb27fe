#include "uFrmInXiaoshouDeptGl.h"

#include "DocumentDialogs.h"

#include <QAction>
#include <QLineEdit>

TFrmInXiaoshouDeptGl::TFrmInXiaoshouDeptGl(QWidget* parent)
    : DocumentEditorWindow(documentKind(DocKind::SalesReturn), parent)
{
    actBill = onKindCommand(QStringLiteral("actBill"), [this] {
        if (refuseWithoutClient(ReturnNeedsClient))
            return;
        PickReturnLines(this, cbeClient->text().trimmed(), edtOLDcode->text().trimmed(), *this);
    });
}
