/*
 * Reads, validates and writes employee rows of t_employee, a photograph kept as bytes beside its
 * file name, and describes the employee list's search fields. fromRecord decodes stored picture
 * bytes into pixels, while save converts the edited picture with PhotoForStorage and hands columns
 * and the code rule to SaveMasterRecord. Failures leave their reason in m_error for lastError().
 */
#include "Employees.h"

#include "Database.h"
#include "MasterSave.h"
#include "NameInitials.h"
#include "MoneyInWords.h"
#include "PinyinInitials.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>

namespace EmployeeText {
// The name goes between double quotes as given.
QString DeleteQuestion(const QString& name)
{
    return QStringLiteral("真的要删除员工 \"") + name + QStringLiteral("\" 的资料吗？");
}
} // namespace EmployeeText

EmployeeRecord EmployeeRecord::fromRecord(const QSqlRecord& r)
{
    auto s = [&r](const char* f) { return r.value(QLatin1String(f)).toString(); };
    EmployeeRecord e;
    e.id = r.value(QStringLiteral("F_ID")).toLongLong();
    e.code = s("F_Code");
    e.name = s("F_Name");
    e.sex = s("F_Sex");
    e.dept = s("F_dept");
    e.duty = s("F_duty");
    e.phone = s("F_phone");
    e.mem = s("F_Mem");
    // A NULL or zero F_Flag gives false: the employee counts as still working.
    e.flag = r.value(QStringLiteral("F_Flag")).toInt() != 0;
    e.imagePath = s("F_imagePath");
    // Only kinds 1 and 2 have their bytes decoded; for any other kind the bytes are ignored and
    // the path is cleared, so the record carries neither picture nor file name.
    const int kind = PictureKind(e.imagePath);
    if (kind == 1 || kind == 2)
        e.image = PhotoFromStorage(e.imagePath, r.value(QStringLiteral("F_EmpImage")).toByteArray());
    else
        e.imagePath.clear();
    return e;
}

// Built once, on the first call; sex offers two fixed choices, while work type and department
// offer the distinct non-empty values already in t_employee.
const MasterListDef& EmployeeListDef()
{
    // An employee whose flag is null counts as active (as clients and goods do), not as one who has
    // left.
    static const MasterListDef def = {
        QStringLiteral("t_employee"),
        QStringLiteral("F_Flag"),
        {
            {QStringLiteral("员工编号"), QStringLiteral("F_Code"), SearchMatch::Prefix, {}, {}},
            {QStringLiteral("员工姓名"), QStringLiteral("F_Name"), SearchMatch::Contains, {}, {}, NameInitials::Column},
            {QStringLiteral("性    别"), QStringLiteral("F_Sex"), SearchMatch::Equal,
             {QStringLiteral("男"), QStringLiteral("女")}, {}},
            {QStringLiteral("工    种"), QStringLiteral("F_type"), SearchMatch::Equal, {},
             Sql(QStringLiteral("select distinct F_type from t_employee where F_type <> '' "))},
            {QStringLiteral("部    门"), QStringLiteral("F_dept"), SearchMatch::Equal, {},
             Sql(QStringLiteral("select distinct F_dept from t_employee where F_dept <> '' "))},
        },
        &RemoveThroughStore<Employees>,
    };
    return def;
}

EmployeeRecord Employees::load(qint64 id, bool* ok)
{
    return LoadMasterRecord<EmployeeRecord>(m_db, QStringLiteral("t_employee"), id, ok, &m_error);
}

EmployeeSaveResult Employees::save(const EmployeeRecord& rec, bool editing)
{
    EmployeeSaveResult r;
    // For a database error: the database's text goes to m_error and the operator reads the generic
    // save-failed message.
    auto fail = [&] {
        m_error = m_db.lastError();
        r.message = EmployeeText::SaveFailed;
        r.failed = true;
        r.focusCode = false;
        return r;
    };
    // The edited record was deleted by another workstation meanwhile: nothing is written.
    auto gone = [&] {
        m_error = RecordGone;
        r.message = RecordGone;
        r.focusCode = false;
        r.failed = true;
        return r;
    };
    QString code = rec.code.trimmed();
    // When editing, the code is read back by id and replaces rec.code, so a code typed over in the
    // editor is ignored; a failed read is a database error, and no row means the employee was
    // deleted.
    if (editing) {
        bool ok = false;
        const QVariant stored = m_db.scalar(Sql(QStringLiteral("select F_Code from t_employee where F_ID = ?"), {rec.id}), &ok);
        if (!ok)
            return fail();
        if (!stored.isValid())
            return gone();
        code = stored.toString();
    }
    // For a new employee this refuses a blank typed code; when editing it trips only if the stored
    // code itself is empty.
    if (code.isEmpty()) {
        r.message = EmployeeText::EmptyCode;
        r.focusCode = true;
        return r;
    }
    // Only the file-name part is kept: "photos/a.jpg" stores "a.jpg", and an empty path stores an
    // empty name.
    const QString fileName = rec.imagePath.isEmpty() ? QString() : QFileInfo(rec.imagePath).fileName();
    QByteArray photo;
    QString why;
    // A picture that cannot be converted stops the save before anything is written, with
    // PhotoForStorage's reason in m_error.
    if (!PhotoForStorage(fileName, rec.image, &photo, &why)) {
        m_error = why;
        r.message = EmployeeText::SaveFailed;
        r.failed = true;
        return r;
    }
    // A null byte array is written as SQL NULL rather than as empty bytes.
    const SqlValue image = photo.isNull() ? SqlValue(SqlNull{}) : SqlValue(photo);
    const QString name = rec.name.trimmed();
    // The name and its initials are rewritten on every save; the code goes only into a new row.
    const MasterSaveDef def{
        .table = QStringLiteral("t_employee"),
        .columns = {{QStringLiteral("F_Name"), name},
                    {QStringLiteral("F_PyCode"), PinyinInitials::of(name)},
                    {QStringLiteral("F_Sex"), rec.sex.trimmed()},
                    {QStringLiteral("F_dept"), rec.dept.trimmed()},
                    {QStringLiteral("F_phone"), rec.phone.trimmed()},
                    {QStringLiteral("F_duty"), rec.duty.trimmed()},
                    {QStringLiteral("F_Mem"), rec.mem},
                    {QStringLiteral("F_Flag"), rec.flag},
                    {QStringLiteral("F_imagePath"), fileName},
                    {QStringLiteral("F_EmpImage"), image}},
        // An employee keeps the code given when it was entered.
        .insertOnly = {{QStringLiteral("F_Code"), code}},
        .unique = {{QStringLiteral("F_Code"), code, EmployeeText::DuplicateCode}},
        .name = name,
        .failedText = EmployeeText::SaveFailed,
        .goneText = RecordGone,
    };
    // -1 asks for a new row; the result carries the code used, the stored one when editing.
    return RecordResultOf(SaveMasterRecord(m_db, def, editing ? rec.id : qint64(-1), &m_error), code);
}

bool Employees::remove(qint64 id)
{
    return DeleteMasterRecord(m_db, QStringLiteral("t_employee"), id, &m_error);
}
