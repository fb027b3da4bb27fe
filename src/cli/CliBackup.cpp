// tarvo-cli backup [--dir DIR]: a full copy of the database as dp<yyyymmdd>.back.

#include "CliCommands.h"

#include "AppState.h"
#include "DataBackup.h"
#include "DataDm.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

int cliBackup(CliSession& session, const QStringList& args)
{
    QCommandLineParser p;
    const QCommandLineOption dirOpt(QStringLiteral("dir"), QStringLiteral("backup folder (default: the configured one)"),
                                    QStringLiteral("DIR"));
    p.addOption(dirOpt);
    if (!cliParse(p, "backup", args))
        return 2;
    if (!p.positionalArguments().isEmpty()) {
        cliErr(QStringLiteral("backup 不接受参数：%1").arg(p.positionalArguments().join(u' ')));
        return 2;
    }
    // The backup window's right: a backup holds every business record.
    if (!session.loginFor(QStringLiteral("Action104"), QStringLiteral("数据备份恢复")))
        return 1;
    TdmData* dm = session.connect();
    QString dir = p.value(dirOpt).trimmed();
    if (dir.isEmpty()) {
        bool ok = false;
        dir = dm->db().scalar(Sql(QStringLiteral("select F_BakPath from sysInfo")), &ok).toString().trimmed();
        if (!ok) {
            cliErr(DataDmText::BackupFailed + QLatin1Char(' ') + dm->lastError());
            return 1;
        }
    }
    if (dir.isEmpty() || !QDir().mkpath(dir)) {
        cliErr(QStringLiteral("目录") + dir + QStringLiteral(" 创建失败,请检测路径是否合法!"));
        return 1;
    }
    // An earlier file of today is replaced only once the new copy is complete.
    const QString file = QFileInfo(DataBackup::BackupFileName(dir, Today())).absoluteFilePath();
    QString error;
    if (!DataBackup::Backup(dm->db(), file, &error)) {
        cliErr(DataDmText::BackupFailed + QLatin1Char(' ') + error);
        return 1;
    }
    cliOut(QDir::toNativeSeparators(file));
    return 0;
}
