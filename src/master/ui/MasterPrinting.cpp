#include "MasterPrinting.h"

#include "AppState.h"
#include "DataDm.h"
#include "DataGrid.h"
#include "Messages.h"
#include "ShowMess.h"
#include "Report.h"
#include "ReportUi.h"

namespace {
bool prepareClientReport(Report& r, const Sql& listStatement)
{
    r.LoadFromFile(ClientListTemplate);
    QString error;
    std::shared_ptr<MemoryDataSet> rows;
    {
        BusyScope busy;
        rows = DataSetFromSql(dmData->db(), listStatement, &error);
    }
    if (!rows) {
        ShowMess(DataDmText::OpenFailed, MessError);
        return false;
    }
    r.bind(1, rows, QStringLiteral("QryTable"));
    r.setText(QStringLiteral("Memo34"), appState().CompanyName);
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
    if (prepareClientReport(r, listStatement))
        DesignReport(r);
}
