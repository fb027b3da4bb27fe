/*
 * Builds the connection settings the benchmarks use, either a SQLite file or a database on the
 * PostgreSQL test server described by TARVO_TEST_PG. It also drops a benchmark's own PostgreSQL
 * database and supplies the median of timings and the process's resident memory.
 * demoDatabaseOptions turns the command line into settings, a folder and a round count.
 * scratchSettings and pgSettings serve benchmarks that create their own database, which dropPg
 * later removes.
 */
#include "BenchSupport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>

namespace Bench {

std::optional<ConnectionSettings> scratchSettings(bool postgres, const QString& pgName)
{
    if (!postgres) {
        ConnectionSettings s;
        s.engine = Engine::Sqlite;
        s.database = QStringLiteral("bench.db");
        return s;
    }
    if (!qEnvironmentVariableIsSet("TARVO_TEST_PG")) {
        std::fprintf(stderr, "TARVO_TEST_PG is not set\n");
        return std::nullopt;
    }
    return pgSettings(pgName);
}

ConnectionSettings pgSettings(const QString& database)
{
    ConnectionSettings s;
    s.engine = Engine::Postgres;
    s.server = QStringLiteral("127.0.0.1");
    s.user = QStringLiteral("postgres");
    // Each space-separated key=value part overrides a default; keys match case-insensitively and
    // unknown keys are ignored. For example "host=db port=5433" sets server "db" and port 5433. A
    // part without '=' gives eq -1, so both k and v become the whole part.
    for (const QString& part : qEnvironmentVariable("TARVO_TEST_PG").split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        const QString k = part.left(eq).toLower(), v = part.mid(eq + 1);
        if (k == QLatin1String("host")) s.server = v;
        else if (k == QLatin1String("port")) s.port = v.toInt();
        else if (k == QLatin1String("user")) s.user = v;
        else if (k == QLatin1String("password")) s.password = v;
    }
    s.database = database;
    return s;
}

void dropPg(const ConnectionSettings& s)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("bench-drop"));
        db.setHostName(s.pgHost());
        db.setPort(s.pgPort());
        db.setUserName(s.user);
        db.setPassword(s.password);
        // The drop runs from the maintenance database "postgres" because PostgreSQL cannot drop
        // the database a session is connected to; FORCE ends other sessions on it.
        db.setDatabaseName(QStringLiteral("postgres"));
        // The name is the benchmark's own (a prefix and the process id), never a person's text.
        if (db.open())
            QSqlQuery(db).exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(s.database));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-drop"));
}

double median(QList<double> values)
{
    // For {5, 1, 3, 2}, sorting gives {1, 2, 3, 5} and index 4/2 = 2 picks 3.
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

QPair<double, double> residentMb()
{
    // A line such as "VmRSS:  12345 kB" becomes ["VmRSS:", "12345", "kB"] after simplified(), and
    // kB / 1024 gives MB. Without /proc both values stay 0.
    QFile f(QStringLiteral("/proc/self/status"));
    double rss = 0, hwm = 0;
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& line : f.readAll().split('\n')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() >= 2 && parts.at(0) == "VmRSS:") rss = parts.at(1).toDouble() / 1024;
            if (parts.size() >= 2 && parts.at(0) == "VmHWM:") hwm = parts.at(1).toDouble() / 1024;
        }
    return {rss, hwm};
}

DemoDatabase demoDatabaseOptions(const QCoreApplication& app)
{
    QCommandLineParser p;
    const QCommandLineOption engineOpt(QStringLiteral("engine"), QStringLiteral("sqlite or postgres"), QStringLiteral("engine"),
                                       QStringLiteral("sqlite"));
    const QCommandLineOption dbOpt(QStringLiteral("database"), QStringLiteral("database file or name"), QStringLiteral("name"));
    const QCommandLineOption roundsOpt(QStringLiteral("rounds"), QStringLiteral("timed runs per case"), QStringLiteral("n"),
                                       QStringLiteral("3"));
    p.addOptions({engineOpt, dbOpt, roundsOpt});
    p.process(app);
    DemoDatabase d;
    // A missing or non-numeric --rounds reads as 0 and is raised to 1.
    d.rounds = std::max(1, p.value(roundsOpt).toInt());
    if (p.value(engineOpt) == QLatin1String("postgres")) {
        d.settings = pgSettings(p.value(dbOpt));
    } else {
        d.settings.engine = Engine::Sqlite;
        d.settings.database = QFileInfo(p.value(dbOpt)).absoluteFilePath();
    }
    // A PostgreSQL name has no folder part, so this resolves to the working folder.
    d.folder = QFileInfo(p.value(dbOpt)).absolutePath();
    return d;
}

} // namespace Bench
