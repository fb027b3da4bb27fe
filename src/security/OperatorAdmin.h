#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class Database;

// Operators and roles: the lists of the administration window and the saves and deletes of its
// editor. Every save runs in one transaction: an operator row, or a role row with its whole
// permission set, is written completely or not at all.

namespace OperText {
inline const QString Hint = QStringLiteral("增加用户权限时，应该先增加角色(指的是同一类权限的用户)，然后在选择用户所属的角色，就可以了");
inline const QString EditorHint = QStringLiteral("角色指的是权限级别，对于增加的操作员，必须选择角色才可以给他分配操作权限");
inline const QString PasswordKeptHint = QStringLiteral("不填写则保留原密码");
inline const QString NoEditSuper = QStringLiteral("此用户为系统专用用户，不能被编辑！");
inline const QString NoDeleteSuper = QStringLiteral("此用户为系统专用用户，不能被删除！");
inline const QString SelectRow = QStringLiteral("请选择要修改的行！");
inline const QString NoOperCode = QStringLiteral("操作员编号不能为空！");
inline const QString NoRole = QStringLiteral("角色类型不能为空，请选择！");
inline const QString DuplicateOper = QStringLiteral("操作员编号重复!");
inline const QString NoRoleCode = QStringLiteral("角色编号不能为空！");
inline const QString DuplicateRole = QStringLiteral("角色编号重复!");
inline const QString SaveFailed = QStringLiteral("保存失败，请检测数据库连接！");
} // namespace OperText

struct OperatorListRow
{
    QString code, name, roleName, mem;
    bool disabled = false;
};

struct RoleListRow
{
    QString code, name, mem;
    bool disabled = false;
};

struct OperatorRecord
{
    QString code, name;
    // As typed, blanks kept. For an existing operator an empty field keeps the stored password.
    QString password;
    QString roleName;
    QString mem;
    bool disabled = false;
    bool canNew = false, canEdit = false, canDelete = false, canCheck = false, canSet = false;
};

struct RoleRecord
{
    QString code, name, mem;
    bool disabled = false;
};

// A permission offered in the role editor (Limits rows with F_Flag 1, in code order).
struct LimitItem
{
    QString code, name;
};

// Result of a save or delete. On failure the message (of kind `kind`) is for the operator and
// `field` names the control that gets the focus ("edtCode", "cbbPart", "edtPartCode"; empty for
// none). Nothing was written.
struct AdminResult
{
    bool ok = false;
    QString message;
    int kind = 0;
    QString field;

    static AdminResult success() { return {true, {}, 0, {}}; }
    static AdminResult fail(const QString& m, int k, const QString& f = {}) { return {false, m, k, f}; }
};

namespace OperatorAdmin {

bool IsSuperUser(const QString& code); // trimmed code "000"

// A failed read sets *error to the text the operator reads; the list is then what was read before
// the failure.
QList<OperatorListRow> LoadOperators(Database& db, QString* error);
QList<RoleListRow> LoadRoles(Database& db, QString* error);
QList<LimitItem> OfferedLimits(Database& db, QString* error);

// The names of the enabled roles, for the role box.
QStringList EnabledRoleNames(Database& db, QString* error);
// An existing operator for the editor; the stored password is never read into it (password stays
// empty). False when there is no such operator, or when it could not be read (*error set).
bool LoadOperator(Database& db, const QString& code, OperatorRecord* out, QString* error);
// An existing role and the codes of its offered permissions (F_Flag 1).
bool LoadRole(Database& db, const QString& code, RoleRecord* out, QStringList* limitCodes, QString* error);

// existing: the operator opened with originalCode is updated; else a new operator is inserted.
AdminResult SaveOperator(Database& db, const OperatorRecord& rec, bool existing, const QString& originalCode);
// limitCodes: the ticked permissions; codes not offered (F_Flag other than 1) are dropped.
AdminResult SaveRole(Database& db, const RoleRecord& rec, bool existing, const QString& originalCode,
                     const QStringList& limitCodes);

// "000" is refused; any other operator is removed.
AdminResult DeleteOperator(Database& db, const QString& code);
// The role and its permissions go in one transaction; its operators keep the role code.
AdminResult DeleteRole(Database& db, const QString& code);

} // namespace OperatorAdmin
