#include "ReportCatalogue.h"

#include "AppState.h"
#include "DocumentKinds.h"
#include "ReportQueries.h"

#include <cmath>

namespace {

using F = FilterId;

GridColumn col(const char* field, const char* title, FooterType footer = FooterType::None, const char* footerText = "")
{
    GridColumn c(QString::fromUtf8(field), QString::fromUtf8(title));
    c.footerType = footer;
    c.footerValue = QString::fromUtf8(footerText);
    return c;
}
const FooterType Sum = FooterType::Sum;
const FooterType Txt = FooterType::Text;

// The goods columns of the summaries, after a first column of the party.
GridColumns summaryColumns(const char* partyTitle)
{
    return {col("F_client", partyTitle), col("F_GoodCode", "货品编码", Txt, "合计"), col("F_GoodName", "货品名称"),
            col("F_Type", "类型"), col("F_Spec", "规格"), col("F_Unit", "单位"), col("F_Amount", "数量", Sum),
            col("F_Price", "平均单价"), col("F_TotalPrice", "金额", Sum)};
}

GridColumns ledgerColumns(const char* partyTitle)
{
    return {col("F_client", partyTitle), col("F_goodcode", "货品编号"), col("F_name", "货品名称"), col("F_type", "类型"),
            col("F_spec", "规格"), col("F_unit", "单位"), col("F_itype", "业务类型"), col("F_makeDate", "制单日期"),
            col("F_code", "单据编号"), col("F_amount", "数量"), col("F_price", "单价"), col("F_totalPrice", "金额")};
}

const FlagTexts kLedgerKinds{QStringLiteral("F_itype"),
                             {{LedgerKind::Opening, QStringLiteral("期初结存")},
                              {DocFlag::SalesOut, QStringLiteral("销售出库")},
                              {DocFlag::SalesReturn, QStringLiteral("销售退货")},
                              {LedgerKind::Closing, QStringLiteral("期末结存")}}};

QList<ReportDef> buildCatalogue()
{
    QList<ReportDef> c;
    {
        ReportDef d;
        d.layoutKey = "outxiaoshouddcx"; d.windowClass = "TFrmOutXiaoshouDdCx"; d.action = "Action306";
        d.menuEntry = "销售订单查询"; d.caption = "销售订单查询";
        d.filters = {F::Dates, F::OldCode, F::Client, F::Depot, F::Salesperson, F::Checked};
        d.labels = {{F::Dates, "订货日期："}, {F::OldCode, "原始单号："}};
        d.datesTickedAtShow = true;
        d.columns = {col("F_checkFlag", "审核", Txt, "合计"), col("F_OldCode", "原始单号"), col("F_Code", "单据号"),
                     col("F_MakeDate", "订货日期"), col("F_client", "往来单位"), col("F_depot", "仓库"),
                     col("F_date", "制单日期"), col("F_totalPrice", "总金额", Sum), col("F_flag", "单据类型")};
        d.formats = FormatRule::TotalOnly;
        d.sortable = true;
        d.rowRule = RowRule::Stripes;
        d.flagTexts = {{"F_flag", {{DocFlag::Order, "销售订单"}}}};
        d.templates = {"\\Qr\\frDeptOutDdList.frf"};
        d.dateTextObject = "Memo7";
        // Each document window is guarded by the action that opens it.
        d.drillDowns = {{DocFlag::Order, false, "Action301", "TFrmOutXiaoshouDdGl"}};
        d.query = queryOrderList;
        c << d;
    }
    {
        ReportDef d;
        d.layoutKey = "outxiaoshoudeptcx"; d.windowClass = "TFrmOutXiaoshouDeptCX"; d.action = "Action307";
        d.menuEntry = "销售单据查询"; d.caption = "销售出库查询";
        d.filters = {F::Dates, F::KpDates, F::GoodsCode, F::GoodsName, F::Category, F::Kind, F::OldCode, F::Client,
                     F::Depot, F::Salesperson, F::KpType, F::KpCode, F::Checked, F::Invoiced};
        d.labels = {{F::Dates, "制单日期："}, {F::Depot, "出货仓库："}};
        d.columns = {col("F_checkFlag", "审核", Txt, "合计"), col("F_OLDcode", "原始单号"), col("F_code", "单据号"),
                     col("F_makeDate", "发生日期"), col("F_Client", "往来单位"), col("F_depot", "仓库"),
                     col("F_date", "制单日期"), col("F_totalprice", "总金额", Sum), col("F_flag", "单据类型"),
                     col("F_KPdate", "开票日期"), col("F_KPtype", "开票类型"), col("F_KPflag", "开票否"),
                     col("F_KPcode", "票据号码")};
        d.formats = FormatRule::FieldFormats2;
        d.sortable = true;
        d.sortSkipsMem = true;
        d.rowRule = RowRule::Stripes;
        d.flagTexts = {{"F_flag", {{DocFlag::SalesOut, "销售出货"}, {DocFlag::SalesReturn, "销售退货"}}}};
        d.blankAbsentDates = {"F_date", "F_KPdate"};
        d.templates = {"\\Qr\\frDeptOutList.frf"};
        d.dateTextObject = "MemoDate";
        d.outputDisabledUntilQuery = true;
        d.drillDowns = {{DocFlag::SalesOut, false, "Action302", "TfrmOutXiaoshouDeptGl"},
                        {DocFlag::SalesReturn, false, "Action303", "TFrmInXiaoshouDeptGl"}};
        d.query = querySalesDocumentList;
        c << d;
    }
    {
        ReportDef d;
        d.layoutKey = "skxiaoshoucx"; d.windowClass = "TfrmSKxiaoshouCx"; d.action = "Action308";
        d.menuEntry = "销售收款查询"; d.caption = "销售收款查询";
        d.filters = {F::Dates, F::Client, F::Account, F::Checked};
        d.labels = {{F::Dates, "制单日期："}};
        d.columns = {col("F_checkFlag", "审核", Txt, "合计"), col("F_code", "单据号"), col("F_makeDate", "制单日期"),
                     col("F_client", "往来单位"), col("F_account", "收款帐户"), col("F_date", "审核日期"),
                     col("F_totalprice", "总金额", Sum), col("F_flag", "单据类型")};
        d.formats = FormatRule::TotalOnly;
        d.sortable = true;
        d.flagTexts = {{"F_flag", {{DocFlag::Receipt, "销售收款"}}}};
        d.templates = {"\\Qr\\frDeptSKList.frf"};
        d.dateTextObject = "Memo10";
        d.drillDowns = {{0, true, "Action305", "TfrmSKxiaoshouDeptGl"}};
        d.query = queryReceiptList;
        c << d;
    }
    {
        ReportDef d;
        d.layoutKey = "xiaoshouddtotal"; d.windowClass = "TFrmXiaoshouDdTotalTj"; d.action = "Action401";
        d.menuEntry = "销售订单执行汇总"; d.caption = "销售订货执行情况汇总";
        d.filters = {F::Dates, F::Client, F::GoodsCode, F::GoodsName, F::Salesperson, F::Category, F::OldCode,
                     F::ShowCompleted};
        d.formats = FormatRule::RateWgTh;
        d.rowRule = RowRule::Custom;
        d.templates = {"\\Qr\\frXiaoshouDdtotal.frf"};
        d.dateTextObject = "Memo28";
        c << d;
    }
    {
        ReportDef d;
        d.layoutKey = "xiaoshoudddetail"; d.windowClass = "TfrmXiaoshouDdDetailTj"; d.action = "Action402";
        d.menuEntry = "销售订单执行明细"; d.caption = "销售订单执行明细";
        d.filters = {F::Dates, F::Client, F::GoodsCode, F::GoodsName, F::Salesperson, F::Category, F::OldCode,
                     F::ShowCompleted};
        d.formats = FormatRule::RateWgTh;
        d.sortable = true;
        d.rowRule = RowRule::Custom;
        d.templates = {"\\Qr\\frXiaoshouDdDetail.frf"};
        d.dateTextObject = "Memo28";
        c << d;
    }
    {
        ReportDef d;
        d.layoutKey = "xiaoshoutotal"; d.windowClass = "TfrmXiaoshouTotalTj"; d.action = "Action403";
        d.menuEntry = "销售出货汇总统计"; d.caption = "销售出货汇总";
        d.filters = {F::Group, F::Dates, F::GoodsCode, F::GoodsName, F::Category, F::Client, F::Depot};
        // The column set always carries F_client: hidden in goods mode, the grouping column otherwise.
        d.columns = summaryColumns("购货客户");
        d.templates = {"\\Qr\\frXiaoshouOutTotal.frf", "\\Qr\\frXiaoshouOutTotal1.frf"};
        d.dateTextObject = "Memo28";
        d.otherObjects = {"MemCaption", "Memo8", "Memo4"};
        d.query = querySalesSummary;
        c << d;
    }
    {
        ReportDef d;
        d.layoutKey = "xiaoshoudetail"; d.windowClass = "TfrmXiaoshouDetailTj"; d.action = "Action404";
        d.menuEntry = "销售出货明细统计"; d.caption = "销售出库明细";
        d.filters = {F::Dates, F::Client, F::Depot, F::OldCode, F::Salesperson, F::GoodsCode, F::GoodsName, F::Category};
        d.columns = {col("F_client", "客户", Txt, "合计"), col("F_makeDate", "制单日期"), col("F_oldcode", "原始单号"),
                     col("F_Code", "单据编号"), col("F_GoodCode", "货品编号"), col("F_GoodName", "货品名称"),
                     col("F_Type", "类型"), col("F_Spec", "规格"), col("F_Unit", "单位"), col("F_Amount", "数量", Sum),
                     col("F_Price", "单价"), col("F_TotalPrice", "金额", Sum), col("F_Mem", "备注")};
        d.sortable = true;
        d.rowRule = RowRule::NegativeAmount;
        d.templates = {"\\Qr\\frXiaoshouOutDetail.frf"};
        d.dateTextObject = "Memo28";
        d.query = querySalesDetail;
        c << d;
    }
    {
        ReportDef d;
        d.layoutKey = "suppletotal"; d.windowClass = "TfrmSuppleTotalTj"; d.action = "Action407";
        d.menuEntry = "客户购货汇总统计"; d.caption = "客户购货汇总统计";
        d.filters = {F::Dates, F::GoodsCode, F::GoodsName, F::Category, F::Client};
        d.columns = summaryColumns("客户");
        d.templates = {"\\Qr\\frSuppletotalTj.frf"};
        d.dateTextObject = "Memo28";
        d.query = queryClientSummary;
        c << d;
    }
    {
        ReportDef d;
        d.layoutKey = "suppledetail"; d.windowClass = "TfrmSuppleDetailTj"; d.action = "Action408";
        d.menuEntry = "客户购货明细统计"; d.caption = "客户购货明细统计";
        d.filters = {F::Dates, F::GoodsCode, F::GoodsName, F::Category, F::Client};
        d.columns = ledgerColumns("客户");
        d.footer = false;
        d.rowRule = RowRule::Ledger;
        d.flagTexts = {kLedgerKinds};
        d.templates = {"\\Qr\\frSuppleDetailTj.frf"};
        d.dateTextObject = "Memo28";
        d.query = queryClientLedger;
        c << d;
    }
    {
        ReportDef d;
        d.layoutKey = "emptotal"; d.windowClass = "TfrmEmpTotalTj"; d.action = "Action409";
        d.menuEntry = "销售人员销货汇总"; d.caption = "销售人员销售汇总统计";
        d.filters = {F::Dates, F::GoodsCode, F::GoodsName, F::Category, F::Salesperson};
        d.columns = summaryColumns("经手人");
        d.templates = {"\\Qr\\frEmptotalTj.frf"};
        d.dateTextObject = "Memo28";
        d.query = querySalespersonSummary;
        c << d;
    }
    {
        ReportDef d;
        d.layoutKey = "empdetail"; d.windowClass = "TfrmEmpDetailTj"; d.action = "Action410";
        d.menuEntry = "销售人员销货明细"; d.caption = "销售人员销售明细统计";
        d.filters = {F::Dates, F::GoodsCode, F::GoodsName, F::Category, F::Salesperson};
        d.columns = ledgerColumns("经手人");
        d.footer = false;
        d.rowRule = RowRule::Ledger;
        d.flagTexts = {kLedgerKinds};
        d.templates = {"\\Qr\\frEmpDetailTj.frf"};
        d.dateTextObject = "Memo28";
        d.query = querySalespersonLedger;
        c << d;
    }
    {
        ReportDef d;
        d.layoutKey = "kpxiaoshoutotaltj"; d.windowClass = "TfrmKPxiaoshouTotalTJ"; d.action = "Action411";
        d.menuEntry = "销售开票汇总统计"; d.caption = "销售开票汇总统计";
        d.filters = {F::Dates, F::KpDates, F::Client, F::GoodsCode, F::GoodsName, F::Salesperson, F::Category,
                     F::KpCode, F::KpType};
        d.formats = FormatRule::FieldFormats3;
        d.templates = {"\\Qr\\frKPxiaoshouTotalTJ.frf"};
        d.dateTextObject = "Memo28";
        d.outputDisabledUntilQuery = true;
        c << d;
    }
    {
        ReportDef d;
        d.layoutKey = "kpxiaoshoudetailtj"; d.windowClass = "TfrmKPxiaoshouDetailTJ"; d.action = "Action412";
        d.menuEntry = "销售开票明细统计"; d.caption = "销售开票明细统计";
        d.filters = {F::Dates, F::KpDates, F::Client, F::GoodsCode, F::GoodsName, F::Salesperson, F::Category,
                     F::KpCode, F::KpType};
        d.formats = FormatRule::FieldFormats1;
        d.sortable = true;
        d.sortSkipsMem = true;
        d.templates = {"\\Qr\\frKPxiaoshouDetailTJ.frf"};
        d.dateTextObject = "Memo19";
        d.outputDisabledUntilQuery = true;
        d.drillDowns = {{DocFlag::SalesOut, false, "Action302", "TfrmOutXiaoshouDeptGl"},
                        {DocFlag::SalesReturn, false, "Action303", "TFrmInXiaoshouDeptGl"}};
        d.drillKindField = "m_flag";
        c << d;
    }
    {
        ReportDef d;
        d.layoutKey = "outchangefx"; d.windowClass = "TfrmSkChangeTotalFx"; d.action = "Action405";
        d.menuEntry = "应收帐款发生汇总"; d.caption = "应收帐款本期发生汇总";
        d.filters = {F::Dates, F::Client, F::ShowZero};
        d.formats = FormatRule::BeginEnterOutEnd;
        d.templates = {"\\Qr\\frSkSuppletotal.frf"};
        d.dateTextObject = "Memo28";
        c << d;
    }
    {
        ReportDef d;
        d.layoutKey = "skchangedetailfx1"; d.windowClass = "TfrmSkChangeDetailFx1"; d.action = "Action406";
        d.menuEntry = "应收帐款发生明细"; d.caption = "销售收款发生明细";
        d.filters = {F::Dates, F::Client};
        d.required = F::Client; d.hasRequired = true; d.requiredMessage = "请输入客户！";
        d.formats = FormatRule::BeginEnterOutEnd;
        d.templates = {"\\Qr\\frSkSuppleDetail.frf"};
        d.dateTextObject = "Memo28";
        d.otherObjects = {"Memo5"};
        c << d;
    }
    {
        ReportDef d;
        d.layoutKey = "xiaoshoupricefx"; d.windowClass = "TfrmXiaoshouPriceFx"; d.action = "Action501";
        d.menuEntry = "月旬日销售分析"; d.caption = "月旬日货品销售分析";
        d.filters = {F::DateBasis, F::Dates, F::Client, F::Depot, F::GoodsCode, F::Kind, F::Bucket};
        d.formats = FormatRule::SaleAmount;
        d.popupMenu = false; d.exportable = false;
        d.templates = {"\\Qr\\frXiaoshouPriceFx.frf"};
        d.dateTextObject = "Memo28";
        c << d;
    }
    {
        ReportDef d;
        d.layoutKey = "xiaoshougoodfx"; d.windowClass = "TfrmXiaoshouGoodFx"; d.action = "Action502";
        d.menuEntry = "时间段销售分析"; d.caption = "时间段货品销售分析";
        d.filters = {F::DateBasis, F::Dates, F::Client, F::GoodsCode, F::Depot, F::Kind};
        d.popupMenu = false; d.exportable = false;
        d.templates = {"\\Qr\\frXiaoshouGoodFx.frf"};
        d.dateTextObject = "Memo28";
        c << d;
    }
    return c;
}

// The sales-out summary's grouping modes: result column, grid title, printed captions.
struct GroupMode
{
    const char* field;
    const char* title;
    const char* printCaption;
    const char* designCaption;
};
GroupMode groupMode(ReportFilter::Group g)
{
    switch (g) {
    case ReportFilter::Group::Client: return {"F_client", "购货客户", "客户购货汇总", "客户购货汇总"};
    case ReportFilter::Group::Salesperson: return {"F_empname", "经 手 人", "经手人出货汇总", "经手人出货汇总"};
    case ReportFilter::Group::Depot: return {"F_depot", "销售部门", "部门出货汇总", "销售部门汇总"};
    case ReportFilter::Group::Goods: break;
    }
    return {"", "", "销售出货汇总", "销售出货汇总"};
}

bool isSalesSummary(const ReportDef& def) { return def.windowClass == QLatin1String("TfrmXiaoshouTotalTj"); }

QString filterText(const ReportFilter& f, FilterId id)
{
    switch (id) {
    case FilterId::Client: return f.client;
    case FilterId::GoodsCode: return f.goodsCode;
    case FilterId::GoodsName: return f.goodsName;
    case FilterId::Category: return f.category;
    case FilterId::Depot: return f.depot;
    case FilterId::Salesperson: return f.salesperson;
    case FilterId::OldCode: return f.oldCode;
    case FilterId::Account: return f.account;
    case FilterId::KpType: return f.kpType;
    case FilterId::KpCode: return f.kpCode;
    default: return QStringLiteral("x");
    }
}

QList<QPair<QString, QString>> captionTexts(const ReportDef& def, const ReportFilter& f, bool design)
{
    QList<QPair<QString, QString>> t;
    if (!isSalesSummary(def))
        return t;
    const GroupMode m = groupMode(f.group);
    t << qMakePair(QStringLiteral("MemCaption"), QString::fromUtf8(design ? m.designCaption : m.printCaption));
    if (f.group != ReportFilter::Group::Goods) {
        t << qMakePair(QStringLiteral("Memo8"), QString::fromUtf8(m.title));
        t << qMakePair(QStringLiteral("Memo4"), QStringLiteral("[QryTable.\"%1\"]").arg(QString::fromUtf8(m.field)));
    }
    return t;
}

} // namespace

QString ReportDef::label(FilterId id) const
{
    for (const auto& l : labels)
        if (l.first == id)
            return l.second;
    return QString::fromUtf8(filterInfo(id).label);
}

const QList<ReportDef>& reportCatalogue()
{
    static const QList<ReportDef> catalogue = buildCatalogue();
    return catalogue;
}

const ReportDef* findReport(const QString& key)
{
    for (const ReportDef& d : reportCatalogue())
        if (d.layoutKey.compare(key.trimmed(), Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

bool prepareReport(Database& db, const ReportDef& def, const ReportFilter& filter, ReportStatement* out, QString* error)
{
    if (def.hasRequired && filterText(filter, def.required).trimmed().isEmpty()) {
        if (error)
            *error = def.requiredMessage;
        return false;
    }
    if (!def.query) {
        if (error)
            *error = QStringLiteral("尚未开放");
        return false;
    }
    return def.query(db, filter, out, error);
}

bool runReport(Database& db, const ReportDef& def, const ReportFilter& filter, ReportRows* out, QString* error)
{
    ReportStatement st;
    return prepareReport(db, def, filter, &st, error) && runRows(db, st.sql, st.fields, out, error);
}

QString reportTemplate(const ReportDef& def, const ReportFilter& filter)
{
    if (def.templates.isEmpty())
        return QString();
    if (isSalesSummary(def) && filter.group != ReportFilter::Group::Goods && def.templates.size() > 1)
        return def.templates.at(1);
    return def.templates.first();
}

QList<QPair<QString, QString>> reportPrintTexts(const ReportDef& def, const ReportFilter& filter, const QString& companyName)
{
    QList<QPair<QString, QString>> t = captionTexts(def, filter, false);
    if (!def.dateTextObject.isEmpty())
        t << qMakePair(def.dateTextObject, ReportDates::periodText(filter));
    if (def.otherObjects.contains(QStringLiteral("Memo5")))
        t << qMakePair(QStringLiteral("Memo5"), QStringLiteral("购货客户：") + filter.client.trimmed());
    t << qMakePair(QStringLiteral("Memo34"), companyName);
    return t;
}

QList<QPair<QString, QString>> reportDesignTexts(const ReportDef& def, const ReportFilter& filter)
{
    return captionTexts(def, filter, true);
}

void applyFormatRule(GridColumns& columns, FormatRule rule)
{
    const AppState& st = appState();
    for (GridColumn& c : columns) {
        const QString f = c.fieldName.toLower();
        switch (rule) {
        case FormatRule::PriceTotalAmount:
            if (f.contains(QLatin1String("_price"))) c.displayFormat = st.PriceFormat;
            if (f.contains(QLatin1String("totalprice"))) c.displayFormat = st.TotalFormat;
            if (f.contains(QLatin1String("amount"))) c.displayFormat = st.QtyFormat;
            break;
        case FormatRule::TotalOnly:
            if (f.contains(QLatin1String("totalprice"))) c.displayFormat = st.TotalFormat;
            break;
        case FormatRule::FieldFormats1: c.displayFormat = FieldFormatFor(1, c.fieldName, c.displayFormat); break;
        case FormatRule::FieldFormats2: c.displayFormat = FieldFormatFor(2, c.fieldName, c.displayFormat); break;
        case FormatRule::FieldFormats3: c.displayFormat = FieldFormatFor(3, c.fieldName, c.displayFormat); break;
        case FormatRule::RateWgTh:
            if (f.contains(QLatin1String("rate")) || f.contains(QLatin1String("wg")) || f.contains(QLatin1String("th")))
                c.displayFormat = st.QtyFormat;
            break;
        case FormatRule::BeginEnterOutEnd:
            if (f.contains(QLatin1String("begin")) || f.contains(QLatin1String("enter")) || f.contains(QLatin1String("out"))
                || f.contains(QLatin1String("end")))
                c.displayFormat = st.TotalFormat;
            break;
        case FormatRule::SaleAmount:
            if (f.contains(QLatin1String("sale"))) c.displayFormat = st.TotalFormat;
            if (f.contains(QLatin1String("amount"))) c.displayFormat = st.QtyFormat;
            break;
        }
    }
}

GridColumns reportColumns(const ReportDef& def, const ReportFilter& filter)
{
    return shapeColumns(def, filter, def.columns);
}

GridColumns shapeColumns(const ReportDef& def, const ReportFilter& filter, GridColumns cols)
{
    if (isSalesSummary(def)) {
        if (filter.group == ReportFilter::Group::Goods) {
            for (GridColumn& c : cols)
                if (c.fieldName.compare(QLatin1String("f_client"), Qt::CaseInsensitive) == 0)
                    c.visible = false;
        } else {
            const GroupMode m = groupMode(filter.group);
            GridColumns kept;
            for (GridColumn c : cols) {
                if (c.fieldName.compare(QLatin1String("f_client"), Qt::CaseInsensitive) == 0) {
                    c.fieldName = QString::fromUtf8(m.field);
                    c.caption = QString::fromUtf8(m.title);
                    kept << c;
                } else if (c.fieldName.compare(QLatin1String("f_totalprice"), Qt::CaseInsensitive) == 0) {
                    kept << c;
                }
            }
            cols = kept;
        }
    }
    applyFormatRule(cols, def.formats);
    if (!def.footer)
        for (GridColumn& c : cols)
            c.footerType = FooterType::None;
    return cols;
}

QList<QPair<QString, QVariant>> reportFooter(const ReportDef& def, const GridColumns& columns, const ReportRows& rows)
{
    QList<QPair<QString, QVariant>> footer;
    if (!def.footer)
        return footer;
    for (const GridColumn& c : columns) {
        if (c.footerType == FooterType::Text) {
            footer << qMakePair(c.fieldName, QVariant(c.footerValue));
            continue;
        }
        if (c.footerType != FooterType::Sum)
            continue;
        const int k = rows.column(c.fieldName);
        if (k < 0)
            continue;
        if (rows.fields[k].kind == FieldKind::Money) {
            Money sum;
            for (const QVariantList& r : rows.rows)
                sum += r[k].value<Money>();
            footer << qMakePair(c.fieldName, QVariant::fromValue(sum));
        } else {
            double sum = 0;
            for (const QVariantList& r : rows.rows)
                sum += r[k].toDouble();
            footer << qMakePair(c.fieldName, normalizeValue(sum, FieldKind::Qty));
        }
    }
    return footer;
}

RowTone rowTone(const ReportDef& def, const ReportRows& rows, int row)
{
    return rowTone(def, row, [&rows, row](const QString& field) { return rows.value(row, field); });
}

RowTone rowTone(const ReportDef& def, int row, const RowValue& value)
{
    switch (def.rowRule) {
    case RowRule::Stripes:
        return row % 2 == 1 ? RowTone::Stripe : RowTone::Normal; // record numbers 2, 4, …
    case RowRule::NegativeAmount:
        // Rounded to the nearest whole number, a half to the even one.
        return std::nearbyint(value(QStringLiteral("F_Amount")).toDouble()) < 0 ? RowTone::RedOnButtonFace
                                                                                           : RowTone::Normal;
    case RowRule::Ledger:
        switch (value(QStringLiteral("F_itype")).toInt()) {
        case LedgerKind::Closing: return RowTone::BlueOnButtonFace;
        case DocFlag::SalesReturn: return RowTone::RedText;
        case LedgerKind::Separator: return RowTone::BlueBackground;
        default: return RowTone::Normal;
        }
    case RowRule::None:
    case RowRule::Custom:
        break;
    }
    return RowTone::Normal;
}

bool specialCellText(const ReportDef& def, const ReportRows& rows, int row, const QString& field, QString* text)
{
    return specialCellText(def, [&rows, row](const QString& f) { return rows.value(row, f); }, field, text);
}

bool specialCellText(const ReportDef& def, const RowValue& value, const QString& field, QString* text)
{
    if (def.rowRule == RowRule::Ledger) {
        const int kind = value(QStringLiteral("F_itype")).toInt();
        const QString f = field.toLower();
        static const QStringList movementOnly{"f_type", "f_spec", "f_unit", "f_makedate", "f_price", "f_totalprice"};
        const bool blank = (kind == LedgerKind::Separator && f != QLatin1String("f_code") && f != QLatin1String("f_client"))
            || ((kind == LedgerKind::Opening || kind == LedgerKind::Closing) && movementOnly.contains(f));
        if (blank) {
            *text = QString();
            return true;
        }
    }
    for (const FlagTexts& ft : def.flagTexts) {
        if (ft.field.compare(field, Qt::CaseInsensitive) != 0)
            continue;
        const int v = value(field).toInt();
        *text = QString();
        for (const auto& t : ft.texts)
            if (t.first == v)
                *text = t.second;
        return true;
    }
    for (const QString& d : def.blankAbsentDates) {
        if (d.compare(field, Qt::CaseInsensitive) == 0 && value(field).toDate() == ReportDates::OpenStart) {
            *text = QString();
            return true;
        }
    }
    return false;
}
