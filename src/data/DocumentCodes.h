#pragma once

#include <QString>

class Database;
class Sql;

// The next document code after the highest one maxCodeQuery finds on db (the document store's
// connection, which may run inside its transaction): prefix + yyyymmdd + a counter of `width`
// digits. Empty, with *error set to the text the operator reads, when the day's counter is used up
// or the query failed.
QString NextDocumentCode(Database& db, const Sql& maxCodeQuery, const QString& prefix, int width,
                         QString* error = nullptr);
