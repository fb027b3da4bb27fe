// tarvo-cli: the headless companion of tarvo for scripts.
//   tarvo-cli [--config FILE] [--operator CODE] COMMAND [options]
// Each command reads its own options (CliCommands.cpp lists them); --config and --operator may
// stand anywhere.

#include "AppState.h"
#include "CliCommands.h"
#include "Messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <memory>

namespace {

void printHelp()
{
    cliOut(QStringLiteral("Tarvo 命令行工具\n用法：tarvo-cli [--config FILE] [--operator CODE] 命令 [选项]\n命令："));
    for (const CliCommand& c : cliCommands())
        cliOut(QStringLiteral("  ") + QString::fromUtf8(c.usage));
    cliOut(QStringLiteral(
        "\n操作员：除 info、check 和 print 外，每个命令都以一名操作员的身份运行，如同登录窗口：\n"
        "  --operator CODE             操作员编号（默认 000）\n"
        "  TARVO_OPERATOR_PASSWORD     该操作员的密码；未设置时，在终端上询问，否则视为空密码\n"
        "                              （存储的密码为空的操作员不需要密码）\n"
        "  命令按该操作员的权限执行：backup/restore 需要“数据备份恢复”，clear 需要“系统数据清理”，\n"
        "  import 需要“导入货品资料”或“导入客户资料”，report 需要报表窗口的权限，doc 按单据权限。\n"
        "  TARVO_RESTORE_PASSWORD      restore 的恢复密码；未设置时在终端上询问，否则拒绝恢复。\n"
        "退出状态：0 成功，1 失败（原因在标准错误上），2 命令行有误。"));
}

} // namespace

int main(int argc, char* argv[])
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    // The global options first, wherever they stand: the Config.ini and the operator.
    auto takeOption = [&args](const QString& name, QString* value, bool* bad) {
        for (qsizetype i = 0; i < args.size(); ++i) {
            if (args[i] == QLatin1String("--") + name || args[i] == QLatin1String("-") + name) {
                if (i + 1 >= args.size()) {
                    *bad = true;
                    return false;
                }
                *value = args[i + 1];
                args.remove(i, 2);
                return true;
            }
            if (args[i].startsWith(QLatin1String("--") + name + QLatin1Char('='))) {
                *value = args[i].mid(name.size() + 3);
                args.remove(i);
                return true;
            }
        }
        return false;
    };
    QString iniPath, operatorCode = QStringLiteral("000");
    bool bad = false;
    takeOption(QStringLiteral("config"), &iniPath, &bad);
    if (bad) {
        cliErr(QStringLiteral("--config 需要一个文件名"));
        return 2;
    }
    takeOption(QStringLiteral("operator"), &operatorCode, &bad);
    if (bad) {
        cliErr(QStringLiteral("--operator 需要一个操作员编号"));
        return 2;
    }
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")
        || args.first() == QLatin1String("help")) {
        QCoreApplication app(argc, argv);
        printHelp();
        return args.isEmpty() ? 2 : 0;
    }
    const QString word = args.takeFirst();
    const CliCommand* command = nullptr;
    for (const CliCommand& c : cliCommands())
        if (word == QLatin1String(c.name))
            command = &c;
    if (!command) {
        cliErr(QStringLiteral("未知命令：%1（tarvo-cli --help 列出全部命令）").arg(word));
        return 2;
    }

    // Painting text needs Qt Gui: for such a command a QGuiApplication on the offscreen platform (no
    // display needed); everything else stays a plain core application.
    std::unique_ptr<QCoreApplication> application;
    if (command->needsGui) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("tarvo-cli"));
    ScriptedMessages cliMessages; // every message goes to stderr; questions are answered "no"
    cliMessages.echo = true;
    setMessageService(&cliMessages);

    if (iniPath.isEmpty())
        iniPath = QDir(AppDir()).filePath(QStringLiteral("Config.ini"));
    CliSession session(iniPath);
    session.setOperatorCode(operatorCode);
    return command->run(session, args);
}
