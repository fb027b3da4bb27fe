// tarvo-cli print: renders a report template to PDF from CSV data (no database needed).

#include "CliCommands.h"

#include "AppState.h"
#include "NumberFormat.h"
#include "Report.h"
#include "ReportPainter.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

int cliPrint(CliSession&, const QStringList& args)
{
    QCommandLineParser p;
    const QCommandLineOption templateOpt(QStringLiteral("template"), QStringLiteral("report template (name in Qr/ or a file)."), QStringLiteral("name"));
    const QCommandLineOption dataOpt(QStringLiteral("data"), QStringLiteral("CSV file of data set 1 (first row the column names)."), QStringLiteral("file"));
    const QCommandLineOption data2Opt(QStringLiteral("data2"), QStringLiteral("CSV file of data set 2."), QStringLiteral("file"));
    const QCommandLineOption setOpt(QStringLiteral("set"), QStringLiteral("text of a named object, Name=text (repeatable)."), QStringLiteral("name=text"));
    const QCommandLineOption pdfOpt(QStringLiteral("pdf"), QStringLiteral("the PDF file to write."), QStringLiteral("file"));
    const QCommandLineOption defaultLayoutOpt(QStringLiteral("default-layout"), QStringLiteral("print a default layout when the template is missing or broken."));
    p.addOptions({templateOpt, dataOpt, data2Opt, setOpt, pdfOpt, defaultLayoutOpt});
    if (!cliParse(p, "print", args))
        return 2;
    const QString templateName = p.value(templateOpt);
    const QString pdf = p.value(pdfOpt);
    if (templateName.isEmpty() || p.value(dataOpt).isEmpty() || pdf.isEmpty()) {
        cliErr(QStringLiteral("print 需要 --template、--data 和 --pdf"));
        return 2;
    }
    // No database here, so no number settings: quantities and prices up to four decimals, amounts two.
    Report report;
    report.setNumberFormats(BuildNumberFormats(4, 4, 2));
    // A path to an existing file is used as it is; any other name is looked up in Qr/.
    const QFileInfo given(templateName);
    const bool isFile = given.isFile();
    const bool found = isFile ? report.LoadFromFile(given.fileName(), given.absolutePath())
                              : report.LoadFromFile(templateName);
    if (!found) {
        // Without --default-layout a missing or broken template is a failure: a script must not take
        // a default layout for the form it asked for.
        const bool fallback = p.isSet(defaultLayoutOpt);
        const QString tail = fallback ? QStringLiteral("；按默认格式输出") : QStringLiteral("（加 --default-layout 可按默认格式输出）");
        if (!report.lastError().isEmpty())
            cliErr(report.lastError() + tail);
        else
            cliErr(QStringLiteral("没有找到报表模板 %1").arg(templateName) + tail);
        if (!fallback)
            return 1;
    }
    const QString files[2] = {p.value(dataOpt), p.value(data2Opt)};
    for (int slot = 1; slot <= 2; ++slot) {
        const QString& file = files[slot - 1];
        if (file.isEmpty())
            continue;
        QString error;
        std::shared_ptr<MemoryDataSet> ds = DataSetFromCsv(file, &error);
        if (!ds) {
            cliErr(error);
            return 1;
        }
        report.bind(slot, ds);
    }
    for (const QString& t : p.values(setOpt)) {
        const qsizetype eq = t.indexOf(u'=');
        if (eq <= 0) {
            cliErr(QStringLiteral("--set 的格式是 名称=文字：%1").arg(t));
            return 2;
        }
        report.setText(t.left(eq), t.mid(eq + 1));
    }
    const RenderedReport rendered = report.prepare();
    for (const QString& w : rendered.warnings)
        cliErr(QStringLiteral("注意：%1").arg(w));
    QString error;
    if (!ExportReportPdf(rendered, pdf, &error)) {
        cliErr(error);
        return 1;
    }
    cliOut(QStringLiteral("%1：%2 页").arg(QDir::toNativeSeparators(pdf)).arg(rendered.pageCount()));
    return 0;
}
