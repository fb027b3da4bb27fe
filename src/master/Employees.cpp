#include "Employees.h"

#include "Database.h"
#include "NameInitials.h"
#include "MoneyInWords.h"
#include "PinyinInitials.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>

namespace EmployeeText {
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
    e.flag = r.value(QStringLiteral("F_Flag")).toInt() != 0;
    e.imagePath = s("F_imagePath");
    const int kind = PictureKind(e.imagePath);
    if (kind == 1 || kind == 2)
        e.image = PhotoFromStorage(e.imagePath, r.value(QStringLiteral("F_EmpImage")).toByteArray());
    else
        e.imagePath.clear();
    return e;
}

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
        [](Database& db, qint64 id, QString* error) {
            Employees store(db);
            const bool ok = store.remove(id);
            *error = store.lastError();
            return ok;
        },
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
    if (editing) {
        bool ok = false;
        const QVariant stored = m_db.scalar(Sql(QStringLiteral("select F_Code from t_employee where F_ID = ?"), {rec.id}), &ok);
        if (!ok)
            return fail();
        if (!stored.isValid())
            return gone();
        code = stored.toString();
    }
    if (code.isEmpty()) {
        r.message = EmployeeText::EmptyCode;
        r.focusCode = true;
        return r;
    }
    const QString fileName = rec.imagePath.isEmpty() ? QString() : QFileInfo(rec.imagePath).fileName();
    QByteArray photo;
    QString why;
    if (!PhotoForStorage(fileName, rec.image, &photo, &why)) {
        m_error = why;
        r.message = EmployeeText::SaveFailed;
        r.failed = true;
        return r;
    }
    const SqlValue image = photo.isNull() ? SqlValue(SqlNull{}) : SqlValue(photo);
    const QString name = rec.name.trimmed(), initials = PinyinInitials::of(name);

    auto duplicate = [&] {
        r.message = EmployeeText::DuplicateCode;
        r.focusCode = true;
        return r;
    };
    // The check runs inside the saving transaction; an employee saved by another workstation in
    // between is refused by the unique index on the code, with the same answer.
    Transaction t(m_db);
    if (!t.started())
        return fail();
    bool ok = false;
    const QVariant n = m_db.scalar(Sql(QStringLiteral("select count(*) from t_employee where F_Code = ? and F_ID <> ?"),
                                       {code, editing ? rec.id : qint64(-1)}),
                                   &ok);
    if (!ok)
        return fail();
    if (n.toInt() > 0)
        return duplicate();
    if (editing) {
        int updated = 0;
        if (!m_db.exec(Sql(QStringLiteral("update t_employee set F_Name = ?, F_PyCode = ?, F_Sex = ?, F_dept = ?, "
                                          "F_phone = ?, F_duty = ?, F_Mem = ?, F_Flag = ?, F_imagePath = ?, "
                                          "F_EmpImage = ? where F_ID = ?"),
                           {name, initials, rec.sex.trimmed(), rec.dept.trimmed(), rec.phone.trimmed(),
                            rec.duty.trimmed(), rec.mem, rec.flag, fileName, image, rec.id}),
                       &updated))
            return fail();
        if (updated != 1)
            return gone();
        r.id = rec.id;
    } else {
        r.id = m_db.insertReturningId(Sql(QStringLiteral("insert into t_employee(F_Code, F_Name, F_PyCode, F_Sex, "
                                                         "F_duty, F_dept, F_phone, F_Mem, F_Flag, F_imagePath, "
                                                         "F_EmpImage) values(?,?,?,?,?,?,?,?,?,?,?)"),
                                          {code, name, initials, rec.sex.trimmed(), rec.duty.trimmed(),
                                           rec.dept.trimmed(), rec.phone.trimmed(), rec.mem, rec.flag, fileName, image}));
        if (r.id < 0)
            return m_db.lastErrorIsUniqueViolation() ? duplicate() : fail();
    }
    // The initials the searches find the name by, with it in the same transaction.
    if (!NameInitials::Store(m_db, QStringLiteral("t_employee"), {{r.id, name}}, nullptr))
        return fail();
    if (!t.commit())
        return fail();
    r.ok = true;
    r.code = code;
    return r;
}

bool Employees::remove(qint64 id)
{
    return DeleteMasterRecord(m_db, QStringLiteral("t_employee"), id, &m_error);
}
