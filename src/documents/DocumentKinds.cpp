#include "DocumentKinds.h"

namespace DocText {
QString UnknownGoods(const QString& code)
{
    return QStringLiteral("商品\"") + code + QStringLiteral("\"不存在，请检查输入？");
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

} // namespace DocText

QString SalesDocumentCondition(const QString& alias)
{
    return QStringLiteral("%1.F_Flag IN (%2,%3)").arg(alias).arg(DocFlag::SalesOut).arg(DocFlag::SalesReturn);
}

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
              DocText::Checked, DocText::Checked, {{QStringLiteral("frXiaoshouOutddDept.frf"), {}, {}}}, true,
              QStringLiteral("销售出库")});
    k.append({DocKind::SalesOut, QStringLiteral("depotM"), QStringLiteral("depotD"), DocFlag::SalesOut, 1, QStringLiteral("XSD"),
              QStringLiteral("销售出库"), QStringLiteral("销售出库管理"), QStringLiteral("销售出库单"),
              QStringLiteral("TfrmOutXiaoshouDeptGl"), QStringLiteral("(COALESCE(F_Flag,0) = -2)"),
              QStringLiteral("outxiaoshoudept"), HasDepot | HasInvoice | HasEmpName, DocLines::Goods, true,
              {{DocField::Depot, QStringLiteral("销售部门不能为空！")}, {DocField::Client, client}},
              true, true, false, DocSalesOut, PriceSource::LastSale, -2, QStringLiteral("F_EnterPrice"),
              EnterFlow::LookUpAndMove, QStringLiteral("-2"), QStringLiteral("真的要删除当前销售出库单 %1吗？"),
              DocText::Checked, DocText::Checked, threeTemplates(QStringLiteral("frXiaoshouOutDept"), QStringLiteral("销售出库单")),
              false, QStringLiteral("销售订单")});
    k.append({DocKind::SalesReturn, QStringLiteral("depotM"), QStringLiteral("depotD"), DocFlag::SalesReturn, -1, QStringLiteral("XTD"),
              QStringLiteral("销售退货"), QStringLiteral("销售退货管理"), QStringLiteral("销售退货单"),
              QStringLiteral("TFrmInXiaoshouDeptGl"), QStringLiteral("(COALESCE(F_Flag,0) = 2)"),
              QStringLiteral("inxiaoshoudept"), HasDepot | HasInvoice | HasEmpName, DocLines::Goods, true,
              {{DocField::Depot, QStringLiteral("进货仓库不能为空！")}, {DocField::Client, client}},
              true, true, true, DocSalesReturn, PriceSource::LastSale, 2, QStringLiteral("F_EnterPrice"),
              EnterFlow::LookUpAndMove, QStringLiteral("2"), QStringLiteral("真的要删除当前销售退货单 %1吗？"),
              DocText::Checked, DocText::Checked, threeTemplates(QStringLiteral("frXiaoshouInDept"), QStringLiteral("销售退货单")),
              false, QStringLiteral("销售退货")});
    k.append({DocKind::Receipt, QStringLiteral("cashPayM"), QStringLiteral("cashPayD"), DocFlag::Receipt, 1, QStringLiteral("SKD"),
              QStringLiteral("销售收款"), QStringLiteral("销售收款管理"), QStringLiteral("销售收款单"),
              QStringLiteral("TfrmSKxiaoshouDeptGl"), QStringLiteral("(COALESCE(F_Flag,0) = 1)"),
              QStringLiteral("skxiaoshoudept"), HasAccount, DocLines::Receivable, false,
              {{DocField::Account, QStringLiteral("收款帐户不能为空！")}, {DocField::Client, client}},
              true, false, true, 0, PriceSource::None, 1, {}, EnterFlow::NextColumn, QStringLiteral("1"),
              QStringLiteral("真的要删除当前销售收款单 %1吗？"), DocText::Checked, DocText::CheckedNoDelete,
              {{QStringLiteral("frXiaoshouSkDept.frf"), {}, {}}}, false, {}});
    k.append({DocKind::Prepayment, QStringLiteral("cashPayM"), QString(), DocFlag::Prepayment, 1, QStringLiteral("YFD"),
              QStringLiteral("客户预付"), QStringLiteral("客户预付款管理"), QStringLiteral("客户预付款编辑"),
              QStringLiteral("TfrmCltYFKGl"), QStringLiteral("(COALESCE(F_Flag,0) = 8)"), QStringLiteral("cltyfkgl"),
              HasAccount | HasEmpName, DocLines::None, false,
              {{DocField::Client, QStringLiteral("客户名称不能为空！")},
               {DocField::EmpName, QStringLiteral("经手人不能为空，请填入经手人！")},
               {DocField::Total, QStringLiteral("发生金额不能为零！")}},
              false, false, true, 0, PriceSource::None, 8, {}, EnterFlow::NextColumn, QStringLiteral("8"),
              QStringLiteral("真的要删除当前编号为“%1“吗？"), DocText::Checked, DocText::Checked, {}, false, {}});
    return k;
}

} // namespace

const QList<DocumentKind>& documentKinds()
{
    static const QList<DocumentKind> kinds = makeKinds();
    return kinds;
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
