// The client's receivable beside the client box (ClientReceivable) on a demo database: one call per
// client, for clients with few and with many documents, against the receivables summary narrowed
// by the report's "contains" filter on the same name (what a call cost before it read one client
// exactly). Read only: the database is not written.
//
//   bench_balance --engine sqlite|postgres --database FILE|NAME [--rounds R]

#include "BenchSupport.h"
#include "ClientCredit.h"
#include "Database.h"
#include "ReportQueries.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const Bench::DemoDatabase demo = Bench::demoDatabaseOptions(app);
    Database db(demo.settings, demo.folder, QStringLiteral("bench_balance"));
    if (!db.open()) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(db.lastError()));
        return 1;
    }
    // Clients with many, some and few sales documents. (The demo data's busiest client owes more
    // than a money column holds: its receivable cannot be read by either form, so the next one.)
    QStringList clients;
    QSqlQuery q;
    if (!db.query(Sql("select F_Client, count(*) as n from depotM group by F_Client order by n desc, F_Client"), q, true)) {
        std::fprintf(stderr, "%s\n", qPrintable(db.lastError()));
        return 1;
    }
    QList<QPair<QString, int>> all;
    while (q.next())
        all.append({q.value(0).toString(), q.value(1).toInt()});
    if (all.size() < 3)
        return 1;
    const QList<QPair<QString, int>> picked{all.at(1), all.at(all.size() / 2), all.last()};

    std::printf("%-24s %8s | %10s | %12s | %6s\n", "client", "docs", "balance ms", "contains ms", "ratio");
    int rc = 0;
    for (const auto& [client, docs] : picked) {
        QList<double> exact, contains;
        Money a, b;
        for (int r = 0; r < demo.rounds; ++r) {
            QElapsedTimer t;
            t.start();
            QString error;
            const std::optional<Money> m = ClientReceivable(db, client, &error);
            exact << t.nsecsElapsed() / 1e6;
            if (!m) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                return 1;
            }
            a = *m;

            t.restart();
            ReportFilter f;
            f.client = client;
            ReportStatement st;
            ReportRows rows;
            if (!queryReceivablesSummary(db, f, &st, &error) || !runRows(db, st.sql, st.fields, &rows, &error)) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                return 1;
            }
            for (int i = 0; i < rows.rows.size(); ++i)
                if (rows.value(i, QStringLiteral("F_Unit")).toString().compare(client, Qt::CaseInsensitive) == 0)
                    b = Money::fromVariant(rows.value(i, QStringLiteral("F_End")));
            contains << t.nsecsElapsed() / 1e6;
        }
        const double e = Bench::median(exact), c = Bench::median(contains);
        std::printf("%-24s %8d | %10.2f | %12.2f | %6.2f\n", qPrintable(client), docs, e, c, e / c);
        if (a != b)
            rc = 1; // the same figure either way
    }
    return rc;
}
