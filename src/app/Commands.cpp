#include "Commands.h"

#include "AppState.h"
#include "DocumentCommands.h"
#include "MainTasks.h"
#include "MasterCommands.h"
#include "Messages.h"
#include "ReportWindows.h"
#include "ShowChildForm.h"
#include "uFrmDataBack.h"
#include "uFrmDataClear.h"
#include "uFrmOperGl.h"
#include "ufrmExcelImport.h"
#include "ufrmModPass.h"
#include "ufrmSysInfoGl.h"
#include "uFrmUserInfo.h"
#include "ufrmXiaoshouTotalTj.h"

namespace {

void ClearGoodsRows()
{
    if (MainTasks::ClearEmptyGoodsRows())
        ShowMess(MainText::GoodsRowsCleared, MessWarning);
}

void ClearClientRows()
{
    if (MainTasks::ClearEmptyClientRows())
        ShowMess(MainText::ClientRowsCleared, MessWarning);
}

} // namespace

void NotOpenYet()
{
    ShowMess(NotOpenYetText, MessInfo);
}

const QList<CommandDef>& CommandTable()
{
    using H = OpenHow;
    // clang-format off
    static const QList<CommandDef> table{
        {"Action101", "系统管理", "公司信息资料",     "101", H::Modal,     &OpenModal<TFrmUserInfo>},
        {"Action102", "系统管理", "更改用户密码",     "102", H::Modal,     &OpenModal<TfrmModPass>},
        {"Action103", "系统管理", "角色权限管理",     "103", H::Modal,     &OpenModal<TFrmOperGl>},
        {"Action104", "系统管理", "数据备份恢复",     "104", H::Modal,     &OpenModal<TFrmDataBack>},
        {"Action105", "系统管理", "系统数据清理",     "105", H::Modal,     &OpenModal<TFrmDataClear>},
        {"Action106", "系统管理", "导入货品资料",     "106", H::Modal,     OpenGoodsImport}, // TfrmExcelImport, "t_goods"
        {"Action107", "系统管理", "导入客户资料",     "107", H::Modal,     OpenClientImport}, // TfrmExcelImport, "t_client"
        {"Action108", "系统管理", "压缩修复数据库",   "108", H::Nothing,   nullptr},
        {"Action109", "系统管理", "连接网络数据库",   "109", H::Nothing,   nullptr},
        {"Action110", "系统管理", "系统当前配置",     "",    H::Modal,     &OpenModal<TfrmSysInfoGl>},
        {"Action111", "系统管理", "清除货品空行",     "",    H::Statement, ClearGoodsRows},
        {"Action112", "系统管理", "清除客户空行",     "",    H::Statement, ClearClientRows},
        {"Action201", "基本资料", "员工档案管理",     "201", H::Child,     OpenEmployeeList}, // TfrmEmpMan
        {"Action202", "基本资料", "客户档案管理",     "202", H::Child,     OpenClientList}, // TfrmCltMan
        {"Action203", "基本资料", "货品资料管理",     "203", H::Child,     OpenGoodsList}, // TFrmGoodGl
        {"Action204", "基本资料", "选项...",          "204", H::Modal,     OpenCodeLists}, // TFrmCodeMan
        {"Action205", "基本资料", "货品类别设置",     "205", H::Modal,     OpenCategoryTree}, // TFrmTreeCodeMan, SetMode 1
        {"Action301", "业务管理", "销售订单管理",     "301", H::Child,     OpenSalesOrders}, // TFrmOutXiaoshouDdGl
        {"Action302", "业务管理", "销售出货管理",     "302", H::Child,     OpenSalesOut}, // TfrmOutXiaoshouDeptGl
        {"Action303", "业务管理", "销售退货管理",     "303", H::Child,     OpenSalesReturn}, // TFrmInXiaoshouDeptGl
        {"Action304", "业务管理", "客户预付管理",     "304", H::Child,     NotOpenYet}, // TfrmCltYFKGl
        {"Action305", "业务管理", "销售收款管理",     "305", H::Child,     OpenReceipts}, // TfrmSKxiaoshouDeptGl
        {"Action306", "业务管理", "销售订单查询",     "306", H::Child,     &OpenChild<TFrmOutXiaoshouDdCx>},
        {"Action307", "业务管理", "销售单据查询",     "307", H::Child,     &OpenChild<TFrmOutXiaoshouDeptCX>},
        {"Action308", "业务管理", "销售收款查询",     "308", H::Child,     &OpenChild<TfrmSKxiaoshouCx>},
        {"Action401", "报表中心", "销售订单执行汇总", "401", H::Child,     NotOpenYet}, // TFrmXiaoshouDdTotalTj
        {"Action402", "报表中心", "销售订单执行明细", "402", H::Child,     NotOpenYet}, // TfrmXiaoshouDdDetailTj
        {"Action403", "报表中心", "销售出货汇总统计", "403", H::Child,     &OpenChild<TfrmXiaoshouTotalTj>},
        {"Action404", "报表中心", "销售出货明细统计", "404", H::Child,     &OpenChild<TfrmXiaoshouDetailTj>},
        {"Action405", "报表中心", "应收帐款发生汇总", "405", H::Child,     NotOpenYet}, // TfrmSkChangeTotalFx
        {"Action406", "报表中心", "应收帐款发生明细", "406", H::Child,     NotOpenYet}, // TfrmSkChangeDetailFx1
        {"Action407", "报表中心", "客户购货汇总统计", "407", H::Child,     &OpenChild<TfrmSuppleTotalTj>},
        {"Action408", "报表中心", "客户购货明细统计", "408", H::Child,     &OpenChild<TfrmSuppleDetailTj>},
        {"Action409", "报表中心", "销售人员销货汇总", "409", H::Child,     &OpenChild<TfrmEmpTotalTj>},
        {"Action410", "报表中心", "销售人员销货明细", "410", H::Child,     &OpenChild<TfrmEmpDetailTj>},
        {"Action411", "报表中心", "销售开票汇总统计", "",    H::Child,     NotOpenYet}, // TfrmKPxiaoshouTotalTJ
        {"Action412", "报表中心", "销售开票明细统计", "",    H::Child,     NotOpenYet}, // TfrmKPxiaoshouDetailTJ
        {"Action501", "销售分析", "月旬日销售分析",   "501", H::Child,     NotOpenYet}, // TfrmXiaoshouPriceFx
        {"Action502", "销售分析", "时间段销售分析",   "502", H::Child,     NotOpenYet}, // TfrmXiaoshouGoodFx
    };
    // clang-format on
    return table;
}

const CommandDef* FindCommand(const QString& action)
{
    for (const CommandDef& c : CommandTable())
        if (c.action == action)
            return &c;
    return nullptr;
}

const QList<MenuDef>& MainMenuTree()
{
    static const QList<MenuDef> tree{
        {"mi100", "系统管理",
         {"Action101", "Action102", "Action103", "Action110", "-", "Action104", "Action105", "nImport", "-", "N43", "N5"}},
        {"nImport", "Excel 数据导入", {"Action106", "Action111", "Action107", "Action112"}},
        {"mi200", "基本资料", {"Action201", "Action202", "Action203", "-", "Action205", "Action204"}},
        {"mi300", "业务管理",
         {"Action301", "Action302", "Action303", "Action304", "Action305", "-", "Action306", "Action307", "Action308"}},
        {"mi400", "报表中心",
         {"Action401", "Action402", "Action403", "Action404", "Action407", "Action408", "Action409", "Action410",
          "Action411", "Action412", "-", "Action405", "Action406"}},
        {"mi500", "销售分析", {"Action501", "Action502"}},
        {"vWindows", "窗体", {"vw1", "vw2", "vw3", "-", "vw4", "vw5", "vw6"}},
        {"nFz", "辅助", {"N24", "N25", "-", "N8", "N7"}},
    };
    return tree;
}

const QList<QString>& MainMenuBar()
{
    static const QList<QString> bar{"mi100", "mi200", "mi300", "mi400", "mi500", "vWindows", "nFz", "N41"};
    return bar;
}
