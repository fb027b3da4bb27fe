#pragma once

#include "DocumentFlags.h"
#include "GridColumn.h"

#include <QList>
#include <QString>
#include <QStringList>

// The five kinds of sales document, as data: which tables hold them, the flags that tell them
// apart, their code prefix, titles, the condition of the editors' day list, the layout key, the
// boxes a save requires, the print templates, how the editor of each kind differs from the others,
// and the main-window command of its window (action, right, icon, desktop button). Every store,
// window, menu, picker, report and generator that needs one of these facts reads it here; the
// window class of a kind is named in DocumentCommands.cpp alone.

// In the order the demo data generator and the main window list them.
enum class DocKind { Order, SalesOut, SalesReturn, Receipt, Prepayment };

// The goods picker's mode: the kind it adds lines to (the value is the picker's given number).
enum DocMode { DocSalesOut = -2, DocSalesReturn = 2, DocSalesOrder = 12 };

// A header box a save may require; also which box a refused save points at.
enum class DocField { None, Code, MakeDate, Depot, Client, EmpName, Account, PayMode, Total, Lines, DeliveryDate, OldCode, Mem };

struct RequiredBox
{
    DocField field;
    QString message; // the notice when the trimmed box is empty (a zero amount for Total)
};

// What the lines of a kind are.
enum class DocLines {
    None,       // a prepayment: the header alone
    Goods,      // goods lines (depotD, ddDepotD)
    Receivable, // a sales-out code and the amount received against it (cashPayD)
};

// Where a new goods line takes its price from.
enum class PriceSource { None, LastSale, LastOrder };

// How Enter moves in the line grid.
enum class EnterFlow {
    LookUpAndMove, // goods look-up; code → quantity → new line, zero quantity refused
    LookUpOnly,    // goods look-up; the cursor stays, no quantity test
    NextColumn,    // next column, wrapping to the first
};

// What a kind does with the client's credit limit.
enum class CreditRule {
    None,    // nothing shown
    Show,    // the receivable is shown beside the client box (orders)
    Enforce, // shown, and a save passing the limit is asked for and checked again (sales out)
};

// Header columns beyond those every kind writes (code, dates, maker, auditer, client, handler,
// source number, memo, total).
enum DocHeaderField {
    HasDepot = 1,        // F_Depot
    HasInvoice = 2,      // F_KPflag, F_KPdate, F_KPtype, F_KPcode
    HasDeliveryDate = 4, // F_JHdate
    HasAccount = 8,      // F_Account, F_PayMode
    HasEmpName = 16,     // F_EmpName (receipts leave it empty)
};

struct PrintTemplate
{
    QString file;       // in Qr/, e.g. "frXiaoshouOutDept.frf"
    QString printEntry; // the 打印 drop-down entry; empty: the button alone
    QString designEntry;
};


// --- How the editor window shows a kind: its header form, its line grid, its own commands ---

// One box of the header form. A kind lists its boxes in the order Enter moves through them; the
// form lays them out in that order, four caption/box pairs to a row.
struct HeaderBox
{
    DocField field;
    QString objectName; // "cbbDepot"
    QString caption;    // "销售部门："
    // What a drop-down box offers: a kind of the code lists (t_code.F_Type: "depot", "account",
    // "paymode") or EmployeeList; empty for a box that is typed (or picked, the client).
    QString list;
    int span = 1;           // caption/box pairs the box takes in its row
    bool hidden = false;    // built and saved as it stands, never shown (the order's department)
    bool keptOnNew = false; // a new document begins with what the box held (the sales department)
};
// The list of a handler or salesman box: the enabled employees.
inline const QString EmployeeList = QStringLiteral("employee");

// One column of a line grid: the grid column as designed (GridColumn::readOnly false: it takes
// input while a document is edited) and what its cells carry besides.
struct LineColumn
{
    GridColumn column;
    bool button = false;        // a "…" in its cells opens the window's line picker
    bool orderCodeOnly = false; // only where the lines carry the order code (sales out, returns)
};

// The lines of one type as the editor shows them.
struct LineGrid
{
    QList<LineColumn> columns; // in the standard layout's order
    QString keyField;          // a line without a value here is blank (dropped at saving)
    QString redField;          // a line whose value here is negative is drawn red
    QString deleteField;       // the value the 删行 question names
    QString (*deleteQuestion)(const QString& value) = nullptr; // the question, naming that value
    QString totalBox;          // objectName of a box showing the lines' total; empty: the footer alone
    bool addLineButton = true; // 增行 has a button (receipts keep it in the grid's menu: their 增行 button picks)
    bool goodsPicker = false;  // the grid's menu offers 货品资料 (the goods picker)
};
// The grid of goods lines and the grid of receipt lines; nullptr for a kind without lines.
const LineGrid* lineGridOf(DocLines lines);

// When a command of a kind's window may run.
enum class CommandWhen {
    Editing,      // while a document is made or changed
    CheckedShown, // while browsing a checked document
};

// A main-window command that opens a window of a kind: its action and its entry in the menu (what a
// refusal names).
struct GuardingAction
{
    QString action;    // "Action302"
    QString menuEntry; // "销售出货管理"
    QString rightCode; // the permission code of the command ("302"); empty: none governs it
    bool isEmpty() const { return action.isEmpty(); }
};

// The picture of a kind's window command (the menu, the toolbar, the desktop button).
enum class KindIcon { Order, DocOut, DocBack, Coin, Receipt };

// A command of some kinds only: a button beside the header and an entry of the grid's menu.
struct KindCommand
{
    QString name;    // objectName of the action ("actXsd")
    QString caption; // "销售订单"
    QString key;     // "F11" (QKeySequence text); empty: none
    CommandWhen when = CommandWhen::Editing;
    bool inGridMenu = false; // also an entry of the line grid's menu
};

// Lines of other documents that name a document of this kind by its code: a receipt line its sales
// out or return, a sales line its order. While such a line is stored, the document named cannot be
// deleted; keepsClient: nor moved to another client; keepsGoods: nor edited so that it loses a
// goods line such a line delivers. Amounts and quantities stay editable.
struct DocReference
{
    QString lineTable;  // the naming lines ("cashPayD")
    QString codeColumn; // their column holding the code ("F_CGDCode")
    // Only lines whose own header (headerTable, by F_Code) has this F_Flag count; empty: every line.
    QString headerTable;
    int flag = 0;
    bool keepsClient = false;
    bool keepsGoods = false;
    // The refusals, naming the document whose line names this one (and the goods it delivered).
    QString (*deleteRefusal)(const QString& naming) = nullptr;
    QString (*clientRefusal)(const QString& naming) = nullptr;
    QString (*goodsRefusal)(const QString& goods, const QString& naming) = nullptr;
};

// A code the lines of a kind carry that names a document of another kind, checked as a save
// writes the lines: the document named must be of the saving document's client (letter case
// aside). required: every line must name such a document (a receipt line its sales out);
// otherwise a line naming none is left alone and only one naming another client's is refused.
struct LineTarget
{
    QString column;      // in the kind's line table ("F_CGDCode")
    QString headerTable; // where the documents named are ("depotM")
    int flag;            // their F_Flag
    bool required;
    // The refusal: the line (from 1), its code as written and the saving document's client.
    QString (*refusal)(int line, const QString& code, const QString& client);
};

// One kind of document, every fact of it. Each kind is written as one block in DocumentKinds.cpp.
struct DocumentKind
{
    DocKind kind = DocKind::Order;
    QString headerTable;
    QString lineTable; // empty for a kind without lines
    int flag = 0;      // F_Flag
    int operFlag = 1;  // F_OperFlag: the sign statistics multiply by
    QString prefix;    // the first three letters of every code of the kind
    QString name;      // 销售出库
    QString caption;   // the editor window's caption
    QString title;     // the title on the form
    QString editorClass;
    // The day list's condition on the header's F_Flag (a fixed piece of SQL, no values).
    QString dayCondition;
    QString layoutKey;
    int headerFields = 0;
    DocLines lines = DocLines::None;
    bool linesCarryOrderCode = false; // F_JHcode and F_OldCode on the lines (sales out and returns)
    QList<RequiredBox> required;      // in the order they are tested
    bool checkable = true;            // prepayments have no check state
    bool checkWritesDate = true;      // F_AudDate (receipts keep no check date)
    // A stored 制单日期 earlier than 1901-08-14 shows as today (else empty).
    bool earlyMadeOnShowsToday = false;
    int docMode = 0; // the goods picker's mode; 0: no goods lines
    PriceSource priceSource = PriceSource::None;
    EnterFlow enterFlow = EnterFlow::NextColumn;
    QString deleteQuestionPattern; // %1: the code
    QString checkedRefusal;        // a change of a checked document
    QString checkedDeleteRefusal;  // a deletion of a checked document
    QList<PrintTemplate> templates;
    bool designFillsTotalInWords = false;
    CreditRule credit = CreditRule::None; // the client's receivable shown, or checked against its limit, at entry
    // Who names documents of the kind (deletion and edits refused while they do), and what the
    // kind's own lines name.
    QList<DocReference> namedBy = {};
    QList<LineTarget> lineTargets = {};

    // The editor window (DocumentEditorWindow) of the kind.
    QList<HeaderBox> headerBoxes = {}; // in the order Enter moves through them
    // The kind's own commands; their handlers are registered by name with the kind's window.
    QList<KindCommand> commands = {};
    bool newShowsMaker = true;          // a new document shows the operator as its maker at once
    bool auditerShownUnchecked = false; // the checker's name shows whatever the check state
    bool uncheckShowsFirst = false;     // after 反审 the day's first document is shown, not this one

    // The main-window command that opens the kind's editor window, which also guards the kind
    // wherever it is reached outside the menus (tarvo-cli doc, the report drill-downs), and that of
    // the query window listing it (none for prepayments, which have no query window of their own).
    GuardingAction window = {};
    GuardingAction query = {};
    KindIcon icon = KindIcon::Order;
    // The row of large buttons on the desktop's 业务管理 page the window's button stands in (from 0).
    int desktopRow = 0;

    bool has(DocHeaderField f) const { return (headerFields & f) != 0; }
    bool hasLines() const { return lines != DocLines::None; }
    const LineGrid* lineGrid() const { return lineGridOf(lines); }
    QString deleteQuestion(const QString& code) const { return deleteQuestionPattern.arg(code); }
    // F_Flag the price look-up filters on: the last price of the goods on a document of this kind.
    int priceFlag() const { return flag; }
};

// All five kinds, in DocKind order.
const QList<DocumentKind>& documentKinds();
const DocumentKind& documentKind(DocKind kind);
// By prefix ("XSD"; letter case ignored) or by the first three letters of a code; nullptr when none.
const DocumentKind* documentKindByPrefix(const QString& prefix);
const DocumentKind* documentKindOfCode(const QString& code);
// By the goods picker's mode; nullptr for a mode that adds no lines.
const DocumentKind* documentKindByDocMode(int docMode);
// The kinds in the order of their window commands (Action301, Action302, …), as the menu lists them.
QList<const DocumentKind*> documentKindsByAction();

// The texts every kind shares, word for word.
namespace DocText {
inline const QString Checked = QStringLiteral("此单据已经审核，不能再修改！");
inline const QString CheckedNoDelete = QStringLiteral("此单据已经审核，不能再删除！");
inline const QString AlreadyChecked = QStringLiteral("此单据已经审核！");
inline const QString SaveFailed = QStringLiteral("保存失败，请检测数据库连接！");
inline const QString EmptyList = QStringLiteral("此表为空，没有记录需要修改！");
inline const QString CheckQuestion = QStringLiteral("审核记帐以后，单据不能再修改，真的要审核记帐吗？");
inline const QString UncheckQuestion = QStringLiteral("此单据已经经过审核，真的要反审核此单吗？");
inline const QString ZeroQuantity = QStringLiteral("对不起，货品数量不能为零！");
inline const QString UncheckMemo = QStringLiteral("反审");
// The absent date and the open range ends.
inline const QString AbsentDate = QStringLiteral("1900-08-14");
// Texts of our own: refusals a window never reaches because its buttons are disabled (the command
// line does), and the save over another workstation's save that would otherwise go unnoticed.
inline const QString Gone = QStringLiteral("此单据已不存在（可能已被他人删除），操作未执行！");
inline const QString ChangedMeanwhile =
    QStringLiteral("此单据已被他人修改（可能在其他工作站），本次修改未保存，请取消后重新打开！");
// The server could not be reached: a save that stored nothing, a save whose commit lost its answer
// (saving again first asks whether it was stored), and any other change (a single statement may
// have run before its answer was lost).
inline const QString ConnectionLostNotSaved =
    QStringLiteral("数据库连接中断，正在重新连接…\n单据未保存，请稍后再保存。");
inline const QString ConnectionLostUnconfirmed =
    QStringLiteral("数据库连接中断，正在重新连接…\n无法确认单据是否已经保存。连接恢复后再次保存时会先核对，不会重复保存。");
inline const QString ConnectionLostLookAgain =
    QStringLiteral("数据库连接中断，正在重新连接…\n操作结果无法确认，请在连接恢复后查看单据。");
inline const QString NoRightNew = QStringLiteral("当前操作员没有新增单据的权限！");
inline const QString NoRightEdit = QStringLiteral("当前操作员没有修改单据的权限！");
inline const QString NoRightDelete = QStringLiteral("当前操作员没有删除单据的权限！");
inline const QString NoRightCheck = QStringLiteral("当前操作员没有审核单据的权限！");
inline const QString UncheckSuperOnly = QStringLiteral("只有系统管理员（000）才能反审核！");
inline const QString NotCheckable = QStringLiteral("此类单据没有审核状态！");
inline const QString NoInvoice = QStringLiteral("此类单据没有开票信息！");
inline const QString PickerNoClient = QStringLiteral("购货客户不能为空，请选择！");
QString UnknownGoods(const QString& code); // "商品"…"不存在，请检查输入？"
// A save for a client that is not in the client list (or is disabled).
QString UnknownClient(const QString& name);
// A save refused for one line, the line named by its position (from 1).
QString UnknownGoodsLine(int line, const QString& code);
QString NoGoodsCodeLine(int line);
inline const QString OrderNotChecked = QStringLiteral("此订单尚未审核，不能生成销售出库单！");
QString DeleteGoodsLine(const QString& name);
QString DeleteReceiptLine(const QString& saleCode); // 删行 on a receipt line
// A sales out or return a receipt settles, an order a sales out or return executes: kept.
QString SettledNoDelete(const QString& receipt);
QString SettledNoClientChange(const QString& receipt);
QString DeliveredNoDelete(const QString& sale);
QString ReturnedNoDelete(const QString& salesReturn);
QString DeliveredGoodsKept(const QString& goods, const QString& sale);
// A line naming what it may not: a receipt line no sales out of the receipt's client, a sales line
// another client's order.
QString NotClientsSale(int line, const QString& code, const QString& client);
QString NotClientsOrder(int line, const QString& code, const QString& client);
// 销售出库 on an order with nothing outstanding.
inline const QString OrderAllDelivered = QStringLiteral("该订单已全部出库！");
} // namespace DocText
