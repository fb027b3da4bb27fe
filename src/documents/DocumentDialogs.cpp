#include "DocumentDialogs.h"

#include "uDLGkpInfoGL.h"
#include "uDLGxsthXZ.h"

void PickReturnLines(QWidget* parent, const QString& client, const QString& oldCode, DocumentLineReceiver& receiver)
{
    TDLGxsthXZ picker(parent);
    picker.PickLines(client, oldCode, receiver);
}

std::optional<InvoiceInfo> AskInvoice(QWidget* parent, int mode, const QString& code, const QString& client,
                                      const InvoiceInfo& current)
{
    // The mode names the calling editor's kind; both kinds enter the same data.
    Q_UNUSED(mode);
    TDLGkpInfoGL dialog(parent);
    return dialog.Ask(code, client, current);
}
