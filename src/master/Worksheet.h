#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// One worksheet read as a table: the first row gives the column names, every further row is a
// row of text values (a whole number reads "12", a date "yyyy-MM-dd", a boolean "1"/"0", an
// empty cell ""). Every row has as many values as there are columns.
struct WorksheetTable
{
    QStringList columns;
    QList<QStringList> rows;
};

// A worksheet read row by row, for sheets of any size: the header row whole, then of every further
// row only the columns asked for.
struct SheetScan
{
    // The first row (worksheet row 1): the column names, up to the last one that is not blank; a
    // blank name is given by its position ("F3"). Returns the indexes of the columns wanted from the
    // data rows (each once), in the order their values are handed to `row`.
    std::function<QList<int>(const QStringList& columns)> header;
    // A data row holding at least one cell: its number as the worksheet shows it (the header is row
    // 1) and the wanted values. False stops the scan (scanSheet then returns false, error empty).
    std::function<bool(int number, const QStringList& values)> row;
};

// A workbook opened for reading: .xls (Excel 97-2003) and .xlsx behind one interface. The kind
// is told by the file's first bytes, not by its name.
//
// Every file is read within Excel's own bounds (column XFD, row 1,048,576; .xls: IV, 65,536) and
// within limits of size that no real workbook reaches: a crafted file (a cell reference beyond
// the bounds, a compressed part that expands a thousandfold, a sheet too large) is refused with a
// message saying so, before it takes the machine's memory.
class WorkbookReader
{
public:
    virtual ~WorkbookReader() = default;

    virtual QStringList sheetNames() const = 0;
    // Reads the sheet in order, handing out what `scan` asks for; false, with *error set, when the
    // sheet cannot be read (or empty *error when scan.row stopped it).
    virtual bool scanSheet(const QString& name, const SheetScan& scan, QString* error) const = 0;
    // The whole sheet as a table (every column of the header; rows without any cell are empty
    // rows, trailing empty rows left out). For sheets that are shown whole. progress (may be empty)
    // receives the worksheet row reached now and then and returns false to stop (false, error empty).
    bool readSheet(const QString& name, WorksheetTable* out, QString* error,
                   const std::function<bool(int row)>& progress = {}) const;

    // Opens path; nullptr, with *error set, when it is not a workbook we can read (another kind of
    // file, encrypted, damaged, beyond the limits).
    static std::unique_ptr<WorkbookReader> open(const QString& path, QString* error);
};

namespace WorksheetText {
QString BadCellReference(const QString& reference);
QString TooLarge(const QString& part);
} // namespace WorksheetText
