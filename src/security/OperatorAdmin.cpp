/*
 * Reads and writes operators (OperList), roles (PartList) and the permissions a role holds
 * (PartLimit, checked against the offered rows of Limits). The loaders fill lists or records and
 * set *error when a read fails. The savers check their input first, then work inside one
 * Transaction: find the row's F_ID by its original code, refuse a code that another row already
 * uses, write, and commit. Every outcome comes back as an AdminResult with the message kind and,
 * for input faults, the objectName of the control to focus. The super user's code can't be created
 * anew, edited or deleted here.
 */
#include "OperatorAdmin.h"

#include "DataTexts.h"
#include "Database.h"
#include "Sql.h"
#include "Messages.h"
#include "Passwords.h"
#include "Permissions.h"

#include <QSqlError>
#include <QSqlQuery>

namespace OperatorAdmin {

namespace {

// NULL and 0 both read as false, so a column never set counts as an unset flag.
bool flag(const QVariant& v)
{
    return !v.isNull() && v.toInt() != 0;
}

// Opens a read; a failure sets *error to the text the operator reads.
bool open(Database& db, const Sql& sql, QSqlQuery& q, QString* error)
{
    // On failure the text comes from DataFailure with OpenFailed; callers then return what they
    // have, usually an empty list.
    if (db.query(sql, q))
        return true;
    *error = DataFailure(db, DataDmText::OpenFailed);
    return false;
}

} // namespace

// Trims before comparing, so a code typed with spaces around it still matches; the comparison is
// case-sensitive.
bool IsSuperUser(const QString& code)
{
    return code.trimmed() == SuperUserCode;
}

QList<OperatorListRow> LoadOperators(Database& db, QString* error)
{
    QList<OperatorListRow> rows;
    QSqlQuery q;
    // The left join keeps an operator whose F_PartCode matches no role; its role name then reads
    // empty.
    if (!open(db, Sql(QStringLiteral("Select O.F_Code, O.F_Name, P.F_Name As P_Name, O.F_Mem, O.F_Flag "
                                              "from OperList As O Left Join PartList As P On O.F_PartCode = P.F_Code "
                                              "order by O.F_ID")),
                           q, error))
        return rows;
    while (q.next())
        rows.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                     flag(q.value(4))});
    return rows;
}

QList<RoleListRow> LoadRoles(Database& db, QString* error)
{
    QList<RoleListRow> rows;
    QSqlQuery q;
    if (!open(db, Sql(QStringLiteral("Select F_Code, F_Name, F_Mem, F_Flag from PartList order by F_ID")), q, error))
        return rows;
    while (q.next())
        rows.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), flag(q.value(3))});
    return rows;
}

QList<LimitItem> OfferedLimits(Database& db, QString* error)
{
    QList<LimitItem> items;
    QSqlQuery q;
    // Only permissions with F_Flag = 1 are offered; the same test filters LoadRole's list and
    // SaveRole's insert.
    if (!open(db, Sql(QStringLiteral("Select F_Code, F_Name from Limits where F_Flag = 1 Order by F_Code")), q, error))
        return items;
    while (q.next())
        items.append({q.value(0).toString(), q.value(1).toString()});
    return items;
}

QStringList EnabledRoleNames(Database& db, QString* error)
{
    QStringList names;
    QSqlQuery q;
    // A role counts as enabled when F_Flag is 0 or NULL, the opposite of flag(); a failure here
    // reports OperFailed, not OpenFailed.
    if (!db.query(Sql(QStringLiteral("Select F_Name From PartList Where (F_Flag = 0 OR F_Flag IS NULL) order by F_ID")),
                  q)) {
        *error = DataFailure(db, DataDmText::OperFailed);
        return names;
    }
    while (q.next()) {
        const QString v = q.value(0).toString();
        // Names that are blank after trimming are left out of the list the role box shows.
        if (!v.trimmed().isEmpty())
            names << v;
    }
    // An error met while stepping through the rows is also reported, and the names read before it
    // are still returned.
    if (q.lastError().isValid())
        *error = DataFailure(db, DataDmText::OperFailed);
    return names;
}

bool LoadOperator(Database& db, const QString& code, OperatorRecord* out, QString* error)
{
    QSqlQuery q;
    // Returns false both when the read fails (*error set) and when no operator has that code
    // (*error untouched); *out is written only on success.
    if (!open(db, Sql(QStringLiteral("Select O.F_Code, O.F_Name, P.F_Name As P_Name, O.F_Mem, O.F_Flag, "
                                              "O.F_new, O.F_edit, O.F_del, O.F_check, O.F_set "
                                              "from OperList As O Left Join PartList As P On O.F_PartCode = P.F_Code "
                                              "Where O.F_Code = ? order by P.F_ID"),
                               {code}),
                           q, error) ||
        !q.next())
        return false;
    OperatorRecord r;
    r.code = q.value(0).toString();
    r.name = q.value(1).toString();
    r.roleName = q.value(2).toString();
    r.mem = q.value(3).toString();
    r.disabled = flag(q.value(4));
    r.canNew = flag(q.value(5));
    r.canEdit = flag(q.value(6));
    r.canDelete = flag(q.value(7));
    r.canCheck = flag(q.value(8));
    r.canSet = flag(q.value(9));
    *out = r;
    return true;
}

bool LoadRole(Database& db, const QString& code, RoleRecord* out, QStringList* limitCodes, QString* error)
{
    QSqlQuery q;
    // A missing role gives false as in LoadOperator; only the first matching row is used.
    if (!open(db, Sql(QStringLiteral("Select F_Code, F_Name, F_Mem, F_Flag from PartList Where F_Code = ? "
                                              "order by F_ID"),
                               {code}),
                           q, error) ||
        !q.next())
        return false;
    *out = {q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), flag(q.value(3))};
    // The list is cleared first, so if the permission read fails the role still loads (true) with
    // *error set and no codes.
    limitCodes->clear();
    QSqlQuery l;
    if (open(db, Sql(QStringLiteral("Select P.F_LmtCode from PartLimit As P Inner Join Limits As L "
                                             "on P.F_LmtCode = L.F_Code Where P.F_PartCode = ? and L.F_Flag = 1 "
                                             "order by P.F_LmtCode"),
                              {code}),
                          l, error))
        while (l.next())
            limitCodes->append(l.value(0).toString());
    return true;
}

AdminResult SaveOperator(Database& db, const OperatorRecord& rec, bool existing, const QString& originalCode)
{
    const QString code = rec.code.trimmed();
    if (code.isEmpty())
        return AdminResult::fail(OperText::NoOperCode, MessInfo, QStringLiteral("edtCode"));
    if (rec.roleName.trimmed().isEmpty())
        return AdminResult::fail(OperText::NoRole, MessInfo, QStringLiteral("cbbPart"));
    // Checks run in this order: empty code, empty role, a new operator taking the super user's
    // code, then any edit of the super user's row.
    if (!existing && IsSuperUser(code))
        return AdminResult::fail(OperText::DuplicateOper, MessInfo, QStringLiteral("edtCode"));
    if (existing && IsSuperUser(originalCode))
        return AdminResult::fail(OperText::NoEditSuper, MessWarning);

    // Hash before the transaction: it takes a noticeable moment and needs no database.
    const bool keepPassword = existing && rec.password.isEmpty();
    QString stored;
    if (!keepPassword) {
        stored = SavePass(rec.password);
        // An empty result from SavePass means hashing failed, and nothing is written.
        if (stored.isEmpty())
            return AdminResult::fail(OperText::SaveFailed, MessError);
    }

    Transaction t(db);
    const AdminResult failed = AdminResult::fail(OperText::SaveFailed, MessError);
    if (!t.started())
        return failed;
    bool ok = true;
    qint64 id = 0;
    if (existing) {
        // The row is found by its code before the edit, so renaming an operator updates that same
        // row by F_ID.
        id = db.scalar(Sql(QStringLiteral("Select F_ID from OperList Where F_Code = ? order by F_ID"), {originalCode}),
                    &ok).toLongLong();
        if (!ok)
            return failed;
        if (id <= 0) // deleted meanwhile: nothing to update
            return failed;
    }
    const qint64 dup =
        db.scalar(Sql(QStringLiteral("Select F_ID from OperList Where F_Code = ? order by F_ID"), {code}), &ok)
            .toLongLong();
    if (!ok)
        return failed;
    // Example: renaming A (F_ID 3) to B, which row 7 holds, gives dup 7 ≠ 3 and is refused;
    // keeping code A gives dup 3 = id and passes.
    if (dup > 0 && (!existing || dup != id))
        return AdminResult::fail(OperText::DuplicateOper, MessInfo, QStringLiteral("edtCode"));
    // The first role of that name, as the role box shows names only.
    const QVariant part = db.scalar(
        Sql(QStringLiteral("select F_Code from PartList Where F_Name = ? order by F_ID"), {rec.roleName}), &ok);
    if (!ok)
        return failed;
    // When no role has that name, an empty code is stored.
    const QString partCode = part.isNull() ? QString() : part.toString();

    Sql write;
    if (existing) {
        write = Sql(QStringLiteral("Update OperList Set F_Name = ?"), {rec.name.trimmed()});
        // The password column joins the Update only when a new hash exists; the placeholders
        // follow the text in the same order.
        if (!keepPassword)
            write.add(QStringLiteral(", F_PassWord = ?"), stored);
        write.add(QStringLiteral(", F_PartCode = ?, F_Mem = ?, F_Flag = ?, F_new = ?, F_edit = ?, F_del = ?, "
                                 "F_check = ?, F_set = ? Where F_ID = ?"),
                  {partCode, rec.mem.trimmed(), rec.disabled, rec.canNew, rec.canEdit, rec.canDelete, rec.canCheck,
                   rec.canSet, id});
    } else {
        write = Sql(QStringLiteral("Insert Into OperList(F_Code,F_Name,F_PassWord,F_PartCode,F_Mem,F_Flag,F_new,"
                                   "F_edit,F_del,F_check,F_set) Values(?,?,?,?,?,?,?,?,?,?,?)"),
                    {code, rec.name.trimmed(), stored, partCode, rec.mem.trimmed(), rec.disabled, rec.canNew,
                     rec.canEdit, rec.canDelete, rec.canCheck, rec.canSet});
    }
    // Another workstation may have saved the same code since the check: the unique index refuses
    // this row, and the operator reads the same answer as for a code typed twice.
    if (!db.exec(write))
        return db.lastErrorIsUniqueViolation()
                   ? AdminResult::fail(OperText::DuplicateOper, MessInfo, QStringLiteral("edtCode"))
                   : failed;
    if (!t.commit())
        return failed;
    return AdminResult::success();
}

// Same steps as SaveOperator, with no super user rule and no password.
AdminResult SaveRole(Database& db, const RoleRecord& rec, bool existing, const QString& originalCode, const QStringList& limitCodes)
{
    const QString code = rec.code.trimmed();
    if (code.isEmpty())
        return AdminResult::fail(OperText::NoRoleCode, MessInfo, QStringLiteral("edtPartCode"));

    Transaction t(db);
    const AdminResult failed = AdminResult::fail(OperText::SaveFailed, MessError);
    if (!t.started())
        return failed;
    bool ok = true;
    qint64 id = 0;
    if (existing) {
        id = db.scalar(Sql(QStringLiteral("Select F_ID from PartList Where F_Code = ? order by F_ID"), {originalCode}),
                    &ok).toLongLong();
        // An unreadable or vanished row both end the save as a plain failure.
        if (!ok || id <= 0)
            return failed;
    }
    const qint64 dup =
        db.scalar(Sql(QStringLiteral("Select F_ID from PartList Where F_Code = ? order by F_ID"), {code}), &ok)
            .toLongLong();
    if (!ok)
        return failed;
    if (dup > 0 && (!existing || dup != id))
        return AdminResult::fail(OperText::DuplicateRole, MessInfo, QStringLiteral("edtPartCode"));

    const bool written =
        existing ? db.exec(Sql(QStringLiteral("Update PartList Set F_Name = ?, F_Mem = ?, F_Flag = ? Where F_ID = ?"),
                               {rec.name.trimmed(), rec.mem.trimmed(), rec.disabled, id}))
                 : db.exec(Sql(QStringLiteral("Insert Into PartList(F_Code,F_Name,F_Mem,F_Flag) Values(?,?,?,?)"),
                               {code, rec.name.trimmed(), rec.mem.trimmed(), rec.disabled}));
    if (!written)
        return db.lastErrorIsUniqueViolation()
                   ? AdminResult::fail(OperText::DuplicateRole, MessInfo, QStringLiteral("edtPartCode"))
                   : failed;
    // The permission set is replaced whole: every link of the code is deleted, then the chosen
    // ones are inserted.
    if (!db.exec(Sql(QStringLiteral("Delete From PartLimit Where F_PartCode = ?"), {code})))
        return failed;
    if (!limitCodes.isEmpty()) {
        // One statement for the whole set; a permission not offered (F_Flag other than 1) is dropped.
        Sql ins(QStringLiteral("Insert into PartLimit(F_PartCode,F_LmtCode) Select ?, F_Code From Limits "
                               "Where F_Flag = 1 and F_Code in ("),
                {code});
        // Example: three codes produce "in (?,?,?)", each bound in turn after the role code.
        for (int i = 0; i < limitCodes.size(); ++i)
            ins.add(i == 0 ? QStringLiteral("?") : QStringLiteral(",?"), limitCodes.at(i));
        ins.add(QStringLiteral(") Order by F_Code"));
        // Duplicates in limitCodes add no extra rows, because the insert selects from Limits,
        // where each code is matched once.
        if (!db.exec(ins))
            return failed;
    }
    if (!t.commit())
        return failed;
    return AdminResult::success();
}

AdminResult DeleteOperator(Database& db, const QString& code)
{
    // Runs as one statement with no transaction; the failure text comes from DataFailure.
    if (IsSuperUser(code))
        return AdminResult::fail(OperText::NoDeleteSuper, MessWarning);
    if (!db.exec(Sql(QStringLiteral("Delete from OperList Where F_Code = ?"), {code})))
        return AdminResult::fail(DataFailure(db, DataDmText::OperFailed), MessError);
    return AdminResult::success();
}

AdminResult DeleteRole(Database& db, const QString& code)
{
    Transaction t(db);
    // The role and its links are removed in one transaction. Operators whose F_PartCode names this
    // role are left as they are. Any failed step gives the fixed OperFailed text.
    if (!t.started() || !db.exec(Sql(QStringLiteral("Delete from PartList Where F_Code = ?"), {code})) ||
        !db.exec(Sql(QStringLiteral("Delete From PartLimit where F_PartCode = ?"), {code})) || !t.commit())
        return AdminResult::fail(DataDmText::OperFailed, MessError);
    return AdminResult::success();
}

} // namespace OperatorAdmin
