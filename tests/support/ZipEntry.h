#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The bytes of one entry of a zip file (an .xlsx workbook); empty when the file or entry is missing.
QByteArray readZipEntry(const QString& zip, const char* entry);

// Writes a zip file of the given entries (name → bytes), deflated; false on failure. Tests make
// crafted .xlsx workbooks with it.
bool writeZip(const QString& zip, const QList<QPair<QByteArray, QByteArray>>& entries);
// A one-sheet .xlsx workbook ("Sheet1") whose sheet XML is sheetData (the <sheetData> content) and
// whose shared strings are `strings` (none when empty).
bool writeCraftedXlsx(const QString& path, const QByteArray& sheetData, const QStringList& strings = {});
