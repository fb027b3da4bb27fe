#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

// tarvo-cli run as a script runs it: the built executable beside the test, its stdout, stderr and
// exit status (-1 when it crashed or did not finish).
struct CliRun
{
    int exit = -1;
    QString out;
    QString err;
};

// Runs tarvo-cli --config iniPath args…, with input on its standard input (not a terminal). env sets
// variables for the run; a null value removes one. TARVO_OPERATOR_PASSWORD and TARVO_RESTORE_PASSWORD
// are never inherited from the test's own environment.
CliRun runCli(const QString& iniPath, const QStringList& args, const QByteArray& input = {},
              const QHash<QString, QString>& env = {});
// The same run prepared on p without starting it (for a test that stops it midway).
class QProcess;
void setUpCli(QProcess& p, const QString& iniPath, const QStringList& args, const QHash<QString, QString>& env = {});
// A Config.ini in the test database's folder that names the test database; its path.
QString writeTestConfig();
