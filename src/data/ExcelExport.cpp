#include "ExcelExport.h"

#include <QDateTime>
#include <QDir>
#include <QStandardPaths>

#include <xlsxwriter.h>

bool WriteXlsx(const QString& path, const QStringList& titles, const QList<QStringList>& rows, QString* error,
               const QString& sheetName)
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    const QByteArray tmpDir = QDir::tempPath().toLocal8Bit();
    options.tmpdir = const_cast<char*>(tmpDir.constData());
    const QByteArray file = QDir::toNativeSeparators(path).toLocal8Bit();
    lxw_workbook* wb = workbook_new_opt(file.constData(), &options);
    if (!wb) {
        if (error) *error = QStringLiteral("cannot create ") + path;
        return false;
    }
    const QByteArray sheet = sheetName.left(31).toUtf8();
    lxw_worksheet* ws = workbook_add_worksheet(wb, sheet.isEmpty() ? nullptr : sheet.constData());
    for (int c = 0; c < titles.size(); ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), titles.at(c).toUtf8().constData(), nullptr);
    lxw_row_t r = 1;
    for (const QStringList& row : rows) {
        for (int c = 0; c < row.size(); ++c) {
            const QString& v = row.at(c);
            if (!v.isEmpty())
                worksheet_write_string(ws, r, lxw_col_t(c), v.toUtf8().constData(), nullptr);
        }
        ++r;
    }
    const lxw_error e = workbook_close(wb);
    if (e != LXW_NO_ERROR) {
        if (error) *error = QString::fromUtf8(lxw_strerror(e));
        return false;
    }
    return true;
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
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("export");
    return QDir(dir).filePath(name + QLatin1Char('_') +
                              QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss_zzz")) +
                              QStringLiteral(".xlsx"));
}
