/*
 * Describes the five sales document kinds as static data, together with the message builders they
 * refer to and the two line-grid layouts. Each kind function fills one DocumentKind field by
 * field, using small helpers for shared pieces: print templates, grid columns, header boxes and
 * references from other documents' lines. documentKinds() builds the list once, on its first call,
 * in a function-local static. Every look-up below hands out references or pointers into that list
 * or into the static grids, so they stay valid for the rest of the program.
 */
#include "DocumentKinds.h"

#include <algorithm>

namespace DocText {
// The code goes between the quotation marks as given, without trimming or escaping.
// UnknownGoodsLine reuses this text behind its line prefix.
QString UnknownGoods(const QString& code)
{
    return QStringLiteral("商品\"") + code + QStringLiteral("\"不存在，请检查输入？");
}

QString UnknownClient(const QString& name)
{
    return QStringLiteral("客户“") + name + QStringLiteral("”不存在，请检查输入！");
}

QString UnknownGoodsLine(int line, const QString& code)
{
    return QStringLiteral("第%1行：").arg(line) + UnknownGoods(code);
}

QString NoGoodsCodeLine(int line)
{
    return QStringLiteral("第%1行：货品编号不能为空！").arg(line);
}

QString DeleteGoodsLine(const QString& name)
{
    return QStringLiteral("真的要删除当前商品 \"") + name + QStringLiteral("\" 吗？");
}

QString DeleteReceiptLine(const QString& saleCode)
{
    return QStringLiteral("真的要删除当前销售单编号为 \"") + saleCode + QStringLiteral("\" 收款记录吗？");
}

QString SettledNoDelete(const QString& receipt)
{
    return QStringLiteral("该单据已在收款单 %1 中收款，不能删除！").arg(receipt);
}

QString SettledNoClientChange(const QString& receipt)
{
    return QStringLiteral("该单据已在收款单 %1 中收款，不能更改客户！").arg(receipt);
}

QString DeliveredNoDelete(const QString& sale)
{
    return QStringLiteral("该订单已在销售出库单 %1 中出库，不能删除！").arg(sale);
}

QString ReturnedNoDelete(const QString& salesReturn)
{
    return QStringLiteral("该订单已在销售退货单 %1 中退货，不能删除！").arg(salesReturn);
}

QString DeliveredGoodsKept(const QString& goods, const QString& sale)
{
    return QStringLiteral("货品 %1 已在销售出库单 %2 中出库，不能从订单中删除！").arg(goods, sale);
}

// The two-step arg is needed because a single arg call cannot mix an int with strings. arg(line)
// fills %1, then arg(code, client) fills the next lowest markers, %2 and %3, in one pass.
QString NotClientsSale(int line, const QString& code, const QString& client)
{
    return QStringLiteral("第%1行：“%2”不是客户“%3”的销售出库单，不能收款！").arg(line).arg(code, client);
}

// Same two-step fill as NotClientsSale: the line number goes into %1, then the code and the client
// go into %2 and %3.
QString NotClientsOrder(int line, const QString& code, const QString& client)
{
    return QStringLiteral("第%1行：计划单号“%2”是其他客户的销售订单，不能出库给客户“%3”！").arg(line).arg(code, client);
}
} // namespace DocText

namespace {

// Each kind with three templates gets the plain one, an A4 one and one without prices and amounts.
// The variants differ by a "1" or "2" suffix on the file name and a suffix on both menu entries.
// For example, "frXiaoshouOutDept" yields frXiaoshouOutDept.frf, frXiaoshouOutDept1.frf and
// frXiaoshouOutDept2.frf.
QList<PrintTemplate> threeTemplates(const QString& file, const QString& title)
{
    const QString print = QStringLiteral("打印") + title, design = QStringLiteral("设置") + title;
    const QString a4 = QStringLiteral("(A4)"), bare = QStringLiteral("(不含单价和金额)");
    return {{file + QStringLiteral(".frf"), print, design},
            {file + QStringLiteral("1.frf"), print + a4, design + a4},
            {file + QStringLiteral("2.frf"), print + bare, design + bare}};
}

// --- the editor windows' forms --------------------------------------------------------------------

GridColumn lineColumn(const char* field, const char* caption, int width, GridValueType type, bool typed)
{
    // Field names are ASCII, so Latin-1 is enough for them; captions are Chinese literals and must
    // be read as UTF-8.
    GridColumn c(QLatin1String(field), QString::fromUtf8(caption), width);
    c.valueType = type;
    // typed is inverted into readOnly: a column that does not take input stays read-only while a
    // document is edited.
    c.readOnly = !typed;
    // Only quantity and money columns are right-aligned; text columns keep the grid's default
    // alignment.
    if (type == GridValueType::Quantity || type == GridValueType::Money)
        c.alignment = Qt::AlignRight | Qt::AlignVCenter;
    return c;
}

LineGrid goodsLines()
{
    using T = GridValueType;
    GridColumn code = lineColumn("F_GoodCode", "货品编号", 100, T::Text, true);
    // The code column's footer shows a fixed label, while the quantity and amount footers below
    // sum their columns.
    code.footerType = FooterType::Text;
    code.footerValue = QStringLiteral("合    计");
    GridColumn amount = lineColumn("F_Amount", "数量", 80, T::Quantity, true);
    amount.footerType = FooterType::Sum;
    GridColumn total = lineColumn("F_TotalPrice", "金额", 110, T::Money, true);
    total.footerType = FooterType::Sum;
    // The goods code and every column from the quantity on take input; the goods' own fields come
    // from the goods list.
    LineGrid g;
    // The braces fill LineColumn in order (column, button, orderCodeOnly). So the goods-name cells
    // carry the picker button, and F_JHcode appears only for kinds whose lines carry the order
    // code.
    g.columns = {{code},
                 {lineColumn("F_GoodName", "货品名称", 150, T::Text, false), true},
                 {lineColumn("F_Type", "类型", 90, T::Text, false)},
                 {lineColumn("F_Spec", "规格", 80, T::Text, false)},
                 {lineColumn("F_Unit", "单位", 50, T::Text, false)},
                 {amount},
                 {lineColumn("F_Price", "单价", 90, T::Money, true)},
                 {lineColumn("F_Rate", "折扣", 60, T::Quantity, true)},
                 {total},
                 {lineColumn("F_JHcode", "计划单号", 110, T::Text, true), false, true},
                 {lineColumn("F_Mem", "备注", 120, T::Text, true)}};
    // A line with an empty goods code counts as blank and is dropped at saving; a negative
    // quantity draws the line red.
    g.keyField = QStringLiteral("F_GoodCode");
    g.redField = QStringLiteral("F_Amount");
    g.deleteField = QStringLiteral("F_GoodName");
    g.deleteQuestion = &DocText::DeleteGoodsLine;
    g.goodsPicker = true;
    return g;
}

LineGrid receiptLines()
{
    using T = GridValueType;
    LineGrid g;
    // The sale-code column carries the picker button; the received amount both marks negative
    // lines red and feeds the header total box.
    g.columns = {{lineColumn("F_CGDCode", "销售单编号", 140, T::Text, true), true},
                 {lineColumn("F_TotalPrice", "本次收款金额", 120, T::Money, true)},
                 {lineColumn("F_Mem", "备注", 240, T::Text, true)}};
    g.keyField = QStringLiteral("F_CGDCode");
    g.redField = QStringLiteral("F_TotalPrice");
    g.deleteField = QStringLiteral("F_CGDCode");
    g.deleteQuestion = &DocText::DeleteReceiptLine;
    g.totalBox = QStringLiteral("ceTotalPrice");
    // No 增行 button in the grid, because the kind's own 增行 button (a KindCommand) opens the receipt
    // picker instead.
    g.addLineButton = false;
    return g;
}

// With the defaults, a box is typed (no list) and takes a single caption/box pair.
HeaderBox box(DocField field, const char* name, const char* caption, const QString& list = QString(), int span = 1)
{
    HeaderBox b;
    b.field = field;
    b.objectName = QLatin1String(name);
    b.caption = QString::fromUtf8(caption);
    b.list = list;
    b.span = span;
    return b;
}

// The boxes of a sales out or return, in Enter order: the department of a sale is the depot a
// return comes back into, named by its own caption.
QList<HeaderBox> saleBoxes(const char* depotCaption)
{
    // The department comes from the "depot" code list. keptOnNew carries it over into the next new
    // document.
    HeaderBox depot = box(DocField::Depot, "cbbDepot", depotCaption, QStringLiteral("depot"));
    depot.keptOnNew = true;
    // The client box spans two pairs and the memo box four, a full row of the four-pair layout.
    return {box(DocField::MakeDate, "dtpMakeDate", "开单日期："), depot,
            box(DocField::EmpName, "cbbEmpName", "经 手 人：", EmployeeList),
            box(DocField::Client, "cbeClient", "客    户：", {}, 2),
            box(DocField::OldCode, "edtOLDcode", "原始单号："),
            box(DocField::Mem, "Mem", "备    注：", {}, 4)};
}

// A sales out or return a receipt line settles (the receipt line names it by its code).
DocReference settledByReceipts()
{
    // headerTable stays empty, so every cashPayD line naming the code counts, whatever its
    // header's flag. keepsClient also forbids moving a settled sale to another client.
    DocReference r;
    r.lineTable = QStringLiteral("cashPayD");
    r.codeColumn = QStringLiteral("F_CGDCode");
    r.keepsClient = true;
    r.deleteRefusal = &DocText::SettledNoDelete;
    r.clientRefusal = &DocText::SettledNoClientChange;
    return r;
}

// An order a sales line of `flag` executes (the line names it by F_JHcode).
DocReference executedBy(int flag, bool keepsGoods, QString (*deleteRefusal)(const QString&),
                        QString (*goodsRefusal)(const QString&, const QString&))
{
    // Sales out and returns share depotD, so the header table and flag restrict the count to lines
    // whose own depotM header has the given flag.
    DocReference r;
    r.lineTable = QStringLiteral("depotD");
    r.codeColumn = QStringLiteral("F_JHcode");
    r.headerTable = QStringLiteral("depotM");
    r.flag = flag;
    r.keepsGoods = keepsGoods;
    r.deleteRefusal = deleteRefusal;
    r.goodsRefusal = goodsRefusal;
    return r;
}

// Shared by the sales out, return and receipt kinds, which word the empty-client refusal alike.
const QString ClientEmpty = QStringLiteral("客户不能为空！");

DocumentKind salesOrder()
{
    DocumentKind k;
    k.kind = DocKind::Order;
    k.headerTable = QStringLiteral("ddDepotM");
    k.lineTable = QStringLiteral("ddDepotD");
    k.flag = DocFlag::Order;
    k.operFlag = -1;
    k.prefix = QStringLiteral("XDD");
    k.name = QStringLiteral("销售订单");
    k.caption = QStringLiteral("销售订单管理");
    k.title = QStringLiteral("销售订单");
    k.editorClass = QStringLiteral("TFrmOutXiaoshouDdGl");
    k.dayCondition = QStringLiteral("(F_Flag = -1)");
    k.layoutKey = QStringLiteral("outxiaoshouddgl");
    // The bits are ORed together and tested by DocumentKind::has().
    k.headerFields = HasDepot | HasDeliveryDate | HasEmpName;
    k.lines = DocLines::Goods;
    k.required = {{DocField::Client, QStringLiteral("销售客户不能为空！")}};
    k.earlyMadeOnShowsToday = true;
    k.docMode = DocSalesOrder;
    k.priceSource = PriceSource::LastOrder;
    k.enterFlow = EnterFlow::LookUpOnly;
    k.deleteQuestionPattern = QStringLiteral("真的要删除当前销售订单单 %1吗？");
    k.checkedRefusal = DocText::Checked;
    k.checkedDeleteRefusal = DocText::Checked;
    // A single template with empty entries: the print button alone, with no drop-down.
    k.templates = {{QStringLiteral("frXiaoshouOutddDept.frf"), {}, {}}};
    k.designFillsTotalInWords = true;
    k.credit = CreditRule::Show;
    // A sales line that delivers the order keeps it and the goods it delivered; a return line keeps it.
    k.namedBy = {executedBy(DocFlag::SalesOut, true, &DocText::DeliveredNoDelete, &DocText::DeliveredGoodsKept),
                 executedBy(DocFlag::SalesReturn, false, &DocText::ReturnedNoDelete, nullptr)};
    // The department is saved as it stands, never shown.
    HeaderBox hiddenDepot = box(DocField::Depot, "cbbDepot", "销售部门：");
    // Hidden and placed after the memo box, it is still built and saved as it stands.
    hiddenDepot.hidden = true;
    k.headerBoxes = {box(DocField::MakeDate, "dtpMakeDate", "订货日期："),
                     box(DocField::DeliveryDate, "dtpJHdate", "交货日期："),
                     box(DocField::EmpName, "cbbEmpName", "业 务 员：", EmployeeList),
                     box(DocField::Client, "cbeClient", "客    户：", {}, 2),
                     box(DocField::OldCode, "edtOldCode", "原始单号："),
                     box(DocField::Mem, "Mem", "备    注：", {}, 4),
                     hiddenDepot};
    // This command runs only while a checked document is browsed, not during editing.
    k.commands = {{QStringLiteral("actBill"), QStringLiteral("销售出库"), {}, CommandWhen::CheckedShown}};
    k.window = {QStringLiteral("Action301"), QStringLiteral("销售订单管理"), QStringLiteral("301")};
    // The empty right code means that no permission governs the query command.
    k.query = {QStringLiteral("Action306"), QStringLiteral("销售订单查询"), {}};
    k.icon = KindIcon::Order;
    k.desktopRow = 0;
    return k;
}

DocumentKind salesOut()
{
    DocumentKind k;
    k.kind = DocKind::SalesOut;
    k.headerTable = QStringLiteral("depotM");
    k.lineTable = QStringLiteral("depotD");
    k.flag = DocFlag::SalesOut;
    // operFlag is the sign statistics multiply by: 1 here, -1 for orders and returns.
    k.operFlag = 1;
    k.prefix = QStringLiteral("XSD");
    k.name = QStringLiteral("销售出库");
    k.caption = QStringLiteral("销售出库管理");
    k.title = QStringLiteral("销售出库单");
    k.editorClass = QStringLiteral("TfrmOutXiaoshouDeptGl");
    k.dayCondition = QStringLiteral("(COALESCE(F_Flag,0) = -2)");
    k.layoutKey = QStringLiteral("outxiaoshoudept");
    k.headerFields = HasDepot | HasInvoice | HasEmpName;
    k.lines = DocLines::Goods;
    k.linesCarryOrderCode = true;
    // Required boxes are tested in list order, so an empty department is reported before an empty
    // client.
    k.required = {{DocField::Depot, QStringLiteral("销售部门不能为空！")}, {DocField::Client, ClientEmpty}};
    k.docMode = DocSalesOut;
    k.priceSource = PriceSource::LastSale;
    k.enterFlow = EnterFlow::LookUpAndMove;
    k.deleteQuestionPattern = QStringLiteral("真的要删除当前销售出库单 %1吗？");
    k.checkedRefusal = DocText::Checked;
    k.checkedDeleteRefusal = DocText::Checked;
    k.templates = threeTemplates(QStringLiteral("frXiaoshouOutDept"), QStringLiteral("销售出库单"));
    // Enforce: a save that passes the client's limit is asked about and then checked again.
    k.credit = CreditRule::Enforce;
    k.namedBy = {settledByReceipts()};
    // A line's order must be one of the sale's client.
    k.lineTargets = {{QStringLiteral("F_JHcode"), QStringLiteral("ddDepotM"), DocFlag::Order, false, &DocText::NotClientsOrder}};
    k.headerBoxes = saleBoxes("销售部门：");
    // F11 opens it while editing, and it is also offered in the line grid's menu.
    k.commands = {{QStringLiteral("actXsd"), QStringLiteral("销售订单"), QStringLiteral("F11"), CommandWhen::Editing, true}};
    k.window = {QStringLiteral("Action302"), QStringLiteral("销售出货管理"), QStringLiteral("302")};
    k.query = {QStringLiteral("Action307"), QStringLiteral("销售单据查询"), {}};
    k.icon = KindIcon::DocOut;
    k.desktopRow = 0;
    return k;
}

DocumentKind salesReturn()
{
    DocumentKind k;
    k.kind = DocKind::SalesReturn;
    // Returns share depotM and depotD with sales out; only F_Flag tells them apart. That is why
    // executedBy and the day condition filter on the flag.
    k.headerTable = QStringLiteral("depotM");
    k.lineTable = QStringLiteral("depotD");
    k.flag = DocFlag::SalesReturn;
    k.operFlag = -1;
    k.prefix = QStringLiteral("XTD");
    k.name = QStringLiteral("销售退货");
    k.caption = QStringLiteral("销售退货管理");
    k.title = QStringLiteral("销售退货单");
    k.editorClass = QStringLiteral("TFrmInXiaoshouDeptGl");
    k.dayCondition = QStringLiteral("(COALESCE(F_Flag,0) = 2)");
    k.layoutKey = QStringLiteral("inxiaoshoudept");
    k.headerFields = HasDepot | HasInvoice | HasEmpName;
    k.lines = DocLines::Goods;
    k.linesCarryOrderCode = true;
    k.required = {{DocField::Depot, QStringLiteral("进货仓库不能为空！")}, {DocField::Client, ClientEmpty}};
    k.earlyMadeOnShowsToday = true;
    k.docMode = DocSalesReturn;
    k.priceSource = PriceSource::LastSale;
    k.enterFlow = EnterFlow::LookUpAndMove;
    k.deleteQuestionPattern = QStringLiteral("真的要删除当前销售退货单 %1吗？");
    k.checkedRefusal = DocText::Checked;
    k.checkedDeleteRefusal = DocText::Checked;
    k.templates = threeTemplates(QStringLiteral("frXiaoshouInDept"), QStringLiteral("销售退货单"));
    k.namedBy = {settledByReceipts()};
    k.headerBoxes = saleBoxes("进货仓库：");
    // No CommandWhen is given, so it defaults to Editing, with no key and no grid-menu entry.
    k.commands = {{QStringLiteral("actBill"), QStringLiteral("销售退货"), {}}};
    k.window = {QStringLiteral("Action303"), QStringLiteral("销售退货管理"), QStringLiteral("303")};
    k.query = {QStringLiteral("Action307"), QStringLiteral("销售单据查询"), {}};
    k.icon = KindIcon::DocBack;
    k.desktopRow = 0;
    return k;
}

DocumentKind receipt()
{
    DocumentKind k;
    k.kind = DocKind::Receipt;
    k.headerTable = QStringLiteral("cashPayM");
    k.lineTable = QStringLiteral("cashPayD");
    k.flag = DocFlag::Receipt;
    k.operFlag = 1;
    k.prefix = QStringLiteral("SKD");
    k.name = QStringLiteral("销售收款");
    k.caption = QStringLiteral("销售收款管理");
    k.title = QStringLiteral("销售收款单");
    k.editorClass = QStringLiteral("TfrmSKxiaoshouDeptGl");
    k.dayCondition = QStringLiteral("(COALESCE(F_Flag,0) = 1)");
    k.layoutKey = QStringLiteral("skxiaoshoudept");
    k.headerFields = HasAccount;
    // The lines are receivables: a sales-out code plus the amount received against it.
    k.lines = DocLines::Receivable;
    k.required = {{DocField::Account, QStringLiteral("收款帐户不能为空！")}, {DocField::Client, ClientEmpty}};
    // No check date is written for receipts.
    k.checkWritesDate = false;
    k.earlyMadeOnShowsToday = true;
    k.enterFlow = EnterFlow::NextColumn;
    k.deleteQuestionPattern = QStringLiteral("真的要删除当前销售收款单 %1吗？");
    k.checkedRefusal = DocText::Checked;
    // A checked receipt refuses deletion with its own text; the other kinds reuse the text of the
    // change refusal.
    k.checkedDeleteRefusal = DocText::CheckedNoDelete;
    k.templates = {{QStringLiteral("frXiaoshouSkDept.frf"), {}, {}}};
    // Every line settles a sales out of the receipt's client.
    k.lineTargets = {{QStringLiteral("F_CGDCode"), QStringLiteral("depotM"), DocFlag::SalesOut, true, &DocText::NotClientsSale}};
    k.headerBoxes = {box(DocField::MakeDate, "dtpMakeDate", "收款日期："),
                     box(DocField::Account, "cbbAccount", "收款帐户：", QStringLiteral("account")),
                     box(DocField::PayMode, "cbbPaymode", "支付方式：", QStringLiteral("paymode")),
                     box(DocField::Client, "cbeClient", "客    户：", {}, 2),
                     box(DocField::OldCode, "edtOldCode", "原始单号："),
                     box(DocField::Mem, "Mem", "备    注：", {}, 4)};
    // Its 增行 button opens the receipt picker; F9 appends an empty line from the grid's menu.
    k.commands = {{QStringLiteral("Button1"), QStringLiteral("增行"), {}}};
    // The maker name does not appear at once on a new receipt.
    k.newShowsMaker = false;
    k.auditerShownUnchecked = true;
    // After 反审, the day's first document is shown rather than this one.
    k.uncheckShowsFirst = true;
    k.window = {QStringLiteral("Action305"), QStringLiteral("销售收款管理"), QStringLiteral("305")};
    k.query = {QStringLiteral("Action308"), QStringLiteral("销售收款查询"), {}};
    k.icon = KindIcon::Receipt;
    k.desktopRow = 1;
    return k;
}

DocumentKind prepayment()
{
    // lineTable stays empty, so hasLines() is false and lineGrid() returns nullptr. Prepayments
    // share cashPayM with receipts and differ from them only by flag.
    DocumentKind k;
    k.kind = DocKind::Prepayment;
    k.headerTable = QStringLiteral("cashPayM");
    k.flag = DocFlag::Prepayment;
    k.operFlag = 1;
    k.prefix = QStringLiteral("YFD");
    k.name = QStringLiteral("客户预付");
    k.caption = QStringLiteral("客户预付款管理");
    k.title = QStringLiteral("客户预付款编辑");
    k.editorClass = QStringLiteral("TfrmCltYFKGl");
    k.dayCondition = QStringLiteral("(COALESCE(F_Flag,0) = 8)");
    k.layoutKey = QStringLiteral("cltyfkgl");
    k.headerFields = HasAccount | HasEmpName;
    k.lines = DocLines::None;
    k.required = {{DocField::Client, QStringLiteral("客户名称不能为空！")},
                  {DocField::EmpName, QStringLiteral("经手人不能为空，请填入经手人！")},
                  {DocField::Total, QStringLiteral("发生金额不能为零！")}};
    // There is no check state, so the check and uncheck commands do not apply to prepayments.
    k.checkable = false;
    k.checkWritesDate = false;
    k.earlyMadeOnShowsToday = true;
    k.enterFlow = EnterFlow::NextColumn;
    k.deleteQuestionPattern = QStringLiteral("真的要删除当前编号为“%1“吗？");
    k.checkedRefusal = DocText::Checked;
    k.checkedDeleteRefusal = DocText::Checked;
    k.headerBoxes = {box(DocField::MakeDate, "dtpMakeDate", "发生日期："),
                     box(DocField::Account, "cbbAccount", "收款帐户：", QStringLiteral("account")),
                     box(DocField::EmpName, "cbbEmpName", "经 手 人：", EmployeeList),
                     box(DocField::Total, "ceTotalPrice", "金额合计："),
                     box(DocField::OldCode, "edtOldcode", "票据号码："),
                     box(DocField::PayMode, "cbbPayMode", "支付方式：", QStringLiteral("paymode")),
                     box(DocField::Client, "cbeClient", "往来单位：", {}, 2),
                     box(DocField::Mem, "Mem", "备    注：", {}, 2)};
    // query is left empty, so its isEmpty() is true: prepayments have no query window.
    k.window = {QStringLiteral("Action304"), QStringLiteral("客户预付管理"), QStringLiteral("304")};
    k.icon = KindIcon::Coin;
    k.desktopRow = 1;
    return k;
}

} // namespace

const QList<DocumentKind>& documentKinds()
{
    // In DocKind order: documentKind() finds a kind by its place.
    static const QList<DocumentKind> kinds{salesOrder(), salesOut(), salesReturn(), receipt(), prepayment()};
    // DocKind values index this list, so the order of the kinds must match the enum order.
    return kinds;
}

const LineGrid* lineGridOf(DocLines lines)
{
    // Both grids are built on the first call and shared by every kind that has lines of that type.
    static const LineGrid goods = goodsLines(), receipts = receiptLines();
    switch (lines) {
    case DocLines::Goods: return &goods;
    case DocLines::Receivable: return &receipts;
    case DocLines::None: break;
    }
    // DocLines::None, and any value outside the switch, gets no grid.
    return nullptr;
}

const DocumentKind& documentKind(DocKind kind)
{
    // Relies on documentKinds() listing the kinds in DocKind order, since the enum value is used
    // as a list index.
    return documentKinds().at(int(kind));
}

const DocumentKind* documentKindByPrefix(const QString& prefix)
{
    // The prefix comparison ignores letter case and returns the first match, so "xsd" finds the
    // sales out kind.
    for (const DocumentKind& k : documentKinds())
        if (prefix.compare(k.prefix, Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

const DocumentKind* documentKindOfCode(const QString& code)
{
    // Surrounding spaces are trimmed and the first three letters used, so " XSD0001" gives the
    // sales out kind. A code shorter than three letters gives a short prefix that matches no kind,
    // hence nullptr.
    return documentKindByPrefix(code.trimmed().left(3));
}

const DocumentKind* documentKindByDocMode(int docMode)
{
    // Receipts and prepayments keep the default docMode of 0, so mode 0 is rejected before the
    // loop; otherwise it would match them.
    if (docMode == 0)
        return nullptr;
    for (const DocumentKind& k : documentKinds())
        if (k.docMode == docMode)
            return &k;
    return nullptr;
}

QList<const DocumentKind*> documentKindsByAction()
{
    QList<const DocumentKind*> kinds;
    for (const DocumentKind& k : documentKinds())
        kinds.append(&k);
    // Actions are ordered by length first, then as text, so a longer number such as "Action1000"
    // would follow "Action999" rather than sort as text does.
    std::sort(kinds.begin(), kinds.end(), [](const DocumentKind* a, const DocumentKind* b) {
        return a->window.action.size() != b->window.action.size() ? a->window.action.size() < b->window.action.size()
                                                                   : a->window.action < b->window.action;
    });
    return kinds;
}
