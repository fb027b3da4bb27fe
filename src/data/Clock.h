#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// The workstation's date and time. Tests pin them to fixed values.
QDate Today();
QDateTime Now();
void setFixedNow(const QDateTime& now); // an invalid value returns to the real clock

// The folder of the executable: Config.ini, Qr/, the samples and the embedded database live there.
QString AppDir();
