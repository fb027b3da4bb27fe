/*
 * Builds the employee list window: employeeConfig gives seven columns, a saved layout under
 * empman, a 包含已离职 option, no title-click sorting and a query on show, and the class overrides the
 * base's hooks to open the editor and word the delete question.
 */
#include "ufrmEmpMan.h"

#include "WindowContext.h"
#include "Employees.h"
#include "ufrmEmpEdit.h"

namespace {
MasterListConfig employeeConfig()
{
    MasterListConfig c;
    c.objectName = QStringLiteral("frmEmpMan");
    c.caption = QStringLiteral("员工资料管理");
    c.list = &EmployeeListDef();
    c.columns = {
        Column(QStringLiteral("F_Code"), QStringLiteral("编码"), 80),
        Column(QStringLiteral("F_Name"), QStringLiteral("姓名"), 90),
        Column(QStringLiteral("F_Sex"), QStringLiteral("性别"), 50),
        Column(QStringLiteral("F_Dept"), QStringLiteral("部门"), 100),
        Column(QStringLiteral("F_Duty"), QStringLiteral("职务"), 100),
        Column(QStringLiteral("F_Phone"), QStringLiteral("联系电话"), 120),
        Column(QStringLiteral("F_Mem"), QStringLiteral("备注信息"), 200),
    };
    c.layoutKey = QStringLiteral("empman");
    c.inactiveCaption = QStringLiteral("包含已离职");
    c.sortRule = DataGrid::SortRule::None; // title clicks do not sort
    c.queryOnShow = true;
    return c;
}
} // namespace

TfrmEmpMan::TfrmEmpMan(QWidget* parent) : TfrmEmpMan(WindowContext::session(), parent)
{
}

TfrmEmpMan::TfrmEmpMan(const WindowContext& context, QWidget* parent) : TMasterListWindow(context, employeeConfig(), parent)
{
}

TfrmEmpMan::~TfrmEmpMan() = default;

void TfrmEmpMan::openEditor(int mode)
{
    // As in the client list, the editor is a local that is destroyed when ShowEditor returns.
    TfrmEmpEdit editor(context(), this, this);
    editor.ShowEditor(mode);
}

QString TfrmEmpMan::deleteQuestion() const
{
    // The question names the employee in the current row by its F_Name.
    return EmployeeText::DeleteQuestion(currentValue(QStringLiteral("F_Name")).toString());
}
