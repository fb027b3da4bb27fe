#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

// One worksheet read as a table: the first row gives the column names, every further row is a
// row of text values (a whole number reads "12", a date "yyyy-MM-dd", a boolean "1"/"0", an
// empty cell ""). Every row has as many values as there are columns.
struct WorksheetTable
{
    QStringList columns;
    QList<QStringList> rows;
};

// A workbook opened for reading: .xls (Excel 97-2003) and .xlsx behind one interface. The kind
// is told by the file's first bytes, not by its name.
class WorkbookReader
{
public:
    virtual ~WorkbookReader() = default;

    virtual QStringList sheetNames() const = 0;
    // False, with *error set, when the sheet cannot be read.
    virtual bool readSheet(const QString& name, WorksheetTable* out, QString* error) const = 0;

    // Opens path; nullptr, with *error set, when it is not a workbook we can read (another kind of
    // file, encrypted, damaged).
    static std::unique_ptr<WorkbookReader> open(const QString& path, QString* error);
};
