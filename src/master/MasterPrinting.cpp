#include "MasterPrinting.h"

#include "DataGrid.h"
#include "Messages.h"

// GAP: the report engine is not on this branch yet; these three calls are wired to it once it is.
namespace {
void notYet()
{
    ShowMess(QStringLiteral("打印功能尚未安装！"), MessInfo);
}
} // namespace

void PrintMasterGrid(DataGrid*, const QString&)
{
    notYet();
}

void PrintClientList(DataGrid*)
{
    notYet();
}

void DesignClientList(DataGrid*)
{
    notYet();
}
