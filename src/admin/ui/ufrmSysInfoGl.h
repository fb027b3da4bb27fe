#pragma once

#include "CompanySettings.h"
#include "WindowContext.h"

#include <QDialog>

class QCheckBox;
class QPushButton;
class QSpinBox;

// 软件当前设置: the decimals of quantities, prices and amounts and the two price options. "确定"
// stores them, takes them into the globals and rebuilds the number formats at once.
class TfrmSysInfoGl : public QDialog
{
    Q_OBJECT
public:
    TfrmSysInfoGl(const WindowContext& context, QWidget* parent = nullptr);

    SystemOptions collect() const;
    void btnOkClick();

private:
    WindowContext m_context;
    QSpinBox* rceAmount;
    QSpinBox* rcePrice;
    QSpinBox* rceTotal;
    QCheckBox* CheckBox3;
    QCheckBox* CheckBox4;
    QPushButton* btnOk;
    QPushButton* btnClose;
};
