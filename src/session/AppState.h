#pragma once

#include "Clock.h"
#include "CompanySettings.h"
#include "IniFile.h"
#include "NumberFormat.h"
#include "OperatorLogin.h"
#include "GoodsLines.h"
#include "Pickers.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <memory>

// The application-wide state every window reads: configuration, current operator, company texts,
// number settings and options. One instance for the process (appState()).
struct AppState
{
    // Config.ini beside the executable, open for the whole run.
    std::unique_ptr<IniFile> ConfigIni;
    QString DbName;

    QString AppName = QStringLiteral("Tarvo销售管理软件 ");
    QString AppVersion = QStringLiteral("v2.38(SQL网络版) ");
    // The text the last status panel of every list and report window shows (followed by two blanks).
    QString BrandText = QStringLiteral("Tarvo销售管理软件");

    QString CurOperCode;
    QString CurOperName;
    QString CurPartCode;
    bool OperCanNew = false;
    bool OperCanEdit = false;
    bool OperCanDelete = false;
    bool OperCanCheck = false;
    bool OperCanSet = false;

    QString CompanyName;
    QString CompanyPhone;
    QString CompanyFax;

    int QtyDecimals = 0;
    int PriceDecimals = 0;
    int TotalDecimals = 0;
    QString QtyFormat = QStringLiteral("0.");
    QString PriceFormat = QStringLiteral("￥,0.");
    QString TotalFormat = QStringLiteral("￥,0.");

    bool UseLastPrice = false;
    bool UseClientLastPrice = false;
    int AutoBackupMode = 0;

    // Clears the operator, company and number state (tests; a restore).
    void resetSession();
    // The three formats as a value, for the core's functions that show numbers.
    NumberFormats numberFormats() const { return {QtyFormat, PriceFormat, TotalFormat}; }
    // The decimals and price options as sysInfo holds them; setting them builds the formats again.
    SystemOptions options() const { return {QtyDecimals, PriceDecimals, TotalDecimals, UseLastPrice, UseClientLastPrice}; }
    void setOptions(const SystemOptions& options);
    // The price options as the price of a new line follows them.
    LinePriceRule linePrices() const { return {UseLastPrice, UseClientLastPrice}; }
    // The company texts of the printouts and the title bar: name, phone, fax.
    void setCompany(const CompanyInfo& info);
    // Makes the operator of a login current: code (also written to Config.ini as the next start's
    // preset), name, role, rights and the company texts.
    void applyLogin(const LoginFacts& login);
};

AppState& appState();

// Sets QtyFormat, PriceFormat and TotalFormat of the application state from its decimal counts.
void BuildNumberFormats();
