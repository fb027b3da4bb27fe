// The report windows on a demo database: for each window, all dates and the last whole month, the
// query command until the first rows are shown and until the record count and footer sums are
// known, each against the bare join scan of the lines timed again beside it (a shared machine's
// load shifts during a run), and the longest time the window's event loop stood still; then the
// resident memory. REPORTS=key,key… in the environment times those windows only. MARK_LATEST=1 marks
// the latest month of the sales totals before every query, as a save into it would: each query then
// pays for summing that month again.
//
//   bench_reportwindows --engine sqlite --database FILE [--rounds R]
//   bench_reportwindows --engine postgres --database NAME [--rounds R]   (server from TARVO_TEST_PG)
// The database is made beforehand by VAduvad --demo (202000 documents give about 1,000,000 lines).

#include "AppStyle.h"
#include "BenchSupport.h"
#include "DataDm.h"
#include "Messages.h"
#include "ReportFilterPanel.h"
#include "ReportWindow.h"
#include "SalesMonths.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

double seconds(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e9; }

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ApplyAppStyle(app);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const Bench::DemoDatabase options = Bench::demoDatabaseOptions(app);
    const int rounds = options.rounds;
    const ConnectionSettings& s = options.settings;
    ScriptedMessages messages;
    messages.echo = true;
    setMessageService(&messages);

    TdmData dm;
    dmData = &dm;
    if (!dm.connectTo(s, options.folder)) {
        std::fprintf(stderr, "connection failed: %s\n", qPrintable(dm.lastError()));
        return 1;
    }
    Database& db = dm.db();
    const qint64 lines = db.scalar(Sql("select count(*) from depotD")).toLongLong();
    const Sql scanSql("select SUM(d.F_TotalPrice * m.F_OperFlag) from depotD d join depotM m on d.F_Code = m.F_Code");
    // The median of `rounds` bare scans after one that warms the cache.
    auto scan = [&]() {
        QList<double> scans;
        for (int i = 0; i <= rounds; ++i) {
            QElapsedTimer t;
            t.start();
            db.scalar(scanSql);
            if (i > 0)
                scans << seconds(t);
        }
        return Bench::median(scans);
    };
    // The month: the last whole month of the data.
    const QDate lastDay = QDate::fromString(db.scalar(Sql("select max(F_MakeDate) from depotM")).toString().left(10),
                                            QStringLiteral("yyyy-MM-dd"));
    const QDate monthStart = QDate(lastDay.year(), lastDay.month(), 1).addMonths(-1);
    const QDate monthEnd = monthStart.addMonths(1).addDays(-1);
    std::printf("%s: %lld lines; join scan %.3f s; month %s..%s\n", qPrintable(engineName(s.engine)), lines, scan(),
                qPrintable(monthStart.toString(Qt::ISODate)), qPrintable(monthEnd.toString(Qt::ISODate)));
    std::printf("%-22s %-6s %9s %7s %10s %7s %10s %7s %9s\n", "window", "period", "rows", "scan", "first rows", "ratio",
                "count+sums", "ratio", "blocked");

    const QStringList only = qEnvironmentVariable("REPORTS").split(u',', Qt::SkipEmptyParts);
    const bool markLatest = qEnvironmentVariableIntValue("MARK_LATEST") != 0;
    if (markLatest)
        std::printf("the month %s marked before every query\n", qPrintable(SalesMonths::monthOf(lastDay).toString(Qt::ISODate)));
    for (const ReportDef& def : reportCatalogue()) {
        if (!def.query || (!only.isEmpty() && !only.contains(def.layoutKey)))
            continue;
        auto w = std::make_unique<TReportWindow>(def);
        w->resize(1200, 700);
        w->show();
        QApplication::processEvents();
        for (int month = 0; month < 2; ++month) {
            // All dates (the order query ticks its period at show), then the month.
            for (const char* name : {"dtpFromDate", "dtpToDate"})
                if (auto* d = w->findChild<CheckedDateEdit*>(QLatin1String(name))) {
                    d->setChecked(month == 1);
                    d->setDate(name[3] == 'F' ? monthStart : monthEnd);
                }
            const double base = scan();
            QList<double> first, total;
            int rows = 0;
            // The longest time the window's event loop did not turn during a query: a 1 ms timer's
            // largest gap between two ticks.
            double blocked = 0;
            QElapsedTimer tick;
            QTimer beat;
            beat.setInterval(1);
            QObject::connect(&beat, &QTimer::timeout, [&] {
                blocked = std::max(blocked, seconds(tick));
                tick.restart();
            });
            bool refused = false;
            for (int i = 0; i <= rounds; ++i) {
                if (markLatest && !SalesMonths::markMonths(db, {SalesMonths::monthOf(lastDay)})) {
                    std::fprintf(stderr, "marking failed: %s\n", qPrintable(db.lastError()));
                    return 1;
                }
                QElapsedTimer t;
                t.start();
                tick.start();
                beat.start();
                if (!w->RunQuery()) {
                    refused = true; // a report that needs a filter (the client of a ledger) is left out
                    break;
                }
                QApplication::processEvents(); // the first rows painted
                const double shown = seconds(t);
                while (!w->DBGridEh1->gridModel()->totalsKnown())
                    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
                rows = w->recordCount();
                if (i > 0) {
                    first << shown;
                    total << seconds(t);
                }
            }
            beat.stop();
            if (refused) {
                std::printf("%-22s refused the query without filters: left out\n", qPrintable(w->def().windowClass));
                break;
            }
            const double f = Bench::median(first), a = Bench::median(total);
            std::printf("%-22s %-6s %9d %6.3fs %9.3fs %6.1fx %9.3fs %6.1fx %8.0fms\n", qPrintable(w->def().windowClass),
                        month ? "month" : "all", rows, base, f, f / base, a, a / base, blocked * 1000);
        }
    }
    const auto [rss, hwm] = Bench::residentMb();
    std::printf("memory: %.0f MB resident, %.0f MB peak\n", rss, hwm);
    dmData = nullptr;
    return 0;
}
