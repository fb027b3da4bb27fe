#pragma once

// The main window's commands of the sales documents, and the editors other windows open documents
// in (DocumentLinks).
void OpenSalesOut();    // "销售出货管理": the sales-out window (MDI child, one instance)
void OpenSalesReturn(); // "销售退货管理": the returns window
// Registers the sales-out and returns editors under their class names: the opener shows the
// window, sets the list day and shows the document.
void RegisterDocumentEditors();
