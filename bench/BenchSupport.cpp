#include "BenchSupport.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <algorithm>

namespace Bench {

ConnectionSettings pgSettings(const QString& database)
{
    ConnectionSettings s;
    s.engine = Engine::Postgres;
    s.server = QStringLiteral("127.0.0.1");
    s.user = QStringLiteral("postgres");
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
        db.setDatabaseName(QStringLiteral("postgres"));
        // The name is the benchmark's own (a prefix and the process id), never a person's text.
        if (db.open())
            QSqlQuery(db).exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(s.database));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-drop"));
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

} // namespace Bench
