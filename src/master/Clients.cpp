/*
 * Reads, validates and writes client rows of t_client, and describes the client list's search
 * fields. load, save and remove hand the shared Database and this object's m_error to the generic
 * master-record helpers, which fill m_error when they fail; lastError() returns it. save checks
 * the code and credit limit itself, then passes SaveMasterRecord the columns plus the code and
 * name uniqueness rules.
 */
#include "Clients.h"

#include "Database.h"
#include "MasterSave.h"
#include "NameInitials.h"
#include "PinyinInitials.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace ClientText {
// The name sits between the two fixed halves as given, without trimming.
QString DeleteQuestion(const QString& name)
{
    return QStringLiteral("真的要删除当前客户") + name + QStringLiteral("吗？");
}
} // namespace ClientText

// Each column is read by name, so a column absent from the record or NULL gives an empty string or
// zero.
ClientRecord ClientRecord::fromRecord(const QSqlRecord& r)
{
    auto s = [&r](const char* f) { return r.value(QLatin1String(f)).toString(); };
    ClientRecord c;
    c.id = r.value(QStringLiteral("F_ID")).toLongLong();
    c.code = s("F_Code");
    c.name = s("F_Name");
    c.type = s("F_Type");
    c.linkMan = s("F_LinkMan");
    c.phone = s("F_Phone");
    c.address = s("F_Address");
    c.postcode = s("F_Postcode");
    c.fax = s("F_fax");
    c.handPhone = s("F_handPhone");
    c.begPrice = Money::fromVariant(r.value(QStringLiteral("F_BegPrice")));
    c.mem = s("F_Mem");
    // A NULL or zero flag gives false, so such a client reads as in use.
    c.useFlag = r.value(QStringLiteral("F_useFlag")).toInt() != 0;
    c.bank = s("F_bank");
    c.account = s("F_account");
    c.rateCode = s("F_ratecode");
    c.homepage = s("F_homepage");
    c.email = s("F_Email");
    c.enrol = s("F_Enrol");
    c.creditLimit = Money::fromVariant(r.value(QStringLiteral("F_CreditLimit")));
    return c;
}

// Built once, on the first call, and shared by every caller; the remove entry is
// RemoveThroughStore instantiated for Clients.
const MasterListDef& ClientListDef()
{
    // A client whose flag is null counts as active, as in the client picker: hidden here, it would
    // still be offered to documents but be out of reach of its own list unless "包含已停用" is ticked.
    static const MasterListDef def = {
        QStringLiteral("t_client"),
        QStringLiteral("F_useFlag"),
        {
            {QStringLiteral("单位类型"), QStringLiteral("F_Type"), SearchMatch::Equal, {},
             Sql(QStringLiteral("select f_name from t_code where F_type = 'clttype' "))},
            {QStringLiteral("单位编号"), QStringLiteral("F_Code"), SearchMatch::Prefix, {}, {}},
            {QStringLiteral("单位名称"), QStringLiteral("F_Name"), SearchMatch::Contains, {}, {}, NameInitials::Column},
            {QStringLiteral("联 系 人"), QStringLiteral("F_LinkMan"), SearchMatch::Contains, {}, {}},
            {QStringLiteral("单位地址"), QStringLiteral("F_Address"), SearchMatch::Contains, {}, {}},
            {QStringLiteral("邮政编码"), QStringLiteral("F_Postcode"), SearchMatch::Prefix, {}, {}},
        },
        &RemoveThroughStore<Clients>,
    };
    return def;
}

ClientRecord Clients::load(qint64 id, bool* ok)
{
    return LoadMasterRecord<ClientRecord>(m_db, QStringLiteral("t_client"), id, ok, &m_error);
}

ClientSaveResult Clients::save(const ClientRecord& rec, bool editing)
{
    ClientSaveResult r;
    // Code and name are trimmed before every check and write, so " A01 " and "A01" reach the
    // uniqueness check as the same code.
    const QString code = rec.code.trimmed(), name = rec.name.trimmed();
    // An empty code stops the save before any database access, with focusCode set; an empty name
    // is not refused here.
    if (code.isEmpty()) {
        r.message = ClientText::EmptyCode;
        r.focusCode = true;
        return r;
    }
    // Only a limit below a default-constructed Money is refused.
    if (rec.creditLimit < Money()) {
        r.message = ClientText::NegativeCreditLimit;
        return r;
    }
    // Contact fields are trimmed while type, link man and memo go in as typed; F_PyCode is
    // recomputed from the trimmed name on every save, so the initials follow a rename.
    const MasterSaveDef def{
        .table = QStringLiteral("t_client"),
        .columns = {{QStringLiteral("F_Code"), code},
                    {QStringLiteral("F_Name"), name},
                    {QStringLiteral("F_Type"), rec.type},
                    {QStringLiteral("F_LinkMan"), rec.linkMan},
                    {QStringLiteral("F_Phone"), rec.phone.trimmed()},
                    {QStringLiteral("F_Address"), rec.address.trimmed()},
                    {QStringLiteral("F_Postcode"), rec.postcode.trimmed()},
                    {QStringLiteral("F_fax"), rec.fax.trimmed()},
                    {QStringLiteral("F_handPhone"), rec.handPhone.trimmed()},
                    {QStringLiteral("F_BegPrice"), rec.begPrice},
                    {QStringLiteral("F_Mem"), rec.mem},
                    {QStringLiteral("F_useFlag"), rec.useFlag},
                    {QStringLiteral("F_bank"), rec.bank.trimmed()},
                    {QStringLiteral("F_account"), rec.account.trimmed()},
                    {QStringLiteral("F_ratecode"), rec.rateCode.trimmed()},
                    {QStringLiteral("F_homepage"), rec.homepage.trimmed()},
                    {QStringLiteral("F_Email"), rec.email.trimmed()},
                    {QStringLiteral("F_Enrol"), rec.enrol.trimmed()},
                    {QStringLiteral("F_PyCode"), PinyinInitials::of(name)},
                    {QStringLiteral("F_CreditLimit"), rec.creditLimit}},
        .unique = {{QStringLiteral("F_Code"), code, ClientText::DuplicateCode},
                   {QStringLiteral("F_Name"), name, ClientText::DuplicateName}},
        .name = name,
        .failedText = ClientText::SaveFailed,
        .goneText = RecordGone,
    };
    // -1 marks a new client; the result carries the trimmed code.
    return RecordResultOf(SaveMasterRecord(m_db, def, editing ? rec.id : qint64(-1), &m_error), code);
}

bool Clients::remove(qint64 id)
{
    return DeleteMasterRecord(m_db, QStringLiteral("t_client"), id, &m_error);
}
