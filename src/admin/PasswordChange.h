#pragma once

#include <QString>

class Database;

// The current operator changes the own password: the old password must match exactly (blanks
// count), the new one and its repetition must agree after trimming, and the new password is stored
// exactly as typed.

namespace PassText {
inline const QString WrongOld = QStringLiteral("旧口令输入错误，不能更改！");
inline const QString Mismatch = QStringLiteral("新口令错误，不能更改！");
inline const QString Changed = QStringLiteral("更改口令成功！");
inline const QString SaveFailed = QStringLiteral("保存失败，请检测数据库连接！");
} // namespace PassText

struct PasswordChangeResult
{
    enum Outcome { NoOperator, WrongOld, Mismatch, Changed, Failed };
    Outcome outcome = NoOperator;
    QString message; // empty for NoOperator; a failed read or write says why
    int kind = 0;
    bool clearNewFields = false;
};

namespace PasswordChange {

// "当前操作员：" + the operator's name; without the name when it could not be read (*error says why).
QString OperatorCaption(Database& db, const QString& operCode, QString* error);
PasswordChangeResult Change(Database& db, const QString& operCode, const QString& oldPass, const QString& newPass,
                            const QString& repeatPass);

} // namespace PasswordChange
