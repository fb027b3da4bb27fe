#pragma once

#include "DocumentEditorWindow.h"

// 销售退货管理: the sales returns. Beyond the editor it has 销售退货 (taking lines of the client's
// sales outs through the return picker) and 销售开票.
class TFrmInXiaoshouDeptGl : public DocumentEditorWindow
{
    Q_OBJECT
public:
    // Opened by ShowChildForm with the shell's context; made without one it takes the program's.
    explicit TFrmInXiaoshouDeptGl(const WindowContext& context, QWidget* parent = nullptr);
    explicit TFrmInXiaoshouDeptGl(QWidget* parent = nullptr);

    QAction* actBill; // 销售退货
};

inline const QString ReturnNeedsClient = QStringLiteral("客户不能为空，请选择！");
