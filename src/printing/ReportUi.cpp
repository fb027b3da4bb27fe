/*
 * Shows a report in a modal preview, first warning when the report holds an error. A grid is
 * printed by building a report from its columns and model, then showing it.
 */
#include "ReportUi.h"

#include "GridReport.h"
#include "Messages.h"
#include "Report.h"
#include "uFrmReportPreview.h"

#include <QApplication>

namespace {

QWidget* defaultParent(QWidget* parent)
{
    return parent ? parent : QApplication::activeWindow();
}

} // namespace

void ShowReport(Report& report, QWidget* parent)
{
    if (!report.lastError().isEmpty())
        ShowMess(report.lastError() + QStringLiteral("\n将按默认格式打印。"), MessWarning);
    TfrmReportPreview preview(report, defaultParent(parent));
    preview.exec();
}

void PrintGrid(const GridColumns& columns, QAbstractItemModel* model, const QString& title, const QString& pageHeader,
               const QString& pageFooter, QWidget* parent)
{
    Report report;
    {
        // The braces end this scope before ShowReport, so it covers building the report only, not
        // the time the preview stays open.
        BusyScope busy;
        SetupGridReport(report, columns, model, title, pageHeader, pageFooter);
    }
    ShowReport(report, parent);
}
