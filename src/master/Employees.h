#pragma once

#include "MasterList.h"
#include "Photos.h"

#include <QString>

class Database;
class QSqlRecord;

namespace EmployeeText {
inline const QString EmptyCode = QStringLiteral("当前员工编号不能为空！");
inline const QString DuplicateCode = QStringLiteral("员工编号重复，请重新输入！");
inline const QString SaveFailed = MasterSaveFailed;
QString DeleteQuestion(const QString& name);
} // namespace EmployeeText

// One employee as the editor shows it, with the photograph as pixels.
struct EmployeeRecord
{
    qint64 id = -1;
    QString code;
    QString name;
    QString sex;
    QString dept;
    QString duty;
    QString phone;
    QString mem; // stored as typed
    bool flag = false; // has left
    QString imagePath; // the picture file last loaded (folder included while editing)
    RawImage image;

    // Reads a row; the photograph is decoded by the kind of F_imagePath, and for any kind but BMP
    // and JPEG the path is emptied and no picture is given.
    static EmployeeRecord fromRecord(const QSqlRecord& r);
};

using EmployeeSaveResult = RecordSaveResult;

// Search fields and table of the employee list.
const MasterListDef& EmployeeListDef();

class Employees
{
public:
    explicit Employees(Database& db) : m_db(db) {}

    EmployeeRecord load(qint64 id, bool* ok = nullptr);
    // Saves one employee in one transaction. F_imagePath gets the file-name part of imagePath,
    // F_EmpImage the picture as BMP or JPEG by that name's kind, or NULL. The code of a saved
    // employee never changes: editing keeps the stored code whatever rec.code says.
    EmployeeSaveResult save(const EmployeeRecord& rec, bool editing);
    // Deletes one employee (documents keep the codes and names they were written with).
    bool remove(qint64 id);
    QString lastError() const { return m_error; }

private:
    Database& m_db;
    QString m_error;
};
