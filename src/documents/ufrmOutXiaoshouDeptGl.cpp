#include "ufrmOutXiaoshouDeptGl.h"

#include "Messages.h"

#include <QAction>

TfrmOutXiaoshouDeptGl::TfrmOutXiaoshouDeptGl(QWidget* parent)
    : DocumentEditorWindow(documentKind(DocKind::SalesOut), parent)
{
    // The order picker comes with the order window.
    actXsd = onKindCommand(QStringLiteral("actXsd"), [] { ShowMess(QStringLiteral("尚未开放"), MessInfo); });
}
