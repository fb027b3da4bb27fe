#pragma once

#include <QDialog>

class QLineEdit;

// 批量修改当前列: one value for the selected rows of a column.
class TDLGeditCurList : public QDialog
{
    Q_OBJECT
public:
    explicit TDLGeditCurList(QWidget* parent = nullptr);
    QLineEdit* edtCurValue;
};

// The typed text on 确定, an empty text on 取消.
QString AskColumnValue(QWidget* parent);
