/*
 * Thin wrappers that build each editing dialog on the stack with the editor's context and parent,
 * then run it: the return picker, the order picker and the invoice dialog. Each dialog is
 * destroyed when its call returns.
 */
#include "DocumentDialogs.h"

#include "uDLGkpInfoGL.h"
#include "uDLGxsthXZ.h"
#include "uDlgXsddXz.h"

void PickReturnLines(const WindowContext& context, QWidget* parent, const QString& client, const QString& oldCode,
                     DocumentLineReceiver& receiver)
{
    TDLGxsthXZ picker(context, parent);
    picker.PickLines(client, oldCode, receiver);
}

void PickOrderLines(const WindowContext& context, QWidget* parent, const QString& client,
                    DocumentLineReceiver& receiver)
{
    TDlgXsddXz picker(context, parent);
    picker.PickOrderLines(client, receiver);
}

std::optional<InvoiceInfo> AskInvoice(const WindowContext& context, QWidget* parent, int mode, const QString& code,
                                      const QString& client, const InvoiceInfo& current)
{
    // The mode names the calling editor's kind; both kinds enter the same data.
    Q_UNUSED(mode);
    TDLGkpInfoGL dialog(context, parent);
    return dialog.Ask(code, client, current);
}
