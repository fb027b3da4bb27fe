/*
 * Company information dialog with nine fields for the one sysInfo row. The row is loaded through
 * CompanySettings when the dialog opens and again on 修改. Saving sends the raw texts,
 * CompanySettings trims them, and the trimmed result goes into AppState through setCompany, while
 * the fields keep what was typed. An event filter on the home page and e-mail fields turns a
 * double-click into opening the address built by HomePageUrl or MailUrl.
 */
#include "uFrmUserInfo.h"

#include "AppState.h"
#include "DataDm.h"
#include "FormKeys.h"
#include "MasterEditor.h"
#include "Messages.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Gives the new line edit the object name it is later found by.
QLineEdit* makeEdit(const char* name)
{
    auto* e = new QLineEdit;
    e->setObjectName(QLatin1String(name));
    return e;
}

} // namespace

TFrmUserInfo::TFrmUserInfo(const WindowContext& context, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_context(context)
{
    setObjectName(QStringLiteral("FrmUserInfo"));
    setWindowTitle(QStringLiteral("公司信息"));

    edtCode = makeEdit("edtCode");
    edtName = makeEdit("edtName");
    edtManager = makeEdit("edtManager");
    edtPhone = makeEdit("edtPhone");
    edtMovePhone = makeEdit("edtMovePhone");
    edtHomepage = makeEdit("edtHomepage");
    edtHomepage->setToolTip(QStringLiteral("双击打开主页"));
    edtEmail = makeEdit("edtEmail");
    edtEmail->setToolTip(QStringLiteral("双击发送邮件"));
    edtEnroler = makeEdit("edtEnroler");
    Mem = new QPlainTextEdit;
    Mem->setObjectName(QStringLiteral("Mem"));
    // The address (F_Name) keeps no limit here: its column's length of 10 is too short to enforce.
    LimitToColumns("sysInfo", {{edtCode, "F_Code"}, {edtManager, "F_Manager"}, {edtPhone, "F_Phone"},
                               {edtMovePhone, "F_HandPhone"}, {edtHomepage, "F_Homepage"}, {edtEmail, "F_Email"},
                               {edtEnroler, "F_Enroler"}, {Mem, "F_Mem"}});

    // The first tab holds the contact fields; the second holds the legal representative and the
    // company profile.
    auto* main = new QWidget;
    main->setObjectName(QStringLiteral("TabSheet1"));
    auto* f1 = new QFormLayout(main);
    f1->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    f1->addRow(QStringLiteral("公司名称："), edtCode);
    f1->addRow(QStringLiteral("联系地址："), edtName);
    f1->addRow(QStringLiteral("负责人："), edtManager);
    f1->addRow(QStringLiteral("联系电话："), edtPhone);
    f1->addRow(QStringLiteral("传真："), edtMovePhone);
    f1->addRow(QStringLiteral("主页："), edtHomepage);
    f1->addRow(QStringLiteral("电子邮箱："), edtEmail);

    auto* other = new QWidget;
    other->setObjectName(QStringLiteral("TabSheet2"));
    auto* f2 = new QFormLayout(other);
    f2->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    f2->addRow(QStringLiteral("注册法人："), edtEnroler);
    f2->addRow(QStringLiteral("公司简介："), Mem);

    PageControl1 = new QTabWidget;
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->addTab(main, QStringLiteral("主要资料"));
    PageControl1->addTab(other, QStringLiteral("其他资料"));

    btnClear = new QPushButton(QStringLiteral("重填"));
    btnClear->setObjectName(QStringLiteral("btnClear"));
    btnReload = new QPushButton(QStringLiteral("修改"));
    btnReload->setObjectName(QStringLiteral("btnReload"));
    btnSave = new QPushButton(QStringLiteral("保存"));
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnClose = new QPushButton(QStringLiteral("关闭"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {btnClear, btnReload, btnSave, btnClose}) {
        // Auto-default is off on every button, so none of them becomes the default button when it
        // takes focus.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(buttons);
    resize(460, 360);

    connect(btnClear, &QPushButton::clicked, this, &TFrmUserInfo::ClearFields);
    connect(btnReload, &QPushButton::clicked, this, &TFrmUserInfo::Load);
    connect(btnSave, &QPushButton::clicked, this, &TFrmUserInfo::SaveClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // These two filters are what make the double-click actions work; eventFilter checks for
    // exactly these two objects.
    edtHomepage->installEventFilter(this);
    edtEmail->installEventFilter(this);
    InstallEnterNavigation(this);
    // The row is loaded at once, so the dialog opens on the stored values. A failed read shows the
    // error and leaves the fields empty.
    Load();
}

void TFrmUserInfo::fill(const CompanyInfo& i)
{
    edtCode->setText(i.code);
    edtName->setText(i.name);
    edtManager->setText(i.manager);
    edtPhone->setText(i.phone);
    edtMovePhone->setText(i.handPhone);
    edtHomepage->setText(i.homepage);
    edtEmail->setText(i.email);
    edtEnroler->setText(i.enroler);
    Mem->setPlainText(i.mem);
}

CompanyInfo TFrmUserInfo::collect() const
{
    // Field order matches CompanyInfo's members: edtMovePhone feeds handPhone, and Mem feeds mem.
    return {edtCode->text(),     edtName->text(),     edtManager->text(), edtPhone->text(),     edtMovePhone->text(),
            edtHomepage->text(), edtEmail->text(),    edtEnroler->text(), Mem->toPlainText()};
}

// This is also the slot of btnReload, where it discards unsaved edits and shows the row as stored.
void TFrmUserInfo::Load()
{
    CompanyInfo info;
    QString error;
    if (CompanySettings::LoadCompanyInfo(m_context.db(), &info, &error))
        fill(info);
    else
        m_context.showMess(error, MessError);
}

// Only the fields are emptied; nothing is written until 保存.
void TFrmUserInfo::ClearFields()
{
    fill(CompanyInfo());
}

void TFrmUserInfo::SaveClick()
{
    CompanyInfo stored;
    QString error;
    // On failure AppState keeps its previous company and the fields keep their text.
    if (!CompanySettings::SaveCompanyInfo(m_context.db(), collect(), &stored, &error)) {
        m_context.showMess(error, MessError);
        return;
    }
    // The trimmed values go into AppState, while the fields still show the text as typed.
    m_context.state().setCompany(stored);
    m_context.showMess(CompanyText::InfoSaved, MessInfo);
}

void TFrmUserInfo::HomepageDblClick()
{
    const QString url = CompanySettings::HomePageUrl(edtHomepage->text());
    if (!url.isEmpty())
        m_context.messages().openUrl(url);
}

void TFrmUserInfo::EmailDblClick()
{
    // A text that fails IsMailAddress opens nothing and shows no message.
    const QString url = CompanySettings::MailUrl(edtEmail->text());
    if (!url.isEmpty())
        m_context.messages().openUrl(url);
}

bool TFrmUserInfo::eventFilter(QObject* obj, QEvent* e)
{
    // Only double-clicks on the two filtered fields act here. Every event, handled or not, is then
    // passed on to QDialog's own filter.
    if (e->type() == QEvent::MouseButtonDblClick) {
        if (obj == edtHomepage)
            HomepageDblClick();
        else if (obj == edtEmail)
            EmailDblClick();
    }
    return QDialog::eventFilter(obj, e);
}
