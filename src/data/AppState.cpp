/*
 * Holds the single process-wide AppState and a clock that tests can pin to a fixed time.
 */
#include "AppState.h"

#include <QCoreApplication>

namespace {
QDateTime g_fixedNow;
}

AppState& appState()
{
    // Created on the first call and kept for the rest of the run.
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
    // These are the member initialisers' defaults; configuration, database name and brand texts
    // are left alone.
    QtyFormat = QStringLiteral("0.");
    PriceFormat = TotalFormat = QStringLiteral("￥,0.");
    UseLastPrice = UseClientLastPrice = false;
    AutoBackupMode = 0;
}

QDate Today()
{
    // The default invalid value means the real clock.
    return g_fixedNow.isValid() ? g_fixedNow.date() : QDate::currentDate();
}

QDateTime Now()
{
    return g_fixedNow.isValid() ? g_fixedNow : QDateTime::currentDateTime();
}

void setFixedNow(const QDateTime& now)
{
    g_fixedNow = now;
}

QString AppDir()
{
    return QCoreApplication::applicationDirPath();
}
