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
// Nothing adds to the totals as lines are written: the database itself marks the months written
// (salesMonthDirty: the month of a sales document's date before and after a change of its header or
// lines), by triggers of ours on depotM and depotD, whatever program writes. A report that reads
// the totals first brings the marked months up to date (refresh): each month summed again from its
// lines, in a transaction of its own. Clearing, a restore, an upgrade and the demo data make the
// whole table again from the lines (rebuild); a backup never carries it.
namespace SalesMonths {

// These months (first days) marked by hand, in date order, inside the caller's transaction: a
// measurement or a test standing in for a writer (the database marks every write of the lines).
bool markMonths(Database& db, QList<QDate> months, QString* error = nullptr);

// Every marked month from `first` to `last` (first days; invalid: no bound) summed again from its
// lines, each in a transaction of its own (not inside another transaction). False with the
// database's error when one could not be; the months left are still marked.
bool refresh(Database& db, const QDate& first, const QDate& last, QString* error = nullptr);
inline bool refresh(Database& db, QString* error = nullptr) { return refresh(db, QDate(), QDate(), error); }

// The whole table again from every line, and no month marked; inside the caller's transaction.
bool rebuild(Database& db, QString* error = nullptr);

// The months (first days, in order) whose totals differ from their lines summed afresh, leaving
// out the marked months (they are summed again before they are read). Reads only.
bool differingMonths(Database& db, QList<QDate>* months, QString* error = nullptr);
// The months marked to be summed again, in order.
bool markedMonths(Database& db, QList<QDate>* months, QString* error = nullptr);

// The month (its first day) of a date.
inline QDate monthOf(const QDate& d) { return QDate(d.year(), d.month(), 1); }

} // namespace SalesMonths
