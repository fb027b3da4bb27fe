// tarvo-cli info: engine, database and the row count of every table.

#include "CliCommands.h"

#include "Database.h"
#include "DataDm.h"
#include "Schema.h"

#include <QCommandLineParser>

// Prints the engine, the database (the SQLite file, or a description of the connection settings),
// and the row count of each table in the schema that is not marked as work. A table whose count
// fails prints its error and the loop goes on, so the command returns 1 if any table failed.
int cliInfo(CliSession& session, const QStringList& args)
{
    QCommandLineParser p;
    if (!cliParse(p, "info", args))
        return 2;
    if (!p.positionalArguments().isEmpty()) {
        cliErr(QStringLiteral("info 不接受参数：%1").arg(p.positionalArguments().join(u' ')));
        return 2;
    }
    TdmData* dm = session.connect();
    if (!dm)
        return 1;
    Database& db = dm->db();
    cliOut(QStringLiteral("engine: %1").arg(engineName(db.engine())));
    cliOut(QStringLiteral("database: %1").arg(db.engine() == Engine::Sqlite ? db.sqliteFile() : db.settings().describe()));
    int failures = 0;
    for (const TableDef& t : schemaTables()) {
        if (t.work)
            continue;
        bool ok = false;
        // The ok flag, not the returned value, decides whether the count succeeded.
        const QVariant n = db.scalar(Sql(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(t.name)), &ok);
        if (ok)
            cliOut(QStringLiteral("%1\t%2").arg(QLatin1String(t.name)).arg(n.toLongLong()));
        else {
            cliOut(QStringLiteral("%1\terror: %2").arg(QLatin1String(t.name), db.lastError()));
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
