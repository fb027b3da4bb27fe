#pragma once

#include "ExcelExport.h"
#include "ReportPresentation.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>

// A report's result written for scripts and spreadsheets. Every result field is written, under the
// name the result gives it.

// {"report":key,"caption":…,"columns":[{"field":…,"title":…}],"rows":[{field:value,…}],"footer":{…}}:
// amounts as numbers rounded to four decimals, dates as "yyyy-MM-dd" (null when absent).
QByteArray reportJson(const ReportDef& def, const GridColumns& columns, const ReportRows& rows);
// The same written row by row to a device (a large result never sits in memory twice); false
// when a write failed.
bool writeReportJson(QIODevice& out, const ReportDef& def, const GridColumns& columns, const ReportRows& rows);
// UTF-8 CSV: a header line of the field names, then one line per row (fields quoted where needed).
QByteArray reportCsv(const ReportRows& rows);
bool writeReportCsv(QIODevice& out, const ReportRows& rows);

// What the grid shows in one cell: the window's special texts, else the value in the column's
// display format (dates "yyyy-MM-dd", flags "√" or blank).
QString reportCellText(const ReportDef& def, const ReportRows& rows, int row, const GridColumn& column);
// The visible columns and their cells for a workbook (WriteXlsx), as the window's 导出 writes them:
// money and quantities as numbers in their column's display format, dates as dates, the window's
// special texts (kind names, blank marker dates, ledger cells) and flags as the text shown.
void reportSheet(const ReportDef& def, const GridColumns& columns, const ReportRows& rows, QList<XlsxColumn>* sheet,
                 QList<QVariantList>* cells);
