// tarvo-cli: the headless companion of tarvo for scripts.
//   tarvo-cli [--config FILE] info     engine, database and the row count of every table

#include "AppState.h"
#include "Database.h"
#include "DataDm.h"
#include "IniFile.h"
#include "Messages.h"
#include "Schema.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace {

void out(const QString& s)
{
    std::fprintf(stdout, "%s\n", s.toUtf8().constData());
}

int cmdInfo(TdmData& dm)
{
    Database& db = dm.db();
    out(QStringLiteral("engine: %1").arg(engineName(db.engine())));
    out(QStringLiteral("database: %1").arg(db.engine() == Engine::Sqlite ? db.sqliteFile() : db.settings().describe()));
    int failures = 0;
    for (const TableDef& t : schemaTables()) {
        if (t.work)
            continue;
        bool ok = false;
        const QVariant n = db.scalar(Sql(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(t.name)), &ok);
        if (ok)
            out(QStringLiteral("%1\t%2").arg(QLatin1String(t.name)).arg(n.toLongLong()));
        else {
            out(QStringLiteral("%1\terror: %2").arg(QLatin1String(t.name), db.lastError()));
            ++failures;
        }
    }
    return failures ? 1 : 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarvo-cli"));
    ScriptedMessages cliMessages; // every message goes to stderr; questions are answered "no"
    cliMessages.echo = true;
    setMessageService(&cliMessages);

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Tarvo 命令行工具"));
    p.addHelpOption();
    const QCommandLineOption config(QStringLiteral("config"), QStringLiteral("Config.ini to use (default: beside the program)."), QStringLiteral("file"));
    p.addOption(config);
    p.addPositionalArgument(QStringLiteral("command"), QStringLiteral("info"));
    p.process(app);
    const QStringList args = p.positionalArguments();
    if (args.isEmpty()) {
        p.showHelp(2);
    }

    const QString iniPath = p.isSet(config) ? p.value(config) : QDir(AppDir()).filePath(QStringLiteral("Config.ini"));
    IniFile ini(iniPath);
    if (!ini.load()) {
        std::fprintf(stderr, "%s\n", DataDmText::ConfigBroken.toUtf8().constData());
        return 2;
    }
    ConnectionSettings s = ConnectionSettings::fromIni(ini);
    if (qEnvironmentVariableIsSet("TARVO_DB_PASSWORD"))
        s.password = qEnvironmentVariable("TARVO_DB_PASSWORD");
    TdmData dm;
    // A relative SQLite name is relative to the folder of the Config.ini in use.
    if (!dm.connectTo(s, QFileInfo(iniPath).absolutePath())) {
        std::fprintf(stderr, "数据连接失败：%s\n", dm.lastError().toUtf8().constData());
        return 1;
    }
    const QString cmd = args.first();
    if (cmd == QLatin1String("info"))
        return cmdInfo(dm);
    std::fprintf(stderr, "未知命令：%s\n", cmd.toUtf8().constData());
    return 2;
}
