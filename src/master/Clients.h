#pragma once

#include "MasterList.h"
#include "Money.h"

#include <QString>

class Database;
class QSqlRecord;

namespace ClientText {
inline const QString EmptyCode = QStringLiteral("当前客户编号不能为空！");
inline const QString DuplicateCode = QStringLiteral("客户编号重复，请重新输入！");
inline const QString DuplicateName = QStringLiteral("客户名称重复，请重新输入！");
inline const QString SaveFailed = MasterSaveFailed;
inline const QString NegativeCreditLimit = QStringLiteral("信用额度不能为负数（0 表示不限）！");
inline const QString NewTypeQuestion = QStringLiteral("此单位类型不存在，真的要新增此类型吗？");
QString DeleteQuestion(const QString& name);
} // namespace ClientText

// One client as the editor shows it.
struct ClientRecord
{
    qint64 id = -1;
    QString code;
    QString name;
    QString type;    // stored as typed
    QString linkMan; // stored as typed
    QString phone;
    QString address;
    QString postcode;
    QString fax;
    QString handPhone;
    Money begPrice; // opening receivable
    QString mem;    // stored as typed
    bool useFlag = false; // disabled
    QString bank;
    QString account;
    QString rateCode;
    QString homepage;
    QString email;
    QString enrol;
    Money creditLimit; // 信用额度: 0 for none

    static ClientRecord fromRecord(const QSqlRecord& r);
};

using ClientSaveResult = RecordSaveResult;

// Search fields and table of the client list.
const MasterListDef& ClientListDef();

class Clients
{
public:
    explicit Clients(Database& db) : m_db(db) {}

    ClientRecord load(qint64 id, bool* ok = nullptr);
    // Saves one client in one transaction; refuses an empty code and a code or name another client
    // has (its own do not count when editing). Documents keep the client name they were written
    // with.
    ClientSaveResult save(const ClientRecord& rec, bool editing);
    // Deletes one client (documents keep the codes and names they were written with).
    bool remove(qint64 id);
    QString lastError() const { return m_error; }

private:
    Database& m_db;
    QString m_error;
};
