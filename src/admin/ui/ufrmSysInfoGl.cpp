/*
 * Edits the system options: three decimal counts and two mutually exclusive price options, loaded
 * from the application state when the dialog is built. "确定" gathers the controls into a
 * SystemOptions and asks CompanySettings::SaveOptions to store it. Only on success are the stored
 * values written back into the state, success reported and the dialog closed. On failure the error
 * is shown and the dialog stays open with the user's entries. "关闭" rejects without storing.
 */
#include "ufrmSysInfoGl.h"

#include "AppState.h"
#include "DataDm.h"
#include "FormKeys.h"
#include "Messages.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TfrmSysInfoGl::TfrmSysInfoGl(const WindowContext& context, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_context(context)
{
    setObjectName(QStringLiteral("frmSysInfoGl"));
    setWindowTitle(QStringLiteral("软件当前设置"));

    auto* decimals = new QGroupBox(QStringLiteral("保留小数点位数"));
    decimals->setObjectName(QStringLiteral("GroupBox1"));
    auto* f = new QFormLayout(decimals);
    rceAmount = new QSpinBox;
    rceAmount->setObjectName(QStringLiteral("rceAmount"));
    rcePrice = new QSpinBox;
    rcePrice->setObjectName(QStringLiteral("rcePrice"));
    rceTotal = new QSpinBox;
    rceTotal->setObjectName(QStringLiteral("rceTotal"));
    for (QSpinBox* s : {rceAmount, rcePrice, rceTotal})
        s->setRange(0, CompanySettings::MaxDecimals);
    f->addRow(QStringLiteral("数量："), rceAmount);
    f->addRow(QStringLiteral("单价："), rcePrice);
    f->addRow(QStringLiteral("金额："), rceTotal);

    auto* prices = new QGroupBox(QStringLiteral("单价选项"));
    prices->setObjectName(QStringLiteral("GroupBox2"));
    CheckBox3 = new QCheckBox(QStringLiteral("显示上次单价"));
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
    CheckBox4 = new QCheckBox(QStringLiteral("显示上次本客户单价"));
    CheckBox4->setObjectName(QStringLiteral("CheckBox4"));
    auto* pv = new QVBoxLayout(prices);
    pv->addWidget(CheckBox3);
    pv->addWidget(CheckBox4);
    // Ticking one unticks the other; both may be unticked.
    connect(CheckBox3, &QCheckBox::toggled, this, [this](bool on) { if (on) CheckBox4->setChecked(false); });
    connect(CheckBox4, &QCheckBox::toggled, this, [this](bool on) { if (on) CheckBox3->setChecked(false); });

    btnOk = new QPushButton(QStringLiteral("确定"));
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnClose = new QPushButton(QStringLiteral("关闭"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {btnOk, btnClose}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(decimals);
    layout->addWidget(prices);
    layout->addLayout(buttons);

    connect(btnOk, &QPushButton::clicked, this, &TfrmSysInfoGl::btnOkClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    // The controls are filled after the toggle connections exist. If the state has both price
    // options set, ticking CheckBox4 unticks CheckBox3, so only the client option survives.
    const SystemOptions o = m_context.state().options();
    rceAmount->setValue(o.qtyDecimals);
    rcePrice->setValue(o.priceDecimals);
    rceTotal->setValue(o.totalDecimals);
    CheckBox3->setChecked(o.useLastPrice);
    CheckBox4->setChecked(o.useClientLastPrice);
    InstallEnterNavigation(this);
    setFixedSize(sizeHint().expandedTo(QSize(300, 0)));
}

SystemOptions TfrmSysInfoGl::collect() const
{
    // The brace order must follow SystemOptions' members: quantity, price and amount decimals,
    // then the last-price option, then the client last-price option.
    return {rceAmount->value(), rcePrice->value(), rceTotal->value(), CheckBox3->isChecked(), CheckBox4->isChecked()};
}

void TfrmSysInfoGl::btnOkClick()
{
    SystemOptions stored;
    QString error;
    if (!CompanySettings::SaveOptions(m_context.db(), collect(), &stored, &error)) {
        m_context.showMess(error, MessError);
        return; // the window stays open
    }
    // The state takes the values SaveOptions reports as stored rather than the controls' values,
    // so whatever was actually stored is what the rest of the program sees.
    m_context.state().setOptions(stored);
    m_context.showMess(CompanyText::OptionsSaved, MessInfo);
    accept();
}
