#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class TdmData;

// What every tarvo-cli command shares: where Config.ini is, the connection (opened only when a
// command asks for it, after its options were read), and the two output streams.
class CliSession
{
public:
    explicit CliSession(const QString& iniPath);
    ~CliSession();

    const QString& iniPath() const { return m_iniPath; }
    // Connects on the first call and reuses the connection afterwards. On failure the reason has
    // been written to stderr and nullptr comes back (exit status 1).
    TdmData* connect();

private:
    QString m_iniPath;
    std::unique_ptr<TdmData> m_dm;
    bool m_failed = false;
};

// Output: UTF-8 lines on stdout and stderr.
void cliOut(const QString& line);
void cliErr(const QString& line);

// A command of tarvo-cli. args holds what follows the command word (the global --config is already
// taken out). Exit status: 0 done, 1 failed, 2 a bad command line.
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
