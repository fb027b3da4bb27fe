#pragma once

#include "ConnectionSettings.h"
#include "Sql.h"

#include <QFuture>
#include <QVariantList>
#include <functional>

class Database;

// The record count and footer sums of a grid's result, computed on a connection of their own in a
// background thread, so the window shows its first rows at once and the totals when they are ready.
// Only for statements that read shared tables: a connection of its own does not see the work
// tables or temporary tables of the window's connection (usesPrivateTables() tells).
struct GridTotalsResult
{
    bool ok = false;
    QString error;
    QVariantList values; // the row of the statement: COUNT(*) first, then the sums
};

// Runs statement (one row: count, sums) on db, on the caller's thread.
GridTotalsResult computeGridTotals(Database& db, const Sql& statement);

// The sum of `rows` values (cell(r) for r in 0…rows-1) in C++: Money exactly while every value is
// money or a decimal text and the sum stays in the exact range, else a double; nulls and values that
// are no numbers are passed over; null when there is none.
QVariant sumValues(int rows, const std::function<QVariant(int row)>& cell);

// Runs statement (one row: count, sums) on a connection of the totals thread to the database named
// by settings: kept between jobs to the same database, made again when it has ended. The jobs run
// one at a time, in the order started; a job cancelled before it starts is skipped.
QFuture<GridTotalsResult> startGridTotals(const ConnectionSettings& settings, const QString& baseDir,
                                          const Sql& statement);

// Cancels a job of startGridTotals: not started, it is skipped; running, its statement is stopped
// through the engine (from another thread: the caller does not wait for it).
void cancelGridTotals(QFuture<GridTotalsResult>& future);

// True when the text names a connection-private table (a work table, or a grid's temporary
// result): such a statement must run on the connection that holds them.
bool usesPrivateTables(const QString& statementText);
