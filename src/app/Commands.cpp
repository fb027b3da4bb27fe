/*
 * Holds the main window's command table and menu tree as static data. Rows for system and
 * master-data actions are written out by hand, document rows come from the document kind table,
 * and report rows are built from the report catalogue by action name. Statement handlers run a
 * cleanup on the context's database and report the outcome. Report handlers open the report's
 * window through ShowChildForm.
 */
#include "Commands.h"

#include "DocumentCommands.h"
#include "MainTasks.h"
#include "MasterCommands.h"
#include "Messages.h"
#include "ReportWindow.h"
#include "ShowChildForm.h"
#include "uFrmDataBack.h"
#include "uFrmDataClear.h"
#include "uFrmOperGl.h"
#include "ufrmExcelImport.h"
#include "ufrmModPass.h"
#include "ufrmSysInfoGl.h"
#include "uFrmUserInfo.h"

namespace {

// Deletes goods rows whose code and name are both empty or null. Success is reported as a
// warning-level message; on failure the error text is shown.
void ClearGoodsRows()
{
    const WindowContext context = ChildForms::context();
    QString error;
    if (MainTasks::ClearEmptyGoodsRows(context.db(), &error))
        context.showMess(MainText::GoodsRowsCleared, MessWarning);
    else
        context.showMess(error, MessError);
}

void ClearClientRows()
{
    const WindowContext context = ChildForms::context();
    QString error;
    if (MainTasks::ClearEmptyClientRows(context.db(), &error))
        context.showMess(MainText::ClientRowsCleared, MessWarning);
    else
        context.showMess(error, MessError);
}

// The command of a report window: its caption from the catalogue; it opens the one window of that
// report (the catalogue's action is the report's key here: a report missing from it is a fault of
// the program).
CommandDef report(const char* action, const char* category, const char* code)
{
    // The lookup runs once, when the table is first built, so an action missing from the catalogue
    // stops the program with qFatal at that point rather than when the menu is used.
    const ReportDef* def = findReportByAction(QLatin1String(action));
    if (!def)
        qFatal("no report for %s in the catalogue", action);
    return {QLatin1String(action), QString::fromUtf8(category), def->menuEntry, QLatin1String(code), OpenHow::Child,
            [def] { ShowChildForm(TReportWindow::windowName(*def), [def](const WindowContext& c) { return new TReportWindow(c, *def); }); }};
}

// The command of each document kind's window, from the kind table, in the order of their actions.
QList<CommandDef> documentWindows(const char* category)
{
    QList<CommandDef> commands;
    // Only the kind value is captured, so the handler does not depend on the loop pointer.
    for (const DocumentKind* k : documentKindsByAction()) {
        const DocKind kind = k->kind;
        commands.append({k->window.action, QString::fromUtf8(category), k->window.menuEntry, k->window.rightCode,
                         OpenHow::Child, [kind] { OpenDocumentWindow(kind); }});
    }
    return commands;
}

// Lists the document actions in the same order as documentWindows, so the 业务管理 menu follows the
// table.
QList<QString> documentWindowActions()
{
    QList<QString> actions;
    for (const DocumentKind* k : documentKindsByAction())
        actions.append(k->window.action);
    return actions;
}

} // namespace

void NotOpenYet()
{
    ChildForms::context().showMess(NotOpenYetText, MessInfo);
}

// Built on the first call as a function-local static and returned by reference, so pointers handed
// out by FindCommand stay valid for the whole run.
const QList<CommandDef>& CommandTable()
{
    using H = OpenHow;
    // clang-format off
    static const QList<CommandDef> table = QList<CommandDef>{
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
    } + documentWindows("业务管理") + QList<CommandDef>{
        report("Action306", "业务管理", "306"),
        report("Action307", "业务管理", "307"),
        report("Action308", "业务管理", "308"),
        report("Action401", "报表中心", "401"),
        report("Action402", "报表中心", "402"),
        report("Action403", "报表中心", "403"),
        report("Action404", "报表中心", "404"),
        report("Action405", "报表中心", "405"),
        report("Action406", "报表中心", "406"),
        report("Action407", "报表中心", "407"),
        report("Action408", "报表中心", "408"),
        report("Action409", "报表中心", "409"),
        report("Action410", "报表中心", "410"),
        report("Action411", "报表中心", ""),
        report("Action412", "报表中心", ""),
        report("Action501", "销售分析", "501"),
        report("Action502", "销售分析", "502"),
    };
    // clang-format on
    return table;
}

// Linear search by action name. With duplicate names the first row wins; an unknown name gives
// null.
const CommandDef* FindCommand(const QString& action)
{
    for (const CommandDef& c : CommandTable())
        if (c.action == action)
            return &c;
    return nullptr;
}

const QList<MenuDef>& MainMenuTree()
{
    // "nImport" is both an item of 系统管理 and a menu of its own. 业务管理 is the document actions, then
    // a separator and three report actions, so adding a document kind also adds its menu item.
    static const QList<MenuDef> tree{
        {"mi100", "系统管理",
         {"Action101", "Action102", "Action103", "Action110", "-", "Action104", "Action105", "nImport", "-", "N43", "N5"}},
        {"nImport", "Excel 数据导入", {"Action106", "Action111", "Action107", "Action112"}},
        {"mi200", "基本资料", {"Action201", "Action202", "Action203", "-", "Action205", "Action204"}},
        {"mi300", "业务管理", documentWindowActions() + QList<QString>{"-", "Action306", "Action307", "Action308"}},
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
