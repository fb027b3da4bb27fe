#include "ufrmOutXiaoshouDeptGl.h"

#include "Messages.h"

#include <QAction>

TfrmOutXiaoshouDeptGl::TfrmOutXiaoshouDeptGl(QWidget* parent)
    : DocumentEditorWindow(documentKind(DocKind::SalesOut), parent)
{
    actXsd = addLineCommand(QStringLiteral("actXsd"), QStringLiteral("销售订单"), QKeySequence(Qt::Key_F11));
    // The order picker comes with the order window.
    connect(actXsd, &QAction::triggered, this, [] { ShowMess(QStringLiteral("尚未开放"), MessInfo); });
}
