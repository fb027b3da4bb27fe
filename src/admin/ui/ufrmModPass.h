#pragma once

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
    explicit TfrmModPass(QWidget* parent = nullptr);

    void btnOkClick();

private:
    QLabel* lblOper;
    QLineEdit* edtOldPass;
    QLineEdit* edtNewPass;
    QLineEdit* edtAdjustPass;
    QPushButton* btnOk;
    QPushButton* btnCancel;
};
