#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The five kinds of sales document, as data: which tables hold them, the flags that tell them
// apart, their code prefix, titles, the condition of the editors' day list, the layout key, the
// boxes a save requires, the print templates and how the editor of each kind differs from the
// others. Every store, window, picker and generator that needs one of these facts reads it here.

// In the order the demo data generator and the main window list them.
enum class DocKind { Order, SalesOut, SalesReturn, Receipt, Prepayment };

// The header's F_Flag of each kind. The kind table below is made from these; they exist as
// constants for the places that need a flag at compile time (case labels, fixed SQL pieces).
namespace DocFlag {
inline constexpr int Order = -1;
inline constexpr int SalesOut = -2;
inline constexpr int SalesReturn = 2;
inline constexpr int Receipt = 1;
inline constexpr int Prepayment = 8;
} // namespace DocFlag

// The condition "a sales out or a sales return" on a depotM alias. F_Flag IN (…) rather than
// COALESCE(F_Flag,0) = …: the same rows (a NULL flag is neither kind) and an estimate the planner
// gets right.
QString SalesDocumentCondition(const QString& alias);

// The goods picker's mode: the kind it adds lines to (the value is the picker's given number).
enum DocMode { DocSalesOut = -2, DocSalesReturn = 2, DocSalesOrder = 12 };

// A header box a save may require; also which box a refused save points at.
enum class DocField { None, Code, MakeDate, Depot, Client, EmpName, Account, PayMode, Total, Lines };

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

struct DocumentKind
{
    DocKind kind;
    QString headerTable;
    QString lineTable; // empty for a kind without lines
    int flag;          // F_Flag
    int operFlag;      // F_OperFlag: the sign statistics multiply by
    QString prefix;    // the first three letters of every code of the kind
    QString name;      // 销售出库
    QString caption;   // the editor window's caption
    QString title;     // the title on the form
    QString editorClass;
    // The day list's condition on the header's F_Flag (a fixed piece of SQL, no values).
    QString dayCondition;
    QString layoutKey;
    int headerFields;
    DocLines lines;
    bool linesCarryOrderCode; // F_JHcode and F_OldCode on the lines (sales out and returns)
    QList<RequiredBox> required; // in the order they are tested
    bool checkable;              // prepayments have no check state
    bool checkWritesDate;        // F_AudDate (receipts keep no check date)
    // A stored 制单日期 earlier than 1901-08-14 shows as today (else empty).
    bool earlyMadeOnShowsToday;
    int docMode;        // the goods picker's mode; 0: no goods lines
    PriceSource priceSource;
    int priceFlag;      // F_Flag the price look-up filters on
    QString goodsPriceColumn; // t_goods column the goods look-up reads with the line
    EnterFlow enterFlow;
    QString codeFallback; // the line query's code while no document is shown
    QString deleteQuestionPattern; // %1: the code
    QString checkedRefusal;       // a change of a checked document
    QString checkedDeleteRefusal; // a deletion of a checked document
    QList<PrintTemplate> templates;
    bool designFillsTotalInWords;
    QString extraCommand; // 销售订单, 销售退货, 销售出库; empty for none

    bool has(DocHeaderField f) const { return (headerFields & f) != 0; }
    bool hasLines() const { return lines != DocLines::None; }
    QString deleteQuestion(const QString& code) const { return deleteQuestionPattern.arg(code); }
};

// All five kinds, in DocKind order.
const QList<DocumentKind>& documentKinds();
const DocumentKind& documentKind(DocKind kind);
// By prefix ("XSD"; letter case ignored) or by the first three letters of a code; nullptr when none.
const DocumentKind* documentKindByPrefix(const QString& prefix);
const DocumentKind* documentKindOfCode(const QString& code);
// By the goods picker's mode; nullptr for a mode that adds no lines.
const DocumentKind* documentKindByDocMode(int docMode);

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
inline const QString NoRightNew = QStringLiteral("当前操作员没有新增单据的权限！");
inline const QString NoRightEdit = QStringLiteral("当前操作员没有修改单据的权限！");
inline const QString NoRightDelete = QStringLiteral("当前操作员没有删除单据的权限！");
inline const QString NoRightCheck = QStringLiteral("当前操作员没有审核单据的权限！");
inline const QString UncheckSuperOnly = QStringLiteral("只有系统管理员（000）才能反审核！");
inline const QString NotCheckable = QStringLiteral("此类单据没有审核状态！");
inline const QString NoInvoice = QStringLiteral("此类单据没有开票信息！");
inline const QString PickerNoClient = QStringLiteral("购货客户不能为空，请选择！");
QString UnknownGoods(const QString& code); // "商品"…"不存在，请检查输入？"
// A save refused for one line, the line named by its position (from 1).
QString UnknownGoodsLine(int line, const QString& code);
QString NoGoodsCodeLine(int line);
inline const QString OrderNotChecked = QStringLiteral("此订单尚未审核，不能生成销售出库单！");
QString DeleteGoodsLine(const QString& name);
QString DeleteReceiptLine(const QString& saleCode); // 删行 on a receipt line
} // namespace DocText
