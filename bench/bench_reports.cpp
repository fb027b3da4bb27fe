// Every report of the catalogue, on a demo database, with all dates and with one
// month, each timed against the engine's bare join scan of the same lines in the same run:
//   SELECT SUM(d.F_TotalPrice * m.F_OperFlag) FROM depotD d JOIN depotM m ON d.F_Code = m.F_Code
// The ratio (report time / scan time) is what to compare between machines. The receivables are
// also timed for the busiest client alone (the detail asks for one client: only so).
//
//   bench_reports --engine sqlite --database FILE [--rounds R]
//   bench_reports --engine postgres --database NAME [--rounds R]   (server from TARVO_TEST_PG)
// The database is made beforehand by VAduvad --demo (bench/bench_reports.sh does both engines).
// REPORTS=key,key… in the environment times those reports only.

#include "BenchSupport.h"
#include "ConnectionSettings.h"
#include "DataDm.h"
#include "ReportCatalogue.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Median seconds of `rounds` runs (after one warm-up run).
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
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each case as it is measured
    const Bench::DemoDatabase options = Bench::demoDatabaseOptions(app);
    const int rounds = options.rounds;
    const ConnectionSettings& s = options.settings;
    TdmData dm;
    if (!dm.connectTo(s, options.folder)) {
        std::fprintf(stderr, "connection failed: %s\n", qPrintable(dm.lastError()));
        return 1;
    }
    Database& db = dm.db();
    const qint64 lines = db.scalar(Sql("select count(*) from depotD")).toLongLong();
    // The month: the last whole month of the data.
    const QDate last = QDate::fromString(db.scalar(Sql("select max(F_MakeDate) from depotM")).toString().left(10),
                                         QStringLiteral("yyyy-MM-dd"));
    const QDate monthStart = QDate(last.year(), last.month(), 1).addMonths(-1);
    const QDate monthEnd = monthStart.addMonths(1).addDays(-1);

    const Sql scanSql("select SUM(d.F_TotalPrice * m.F_OperFlag) from depotD d join depotM m on d.F_Code = m.F_Code");
    auto scan = [&]() {
        bool ok = false;
        db.scalar(scanSql, &ok);
        return ok;
    };
    const double base = timed(rounds, scan);
    std::printf("%s: %lld lines; join scan %.3f s; month %s..%s\n", qPrintable(engineName(s.engine)), lines, base,
                qPrintable(monthStart.toString(Qt::ISODate)), qPrintable(monthEnd.toString(Qt::ISODate)));
    std::printf("%-28s %-6s %9s %8s %7s\n", "report", "period", "rows", "seconds", "ratio");

    struct Case
    {
        const ReportDef* def;
        QString label;
        ReportFilter filter;
    };
    // The client with the most sales documents: the receivables, which ask for one client (the
    // detail always), are timed for it as lines of their own.
    const QString busiest = db.scalar(Sql("select F_Client from depotM group by F_Client order by count(*) desc, "
                                          "F_Client limit 1"))
                                .toString();
    const QStringList only = qEnvironmentVariable("REPORTS").split(u',', Qt::SkipEmptyParts);
    QList<Case> cases;
    for (const ReportDef& d : reportCatalogue()) {
        if (!only.isEmpty() && !only.contains(d.layoutKey))
            continue;
        if (d.hasRequired || d.has(FilterId::ShowZero)) {
            ReportFilter f;
            f.client = busiest;
            cases << Case{&d, d.layoutKey + QStringLiteral("/busiest"), f};
            if (d.hasRequired)
                continue;
        }
        if (d.has(FilterId::Group)) {
            const char* names[] = {"goods", "client", "salesperson", "depot"};
            for (int g = 0; g < 4; ++g) {
                ReportFilter f;
                f.group = ReportFilter::Group(g);
                cases << Case{&d, d.layoutKey + u'/' + QLatin1String(names[g]), f};
            }
        } else {
            cases << Case{&d, d.layoutKey, ReportFilter()};
        }
    }
    double worst = 0;
    for (const Case& c : cases) {
        for (int month = 0; month < 2; ++month) {
            ReportFilter f = c.filter;
            if (month) {
                f.fromTicked = f.toTicked = true;
                f.from = monthStart;
                f.to = monthEnd;
            }
            qsizetype rowCount = 0;
            QString error;
            const double t = timed(rounds, [&]() {
                ReportRows rows;
                if (!runReport(db, *c.def, f, &rows, &error))
                    return false;
                rowCount = rows.rows.size();
                return true;
            });
            if (t < 0) {
                std::printf("%-28s failed: %s\n", qPrintable(c.label), qPrintable(error));
                return 1;
            }
            worst = std::max(worst, t / base);
            std::printf("%-28s %-6s %9lld %8.3f %7.2f\n", qPrintable(c.label), month ? "month" : "all",
                        qint64(rowCount), t, t / base);
        }
    }
    std::printf("%s: highest ratio %.2f\n", qPrintable(engineName(s.engine)), worst);
    return 0;
}
