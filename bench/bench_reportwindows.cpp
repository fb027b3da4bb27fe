// The report windows on a demo database: for each window, all dates, the query command until the
// first rows are shown and until the record count and footer sums are known, each against the
// bare join scan of the lines timed in the same run; then the resident memory.
//
//   bench_reportwindows --engine sqlite --database FILE [--rounds R]
//   bench_reportwindows --engine postgres --database NAME [--rounds R]   (server from TARVO_TEST_PG)
// The database is made beforehand by VAduvad --demo (202000 documents give about 1,000,000 lines).

#include "AppStyle.h"
#include "BenchSupport.h"
#include "DataDm.h"
#include "Messages.h"
#include "ReportFilterPanel.h"
#include "ReportWindows.h"
#include "ufrmXiaoshouTotalTj.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Resident and peak resident size of the process in MB (Linux).
QPair<double, double> residentMb()
{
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

double seconds(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e9; }

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ApplyAppStyle(app);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QCommandLineParser p;
    const QCommandLineOption engineOpt(QStringLiteral("engine"), QStringLiteral("sqlite or postgres"), QStringLiteral("engine"),
                                       QStringLiteral("sqlite"));
    const QCommandLineOption dbOpt(QStringLiteral("database"), QStringLiteral("database file or name"), QStringLiteral("name"));
    const QCommandLineOption roundsOpt(QStringLiteral("rounds"), QStringLiteral("timed runs per case"), QStringLiteral("n"),
                                       QStringLiteral("3"));
    p.addOptions({engineOpt, dbOpt, roundsOpt});
    p.process(app);
    const int rounds = std::max(1, p.value(roundsOpt).toInt());
    ScriptedMessages messages;
    messages.echo = true;
    setMessageService(&messages);

    ConnectionSettings s;
    if (p.value(engineOpt) == QLatin1String("postgres")) {
        s = Bench::pgSettings(p.value(dbOpt));
    } else {
        s.engine = Engine::Sqlite;
        s.database = QFileInfo(p.value(dbOpt)).absoluteFilePath();
    }
    TdmData dm;
    dmData = &dm;
    if (!dm.connectTo(s, QFileInfo(p.value(dbOpt)).absolutePath())) {
        std::fprintf(stderr, "connection failed: %s\n", qPrintable(dm.lastError()));
        return 1;
    }
    Database& db = dm.db();
    const qint64 lines = db.scalar(Sql("select count(*) from depotD")).toLongLong();
    const Sql scanSql("select SUM(d.F_TotalPrice * m.F_OperFlag) from depotD d join depotM m on d.F_Code = m.F_Code");
    QList<double> scans;
    for (int i = 0; i <= rounds; ++i) {
        QElapsedTimer t;
        t.start();
        db.scalar(scanSql);
        if (i > 0) // the first run warms the cache
            scans << seconds(t);
    }
    const double base = Bench::median(scans);
    std::printf("%s: %lld lines; join scan %.3f s\n", qPrintable(engineName(s.engine)), lines, base);
    std::printf("%-22s %9s %10s %7s %10s %7s\n", "window", "rows", "first rows", "ratio", "count+sums", "ratio");

    const QList<std::function<std::unique_ptr<TReportWindow>()>> windows{
        [] { return std::make_unique<TFrmOutXiaoshouDdCx>(); },   [] { return std::make_unique<TFrmOutXiaoshouDeptCX>(); },
        [] { return std::make_unique<TfrmSKxiaoshouCx>(); },      [] { return std::make_unique<TfrmXiaoshouTotalTj>(); },
        [] { return std::make_unique<TfrmXiaoshouDetailTj>(); },  [] { return std::make_unique<TfrmSuppleTotalTj>(); },
        [] { return std::make_unique<TfrmEmpTotalTj>(); },        [] { return std::make_unique<TfrmSuppleDetailTj>(); },
        [] { return std::make_unique<TfrmEmpDetailTj>(); },
    };
    for (const auto& make : windows) {
        auto w = make();
        w->resize(1200, 700);
        w->show();
        QApplication::processEvents();
        // All dates (the order query ticks its period at show).
        for (const char* name : {"dtpFromDate", "dtpToDate"})
            if (auto* d = w->findChild<CheckedDateEdit*>(QLatin1String(name)))
                d->setChecked(false);
        QList<double> first, total;
        int rows = 0;
        for (int i = 0; i <= rounds; ++i) {
            QElapsedTimer t;
            t.start();
            if (!w->RunQuery())
                return 1;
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
        const double f = Bench::median(first), a = Bench::median(total);
        std::printf("%-22s %9d %9.3fs %6.1fx %9.3fs %6.1fx\n", qPrintable(w->def().windowClass), rows, f, f / base, a,
                    a / base);
    }
    const auto [rss, hwm] = residentMb();
    std::printf("memory: %.0f MB resident, %.0f MB peak\n", rss, hwm);
    dmData = nullptr;
    return 0;
}
