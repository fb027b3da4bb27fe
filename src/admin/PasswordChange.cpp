#include "PasswordChange.h"

#include "DataDm.h"
#include "Messages.h"
#include "Passwords.h"

#include <QSqlQuery>

namespace PasswordChange {

QString OperatorCaption(const QString& operCode)
{
    return QStringLiteral("当前操作员：") +
           dmData->QueryString(Sql(QStringLiteral("Select F_Name From OperList Where F_Code = ?"), {operCode}));
}

PasswordChangeResult Change(const QString& operCode, const QString& oldPass, const QString& newPass,
                            const QString& repeatPass)
{
    PasswordChangeResult r;
    QSqlQuery q;
    if (!dmData->OpenQuery(Sql(QStringLiteral("Select F_ID, F_PassWord From OperList Where F_Code = ? order by F_ID"),
                               {operCode}),
                           q)) {
        r.outcome = PasswordChangeResult::Failed; // reported by the query
        return r;
    }
    if (!q.next())
        return r;
    const qint64 id = q.value(0).toLongLong();
    const QString stored = q.value(1).toString();
    if (!VerifyPass(oldPass, stored)) {
        r = {PasswordChangeResult::WrongOld, PassText::WrongOld, MessWarning, false};
        return r;
    }
    if (newPass.trimmed() != repeatPass.trimmed()) {
        r = {PasswordChangeResult::Mismatch, PassText::Mismatch, MessInfo, true};
        return r;
    }
    const QString hash = SavePass(newPass);
    if (hash.isEmpty() ||
        !dmData->db().exec(Sql(QStringLiteral("Update OperList Set F_PassWord = ? Where F_ID = ?"), {hash, id}))) {
        r = {PasswordChangeResult::Failed, PassText::SaveFailed, MessError, false};
        return r;
    }
    r = {PasswordChangeResult::Changed, PassText::Changed, MessInfo, false};
    return r;
}

} // namespace PasswordChange
