/*
 * Asks for an operator code and password and makes that operator current. The code box starts with
 * the workstation's preset, and the read-only name box follows it through a look-up each time the
 * focus moves out of the code or name box inside the dialog. 确定 hands code, name and password to
 * the OperatorLogin kept for the dialog's lifetime, whose step result decides between applying the
 * login, asking again or refusing. Every exit passes through finish(), which lifts the guard that
 * makes reject() and closeEvent() ignore Escape and window closing.
 */
#include "uFrmOperLogin.h"

#include "AppState.h"
#include "DataDm.h"
#include "FormKeys.h"
#include "Messages.h"
#include "Permissions.h"
#include "WidgetMessages.h"

#include <QCloseEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmOperLogin::TfrmOperLogin(const WindowContext& context, int mode, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_context(context), m_login(mode)
{
    setObjectName(QStringLiteral("frmOperLogin"));
    setWindowTitle(QStringLiteral("登录窗口"));

    auto* prompt = new QLabel(LoginText::Prompt, this);
    prompt->setObjectName(QStringLiteral("Label1"));
    prompt->setWordWrap(true);

    edtOperCode = new QLineEdit(this);
    edtOperCode->setObjectName(QStringLiteral("edtOperCode"));
    edtOperName = new QLineEdit(this);
    edtOperName->setObjectName(QStringLiteral("edtOperName"));
    edtOperName->setReadOnly(true);
    edtOperName->setStyleSheet(QStringLiteral("QLineEdit { background: #EEF2F7; }"));
    edtPassWord = new QLineEdit(this);
    edtPassWord->setObjectName(QStringLiteral("edtPassWord"));
    edtPassWord->setEchoMode(QLineEdit::Password);

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(QStringLiteral("操作员编号："), edtOperCode);
    form->addRow(QStringLiteral("操作员名称："), edtOperName);
    form->addRow(QStringLiteral("操作员密码："), edtPassWord);

    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Enter presses a button only when that button has the focus.
    for (QPushButton* b : {btnOk, btnCancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setMinimumWidth(80);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 14);
    layout->setSpacing(12);
    layout->addWidget(prompt);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setFixedWidth(380);
    // The fixed height comes from the layout's size hint once all rows are in, so together with
    // the fixed width the dialog cannot be resized.
    setFixedHeight(sizeHint().height());

    connect(btnOk, &QPushButton::clicked, this, &TfrmOperLogin::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmOperLogin::btnCancelClick);
    edtOperCode->installEventFilter(this);
    // The name box is filtered too, so tabbing on from it also refreshes the name from the code
    // box.
    edtOperName->installEventFilter(this);
    InstallEnterNavigation(this);

    // The last operator of this workstation, looked up with the code trimmed.
    const QString preset = OperatorLogin::PresetCode(m_context.state().ConfigIni.get());
    edtOperCode->setText(preset);
    QString error;
    edtOperName->setText(OperatorLogin::LookUpName(m_context.db(), preset.trimmed(), &error));
    m_context.showFailure(error);
    // Stored untrimmed, exactly as the box shows it, so btnOkClick sees no change and skips a
    // second look-up.
    m_lookedUpCode = preset;
    if (preset.trimmed().isEmpty())
        edtOperCode->setFocus();
    else
        edtPassWord->setFocus();
}

void TfrmOperLogin::LookUpName()
{
    // Records the exact text looked up; btnOkClick compares against it to decide whether the name
    // shown is stale.
    m_lookedUpCode = edtOperCode->text();
    QString error;
    edtOperName->setText(OperatorLogin::LookUpName(m_context.db(), m_lookedUpCode, &error));
    m_context.showFailure(error);
}

bool TfrmOperLogin::eventFilter(QObject* obj, QEvent* e)
{
    // Only when the focus moves on inside the dialog: another window taking the focus (a message
    // box, a switch to another program) is not leaving the box, and a failed look-up's own message
    // must not start a second look-up.
    if (e->type() == QEvent::FocusOut && (obj == edtOperCode || obj == edtOperName)) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            LookUpName();
    }
    // The event is passed on rather than consumed, so the boxes still get their own focus
    // handling.
    return QDialog::eventFilter(obj, e);
}

void TfrmOperLogin::btnOkClick()
{
    // A code changed without leaving its box (Enter on the button at once) is looked up first.
    if (edtOperCode->text() != m_lookedUpCode)
        LookUpName();
    // The current operator's name goes in as well; Confirm alone decides whether this step is
    // accepted, retried or refused.
    const OperatorLogin::Step step = m_login.Confirm(m_context.db(), edtOperCode->text(), edtOperName->text(),
                                                    edtPassWord->text(), m_context.operName());
    switch (step.result) {
    case OperatorLogin::Accepted:
        // The code is applied as typed, untrimmed, with the name from the last look-up.
        m_context.data().ApplyLogin(edtOperCode->text(), edtOperName->text());
        finish(QDialog::Accepted);
        return;
    case OperatorLogin::Retry:
        // A retry may come without a message, while a refusal shows its message unconditionally.
        if (!step.message.isEmpty())
            m_context.showMess(step.message, step.kind);
        if (step.focusCode) {
            LookUpName(); // the name shown belongs to the code as typed again
            edtOperCode->setFocus();
        }
        return;
    case OperatorLogin::Refused:
        m_context.showMess(step.message, step.kind);
        finish(QDialog::Rejected);
        return;
    }
}

void TfrmOperLogin::btnCancelClick()
{
    finish(QDialog::Rejected);
}

void TfrmOperLogin::finish(int result)
{
    // Set before done() so the guarded reject() and closeEvent() let this close through; finish is
    // the only place that sets it.
    m_mayClose = true;
    done(result);
}

void TfrmOperLogin::reject()
{
    // Until finish() runs, Escape and any other reject call leave the dialog open.
    if (m_mayClose)
        QDialog::reject();
}

void TfrmOperLogin::closeEvent(QCloseEvent* e)
{
    // Alt+F4 and the window's close request are ignored until finish() has run.
    if (m_mayClose)
        QDialog::closeEvent(e);
    else
        e->ignore();
}

bool ShowLogin(const WindowContext& context, int mode, QWidget* owner)
{
    TfrmOperLogin dlg(context, mode, owner);
    DispFormPos(&dlg, 1);
    // Only an Accepted result counts; a cancel and a refusal both end as Rejected.
    return dlg.exec() == QDialog::Accepted;
}
