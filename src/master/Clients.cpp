#include "Clients.h"

#include "Database.h"
#include "NameInitials.h"
#include "PinyinInitials.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace ClientText {
QString DeleteQuestion(const QString& name)
{
    return QStringLiteral("真的要删除当前客户") + name + QStringLiteral("吗？");
}
} // namespace ClientText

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
        [](Database& db, qint64 id, QString* error) {
            Clients store(db);
            const bool ok = store.remove(id);
            *error = store.lastError();
            return ok;
        },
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
    const QString code = rec.code.trimmed(), name = rec.name.trimmed();
    const qint64 own = editing ? rec.id : qint64(-1);
    auto refuse = [&r](const QString& text) {
        r.message = text;
        r.focusCode = true;
        return r;
    };
    auto fail = [&] {
        m_error = m_db.lastError();
        r.message = ClientText::SaveFailed;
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
    if (code.isEmpty())
        return refuse(ClientText::EmptyCode);
    if (rec.creditLimit < Money()) {
        RecordSaveResult negative = refuse(ClientText::NegativeCreditLimit);
        negative.focusCode = false;
        return negative;
    }

    const QList<SqlValue> values = {code, name, rec.type, rec.linkMan, rec.phone.trimmed(), rec.address.trimmed(),
                                    rec.postcode.trimmed(), rec.fax.trimmed(), rec.handPhone.trimmed(), rec.begPrice,
                                    rec.mem, rec.useFlag, rec.bank.trimmed(), rec.account.trimmed(),
                                    rec.rateCode.trimmed(), rec.homepage.trimmed(), rec.email.trimmed(),
                                    rec.enrol.trimmed(), PinyinInitials::of(name), rec.creditLimit};
    static const QString columns = QStringLiteral(
        "F_Code,F_Name,F_Type,F_LinkMan,F_Phone,F_Address,F_Postcode,F_fax,F_handPhone,F_BegPrice,F_Mem,F_useFlag,"
        "F_bank,F_account,F_ratecode,F_homepage,F_Email,F_Enrol,F_PyCode,F_CreditLimit");
    Sql q;
    if (editing) {
        QString sets = columns;
        sets.replace(QLatin1Char(','), QStringLiteral(" = ?,"));
        q = Sql(QStringLiteral("update t_client set ") + sets + QStringLiteral(" = ? where F_ID = ?"));
    } else {
        q = Sql(QStringLiteral("insert into t_client(") + columns + QStringLiteral(") values(?") +
                QStringLiteral(",?").repeated(int(values.size()) - 1) + QStringLiteral(")"));
    }
    for (const SqlValue& v : values)
        q.bind(v);
    if (editing)
        q.bind(rec.id);

    // The checks run inside the saving transaction. A client saved by another workstation between
    // the check and the write is refused by the unique index on the code: the same answer as a
    // code typed twice.
    Transaction t(m_db);
    if (!t.started())
        return fail();
    bool ok = false;
    QVariant n = m_db.scalar(Sql(QStringLiteral("select count(*) from t_client where F_Code = ? and F_ID <> ?"),
                                 {code, own}),
                             &ok);
    if (!ok)
        return fail();
    if (n.toInt() > 0)
        return refuse(ClientText::DuplicateCode);
    n = m_db.scalar(Sql(QStringLiteral("select count(*) from t_client where F_Name = ? and F_ID <> ?"), {name, own}), &ok);
    if (!ok)
        return fail();
    if (n.toInt() > 0)
        return refuse(ClientText::DuplicateName);
    if (editing) {
        int updated = 0;
        if (!m_db.exec(q, &updated))
            return m_db.lastErrorIsUniqueViolation() ? refuse(ClientText::DuplicateCode) : fail();
        if (updated != 1)
            return gone();
        r.id = rec.id;
    } else {
        r.id = m_db.insertReturningId(q);
        if (r.id < 0)
            return m_db.lastErrorIsUniqueViolation() ? refuse(ClientText::DuplicateCode) : fail();
    }
    // The initials the searches find the name by, with it in the same transaction.
    if (!NameInitials::Store(m_db, QStringLiteral("t_client"), {{r.id, name}}, nullptr))
        return fail();
    if (!t.commit())
        return fail();
    r.ok = true;
    r.code = code;
    return r;
}

bool Clients::remove(qint64 id)
{
    return DeleteMasterRecord(m_db, QStringLiteral("t_client"), id, &m_error);
}
