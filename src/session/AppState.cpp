/*
 * Holds the single process-wide AppState and the steps that fill or reset its operator, company
 * and number fields; every change made here to the decimal counts rebuilds the three format
 * pictures from them.
 */
#include "AppState.h"

AppState& appState()
{
    // Function-local static: built on the first call and shared by every caller afterwards.
    static AppState s;
    return s;
}

void AppState::resetSession()
{
    CurOperCode.clear();
    CurOperName.clear();
    CurPartCode.clear();
    OperCanNew = OperCanEdit = OperCanDelete = OperCanCheck = OperCanSet = false;
    CompanyName.clear();
    CompanyPhone.clear();
    CompanyFax.clear();
    QtyDecimals = PriceDecimals = TotalDecimals = 0;
    // Same pictures as the member defaults; ConfigIni, DbName and the application name texts are
    // not touched.
    QtyFormat = QStringLiteral("0.");
    PriceFormat = TotalFormat = QStringLiteral("￥,0.");
    UseLastPrice = UseClientLastPrice = false;
    AutoBackupMode = 0;
}

namespace {

// The format pictures made anew from the numbers of decimals.
void applyDecimals(AppState& s)
{
    const NumberFormats f = BuildNumberFormats(s.QtyDecimals, s.PriceDecimals, s.TotalDecimals);
    s.QtyFormat = f.qty;
    s.PriceFormat = f.price;
    s.TotalFormat = f.total;
}

} // namespace

void BuildNumberFormats()
{
    applyDecimals(appState());
}

void AppState::setOptions(const SystemOptions& o)
{
    QtyDecimals = o.qtyDecimals;
    PriceDecimals = o.priceDecimals;
    TotalDecimals = o.totalDecimals;
    UseLastPrice = o.useLastPrice;
    UseClientLastPrice = o.useClientLastPrice;
    // Rebuilt here so the formats never lag behind the new decimal counts.
    applyDecimals(*this);
}

void AppState::setCompany(const CompanyInfo& info)
{
    CompanyName = info.code;
    CompanyPhone = info.phone;
    CompanyFax = info.handPhone;
}

void AppState::applyLogin(const LoginFacts& f)
{
    CurOperCode = f.operCode;
    // A Config.ini that cannot be written only loses the preset of the next start.
    if (ConfigIni)
        ConfigIni->writeString(QStringLiteral("Config"), QStringLiteral("CurOperCode"), f.operCode);
    CurOperName = f.operName;
    CurPartCode = f.partCode;
    OperCanNew = f.canNew;
    OperCanEdit = f.canEdit;
    OperCanDelete = f.canDelete;
    OperCanCheck = f.canCheck;
    OperCanSet = f.canSet;
    CompanyName = f.companyName;
    CompanyPhone = f.companyPhone;
    CompanyFax = f.companyFax;
}
