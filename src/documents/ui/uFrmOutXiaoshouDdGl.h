#pragma once

#include "DocumentEditorWindow.h"

// 销售订单管理: the sales orders. Beyond the editor it has 销售出库 (actBill), enabled on a checked
// order: the sales-out window begins a new sales out filled from the order, unsaved.
class TFrmOutXiaoshouDdGl : public DocumentEditorWindow
{
    Q_OBJECT
public:
    // Opened by ShowChildForm with the shell's context; made without one it takes the program's.
    explicit TFrmOutXiaoshouDdGl(const WindowContext& context, QWidget* parent = nullptr);
    explicit TFrmOutXiaoshouDdGl(QWidget* parent = nullptr);

    QAction* actBill; // 销售出库

    // 销售出库 on the shown order: a sales out of what is still outstanding on it (SalesOutFromOrder).
    // False when nothing was begun: no right to the sales-out window, an order not checked, nothing
    // outstanding (said), or the operator kept the sales out being edited there.
    bool makeSalesOut();
};

// Our own question: the sales-out window holds work not saved yet.
inline const QString SalesOutBusyQuestion =
    QStringLiteral("销售出库单窗口中的单据尚未保存，真的要放弃它并按当前订单新建销售出库单吗？");
