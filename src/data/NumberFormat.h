#pragma once

#include "Money.h"

#include <QString>
#include <QVariant>

// Display formats of quantities, prices and amounts, in the picture language the grids and reports
// use: '0' a digit always shown, '#' a digit shown when not zero, ',' anywhere before the decimal
// point turns on thousands grouping, other characters ("￥") are copied. "0." shows no decimals.
// A negative value gets its '-' in front of everything ("-￥1,234.50"); a value that rounds to zero
// shows no sign.
QString FormatFloat(const QString& format, double value);
QString FormatFloat(const QString& format, Money value);
// The most decimals a format shows ('0's and '#'s after its point); 4 for a format without a picture.
int FormatDecimals(const QString& format);
// The same format in a spreadsheet's number format language ("￥,0.00" → "\"￥\"#,##0.00"); empty
// for an empty format or one without a picture.
QString ExcelNumberFormat(const QString& format);

// A value a grid, a report or a spreadsheet treats as a number: an integer, a double or Money (not a
// decimal text, not a bool).
bool IsNumber(const QVariant& v);

struct NumberFormats
{
    QString qty;
    QString price;
    QString total;
};

// The three formats from decimal counts: quantity "0." + one '#' per decimal; price and total
// "￥,0." + '0' for the first two decimals and '#' for each further one.
NumberFormats BuildNumberFormats(int qtyDecimals, int priceDecimals, int totalDecimals);
