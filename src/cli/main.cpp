// tarvo-cli: the headless companion of tarvo for scripts.
//   tarvo-cli [--config FILE] COMMAND [options]
// Each command reads its own options (CliCommands.cpp lists them); --config may stand anywhere.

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
    cliOut(QStringLiteral("Tarvo 命令行工具\n用法：tarvo-cli [--config FILE] 命令 [选项]\n命令："));
    for (const CliCommand& c : cliCommands())
        cliOut(QStringLiteral("  ") + QString::fromUtf8(c.usage));
}

} // namespace

int main(int argc, char* argv[])
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    // The global option first, wherever it stands.
    QString iniPath;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--config") || args[i] == QLatin1String("-config")) {
            if (i + 1 >= args.size()) {
                cliErr(QStringLiteral("--config 需要一个文件名"));
                return 2;
            }
            iniPath = args[i + 1];
            args.remove(i, 2);
            break;
        }
        if (args[i].startsWith(QLatin1String("--config="))) {
            iniPath = args[i].mid(9);
            args.remove(i);
            break;
        }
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
    return command->run(session, args);
}
