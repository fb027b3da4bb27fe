/*
 * Builds the password-change dialog for the operator in the context: a raised panel naming the
 * operator, three masked fields and two buttons. "确定" hands the three entries to
 * PasswordChange::Change, shows any message it returns, clears the two new-password fields when
 * the result asks for that, and then accepts. The dialog therefore closes whether or not the
 * change succeeded.
 */
#include "ufrmModPass.h"

#include "AppState.h"
#include "DataDm.h"
#include "FormKeys.h"
#include "Messages.h"
#include "PasswordChange.h"

#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmModPass::TfrmModPass(const WindowContext& context, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_context(context)
{
    setObjectName(QStringLiteral("frmModPass"));
    setWindowTitle(QStringLiteral("更改密码"));

    auto* panel = new QFrame;
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    QString error;
    // If the caption lookup fails, the label still gets whatever caption was returned, the error
    // is shown as a message, and construction carries on.
    lblOper = new QLabel(PasswordChange::OperatorCaption(m_context.db(), m_context.operCode(), &error));
    if (!error.isEmpty())
        m_context.showMess(error, MessError);
    lblOper->setObjectName(QStringLiteral("lblOper"));
    auto* pl = new QHBoxLayout(panel);
    pl->addWidget(lblOper);

    edtOldPass = new QLineEdit;
    edtOldPass->setObjectName(QStringLiteral("edtOldPass"));
    edtNewPass = new QLineEdit;
    edtNewPass->setObjectName(QStringLiteral("edtNewPass"));
    edtAdjustPass = new QLineEdit;
    edtAdjustPass->setObjectName(QStringLiteral("edtAdjustPass"));
    for (QLineEdit* e : {edtOldPass, edtNewPass, edtAdjustPass})
        e->setEchoMode(QLineEdit::Password);
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(QStringLiteral("旧密码："), edtOldPass);
    form->addRow(QStringLiteral("新密码："), edtNewPass);
    form->addRow(QStringLiteral("再输一遍："), edtAdjustPass);

    btnOk = new QPushButton(QStringLiteral("确定(&O)"));
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {btnOk, btnCancel}) {
        // With auto-default off, no button becomes the dialog's default when it gets focus, so
        // Enter in a field does not press 确定 through QDialog's default-button handling.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(btnOk, &QPushButton::clicked, this, &TfrmModPass::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    InstallEnterNavigation(this);
    // The height is the layout's preferred height; the width is the larger of the preferred width
    // and 320 pixels.
    setFixedSize(sizeHint().expandedTo(QSize(320, 0)));
    edtOldPass->setFocus();
}

void TfrmModPass::btnOkClick()
{
    const PasswordChangeResult r = PasswordChange::Change(m_context.db(), m_context.operCode(), edtOldPass->text(),
                                                          edtNewPass->text(), edtAdjustPass->text());
    if (!r.message.isEmpty())
        m_context.showMess(r.message, r.kind);
    if (r.clearNewFields) {
        edtNewPass->clear();
        edtAdjustPass->clear();
    }
    // Runs after every outcome; the message shown above is the only sign of a failed change.
    accept();
}
