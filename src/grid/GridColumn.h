#pragma once

#include "NumberFormat.h"

#include <QList>
#include <QString>
#include <Qt>

// One column of a data grid as windows describe it and as cfg_Grid stores it.
enum class FooterType { None = 0, Text = 1, Sum = 2 };

// What a column's cells hold, so that an entered value is stored as that type whatever the cell held
// before: Money (exact, four decimals), Quantity (double), Integer (qint64), Date (QDate), Flag (0/1),
// Text. Auto: not declared; the column takes the type its field was declared with by an earlier
// column set (a stored layout does not record types), else a typed value follows the cell's value.
enum class GridValueType { Auto, Text, Integer, Quantity, Money, Date, Flag };

struct GridColumn
{
    GridColumn() = default;
    // The usual way a window designs a column: field, title and width; the rest as below.
    GridColumn(const QString& field, const QString& title, int columnWidth = 80)
        : fieldName(field), caption(title), width(columnWidth)
    {
    }

    QString fieldName;
    QString caption;
    Qt::Alignment titleAlignment = Qt::AlignCenter;
    int width = 80;
    bool visible = true;
    bool readOnly = true;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QString displayFormat; // also the footer's format
    QString footerValue;   // shown when footerType is Text
    FooterType footerType = FooterType::None;
    GridValueType valueType = GridValueType::Auto;
};

using GridColumns = QList<GridColumn>;

// The display format rules by field name (kind 1 to 3); each matching rule sets the column's format
// (and so its footer's) to one of the given number formats, a later rule overriding an earlier one.
void ApplyFieldFormats(GridColumns& columns, int kind, const NumberFormats& formats);
// The format ApplyFieldFormats gives one field, or `current` when no rule matches.
QString FieldFormatFor(int kind, const QString& fieldName, const QString& current, const NumberFormats& formats);
