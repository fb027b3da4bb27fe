/*
 * Opens one database connection from Config.ini and logs in one operator per run, caching both the
 * success and the failure so that later calls neither retry nor repeat their messages. login()
 * calls connect() first, loginFor() adds a check of one main-window right, and
 * checkRestorePassword() works without the connection. The free functions beside the class write
 * UTF-8 lines, parse a command's options, tell whether stdin is a terminal, and read a secret with
 * echo switched off.
 */
#include "CliSession.h"

#include "ConnectionSettings.h"
#include "DataBackup.h"
#include "DataDm.h"
#include "IniFile.h"
#include "OperatorLogin.h"
#include "Permissions.h"
#include "ShowMess.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <cstdio>
#include <string>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

CliSession::CliSession(const QString& iniPath)
    : m_iniPath(iniPath)
{
}

CliSession::~CliSession() = default;

// m_failed is set before the attempt and cleared only on success, so every early return leaves the
// session marked failed and later calls return nullptr at once without a second message.
TdmData* CliSession::connect()
{
    if (m_dm)
        return m_dm.get();
    if (m_failed)
        return nullptr;
    m_failed = true;
    IniFile ini(m_iniPath);
    if (!ini.load()) {
        cliErr(DataDmText::ConfigBroken);
        return nullptr;
    }
    ConnectionSettings s = ConnectionSettings::fromIni(ini);
    // The environment password overrides the one read from Config.ini.
    if (qEnvironmentVariableIsSet("TARVO_DB_PASSWORD"))
        s.password = qEnvironmentVariable("TARVO_DB_PASSWORD");
    auto dm = std::make_unique<TdmData>();
    // A relative SQLite name is relative to the folder of the Config.ini in use.
    if (!dm->connectTo(s, QFileInfo(m_iniPath).absolutePath())) {
        cliErr(QStringLiteral("数据连接失败：%1").arg(dm->lastError()));
        return nullptr;
    }
    m_failed = false;
    // The connection is kept only after it succeeded; a failed TdmData is destroyed on return.
    m_dm = std::move(dm);
    return m_dm.get();
}

const CliOperator* CliSession::login()
{
    if (m_operator)
        return &*m_operator;
    if (m_loginFailed || !connect())
        return nullptr;
    // Same latch as in connect(): cleared only at the end, so any failure on the way makes later
    // calls return nullptr silently.
    m_loginFailed = true;
    const QString code = m_operatorCode;
    // A code of blanks only counts as no code.
    if (code.trimmed().isEmpty()) {
        cliErr(LoginText::NoCode);
        return nullptr;
    }
    // The steps of the login dialog: the name of the enabled operator with the code as given, then
    // the password check with its count of wrong attempts.
    QString readError;
    // An unknown or disabled operator gives an empty name; read errors are shown but not fatal,
    // and Confirm decides the outcome.
    const QString name = OperatorLogin::LookUpName(m_dm->db(), code, &readError);
    ShowFailure(readError);
    // Clears readError first so a message from an earlier read is not shown twice.
    const auto needsPassword = [this, &readError](const QString& c) {
        readError.clear();
        const bool needs = OperatorLogin::NeedsPassword(m_dm->db(), c, &readError);
        ShowFailure(readError);
        return needs;
    };
    OperatorLogin check(OperatorLogin::FirstLogin);
    OperatorLogin::Step step;
    // Order of sources: the environment password; else an empty password when no person can be
    // asked, no operator name was found or none is needed; else the terminal prompt.
    if (qEnvironmentVariableIsSet("TARVO_OPERATOR_PASSWORD")) {
        step = check.Confirm(m_dm->db(), code, name, qEnvironmentVariable("TARVO_OPERATOR_PASSWORD"), QString());
    } else if (!cliInteractive() || name.trimmed().isEmpty() || !needsPassword(code)) {
        step = check.Confirm(m_dm->db(), code, name, QString(), QString());
    } else {
        // A wrong password is asked again, as the dialog stays open; the fourth ends the login.
        for (;;) {
            QString typed;
            if (!cliAskSecret(QStringLiteral("操作员 %1（%2）的密码：").arg(code, name), &typed))
                return nullptr;
            step = check.Confirm(m_dm->db(), code, name, typed, QString());
            // Only a Retry carrying the wrong-password message asks again; acceptance or any other
            // refusal leaves the loop and is judged below.
            if (step.result != OperatorLogin::Retry || step.message != LoginText::WrongPassword)
                break;
            cliErr(step.message);
        }
    }
    if (step.result != OperatorLogin::Accepted) {
        // An empty message means the reason was already given, so nothing more is printed.
        if (!step.message.isEmpty())
            cliErr(step.message + QStringLiteral("（操作员 %1）").arg(code));
        return nullptr;
    }
    CliOperator op;
    op.code = code;
    op.name = name;
    QString error;
    const std::optional<DocOperator> doc = DocOperator::load(m_dm->db(), code, &error);
    if (!doc) {
        // No document operator with no error text means the operator is missing; with an error
        // text the read itself failed.
        cliErr(error.isEmpty() ? LoginText::NoOperator : DataDmText::OpenFailed + error);
        return nullptr;
    }
    op.documents = *doc;
    // The code is bound as a parameter, not spliced into the SQL text.
    const QString partCode =
        m_dm->QueryString(Sql(QStringLiteral("select F_PartCode From OperList Where F_Code = ?"), {code}));
    readError.clear();
    op.limits = LimitsForOperator(m_dm->db(), code, partCode, &readError);
    ShowFailure(readError);
    m_loginFailed = false;
    m_operator = op;
    return &*m_operator;
}

// The right is checked on every call, even for a cached operator, so one session can be refused
// one action and allowed another.
const CliOperator* CliSession::loginFor(const QString& action, const QString& caption)
{
    const CliOperator* op = login();
    if (op && !ActionAvailable(op->limits, action)) {
        cliErr(QStringLiteral("操作员 %1 没有“%2”的权限！").arg(op->code, caption));
        return nullptr;
    }
    return op;
}

bool CliSession::checkRestorePassword()
{
    QString typed;
    if (qEnvironmentVariableIsSet("TARVO_RESTORE_PASSWORD")) {
        typed = qEnvironmentVariable("TARVO_RESTORE_PASSWORD");
    } else if (!cliInteractive() || !cliAskSecret(QStringLiteral("请输入恢复密码："), &typed)) {
        cliErr(QStringLiteral("恢复需要恢复密码：请在环境变量 TARVO_RESTORE_PASSWORD 中给出，或在终端上输入。"));
        return false;
    }
    IniFile ini(m_iniPath);
    const bool loaded = ini.load();
    // The comparison is exact; if Config.ini cannot be loaded, RestorePassword gets nullptr
    // instead of the file.
    if (typed != DataBackup::RestorePassword(loaded ? &ini : nullptr)) {
        cliErr(QStringLiteral("对不起,恢复密码错误，你没有恢复数据的权限！"));
        return false;
    }
    return true;
}

void cliOut(const QString& line)
{
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
}

void cliErr(const QString& line)
{
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
}

bool cliParse(QCommandLineParser& parser, const char* command, const QStringList& args)
{
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // QCommandLineParser::parse treats the first element as the program name, so a name with the
    // command word is put before the command's own arguments.
    if (!parser.parse(QStringList{QStringLiteral("tarvo-cli %1").arg(QLatin1String(command))} + args)) {
        cliErr(parser.errorText());
        return false;
    }
    return true;
}

bool cliInteractive()
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stdin)) != 0;
#else
    return isatty(fileno(stdin)) != 0;
#endif
}

// The prompt goes to stderr so stdout carries only command output.
bool cliAskSecret(const QString& prompt, QString* answer)
{
    std::fprintf(stderr, "%s", prompt.toUtf8().constData());
    std::fflush(stderr);
    // Echo off while the secret is typed, back on afterwards.
#ifdef Q_OS_WIN
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    const bool console = GetConsoleMode(in, &mode);
    if (console)
        SetConsoleMode(in, mode & ~DWORD(ENABLE_ECHO_INPUT));
#else
    termios saved{};
    const bool console = tcgetattr(fileno(stdin), &saved) == 0;
    if (console) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // TCSAFLUSH also drops input typed but not yet read before echo goes off.
        tcsetattr(fileno(stdin), TCSAFLUSH, &quiet);
    }
#endif
    std::string line;
    bool read = false;
    // Reads byte by byte up to the newline; bytes past 4096 are consumed but dropped. read becomes
    // true on any byte, so an empty line gives true with an empty answer, while end of input at
    // once gives false.
    for (int c; (c = std::fgetc(stdin)) != EOF;) {
        read = true;
        if (c == '\n')
            break;
        if (line.size() < 4096)
            line.push_back(char(c));
    }
#ifdef Q_OS_WIN
    if (console)
        SetConsoleMode(in, mode);
#else
    if (console)
        tcsetattr(fileno(stdin), TCSAFLUSH, &saved);
#endif
    // The Enter was not echoed, so the line is ended here.
    std::fprintf(stderr, "\n");
    // Removes the carriage return a Windows console leaves before the newline.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    *answer = QString::fromLocal8Bit(line.data(), qsizetype(line.size()));
    return read;
}
