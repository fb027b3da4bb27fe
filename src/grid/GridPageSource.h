#pragma once

#include "GridRowStore.h"
#include "GridStatement.h"
#include "GridTotals.h"

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariantList>

class Database;

// A block of rows read from a grid's statement, with what the model needs to go on reading.
struct GridBlock
{
    bool ok = false;
    QString error;
    GridRowStore rows;         // in the order read (backwards for a reverse read)
    QStringList fields;        // the result's fields and types, as the server describes them
    QList<QMetaType> types;
    QVariantList firstKey;     // the order keys of the first row read
    QVariantList lastKey;      // the order keys of the last row read, as the server sent them
    QVariant lastLeading;      // by a leading key: its last value read
    bool hasLeading = false;
    bool atEnd = false;        // nothing follows (fewer rows, or leading values, than asked)
};

// The paging source of a grid over a statement: each function runs on the connection given, on the
// caller's thread (the window's for a list, a QueryWorker's for a report), and reads the statement
// to its end before returning, so nothing stays pending on the connection (PostgreSQL would drop a
// pending result as soon as any other statement runs, and SQLite refuses a backup while one is open).
namespace GridPageSource {

// The next block after `after` (see GridStatement::block; by a leading key, `after` holds the last
// leading value read), or from `position` for a statement read by position. Keyed, `skip` rows are
// passed over first.
GridBlock read(Database& db, const GridStatement& st, qint64 limit, const QVariantList& after, bool reverse,
               qint64 position, qint64 skip = 0);
// Computes the statement once into a new table of the connection (st.table); false with the reason.
bool materialize(Database& db, GridStatement& st, QString* error);
// Drops a table made by materialize, by connection name: the Database object may be gone already,
// its connection with it (nothing to drop then).
void dropTable(const QString& connectionName, const QString& table);
void dropTable(Database& db, const QString& table);
// The count and the sums of the fields named.
GridTotalsResult totals(Database& db, const GridStatement& st, const QStringList& summed);

} // namespace GridPageSource
