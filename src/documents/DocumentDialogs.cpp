#include "DocumentDialogs.h"

#include "Messages.h"

// Until the dialogs are built, both commands say so.

void PickReturnLines(QWidget*, const QString&, const QString&, DocumentLineReceiver&)
{
    ShowMess(QStringLiteral("尚未开放"), MessInfo);
}

std::optional<InvoiceInfo> AskInvoice(QWidget*, int, const QString&, const QString&, const InvoiceInfo&)
{
    ShowMess(QStringLiteral("尚未开放"), MessInfo);
    return std::nullopt;
}
