#pragma once

#include "DocumentEditorWindow.h"

// 销售出库管理: the sales-out documents. Beyond the editor it has 销售订单 (taking the open lines
// of a client's orders, F11) and 销售开票.
class TfrmOutXiaoshouDeptGl : public DocumentEditorWindow
{
    Q_OBJECT
public:
    // Opened by ShowChildForm with the shell's context; made without one it takes the program's.
    explicit TfrmOutXiaoshouDeptGl(const WindowContext& context, QWidget* parent = nullptr);
    explicit TfrmOutXiaoshouDeptGl(QWidget* parent = nullptr);

    QAction* actXsd; // 销售订单
};

inline const QString OrderPickerNeedsClient = QStringLiteral("购货客户不能为空，请选择！");
