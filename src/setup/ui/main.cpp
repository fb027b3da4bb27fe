// VAduvad: creates a Tarvo database (schema, initial rows, optional demo data).
// Started without options it shows a small dialog; with options it runs headless for scripts.

#include "Clock.h"
#include "Database.h"
#include "DatabaseSetup.h"
#include "IniFile.h"
#include "SetupRunner.h"
#include "uDlgSetup.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QUuid>
#include <cstdio>

namespace {

// Flushed after each line so results come out in order when the output is piped.
void out(const QString& s)
{
    std::fprintf(stdout, "%s\n", s.toUtf8().constData());
    std::fflush(stdout);
}

// Carries both the errors and the progress lines, keeping stdout for the final result.
void err(const QString& s)
{
    std::fprintf(stderr, "%s\n", s.toUtf8().constData());
}

// Builds the connection from Config.ini plus the options, then either upgrades an existing
// database or runs a set-up. Exit code 2 means bad input, 1 a failure of the database or of
// writing the configuration, 0 success.
int runHeadless(QCoreApplication& app)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Tarvo 数据库安装程序"));
    p.addHelpOption();
    const QCommandLineOption config(QStringLiteral("config"), QStringLiteral("Config.ini to read the connection from (default: beside the program)."), QStringLiteral("file"));
    const QCommandLineOption driver(QStringLiteral("driver"), QStringLiteral("sqlite or postgres."), QStringLiteral("name"));
    const QCommandLineOption database(QStringLiteral("database"), QStringLiteral("Database name (SQLite: file name)."), QStringLiteral("name"));
    const QCommandLineOption server(QStringLiteral("server"), QStringLiteral("PostgreSQL host."), QStringLiteral("host"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("PostgreSQL port."), QStringLiteral("port"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("PostgreSQL login."), QStringLiteral("name"));
    const QCommandLineOption init(QStringLiteral("init"), QStringLiteral("Create the database with its schema and initial rows."));
    const QCommandLineOption demo(QStringLiteral("demo"), QStringLiteral("Also add N demo documents."), QStringLiteral("N"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed of the demo data."), QStringLiteral("n"));
    const QCommandLineOption endDate(QStringLiteral("end-date"), QStringLiteral("Last day of the demo documents (yyyy-MM-dd; default today)."), QStringLiteral("date"));
    const QCommandLineOption replace(QStringLiteral("replace"), QStringLiteral("Drop an existing database first."));
    const QCommandLineOption upgrade(QStringLiteral("upgrade"), QStringLiteral("Bring an existing database up to the current schema version."));
    const QCommandLineOption writeConfig(QStringLiteral("write-config"), QStringLiteral("Write the connection into Config.ini beside tarvo."));
    p.addOptions({config, driver, database, server, port, user, init, demo, seed, endDate, replace, upgrade, writeConfig});
    // process() handles --help itself and ends the program on an unknown option.
    p.process(app);

    // Defaults from Config.ini, overridden by the options. The password never comes from the command
    // line (it would show in the process list): Config.ini or TARVO_DB_PASSWORD.
    const QString iniPath = p.isSet(config) ? p.value(config) : QDir(AppDir()).filePath(QStringLiteral("Config.ini"));
    IniFile ini(iniPath);
    // A file that cannot be loaded stops the run before any connection is tried.
    if (!ini.load()) {
        err(QStringLiteral("无法读取 ") + iniPath + QStringLiteral("：") + ini.errorString());
        return 2;
    }
    ConnectionSettings s = ConnectionSettings::fromIni(ini);
    // An unknown --driver value is refused rather than falling back to the engine named in
    // Config.ini.
    if (p.isSet(driver) && !parseEngine(p.value(driver), &s.engine)) {
        err(QStringLiteral("未知的数据库类型：") + p.value(driver));
        return 2;
    }
    if (p.isSet(driver))
        s.problem.clear(); // the option overrides an unusable driver= of Config.ini
    if (p.isSet(database)) s.database = p.value(database);
    if (p.isSet(server)) s.server = p.value(server);
    if (p.isSet(port)) {
        bool ok = false;
        s.port = p.value(port).toInt(&ok);
        // toInt sets ok to false for text that is not a number; the range check then rejects 0 and
        // anything above 65535.
        if (!ok || s.port < 1 || s.port > 65535) {
            err(QStringLiteral("--port 应为 1 到 65535 之间的整数：") + p.value(port));
            return 2;
        }
    }
    if (p.isSet(user)) s.user = p.value(user);
    // The environment variable overrides any password that came from Config.ini.
    if (qEnvironmentVariableIsSet("TARVO_DB_PASSWORD"))
        s.password = qEnvironmentVariable("TARVO_DB_PASSWORD");

    // --upgrade wins over --init and --demo and never creates anything. actAsOwner runs before
    // upgrade, and a failure of either ends the run with its text.
    if (p.isSet(upgrade)) {
        Database db(s, AppDir(), QStringLiteral("tarvo-upgrade"));
        if (!db.open(Database::OpenMode::Upgrade)) {
            err(QStringLiteral("连接数据库失败：") + db.lastError());
            return 1;
        }
        QString e;
        if (!DatabaseSetup::actAsOwner(db, &e) || !DatabaseSetup::upgrade(db, &e)) {
            err(e);
            return 1;
        }
        out(QStringLiteral("数据库已是最新版本 %1。").arg(DatabaseSetup::schemaVersion(db)));
        return 0;
    }
    // Only an explicit --init or --demo starts a set-up.
    if (!p.isSet(init) && !p.isSet(demo)) {
        err(QStringLiteral("请指定 --init 或 --demo N（--help 查看全部选项）。"));
        return 2;
    }
    SetupRequest r;
    r.settings = s;
    r.baseDir = AppDir();
    r.replace = p.isSet(replace);
    // Asking for the configuration to be written also asks for a role of the program's own;
    // RunSetup makes one only on PostgreSQL and only for a superuser login.
    r.programRole = p.isSet(writeConfig);
    if (p.isSet(demo)) {
        bool ok = false;
        r.demoDocuments = p.value(demo).toInt(&ok);
        // --demo 0 is accepted and gives a set-up without demo data, the same as --init alone.
        if (!ok || r.demoDocuments < 0) {
            err(QStringLiteral("--demo 需要一个非负整数。"));
            return 2;
        }
    }
    if (p.isSet(seed)) {
        bool ok = false;
        // toUInt covers exactly the quint32 range of the seed.
        r.seed = p.value(seed).toUInt(&ok);
        if (!ok) {
            err(QStringLiteral("--seed 应为 0 到 4294967295 之间的整数：") + p.value(seed));
            return 2;
        }
    }
    if (p.isSet(endDate)) {
        r.demoEndDate = QDate::fromString(p.value(endDate), QStringLiteral("yyyy-MM-dd"));
        if (!r.demoEndDate.isValid()) {
            err(QStringLiteral("--end-date 的格式应为 yyyy-MM-dd。"));
            return 2;
        }
        // The documents span the two years before it; the program's dates run from 1901 to 2999
        // ("1900-08-14" and "3000-08-14" stand for an open range).
        if (r.demoEndDate < QDate(1903, 1, 1) || r.demoEndDate > QDate(2999, 12, 31)) {
            err(QStringLiteral("--end-date 应在 1903-01-01 与 2999-12-31 之间：") + p.value(endDate));
            return 2;
        }
    }
    QElapsedTimer t;
    t.start();
    // -100 makes the first report print: -100 / 10 is -10, and 0 / 10 is 0.
    int lastPct = -100;
    QString message;
    DemoSummary summary;
    // Starts as the entered settings; on success RunSetup may replace the user and password with
    // those of the new role.
    ConnectionSettings connection = s;
    const bool ok = RunSetup(r, [&](int pct, const QString& text) {
        // One line per band of ten: reports of 0, 3 and 12 print 0 and 12 and skip 3.
        if (pct / 10 != lastPct / 10) {
            err(QStringLiteral("[%1%] %2").arg(pct, 3).arg(text));
            lastPct = pct;
        }
    }, &message, &summary, &connection);
    if (!ok) {
        err(message);
        return 1;
    }
    out(message);
    out(QStringLiteral("用时 %1 秒。").arg(double(t.elapsed()) / 1000.0, 0, 'f', 1));
    // Written only after a successful run, and always to the Config.ini beside the program, even
    // when --config named another file.
    if (p.isSet(writeConfig)) {
        IniFile target(QDir(AppDir()).filePath(QStringLiteral("Config.ini")));
        // Loaded first so the write starts from the file's current contents; only the write's
        // failure is reported.
        target.load();
        if (!connection.writeToIni(target)) {
            err(QStringLiteral("写入 Config.ini 失败：") + target.errorString());
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    // Any argument at all, --help included, chooses the headless path, which needs no GUI
    // application.
    if (argc > 1) {
        QCoreApplication app(argc, argv);
        return runHeadless(app);
    }
    QApplication app(argc, argv);
    return RunSetupDialog(app);
}
