/*
 * Builds the receipt editor; its Button1 command and the pickLines override both open the
 * receivables picker for the chosen client.
 */
#include "ufrmSKxiaoshouDeptGl.h"

#include "uDlgXsdXz.h"

#include <QLineEdit>

TfrmSKxiaoshouDeptGl::TfrmSKxiaoshouDeptGl(QWidget* parent) : TfrmSKxiaoshouDeptGl(WindowContext::session(), parent)
{
}

TfrmSKxiaoshouDeptGl::TfrmSKxiaoshouDeptGl(const WindowContext& context, QWidget* parent)
    : DocumentEditorWindow(context, documentKind(DocKind::Receipt), parent)
{
    Button1 = onKindCommand(QStringLiteral("Button1"), [this] { pickLines(); });
}

void TfrmSKxiaoshouDeptGl::pickLines()
{
    // The checks run in this order and stop at the first refusal: browsing, then no client, then a
    // checked document.
    if (isBrowsing() || refuseWithoutClient(ReceiptPickerNeedsClient) || refuseIfChecked())
        return;
    TDlgXsdXz picker(context(), this);
    picker.PickReceivables(cbeClient->text().trimmed(), *this);
}
