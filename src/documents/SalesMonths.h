#pragma once

#include <QDate>
#include <QList>
#include <QString>

class Database;
class Dialect;
class Sql;

// The sales totals per month beside the lines (salesGoodsMonth), for the summaries over goods that
// would otherwise read every sales line: per month, document kind (sales out, sales return) and
// goods as the lines spell it (code, name, category, specification, unit, grouped without regard to
// letter case, each group keeping its smallest spelling), the net quantity and net amount in whole
// ten-thousandths (64-bit integers: sums that never drift).
//
// A save does not add to the totals: it marks the months it touches (salesMonthDirty: the month of
// the document's date before and after the change), small statements in the save's transaction. A
// report that reads the totals first brings the marked months up to date (refresh): each month
// summed again from its lines, in a transaction of its own. Clearing, a restore, an upgrade and the
// demo data make the whole table again from the lines (rebuild); a backup never carries it.
namespace SalesMonths {

// The months of the sales lines (depotD as d, with its header m) meeting `lines` are marked, inside
// the caller's transaction: lines rewritten in place (a goods renamed, a category moved).
bool markLines(Database& db, const Sql& lines, QString* error = nullptr);

// The months (first days) of the sales documents meeting `headers` (depotM as m), added to *months
// (with lock, their rows locked until the transaction ends); and those months marked, in date order.
// A save reads the months of the stored document before changing it and marks them with the
// months it has written, just before it commits: a marker is locked from then until the save ends
// (see SalesMonths.cpp), so it is taken last, after every row the save locks.
bool monthsOf(Database& db, const Sql& headers, QList<QDate>* months, QString* error = nullptr, bool lock = false);
bool markMonths(Database& db, QList<QDate> months, QString* error = nullptr);

// Every marked month from `first` to `last` (first days; invalid: no bound) summed again from its
// lines, each in a transaction of its own (not inside another transaction). False with the
// database's error when one could not be; the months left are still marked.
bool refresh(Database& db, const QDate& first, const QDate& last, QString* error = nullptr);
inline bool refresh(Database& db, QString* error = nullptr) { return refresh(db, QDate(), QDate(), error); }

// The whole table again from every line, and no month marked; inside the caller's transaction.
bool rebuild(Database& db, QString* error = nullptr);

// The month (its first day) of a date.
inline QDate monthOf(const QDate& d) { return QDate(d.year(), d.month(), 1); }

} // namespace SalesMonths
