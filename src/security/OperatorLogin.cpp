#include "OperatorLogin.h"

#include "AppState.h"
#include "DataDm.h"
#include "Messages.h"
#include "Passwords.h"
#include "Permissions.h"

#include <QSqlQuery>
#include <QSqlRecord>

QString OperatorLogin::LookUpName(const QString& code)
{
    return dmData->QueryString(Sql(QStringLiteral("select F_Name from OperList Where F_Code = ? and "
                                                  "(F_Flag = 0 OR F_Flag IS NULL)"),
                                   {code}));
}

bool OperatorLogin::NeedsPassword(const QString& code)
{
    QSqlQuery q;
    if (!dmData->OpenQuery(Sql(QStringLiteral("select F_PassWord from OperList Where F_Code = ? and "
                                              "(F_Flag = 0 OR F_Flag IS NULL)"),
                               {code}),
                           q) ||
        !q.next())
        return true;
    return !VerifyLoginPass(QString(), q.value(0).isNull() ? QString() : q.value(0).toString());
}

QString OperatorLogin::PresetCode()
{
    const AppState& s = appState();
    return s.ConfigIni ? s.ConfigIni->readString(QStringLiteral("Config"), QStringLiteral("CurOperCode")) : QString();
}

OperatorLogin::Step OperatorLogin::Confirm(const QString& code, const QString& name, const QString& password)
{
    Step step;
    if (code.trimmed().isEmpty()) {
        step.message = LoginText::NoCode;
        step.focusCode = true;
        return step;
    }
    if (name.trimmed().isEmpty()) {
        step.message = LoginText::NoOperator;
        step.focusCode = true;
        return step;
    }
    // The password of the enabled operator with the code as typed. The name shown may be stale (the
    // preset code is looked up trimmed, an operator may have been disabled meanwhile): without such a
    // row nobody logs in, whatever password was typed, and a failed read lets nobody in either.
    QSqlQuery q;
    if (!dmData->OpenQuery(Sql(QStringLiteral("select F_PassWord from OperList Where F_Code = ? and "
                                              "(F_Flag = 0 OR F_Flag IS NULL)"),
                               {code}),
                           q))
        return step; // reported by the query; not a wrong password
    if (!q.next()) {
        step.message = LoginText::NoOperator;
        step.focusCode = true;
        return step;
    }
    const QString stored = q.value(0).isNull() ? QString() : q.value(0).toString();
    if (VerifyLoginPass(password, stored)) {
        step.result = Accepted;
        return step;
    }
    if (++m_wrong < MaxWrongPasswords) {
        step.message = LoginText::WrongPassword;
        return step;
    }
    // The log row carries the operator current now: nobody at the first login, the previous one
    // when changing operator.
    step.result = Refused;
    step.kind = MessError;
    if (m_mode == FirstLogin) {
        dmData->WriteLog(LoginText::LogLoginFailed);
        step.message = LoginText::IllegalOperator;
    } else {
        dmData->WriteLog(LoginText::LogChangeFailed);
        step.message = LoginText::ChangeFailed;
    }
    return step;
}

void OperatorLogin::ApplyLogin(const QString& code, const QString& name)
{
    AppState& s = appState();
    s.CurOperCode = code;
    // A Config.ini that cannot be written only loses the preset of the next start.
    if (s.ConfigIni)
        s.ConfigIni->writeString(QStringLiteral("Config"), QStringLiteral("CurOperCode"), code);
    s.CurOperName = name;
    s.CurPartCode =
        dmData->QueryString(Sql(QStringLiteral("select F_PartCode From OperList Where F_Code = ?"), {code}));

    if (code == SuperUserCode) {
        s.OperCanNew = s.OperCanEdit = s.OperCanDelete = s.OperCanCheck = s.OperCanSet = true;
    } else {
        // No row (the operator was deleted meanwhile) leaves no rights rather than the previous
        // operator's.
        s.OperCanNew = s.OperCanEdit = s.OperCanDelete = s.OperCanCheck = s.OperCanSet = false;
        QSqlQuery q;
        if (dmData->OpenQuery(Sql(QStringLiteral("select F_new,F_edit,F_del,F_check,F_set from OperList "
                                                 "where F_Code = ?"),
                                  {code}),
                              q) &&
            q.next()) {
            s.OperCanNew = q.value(0).toInt() != 0;
            s.OperCanEdit = q.value(1).toInt() != 0;
            s.OperCanDelete = q.value(2).toInt() != 0;
            s.OperCanCheck = q.value(3).toInt() != 0;
            s.OperCanSet = q.value(4).toInt() != 0;
        }
    }

    s.CompanyName.clear();
    s.CompanyPhone.clear();
    s.CompanyFax.clear();
    QSqlQuery q;
    if (dmData->OpenQuery(Sql(QStringLiteral("select F_Code,F_HandPhone as F_fax,F_Phone from SysInfo order by F_ID")),
                          q) &&
        q.next()) {
        const QSqlRecord r = q.record();
        s.CompanyName = q.value(r.indexOf(QStringLiteral("F_Code"))).toString();
        s.CompanyPhone = q.value(r.indexOf(QStringLiteral("F_Phone"))).toString();
        s.CompanyFax = q.value(r.indexOf(QStringLiteral("F_fax"))).toString();
    }
}
