/*
 * Gives the workstation's date and time, or the moment set by setFixedNow while that moment is
 * valid.
 */
#include "Clock.h"

#include <QCoreApplication>

namespace {
QDateTime g_fixedNow;
}

QDate Today()
{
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
