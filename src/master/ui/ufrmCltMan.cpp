/*
 * Builds the client list window. clientConfig describes the grid: fifteen columns with a summed
 * opening-amount footer, a saved layout under cltman, Excel export, list sorting and a query on
 * show. TMasterListWindow does the rest, and this class overrides the base's hooks to open the
 * editor, word the delete question and print. The constructor inserts a 设置 command, naming
 * tbExport as its anchor, and binds it to DesignClientList with the statement the list last ran.
 */
#include "ufrmCltMan.h"

#include "WindowContext.h"
#include "AppState.h"
#include "Clients.h"
#include "MasterPrinting.h"
#include "ufrmCltEdit.h"

#include <QStyle>
#include <QToolButton>

namespace {
MasterListConfig clientConfig()
{
    MasterListConfig c;
    c.objectName = QStringLiteral("frmCltMan");
    c.caption = QStringLiteral("客户档案管理");
    c.list = &ClientListDef();
    // The opening amount is right-aligned and its footer sums the column, so the foot of the grid
    // gives the total opening amount of the listed clients.
    GridColumn owed = Column(QStringLiteral("F_BegPrice"), QStringLiteral("期初金额"), 100, Qt::AlignRight | Qt::AlignVCenter);
    owed.footerType = FooterType::Sum;
    c.columns = {
        Column(QStringLiteral("F_type"), QStringLiteral("单位类型"), 80),
        Column(QStringLiteral("F_Code"), QStringLiteral("单位编码"), 80),
        Column(QStringLiteral("F_Name"), QStringLiteral("单位名称"), 180),
        Column(QStringLiteral("F_LinkMan"), QStringLiteral("联系人"), 70),
        Column(QStringLiteral("F_HandPhone"), QStringLiteral("手机"), 100),
        Column(QStringLiteral("F_Fax"), QStringLiteral("传真"), 100),
        Column(QStringLiteral("F_PostCode"), QStringLiteral("邮编"), 60),
        Column(QStringLiteral("F_Address"), QStringLiteral("单位地址"), 180),
        Column(QStringLiteral("F_Phone"), QStringLiteral("单位电话"), 100),
        owed,
        Column(QStringLiteral("F_Bank"), QStringLiteral("开户银行"), 120),
        Column(QStringLiteral("F_Homepage"), QStringLiteral("公司主页"), 120),
        Column(QStringLiteral("F_Email"), QStringLiteral("电子邮箱"), 120),
        Column(QStringLiteral("F_Enrol"), QStringLiteral("法人"), 70),
        Column(QStringLiteral("F_Mem"), QStringLiteral("备注信息"), 150),
    };
    c.layoutKey = QStringLiteral("cltman");
    // "保存当前设置" stores the layout here as in the goods and employee lists.
    c.layoutSaves = true;
    c.exportButton = QStringLiteral("tbExport");
    c.exportTitle = QStringLiteral("客户资料列表");
    c.sortRule = DataGrid::SortRule::List;
    c.queryOnShow = true;
    // Takes the formats as an argument, so the config holds no fixed format; the opening-amount
    // field, keyed here in lower case, uses the total format it is given.
    c.fieldFormats = [](const NumberFormats& f) {
        return QList<QPair<QString, QString>>{{QStringLiteral("f_begprice"), f.total}};
    };
    return c;
}
} // namespace

TfrmCltMan::TfrmCltMan(QWidget* parent) : TfrmCltMan(WindowContext::session(), parent)
{
}

TfrmCltMan::TfrmCltMan(const WindowContext& windowContext, QWidget* parent) : TMasterListWindow(windowContext, clientConfig(), parent)
{
    // tbset keeps the button insertCommand returns; the command is bound by its name, tbset, on
    // the next line.
    tbset = insertCommand({"tbset", QStringLiteral("设置"), "settings"}, QStringLiteral("tbExport"));
    onCommand(QStringLiteral("tbset"), [this] { DesignClientList(context(), lastStatement()); });
}

TfrmCltMan::~TfrmCltMan() = default;

void TfrmCltMan::openEditor(int mode)
{
    // The editor is a local with this window as both its list and its parent, so it is destroyed
    // as soon as ShowEditor returns.
    TfrmCltEdit editor(context(), this, this);
    editor.ShowEditor(mode);
}

QString TfrmCltMan::deleteQuestion() const
{
    // The question names the client in the current row, taken from its F_Name.
    return ClientText::DeleteQuestion(currentValue(QStringLiteral("F_Name")).toString());
}

void TfrmCltMan::printList()
{
    // With no rows there is nothing to print, so the call is skipped.
    if (!isEmpty())
        PrintClientList(context(), lastStatement());
}
