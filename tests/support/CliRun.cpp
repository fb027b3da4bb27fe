/*
 * Runs the tarvo-cli executable found beside the test binary with a given config file and
 * arguments, feeding its standard input and collecting exit status and output within time limits.
 * setUpCli prepares the environment and command line, and runCli uses it for a full run.
 * writeTestConfig produces the config from the test database's settings.
 */
#include "CliRun.h"

#include "IniFile.h"
#include "TestDb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

void setUpCli(QProcess& p, const QString& iniPath, const QStringList& args, const QHash<QString, QString>& env)
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    // Both password variables are removed first, so they reach the run only when a test passes
    // them in env.
    e.remove(QStringLiteral("TARVO_OPERATOR_PASSWORD"));
    e.remove(QStringLiteral("TARVO_RESTORE_PASSWORD"));
    for (auto it = env.begin(); it != env.end(); ++it) {
        // A null value removes the variable, while an empty but non-null value sets it to empty.
        if (it.value().isNull())
            e.remove(it.key());
        else
            e.insert(it.key(), it.value());
    }
    p.setProcessEnvironment(e);
    p.setProgram(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tarvo-cli")));
    p.setArguments(QStringList{QStringLiteral("--config"), iniPath} + args);
}

CliRun runCli(const QString& iniPath, const QStringList& args, const QByteArray& input,
              const QHash<QString, QString>& env)
{
    QProcess p;
    setUpCli(p, iniPath, args, env);
    p.start();
    if (!p.waitForStarted(30000))
        return {-1, {}, p.errorString()};
    p.write(input);
    // Closing the write channel gives the process end-of-file, so a program reading all of stdin
    // can finish.
    p.closeWriteChannel();
    if (!p.waitForFinished(120000)) {
        // After a timeout the process is killed and reaped before returning.
        p.kill();
        p.waitForFinished();
        return {-1, {}, QStringLiteral("tarvo-cli did not finish")};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

QString writeTestConfig()
{
    const QString path = QDir(TestDb::baseDir()).filePath(QStringLiteral("Config.ini"));
    // The old file is removed so the ini holds only what writeToIni writes.
    QFile::remove(path);
    IniFile ini(path);
    if (!TestDb::settings().writeToIni(ini))
        qWarning("cannot write %s", qPrintable(path));
    return path;
}
