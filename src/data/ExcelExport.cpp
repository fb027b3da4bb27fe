/*
 * Writes query results to an .xlsx workbook through libxlsxwriter and chooses the files such
 * exports go to. The typed WriteXlsx opens one workbook with one worksheet and prepares one number
 * format per column plus a shared date format. It then writes the titles in row 0 and each entry
 * in the rows after it, and reports failure either when the workbook is created or when it is
 * closed. The text overload wraps its strings into that typed path, and ExportFilePath gives a
 * fresh path in a folder under the temporary location.
 */
#include "ExcelExport.h"

#include "Money.h"
#include "NumberFormat.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QStandardPaths>

#include <xlsxwriter.h>

bool WriteXlsx(const QString& path, const QList<XlsxColumn>& columns, const QList<QVariantList>& rows, QString* error,
               const QString& sheetName)
{
    lxw_workbook_options options{};
    // Constant-memory mode flushes a row to a temporary file as soon as a later row is started, so
    // cells must be written in row order: the header first, then each row in sequence, as the
    // loops below do.
    options.constant_memory = LXW_TRUE;
    const QByteArray tmpDir = QDir::tempPath().toLocal8Bit();
    options.tmpdir = const_cast<char*>(tmpDir.constData());
    const QByteArray file = QDir::toNativeSeparators(path).toLocal8Bit();
    lxw_workbook* wb = workbook_new_opt(file.constData(), &options);
    if (!wb) {
        if (error) *error = QStringLiteral("cannot create ") + path;
        return false;
    }
    // Excel limits sheet names to 31 characters; an empty name passes nullptr, and the library
    // then picks its default sheet name.
    const QByteArray sheet = sheetName.left(31).toUtf8();
    lxw_worksheet* ws = workbook_add_worksheet(wb, sheet.isEmpty() ? nullptr : sheet.constData());
    // One cell format per column with a number format (formats belong to the workbook).
    QList<lxw_format*> numberFormats;
    for (const XlsxColumn& c : columns) {
        lxw_format* f = nullptr;
        const QByteArray excel = ExcelNumberFormat(c.numberFormat).toUtf8();
        // A column whose format maps to no Excel format keeps a null entry, and its numbers are
        // written in the general format.
        if (!excel.isEmpty()) {
            f = workbook_add_format(wb);
            format_set_num_format(f, excel.constData());
        }
        numberFormats << f;
    }
    lxw_format* dateFormat = workbook_add_format(wb);
    format_set_num_format(dateFormat, "yyyy-mm-dd");
    for (int c = 0; c < columns.size(); ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), columns.at(c).title.toUtf8().constData(), nullptr);
    lxw_row_t r = 1;
    for (const QVariantList& row : rows) {
        for (int c = 0; c < row.size(); ++c) {
            const QVariant& v = row.at(c);
            const lxw_col_t col = lxw_col_t(c);
            // A null or invalid value writes nothing, so that cell stays empty.
            if (!v.isValid() || v.isNull())
                continue;
            if (IsNumber(v)) {
                const double d = v.typeId() == qMetaTypeId<Money>() ? v.value<Money>().toDouble() : v.toDouble();
                // A row with more cells than there are columns writes the extra numbers without a
                // format.
                worksheet_write_number(ws, r, col, d, c < numberFormats.size() ? numberFormats.at(c) : nullptr);
                continue;
            }
            // Dates outside 1900..9999, the range a spreadsheet date cell can hold, fall through
            // to the text branch below as yyyy-MM-dd.
            if (v.typeId() == QMetaType::QDate && v.toDate().year() >= 1900 && v.toDate().year() <= 9999) {
                const QDate d = v.toDate();
                lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0.0};
                worksheet_write_datetime(ws, r, col, &dt, dateFormat);
                continue;
            }
            const QString text = v.typeId() == QMetaType::QDate ? v.toDate().toString(QStringLiteral("yyyy-MM-dd"))
                                                                 : v.toString();
            if (!text.isEmpty())
                worksheet_write_string(ws, r, col, text.toUtf8().constData(), nullptr);
        }
        ++r;
    }
    // Closing writes the file and frees the workbook, so most write errors only show up here.
    const lxw_error e = workbook_close(wb);
    if (e != LXW_NO_ERROR) {
        if (error) *error = QString::fromUtf8(lxw_strerror(e));
        return false;
    }
    return true;
}

bool WriteXlsx(const QString& path, const QStringList& titles, const QList<QStringList>& rows, QString* error,
               const QString& sheetName)
{
    // Every column gets an empty number format, so no cell written through this overload carries a
    // number format.
    QList<XlsxColumn> columns;
    for (const QString& t : titles)
        columns.append({t, QString()});
    QList<QVariantList> values;
    values.reserve(rows.size());
    for (const QStringList& row : rows) {
        QVariantList v;
        v.reserve(row.size());
        for (const QString& t : row)
            v.append(t);
        values.append(v);
    }
    return WriteXlsx(path, columns, values, error, sheetName);
}

QString ExportFilePath(const QString& listTitle)
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::TempLocation) + QStringLiteral("/tarvo-export");
    QDir().mkpath(dir);
    QString name = listTitle.trimmed();
    // Only the title's own characters; anything that could leave the folder becomes '_'.
    static const QString bad = QStringLiteral("\\/:*?\"<>|");
    for (QChar& c : name)
        if (bad.contains(c) || c.unicode() < 32)
            c = QLatin1Char('_');
    // "." and ".." would name a folder rather than a file, and an empty or all-blank title would
    // leave no name at all.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("export");
    // The timestamp down to milliseconds keeps two exports of the same title apart; for example
    // "A/B" becomes "A_B_", then that stamp, then ".xlsx".
    return QDir(dir).filePath(name + QLatin1Char('_') +
                              QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss_zzz")) +
                              QStringLiteral(".xlsx"));
}
