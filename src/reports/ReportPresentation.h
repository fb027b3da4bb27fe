#pragma once

#include "ReportCatalogue.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <functional>

// What a report's definition says about showing its result: the grid's columns and their formats,
// footers, row colours and the texts that replace values, and what printing writes into the
// template. The window, tarvo-cli and the exports all go through these, so they show the same.

// The columns the grid shows for this filter (a mode keeps only its grouping column and the kept
// ones, the first mode hides the party column), with their display formats taken from `formats`.
GridColumns reportColumns(const ReportDef& def, const ReportFilter& filter, const NumberFormats& formats);
// The same shaping of a given column set (a stored layout takes the place of the designed columns).
GridColumns shapeColumns(const ReportDef& def, const ReportFilter& filter, GridColumns columns,
                         const NumberFormats& formats);
void applyFormatRule(GridColumns& columns, FormatRule rule, const NumberFormats& formats);
// Quantities and money right-aligned, everything else as it was: the result's fields say which.
void alignNumbers(GridColumns& columns, const QList<ReportField>& fields);

// The footer of a result: static texts and sums of the footer columns (empty for a report without one).
QList<QPair<QString, QVariant>> reportFooter(const ReportDef& def, const GridColumns& columns, const ReportRows& rows);

// Row display rules.
RowTone rowTone(const ReportDef& def, const ReportRows& rows, int row);
// The same for a row read elsewhere (a window's grid): `row` is its record number from 0, `value`
// gives its values by field name, as the result's kinds make them (see normalizeValue).
using RowValue = std::function<QVariant(const QString& field)>;
RowTone rowTone(const ReportDef& def, int row, const RowValue& value);
// The text shown for a value beyond its format: flag texts, blank absent dates, the ledger's blank
// cells. Returns false when no rule applies (the caller formats the value itself).
bool specialCellText(const ReportDef& def, const ReportRows& rows, int row, const QString& field, QString* text);
bool specialCellText(const ReportDef& def, const RowValue& value, const QString& field, QString* text);

// Printing: the template for the filter (a mode may pick another) and the texts of named objects
// the window sets before a preview ("Memo34" the company name, the period in the date-text object,
// the mode's and the filters' objects).
QString reportTemplate(const ReportDef& def, const ReportFilter& filter);
QList<QPair<QString, QString>> reportPrintTexts(const ReportDef& def, const ReportFilter& filter, const QString& companyName);
// Designing: what the window sets before opening the designer.
QList<QPair<QString, QString>> reportDesignTexts(const ReportDef& def, const ReportFilter& filter);
