#include "ufrmOutXiaoshouDeptGl.h"

#include "DocumentDialogs.h"

#include <QAction>
#include <QLineEdit>

TfrmOutXiaoshouDeptGl::TfrmOutXiaoshouDeptGl(QWidget* parent)
    : DocumentEditorWindow(documentKind(DocKind::SalesOut), parent)
{
    actXsd = onKindCommand(QStringLiteral("actXsd"), [this] {
        if (refuseWithoutClient(OrderPickerNeedsClient) || refuseIfChecked())
            return;
        PickOrderLines(this, cbeClient->text().trimmed(), *this);
    });
}
