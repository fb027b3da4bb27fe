#pragma once

#include "DocumentStore.h"

#include <QString>
#include <optional>

class DocumentLineReceiver;
class QWidget;
class WindowContext;

// The dialogs the editors open while editing, made with the editor's context.

// The return picker: the sales outs of clients whose name contains `client` (and whose source
// number contains `oldCode`), their lines offered one by one (单选) or as a whole document (整单);
// each chosen line goes to the receiver. Modal; returns when the picker closes.
void PickReturnLines(const WindowContext& context, QWidget* parent, const QString& client, const QString& oldCode,
                     DocumentLineReceiver& receiver);

// The order picker: the order lines of clients whose name begins with `client`, each offered with
// its outstanding quantity; each chosen line goes to the receiver (a sales out). Modal.
void PickOrderLines(const WindowContext& context, QWidget* parent, const QString& client,
                    DocumentLineReceiver& receiver);

// The invoice dialog ("发票开票") for the document with this code and client, preset with the
// current invoice data (an invalid date: today). The entered data on 确定; nullopt on 取消. mode is
// DocSalesOut or DocSalesReturn: the kind of the calling editor.
std::optional<InvoiceInfo> AskInvoice(const WindowContext& context, QWidget* parent, int mode, const QString& code,
                                      const QString& client, const InvoiceInfo& current);
