#pragma once

#include "DocumentStore.h"
#include "WindowContext.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPushButton;

// The invoice dialog ("发票开票"): date, kind and number of the invoice issued for a sales out or a
// return. The document's code and client are shown, not changed.
class TDLGkpInfoGL : public QDialog
{
    Q_OBJECT
public:
    TDLGkpInfoGL(const WindowContext& context, QWidget* parent = nullptr);

    // Fills the boxes: the current invoice data; today for a date that is invalid or the absent mark.
    void load(const QString& code, const QString& client, const InvoiceInfo& current);
    // What the boxes hold.
    InvoiceInfo collect() const;
    // load, then shown modally: the entered data on 确定, nullopt on 取消.
    std::optional<InvoiceInfo> Ask(const QString& code, const QString& client, const InvoiceInfo& current);

    QGroupBox* GroupBox1;
    QLineEdit* edtCode1;
    QLineEdit* edtClient1;
    QDateEdit* dtpKPdate1;
    QComboBox* cbbKPtype1;
    QLineEdit* edtKPcode1;
    QPushButton* BitBtn1; // 确定
    QPushButton* BitBtn2; // 取消

private:
    WindowContext m_context;
};
