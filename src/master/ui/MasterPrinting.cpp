/*
 * Prints master lists in two ways. A grid is handed to PrintGrid with its own context, columns,
 * model and window. The client list loads its report template, fills it from the list's statement,
 * and then either shows the report or opens its designer. Both client paths share
 * prepareClientReport and stop after its error message when the rows cannot be read.
 */
#include "MasterPrinting.h"

#include "AppState.h"
#include "DataDm.h"
#include "DataGrid.h"
#include "Messages.h"
#include "Report.h"
#include "ReportUi.h"
#include "WindowContext.h"

namespace {
bool prepareClientReport(const WindowContext& context, Report& r, const Sql& listStatement)
{
    r.LoadFromFile(ClientListTemplate);
    QString error;
    std::shared_ptr<MemoryDataSet> rows;
    {
        // The busy indicator lasts only while the rows are read, not while the message is shown.
        BusyScope busy;
        rows = DataSetFromSql(context.db(), listStatement, &error);
    }
    if (!rows) {
        context.showMess(DataDmText::OpenFailed, MessError);
        return false;
    }
    // The rows are bound as data set 1 under the name the header gives for the template.
    r.bind(1, rows, QStringLiteral("QryTable"));
    r.setText(QStringLiteral("Memo34"), context.state().CompanyName);
    return true;
}
} // namespace

void PrintMasterGrid(DataGrid* grid, const QString& title)
{
    PrintGrid(*grid->context(), grid->columns(), grid->gridModel(), title, QString(), QString(), grid->window());
}

void PrintClientList(const WindowContext& context, const Sql& listStatement)
{
    Report r;
    if (prepareClientReport(context, r, listStatement))
        ShowReport(context, r);
}

void DesignClientList(const WindowContext& context, const Sql& listStatement)
{
    Report r;
    if (prepareClientReport(context, r, listStatement))
        DesignReport(context, r);
}
