#pragma once

#include "CompanySettings.h"
#include "WindowContext.h"

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

// 公司信息: the company's own data in sysInfo. Double-clicking the home page opens it in the
// browser; double-clicking a sound mail address starts a new mail to it.
class TFrmUserInfo : public QDialog
{
    Q_OBJECT
public:
    TFrmUserInfo(const WindowContext& context, QWidget* parent = nullptr);

    void Load();           // from the table ("修改" and on opening)
    void ClearFields();    // 重填
    void SaveClick();      // 保存
    void HomepageDblClick();
    void EmailDblClick();

    CompanyInfo collect() const;

protected:
    bool eventFilter(QObject* obj, QEvent* e) override;

private:
    WindowContext m_context;

    void fill(const CompanyInfo& info);

    QTabWidget* PageControl1;
    QLineEdit* edtCode;
    QLineEdit* edtName;
    QLineEdit* edtManager;
    QLineEdit* edtPhone;
    QLineEdit* edtMovePhone;
    QLineEdit* edtHomepage;
    QLineEdit* edtEmail;
    QLineEdit* edtEnroler;
    QPlainTextEdit* Mem;
    QPushButton* btnClear;
    QPushButton* btnReload;
    QPushButton* btnSave;
    QPushButton* btnClose;
};
