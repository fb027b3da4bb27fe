#pragma once

#include "Worksheet.h"

#include <QList>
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

// Builds the preview: for each worksheet row, the mapped cells. A row whose mapped cells are all
// empty is left out. On a mapping naming a worksheet column or table column that does not exist,
// or a value its column cannot hold, false with *error = "字段“…”出错，导入失败！".
// progress (may be empty) receives the number of worksheet rows done.
bool BuildPreview(const WorksheetTable& sheet, const QString& table, const QList<ImportMapping>& mappings,
                  ImportPreview* out, QString* error, const std::function<void(int)>& progress = {});

// Rows (indexes into preview.rows) whose code exists in the table already or repeats an earlier
// row of the preview, with their codes. Empty codes are not compared.
bool DuplicateRows(Database& db, const ImportPreview& preview, QList<int>* rows, QStringList* codes, QString* error);


// Inserts every row of the preview, all or nothing. Refused (nothing written) while duplicate codes
// remain or a value does not fit its column; *error then names the first few codes or the row.
bool Import(Database& db, const ImportPreview& preview, int* imported, QString* error);

} // namespace ExcelImport

namespace ExcelImportText {
inline const QString NoSource = QStringLiteral("请选择要导入的excel源文件！");
inline const QString Succeeded = QStringLiteral("导入非常成功，请检查资料表核对！");
inline const QString Failed = QStringLiteral("导入失败，请联系管理人员.....");
QString FieldError(const QString& column);
QString Duplicates(const QStringList& codes);
} // namespace ExcelImportText
