/*
 * Picks a grid column's display format from a numeric kind and the lower-cased field name, using
 * the formats held in the application state.
 */
#include "GridColumn.h"

#include "AppState.h"

QString FieldFormatFor(int kind, const QString& fieldName, const QString& current)
{
    const AppState& s = appState();
    const QString n = fieldName.toLower();
    auto has = [&n](const char* part) { return n.contains(QLatin1String(part)); };
    QString f = current;
    // The checks run in order, and a later match overrides an earlier one: in kind 1,
    // "in_totalprice" matches "_price" and then "totalprice", so it gets TotalFormat. A name that
    // matches nothing keeps current.
    switch (kind) {
    case 1:
        if (has("_rate")) f = s.QtyFormat;
        if (has("_price")) f = s.PriceFormat;
        if (has("totalprice") || has("cbprice")) f = s.TotalFormat;
        if (has("amount")) f = s.QtyFormat;
        break;
    case 2:
        if (has("totalprice")) f = s.TotalFormat;
        break;
    case 3:
        // "beginprice" also contains "begin", so the next line must run after this one to give it
        // TotalFormat.
        if (has("begin") || has("enter") || has("out") || has("end")) f = s.QtyFormat;
        if (has("beginprice") || has("enterpric") || has("outpric") || has("endpric")) f = s.TotalFormat;
        break;
    default:
        break;
    }
    return f;
}

void ApplyFieldFormats(GridColumns& columns, int kind)
{
    for (GridColumn& c : columns)
        c.displayFormat = FieldFormatFor(kind, c.fieldName, c.displayFormat);
}
