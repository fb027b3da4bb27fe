#pragma once

#include "MasterListWindow.h"

// The employee list.
class TfrmEmpMan : public TMasterListWindow
{
    Q_OBJECT
public:
    // Opened by ShowChildForm with the shell's context; made without one it takes the program's.
    explicit TfrmEmpMan(const WindowContext& context, QWidget* parent = nullptr);
    explicit TfrmEmpMan(QWidget* parent = nullptr);
    ~TfrmEmpMan() override;

protected:
    void openEditor(int mode) override;
    QString deleteQuestion() const override;
    QString printTitle() const override { return QStringLiteral("员工资料列表"); }
};
