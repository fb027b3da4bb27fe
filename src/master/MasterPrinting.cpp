/*
 * Loads the client-list report template and fills it with the rows of a statement the caller
 * gives, then shows the report or stops at the designer step. It also hands a data grid's columns
 * and model to the generic grid printer. The printing path and the designer path both load and
 * fill the report the same way.
 */
#include "MasterPrinting.h"

#include "DataDm.h"
#include "DataGrid.h"
#include "Messages.h"
#include "Report.h"
#include "ReportUi.h"

namespace {
bool prepareClientReport(Report& r, const Sql& listStatement)
{
    r.LoadFromFile(ClientListTemplate);
    QString error;
    std::shared_ptr<MemoryDataSet> rows;
    {
        // The busy indicator lasts only while the query runs and is gone before any message box
        // appears.
        BusyScope busy;
        rows = DataSetFromSql(dmData->db(), listStatement, &error);
    }
    if (!rows) {
        ShowMess(DataDmText::OpenFailed, MessError);
        return false;
    }
    r.bind(1, rows, QStringLiteral("QryTable"));
    return true;
}
} // namespace

void PrintMasterGrid(DataGrid* grid, const QString& title)
{
    PrintGrid(grid->columns(), grid->gridModel(), title, QString(), QString(), grid->window());
}

void PrintClientList(const Sql& listStatement)
{
    Report r;
    if (prepareClientReport(r, listStatement))
        ShowReport(r);
}

void DesignClientList(const Sql& listStatement)
{
    Report r;
    if (!prepareClientReport(r, listStatement))
        return;
    // GAP: the report designer is not on this branch yet; "设置" opens it once it is.
    ShowMess(QStringLiteral("报表设计器尚未安装！"), MessInfo);
}
