/*
 * Opens the report preview and the report designer as modal dialogs, and gives report windows
 * their toolbar. Both dialogs first give the report the window context's number formats, then show
 * the report's lastError as a warning when it is non-empty; the dialog opens either way. PrintGrid
 * builds a stack-local Report from the grid's columns and model, then passes it to ShowReport,
 * which returns only after the preview closes.
 */
#include "ReportUi.h"

#include <QAction>
#include <QToolBar>

#include "GridReport.h"
#include "Messages.h"
#include "Report.h"
#include "uFrmReportDesigner.h"
#include "uFrmReportPreview.h"
#include "WindowContext.h"

#include <QApplication>
#include <memory>

namespace {

// A null parent becomes the application's active window, which is itself null when no window of
// the application is active.
QWidget* defaultParent(QWidget* parent)
{
    return parent ? parent : QApplication::activeWindow();
}

} // namespace

void ShowReport(const WindowContext& context, Report& report, QWidget* parent)
{
    report.setNumberFormats(context.formats());
    if (!report.lastError().isEmpty())
        context.showMess(report.lastError() + QStringLiteral("\n将按默认格式打印。"), MessWarning);
    // Declared outside the block so the busy scope ends before exec: the busy state covers only
    // building the preview, while the dialog lives until this function returns.
    std::unique_ptr<TfrmReportPreview> preview;
    {
        BusyScope busy; // laying out and drawing the pages of a long list takes a moment
        preview = std::make_unique<TfrmReportPreview>(context, report, defaultParent(parent));
    }
    preview->exec();
}

bool DesignReport(const WindowContext& context, Report& report, QWidget* parent)
{
    report.setNumberFormats(context.formats());
    if (!report.lastError().isEmpty())
        context.showMess(report.lastError() + QStringLiteral("\n设计器中是默认格式，保存后将替换这个文件。"), MessWarning);
    // The designer gets the same report, so a successful save changes the report's layout and
    // template file seen by the caller.
    TfrmReportDesigner designer(context, report, defaultParent(parent));
    designer.exec();
    return designer.wasSaved();
}

void PrintGrid(const WindowContext& context, const GridColumns& columns, QAbstractItemModel* model,
               const QString& title, const QString& pageHeader, const QString& pageFooter, QWidget* parent)
{
    // The report only needs to live until ShowReport returns, because the preview is modal.
    Report report;
    {
        BusyScope busy;
        SetupGridReport(report, columns, model, title, pageHeader, pageFooter);
    }
    ShowReport(context, report, parent);
}

// The fixed object name "ToolBar1" is given to every toolbar made here.
QToolBar* NewReportToolBar(QWidget* parent)
{
    auto* toolbar = new QToolBar(parent);
    toolbar->setObjectName(QStringLiteral("ToolBar1"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return toolbar;
}

QAction* AddReportCommand(QToolBar* toolbar, const char* name, const QString& text, const QString& tip)
{
    QAction* a = toolbar->addAction(text);
    a->setObjectName(QLatin1String(name));
    a->setToolTip(tip);
    return a;
}
