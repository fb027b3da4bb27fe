#pragma once

#include "Worksheet.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

class Database;

// One importable column of a target table (a row of cfg_import in use): the table column, its
// display name, and the worksheet column (first-row header) that feeds it; blank: not imported.
struct ImportMapping
{
    QString field;  // S_Field
    QString title;  // F_FieldName
    QString column; // F_Field
};

// The rows about to be imported: one value per mapping, as text, in the mappings' order. It is
// what the wizard shows and lets the operator correct.
struct ImportPreview
{
    QString table;
    QList<ImportMapping> mappings;
    QList<QStringList> rows;
    // The worksheet row each row came from (the header is row 1), for the messages; when it does
    // not match rows (a preview made by hand), rows are named by their place from 1.
    QList<int> sourceRows;

    // The number a message gives row r (from 0).
    int rowNumber(int r) const { return sourceRows.size() == rows.size() ? sourceRows.at(r) : r + 1; }

    // Index of the code column (F_Code) among the mappings; -1 when it is not imported.
    int codeColumn() const;
};

// Loading goods and clients from a worksheet: mapping, preview, duplicate check, and the insert
// in one transaction.
namespace ExcelImport {

// The target tables the import accepts.
bool IsTarget(const QString& table);
// The sample workbook for a target table, in folder: sample1.xls for goods, sample2.xls otherwise.
QString SampleFile(const QString& folder, const QString& table);

// Opens the workbook at path for reading. The database's own files (SQLite: the file, its -wal,
// -shm and -journal) are refused unread: opening them through a second descriptor would drop the
// connection's locks.
std::unique_ptr<WorkbookReader> OpenWorkbook(Database& db, const QString& path, QString* error);

// The mappings in use for table, in their stored order.
bool LoadMappings(Database& db, const QString& table, QList<ImportMapping>* out, QString* error);

// Builds the preview: for each worksheet row, the mapped cells (a code without the blanks around
// it, as the editors keep codes). A row whose mapped cells are all empty is left out; one with
// other values stays, to be corrected or deleted in the preview (Import refuses a goods row without
// a code). A sheet without a header row (its first row names no column) gives ExcelImportText::
// NoHeader. On a mapping naming a worksheet column or table column that does not exist, false with
// *error = "字段“…”出错，导入失败！"; on a value its column cannot hold, the same or the reason (a
// text too long, a NUL character), then the worksheet row on a line of its own ("第 12 行").
// progress (may be empty) receives the number of worksheet rows done and returns false to stop
// (false, *error = ExcelImportText::Cancelled).
bool BuildPreview(const WorksheetTable& sheet, const QString& table, const QList<ImportMapping>& mappings,
                  ImportPreview* out, QString* error, const std::function<bool(int rowsDone)>& progress = {});

// Rows (indexes into preview.rows) whose code exists in the table already or repeats an earlier
// row of the preview, with their codes. Codes compare without the blanks around them and without
// regard to case, as the unique index does; empty codes are not compared.
bool DuplicateRows(Database& db, const ImportPreview& preview, QList<int>* rows, QStringList* codes, QString* error);
// The same against codes read before (ExistingCodes), without a statement: for a window that checks
// again at every edit.
void DuplicateRows(const QSet<QString>& existing, const ImportPreview& preview, QList<int>* rows, QStringList* codes);
// The codes of the target table as the duplicate check compares them.
bool ExistingCodes(Database& db, const QString& table, QSet<QString>* out, QString* error);


// Inserts every row of the preview, all or nothing. Refused (nothing written) while duplicate codes
// remain, a value does not fit its column, a goods row has values but no code, or a client's name is
// stored already or repeats an earlier row (as the client editor refuses it; names compare as codes
// do); *error then names the first few codes or the row.
// progress (may be empty) receives the preview rows done and returns false to stop: nothing is
// written and *error is ExcelImportText::Cancelled.
bool Import(Database& db, const ImportPreview& preview, int* imported, QString* error,
            const std::function<bool(int rowsDone)>& progress = {});

// Imports a whole worksheet without a preview (the command line, large sheets): the header row is
// read whole, then only the mapped columns, row by row, straight into the insert inside one
// transaction, so memory does not grow with the rows. All or nothing, with the checks and messages
// of BuildPreview and Import (every duplicate code is counted, the first few named); a sheet whose
// first row lacks a mapped column is refused even without data rows. progress (may
// be empty) receives the worksheet rows read so far and returns false to stop: nothing is written
// and *error is ExcelImportText::Cancelled.
bool ImportSheet(Database& db, const WorkbookReader& book, const QString& sheet, const QString& table,
                 const QList<ImportMapping>& mappings, int* imported, QString* error,
                 const std::function<bool(int rowsRead)>& progress = {});

} // namespace ExcelImport

namespace ExcelImportText {
inline const QString NoSource = QStringLiteral("请选择要导入的excel源文件！");
inline const QString Succeeded = QStringLiteral("导入非常成功，请检查资料表核对！");
inline const QString Failed = QStringLiteral("导入失败，请联系管理人员.....");
inline const QString Cancelled = QStringLiteral("导入已取消，没有导入任何数据。");
QString FieldError(const QString& column);
// The sheet's first row names no column.
inline const QString NoHeader = QStringLiteral("工作表没有标题行（第一行应为各列的名称），导入失败！");
// A goods row with values but no code; a client name already stored, or repeating an earlier row.
QString NoCode(const QString& caption);
QString NameExists(const QString& caption, const QString& name);
QString NameRepeated(const QString& caption, const QString& name, int firstRow);
// A message about a worksheet row: the reason, then the row on a line of its own.
QString AtRow(const QString& reason, int row);
// codes: the first few of them; total: how many there are in all.
QString Duplicates(const QStringList& codes, qsizetype total = -1);
} // namespace ExcelImportText
