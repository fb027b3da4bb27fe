#pragma once

#include "MasterListWindow.h"

class CheckedDateEdit;

// 客户预付款管理: the prepayments with the receipts among them (drawn red), by one of five search
// kinds and a period of 发生日期. New and changed prepayments go through TfrmCltYFKedit; 修改 or a
// double click on a receipt row shows that receipt in the receipt window, and 删除 refuses it there:
// a receipt is changed and deleted, header and lines together, in its own window.
class TfrmCltYFKGl : public TMasterListWindow
{
    Q_OBJECT
public:
    // Opened by ShowChildForm with the shell's context; made without one it takes the program's.
    explicit TfrmCltYFKGl(const WindowContext& context, QWidget* parent = nullptr);
    explicit TfrmCltYFKGl(QWidget* parent = nullptr);
    ~TfrmCltYFKGl() override;

    // The current row is a receipt.
    bool isReceiptRow() const;

    CheckedDateEdit* dtpFromDate;
    CheckedDateEdit* dtpToDate;

protected:
    void openEditor(int mode) override;
    QString deleteQuestion() const override;
    QString deleteRefusal() const override;
    // A prepayment is deleted as the context's operator; a receipt row is never touched.
    bool removeRecord(qint64 id, QString* error) override;
    QString printTitle() const override;
    bool isRedRow(int row) const override;
    Sql listQuery(const MasterListFilter& filter) const override;

private:
    void openReceipt();
};
