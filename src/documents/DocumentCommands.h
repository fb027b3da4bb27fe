#pragma once

// The main window's commands of the sales documents, and the editors other windows open documents
// in (DocumentLinks).
void OpenSalesOrders(); // "销售订单管理": the order window (MDI child, one instance)
void OpenSalesOut();    // "销售出货管理": the sales-out window
void OpenSalesReturn(); // "销售退货管理": the returns window
void OpenReceipts();    // "销售收款管理": the receipt window
void OpenPrepayments(); // "客户预付管理": the prepayment list
// Registers the editors under their class names: the opener shows the window, sets the list day
// and shows the document.
void RegisterDocumentEditors();
