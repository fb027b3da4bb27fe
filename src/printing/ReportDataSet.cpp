/*
 * Builds report data sets from query results, CSV files and item models, and gives every data set
 * a column lookup that ignores letter case. DataSetFromSql runs a statement and hands the query to
 * DataSetFromQuery, which copies every row into a MemoryDataSet. DataSetFromCsv decodes the file's
 * bytes and passes the text to DataSetFromCsvText, which parses the records and takes the first
 * one as the column names. ModelDataSet instead reads a model live, mapping each grid column to a
 * model column once, when it is constructed. The name index is built lazily on the first lookup,
 * so it must be dropped through columnsChanged whenever the names change.
 */
#include "ReportDataSet.h"

#include "TextCodec.h"

#include "Database.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QSqlQuery>
#include <QSqlField>
#include <QSqlRecord>

int ReportDataSet::columnIndex(const QString& name) const
{
    // The index is built on first use and kept until columnsChanged clears it. A data set without
    // columns rebuilds an empty index on each call and always answers -1.
    if (m_index.isEmpty()) {
        const QStringList cols = columnNames();
        // Walking backwards lets an earlier column overwrite a later one of the same lower-case
        // name. With "F_Code" at 0 and "f_code" at 3, looking up "F_CODE" gives 0.
        for (int i = cols.size() - 1; i >= 0; --i) // the first of equal names wins
            m_index.insert(cols.at(i).toLower(), i);
    }
    return m_index.value(name.toLower(), -1);
}

QVariant ReportDataSet::value(int row, const QString& column) const
{
    const int c = columnIndex(column);
    // An unknown name gives a null QVariant instead of reading column -1.
    return c < 0 ? QVariant() : value(row, c);
}

QVariant MemoryDataSet::value(int row, int column) const
{
    // Rows out of range, columns out of range and columns past the end of a short row all read as
    // a null QVariant.
    if (row < 0 || row >= m_rows.size())
        return QVariant();
    const QVariantList& r = m_rows.at(row);
    return column >= 0 && column < r.size() ? r.at(column) : QVariant();
}

void MemoryDataSet::setColumns(const QStringList& columns)
{
    m_columns = columns;
    // Column positions may have moved, so the cached name index is dropped here.
    columnsChanged();
}

std::shared_ptr<MemoryDataSet> DataSetFromQuery(QSqlQuery& query)
{
    const QSqlRecord rec = query.record();
    QStringList names;
    for (int i = 0; i < rec.count(); ++i)
        names << rec.fieldName(i);
    auto ds = std::make_shared<MemoryDataSet>(names);
    const int n = int(names.size());
    // Exact numerics (PostgreSQL's numeric money) arrive as text: they become Money, so a report
    // prints 0.1 on either engine, not "0.1000" on one of them.
    QList<bool> numeric;
    // Only columns that the driver declares as Double or Float are candidates for exact
    // conversion. Integer and text columns keep the driver's values.
    for (int i = 0; i < n; ++i) {
        const int t = rec.field(i).metaType().id();
        numeric << (t == QMetaType::Double || t == QMetaType::Float);
    }
    auto readRow = [&] {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i) {
            QVariant v = query.value(i);
            // Only text arriving in a floating-point column is converted. When parsing fails, the
            // text is kept as it came.
            if (numeric.at(i) && v.typeId() == QMetaType::QString) {
                // A sum may pass the range of one amount: read exactly all the same.
                bool ok = false;
                const Money m = Money::sumFromVariant(v, &ok);
                if (ok)
                    v = QVariant::fromValue(m);
            }
            row << v;
        }
        ds->addRow(row);
    };
    // A forward-only query cannot go back with first(), so the row it already stands on (at() >=
    // 0) is read before next() moves on. A scrollable query is rewound to its first row, wherever
    // it was positioned.
    if (query.isForwardOnly()) {
        if (query.at() >= 0) // already on a row
            readRow();
        while (query.next())
            readRow();
    } else if (query.first()) {
        do
            readRow();
        while (query.next());
    }
    // An empty result still gives a data set that has its column names and no rows.
    return ds;
}

std::shared_ptr<MemoryDataSet> DataSetFromSql(Database& db, const Sql& sql, QString* error)
{
    QSqlQuery q(db.db());
    // On failure the caller gets nullptr and the database's last error, and the query is
    // discarded.
    if (!db.query(sql, q)) {
        if (error) *error = db.lastError();
        return nullptr;
    }
    return DataSetFromQuery(q);
}

namespace {

// Splits CSV text into records of fields. False on a quote left open at the end.
bool parseCsv(const QString& text, QList<QStringList>* records)
{
    QStringList fields;
    QString field;
    bool quoted = false;       // inside a quoted field
    bool fieldStarted = false; // the record has at least one character or separator
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // Inside quotes, a doubled quote adds one quote character and a single quote ends the
            // quoting. Every other character, commas and line breaks included, is kept as it
            // stands.
            if (c == u'"') {
                if (i + 1 < n && text.at(i + 1) == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        // A quote opens quoting only at the very start of a field; in the middle of a field it is
        // an ordinary character. Text that follows a closing quote is appended to the same field.
        if (c == u'"' && field.isEmpty()) {
            quoted = true;
            fieldStarted = true;
        } else if (c == u',') {
            fields << field;
            field.clear();
            fieldStarted = true;
        } else if (c == u'\r' || c == u'\n') {
            // CRLF counts as one line break, and a lone CR or LF also ends the record.
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            // A blank line produces no record, while a line holding only separators still does.
            // For example, ",," gives three empty fields.
            if (fieldStarted || !field.isEmpty()) {
                fields << field;
                *records << fields;
            }
            fields.clear();
            field.clear();
            fieldStarted = false;
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    // An unterminated quote rejects the whole text. The records gathered so far stay in *records,
    // and the caller drops them.
    if (quoted)
        return false;
    // The last record needs no line break after it.
    if (fieldStarted || !field.isEmpty()) {
        fields << field;
        *records << fields;
    }
    return true;
}

} // namespace

std::shared_ptr<MemoryDataSet> DataSetFromCsvText(const QString& text, QString* error)
{
    QString t = text;
    // Without this step, a leading byte-order mark would become part of the first column name.
    if (t.startsWith(QChar(0xFEFF)))
        t.remove(0, 1);
    QList<QStringList> records;
    if (!parseCsv(t, &records)) {
        if (error) *error = QStringLiteral("CSV 文件格式错误：引号没有结束");
        return nullptr;
    }
    // Text with no records at all (empty, or blank lines only) has no header row and is rejected.
    if (records.isEmpty()) {
        if (error) *error = QStringLiteral("CSV 文件没有列名行");
        return nullptr;
    }
    QStringList names = records.takeFirst();
    // Header names are trimmed so that " F_Code" still matches, while data values keep their
    // spaces.
    for (QString& name : names)
        name = name.trimmed();
    auto ds = std::make_shared<MemoryDataSet>(names);
    ds->reserve(int(records.size()));
    for (int r = 0; r < records.size(); ++r) {
        const QStringList& rec = records.at(r);
        // The record number reported is r + 2 because the header is record 1 and r counts from 0.
        // It counts records, not physical lines, since a quoted field may span lines.
        if (rec.size() > names.size()) {
            if (error) *error = QStringLiteral("CSV 文件第 %1 条记录的字段数（%2）多于列名数（%3）")
                                    .arg(r + 2).arg(rec.size()).arg(names.size());
            return nullptr;
        }
        QVariantList row;
        row.reserve(names.size());
        for (const QString& f : rec)
            row << QVariant(f);
        // Short records are padded with empty strings so that every row holds one value per
        // column.
        while (row.size() < names.size())
            row << QVariant(QString());
        ds->addRow(row);
    }
    return ds;
}

std::shared_ptr<MemoryDataSet> DataSetFromCsv(const QString& path, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("无法打开数据文件 %1：%2").arg(path, f.errorString());
        return nullptr;
    }
    // UTF-8 (with or without BOM) or GB18030, what a Chinese Windows spreadsheet saves as CSV.
    const DecodedText decoded = decodeText(f.readAll(), false);
    // A failed decoding is reported together with the path and the decoder's own reason.
    if (!decoded.ok) {
        if (error) *error = QStringLiteral("数据文件 %1 无法读取：%2").arg(path, decoded.error);
        return nullptr;
    }
    return DataSetFromCsvText(decoded.text, error);
}

ModelDataSet::ModelDataSet(const QAbstractItemModel* model, const GridColumns& columns) : m_model(model)
{
    // A null model gives a count of 0, so every grid column maps to -1 and reads as null.
    const int count = model ? model->columnCount() : 0;
    // Matching ignores case. An empty text never matches, so a grid column without a field name
    // skips straight to the caption search.
    auto find = [&](int role, const QString& text) {
        if (text.isEmpty()) return -1;
        for (int c = 0; c < count; ++c)
            if (model->headerData(c, Qt::Horizontal, role).toString().compare(text, Qt::CaseInsensitive) == 0)
                return c;
        return -1;
    };
    for (int i = 0; i < columns.size(); ++i) {
        const GridColumn& col = columns.at(i);
        int c = find(FieldNameRole, col.fieldName);
        if (c < 0) c = find(Qt::DisplayRole, col.fieldName);
        if (c < 0) c = find(Qt::DisplayRole, col.caption);
        // The position fallback applies only when the model has that many columns; otherwise the
        // column stays at -1 and reads as null.
        if (c < 0 && i < count) c = i;
        // Names come from the field name only. An unnamed column is called Column1, Column2 and so
        // on by its grid position, even when it was matched by caption.
        m_names << (col.fieldName.isEmpty() ? QStringLiteral("Column%1").arg(i + 1) : col.fieldName);
        m_modelColumns << c;
    }
}

int ModelDataSet::rowCount() const
{
    return m_model ? m_model->rowCount() : 0;
}

QVariant ModelDataSet::value(int row, int column) const
{
    // The row is passed straight to the model without a range check here; only the column mapping
    // is checked.
    if (!m_model || column < 0 || column >= m_modelColumns.size() || m_modelColumns.at(column) < 0)
        return QVariant();
    return m_model->data(m_model->index(row, m_modelColumns.at(column)), Qt::EditRole);
}
