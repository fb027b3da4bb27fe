#pragma once

#include <QString>

class IniFile;

enum class Engine { Sqlite, Postgres };

// Where the one connection goes, as read from [DBconn] of Config.ini (values without the blanks
// around them). The password is never logged or shown.
struct ConnectionSettings
{
    Engine engine = Engine::Sqlite;
    QString server = QStringLiteral("(Local)");
    QString database = QStringLiteral("xsDepot");
    QString password;
    QString user = QStringLiteral("sa");
    int port = 0; // 0: the engine's default
    // Why these settings cannot be used (an unknown driver=); empty when they can. A connection
    // with a problem fails with this text instead of quietly opening something else.
    QString problem;

    static ConnectionSettings fromIni(const IniFile& ini);
    // Writes [DBconn] (driver, server, Database, user, port, password) back; false when the file cannot be written.
    bool writeToIni(IniFile& ini) const;

    // SQLite: the database file. Relative names are relative to baseDir (the executable's folder);
    // ".db" is appended to a name without suffix.
    QString sqliteFile(const QString& baseDir) const;
    // PostgreSQL: the host to connect to ("(Local)" and "." mean the local machine).
    QString pgHost() const;
    int pgPort() const { return port > 0 ? port : 5432; }
    // For messages and logs: engine and database, never the password.
    QString describe() const;

    // The same connection: every field, the password and the problem included.
    bool operator==(const ConnectionSettings&) const = default;
};

QString engineName(Engine e);
bool parseEngine(const QString& text, Engine* out);
