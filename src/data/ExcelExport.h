#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// One column of a workbook: its title and the display format of its numbers (the picture language
// of NumberFormat, "￥,0.00"; empty: the spreadsheet's general format).
struct XlsxColumn
{
    QString title;
    QString numberFormat;
};

// Writes an .xlsx workbook: the titles in row 1, then one row per entry. A cell's kind follows its
// value: numbers (int, double, Money) become numeric cells in the column's number format, so a
// spreadsheet can sum them; a QDate a date cell (yyyy-mm-dd); anything else, and a null, text (an
// empty text leaves the cell empty). Written in constant-memory mode, so a million rows do not need
// a million rows of memory.
bool WriteXlsx(const QString& path, const QList<XlsxColumn>& columns, const QList<QVariantList>& rows,
               QString* error = nullptr, const QString& sheetName = QString());
// Every value as text.
bool WriteXlsx(const QString& path, const QStringList& titles, const QList<QStringList>& rows,
               QString* error = nullptr, const QString& sheetName = QString());

// A file name for an export of the given list title in the user's temporary folder.
QString ExportFilePath(const QString& listTitle);
