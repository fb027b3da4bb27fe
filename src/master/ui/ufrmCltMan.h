#pragma once

#include "MasterListWindow.h"

// The client list: opens filled; prints through its report template, which "设置" opens in the
// designer; exports to Excel.
class TfrmCltMan : public TMasterListWindow
{
    Q_OBJECT
public:
    // Opened by ShowChildForm with the shell's context; made without one it takes the program's.
    explicit TfrmCltMan(const WindowContext& context, QWidget* parent = nullptr);
    explicit TfrmCltMan(QWidget* parent = nullptr);
    ~TfrmCltMan() override;

    QToolButton* tbset;

protected:
    void openEditor(int mode) override;
    QString deleteQuestion() const override;
    void printList() override;
};
