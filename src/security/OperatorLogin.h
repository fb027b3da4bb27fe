#pragma once

#include <QString>

class Database;
class IniFile;

// The rules of the login dialog, without the dialog: the operator name look-up, the password check
// with its count of wrong attempts, and what a successful login reads for the running program.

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

// What a login makes current: the operator, its role, its five document rights (all for "000") and
// the company texts.
struct LoginFacts
{
    QString operCode, operName, partCode;
    bool canNew = false, canEdit = false, canDelete = false, canCheck = false, canSet = false;
    QString companyName, companyPhone, companyFax;
};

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
    // there is none or it is disabled, or when the read failed (*error then says why).
    static QString LookUpName(Database& db, const QString& code, QString* error);
    // Whether the enabled operator with this code has a password to type: false when its stored
    // password is empty (the login then takes an empty password), true otherwise and when there is no
    // such operator or the read failed (*error set).
    static bool NeedsPassword(Database& db, const QString& code, QString* error);
    // [Config] "CurOperCode" of Config.ini (none: empty): the last operator who logged in on this
    // workstation.
    static QString PresetCode(const IniFile* config);

    // "确定": code and name as shown in the dialog, the password as typed. Only an enabled operator
    // with exactly this code logs in; for any other code the answer is "no such operator". A failed
    // login is logged under currentOperName (empty at the first login). A failed read is a Retry
    // whose message says why.
    Step Confirm(Database& db, const QString& code, const QString& name, const QString& password,
                 const QString& currentOperName);

    // What the login of this operator makes current. A failed read leaves its part empty (no rights)
    // and sets *error to the text the operator reads (the first one, when several failed).
    static LoginFacts ReadLogin(Database& db, const QString& code, const QString& name, QString* error);

    // A row of the operation log; a failed write is ignored: it must never stop a login from ending.
    static void WriteLog(Database& db, const QString& operName, const QString& operation);

private:
    int m_mode;
    int m_wrong = 0;
};
