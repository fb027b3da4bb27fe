#include "ExcelImport.h"

#include "Database.h"
#include "Dialect.h"
#include "InputChecks.h"
#include "Money.h"
#include "NameInitials.h"
#include "PinyinInitials.h"
#include "Schema.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace ExcelImportText {
QString FieldError(const QString& column)
{
    return QStringLiteral("字段“") + column + QStringLiteral("”出错，导入失败！");
}

QString AtRow(const QString& reason, int row)
{
    return reason + QStringLiteral("\n第 %1 行").arg(row);
}

QString Duplicates(const QStringList& codes, qsizetype total)
{
    const int shown = 5;
    if (total < 0)
        total = codes.size();
    QString list = codes.mid(0, shown).join(QStringLiteral("，"));
    if (total > shown)
        list += QStringLiteral(" 等%1个").arg(total);
    return QStringLiteral("以下编号在资料表中已存在或在导入数据中重复：") + list +
           QStringLiteral("\n请在预览中修改或删除这些行后再导入。");
}

QString NoCode(const QString& caption)
{
    return QStringLiteral("“%1”不能为空，导入失败！").arg(caption);
}

QString NameExists(const QString& caption, const QString& name)
{
    return QStringLiteral("%1“%2”在资料表中已存在，导入失败！").arg(caption, name);
}

QString NameRepeated(const QString& caption, const QString& name, int firstRow)
{
    return QStringLiteral("%1“%2”与第 %3 行重复，导入失败！").arg(caption, name).arg(firstRow);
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

// Rows written per statement batch of the streamed import.
constexpr int kBatchRows = 1000;

const ColumnDef* findColumn(const TableDef* t, const QString& name)
{
    if (!t)
        return nullptr;
    for (const ColumnDef& c : t->columns)
        if (name.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

bool isCode(const ColumnDef& c)
{
    return qstrcmp(c.name, "F_Code") == 0;
}

// A code as the editors keep it and the duplicate check compares it.
QString codeKey(const QString& code)
{
    return code.trimmed().toLower();
}

// What a row must be beyond the values of its columns. A goods row holding anything needs its code:
// without one it can never be found by a typed code. A client's name must be new, neither in the
// table nor on an earlier row: the client editor refuses a second one, and documents, receivables
// and credit limits find a client by its name. Names compare as codes do (codeKey).
class RowRules
{
public:
    // Reads what the checks compare with (the clients' names). False with *error when it cannot.
    bool begin(Database& db, const QString& table, const QList<ImportMapping>& mappings, QString* error)
    {
        auto titleOf = [&mappings](const char* field, const QString& fallback) {
            for (const ImportMapping& m : mappings)
                if (m.field.compare(QLatin1String(field), Qt::CaseInsensitive) == 0 && !m.title.trimmed().isEmpty())
                    return m.title.trimmed();
            return fallback;
        };
        m_needsCode = table.compare(QLatin1String("t_goods"), Qt::CaseInsensitive) == 0;
        m_uniqueNames = table.compare(QLatin1String("t_client"), Qt::CaseInsensitive) == 0;
        m_codeCaption = titleOf("F_Code", QStringLiteral("货品编码"));
        m_nameCaption = titleOf("F_Name", QStringLiteral("客户名称"));
        if (!m_uniqueNames)
            return true;
        QSqlQuery q;
        if (!db.query(Sql(QStringLiteral("select F_Name from t_client where F_Name is not null")), q, true)) {
            if (error) *error = db.lastError();
            return false;
        }
        while (q.next())
            m_existing.insert(codeKey(q.value(0).toString()));
        return true;
    }
    // Why a row that holds some value is refused (without the row, which the caller adds); empty
    // when it is fine. code, name: the row's texts, empty when not imported.
    QString check(const QString& code, const QString& name, int row)
    {
        if (m_needsCode && code.trimmed().isEmpty())
            return ExcelImportText::NoCode(m_codeCaption);
        if (!m_uniqueNames || name.trimmed().isEmpty())
            return QString();
        const QString key = codeKey(name);
        if (m_existing.contains(key))
            return ExcelImportText::NameExists(m_nameCaption, name.trimmed());
        const auto first = m_rowOf.constFind(key);
        if (first != m_rowOf.cend())
            return ExcelImportText::NameRepeated(m_nameCaption, name.trimmed(), *first);
        m_rowOf.insert(key, row);
        return QString();
    }

private:
    bool m_needsCode = false;
    bool m_uniqueNames = false;
    QString m_codeCaption;
    QString m_nameCaption;
    QSet<QString> m_existing;
    QHash<QString, int> m_rowOf; // the row each name came first
};

// The place of a table column among the used mappings' columns; -1 when it is not imported.
int usedColumn(const QList<const ColumnDef*>& cols, const char* name)
{
    for (int k = 0; k < cols.size(); ++k)
        if (qstrcmp(cols.at(k)->name, name) == 0)
            return k;
    return -1;
}

// The value bound for a cell's text of column c; empty when it fits, else why not (the
// caller adds the row). An empty cell is an empty text in a text column and NULL elsewhere; a code
// loses the blanks around it. caption: the worksheet column, as messages name it.
QString toValue(const ColumnDef& c, const QString& text, const QString& caption, SqlValue* out)
{
    const QString t = text.trimmed();
    switch (c.type) {
    case ColType::Text: {
        const QString v = isCode(c) ? t : text;
        *out = SqlValue(v);
        // The column's own length (InputCheck::text looks it up by name: too slow per cell).
        if (InputCheck::hasNul(v))
            return InputCheck::NulMessage(caption);
        if (c.length > 0 && v.size() > c.length && InputCheck::characterCount(v) > c.length)
            return InputCheck::TooLongMessage(caption, c.length);
        return QString();
    }
    case ColType::Money: {
        if (t.isEmpty()) { *out = SqlValue(SqlNull{}); return QString(); }
        bool ok = false;
        *out = SqlValue(Money::fromString(t, &ok));
        return ok ? QString() : ExcelImportText::FieldError(caption);
    }
    case ColType::Float: {
        if (t.isEmpty()) { *out = SqlValue(SqlNull{}); return QString(); }
        bool ok = false;
        *out = SqlValue(Quantity::fromString(t, &ok));
        return ok ? QString() : ExcelImportText::FieldError(caption);
    }
    case ColType::Int:
    case ColType::Bit: {
        if (t.isEmpty()) { *out = SqlValue(SqlNull{}); return QString(); }
        bool ok = false;
        const int i = t.toInt(&ok);
        *out = SqlValue(i);
        return ok && (c.type == ColType::Int || i == 0 || i == 1) ? QString() : ExcelImportText::FieldError(caption);
    }
    case ColType::Date: {
        if (t.isEmpty()) { *out = SqlValue(SqlNull{}); return QString(); }
        const QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
        *out = SqlValue(d);
        return d.isValid() && InputCheck::date(d, caption).isEmpty() ? QString() : ExcelImportText::FieldError(caption);
    }
    case ColType::Id:
    case ColType::BigInt:
    case ColType::Image:
        break;
    }
    return ExcelImportText::FieldError(caption);
}

// The mappings that import something: their place in the mappings and their table column. False,
// with the field error, when a mapping names a column the table does not have (or one that
// cannot be imported).
bool usedMappings(const TableDef* t, const QList<ImportMapping>& mappings, QList<int>* used,
                  QList<const ColumnDef*>* cols, QString* error)
{
    for (int i = 0; i < mappings.size(); ++i) {
        const ImportMapping& m = mappings.at(i);
        if (m.column.trimmed().isEmpty())
            continue;
        const ColumnDef* c = findColumn(t, m.field);
        if (!c || c->type == ColType::Id || c->type == ColType::Image) {
            if (error) *error = ExcelImportText::FieldError(m.column);
            return false;
        }
        used->append(i);
        cols->append(c);
    }
    return true;
}

// The new rows' pinyin initials are written with them, from the name as it is written: a second
// pass over the table (NameInitials::FillMissing) would read the rows back and update each one
// again. Not when a mapping writes the initials column itself. (Their strings of every reading go
// into their own table: FillMissing adds them after the rows, in one pass that only inserts.)
struct Initials
{
    bool add = false;
    int nameAt = -1; // among the columns written; -1: the name is not imported
};

Initials initialsFor(const QString& table, const QList<const ColumnDef*>& cols)
{
    Initials in;
    if (!NameInitials::Tables().contains(table, Qt::CaseInsensitive))
        return in;
    for (int k = 0; k < cols.size(); ++k) {
        if (NameInitials::Column.compare(QLatin1String(cols.at(k)->name), Qt::CaseInsensitive) == 0)
            return in;
        if (qstrcmp(cols.at(k)->name, "F_Name") == 0)
            in.nameAt = k;
    }
    in.add = true;
    return in;
}

void addInitials(const Initials& in, QVariantList* row)
{
    if (in.add)
        row->append(PinyinInitials::of(in.nameAt >= 0 ? row->at(in.nameAt).toString() : QString()));
}

} // namespace

bool ExistingCodes(Database& db, const QString& table, QSet<QString>* out, QString* error)
{
    QSqlQuery q;
    if (!db.query(Sql(QStringLiteral("select F_Code from ") + table.toLower() + QStringLiteral(" where F_Code is not null")),
                  q, true)) {
        if (error) *error = db.lastError();
        return false;
    }
    while (q.next())
        out->insert(codeKey(q.value(0).toString()));
    return true;
}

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
    // The database's own files are never read as a workbook (nor locked or changed by a reader).
    const QStringList own = db.dialect().databaseFiles(db);
    if (own.contains(QFileInfo(path).absoluteFilePath()) || own.contains(QFileInfo(path).canonicalFilePath())) {
        if (error) *error = QStringLiteral("this is the program's own database");
        return nullptr;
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
                  ImportPreview* out, QString* error, const std::function<bool(int rowsDone)>& progress)
{
    out->table = table;
    out->mappings = mappings;
    out->rows.clear();
    out->sourceRows.clear();
    // The first row names the columns the mapping reads: without it nothing can be mapped, and an
    // empty preview would pass for a sheet imported.
    if (sheet.columns.isEmpty()) {
        if (error) *error = ExcelImportText::NoHeader;
        return false;
    }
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
        const int rowNumber = r + 2; // below the header row
        QStringList row;
        bool any = false;
        for (int i = 0; i < mappings.size(); ++i) {
            QString v = source.at(i) >= 0 ? cells.value(source.at(i)) : QString();
            if (source.at(i) >= 0) {
                SqlValue probe(SqlNull{});
                if (const QString why = toValue(*target.at(i), v, mappings.at(i).column, &probe); !why.isEmpty()) {
                    if (error) *error = ExcelImportText::AtRow(why, rowNumber);
                    out->rows.clear();
                    out->sourceRows.clear();
                    return false;
                }
                if (isCode(*target.at(i)))
                    v = v.trimmed();
            }
            any = any || !v.trimmed().isEmpty();
            row << v;
        }
        if (any) {
            out->rows << row;
            out->sourceRows << rowNumber;
        }
        if (progress && (r % 500 == 0 || r + 1 == sheet.rows.size()) && !progress(r + 1)) {
            if (error) *error = ExcelImportText::Cancelled;
            out->rows.clear();
            out->sourceRows.clear();
            return false;
        }
    }
    return true;
}

bool DuplicateRows(Database& db, const ImportPreview& preview, QList<int>* rows, QStringList* codes, QString* error)
{
    rows->clear();
    codes->clear();
    if (preview.codeColumn() < 0 || !IsTarget(preview.table))
        return true;
    QSet<QString> existing;
    if (!ExistingCodes(db, preview.table, &existing, error))
        return false;
    DuplicateRows(existing, preview, rows, codes);
    return true;
}

void DuplicateRows(const QSet<QString>& existing, const ImportPreview& preview, QList<int>* rows, QStringList* codes)
{
    rows->clear();
    codes->clear();
    const int col = preview.codeColumn();
    if (col < 0 || !IsTarget(preview.table))
        return;
    // Both engines compare codes without regard to case.
    QSet<QString> seen = existing;
    for (int r = 0; r < preview.rows.size(); ++r) {
        const QString code = preview.rows.at(r).value(col).trimmed();
        if (code.isEmpty())
            continue;
        const QString key = codeKey(code);
        if (seen.contains(key)) {
            rows->append(r);
            if (!codes->contains(code))
                codes->append(code);
        } else {
            seen.insert(key);
        }
    }
}

bool Import(Database& db, const ImportPreview& preview, int* imported, QString* error,
            const std::function<bool(int rowsDone)>& progress)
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
    if (!usedMappings(t, preview.mappings, &used, &cols, error))
        return false;
    QStringList names;
    for (const ColumnDef* c : cols)
        names << QLatin1String(c->name);
    if (used.isEmpty() || preview.rows.isEmpty())
        return true; // nothing mapped, nothing to write
    const Initials initials = initialsFor(QLatin1String(t->name), cols);
    if (initials.add)
        names << NameInitials::Column;
    RowRules rules;
    if (!rules.begin(db, preview.table, preview.mappings, error))
        return false;
    const int codeAt = usedColumn(cols, "F_Code"), nameAt = usedColumn(cols, "F_Name");
    Transaction tx(db);
    if (!tx.started()) {
        if (error) *error = db.lastError();
        return false;
    }
    // Converted and written a batch at a time; any failure rolls the whole import back.
    QList<QVariantList> batch;
    batch.reserve(kBatchRows);
    int written = 0;
    for (int r = 0; r <= preview.rows.size(); ++r) {
        if (r == preview.rows.size() || batch.size() == kBatchRows) {
            if (!batch.isEmpty() && !db.insertRows(QLatin1String(t->name), names, batch)) {
                if (error) *error = db.lastError();
                return false;
            }
            written += int(batch.size());
            batch.clear();
            if (progress && !progress(r)) {
                if (error) *error = ExcelImportText::Cancelled;
                return false;
            }
            if (r == preview.rows.size())
                break;
        }
        // A row left without any value by the corrections is not imported.
        if (std::all_of(used.begin(), used.end(), [&](int i) { return preview.rows.at(r).value(i).trimmed().isEmpty(); }))
            continue;
        QVariantList row;
        row.reserve(used.size());
        for (int k = 0; k < used.size(); ++k) {
            SqlValue v(SqlNull{});
            const ImportMapping& m = preview.mappings.at(used.at(k));
            if (const QString why = toValue(*cols.at(k), preview.rows.at(r).value(used.at(k)), m.column, &v);
                !why.isEmpty()) {
                if (error) *error = ExcelImportText::AtRow(why, preview.rowNumber(r));
                return false;
            }
            row << v.variant();
        }
        if (const QString why = rules.check(codeAt >= 0 ? row.at(codeAt).toString() : QString(),
                                            nameAt >= 0 ? row.at(nameAt).toString() : QString(), preview.rowNumber(r));
            !why.isEmpty()) {
            if (error) *error = ExcelImportText::AtRow(why, preview.rowNumber(r));
            return false;
        }
        addInitials(initials, &row);
        batch << row;
    }
    // The rows just written and any older ones without initials.
    if (!NameInitials::FillMissing(db, QLatin1String(t->name), error))
        return false; // rolled back
    if (!tx.commit()) {
        if (error) *error = db.lastError();
        return false;
    }
    if (imported) *imported = written;
    return true;
}

bool ImportSheet(Database& db, const WorkbookReader& book, const QString& sheet, const QString& table,
                 const QList<ImportMapping>& mappings, int* imported, QString* error,
                 const std::function<bool(int rowsRead)>& progress)
{
    if (imported) *imported = 0;
    const TableDef* t = IsTarget(table) ? findTable(table) : nullptr;
    if (!t) {
        if (error) *error = QStringLiteral("不能导入到表 ") + table;
        return false;
    }
    QList<int> used;
    QList<const ColumnDef*> cols;
    if (!usedMappings(t, mappings, &used, &cols, error))
        return false;
    QStringList names;
    int codeAt = -1; // among the used mappings
    for (int k = 0; k < cols.size(); ++k) {
        names << QLatin1String(cols.at(k)->name);
        if (isCode(*cols.at(k)))
            codeAt = k;
    }
    const Initials initials = initialsFor(QLatin1String(t->name), cols);
    if (initials.add)
        names << NameInitials::Column;
    QSet<QString> seen;
    if (codeAt >= 0 && !ExistingCodes(db, table, &seen, error))
        return false;
    RowRules rules;
    if (!rules.begin(db, table, mappings, error))
        return false;
    const int nameAt = usedColumn(cols, "F_Name");

    Transaction tx(db);
    if (!tx.started()) {
        if (error) *error = db.lastError();
        return false;
    }
    // The worksheet is read on a thread of its own while this one writes: reading and converting
    // the rows costs about what writing them does, so the two together take little more than the
    // longer of them. Rows go over in batches through a short queue, so a sheet of a million rows
    // still need not fit in memory. The database, and `progress`, are used on this thread only.
    struct Handed
    {
        QList<QVariantList> rows;
        int rowsRead = 0;
        bool tick = false; // another thousand rows read: progress is told
    };
    std::mutex lock;
    std::condition_variable changed;
    std::deque<Handed> queue;
    bool done = false, stop = false; // under lock
    constexpr size_t kQueued = 4;
    auto handOver = [&](Handed h) {
        std::unique_lock<std::mutex> l(lock);
        changed.wait(l, [&] { return queue.size() < kQueued || stop; });
        if (stop)
            return false;
        queue.push_back(std::move(h));
        changed.notify_all();
        return true;
    };
    auto stopReading = [&] {
        std::lock_guard<std::mutex> l(lock);
        stop = true;
        changed.notify_all();
    };

    // The reading thread's own: what it read, and why it stopped.
    QString why;              // a value that cannot be stored, or a mapped column the sheet lacks
    QString headerWhy;        // no header row, or a mapped worksheet column missing from it
    QStringList dupShown;     // the first duplicate codes
    qsizetype dupTotal = 0;
    QList<int> slotOf;        // per used mapping: the place of its value in a row handed out
    QList<QVariantList> batch;
    batch.reserve(kBatchRows);
    int rowsRead = 0;
    QString readError;
    bool read = false;
    SheetScan scan;
    scan.header = [&](const QStringList& columns) {
        if (columns.isEmpty()) {
            headerWhy = ExcelImportText::NoHeader;
            return QList<int>();
        }
        QList<int> wanted;
        for (int k = 0; k < used.size(); ++k) {
            const QString& column = mappings.at(used.at(k)).column;
            const int at = int(columns.indexOf(column));
            if (at < 0) {
                if (headerWhy.isEmpty())
                    headerWhy = ExcelImportText::FieldError(column);
                slotOf << -1;
                continue;
            }
            // Two mappings may read one worksheet column: it is asked for once.
            qsizetype slot = wanted.indexOf(at);
            if (slot < 0) {
                slot = wanted.size();
                wanted << at;
            }
            slotOf << int(slot);
        }
        return headerWhy.isEmpty() ? wanted : QList<int>();
    };
    scan.row = [&](int number, const QStringList& cells) {
        if (!headerWhy.isEmpty()) {
            why = headerWhy;
            return false;
        }
        ++rowsRead;
        if (rowsRead % 1000 == 0 && !handOver({{}, rowsRead, true}))
            return false; // the writing stopped (failed or cancelled)
        QVariantList row;
        row.reserve(used.size());
        bool any = false;
        for (int k = 0; k < used.size(); ++k) {
            const QString& text = cells.at(slotOf.at(k));
            any = any || !text.trimmed().isEmpty();
            SqlValue v(SqlNull{});
            if (const QString bad = toValue(*cols.at(k), text, mappings.at(used.at(k)).column, &v); !bad.isEmpty()) {
                why = ExcelImportText::AtRow(bad, number);
                return false;
            }
            row << v.variant();
        }
        if (!any)
            return true; // a row with no value in the mapped columns is not imported
        if (const QString bad = rules.check(codeAt >= 0 ? row.at(codeAt).toString() : QString(),
                                            nameAt >= 0 ? row.at(nameAt).toString() : QString(), number);
            !bad.isEmpty()) {
            why = ExcelImportText::AtRow(bad, number);
            return false;
        }
        if (codeAt >= 0) {
            const QString code = row.at(codeAt).toString();
            if (!code.isEmpty()) {
                const QString key = codeKey(code);
                if (seen.contains(key)) {
                    if (dupShown.size() < 5 && !dupShown.contains(code))
                        dupShown << code;
                    ++dupTotal;
                } else {
                    seen.insert(key);
                }
            }
        }
        // After the first duplicate nothing more is written; the rest is read to count them all.
        if (dupTotal > 0)
            return true;
        addInitials(initials, &row);
        batch << row;
        if (batch.size() < kBatchRows)
            return true;
        const bool more = handOver({std::move(batch), rowsRead, false});
        batch = {};
        batch.reserve(kBatchRows);
        return more;
    };
    std::thread reader([&] {
        read = book.scanSheet(sheet, scan, &readError);
        if (read && why.isEmpty() && dupTotal == 0 && !batch.isEmpty())
            read = handOver({std::move(batch), rowsRead, false});
        std::lock_guard<std::mutex> l(lock);
        done = true;
        changed.notify_all();
    });

    // This thread writes what comes, in order; after a failure or a cancel it only lets the
    // reader finish.
    QString writeWhy;
    int written = 0;
    bool cancelled = false;
    for (;;) {
        Handed h;
        {
            std::unique_lock<std::mutex> l(lock);
            changed.wait(l, [&] { return !queue.empty() || done; });
            if (queue.empty())
                break;
            h = std::move(queue.front());
            queue.pop_front();
            changed.notify_all();
        }
        if (!writeWhy.isEmpty() || cancelled)
            continue;
        if (!h.rows.isEmpty()) {
            if (db.insertRows(QLatin1String(t->name), names, h.rows)) {
                written += int(h.rows.size());
            } else {
                writeWhy = db.lastError();
                stopReading();
            }
        }
        if (h.tick && writeWhy.isEmpty() && progress && !progress(h.rowsRead)) {
            cancelled = true;
            stopReading();
        }
    }
    reader.join();
    if (cancelled) {
        if (error) *error = ExcelImportText::Cancelled;
        return false; // rolled back
    }
    // Rows are written in the order they are read: a failure to write came before whatever
    // stopped the reading after it.
    if (!writeWhy.isEmpty())
        why = writeWhy;
    // A sheet must name the mapped columns in its first row, rows or not: without them (a sheet
    // without a header row, or another sheet) nothing was imported, and that is no success.
    if (why.isEmpty() && read)
        why = headerWhy;
    if (!why.isEmpty() || (!read && !readError.isEmpty())) {
        if (error) *error = why.isEmpty() ? readError : why;
        return false;
    }
    if (dupTotal > 0) {
        if (error) *error = ExcelImportText::Duplicates(dupShown, dupTotal);
        return false;
    }
    if (progress)
        progress(rowsRead);
    // The rows just written and any older ones without initials.
    if (!NameInitials::FillMissing(db, QLatin1String(t->name), error))
        return false; // rolled back
    if (!tx.commit()) {
        if (error) *error = db.lastError();
        return false;
    }
    if (imported) *imported = written;
    return true;
}

} // namespace ExcelImport
