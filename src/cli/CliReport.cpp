// tarvo-cli report: runs a report of the catalogue with the filters of its window and writes its
// rows as JSON, CSV, an .xlsx workbook or a PDF through the window's template.
//   tarvo-cli report --list
//   tarvo-cli report NAME [--from yyyy-MM-dd] [--to yyyy-MM-dd] [filters] [--format csv|json|xlsx|pdf] [--out FILE]

#include "CliCommands.h"

#include "AppState.h"
#include "CompanySettings.h"
#include "DataDm.h"
#include "ShowMess.h"
#include "ExcelExport.h"
#include "Report.h"
#include "ReportPresentation.h"
#include "ReportOutput.h"
#include "ReportPainter.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <cstdio>

namespace {

// The options that set filters, with the filter each belongs to.
struct FilterOption
{
    // Long option name without dashes; for the date filters it also tells the start from the end,
    // since the switch below compares it with "from", "to" and "kp-from".
    const char* name;
    // The window filter this option sets; several options share one, so a report that has Dates
    // accepts both --from and --to.
    FilterId filter;
    // Expected form shown in the value error; an empty string makes the option a plain flag
    // without a value, as for --show-zero and --show-completed.
    const char* valueName;
};
// The table order is the order of filterOpts in cliReport, whose filter loop reads kOptions[i] by
// the same index, and the order in which accepted options are listed.
const FilterOption kOptions[] = {
    {"from", FilterId::Dates, "yyyy-MM-dd"},      {"to", FilterId::Dates, "yyyy-MM-dd"},
    {"kp-from", FilterId::KpDates, "yyyy-MM-dd"}, {"kp-to", FilterId::KpDates, "yyyy-MM-dd"},
    {"client", FilterId::Client, "text"},         {"goods-code", FilterId::GoodsCode, "text"},
    {"goods-name", FilterId::GoodsName, "text"},  {"category", FilterId::Category, "text"},
    {"depot", FilterId::Depot, "text"},           {"salesperson", FilterId::Salesperson, "text"},
    {"oldcode", FilterId::OldCode, "text"},       {"account", FilterId::Account, "text"},
    {"kp-type", FilterId::KpType, "text"},        {"kp-code", FilterId::KpCode, "text"},
    {"checked", FilterId::Checked, "all|yes|no"}, {"invoiced", FilterId::Invoiced, "all|yes|no"},
    {"kind", FilterId::Kind, "all|out|return"},   {"group", FilterId::Group, "goods|client|salesperson|depot"},
    {"show-zero", FilterId::ShowZero, ""},        {"show-completed", FilterId::ShowCompleted, ""},
    {"bucket", FilterId::Bucket, "day|tenday|month"}, {"date-basis", FilterId::DateBasis, "make|date"},
};

// Collects "--name" for every option whose filter the report has, in table order; both --list and
// the message that refuses an option use it, and an empty list means the report takes no filters.
QStringList optionsOf(const ReportDef& def)
{
    QStringList names;
    for (const FilterOption& o : kOptions)
        if (def.has(o.filter))
            names << QStringLiteral("--") + QLatin1String(o.name);
    return names;
}

// Trims, then accepts only the exact yyyy-MM-dd form; on failure *out still receives the invalid
// date and false comes back.
bool parseDate(const QString& text, QDate* out)
{
    *out = QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
    return out->isValid();
}

// One of the given words, or -1.
int choice(const QString& value, const QStringList& words)
{
    // Trimmed and lowercased before the lookup, so " YES " matches "yes" and gives 1; callers cast
    // this index straight into a filter enum, so each word list has to follow that enum's order.
    return int(words.indexOf(value.trimmed().toLower()));
}

} // namespace

// Whatever the command line alone can decide is checked first and exits with 2 before any login or
// connection; only the login, the query and the writing can end with 1.
int cliReport(CliSession& session, const QStringList& args)
{
    QCommandLineParser p;
    const QCommandLineOption listOpt(QStringLiteral("list"), QStringLiteral("every report's name, caption and filters."));
    // json is taken when --format is absent.
    const QCommandLineOption formatOpt(QStringLiteral("format"), QStringLiteral("csv, json, xlsx or pdf (json by default)."),
                                       QStringLiteral("format"), QStringLiteral("json"));
    const QCommandLineOption outOpt(QStringLiteral("out"), QStringLiteral("the file to write (standard output for csv and json)."),
                                    QStringLiteral("file"));
    p.addOptions({listOpt, formatOpt, outOpt});
    QList<QCommandLineOption> filterOpts;
    // filterOpts[i] is built from kOptions[i]; the filter loop below relies on this pairing to
    // find the table entry of each parsed option.
    for (const FilterOption& o : kOptions) {
        filterOpts << (*o.valueName ? QCommandLineOption(QString::fromLatin1(o.name), QString(), QString::fromLatin1(o.valueName))
                                    : QCommandLineOption(QString::fromLatin1(o.name)));
        p.addOption(filterOpts.last());
    }
    if (!cliParse(p, "report", args))
        return 2;

    // --list is answered before any report name is looked at and without logging in or connecting;
    // each line is key, caption and accepted options, separated by tabs.
    if (p.isSet(listOpt)) {
        for (const ReportDef& d : reportCatalogue())
            cliOut(d.layoutKey + u'\t' + d.caption + u'\t' + optionsOf(d).join(u' '));
        return 0;
    }
    const QStringList names = p.positionalArguments();
    // Exactly one positional word: no name or two names both end with 2.
    if (names.size() != 1) {
        cliErr(QStringLiteral("report 需要一个报表名称（tarvo-cli report --list 列出全部报表）"));
        return 2;
    }
    const ReportDef* def = findReport(names.first());
    if (!def) {
        cliErr(QStringLiteral("没有这个报表：%1（tarvo-cli report --list 列出全部报表）").arg(names.first()));
        return 2;
    }
    // Case and surrounding blanks are ignored, so "PDF " counts as pdf.
    const QString format = p.value(formatOpt).trimmed().toLower();
    if (!QStringList{"csv", "json", "xlsx", "pdf"}.contains(format)) {
        cliErr(QStringLiteral("--format 只能是 csv、json、xlsx 或 pdf：%1").arg(p.value(formatOpt)));
        return 2;
    }
    const QString out = p.value(outOpt);
    // Only json and csv have a path to standard output, so the two binary formats must name a
    // file.
    if ((format == QLatin1String("xlsx") || format == QLatin1String("pdf")) && out.isEmpty()) {
        cliErr(QStringLiteral("--format %1 需要 --out 文件名").arg(format));
        return 2;
    }

    // Each filter only where the report's window has its control.
    ReportFilter f;
    for (int i = 0; i < filterOpts.size(); ++i) {
        const FilterOption& o = kOptions[i];
        // Options left out keep the ReportFilter defaults.
        if (!p.isSet(filterOpts[i]))
            continue;
        // An option the report's window has no control for is refused rather than ignored, and the
        // message lists what the report does take, or a "none" marker when it takes nothing.
        if (!def->has(o.filter)) {
            cliErr(QStringLiteral("报表 %1 没有 --%2；它接受：%3")
                       .arg(def->layoutKey, QLatin1String(o.name),
                            optionsOf(*def).isEmpty() ? QStringLiteral("（无）") : optionsOf(*def).join(u' ')));
            return 2;
        }
        const QString v = p.value(filterOpts[i]);
        const QString name = QString::fromLatin1(o.name);
        // Prints the option, the given value and the expected form from the table, then returns
        // the exit status so each case can simply return bad().
        auto bad = [&]() {
            cliErr(QStringLiteral("--%1 的值不对：%2（应为 %3）").arg(name, v, QLatin1String(o.valueName)));
            return 2;
        };
        int c = 0;
        switch (o.filter) {
        case FilterId::Dates:
        case FilterId::KpDates: {
            QDate d;
            if (!parseDate(v, &d))
                return bad();
            // The last branch is kp-to because only these four options map to Dates or KpDates;
            // the Ticked flags stand for the window's date check boxes.
            if (name == QLatin1String("from")) { f.fromTicked = true; f.from = d; }
            else if (name == QLatin1String("to")) { f.toTicked = true; f.to = d; }
            else if (name == QLatin1String("kp-from")) { f.kpFromTicked = true; f.kpFrom = d; }
            else { f.kpToTicked = true; f.kpTo = d; }
            break;
        }
        // Text filters keep the value exactly as typed, blanks included.
        case FilterId::Client: f.client = v; break;
        case FilterId::GoodsCode: f.goodsCode = v; break;
        case FilterId::GoodsName: f.goodsName = v; break;
        case FilterId::Category: f.category = v; break;
        case FilterId::Depot: f.depot = v; break;
        case FilterId::Salesperson: f.salesperson = v; break;
        case FilterId::OldCode: f.oldCode = v; break;
        case FilterId::Account: f.account = v; break;
        case FilterId::KpType: f.kpType = v; break;
        case FilterId::KpCode: f.kpCode = v; break;
        case FilterId::Checked:
        case FilterId::Invoiced:
            // Checked and Invoiced share the all/yes/no words; the conditional expression picks
            // which field receives the value.
            if ((c = choice(v, {"all", "yes", "no"})) < 0)
                return bad();
            (o.filter == FilterId::Checked ? f.checked : f.invoiced) = ReportFilter::Choice(c);
            break;
        case FilterId::Kind:
            if ((c = choice(v, {"all", "out", "return"})) < 0)
                return bad();
            f.kind = ReportFilter::Kind(c);
            break;
        case FilterId::Group:
            if ((c = choice(v, {"goods", "client", "salesperson", "depot"})) < 0)
                return bad();
            f.group = ReportFilter::Group(c);
            break;
        // These flags can only switch a setting on; leaving the flag out keeps the default.
        case FilterId::ShowZero: f.showZero = true; break;
        case FilterId::ShowCompleted: f.showCompleted = true; break;
        case FilterId::Bucket:
            if ((c = choice(v, {"day", "tenday", "month"})) < 0)
                return bad();
            f.bucket = ReportFilter::Bucket(c);
            break;
        case FilterId::DateBasis:
            if ((c = choice(v, {"make", "date"})) < 0)
                return bad();
            f.dateBasis = ReportFilter::DateBasis(c);
            break;
        }
    }

    // A range is checked only when both ends were given; equal ends pass, so a single-day range is
    // allowed.
    if (f.fromTicked && f.toTicked && f.from > f.to) {
        cliErr(QStringLiteral("--from %1 晚于 --to %2").arg(f.from.toString(QStringLiteral("yyyy-MM-dd")),
                                                           f.to.toString(QStringLiteral("yyyy-MM-dd"))));
        return 2;
    }
    if (f.kpFromTicked && f.kpToTicked && f.kpFrom > f.kpTo) {
        cliErr(QStringLiteral("--kp-from %1 晚于 --kp-to %2").arg(f.kpFrom.toString(QStringLiteral("yyyy-MM-dd")),
                                                                 f.kpTo.toString(QStringLiteral("yyyy-MM-dd"))));
        return 2;
    }
    // The report window's right (the invoicing statistics: that of their menu).
    if (!session.loginFor(def->action, def->menuEntry))
        return 1;
    // The successful login above has already connected, and connect() hands back that same
    // connection, so dm is not null here.
    TdmData* dm = session.connect();
    ReportRows rows;
    QString error;
    // On failure runReport supplies the message, which becomes the command's only output.
    if (!runReport(dm->db(), *def, f, &rows, &error)) {
        cliErr(error);
        return 1;
    }
    // The number settings and the company name, as a window has them after login.
    dm->LoadNumberSettings();
    CompanyInfo company;
    QString companyError;
    // A failed company read is only reported, through the message service; the report still goes
    // out with whatever CompanyInfo holds.
    if (!CompanySettings::LoadCompanyInfo(dm->db(), &company, &companyError))
        ShowMess(companyError, MessError);
    // Built after LoadNumberSettings so that the columns use the number formats just read.
    const GridColumns columns = reportColumns(*def, f, appState().numberFormats());

    if (format == QLatin1String("json") || format == QLatin1String("csv")) {
        QFile file;
        // Without --out the QFile wraps stdout; with it, an existing file is truncated.
        const bool opened = out.isEmpty() ? file.open(stdout, QIODevice::WriteOnly)
                                          : (file.setFileName(out), file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Short-circuit order: nothing is written unless the file opened and flush runs only after
        // a successful write, so every failure lands in the single message below with
        // file.errorString.
        const bool written = opened
            && (format == QLatin1String("json") ? writeReportJson(file, *def, columns, rows) : writeReportCsv(file, rows))
            && file.flush();
        if (!written) {
            cliErr(QStringLiteral("无法写入文件 %1：%2")
                       .arg(out.isEmpty() ? QStringLiteral("stdout") : QDir::toNativeSeparators(out), file.errorString()));
            return 1;
        }
        return 0;
    }
    if (format == QLatin1String("xlsx")) {
        QList<XlsxColumn> sheet;
        QList<QVariantList> cells;
        // Turns the rows into the column list and cell rows WriteXlsx takes.
        reportSheet(*def, columns, rows, &sheet, &cells);
        if (!WriteXlsx(out, sheet, cells, &error, def->caption)) {
            cliErr(DataDmText::ExportFailed + error);
            return 1;
        }
        return 0;
    }
    // pdf: the window's template with the objects the window sets; the rows as QryTable.
    Report report;
    const QString templateName = reportTemplate(*def, f);
    // A failed template load that has an error text is reported but not fatal and the export goes
    // on; a failure with an empty error stays silent.
    if (!report.LoadFromFile(templateName) && !report.lastError().isEmpty())
        cliErr(report.lastError() + QStringLiteral("；按默认格式输出"));
    for (const auto& t : reportPrintTexts(*def, f, company.code.trimmed()))
        report.setText(t.first, t.second);
    // The rows are copied into an in-memory data set under the same field names; reserve sizes it
    // once for all rows.
    auto data = std::make_shared<MemoryDataSet>(rows.fieldNames());
    data->reserve(int(rows.rows.size()));
    for (const QVariantList& r : rows.rows)
        data->addRow(r);
    // Bound as data set 1 under the name QryTable, by which the template reaches the rows.
    report.bind(1, data, QStringLiteral("QryTable"));
    const RenderedReport rendered = report.prepare();
    // Layout warnings go to stderr but leave the exit status at 0 when the PDF is written.
    for (const QString& w : rendered.warnings)
        cliErr(QStringLiteral("注意：%1").arg(w));
    if (!ExportReportPdf(rendered, out, &error)) {
        cliErr(error);
        return 1;
    }
    return 0;
}
