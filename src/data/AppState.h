#pragma once

#include "IniFile.h"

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
};

AppState& appState();

// The workstation's date and time. Tests pin them to fixed values.
QDate Today();
QDateTime Now();
void setFixedNow(const QDateTime& now); // an invalid value returns to the real clock

// The folder of the executable: Config.ini, Qr/, the samples and the embedded database live there.
QString AppDir();
