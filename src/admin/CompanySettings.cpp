#include "CompanySettings.h"

#include "AppState.h"
#include "DataDm.h"
#include "NumberFormat.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace CompanySettings {

bool LoadCompanyInfo(CompanyInfo* out)
{
    *out = CompanyInfo();
    QSqlQuery q;
    if (!dmData->OpenQuery(Sql(QStringLiteral("Select F_Code, F_Name, F_Manager, F_Phone, F_HandPhone, F_Homepage, "
                                              "F_Email, F_Enroler, F_Mem from SysInfo order by F_ID")),
                           q))
        return false;
    if (q.next())
        *out = {q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                q.value(4).toString(), q.value(5).toString(), q.value(6).toString(), q.value(7).toString(),
                q.value(8).toString()};
    return true;
}

bool SaveCompanyInfo(const CompanyInfo& i)
{
    if (!dmData->ExecSql(Sql(QStringLiteral("Update SysInfo Set F_Code = ?, F_Name = ?, F_Manager = ?, F_Phone = ?, "
                                            "F_HandPhone = ?, F_HomePage = ?, F_Email = ?, F_Enroler = ?, F_Mem = ?"),
                             {i.code.trimmed(), i.name.trimmed(), i.manager.trimmed(), i.phone.trimmed(),
                              i.handPhone.trimmed(), i.homepage.trimmed(), i.email.trimmed(), i.enroler.trimmed(),
                              i.mem.trimmed()})))
        return false;
    AppState& s = appState();
    s.CompanyName = i.code.trimmed();
    s.CompanyPhone = i.phone.trimmed();
    s.CompanyFax = i.handPhone.trimmed();
    return true;
}

SystemOptions CurrentOptions()
{
    const AppState& s = appState();
    return {s.QtyDecimals, s.PriceDecimals, s.TotalDecimals, s.UseLastPrice, s.UseClientLastPrice};
}

void LoadNumberSettings()
{
    AppState& s = appState();
    s.QtyDecimals = s.PriceDecimals = s.TotalDecimals = 0;
    s.UseLastPrice = s.UseClientLastPrice = false;
    QSqlQuery q;
    if (dmData->OpenQuery(Sql(QStringLiteral("select F_iAmount,F_iPrice,F_iTotal,F_b3,F_b4 from sysInfo order by F_ID")),
                          q) &&
        q.next()) {
        s.QtyDecimals = qBound(0, q.value(0).toInt(), MaxDecimals);
        s.PriceDecimals = qBound(0, q.value(1).toInt(), MaxDecimals);
        s.TotalDecimals = qBound(0, q.value(2).toInt(), MaxDecimals);
        s.UseLastPrice = q.value(3).toInt() != 0;
        s.UseClientLastPrice = q.value(4).toInt() != 0;
    }
    BuildNumberFormats();
}

bool SaveOptions(const SystemOptions& o)
{
    const int qty = qBound(0, o.qtyDecimals, MaxDecimals);
    const int price = qBound(0, o.priceDecimals, MaxDecimals);
    const int total = qBound(0, o.totalDecimals, MaxDecimals);
    // The two price options exclude each other; when both arrive set, the general one wins, as it
    // does when prices are looked up.
    const bool useLast = o.useLastPrice;
    const bool useClientLast = o.useClientLastPrice && !o.useLastPrice;
    if (!dmData->ExecSql(Sql(QStringLiteral("update SysInfo Set F_iAmount = ?, F_iPrice = ?, F_iTotal = ?, F_b3 = ?, "
                                            "F_b4 = ?"),
                             {qty, price, total, useLast, useClientLast})))
        return false;
    AppState& s = appState();
    s.QtyDecimals = qty;
    s.PriceDecimals = price;
    s.TotalDecimals = total;
    s.UseLastPrice = useLast;
    s.UseClientLastPrice = useClientLast;
    BuildNumberFormats();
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
    for (const QChar c : address) {
        const ushort u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' ||
                        u == '.' || u == '_' || u == '@';
        if (!ok)
            return false;
    }
    const qsizetype at = address.indexOf(QLatin1Char('@'));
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
    return QStringLiteral("mailto:") + a + QStringLiteral("?subject=");
}

} // namespace CompanySettings
