/*
 * Reads and writes the [DBconn] connection settings and derives from them the SQLite file path,
 * the PostgreSQL host and a loggable description. fromIni does not fail on an unrecognised driver:
 * it records the text in problem and leaves the engine at SQLite.
 */
#include "ConnectionSettings.h"

#include "IniFile.h"

#include <QDir>
#include <QFileInfo>

QString engineName(Engine e)
{
    return e == Engine::Postgres ? QStringLiteral("postgres") : QStringLiteral("sqlite");
}

bool parseEngine(const QString& text, Engine* out)
{
    const QString t = text.trimmed().toLower();
    // Empty text counts as SQLite.
    if (t.isEmpty() || t == QLatin1String("sqlite") || t == QLatin1String("sqlite3")) {
        *out = Engine::Sqlite;
        return true;
    }
    if (t == QLatin1String("postgres") || t == QLatin1String("postgresql") || t == QLatin1String("pg")) {
        *out = Engine::Postgres;
        return true;
    }
    return false;
}

ConnectionSettings ConnectionSettings::fromIni(const IniFile& ini)
{
    ConnectionSettings s;
    const QString sec = QStringLiteral("DBconn");
    s.password = ini.readString(sec, QStringLiteral("password"), QString());
    s.database = ini.readString(sec, QStringLiteral("Database"), QStringLiteral("xsDepot"));
    s.server = ini.readString(sec, QStringLiteral("server"), QStringLiteral("(Local)"));
    s.user = ini.readString(sec, QStringLiteral("user"), QStringLiteral("sa"));
    s.port = ini.readInteger(sec, QStringLiteral("port"), 0);
    const QString driver = ini.readString(sec, QStringLiteral("driver"));
    Engine e = Engine::Sqlite;
    if (parseEngine(driver, &e))
        s.engine = e;
    else
        s.problem = QStringLiteral("配置文件中的数据库类型 driver=%1 无法识别（应为 sqlite 或 postgres）").arg(driver);
    return s;
}

// A name with a suffix keeps it, so a.sqlite stays as it is. xsDepot in base becomes
// base/xsDepot.db, cleaned of . and .. parts.
QString ConnectionSettings::sqliteFile(const QString& baseDir) const
{
    QString name = database;
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".db");
    if (QDir::isRelativePath(name))
        name = QDir(baseDir).filePath(name);
    return QDir::cleanPath(name);
}

QString ConnectionSettings::pgHost() const
{
    const QString t = server.trimmed();
    // Any other server is returned as written, blanks included; only the comparison uses the
    // trimmed text.
    if (t.isEmpty() || t.compare(QLatin1String("(Local)"), Qt::CaseInsensitive) == 0 || t == QLatin1String("."))
        return QStringLiteral("localhost");
    return server;
}

QString ConnectionSettings::describe() const
{
    if (engine == Engine::Sqlite)
        return QStringLiteral("sqlite:") + database;
    return QStringLiteral("postgres:") + pgHost() + QLatin1Char(':') + QString::number(pgPort())
           + QLatin1Char('/') + database;
}

bool ConnectionSettings::writeToIni(IniFile& ini) const
{
    const QString sec = QStringLiteral("DBconn");
    // Each write runs only while the earlier ones succeeded, so the first failure skips the rest.
    // SQLite writes only driver and Database, and a port of 0 is not written.
    bool ok = ini.writeString(sec, QStringLiteral("driver"), engineName(engine));
    ok = ok && ini.writeString(sec, QStringLiteral("Database"), database);
    if (engine == Engine::Postgres) {
        ok = ok && ini.writeString(sec, QStringLiteral("server"), server);
        ok = ok && ini.writeString(sec, QStringLiteral("user"), user);
        if (port > 0)
            ok = ok && ini.writeInteger(sec, QStringLiteral("port"), port);
        ok = ok && ini.writeString(sec, QStringLiteral("password"), password);
    }
    return ok;
}
