#pragma once

#include <QVariant>

class QSqlQuery;
struct sqlite3_stmt;

// Reading a large SQLite result straight from the engine's statement, without the Qt driver's copy
// of every row. The driver steps to the first row when the query runs and keeps that row aside: it
// comes through the query, every later one from the statement (sqlite3_step), and the query is not
// asked for rows again.
namespace SqliteRows {

// The statement behind an executed query, or null on another engine.
sqlite3_stmt* statementOf(const QSqlQuery& q);

// A value of the statement's current row as the Qt driver gives it: whole numbers as 64-bit
// integers, reals as doubles, texts, blobs, and NULL as a null text.
QVariant driverValue(sqlite3_stmt* stmt, int column);

} // namespace SqliteRows
