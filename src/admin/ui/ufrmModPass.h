#pragma once

#include "WindowContext.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// 更改密码: the current operator's own password. Both buttons close the window after their work,
// whatever the outcome.
class TfrmModPass : public QDialog
{
    Q_OBJECT
public:
    TfrmModPass(const WindowContext& context, QWidget* parent = nullptr);

    void btnOkClick();

private:
    WindowContext m_context;
    QLabel* lblOper;
    QLineEdit* edtOldPass;
    QLineEdit* edtNewPass;
    QLineEdit* edtAdjustPass;
    QPushButton* btnOk;
    QPushButton* btnCancel;
};
