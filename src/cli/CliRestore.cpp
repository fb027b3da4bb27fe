// tarvo-cli restore FILE --yes: replaces the database with a backup, all or nothing.

#include "CliCommands.h"

#include "DataBackup.h"
#include "DataDm.h"
#include "DatabaseSetup.h"

#include <QCommandLineParser>

int cliRestore(CliSession& session, const QStringList& args)
{
    QCommandLineParser p;
    const QCommandLineOption yes(QStringLiteral("yes"), QStringLiteral("confirm that every change since the backup is lost"));
    p.addOption(yes);
    if (!cliParse(p, "restore", args))
        return 2;
    if (p.positionalArguments().size() != 1) {
        cliErr(QStringLiteral("用法：restore FILE --yes"));
        return 2;
    }
    if (!p.isSet(yes)) {
        cliErr(QStringLiteral("此操作将使上次备份以来的所有数据丢失；确认请加 --yes"));
        return 2;
    }
    // As the backup window: its right, then the restore password.
    if (!session.loginFor(QStringLiteral("Action104"), QStringLiteral("数据备份恢复")) || !session.checkRestorePassword())
        return 1;
    TdmData* dm = session.connect();
    QString error;
    if (!DataBackup::Restore(dm->db(), p.positionalArguments().first(), DatabaseSetup::migrate, &error)) {
        cliErr(QStringLiteral("恢复失败！") + QLatin1Char(' ') + error);
        return 1;
    }
    cliOut(QStringLiteral("数据恢复成功"));
    return 0;
}
