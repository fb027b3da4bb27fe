#pragma once

#include "OperatorLogin.h"
#include "WindowContext.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The login dialog. Mode 0 (first login) at start-up; mode 1 (change operator) from "重新登录".
// It cannot be closed except through its two buttons or a successful login: Alt+F4 and Escape do
// nothing.
class TfrmOperLogin : public QDialog
{
    Q_OBJECT
public:
    TfrmOperLogin(const WindowContext& context, int mode, QWidget* parent = nullptr);

    int mode() const { return m_login.mode(); }
    int wrongCount() const { return m_login.wrongCount(); }

    // The look-up of the name for the code as typed, as when the focus leaves the code box.
    void LookUpName();
    void btnOkClick();
    void btnCancelClick();

    void reject() override; // Escape: ignored

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* obj, QEvent* e) override;

private:
    WindowContext m_context;

    void finish(int result);

    OperatorLogin m_login;
    QLineEdit* edtOperCode;
    QLineEdit* edtOperName;
    QLineEdit* edtPassWord;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QString m_lookedUpCode;
    bool m_mayClose = false;
};

// Runs the login dialog modally over owner (null: alone on the screen). True when an operator
// logged in: the application state then belongs to that operator, and the caller (the shell) shows
// its commands and status bar for them. False when it was cancelled or refused: at the first login
// the caller ends the program; when changing operator the previous operator stays current.
bool ShowLogin(const WindowContext& context, int mode, QWidget* owner);
