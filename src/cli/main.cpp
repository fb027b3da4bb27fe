// tarvo-cli: the headless companion of tarvo for scripts.
//   tarvo-cli [--config FILE] info     engine, database and the row count of every table
//   tarvo-cli print --template NAME --data FILE.csv [--data2 FILE.csv] [--set Memo34=…]… --pdf OUT.pdf
//                                      renders a report template to PDF (no database needed)

#include "AppState.h"
#include "Database.h"
#include "DataDm.h"
#include "IniFile.h"
#include "Messages.h"
#include "NumberFormat.h"
#include "Report.h"
#include "ReportPainter.h"
#include "Schema.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>
#include <memory>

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

void err(const QString& s)
{
    std::fprintf(stderr, "%s\n", s.toUtf8().constData());
}

struct PrintOptions
{
    QString templateName;
    QString data;
    QString data2;
    QStringList texts; // "Name=text"
    QString pdf;
};

int cmdPrint(const PrintOptions& o)
{
    if (o.templateName.isEmpty() || o.data.isEmpty() || o.pdf.isEmpty()) {
        err(QStringLiteral("print 需要 --template、--data 和 --pdf"));
        return 2;
    }
    // No database here, so no number settings: quantities and prices up to four decimals, amounts two.
    AppState& st = appState();
    st.QtyDecimals = 4;
    st.PriceDecimals = 4;
    st.TotalDecimals = 2;
    BuildNumberFormats();
    Report report;
    // A path to an existing file is used as it is; any other name is looked up in Qr/.
    const QFileInfo given(o.templateName);
    const bool isFile = given.isFile();
    const bool found = isFile ? report.LoadFromFile(given.fileName(), given.absolutePath())
                              : report.LoadFromFile(o.templateName);
    if (!found) {
        if (!report.lastError().isEmpty())
            err(report.lastError() + QStringLiteral("；按默认格式输出"));
        else
            err(QStringLiteral("没有找到报表模板 %1；按默认格式输出").arg(o.templateName));
    }
    const QString files[2] = {o.data, o.data2};
    for (int slot = 1; slot <= 2; ++slot) {
        const QString& file = files[slot - 1];
        if (file.isEmpty())
            continue;
        QString error;
        std::shared_ptr<MemoryDataSet> ds = DataSetFromCsv(file, &error);
        if (!ds) {
            err(error);
            return 1;
        }
        report.bind(slot, ds);
    }
    for (const QString& t : o.texts) {
        const qsizetype eq = t.indexOf(u'=');
        if (eq <= 0) {
            err(QStringLiteral("--set 的格式是 名称=文字：%1").arg(t));
            return 2;
        }
        report.setText(t.left(eq), t.mid(eq + 1));
    }
    const RenderedReport rendered = report.prepare();
    for (const QString& w : rendered.warnings)
        err(QStringLiteral("注意：%1").arg(w));
    QString error;
    if (!ExportReportPdf(rendered, o.pdf, &error)) {
        err(error);
        return 1;
    }
    out(QStringLiteral("%1：%2 页").arg(QDir::toNativeSeparators(o.pdf)).arg(rendered.pageCount()));
    return 0;
}

// The command word: the first argument that is neither an option nor an option's value.
QString commandOf(int argc, char* argv[])
{
    static const QStringList withValue = {QStringLiteral("--config"), QStringLiteral("--template"), QStringLiteral("--data"),
                                          QStringLiteral("--data2"), QStringLiteral("--set"), QStringLiteral("--pdf")};
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (withValue.contains(a)) {
            ++i;
            continue;
        }
        if (!a.startsWith(u'-'))
            return a;
    }
    return QString();
}

} // namespace

int main(int argc, char* argv[])
{
    // Printing paints text, which needs Qt Gui: for that command only a QGuiApplication on the
    // offscreen platform (no display needed); everything else stays a plain core application.
    std::unique_ptr<QCoreApplication> application;
    if (commandOf(argc, argv) == QLatin1String("print")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication& app = *application;
    QCoreApplication::setApplicationName(QStringLiteral("tarvo-cli"));
    ScriptedMessages cliMessages; // every message goes to stderr; questions are answered "no"
    cliMessages.echo = true;
    setMessageService(&cliMessages);

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Tarvo 命令行工具"));
    p.addHelpOption();
    const QCommandLineOption config(QStringLiteral("config"), QStringLiteral("Config.ini to use (default: beside the program)."), QStringLiteral("file"));
    p.addOption(config);
    const QCommandLineOption templateOpt(QStringLiteral("template"), QStringLiteral("print: report template (name in Qr/ or a file)."), QStringLiteral("name"));
    const QCommandLineOption dataOpt(QStringLiteral("data"), QStringLiteral("print: CSV file of data set 1 (UTF-8, first row the column names)."), QStringLiteral("file"));
    const QCommandLineOption data2Opt(QStringLiteral("data2"), QStringLiteral("print: CSV file of data set 2."), QStringLiteral("file"));
    const QCommandLineOption setOpt(QStringLiteral("set"), QStringLiteral("print: text of a named object, Name=text (repeatable)."), QStringLiteral("name=text"));
    const QCommandLineOption pdfOpt(QStringLiteral("pdf"), QStringLiteral("print: the PDF file to write."), QStringLiteral("file"));
    p.addOptions({templateOpt, dataOpt, data2Opt, setOpt, pdfOpt});
    p.addPositionalArgument(QStringLiteral("command"), QStringLiteral("info | print"));
    p.process(app);
    const QStringList args = p.positionalArguments();
    if (args.isEmpty()) {
        p.showHelp(2);
    }
    if (args.first() == QLatin1String("print"))
        return cmdPrint({p.value(templateOpt), p.value(dataOpt), p.value(data2Opt), p.values(setOpt), p.value(pdfOpt)});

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
