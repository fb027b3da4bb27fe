// The data of the order picker and of the receipt picker, opened for the busiest client (the one
// with the most sales outs) of a demo database, each timed against the engine's bare join scan of
// the tables it reads, in the same run:
//   order picker    SELECT SUM(d.F_Amount) over ddDepotD ⋈ ddDepotM, plus the same over depotD ⋈ depotM
//   receipt picker  SELECT SUM(m.F_TotalPrice), SUM(p.F_TotalPrice) over depotM ⟕ cashPayD on F_CGDCode
// The ratio (picker time / scan time) is what to compare between machines; the goal is ≤ 2.
//
//   bench_pickers --engine sqlite --database FILE [--rounds R]
//   bench_pickers --engine postgres --database NAME [--rounds R]   (server from TARVO_TEST_PG)
// The database is made beforehand by VAduvad --demo (bench/bench_pickers.sh does both engines).

#include "BenchSupport.h"
#include "DataDm.h"
#include "Database.h"
#include "OrderQuantities.h"
#include "ReceiptBalances.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <functional>

namespace {

// Median seconds of `rounds` runs, after one warm-up run; -1 when a run fails.
double timed(int rounds, const std::function<bool()>& run)
{
    if (!run())
        return -1;
    QList<double> t;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer e;
        e.start();
        if (!run())
            return -1;
        t << e.nsecsElapsed() / 1e9;
    }
    return Bench::median(t);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const Bench::DemoDatabase options = Bench::demoDatabaseOptions(app);
    TdmData dm;
    if (!dm.connectTo(options.settings, options.folder)) {
        std::fprintf(stderr, "connection failed: %s\n", qPrintable(dm.lastError()));
        return 1;
    }
    Database& db = dm.db();
    const QString client =
        db.scalar(Sql("select F_Client from depotM where F_Flag = -2 group by F_Client order by count(*) desc limit 1"))
            .toString();
    const qint64 lines = db.scalar(Sql("select count(*) from depotD")).toLongLong() +
                         db.scalar(Sql("select count(*) from ddDepotD")).toLongLong();
    std::printf("%s: %lld document lines; busiest client %s\n", qPrintable(engineName(options.settings.engine)), lines,
                qPrintable(client));
    std::printf("%-16s %8s %9s %9s %7s\n", "picker", "rows", "seconds", "scan", "ratio");

    auto scan = [&](const Sql& sql) {
        return [&db, sql]() {
            bool ok = false;
            db.scalar(sql, &ok);
            return ok;
        };
    };
    const Sql orderScan("select (select SUM(d.F_Amount) from ddDepotD d join ddDepotM m on d.F_Code = m.F_Code) + "
                        "(select SUM(d.F_Amount) from depotD d join depotM m on d.F_Code = m.F_Code)");
    const Sql receiptScan("select SUM(m.F_TotalPrice), SUM(p.F_TotalPrice) from depotM m "
                          "left join cashPayD p on p.F_CGDCode = m.F_Code");

    OrderQuantities orders(db);
    OrderQuantityFilter orderFilter;
    orderFilter.client = client;
    orderFilter.outstanding = OutstandingPositive;
    ReceiptBalances receipts(db);
    ReceiptBalanceFilter receiptFilter;
    receiptFilter.client = client;

    struct Case
    {
        const char* name;
        Sql baseline;
        std::function<bool(qsizetype*)> run;
    };
    const QList<Case> cases = {
        {"order picker", orderScan,
         [&](qsizetype* n) {
             bool ok = false;
             *n = orders.rows(orderFilter, &ok).size();
             return ok;
         }},
        {"receipt picker", receiptScan,
         [&](qsizetype* n) {
             bool ok = false;
             *n = receipts.rows(receiptFilter, &ok).size();
             return ok;
         }},
    };
    double worst = 0;
    for (const Case& c : cases) {
        // Picker and scan alternate case by case, so both see the same state of the caches.
        const double base = timed(options.rounds, scan(c.baseline));
        qsizetype rows = 0;
        const double t = timed(options.rounds, [&]() { return c.run(&rows); });
        if (t < 0 || base < 0) {
            std::fprintf(stderr, "%s failed: %s %s\n", c.name, qPrintable(orders.lastError()),
                         qPrintable(receipts.lastError()));
            return 1;
        }
        worst = std::max(worst, t / base);
        std::printf("%-16s %8lld %9.4f %9.4f %7.2f\n", c.name, qint64(rows), t, base, t / base);
    }
    std::printf("%s: highest ratio %.2f\n", qPrintable(engineName(options.settings.engine)), worst);
    return 0;
}
