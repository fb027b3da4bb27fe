#pragma once

#include "WindowContext.h"

#include <QDialog>

class DataGrid;
class DocumentLineReceiver;
class QLineEdit;
class QPushButton;

// The receipt picker ("销售收款选择"): the sales outs of the receipt's own client (its name, letter
// case aside) that still have a balance, with their amount, what was received against them
// and the balance. A double click (or Enter) on a row hands the whole balance to the receipt being
// edited and takes the row off the list; the picker stays open until 确定 or 取消. 查询 lists again,
// by the beginning of the sales-out code, including the sales outs the receipt already holds.
class TDlgXsdXz : public QDialog
{
    Q_OBJECT
public:
    TDlgXsdXz(const WindowContext& context, QWidget* parent = nullptr);
    ~TDlgXsdXz() override;

    // Lists the balances for this client (as given: the caller trims) without the sales outs the
    // receipt holds, and shows the picker modally; chosen rows go to receiver.
    void PickReceivables(const QString& client, DocumentLineReceiver& receiver);

    // 查询: every sales out with a balance, those on the receipt included.
    void RunQuery();
    // Hands the current row's balance to the receipt; false when the list is empty.
    bool TakeReceivable();

    QLineEdit* edtCGDCode; // 销售单编号: prefix
    QPushButton* BitBtn3;  // 查询
    DataGrid* DBGridEh1;
    QPushButton* BitBtn1; // 确定
    QPushButton* BitBtn2; // 取消

private:
    WindowContext m_context;

    // The list, leaving out the receipt's sales outs or not.
    void open(bool leaveOutTaken);

    DocumentLineReceiver* m_receiver = nullptr;
    QString m_client;
    bool m_leaveOutTaken = true;
};
