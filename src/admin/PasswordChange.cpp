/*
 * Shows the current operator's name and changes that operator's password in OperList. Each outcome
 * of Change becomes a PasswordChangeResult carrying the message, its kind and whether the
 * new-password fields should be emptied.
 */
#include "PasswordChange.h"

#include "DataTexts.h"
#include "Database.h"
#include "Messages.h"
#include "Sql.h"
#include "Passwords.h"

#include <QSqlQuery>

namespace PasswordChange {

QString OperatorCaption(Database& db, const QString& operCode, QString* error)
{
    bool ok = false;
    // A failed read sets *error. A missing operator or a NULL name only leaves the caption without
    // a name.
    const QVariant name = db.scalar(Sql(QStringLiteral("Select F_Name From OperList Where F_Code = ?"), {operCode}), &ok);
    if (!ok)
        *error = DataFailure(db, DataDmText::OperFailed);
    return QStringLiteral("当前操作员：") + (ok && !name.isNull() ? name.toString() : QString());
}

PasswordChangeResult Change(Database& db, const QString& operCode, const QString& oldPass, const QString& newPass,
                            const QString& repeatPass)
{
    PasswordChangeResult r;
    QSqlQuery q;
    if (!db.query(Sql(QStringLiteral("Select F_ID, F_PassWord From OperList Where F_Code = ? order by F_ID"),
                      {operCode}),
                  q)) {
        r = {PasswordChangeResult::Failed, DataFailure(db, DataDmText::OpenFailed), MessError, false};
        return r;
    }
    // With no operator row, the default result is returned: NoOperator with an empty message.
    if (!q.next())
        return r;
    const qint64 id = q.value(0).toLongLong();
    const QString stored = q.value(1).toString();
    // The old password is checked before the two new ones are compared, so a wrong old password is
    // reported even when the repetition also differs.
    if (!VerifyPass(oldPass, stored)) {
        r = {PasswordChangeResult::WrongOld, PassText::WrongOld, MessWarning, false};
        return r;
    }
    if (newPass.trimmed() != repeatPass.trimmed()) {
        // Only a mismatch asks the window to empty the new-password fields.
        r = {PasswordChangeResult::Mismatch, PassText::Mismatch, MessInfo, true};
        return r;
    }
    // The untrimmed newPass is hashed, and an empty hash counts as a failed save. The row is
    // updated by the F_ID read above, which is the lowest one for the code.
    const QString hash = SavePass(newPass);
    if (hash.isEmpty() ||
        !db.exec(Sql(QStringLiteral("Update OperList Set F_PassWord = ? Where F_ID = ?"), {hash, id}))) {
        r = {PasswordChangeResult::Failed, PassText::SaveFailed, MessError, false};
        return r;
    }
    r = {PasswordChangeResult::Changed, PassText::Changed, MessInfo, false};
    return r;
}

} // namespace PasswordChange
