#pragma once

#include "GridColumn.h"
#include "NumberFormat.h"

#include <QMetaType>
#include <QString>
#include <QVariant>

// How a grid shows and takes values: display texts through a column's display format, the text an
// editor starts from, a typed text converted to a column's type, the order of two values. Money
// values (exact ten-thousandths) stay exact through all of them.
namespace GridFormat {

bool isMoney(const QVariant& v);
// Lets code that reads a Money value out of a QVariant with toDouble() or toString(), as it would a
// value straight from a query, get the amount. Registers once; any later call does nothing.
void registerMoneyConverters();

// A value as a display text through a display format: numbers (double, Money, decimal text) are
// formatted; an empty format gives the plain number; dates come as yyyy-MM-dd.
QString formatValue(const QVariant& value, const QString& format);
// The text an editor starts from: numbers plain ("1234.5"), dates yyyy-MM-dd.
QString editText(const QVariant& value);
// A value converted to a column type: text typed by a person ("￥1,234.50", "12.5") or a value of
// another type. An empty text gives null. False (and *out untouched) when the value is not of
// that type or out of its range.
bool coerce(GridValueType type, const QVariant& value, QVariant* out);

// A decimal text of the server (PostgreSQL numeric in high-precision mode) as an exact Money when it
// has at most four decimals that matter, otherwise as a double.
QVariant numberFromText(const QString& text);
// Nulls first; numbers by value; dates by date; texts without regard to case, then exactly.
int compare(const QVariant& a, const QVariant& b);
// A field the server may sum: everything but texts, dates, flags and binaries (SQLite sums a text to
// 0; PostgreSQL refuses, so texts must stay out of the statement).
bool summable(const QMetaType& type);

} // namespace GridFormat
