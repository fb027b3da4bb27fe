/*
 * Turns a query result into JSON and CSV text, grid cell strings and workbook cells. Each writer
 * builds a row as text and writes it straight to the QIODevice, carrying a success flag so that
 * once a write fails the later rows are not written. The QByteArray forms run the same writers
 * into an in-memory QBuffer. Numbers and money go through plainNumber and moneyText, so every
 * output shows 2.5 rather than 2.5000, and grid and sheet cells ask specialCellText first, so a
 * window's flag texts and blanked cells win over the plain value.
 */
#include "ReportOutput.h"

#include "Money.h"
#include "NumberFormat.h"

#include <QBuffer>


namespace {

// Prints four fixed decimals, then drops trailing zeros and a bare point: 2.5 gives "2.5000", then
// "2.5"; 3.0 gives "3". A tiny negative such as -0.00001 prints "-0.0000" and trims to "-0", which
// the last line turns into "0".
QString plainNumber(double d)
{
    QString s = QString::number(d, 'f', 4);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

// Money as its exact decimal text without trailing zeros: a sum beyond 15 digits keeps its last
// decimal, which a double would lose.
QString moneyText(const QVariant& v)
{
    // An absent or null amount gives empty text, so the CSV cell stays blank; jsonValue checks for
    // null first and writes null instead.
    if (!v.isValid() || v.isNull())
        return QString();
    QString s = v.value<Money>().toString(4);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

QString csvText(const QVariant& v, FieldKind kind)
{
    switch (kind) {
    case FieldKind::Text: return v.toString();
    case FieldKind::Int:
    case FieldKind::Bool: return QString::number(v.toInt());
    case FieldKind::Date: return v.isNull() ? QString() : v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case FieldKind::Qty: return plainNumber(v.toDouble());
    case FieldKind::Money: return moneyText(v);
    }
    return QString();
}

// A field is quoted only when it holds a comma, a quote or a line break, with inner quotes
// doubled: a"b,c becomes "a""b,c".
QString csvField(const QString& s)
{
    if (!s.contains(QLatin1Char(',')) && !s.contains(QLatin1Char('"')) && !s.contains(QLatin1Char('\n'))
        && !s.contains(QLatin1Char('\r')))
        return s;
    QString q = s;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// JSON pieces written in the order the contract gives (an object type would sort the keys).
QString jsonString(const QString& s)
{
    QString r;
    r.reserve(s.size() + 2);
    r += QLatin1Char('"');
    for (QChar c : s) {
        switch (c.unicode()) {
        case '"': r += QLatin1String("\\\""); break;
        case '\\': r += QLatin1String("\\\\"); break;
        case '\n': r += QLatin1String("\\n"); break;
        case '\r': r += QLatin1String("\\r"); break;
        case '\t': r += QLatin1String("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                r += QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0'));
            else
                r += c;
        }
    }
    r += QLatin1Char('"');
    return r;
}

// Quantities and money become bare JSON numbers from the trimmed text. A null date or amount
// becomes null, as does a kind outside the switch.
QString jsonValue(const QVariant& v, FieldKind kind)
{
    switch (kind) {
    case FieldKind::Text: return jsonString(v.toString());
    case FieldKind::Int:
    case FieldKind::Bool: return QString::number(v.toInt());
    case FieldKind::Date:
        return v.isNull() ? QStringLiteral("null") : jsonString(v.toDate().toString(QStringLiteral("yyyy-MM-dd")));
    case FieldKind::Qty: return plainNumber(v.toDouble());
    case FieldKind::Money: return v.isNull() || !v.isValid() ? QStringLiteral("null") : moneyText(v);
    }
    return QStringLiteral("null");
}

// Returns the caption of the first grid column whose field matches case-insensitively, or empty
// when the grid has none, so every result field still gets a title entry.
QString titleOf(const GridColumns& columns, const QString& field)
{
    for (const GridColumn& c : columns)
        if (c.fieldName.compare(field, Qt::CaseInsensitive) == 0)
            return c.caption;
    return QString();
}

} // namespace

bool writeReportJson(QIODevice& out, const ReportDef& def, const GridColumns& columns, const ReportRows& rows)
{
    QStringList cols;
    for (const ReportField& f : rows.fields)
        cols << QStringLiteral("{\"field\":%1,\"title\":%2}").arg(jsonString(f.name), jsonString(titleOf(columns, f.name)));
    QStringList names;
    for (const ReportField& f : rows.fields)
        names << jsonString(f.name) + QLatin1Char(':');
    // The header is written unconditionally; ok records whether that write succeeded, and from
    // then on && skips each later write once ok is false.
    bool ok = out.write(QStringLiteral("{\"report\":%1,\"caption\":%2,\n\"columns\":[%3],\n\"rows\":[")
                            .arg(jsonString(def.layoutKey), jsonString(def.caption), cols.join(QLatin1Char(',')))
                            .toUtf8())
        >= 0;
    // One row a line.
    for (int r = 0; r < rows.rows.size(); ++r) {
        // The first row follows the opening bracket on a new line, and each later row starts with
        // a comma and a new line, giving one row per line.
        QString line = r ? QStringLiteral(",\n{") : QStringLiteral("\n{");
        for (int i = 0; i < rows.fields.size(); ++i) {
            if (i)
                line += QLatin1Char(',');
            line += names[i] + jsonValue(rows.rows[r][i], rows.fields[i].kind);
        }
        ok = ok && out.write((line + QLatin1Char('}')).toUtf8()) >= 0;
    }
    QStringList footer;
    // The key is the result's spelling of the field when the result has it, else the footer
    // column's own name. A non-string value with a result column is written by that column's kind,
    // so an overflowed money sum (an invalid QVariant, not a QString) comes out as null.
    for (const auto& f : reportFooter(def, columns, rows)) {
        const int k = rows.column(f.first);
        const bool number = k >= 0 && f.second.typeId() != QMetaType::QString;
        footer << jsonString(k >= 0 ? rows.fields[k].name : f.first) + QLatin1Char(':')
                + (number ? jsonValue(f.second, rows.fields[k].kind) : jsonString(f.second.toString()));
    }
    return ok && out.write(QStringLiteral("],\n\"footer\":{%1}}\n").arg(footer.join(QLatin1Char(','))).toUtf8()) >= 0;
}

QByteArray reportJson(const ReportDef& def, const GridColumns& columns, const ReportRows& rows)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    writeReportJson(b, def, columns, rows);
    return b.data();
}

bool writeReportCsv(QIODevice& out, const ReportRows& rows)
{
    QStringList head;
    for (const ReportField& f : rows.fields)
        head << csvField(f.name);
    bool ok = out.write((head.join(QLatin1Char(',')) + QLatin1Char('\n')).toUtf8()) >= 0;
    for (const QVariantList& r : rows.rows) {
        QStringList line;
        line.reserve(r.size());
        for (int i = 0; i < rows.fields.size(); ++i)
            line << csvField(csvText(r[i], rows.fields[i].kind));
        ok = ok && out.write((line.join(QLatin1Char(',')) + QLatin1Char('\n')).toUtf8()) >= 0;
    }
    return ok;
}

QByteArray reportCsv(const ReportRows& rows)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    writeReportCsv(b, rows);
    return b.data();
}

// The window's special texts come first, and a column missing from the result shows empty.
// Quantities and money use FormatFloat when the column has a display format, else the trimmed
// plain text.
QString reportCellText(const ReportDef& def, const ReportRows& rows, int row, const GridColumn& column)
{
    QString special;
    if (specialCellText(def, rows, row, column.fieldName, &special))
        return special;
    const int k = rows.column(column.fieldName);
    if (k < 0)
        return QString();
    const QVariant& v = rows.rows[row][k];
    switch (rows.fields[k].kind) {
    case FieldKind::Text: return v.toString();
    case FieldKind::Int: return QString::number(v.toInt());
    case FieldKind::Bool: return v.toInt() ? QStringLiteral("√") : QString();
    case FieldKind::Date: return v.isNull() ? QString() : v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case FieldKind::Qty:
        return column.displayFormat.isEmpty() ? plainNumber(v.toDouble()) : FormatFloat(column.displayFormat, v.toDouble());
    case FieldKind::Money:
        if (v.isNull() || !v.isValid())
            return QString();
        return column.displayFormat.isEmpty() ? moneyText(v) : FormatFloat(column.displayFormat, v.value<Money>());
    }
    return QString();
}

// Keeps only visible columns whose field is in the result. fields holds each kept column's index
// in the result row, parallel to shown, so sheet and cells line up column by column.
void reportSheet(const ReportDef& def, const GridColumns& columns, const ReportRows& rows, QList<XlsxColumn>* sheet,
                 QList<QVariantList>* cells)
{
    GridColumns shown;
    QList<int> fields;
    for (const GridColumn& c : columns)
        if (const int k = rows.column(c.fieldName); c.visible && k >= 0) {
            shown << c;
            fields << k;
        }
    sheet->clear();
    for (const GridColumn& c : shown)
        sheet->append({c.caption, c.displayFormat});
    cells->clear();
    cells->reserve(rows.rows.size());
    for (int r = 0; r < rows.rows.size(); ++r) {
        QVariantList line;
        line.reserve(shown.size());
        for (int i = 0; i < shown.size(); ++i) {
            const GridColumn& c = shown.at(i);
            const QVariant& v = rows.rows[r][fields.at(i)];
            QString special;
            if (specialCellText(def, rows, r, c.fieldName, &special)) {
                line << special;
                continue;
            }
            // A number stays a number a spreadsheet can sum, in the column's format (WriteXlsx).
            switch (rows.fields[fields.at(i)].kind) {
            case FieldKind::Money: line << QVariant::fromValue(v.value<Money>()); break;
            case FieldKind::Qty: line << v.toDouble(); break;
            case FieldKind::Int: line << v.toInt(); break;
            // A null date becomes an empty string rather than a date value, so the cell stays
            // blank.
            case FieldKind::Date: line << (v.isNull() ? QVariant(QString()) : QVariant(v.toDate())); break;
            // Text and flags take the grid's own text, so a flag shows "√" or blank as it does on
            // screen.
            case FieldKind::Text:
            case FieldKind::Bool: line << reportCellText(def, rows, r, c); break;
            }
        }
        *cells << line;
    }
}
