#pragma once

#include "WindowContext.h"

#include <QDialog>

class DataGrid;
class DocumentLineReceiver;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;

// The order picker: the order lines of the sales out's own client (its name, letter case aside),
// each with its ordered, delivered, returned and outstanding quantity, the lines the sales out
// already took left out. A double click (or Enter) on a row hands its outstanding quantity, at the
// order's price and factor, to the sales out being edited and takes the row off the list; the picker
// stays open until 确定 or 关闭.
class TDlgXsddXz : public QDialog
{
    Q_OBJECT
public:
    TDlgXsddXz(const WindowContext& context, QWidget* parent = nullptr);
    ~TDlgXsddXz() override;

    // Lists the lines for this client (as given: the caller trims) and shows the picker modally;
    // chosen lines go to receiver.
    void PickOrderLines(const QString& client, DocumentLineReceiver& receiver);

    // The list with the filters and tick boxes as they are now (查询).
    void RunQuery();
    // Hands the current row to the sales out; false when the list is empty.
    bool TakeOrderLine();

    QLineEdit* edtCode;  // 货品编码: prefix
    QLineEdit* edtName;  // 货品名称: contained
    QLineEdit* edttype;  // 货品类型: a category and those below it, chosen with sbType
    QToolButton* sbType;
    QLineEdit* edtJHcode; // 计划单号: contained
    QCheckBox* CheckBox3; // 大于零
    QCheckBox* CheckBox1; // 等于零
    QCheckBox* CheckBox2; // 小于零
    QPushButton* BitBtn3; // 查询
    DataGrid* DBGridEh1;
    QLabel* Label1;       // the count
    QPushButton* BitBtn1; // 确定
    QPushButton* BitBtn2; // 关闭

private:
    WindowContext m_context;

    void pickCategory();

    DocumentLineReceiver* m_receiver = nullptr;
    QString m_client;
    QTimer* m_typing;
};
