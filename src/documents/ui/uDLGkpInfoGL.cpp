/*
 * Builds the modal invoice dialog and moves invoice data in and out of it. Ask is the entry point:
 * load fills the boxes from the document's code, client and current InvoiceInfo, exec runs the
 * dialog, and collect reads the date, kind and number back only when 确定 was pressed. The code and
 * client boxes are read-only and take no focus, so Enter navigation passes only through the date,
 * kind and number boxes.
 */
#include "uDLGkpInfoGL.h"

#include "AppState.h"
#include "FormKeys.h"
#include "UiServices.h"
#include "WidgetMessages.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TDLGkpInfoGL::TDLGkpInfoGL(const WindowContext& context, QWidget* parent) : QDialog(parent), m_context(context)
{
    setObjectName(QStringLiteral("DLGkpInfoGL"));
    setWindowTitle(QStringLiteral("发票开票"));

    GroupBox1 = new QGroupBox(QStringLiteral("请输入相关的开票信息："), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    // Creates a line edit inside the group box; a read-only box also gets no focus, so Tab and
    // Enter navigation pass over it.
    auto line = [this](const char* name, bool readOnly) {
        auto* e = new QLineEdit(GroupBox1);
        e->setObjectName(QLatin1String(name));
        e->setReadOnly(readOnly);
        e->setMinimumWidth(220);
        if (readOnly)
            e->setFocusPolicy(Qt::NoFocus);
        return e;
    };
    edtCode1 = line("edtCode1", true);
    edtClient1 = line("edtClient1", true);
    dtpKPdate1 = new QDateEdit(GroupBox1);
    dtpKPdate1->setObjectName(QStringLiteral("dtpKPdate1"));
    dtpKPdate1->setCalendarPopup(true);
    dtpKPdate1->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    cbbKPtype1 = new QComboBox(GroupBox1);
    cbbKPtype1->setObjectName(QStringLiteral("cbbKPtype1"));
    cbbKPtype1->setEditable(true); // a kind not in the list may be typed
    edtKPcode1 = line("edtKPcode1", false);
    auto* form = new QFormLayout(GroupBox1);
    form->addRow(QStringLiteral("单    号："), edtCode1);
    form->addRow(QStringLiteral("客    户："), edtClient1);
    form->addRow(QStringLiteral("开票日期："), dtpKPdate1);
    form->addRow(QStringLiteral("票据类型："), cbbKPtype1);
    form->addRow(QStringLiteral("票据号码："), edtKPcode1);

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("确定"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("取消"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    for (QPushButton* b : {BitBtn1, BitBtn2})
        b->setAutoDefault(false); // Enter moves between the boxes; on a button it presses it
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* box = new QVBoxLayout(this);
    box->addWidget(GroupBox1);
    box->addLayout(buttons);

    // The kind list is filled with the entries FillCodeCombo gives for kptype; the box stays
    // editable, so a kind typed by hand is kept as well.
    FillCodeCombo(m_context, cbbKPtype1, QStringLiteral("kptype"));
    InstallEnterNavigation(this);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TDLGkpInfoGL::load(const QString& code, const QString& client, const InvoiceInfo& current)
{
    edtCode1->setText(code);
    edtClient1->setText(client);
    // 1900-08-14 is the stored mark of "no invoice date": shown as today like an empty box.
    const bool dated = current.date.isValid() && current.date >= QDate(1901, 8, 14);
    // An invalid date and any date before the cutoff, the stored mark among them, fall back to
    // Today(); any later date is shown unchanged.
    dtpKPdate1->setDate(dated ? current.date : Today());
    // setEditText rather than a list lookup, so a stored kind that is not among the entries still
    // shows as stored.
    cbbKPtype1->setEditText(current.type);
    edtKPcode1->setText(current.number);
}

InvoiceInfo TDLGkpInfoGL::collect() const
{
    InvoiceInfo i;
    i.date = dtpKPdate1->date();
    // On an editable box currentText is the edit text, so a typed kind comes back even when it is
    // not in the list.
    i.type = cbbKPtype1->currentText();
    i.number = edtKPcode1->text();
    return i;
}

std::optional<InvoiceInfo> TDLGkpInfoGL::Ask(const QString& code, const QString& client, const InvoiceInfo& current)
{
    load(code, client, current);
    DispFormPos(this, 1);
    // The date box takes the first focus because the code and client boxes cannot take it.
    dtpKPdate1->setFocus();
    // Any close other than accept, the window's close button included, returns nullopt without
    // reading the boxes.
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return collect();
}
