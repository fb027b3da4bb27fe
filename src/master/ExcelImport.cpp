#include "ExcelImport.h"

#include "Database.h"
#include "Dialect.h"
#include "Money.h"
#include "NameInitials.h"
#include "Schema.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace ExcelImportText {
QString FieldError(const QString& column)
{
    return QStringLiteral("字段“") + column + QStringLiteral("”出错，导入失败！");
}

QString Duplicates(const QStringList& codes)
{
    const int shown = 5;
    QString list = codes.mid(0, shown).join(QStringLiteral("，"));
    if (codes.size() > shown)
        list += QStringLiteral(" 等%1个").arg(codes.size());
    return QStringLiteral("以下编号在资料表中已存在或在导入数据中重复：") + list +
           QStringLiteral("\n请在预览中修改或删除这些行后再导入。");
}
} // namespace ExcelImportText

int ImportPreview::codeColumn() const
{
    for (int i = 0; i < mappings.size(); ++i)
        if (mappings.at(i).field.compare(QLatin1String("F_Code"), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

namespace ExcelImport {

namespace {

const ColumnDef* findColumn(const TableDef* t, const QString& name)
{
    if (!t)
        return nullptr;
    for (const ColumnDef& c : t->columns)
        if (name.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// The value bound for a cell's text; false when the column cannot hold it. An empty cell is an
// empty text in a text column and NULL elsewhere.
bool toValue(const ColumnDef& c, const QString& text, SqlValue* out)
{
    const QString t = text.trimmed();
    switch (c.type) {
    case ColType::Text:
        *out = SqlValue(text);
        return true;
    case ColType::Money: {
        if (t.isEmpty()) { *out = SqlValue(SqlNull{}); return true; }
        bool ok = false;
        const Money m = Money::fromString(t, &ok);
        *out = SqlValue(m);
        return ok;
    }
    case ColType::Float: {
        if (t.isEmpty()) { *out = SqlValue(SqlNull{}); return true; }
        bool ok = false;
        const double d = t.toDouble(&ok);
        *out = SqlValue(d);
        return ok;
    }
    case ColType::Int:
    case ColType::Bit: {
        if (t.isEmpty()) { *out = SqlValue(SqlNull{}); return true; }
        bool ok = false;
        const int i = t.toInt(&ok);
        *out = SqlValue(i);
        return ok && (c.type == ColType::Int || i == 0 || i == 1);
    }
    case ColType::Date: {
        if (t.isEmpty()) { *out = SqlValue(SqlNull{}); return true; }
        const QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
        *out = SqlValue(d);
        return d.isValid();
    }
    case ColType::Id:
    case ColType::Image:
        break;
    }
    return false;
}

} // namespace

bool IsTarget(const QString& table)
{
    return table.compare(QLatin1String("t_goods"), Qt::CaseInsensitive) == 0 ||
           table.compare(QLatin1String("t_client"), Qt::CaseInsensitive) == 0;
}

QString SampleFile(const QString& folder, const QString& table)
{
    return QDir(folder).filePath(table.toLower().contains(QLatin1String("good")) ? QStringLiteral("sample1.xls")
                                                                                 : QStringLiteral("sample2.xls"));
}

std::unique_ptr<WorkbookReader> OpenWorkbook(Database& db, const QString& path, QString* error)
{
    if (db.engine() == Engine::Sqlite) {
        const QString chosen = QFileInfo(path).absoluteFilePath();
        const QString file = QFileInfo(db.sqliteFile()).absoluteFilePath();
        const QString real = QFileInfo(file).canonicalFilePath();
        for (const QString& own : {file, real}) {
            for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
                const QString candidate = own + QLatin1String(suffix);
                if (!own.isEmpty() && (chosen == candidate || QFileInfo(path).canonicalFilePath() == candidate)) {
                    if (error) *error = QStringLiteral("this is the program's own database");
                    return nullptr;
                }
            }
        }
    }
    return WorkbookReader::open(path, error);
}

bool LoadMappings(Database& db, const QString& table, QList<ImportMapping>* out, QString* error)
{
    out->clear();
    QSqlQuery q;
    if (!db.query(Sql(QStringLiteral("select S_Field, F_FieldName, F_Field from cfg_import "
                                     "where (F_tablename = ?) and (COALESCE(F_iFlag,0) = 1)"),
                      {table}),
                  q)) {
        if (error) *error = db.lastError();
        return false;
    }
    while (q.next())
        out->append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
    return true;
}

bool BuildPreview(const WorksheetTable& sheet, const QString& table, const QList<ImportMapping>& mappings,
                  ImportPreview* out, QString* error, const std::function<void(int)>& progress)
{
    out->table = table;
    out->mappings = mappings;
    out->rows.clear();
    if (sheet.rows.isEmpty())
        return true; // nothing to map: an empty preview, whatever the mapping says
    const TableDef* t = IsTarget(table) ? findTable(table) : nullptr;
    // Where each mapping reads from (-1: not imported), checked before any row is read.
    QList<int> source;
    QList<const ColumnDef*> target;
    for (const ImportMapping& m : mappings) {
        const ColumnDef* c = findColumn(t, m.field);
        int from = -1;
        if (!m.column.trimmed().isEmpty()) {
            from = int(sheet.columns.indexOf(m.column));
            if (from < 0 || !c || c->type == ColType::Id || c->type == ColType::Image) {
                if (error) *error = ExcelImportText::FieldError(m.column);
                return false;
            }
        }
        source << from;
        target << c;
    }
    for (int r = 0; r < sheet.rows.size(); ++r) {
        const QStringList& cells = sheet.rows.at(r);
        QStringList row;
        bool any = false;
        for (int i = 0; i < mappings.size(); ++i) {
            const QString v = source.at(i) >= 0 ? cells.value(source.at(i)) : QString();
            if (source.at(i) >= 0) {
                SqlValue probe(SqlNull{});
                if (!toValue(*target.at(i), v, &probe)) {
                    if (error) *error = ExcelImportText::FieldError(mappings.at(i).column);
                    out->rows.clear();
                    return false;
                }
            }
            any = any || !v.trimmed().isEmpty();
            row << v;
        }
        if (any)
            out->rows << row;
        if (progress && (r % 500 == 0 || r + 1 == sheet.rows.size()))
            progress(r + 1);
    }
    return true;
}

bool DuplicateRows(Database& db, const ImportPreview& preview, QList<int>* rows, QStringList* codes, QString* error)
{
    rows->clear();
    codes->clear();
    const int col = preview.codeColumn();
    if (col < 0 || !IsTarget(preview.table))
        return true;
    // Both engines compare codes without regard to case.
    QSet<QString> seen;
    QSqlQuery q;
    if (!db.query(Sql(QStringLiteral("select F_Code from ") + preview.table.toLower() +
                      QStringLiteral(" where F_Code is not null")),
                  q, true)) {
        if (error) *error = db.lastError();
        return false;
    }
    while (q.next())
        seen.insert(q.value(0).toString().toLower());
    for (int r = 0; r < preview.rows.size(); ++r) {
        const QString code = preview.rows.at(r).value(col);
        if (code.isEmpty())
            continue;
        const QString key = code.toLower();
        if (seen.contains(key)) {
            rows->append(r);
            if (!codes->contains(code))
                codes->append(code);
        } else {
            seen.insert(key);
        }
    }
    return true;
}

bool Import(Database& db, const ImportPreview& preview, int* imported, QString* error)
{
    if (imported) *imported = 0;
    const TableDef* t = IsTarget(preview.table) ? findTable(preview.table) : nullptr;
    if (!t) {
        if (error) *error = QStringLiteral("不能导入到表 ") + preview.table;
        return false;
    }
    QList<int> dupRows;
    QStringList dupCodes;
    if (!DuplicateRows(db, preview, &dupRows, &dupCodes, error))
        return false;
    if (!dupCodes.isEmpty()) {
        if (error) *error = ExcelImportText::Duplicates(dupCodes);
        return false;
    }
    // The columns written: the mapped ones (an unmapped column stays NULL, as the table's default).
    QList<int> used;
    QList<const ColumnDef*> cols;
    QStringList names;
    for (int i = 0; i < preview.mappings.size(); ++i) {
        const ImportMapping& m = preview.mappings.at(i);
        if (m.column.trimmed().isEmpty())
            continue;
        const ColumnDef* c = findColumn(t, m.field);
        if (!c || c->type == ColType::Id || c->type == ColType::Image) {
            if (error) *error = ExcelImportText::FieldError(m.column);
            return false;
        }
        used << i;
        cols << c;
        names << QLatin1String(c->name);
    }
    if (used.isEmpty() || preview.rows.isEmpty())
        return true; // nothing mapped, nothing to write
    // Every value is converted before the first row is written.
    QList<QVariantList> values;
    values.reserve(preview.rows.size());
    for (int r = 0; r < preview.rows.size(); ++r) {
        // A row left without any value by the corrections is not imported.
        if (std::all_of(used.begin(), used.end(), [&](int i) { return preview.rows.at(r).value(i).trimmed().isEmpty(); }))
            continue;
        QVariantList row;
        row.reserve(used.size());
        for (int k = 0; k < used.size(); ++k) {
            SqlValue v(SqlNull{});
            if (!toValue(*cols.at(k), preview.rows.at(r).value(used.at(k)), &v)) {
                if (error)
                    *error = QStringLiteral("第 %1 行“%2”的值“%3”不正确。")
                                 .arg(r + 1)
                                 .arg(preview.mappings.at(used.at(k)).title, preview.rows.at(r).value(used.at(k)));
                return false;
            }
            row << v.variant();
        }
        values << row;
    }
    Transaction tx(db);
    if (!tx.started()) {
        if (error) *error = db.lastError();
        return false;
    }
    if (!db.insertRows(QLatin1String(t->name), names, values) ||
        !NameInitials::FillMissing(db, QLatin1String(t->name), error)) { // the new rows' pinyin initials
        if (error) *error = db.lastError();
        return false; // rolled back
    }
    if (!tx.commit()) {
        if (error) *error = db.lastError();
        return false;
    }
    if (imported) *imported = int(values.size());
    return true;
}

} // namespace ExcelImport
