#pragma once

#include <QString>

// The rules of the login dialog, without the dialog: the operator name look-up, the password check
// with its count of wrong attempts, and what a successful login puts into the application state.

namespace LoginText {
inline const QString Prompt = QStringLiteral("请输入正确的操作员编号及密码，系统超级用户编号“000”，系统初始密码为空：");
inline const QString NoCode = QStringLiteral("请选择用户！");
inline const QString NoOperator = QStringLiteral("此操作员并不存在，请重新选择操作员！");
inline const QString WrongPassword = QStringLiteral("用户名或密码不正确，请重新输入！");
inline const QString IllegalOperator = QStringLiteral("非法操作员!");
inline const QString ChangeFailed = QStringLiteral("更换操作员失败!");
inline const QString LogLoginFailed = QStringLiteral("登录失败！");
inline const QString LogChangeFailed = QStringLiteral("更换操作员失败！");
} // namespace LoginText

class OperatorLogin
{
public:
    enum Mode { FirstLogin = 0, ChangeOperator = 1 };
    // Wrong passwords in a row that end the attempt.
    static constexpr int MaxWrongPasswords = 4;

    enum Result {
        Accepted, // password right: run ApplyLogin and close the dialog with OK
        Retry,    // message shown, the dialog stays as it is
        Refused,  // the fourth wrong password: logged; first login ends the program, a change of
                  // operator closes with Cancel and keeps the previous operator
    };
    struct Step
    {
        Result result = Retry;
        QString message; // to show, of kind `kind`; empty for Accepted
        int kind = 0;
        bool focusCode = false; // the focus goes back to the operator code
    };

    explicit OperatorLogin(int mode) : m_mode(mode) {}

    int mode() const { return m_mode; }
    int wrongCount() const { return m_wrong; }

    // The name of the enabled operator with this code (used as typed, blanks included); empty when
    // there is none or it is disabled.
    static QString LookUpName(const QString& code);
    // Whether the enabled operator with this code has a password to type: false when its stored
    // password is empty (the login then takes an empty password), true otherwise and when there is no
    // such operator or the read failed.
    static bool NeedsPassword(const QString& code);
    // [Config] "CurOperCode" of Config.ini: the last operator who logged in on this workstation.
    static QString PresetCode();

    // "确定": code and name as shown in the dialog, the password as typed. Only an enabled operator
    // with exactly this code logs in; for any other code the answer is "no such operator".
    Step Confirm(const QString& code, const QString& name, const QString& password);

    // Makes the operator current: CurOperCode (written to Config.ini), CurOperName, CurPartCode, the
    // five document rights (all for "000"), the company texts. The main window's commands and status
    // bar are the caller's part.
    static void ApplyLogin(const QString& code, const QString& name);

private:
    int m_mode;
    int m_wrong = 0;
};
