// Eight workstations adding categories and clients at once: every save on its own connection and
// thread, then the duplicates the tables hold (there must be none) and the throughput, against
// the same saves made one after another on one connection in the same run.
//
//   bench_concurrent_codes [--engine sqlite|postgres] [--saves N]
// PostgreSQL is reached through TARVO_TEST_PG ("host=… port=… user=… password=…").

#include "CategoryTreeStore.h"
#include "Clients.h"
#include "BenchSupport.h"
#include "ConnectionSettings.h"
#include "DataDm.h"
#include "DatabaseSetup.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <latch>
#include <thread>
#include <vector>

namespace {

struct Outcome
{
    double seconds = 0;
    int saved = 0, duplicate = 0, failed = 0;
};

// Each of `connections` threads makes `each` category saves and `each` client saves; client codes
// overlap between threads (every code is tried by every thread), category names do not. The
// categories of a run are children of one parent of their own (a level holds 999 codes), so every
// thread computes its codes from the same last code.
Outcome run(const ConnectionSettings& s, const QString& baseDir, int connections, int each, const QString& tag)
{
    tNodeData parent;
    {
        TdmData dm;
        if (!dm.connectTo(s, baseDir))
            return Outcome{0, 0, 0, 2 * connections * each};
        const tNodeData root{0, QStringLiteral("000"), CategoryText::RootCaption, QStringLiteral("\\\\")};
        const CategoryResult p = CategoryTreeStore(dm.db()).addChild(root, QStringLiteral("bench-") + tag);
        if (!p.ok)
            return Outcome{0, 0, 0, 2 * connections * each};
        parent = tNodeData{int(p.code.size()), p.code, p.name, p.path};
    }
    std::atomic_int saved{0}, duplicate{0}, failed{0};
    std::latch ready(connections + 1);
    std::latch go(1);
    std::vector<std::thread> threads;
    for (int t = 0; t < connections; ++t)
        threads.emplace_back([&, t] {
            TdmData dm;
            const bool ok = dm.connectTo(s, baseDir);
            ready.arrive_and_wait();
            go.wait();
            if (!ok) {
                failed += 2 * each;
                return;
            }
            CategoryTreeStore tree(dm.db());
            Clients clients(dm.db());
            for (int i = 0; i < each; ++i) {
                const CategoryResult c = tree.addChild(parent, QStringLiteral("%1-%2-%3").arg(tag).arg(t).arg(i));
                (c.ok ? saved : failed)++;
                ClientRecord r;
                r.code = QStringLiteral("%1%2").arg(tag).arg((i * connections + t * 7) % (each * connections / 2), 6,
                                                             10, QLatin1Char('0'));
                r.name = QStringLiteral("%1-%2-%3").arg(tag).arg(t).arg(i);
                const ClientSaveResult cr = clients.save(r, false);
                if (cr.ok)
                    ++saved;
                else if (cr.message == ClientText::DuplicateCode)
                    ++duplicate;
                else
                    ++failed;
            }
        });
    ready.arrive_and_wait();
    QElapsedTimer timer;
    timer.start();
    go.count_down();
    for (std::thread& th : threads)
        th.join();
    Outcome o;
    o.seconds = double(timer.nsecsElapsed()) / 1e9;
    o.saved = saved;
    o.duplicate = duplicate;
    o.failed = failed;
    return o;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    Engine engine = Engine::Postgres;
    int saves = 800; // category and client saves each, over all connections (at most 999)
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--engine"))
            parseEngine(args[i + 1], &engine);
        else if (args[i] == QLatin1String("--saves"))
            saves = qBound(16, args[i + 1].toInt(), 999);
    }
    QTemporaryDir dir;
    ConnectionSettings s;
    if (engine == Engine::Postgres) {
        if (!qEnvironmentVariableIsSet("TARVO_TEST_PG")) {
            std::fprintf(stderr, "TARVO_TEST_PG is not set\n");
            return 2;
        }
        s = Bench::pgSettings(QStringLiteral("tarvo_bench_codes_%1").arg(QCoreApplication::applicationPid()));
    } else {
        s.engine = Engine::Sqlite;
        s.database = dir.filePath(QStringLiteral("bench.db"));
    }
    QString error;
    if (!DatabaseSetup::install(s, dir.path(), true, &error)) {
        std::fprintf(stderr, "set-up failed: %s\n", qPrintable(error));
        return 1;
    }
    constexpr int kConnections = 8;
    const int each = saves / kConnections;
    // Baseline: the same number of saves, one connection, one after another.
    const Outcome one = run(s, dir.path(), 1, each * kConnections, QStringLiteral("a"));
    const Outcome eight = run(s, dir.path(), kConnections, each, QStringLiteral("b"));

    int duplicates = -1;
    {
        TdmData dm;
        if (dm.connectTo(s, dir.path())) {
            bool ok = false;
            duplicates = dm.db()
                             .scalar(Sql(QStringLiteral(
                                         "SELECT (SELECT COUNT(*) - COUNT(DISTINCT F_Code) FROM t_client) + "
                                         "(SELECT COUNT(*) FROM (SELECT F_flag, F_code FROM t_treecode "
                                         "GROUP BY F_flag, F_code HAVING COUNT(*) > 1) d)")),
                                     &ok)
                             .toInt();
            if (!ok)
                duplicates = -1;
        }
    }
    auto line = [](const char* name, const Outcome& o) {
        const int attempts = o.saved + o.duplicate + o.failed;
        std::printf("%-26s %6d saves (%d saved, %d duplicate answers, %d failed) in %.3f s = %.0f saves/s\n", name,
                    attempts, o.saved, o.duplicate, o.failed, o.seconds, attempts / o.seconds);
    };
    std::printf("engine: %s\n", qPrintable(engineName(engine)));
    line("1 connection (baseline)", one);
    line("8 connections at once", eight);
    std::printf("throughput ratio 8:1      %.2f\n",
                ((eight.saved + eight.duplicate + eight.failed) / eight.seconds) /
                    ((one.saved + one.duplicate + one.failed) / one.seconds));
    std::printf("duplicate codes stored    %d\n", duplicates);
    if (engine == Engine::Postgres)
        Bench::dropPg(s);
    return duplicates == 0 && one.failed == 0 && eight.failed == 0 ? 0 : 1;
}
