#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Writes an .xlsx workbook: the titles in row 1, then one row per entry, every value as text.
// Written in constant-memory mode, so a million rows do not need a million rows of memory.
bool WriteXlsx(const QString& path, const QStringList& titles, const QList<QStringList>& rows,
               QString* error = nullptr, const QString& sheetName = QString());

// A file name for an export of the given list title in the user's temporary folder.
QString ExportFilePath(const QString& listTitle);
