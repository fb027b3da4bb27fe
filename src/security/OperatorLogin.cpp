#include "OperatorLogin.h"

#include "Clock.h"
#include "DataTexts.h"
#include "Database.h"
#include "IniFile.h"
#include "Messages.h"
#include "Sql.h"
#include "Passwords.h"
#include "Permissions.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// The first column of the first row as text (empty for none or NULL); a failure sets *error once.
QString stringOf(Database& db, const Sql& sql, QString* error)
{
    bool ok = false;
    const QVariant v = db.scalar(sql, &ok);
    if (!ok) {
        if (error->isEmpty())
            *error = DataFailure(db, DataDmText::OperFailed);
        return QString();
    }
    return v.isNull() ? QString() : v.toString();
}

bool open(Database& db, const Sql& sql, QSqlQuery& q, QString* error)
{
    if (db.query(sql, q))
        return true;
    if (error->isEmpty())
        *error = DataFailure(db, DataDmText::OpenFailed);
    return false;
}

} // namespace

QString OperatorLogin::LookUpName(Database& db, const QString& code, QString* error)
{
    return stringOf(db,
                    Sql(QStringLiteral("select F_Name from OperList Where F_Code = ? and "
                                       "(F_Flag = 0 OR F_Flag IS NULL)"),
                        {code}),
                    error);
}

bool OperatorLogin::NeedsPassword(Database& db, const QString& code, QString* error)
{
    QSqlQuery q;
    if (!open(db,
              Sql(QStringLiteral("select F_PassWord from OperList Where F_Code = ? and "
                                 "(F_Flag = 0 OR F_Flag IS NULL)"),
                  {code}),
              q, error) ||
        !q.next())
        return true;
    return !VerifyLoginPass(QString(), q.value(0).isNull() ? QString() : q.value(0).toString());
}

QString OperatorLogin::PresetCode(const IniFile* config)
{
    return config ? config->readString(QStringLiteral("Config"), QStringLiteral("CurOperCode")) : QString();
}

void OperatorLogin::WriteLog(Database& db, const QString& operName, const QString& operation)
{
    const QDateTime now = Now();
    db.exec(Sql(QStringLiteral("insert into LogRec(F_EmpName,F_OperType,F_OperDate,F_OperTime) values(?,?,?,?)"),
                {operName, operation, now.date().toString(QStringLiteral("yyyy-MM-dd")),
                 now.time().toString(QStringLiteral("hh:mm:ss"))}));
}

OperatorLogin::Step OperatorLogin::Confirm(Database& db, const QString& code, const QString& name,
                                           const QString& password, const QString& currentOperName)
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
    QString error;
    if (!open(db,
              Sql(QStringLiteral("select F_PassWord from OperList Where F_Code = ? and "
                                 "(F_Flag = 0 OR F_Flag IS NULL)"),
                  {code}),
              q, &error)) {
        step.message = error; // not a wrong password
        step.kind = MessError;
        return step;
    }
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
        WriteLog(db, currentOperName, LoginText::LogLoginFailed);
        step.message = LoginText::IllegalOperator;
    } else {
        WriteLog(db, currentOperName, LoginText::LogChangeFailed);
        step.message = LoginText::ChangeFailed;
    }
    return step;
}

LoginFacts OperatorLogin::ReadLogin(Database& db, const QString& code, const QString& name, QString* error)
{
    LoginFacts f;
    f.operCode = code;
    f.operName = name;
    f.partCode = stringOf(db, Sql(QStringLiteral("select F_PartCode From OperList Where F_Code = ?"), {code}), error);

    if (code == SuperUserCode) {
        f.canNew = f.canEdit = f.canDelete = f.canCheck = f.canSet = true;
    } else {
        // No row (the operator was deleted meanwhile) leaves no rights rather than the previous
        // operator's.
        QSqlQuery q;
        if (open(db,
                 Sql(QStringLiteral("select F_new,F_edit,F_del,F_check,F_set from OperList "
                                    "where F_Code = ?"),
                     {code}),
                 q, error) &&
            q.next()) {
            f.canNew = q.value(0).toInt() != 0;
            f.canEdit = q.value(1).toInt() != 0;
            f.canDelete = q.value(2).toInt() != 0;
            f.canCheck = q.value(3).toInt() != 0;
            f.canSet = q.value(4).toInt() != 0;
        }
    }

    QSqlQuery q;
    if (open(db, Sql(QStringLiteral("select F_Code,F_HandPhone as F_fax,F_Phone from SysInfo order by F_ID")), q,
             error) &&
        q.next()) {
        const QSqlRecord r = q.record();
        f.companyName = q.value(r.indexOf(QStringLiteral("F_Code"))).toString();
        f.companyPhone = q.value(r.indexOf(QStringLiteral("F_Phone"))).toString();
        f.companyFax = q.value(r.indexOf(QStringLiteral("F_fax"))).toString();
    }
    return f;
}
