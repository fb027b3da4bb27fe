#pragma once

#include "DocumentStore.h"
#include "Permissions.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class TdmData;

// The operator a command runs as: authenticated as the login dialog does it, with the rights the
// windows would apply (the role's commands, the document rights).
struct CliOperator
{
    QString code;
    QString name;
    LimitSet limits;
    DocOperator documents;
};

// What every tarvo-cli command shares: where Config.ini is, the connection (opened only when a
// command asks for it, after its options were read), who runs the command, and the two output
// streams.
class CliSession
{
public:
    explicit CliSession(const QString& iniPath);
    ~CliSession();

    const QString& iniPath() const { return m_iniPath; }
    // Connects on the first call and reuses the connection afterwards. On failure the reason has
    // been written to stderr and nullptr comes back (exit status 1).
    TdmData* connect();

    // --operator of the command line (default "000").
    void setOperatorCode(const QString& code) { m_operatorCode = code; }
    // Connects and logs the operator in, once per run. The password is TARVO_OPERATOR_PASSWORD when
    // set, else asked for when standard input is a terminal (up to four times, as the login dialog
    // allows), else none; an operator whose stored password is empty needs none. nullptr, with the
    // reason on stderr, when the login fails (exit status 1).
    const CliOperator* login();
    // login(), then the main-window action (with its caption for the message) the operator must reach.
    const CliOperator* loginFor(const QString& action, const QString& caption);
    // The restore password: TARVO_RESTORE_PASSWORD when set, else asked for on a terminal, else
    // none. False, with the reason on stderr, unless it is the configured one.
    bool checkRestorePassword();

private:
    QString m_iniPath;
    std::unique_ptr<TdmData> m_dm;
    bool m_failed = false;
    QString m_operatorCode = QStringLiteral("000");
    std::optional<CliOperator> m_operator;
    bool m_loginFailed = false;
};

// Output: UTF-8 lines on stdout and stderr.
void cliOut(const QString& line);
void cliErr(const QString& line);

// A command of tarvo-cli. args holds what follows the command word (the global --config and
// --operator are already taken out). Exit status: 0 done, 1 failed, 2 a bad command line.
struct CliCommand
{
    const char* name;
    const char* usage;   // one line for the help text
    bool needsGui;       // paints text (offscreen QGuiApplication)
    int (*run)(CliSession& session, const QStringList& args);
};

// Every command, in the order the help lists them (CliCommands.cpp).
const QList<CliCommand>& cliCommands();

class QCommandLineParser;
// Reads a command's own options; on a bad command line writes the reason to stderr and returns
// false (the command then exits with 2).
bool cliParse(QCommandLineParser& parser, const char* command, const QStringList& args);

// Whether standard input is a terminal (a person can be asked).
bool cliInteractive();
// Asks on the terminal without echoing what is typed; false when nothing could be read.
bool cliAskSecret(const QString& prompt, QString* answer);
