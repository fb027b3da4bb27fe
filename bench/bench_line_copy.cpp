// The baseline of the demo generation benchmark: how long the engine itself takes to write the
// same number of document lines. It copies existing depotD rows server-side,
// INSERT INTO depotD (...) SELECT ... FROM depotD, in one transaction with the table's indexes in
// place, commits, prints the seconds, and removes the copies again (not timed).
//
//   tarvo-bench-copy --driver sqlite --database FILE --rows N
//   tarvo-bench-copy --driver postgres --server HOST --port P --user U --database DB --rows N
// The PostgreSQL password comes from TARVO_DB_PASSWORD.

#include "ConnectionSettings.h"
#include "Database.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    const QCommandLineOption driver(QStringLiteral("driver"), QStringLiteral("sqlite or postgres"), QStringLiteral("name"));
    const QCommandLineOption database(QStringLiteral("database"), QStringLiteral("database (SQLite: file)"), QStringLiteral("name"));
    const QCommandLineOption server(QStringLiteral("server"), QStringLiteral("PostgreSQL host"), QStringLiteral("host"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("PostgreSQL port"), QStringLiteral("port"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("PostgreSQL login"), QStringLiteral("name"));
    const QCommandLineOption rows(QStringLiteral("rows"), QStringLiteral("line rows to copy"), QStringLiteral("n"));
    p.addOptions({driver, database, server, port, user, rows});
    p.addHelpOption();
    p.process(app);

    ConnectionSettings s;
    if (!parseEngine(p.value(driver), &s.engine)) {
        std::fprintf(stderr, "unknown driver\n");
        return 2;
    }
    s.database = p.value(database);
    if (p.isSet(server)) s.server = p.value(server);
    if (p.isSet(port)) s.port = p.value(port).toInt();
    if (p.isSet(user)) s.user = p.value(user);
    s.password = qEnvironmentVariable("TARVO_DB_PASSWORD");
    const qint64 n = p.value(rows).toLongLong();
    if (n <= 0) {
        std::fprintf(stderr, "--rows must be positive\n");
        return 2;
    }

    Database db(s, QCoreApplication::applicationDirPath(), QStringLiteral("bench-copy"));
    if (!db.open()) {
        std::fprintf(stderr, "%s\n", qPrintable(db.lastError()));
        return 1;
    }
    bool ok = false;
    const qint64 lastId = db.scalar(Sql("SELECT COALESCE(MAX(F_ID), 0) FROM depotD"), &ok).toLongLong();
    if (!ok || lastId == 0) {
        std::fprintf(stderr, "depotD is empty: %s\n", qPrintable(db.lastError()));
        return 1;
    }
    const QString cols = QStringLiteral("F_Code, F_GoodCode, F_GoodName, F_Type, F_Spec, F_Unit, F_Amount, F_Price, "
                                        "F_Rate, F_TotalPrice, F_Mem, F_JHcode, F_OldCode");
    // depotD holds fewer rows than all line tables together: read it as often as needed.
    QStringList copies;
    for (qint64 have = 0; have < n; have += lastId)
        copies << QStringLiteral("SELECT ") + cols + QStringLiteral(" FROM depotD WHERE F_ID <= ") + QString::number(lastId);
    const Sql copy(QStringLiteral("INSERT INTO depotD (") + cols + QStringLiteral(") SELECT ") + cols +
                       QStringLiteral(" FROM (") + copies.join(QStringLiteral(" UNION ALL ")) +
                       QStringLiteral(") x LIMIT ?"),
                   {n});

    QElapsedTimer timer;
    timer.start();
    {
        Transaction t(db);
        if (!db.exec(copy) || !t.commit()) {
            std::fprintf(stderr, "copy failed: %s\n", qPrintable(db.lastError() + db.db().lastError().text()));
            return 1;
        }
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;

    Transaction t(db);
    if (!db.exec(Sql(QStringLiteral("DELETE FROM depotD WHERE F_ID > ?"), {lastId})) || !t.commit()) {
        std::fprintf(stderr, "clean-up failed: %s\n", qPrintable(db.lastError()));
        return 1;
    }
    std::printf("%.3f\n", seconds);
    return 0;
}
