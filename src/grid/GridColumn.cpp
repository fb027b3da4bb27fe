/*
 * Picks a column's display format from parts of its lower-cased field name and the grid kind, and
 * applies that choice to every column of a set.
 */
#include "GridColumn.h"

QString FieldFormatFor(int kind, const QString& fieldName, const QString& current, const NumberFormats& s)
{
    const QString n = fieldName.toLower();
    auto has = [&n](const char* part) { return n.contains(QLatin1String(part)); };
    QString f = current;
    switch (kind) {
    case 1:
        if (has("_rate")) f = s.qty;
        if (has("_price")) f = s.price;
        if (has("totalprice") || has("cbprice")) f = s.total;
        // This check comes last in kind 1, so a name such as "cost_price_amount" ends with the
        // quantity format, not the price one.
        if (has("amount")) f = s.qty;
        break;
    case 2:
        if (has("totalprice")) f = s.total;
        break;
    case 3:
        if (has("begin") || has("enter") || has("out") || has("end")) f = s.qty;
        // This overrides the line above: "beginprice" also contains "begin", so it first gets the
        // quantity format and then the total one.
        if (has("beginprice") || has("enterpric") || has("outpric") || has("endpric")) f = s.total;
        break;
    default:
        break;
    }
    return f;
}

void ApplyFieldFormats(GridColumns& columns, int kind, const NumberFormats& formats)
{
    for (GridColumn& c : columns)
        c.displayFormat = FieldFormatFor(kind, c.fieldName, c.displayFormat, formats);
}
