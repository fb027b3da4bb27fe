#pragma once

#include "ConnectionSettings.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

class QCoreApplication;

// What the benchmarks share: the PostgreSQL server of the tests (TARVO_TEST_PG, "host=… port=…
// user=… password=…") and the median of a run's timings.
namespace Bench {

// A database of that server under the given name.
ConnectionSettings pgSettings(const QString& database);
// The scratch database of a benchmark that makes its own: "bench.db" in the working folder on
// SQLite, pgName on the tests' server; nullopt (after saying why on stderr) when PostgreSQL is asked
// for and TARVO_TEST_PG is not set.
std::optional<ConnectionSettings> scratchSettings(bool postgres, const QString& pgName);
// Drops the benchmark's own database (through the server's "postgres" database).
void dropPg(const ConnectionSettings& s);
// The middle value (the upper one of an even count); 0 for none.
double median(QList<double> values);
// Resident and peak resident size of the process in MB (Linux).
QPair<double, double> residentMb();

// The options of a benchmark over a demo database made beforehand by VAduvad --demo:
//   --engine sqlite|postgres  --database FILE|NAME  [--rounds R]   (the server from TARVO_TEST_PG)
struct DemoDatabase
{
    ConnectionSettings settings;
    QString folder; // the folder of a SQLite file (the working folder for PostgreSQL)
    int rounds = 3; // timed runs per case
};
DemoDatabase demoDatabaseOptions(const QCoreApplication& app);

} // namespace Bench
