#pragma once

#include "Sql.h"

#include <QVariantList>
#include <functional>

class Database;

// The record count and footer sums of a grid's result (GridTotalsRunner decides where they run).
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
