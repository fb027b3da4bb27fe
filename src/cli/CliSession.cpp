#include "CliSession.h"

#include "ConnectionSettings.h"
#include "DataDm.h"
#include "IniFile.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <cstdio>

CliSession::CliSession(const QString& iniPath)
    : m_iniPath(iniPath)
{
}

CliSession::~CliSession() = default;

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
    if (qEnvironmentVariableIsSet("TARVO_DB_PASSWORD"))
        s.password = qEnvironmentVariable("TARVO_DB_PASSWORD");
    auto dm = std::make_unique<TdmData>();
    // A relative SQLite name is relative to the folder of the Config.ini in use.
    if (!dm->connectTo(s, QFileInfo(m_iniPath).absolutePath())) {
        cliErr(QStringLiteral("数据连接失败：%1").arg(dm->lastError()));
        return nullptr;
    }
    m_failed = false;
    m_dm = std::move(dm);
    return m_dm.get();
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
    if (!parser.parse(QStringList{QStringLiteral("tarvo-cli %1").arg(QLatin1String(command))} + args)) {
        cliErr(parser.errorText());
        return false;
    }
    return true;
}
