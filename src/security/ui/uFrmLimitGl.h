#pragma once

#include "OperatorAdmin.h"
#include "WindowContext.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

// The editor of one operator (kind 1) or one role with its permissions (kind 2). Saving a new row
// keeps the editor open with empty fields for the next one; saving an existing row closes it.
class TFrmLimitGl : public QDialog
{
    Q_OBJECT
public:
    TFrmLimitGl(const WindowContext& context, QWidget* parent = nullptr);

    // Modal entries: the trimmed code after "保存" closed the editor, else an empty text.
    QString EditOperator(const QString& code, bool existing);
    QString EditRole(const QString& code, bool existing);

    // Fill the editor without showing it (the entries above, and tests).
    void prepareOperator(const QString& code, bool existing);
    void prepareRole(const QString& code, bool existing);

    int kind() const { return m_kind; }
    QString savedCode() const { return m_savedCode; }

    void BitBtn1Click(); // 保存

Q_SIGNALS:
    // A row was written: the list behind the editor reloads.
    void saved();

private:
    WindowContext m_context;

    void clearOperatorFields();
    void clearRoleFields();
    void setCodeReadOnly(QLineEdit* edit, bool readOnly);
    void setAllTicks(bool on);
    QStringList tickedCodes() const;
    void focusField(const QString& name);

    int m_kind = 0;
    bool m_existing = false;
    QString m_code;
    QString m_savedCode;

    QTabWidget* PageControl1;
    QWidget* TabSheet1;
    QWidget* TabSheet2;
    QWidget* TabSheet3;
    QLineEdit* edtCode;
    QLineEdit* edtName;
    QLineEdit* edtPassWord;
    QComboBox* cbbPart;
    QPlainTextEdit* Mem1;
    QCheckBox* CheckBox1;
    QCheckBox* CheckBox2;
    QCheckBox* CheckBox3;
    QCheckBox* CheckBox4;
    QCheckBox* CheckBox5;
    QCheckBox* CheckBox6;
    QLineEdit* edtPartCode;
    QLineEdit* edtPartName;
    QPlainTextEdit* Mem2;
    QListWidget* clbPartLimit;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
};
