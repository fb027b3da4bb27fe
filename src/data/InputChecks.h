#pragma once

#include "Money.h"

#include <QDate>
#include <QString>

// Checks of values that come from a person or a file before they reach a statement: the ranges both
// engines store exactly (money, quantities and rates), the text lengths of the schema, no NUL
// character (PostgreSQL refuses it in text, SQLite would keep it), and the dates the program
// compares as text. Each check returns an empty text when the value is fine, otherwise the
// operator's message naming the field by its caption; the caller puts the line or row in front.
namespace InputCheck {

// Dates a document or a filter may carry. The absent date 1900-08-14 lies inside; later than the
// open range end 3000-08-14 would escape every period filter.
inline const QDate FirstDate(1900, 1, 1);
inline const QDate LastDate(2999, 12, 31);

// Characters as the engines count them (code points, not UTF-16 units).
qsizetype characterCount(const QString& text);
bool hasNul(const QString& text);

// Text for table.column: no NUL, no more characters than the schema's length for it (a column the
// schema does not know, or one without a length, has no limit).
QString text(const QString& table, const QString& column, const QString& value, const QString& caption);
// The same rule for a column's length looked up before (0: no limit), without a message: for a
// check that runs over many rows and makes the message only for the one at fault.
bool textFits(const QString& value, int length);
// Money that is valid (see Money::inRange).
QString money(Money value, const QString& caption);
// A quantity or rate that is valid (see Quantity::inRange).
QString quantity(double value, const QString& caption);
// An invalid date passes (it stands for "not given"); a valid one must lie in [FirstDate, LastDate].
QString date(const QDate& value, const QString& caption);

// The messages themselves, for callers that test on their own.
QString NulMessage(const QString& caption);
QString TooLongMessage(const QString& caption, int length);
QString MoneyRangeMessage(const QString& caption);
QString QuantityRangeMessage(const QString& caption);
QString DateRangeMessage(const QString& caption);

} // namespace InputCheck
