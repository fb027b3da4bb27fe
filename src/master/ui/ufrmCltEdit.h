/*
 * Declares the client editor: a TMasterEditor whose public members are its entry widgets and which
 * supplies the four overrides the base declares for clearing, loading and saving a record and for
 * choosing the first field to focus.
 */
#pragma once

#include "Clients.h"
#include "MasterEditor.h"

class QCheckBox;
class QComboBox;
class MoneyEdit;
class QLineEdit;
class QPlainTextEdit;

// The client editor.
class TfrmCltEdit : public TMasterEditor
{
    Q_OBJECT
public:
    TfrmCltEdit(const WindowContext& context, TMasterListWindow* list, QWidget* parent = nullptr);

    QLineEdit* edtcode;
    QLineEdit* edtName;
    QComboBox* cbbtype;
    QLineEdit* edtLinkman;
    QLineEdit* edtphone;
    QLineEdit* edtAddress;
    QLineEdit* edtPostcode;
    QLineEdit* edtFax;
    QLineEdit* edthandphone;
    MoneyEdit* ceBegPrice;
    MoneyEdit* ceCreditLimit; // 0: no limit
    QPlainTextEdit* Mem;
    QCheckBox* cbUseFlag;
    QLineEdit* edtbank;
    QLineEdit* edtAccount;
    QLineEdit* edtRateCode;
    QLineEdit* edthomePage;
    QLineEdit* edtEmail;
    QLineEdit* edtEnrol;

protected:
    void clearFields() override;
    void loadRecord(qint64 id) override;
    QString saveRecord() override;
    QWidget* firstField() const override;

private:
    // Builds a ClientRecord from the widgets' current values; being const, it reads the form
    // without changing it.
    ClientRecord collect() const;
};
