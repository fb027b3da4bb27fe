#pragma once

#include "Pickers.h"
#include "WindowContext.h"

#include <QDialog>

class DataGrid;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTimer;

// The client picker: one enabled client by name.
class TDlgCltXz : public QDialog
{
    Q_OBJECT
public:
    TDlgCltXz(const WindowContext& context, QWidget* parent = nullptr);
    ~TDlgCltXz() override;

    // A type the list is limited to (contained in the client's type); callers empty it first.
    QString TypeFilter;

    // Returns the chosen client's name on OK, the given text otherwise.
    QString PickClient(const QString& text);
    // As PickClient with the name box holding nameKey (the initials typed into a client box), the
    // list showing what it finds.
    QString PickClientBy(const QString& text, const QString& nameKey);
    void RunQuery();

    QComboBox* cbbType;
    QLineEdit* edtCode;
    QLineEdit* edtName;
    QPushButton* BitBtn3; // 查询
    DataGrid* DBGrid1;
    QPushButton* BitBtn4; // 新增单位
    QPushButton* BitBtn1; // 确定
    QPushButton* BitBtn2; // 取消

private:
    WindowContext m_context;

    void newClient();
    QTimer* m_typing; // one query per typing pause, not one per keystroke
};
