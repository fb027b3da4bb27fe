#include "ufrmSKxiaoshouDeptGl.h"

#include "uDlgXsdXz.h"

#include <QLineEdit>

TfrmSKxiaoshouDeptGl::TfrmSKxiaoshouDeptGl(QWidget* parent)
    : DocumentEditorWindow(documentKind(DocKind::Receipt), parent)
{
    Button1 = onKindCommand(QStringLiteral("Button1"), [this] { pickLines(); });
}

void TfrmSKxiaoshouDeptGl::pickLines()
{
    if (isBrowsing() || refuseWithoutClient(ReceiptPickerNeedsClient) || refuseIfChecked())
        return;
    TDlgXsdXz picker(this);
    picker.PickReceivables(cbeClient->text().trimmed(), *this);
}
