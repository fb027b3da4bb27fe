#pragma once

#include "ConnectionSettings.h"

#include <QList>
#include <QString>

// What the benchmarks share: the PostgreSQL server of the tests (TARVO_TEST_PG, "host=… port=…
// user=… password=…") and the median of a run's timings.
namespace Bench {

// A database of that server under the given name.
ConnectionSettings pgSettings(const QString& database);
// Drops the benchmark's own database (through the server's "postgres" database).
void dropPg(const ConnectionSettings& s);
// The middle value (the upper one of an even count); 0 for none.
double median(QList<double> values);

} // namespace Bench
