#pragma once

#include <QByteArray>
#include <QString>

// The bytes of one entry of a zip file (an .xlsx workbook); empty when the file or entry is missing.
QByteArray readZipEntry(const QString& zip, const char* entry);
