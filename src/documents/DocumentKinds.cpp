#include "DocumentKinds.h"

namespace DocText {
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

QString NotClientsSale(int line, const QString& code, const QString& client)
{
    return QStringLiteral("第%1行：“%2”不是客户“%3”的销售出库单，不能收款！").arg(line).arg(code, client);
}

QString NotClientsOrder(int line, const QString& code, const QString& client)
{
    return QStringLiteral("第%1行：计划单号“%2”是其他客户的销售订单，不能出库给客户“%3”！").arg(line).arg(code, client);
}
} // namespace DocText

namespace {

QList<PrintTemplate> threeTemplates(const QString& file, const QString& title)
{
    const QString print = QStringLiteral("打印") + title, design = QStringLiteral("设置") + title;
    const QString a4 = QStringLiteral("(A4)"), bare = QStringLiteral("(不含单价和金额)");
    return {{file + QStringLiteral(".frf"), print, design},
            {file + QStringLiteral("1.frf"), print + a4, design + a4},
            {file + QStringLiteral("2.frf"), print + bare, design + bare}};
}

QList<DocumentKind> makeKinds()
{
    const QString client = QStringLiteral("客户不能为空！");
    QList<DocumentKind> k;
    k.append({DocKind::Order, QStringLiteral("ddDepotM"), QStringLiteral("ddDepotD"), DocFlag::Order, -1, QStringLiteral("XDD"),
              QStringLiteral("销售订单"), QStringLiteral("销售订单管理"), QStringLiteral("销售订单"),
              QStringLiteral("TFrmOutXiaoshouDdGl"), QStringLiteral("(F_Flag = -1)"), QStringLiteral("outxiaoshouddgl"),
              HasDepot | HasDeliveryDate | HasEmpName, DocLines::Goods, false,
              {{DocField::Client, QStringLiteral("销售客户不能为空！")}},
              true, true, true, DocSalesOrder, PriceSource::LastOrder, -1, QStringLiteral("F_SalePrice"),
              EnterFlow::LookUpOnly, QStringLiteral("-1"), QStringLiteral("真的要删除当前销售订单单 %1吗？"),
              DocText::Checked, DocText::Checked, {{QStringLiteral("frXiaoshouOutddDept.frf"), {}, {}}}, true, CreditRule::Show});
    k.append({DocKind::SalesOut, QStringLiteral("depotM"), QStringLiteral("depotD"), DocFlag::SalesOut, 1, QStringLiteral("XSD"),
              QStringLiteral("销售出库"), QStringLiteral("销售出库管理"), QStringLiteral("销售出库单"),
              QStringLiteral("TfrmOutXiaoshouDeptGl"), QStringLiteral("(COALESCE(F_Flag,0) = -2)"),
              QStringLiteral("outxiaoshoudept"), HasDepot | HasInvoice | HasEmpName, DocLines::Goods, true,
              {{DocField::Depot, QStringLiteral("销售部门不能为空！")}, {DocField::Client, client}},
              true, true, false, DocSalesOut, PriceSource::LastSale, -2, QStringLiteral("F_EnterPrice"),
              EnterFlow::LookUpAndMove, QStringLiteral("-2"), QStringLiteral("真的要删除当前销售出库单 %1吗？"),
              DocText::Checked, DocText::Checked, threeTemplates(QStringLiteral("frXiaoshouOutDept"), QStringLiteral("销售出库单")),
              false, CreditRule::Enforce});
    k.append({DocKind::SalesReturn, QStringLiteral("depotM"), QStringLiteral("depotD"), DocFlag::SalesReturn, -1, QStringLiteral("XTD"),
              QStringLiteral("销售退货"), QStringLiteral("销售退货管理"), QStringLiteral("销售退货单"),
              QStringLiteral("TFrmInXiaoshouDeptGl"), QStringLiteral("(COALESCE(F_Flag,0) = 2)"),
              QStringLiteral("inxiaoshoudept"), HasDepot | HasInvoice | HasEmpName, DocLines::Goods, true,
              {{DocField::Depot, QStringLiteral("进货仓库不能为空！")}, {DocField::Client, client}},
              true, true, true, DocSalesReturn, PriceSource::LastSale, 2, QStringLiteral("F_EnterPrice"),
              EnterFlow::LookUpAndMove, QStringLiteral("2"), QStringLiteral("真的要删除当前销售退货单 %1吗？"),
              DocText::Checked, DocText::Checked, threeTemplates(QStringLiteral("frXiaoshouInDept"), QStringLiteral("销售退货单")),
              false, CreditRule::None});
    k.append({DocKind::Receipt, QStringLiteral("cashPayM"), QStringLiteral("cashPayD"), DocFlag::Receipt, 1, QStringLiteral("SKD"),
              QStringLiteral("销售收款"), QStringLiteral("销售收款管理"), QStringLiteral("销售收款单"),
              QStringLiteral("TfrmSKxiaoshouDeptGl"), QStringLiteral("(COALESCE(F_Flag,0) = 1)"),
              QStringLiteral("skxiaoshoudept"), HasAccount, DocLines::Receivable, false,
              {{DocField::Account, QStringLiteral("收款帐户不能为空！")}, {DocField::Client, client}},
              true, false, true, 0, PriceSource::None, 1, {}, EnterFlow::NextColumn, QStringLiteral("1"),
              QStringLiteral("真的要删除当前销售收款单 %1吗？"), DocText::Checked, DocText::CheckedNoDelete,
              {{QStringLiteral("frXiaoshouSkDept.frf"), {}, {}}}, false, CreditRule::None});
    k.append({DocKind::Prepayment, QStringLiteral("cashPayM"), QString(), DocFlag::Prepayment, 1, QStringLiteral("YFD"),
              QStringLiteral("客户预付"), QStringLiteral("客户预付款管理"), QStringLiteral("客户预付款编辑"),
              QStringLiteral("TfrmCltYFKGl"), QStringLiteral("(COALESCE(F_Flag,0) = 8)"), QStringLiteral("cltyfkgl"),
              HasAccount | HasEmpName, DocLines::None, false,
              {{DocField::Client, QStringLiteral("客户名称不能为空！")},
               {DocField::EmpName, QStringLiteral("经手人不能为空，请填入经手人！")},
               {DocField::Total, QStringLiteral("发生金额不能为零！")}},
              false, false, true, 0, PriceSource::None, 8, {}, EnterFlow::NextColumn, QStringLiteral("8"),
              QStringLiteral("真的要删除当前编号为“%1“吗？"), DocText::Checked, DocText::Checked, {}, false, CreditRule::None});
    return k;
}


// --- the editor windows' forms --------------------------------------------------------------------

GridColumn lineColumn(const char* field, const char* caption, int width, GridValueType type, bool typed)
{
    GridColumn c(QLatin1String(field), QString::fromUtf8(caption), width);
    c.valueType = type;
    c.readOnly = !typed;
    if (type == GridValueType::Quantity || type == GridValueType::Money)
        c.alignment = Qt::AlignRight | Qt::AlignVCenter;
    return c;
}

LineGrid goodsLines()
{
    using T = GridValueType;
    GridColumn code = lineColumn("F_GoodCode", "货品编号", 100, T::Text, true);
    code.footerType = FooterType::Text;
    code.footerValue = QStringLiteral("合    计");
    GridColumn amount = lineColumn("F_Amount", "数量", 80, T::Quantity, true);
    amount.footerType = FooterType::Sum;
    GridColumn total = lineColumn("F_TotalPrice", "金额", 110, T::Money, true);
    total.footerType = FooterType::Sum;
    // The goods code and every column from the quantity on take input; the goods' own fields come
    // from the goods list.
    LineGrid g;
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
    g.columns = {{lineColumn("F_CGDCode", "销售单编号", 140, T::Text, true), true},
                 {lineColumn("F_TotalPrice", "本次收款金额", 120, T::Money, true)},
                 {lineColumn("F_Mem", "备注", 240, T::Text, true)}};
    g.keyField = QStringLiteral("F_CGDCode");
    g.redField = QStringLiteral("F_TotalPrice");
    g.deleteField = QStringLiteral("F_CGDCode");
    g.deleteQuestion = &DocText::DeleteReceiptLine;
    g.totalBox = QStringLiteral("ceTotalPrice");
    g.addLineButton = false;
    return g;
}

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

// The header boxes, commands and form flags of each kind, in Enter order.
void describeForms(QList<DocumentKind>& kinds)
{
    const QString depot = QStringLiteral("depot"), account = QStringLiteral("account"), payMode = QStringLiteral("paymode");
    auto sale = [&](const char* depotCaption) {
        HeaderBox d = box(DocField::Depot, "cbbDepot", depotCaption, depot);
        d.keptOnNew = true;
        return QList<HeaderBox>{box(DocField::MakeDate, "dtpMakeDate", "开单日期："), d,
                                box(DocField::EmpName, "cbbEmpName", "经 手 人：", EmployeeList),
                                box(DocField::Client, "cbeClient", "客    户：", {}, 2),
                                box(DocField::OldCode, "edtOLDcode", "原始单号："),
                                box(DocField::Mem, "Mem", "备    注：", {}, 4)};
    };
    for (DocumentKind& k : kinds) {
        switch (k.kind) {
        case DocKind::Order: {
            HeaderBox hiddenDepot = box(DocField::Depot, "cbbDepot", "销售部门：");
            hiddenDepot.hidden = true;
            k.headerBoxes = {box(DocField::MakeDate, "dtpMakeDate", "订货日期："),
                             box(DocField::DeliveryDate, "dtpJHdate", "交货日期："),
                             box(DocField::EmpName, "cbbEmpName", "业 务 员：", EmployeeList),
                             box(DocField::Client, "cbeClient", "客    户：", {}, 2),
                             box(DocField::OldCode, "edtOldCode", "原始单号："),
                             box(DocField::Mem, "Mem", "备    注：", {}, 4),
                             hiddenDepot};
            k.commands = {{QStringLiteral("actBill"), QStringLiteral("销售出库"), {}, CommandWhen::CheckedShown}};
            k.window = {QStringLiteral("Action301"), QStringLiteral("销售订单管理")};
            k.query = {QStringLiteral("Action306"), QStringLiteral("销售订单查询")};
            break;
        }
        case DocKind::SalesOut:
            k.headerBoxes = sale("销售部门：");
            k.commands = {{QStringLiteral("actXsd"), QStringLiteral("销售订单"), QStringLiteral("F11"), CommandWhen::Editing, true}};
            k.window = {QStringLiteral("Action302"), QStringLiteral("销售出货管理")};
            k.query = {QStringLiteral("Action307"), QStringLiteral("销售单据查询")};
            break;
        case DocKind::SalesReturn:
            // The department of a sale is the depot a return comes back into.
            k.headerBoxes = sale("进货仓库：");
            k.commands = {{QStringLiteral("actBill"), QStringLiteral("销售退货"), {}}};
            k.window = {QStringLiteral("Action303"), QStringLiteral("销售退货管理")};
            k.query = {QStringLiteral("Action307"), QStringLiteral("销售单据查询")};
            break;
        case DocKind::Receipt:
            k.headerBoxes = {box(DocField::MakeDate, "dtpMakeDate", "收款日期："),
                             box(DocField::Account, "cbbAccount", "收款帐户：", account),
                             box(DocField::PayMode, "cbbPaymode", "支付方式：", payMode),
                             box(DocField::Client, "cbeClient", "客    户：", {}, 2),
                             box(DocField::OldCode, "edtOldCode", "原始单号："),
                             box(DocField::Mem, "Mem", "备    注：", {}, 4)};
            // Its 增行 button opens the receipt picker; F9 appends an empty line from the grid's menu.
            k.commands = {{QStringLiteral("Button1"), QStringLiteral("增行"), {}}};
            k.newShowsMaker = false;
            k.auditerShownUnchecked = true;
            k.uncheckShowsFirst = true;
            k.window = {QStringLiteral("Action305"), QStringLiteral("销售收款管理")};
            k.query = {QStringLiteral("Action308"), QStringLiteral("销售收款查询")};
            break;
        case DocKind::Prepayment:
            k.headerBoxes = {box(DocField::MakeDate, "dtpMakeDate", "发生日期："),
                             box(DocField::Account, "cbbAccount", "收款帐户：", account),
                             box(DocField::EmpName, "cbbEmpName", "经 手 人：", EmployeeList),
                             box(DocField::Total, "ceTotalPrice", "金额合计："),
                             box(DocField::OldCode, "edtOldcode", "票据号码："),
                             box(DocField::PayMode, "cbbPayMode", "支付方式：", payMode),
                             box(DocField::Client, "cbeClient", "往来单位：", {}, 2),
                             box(DocField::Mem, "Mem", "备    注：", {}, 2)};
            k.window = {QStringLiteral("Action304"), QStringLiteral("客户预付管理")};
            break;
        }
    }
}

// Which documents name which: a receipt line its sales out (or, written elsewhere, a return), a
// sales line or return line its order.
void describeLinks(QList<DocumentKind>& kinds)
{
    const DocReference receiptLines{QStringLiteral("cashPayD"), QStringLiteral("F_CGDCode"), {}, 0, true, false,
                                    &DocText::SettledNoDelete, &DocText::SettledNoClientChange, nullptr};
    for (DocumentKind& k : kinds) {
        switch (k.kind) {
        case DocKind::Order:
            k.namedBy = {{QStringLiteral("depotD"), QStringLiteral("F_JHcode"), QStringLiteral("depotM"), DocFlag::SalesOut,
                          false, true, &DocText::DeliveredNoDelete, nullptr, &DocText::DeliveredGoodsKept},
                         {QStringLiteral("depotD"), QStringLiteral("F_JHcode"), QStringLiteral("depotM"),
                          DocFlag::SalesReturn, false, false, &DocText::ReturnedNoDelete, nullptr, nullptr}};
            break;
        case DocKind::SalesOut:
            k.namedBy = {receiptLines};
            k.lineTargets = {{QStringLiteral("F_JHcode"), QStringLiteral("ddDepotM"), DocFlag::Order, false,
                              &DocText::NotClientsOrder}};
            break;
        case DocKind::SalesReturn:
            k.namedBy = {receiptLines};
            break;
        case DocKind::Receipt:
            k.lineTargets = {{QStringLiteral("F_CGDCode"), QStringLiteral("depotM"), DocFlag::SalesOut, true,
                              &DocText::NotClientsSale}};
            break;
        case DocKind::Prepayment:
            break;
        }
    }
}

} // namespace

const QList<DocumentKind>& documentKinds()
{
    static const QList<DocumentKind> kinds = [] {
        QList<DocumentKind> k = makeKinds();
        describeForms(k);
        describeLinks(k);
        return k;
    }();
    return kinds;
}

const LineGrid* lineGridOf(DocLines lines)
{
    static const LineGrid goods = goodsLines(), receipts = receiptLines();
    switch (lines) {
    case DocLines::Goods: return &goods;
    case DocLines::Receivable: return &receipts;
    case DocLines::None: break;
    }
    return nullptr;
}

const DocumentKind& documentKind(DocKind kind)
{
    return documentKinds().at(int(kind));
}

const DocumentKind* documentKindByPrefix(const QString& prefix)
{
    for (const DocumentKind& k : documentKinds())
        if (prefix.compare(k.prefix, Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

const DocumentKind* documentKindOfCode(const QString& code)
{
    return documentKindByPrefix(code.trimmed().left(3));
}

const DocumentKind* documentKindByDocMode(int docMode)
{
    if (docMode == 0)
        return nullptr;
    for (const DocumentKind& k : documentKinds())
        if (k.docMode == docMode)
            return &k;
    return nullptr;
}
