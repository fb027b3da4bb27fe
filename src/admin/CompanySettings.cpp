/*
 * Reads and writes the single sysInfo row behind the company-information and options windows, and
 * turns the home page and e-mail fields into addresses to open. Both loads first reset *out to
 * defaults, so an empty table or a failed read leaves default values. Both saves normalise their
 * input first (trimming texts, or clamping decimals and settling the two price options) and fill
 * *stored only after the statement succeeded, with exactly what was bound. Database failures
 * become operator text through DataFailure. The address helpers touch no database, and MailUrl
 * relies on IsMailAddress for its test.
 */
#include "CompanySettings.h"

#include "DataTexts.h"
#include "Database.h"
#include "Sql.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace CompanySettings {

bool LoadCompanyInfo(Database& db, CompanyInfo* out, QString* error)
{
    *out = CompanyInfo();
    QSqlQuery q;
    // Ordered by F_ID, so that with more than one row the one with the lowest F_ID is read.
    if (!db.query(Sql(QStringLiteral("Select F_Code, F_Name, F_Manager, F_Phone, F_HandPhone, F_Homepage, "
                                     "F_Email, F_Enroler, F_Mem from SysInfo order by F_ID")),
                  q, false)) {
        *error = DataFailure(db, DataDmText::OpenFailed);
        return false;
    }
    // With no row, *out keeps the empty CompanyInfo set above and the call still succeeds.
    if (q.next())
        *out = {q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                q.value(4).toString(), q.value(5).toString(), q.value(6).toString(), q.value(7).toString(),
                q.value(8).toString()};
    return true;
}

bool SaveCompanyInfo(Database& db, const CompanyInfo& i, CompanyInfo* stored, QString* error)
{
    // The trimmed copy is both what is bound and what comes back in *stored, so the caller's state
    // matches the row. For example, "  Abc " is stored as "Abc".
    const CompanyInfo t{i.code.trimmed(),      i.name.trimmed(),  i.manager.trimmed(),
                        i.phone.trimmed(),     i.handPhone.trimmed(), i.homepage.trimmed(),
                        i.email.trimmed(),     i.enroler.trimmed(),   i.mem.trimmed()};
    if (!db.exec(Sql(QStringLiteral("Update SysInfo Set F_Code = ?, F_Name = ?, F_Manager = ?, F_Phone = ?, "
                                    "F_HandPhone = ?, F_HomePage = ?, F_Email = ?, F_Enroler = ?, F_Mem = ?"),
                     {t.code, t.name, t.manager, t.phone, t.handPhone, t.homepage, t.email, t.enroler, t.mem}))) {
        *error = DataFailure(db, DataDmText::OperFailed);
        return false;
    }
    *stored = t;
    return true;
}

bool LoadOptions(Database& db, SystemOptions* out, QString* error)
{
    *out = SystemOptions();
    QSqlQuery q;
    if (!db.query(Sql(QStringLiteral("select F_iAmount,F_iPrice,F_iTotal,F_b3,F_b4 from sysInfo order by F_ID")), q,
                  false)) {
        *error = DataFailure(db, DataDmText::OpenFailed);
        return false;
    }
    if (q.next()) {
        // Out-of-range stored values are clamped, not rejected: 12 reads as 10 and -1 reads as 0.
        out->qtyDecimals = qBound(0, q.value(0).toInt(), MaxDecimals);
        out->priceDecimals = qBound(0, q.value(1).toInt(), MaxDecimals);
        out->totalDecimals = qBound(0, q.value(2).toInt(), MaxDecimals);
        // Any non-zero F_b3 or F_b4 counts as on.
        out->useLastPrice = q.value(3).toInt() != 0;
        out->useClientLastPrice = q.value(4).toInt() != 0;
    }
    return true;
}

bool SaveOptions(Database& db, const SystemOptions& o, SystemOptions* stored, QString* error)
{
    const int qty = qBound(0, o.qtyDecimals, MaxDecimals);
    const int price = qBound(0, o.priceDecimals, MaxDecimals);
    const int total = qBound(0, o.totalDecimals, MaxDecimals);
    // The two price options exclude each other; when both arrive set, the general one wins, as it
    // does when prices are looked up.
    const bool useLast = o.useLastPrice;
    const bool useClientLast = o.useClientLastPrice && !o.useLastPrice;
    if (!db.exec(Sql(QStringLiteral("update SysInfo Set F_iAmount = ?, F_iPrice = ?, F_iTotal = ?, F_b3 = ?, "
                                    "F_b4 = ?"),
                     {qty, price, total, useLast, useClientLast}))) {
        *error = DataFailure(db, DataDmText::OperFailed);
        return false;
    }
    *stored = {qty, price, total, useLast, useClientLast};
    return true;
}

QString HomePageUrl(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QString();
    // The scheme must begin the text: an address that merely mentions another one further on
    // ("www.a.cn/go?to=http://b.cn") still needs its own, and nothing but a web page is opened.
    if (t.startsWith(QLatin1String("http:"), Qt::CaseInsensitive) ||
        t.startsWith(QLatin1String("https:"), Qt::CaseInsensitive))
        return t;
    return QStringLiteral("http://") + t;
}

bool IsMailAddress(const QString& address)
{
    // Every character is checked before the '@' rules run, so a single space or non-ASCII letter
    // rejects the address.
    for (const QChar c : address) {
        const ushort u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' ||
                        u == '.' || u == '_' || u == '@';
        if (!ok)
            return false;
    }
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    // at is the first '@': 0 means nothing stands before it and -1 means there is no '@' at all.
    // Any further '@' passes the character test and ends up in the domain.
    if (at <= 0 || address.contains(QLatin1String("..")))
        return false;
    const QString domain = address.mid(at + 1);
    if (domain.size() <= 3)
        return false;
    const qsizetype dot = domain.indexOf(QLatin1Char('.'));
    return dot >= 0 && dot < domain.size() - 3;
}

QString MailUrl(const QString& address)
{
    const QString a = address.trimmed();
    if (!IsMailAddress(a))
        return QString();
    // Nothing is escaped here; an address that passed the test holds only letters, digits, '-',
    // '.', '_' and '@'.
    return QStringLiteral("mailto:") + a + QStringLiteral("?subject=");
}

} // namespace CompanySettings
