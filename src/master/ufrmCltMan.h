#pragma once

#include "MasterListWindow.h"

// The client list: opens filled; prints through its report template, which "设置" opens in the
// designer; exports to Excel.
class TfrmCltMan : public TMasterListWindow
{
    Q_OBJECT
public:
    explicit TfrmCltMan(QWidget* parent = nullptr);
    ~TfrmCltMan() override;

    QToolButton* tbset;

protected:
    void openEditor(int mode) override;
    QString deleteQuestion() const override;
    void printList() override;
};
