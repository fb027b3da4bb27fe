#pragma once

#include "DocumentEditorWindow.h"

// 销售收款管理: the receipts. Their lines name the sales outs they settle; 增行 (Button1) and the
// button of the sales-out code cells open the receipt picker, F9 appends an empty line.
class TfrmSKxiaoshouDeptGl : public DocumentEditorWindow
{
    Q_OBJECT
public:
    // Opened by ShowChildForm with the shell's context; made without one it takes the program's.
    explicit TfrmSKxiaoshouDeptGl(const WindowContext& context, QWidget* parent = nullptr);
    explicit TfrmSKxiaoshouDeptGl(QWidget* parent = nullptr);

    QAction* Button1; // 增行: the receipt picker

protected:
    void pickLines() override;
};

inline const QString ReceiptPickerNeedsClient = QStringLiteral("购货客户不能为空，请选择！");
