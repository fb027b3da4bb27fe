/*
 * Holds every report window's definition, built once into a static list in menu order and found by
 * layout key or by main-window action. Each ReportDef names its filters, columns, formats,
 * templates, query function and shape, and its accessors fall back from a window's own FilterLook
 * to the filter's shared look. A run goes through reportRefusal, which checks the filter texts,
 * then prepareReport, which runs the query into a ReportStatement. After that, toggledStatement
 * narrows the statement to the rows the toggle shows, and reportReading tells a grid how to page
 * it. runReport chains these steps for a caller that wants all rows at once.
 */
#include "ReportCatalogue.h"

#include "DocumentKinds.h"
#include "ReportQueries.h"

namespace {

using F = FilterId;

// Builds a grid column from UTF-8 literals; by default it has no footer and an empty footer text,
// so only totals and the "合计" label column pass the last two arguments.
GridColumn col(const char* field, const char* title, FooterType footer = FooterType::None, const char* footerText = "")
{
    GridColumn c(QString::fromUtf8(field), QString::fromUtf8(title));
    c.footerType = footer;
    c.footerValue = QString::fromUtf8(footerText);
    return c;
}
// Short names that keep the long column lists below readable.
const FooterType Sum = FooterType::Sum;
const FooterType Txt = FooterType::Text;

// The goods columns of the summaries, after a first column of the party.
GridColumns summaryColumns(const char* partyTitle)
{
    // The goods code column carries the "合计" label and only 数量 and 金额 are summed; the party column
    // has no footer. Shared by the sales-out, client and salesperson summaries.
    return {col("F_client", partyTitle), col("F_GoodCode", "货品编码", Txt, "合计"), col("F_GoodName", "货品名称"),
            col("F_Type", "类型"), col("F_Spec", "规格"), col("F_Unit", "单位"), col("F_Amount", "数量", Sum),
            col("F_Price", "平均单价"), col("F_TotalPrice", "金额", Sum)};
}

// Ledger columns carry no footers at all, matching the two ledger reports, which also set footer
// to false. The field names are spelled in lower case here, unlike in summaryColumns, because they
// name the ledger query's own fields.
GridColumns ledgerColumns(const char* partyTitle)
{
    return {col("F_client", partyTitle), col("F_goodcode", "货品编号"), col("F_name", "货品名称"), col("F_type", "类型"),
            col("F_spec", "规格"), col("F_unit", "单位"), col("F_itype", "业务类型"), col("F_makeDate", "制单日期"),
            col("F_code", "单据编号"), col("F_amount", "数量"), col("F_price", "单价"), col("F_totalPrice", "金额")};
}

// Maps F_itype values to texts: opening and closing rows use LedgerKind values, movement rows use
// document flags, and any other value shows blank.
const FlagTexts kLedgerKinds{QStringLiteral("F_itype"),
                             {{LedgerKind::Opening, QStringLiteral("期初结存")},
                              {DocFlag::SalesOut, QStringLiteral("销售出库")},
                              {DocFlag::SalesReturn, QStringLiteral("销售退货")},
                              {LedgerKind::Closing, QStringLiteral("期末结存")}}};

// A return line (its net quantity, rounded, below 0) in red on the button face.
const RowCondition kNegativeAmount{"F_Amount", RowCondition::Compare::Below, 0, true, RowTone::RedOnButtonFace};

// The sales-out summary's modes, by RadioGroup1: goods keeps the goods columns; client, salesperson
// and department show their grouping column and 金额, and print through the second template.
ModeShape salesSummaryModes()
{
    // Builds one grouping mode whose print and designer texts both set the caption, put the title
    // into Memo8 and bind Memo4 to the grouping field of QryTable. For example, F_empname gives
    // Memo4 = [QryTable."F_empname"]. templateIndex 1 selects the second template.
    auto mode = [](const char* field, const char* title, const char* print, const char* design) {
        const QString f = QString::fromUtf8(field), t = QString::fromUtf8(title);
        const QString column = QStringLiteral("[QryTable.\"%1\"]").arg(f);
        return ReportMode{f, t,
                          {{"MemCaption", QString::fromUtf8(print)}, {"Memo8", t}, {"Memo4", column}},
                          {{"MemCaption", QString::fromUtf8(design)}, {"Memo8", t}, {"Memo4", column}},
                          1};
    };
    ModeShape s;
    s.choice = F::Group;
    s.partyColumn = "F_client";
    s.keptColumns = {"F_TotalPrice"};
    // The order must follow the choice's items, because mode() picks by item index. The first
    // entry has no field, so the designed goods columns stay, and it prints through template 0.
    s.modes = {ReportMode{QString(), QString(), {{"MemCaption", "销售出货汇总"}}, {{"MemCaption", "销售出货汇总"}}, 0},
               mode("F_client", "购货客户", "客户购货汇总", "客户购货汇总"),
               mode("F_empname", "经 手 人", "经手人出货汇总", "经手人出货汇总"),
               mode("F_depot", "销售部门", "部门出货汇总", "销售部门汇总")};
    return s;
}

// The order execution windows: shown rows by default only while something is still to deliver.
void orderExecution(ReportDef& d)
{
    // Shared by the summary and the detail windows; each caller then sets its own columns,
    // toneWhen, templates and query, and the summary leaves sorting off.
    d.filters = {F::Dates, F::Client, F::GoodsCode, F::GoodsName, F::Salesperson, F::Category, F::OldCode,
                 F::ShowCompleted};
    d.looks = {{F::Dates, "订货日期："}, {F::Salesperson, "业 务 员："}, {F::OldCode, "计划单号："}};
    // Quantities are floating: a remainder of binary noise is nothing left to deliver.
    d.toggle = ResultToggle{F::ShowCompleted, QStringLiteral("ROUND(CAST(F_weiWg AS NUMERIC), 4) > 0")};
    // Besides the rate, wg and th columns, rows are toned through toneWhen, which each caller
    // fills in.
    d.formats = FormatRule::RateWgTh;
    d.rowRule = RowRule::Condition;
    d.dateTextObject = "Memo28";
}

// The two sales analyses: no pop-up menu and no export; a chart page beside the grid.
void salesAnalysis(ReportDef& d)
{
    // Kind shows as the radio group RadioGroup2 with three items; its empty label keeps the
    // filter's own label.
    d.looks = {{F::Dates, "日    期："},
               {F::Depot, "仓库名称："},
               {F::GoodsCode, "货品编码："},
               {F::Kind, QString(), "RadioGroup2", {"全部", "销售", "退货"}, true}};
    d.popupMenu = false;
    d.exportable = false;
    d.dateTextObject = "Memo28";
}

// Each block starts from a default ReportDef, so any field a block does not set keeps its default.
// For example, shape stays OnePass, footer is shown and sorting is off. Push order is menu order.
QList<ReportDef> buildCatalogue()
{
    QList<ReportDef> c;
    {
        ReportDef d;
        d.layoutKey = "outxiaoshouddcx"; d.windowClass = "TFrmOutXiaoshouDdCx"; d.action = "Action306";
        d.menuEntry = "销售订单查询"; d.caption = "销售订单查询";
        d.filters = {F::Dates, F::OldCode, F::Client, F::Depot, F::Salesperson, F::Checked};
        d.looks = {{F::Dates, "订货日期："}, {F::OldCode, "原始单号："}};
        // Only this window opens with its date range already ticked.
        d.datesTickedAtShow = true;
        d.columns = {col("F_checkFlag", "审核", Txt, "合计"), col("F_OldCode", "原始单号"), col("F_Code", "单据号"),
                     col("F_MakeDate", "订货日期"), col("F_client", "往来单位"), col("F_depot", "仓库"),
                     col("F_date", "制单日期"), col("F_totalPrice", "总金额", Sum), col("F_flag", "单据类型")};
        d.formats = FormatRule::TotalOnly;
        d.sortable = true;
        d.rowRule = RowRule::Stripes;
        // Only the order flag gets a text; any other F_flag value would show blank.
        d.flagTexts = {{"F_flag", {{DocFlag::Order, "销售订单"}}}};
        d.templates = {"\\Qr\\frDeptOutDdList.frf"};
        d.dateTextObject = "Memo7";
        // Each document window is guarded by the action that opens it.
        d.drillDowns = {{DocKind::Order}};
        d.query = queryOrderList;
        d.shape = ReportShape::KeyPages;
        c << d;
    }
    {
        ReportDef d;
        d.layoutKey = "outxiaoshoudeptcx"; d.windowClass = "TFrmOutXiaoshouDeptCX"; d.action = "Action307";
        d.menuEntry = "销售单据查询"; d.caption = "销售出库查询";
        d.filters = {F::Dates, F::KpDates, F::GoodsCode, F::GoodsName, F::Category, F::Kind, F::OldCode, F::Client,
                     F::Depot, F::Salesperson, F::KpType, F::KpCode, F::Checked, F::Invoiced};
        d.looks = {{F::Dates, "制单日期："}, {F::Depot, "出货仓库："}};
        d.columns = {col("F_checkFlag", "审核", Txt, "合计"), col("F_OLDcode", "原始单号"), col("F_code", "单据号"),
                     col("F_makeDate", "发生日期"), col("F_Client", "往来单位"), col("F_depot", "仓库"),
                     col("F_date", "制单日期"), col("F_totalprice", "总金额", Sum), col("F_flag", "单据类型"),
                     col("F_KPdate", "开票日期"), col("F_KPtype", "开票类型"), col("F_KPflag", "开票否"),
                     col("F_KPcode", "票据号码")};
        d.formats = FormatRule::FieldFormats2;
        d.sortable = true;
        // Sorting on a "mem" column only moves its marker here, as with the invoicing detail.
        d.sortSkipsMem = true;
        d.rowRule = RowRule::Stripes;
        d.flagTexts = {{"F_flag", {{DocFlag::SalesOut, "销售出货"}, {DocFlag::SalesReturn, "销售退货"}}}};
        // Both dates may be absent: a document not yet checked or not yet invoiced.
        d.blankAbsentDates = {"F_date", "F_KPdate"};
        d.templates = {"\\Qr\\frDeptOutList.frf"};
        d.dateTextObject = "MemoDate";
        d.outputDisabledUntilQuery = true;
        d.drillDowns = {{DocKind::SalesOut}, {DocKind::SalesReturn}};
        d.query = querySalesDocumentList;
        d.shape = ReportShape::KeyPages;
        c << d;
    }
    {
        ReportDef d;
        d.layoutKey = "skxiaoshoucx"; d.windowClass = "TfrmSKxiaoshouCx"; d.action = "Action308";
        d.menuEntry = "销售收款查询"; d.caption = "销售收款查询";
        d.filters = {F::Dates, F::Client, F::Account, F::Checked};
        d.looks = {{F::Dates, "制单日期："}};
        d.columns = {col("F_checkFlag", "审核", Txt, "合计"), col("F_code", "单据号"), col("F_makeDate", "制单日期"),
                     col("F_client", "往来单位"), col("F_account", "收款帐户"), col("F_date", "审核日期"),
                     col("F_totalprice", "总金额", Sum), col("F_flag", "单据类型")};
        d.formats = FormatRule::TotalOnly;
        d.sortable = true;
        d.flagTexts = {{"F_flag", {{DocFlag::Receipt, "销售收款"}}}};
        d.templates = {"\\Qr\\frDeptSKList.frf"};
        d.dateTextObject = "Memo10";
        // anyFlag makes every row open a receipt, whatever its F_flag holds.
        d.drillDowns = {{DocKind::Receipt, true}};
        d.query = queryReceiptList;
        d.shape = ReportShape::KeyPages;
        c << d;
    }
    {
        ReportDef d;
        d.layoutKey = "xiaoshouddtotal"; d.windowClass = "TFrmXiaoshouDdTotalTj"; d.action = "Action401";
        d.menuEntry = "销售订单执行汇总"; d.caption = "销售订货执行情况汇总";
        orderExecution(d);
        d.columns = {col("F_client", "客    户", Txt, "合计"), col("F_OLDcode", "计划单号"), col("F_code", "货品编码"),
                     col("F_name", "货品名称"), col("F_type", "类型"), col("F_spec", "规格"), col("F_unit", "单位"),
                     col("F_yinWG", "订单数量", Sum), col("F_yiWg", "已发数量", Sum), col("F_yiTH", "退货数量", Sum),
                     col("F_weiWg", "待发数量", Sum)};
        d.toneWhen = {"F_weiWg", RowCondition::Compare::AtMost, 0, true, RowTone::RedOnButtonFace};
        d.templates = {"\\Qr\\frXiaoshouDdtotal.frf"};
        d.query = queryOrderExecutionSummary;
        d.shape = ReportShape::LeadingPages;
        c << d;
    }
    {
        ReportDef d;
        d.layoutKey = "xiaoshoudddetail"; d.windowClass = "TfrmXiaoshouDdDetailTj"; d.action = "Action402";
        d.menuEntry = "销售订单执行明细"; d.caption = "销售订单执行明细";
        orderExecution(d);
        d.columns = {col("F_makedate", "制单日期", Txt, "合计"), col("F_oldcode", "计划单号"), col("F_client", "客    户"),
                     col("F_code", "货品编码"), col("F_name", "货品名称"), col("F_type", "类型"), col("F_spec", "规格"),
                     col("F_unit", "计量单位"), col("F_yinWG", "订单数量", Sum), col("F_yiWg", "已发数量", Sum),
                     col("F_yiTh", "退货数量", Sum), col("F_weiWg", "待发数量", Sum)};
        d.sortable = true;
        d.toneWhen = {"F_weiWg", RowCondition::Compare::AtMost, 0, false, RowTone::RedOnButtonFace};
        d.templates = {"\\Qr\\frXiaoshouDdDetail.frf"};
        d.query = queryOrderExecutionDetail;
        d.shape = ReportShape::LeadingPages;
        c << d;
    }
    {
        ReportDef d;
        d.layoutKey = "xiaoshoutotal"; d.windowClass = "TfrmXiaoshouTotalTj"; d.action = "Action403";
        d.menuEntry = "销售出货汇总统计"; d.caption = "销售出货汇总";
        d.filters = {F::Group, F::Dates, F::GoodsCode, F::GoodsName, F::Category, F::Client, F::Depot};
        // Four modes for the Group choice; changing the choice reshapes the grid through
        // ModeShape.
        d.modes = salesSummaryModes();
        // The column set always carries F_client: hidden in goods mode, the grouping column otherwise.
        d.columns = summaryColumns("购货客户");
        // Index 0 prints goods mode; index 1 is used by the client, salesperson and department
        // modes (templateIndex 1).
        d.templates = {"\\Qr\\frXiaoshouOutTotal.frf", "\\Qr\\frXiaoshouOutTotal1.frf"};
        d.dateTextObject = "Memo28";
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
        d.rowRule = RowRule::Condition;
        d.toneWhen = kNegativeAmount;
        d.templates = {"\\Qr\\frXiaoshouOutDetail.frf"};
        d.dateTextObject = "Memo28";
        d.query = querySalesDetail;
        d.shape = ReportShape::KeyPages;
        c << d;
    }
    {
        ReportDef d;
        d.layoutKey = "outchangefx"; d.windowClass = "TfrmSkChangeTotalFx"; d.action = "Action405";
        d.menuEntry = "应收帐款发生汇总"; d.caption = "应收帐款本期发生汇总";
        d.filters = {F::Dates, F::Client, F::ShowZero};
        // Money summed on SQLite carries binary noise: zero is zero at four decimals.
        d.toggle = ResultToggle{F::ShowZero,
                                QStringLiteral("(ROUND(CAST(F_Begin AS NUMERIC), 4) <> 0 or ROUND(CAST(F_Enter AS NUMERIC), 4) <> 0 "
                                               "or ROUND(CAST(F_Out AS NUMERIC), 4) <> 0 or ROUND(CAST(F_End AS NUMERIC), 4) <> 0)")};
        d.columns = {col("f_Unit", "销售客户", Txt, "合 计"), col("F_Begin", "期初应收款", Sum),
                     col("F_Enter", "本期应收", Sum), col("F_Out", "本期收回", Sum), col("F_End", "期末应收款", Sum)};
        // Total format applies to every field containing begin, enter, out or end, which covers
        // all four money columns.
        d.formats = FormatRule::BeginEnterOutEnd;
        d.templates = {"\\Qr\\frSkSuppletotal.frf"};
        d.dateTextObject = "Memo28";
        d.query = queryReceivablesSummary;
        c << d;
    }
    {
        ReportDef d;
        d.layoutKey = "skchangedetailfx1"; d.windowClass = "TfrmSkChangeDetailFx1"; d.action = "Action406";
        d.menuEntry = "应收帐款发生明细"; d.caption = "销售收款发生明细";
        d.filters = {F::Dates, F::Client};
        // reportRefusal checks this before any other filter: a client of only spaces counts as
        // blank, and the message is returned with focus on the client filter.
        d.required = F::Client; d.hasRequired = true; d.requiredMessage = "请输入客户！";
        d.columns = {col("F_makedate", "制单日期"), col("F_goodcode", "单据编号"), col("F_beginPrice", "期初欠款"),
                     col("F_enterPrice", "本期借方", Sum), col("F_outPrice", "本期贷方", Sum), col("F_endPrice", "期末结存")};
        d.formats = FormatRule::BeginEnterOutEnd;
        d.blankAbsentDates = {"F_makedate"};
        d.templates = {"\\Qr\\frSkSuppleDetail.frf"};
        d.dateTextObject = "Memo28";
        // Prints "购货客户：" followed by the trimmed client text in Memo5.
        d.filterTexts = {{"Memo5", "购货客户：", F::Client}};
        d.query = queryReceivablesDetail;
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
        d.shape = ReportShape::LeadingPages;
        c << d;
    }
    {
        ReportDef d;
        d.layoutKey = "suppledetail"; d.windowClass = "TfrmSuppleDetailTj"; d.action = "Action408";
        d.menuEntry = "客户购货明细统计"; d.caption = "客户购货明细统计";
        d.filters = {F::Dates, F::GoodsCode, F::GoodsName, F::Category, F::Client};
        d.columns = ledgerColumns("客户");
        // No footer row, since sums over opening, movement and closing rows would add balances to
        // movements.
        d.footer = false;
        d.rowRule = RowRule::Ledger;
        // Same kind texts and Ledger row rule as the salesperson ledger, so closing, return and
        // separator rows are toned alike.
        d.flagTexts = {kLedgerKinds};
        d.templates = {"\\Qr\\frSuppleDetailTj.frf"};
        d.dateTextObject = "Memo28";
        d.query = queryClientLedger;
        d.shape = ReportShape::LeadingPages;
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
        d.shape = ReportShape::LeadingPages;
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
        d.shape = ReportShape::LeadingPages;
        c << d;
    }
    {
        ReportDef d;
        d.layoutKey = "kpxiaoshoutotaltj"; d.windowClass = "TfrmKPxiaoshouTotalTJ"; d.action = "Action411";
        d.menuEntry = "销售开票汇总统计"; d.caption = "销售开票汇总统计";
        d.filters = {F::Dates, F::KpDates, F::Client, F::GoodsCode, F::GoodsName, F::Salesperson, F::Category,
                     F::KpCode, F::KpType};
        d.looks = {{F::Dates, "交货日期："}, {F::Salesperson, "业 务 员："}};
        d.columns = {col("F_depot", "客    户", Txt, "合    计"), col("F_spec", "经手人"), col("F_enter", "销售数量", Sum),
                     col("F_enterPrice", "销售金额", Sum), col("F_out", "开票数量", Sum), col("F_outPrice", "开票金额", Sum),
                     col("F_end", "未开票数量", Sum), col("F_endprice", "未开票金额", Sum)};
        d.formats = FormatRule::FieldFormats3;
        d.rowRule = RowRule::Condition;
        // A row whose sold quantity rounds below zero, a net return, is shown red on the button
        // face.
        d.toneWhen = {"F_enter", RowCondition::Compare::Below, 0, true, RowTone::RedOnButtonFace};
        d.templates = {"\\Qr\\frKPxiaoshouTotalTJ.frf"};
        d.dateTextObject = "Memo28";
        d.outputDisabledUntilQuery = true;
        d.query = queryInvoicingSummary;
        c << d;
    }
    {
        ReportDef d;
        d.layoutKey = "kpxiaoshoudetailtj"; d.windowClass = "TfrmKPxiaoshouDetailTJ"; d.action = "Action412";
        d.menuEntry = "销售开票明细统计"; d.caption = "销售开票明细统计";
        d.filters = {F::Dates, F::KpDates, F::Client, F::KpCode, F::KpType, F::Salesperson, F::GoodsCode,
                     F::GoodsName, F::Category};
        d.looks = {{F::Dates, "交货日期："}, {F::Salesperson, "业 务 员："}};
        d.columns = {col("F_client", "客户", Txt, "合计"), col("F_Code", "销售单号"), col("m_flag", "单据类型"),
                     col("F_Oldcode", "原始单号"), col("F_makeDate", "开单日期"), col("F_empName", "业务员"),
                     col("F_JHcode", "计划单号"), col("F_KPdate", "开票日期"), col("F_KPtype", "票据类型"),
                     col("F_KPflag", "是否开票"), col("F_KPcode", "票据号码"), col("F_GoodCode", "货品编号"),
                     col("F_GoodName", "货品名称"), col("F_Type", "类型"), col("F_Spec", "规格"), col("F_Unit", "单位"),
                     col("F_Amount", "数量", Sum), col("F_Price", "单价"), col("F_totalPrice", "金额", Sum),
                     col("F_Mem", "备注")};
        d.formats = FormatRule::FieldFormats1;
        d.sortable = true;
        d.sortSkipsMem = true;
        d.rowRule = RowRule::Condition;
        d.toneWhen = kNegativeAmount;
        // Flag texts go on m_flag, the field this query names its document kind by.
        d.flagTexts = {{"m_flag", {{DocFlag::SalesOut, "销售出库"}, {DocFlag::SalesReturn, "销售退货"}}}};
        // A document never invoiced keeps the absent date: no date to show.
        d.blankAbsentDates = {"F_KPdate"};
        d.templates = {"\\Qr\\frKPxiaoshouDetailTJ.frf"};
        d.dateTextObject = "Memo19";
        d.outputDisabledUntilQuery = true;
        d.drillDowns = {{DocKind::SalesOut}, {DocKind::SalesReturn}};
        // Drill-down reads the kind from m_flag instead of the default F_flag, matching the flag
        // texts above.
        d.drillKindField = "m_flag";
        d.query = queryInvoicingDetail;
        d.shape = ReportShape::KeyPages;
        c << d;
    }
    {
        ReportDef d;
        d.layoutKey = "xiaoshoupricefx"; d.windowClass = "TfrmXiaoshouPriceFx"; d.action = "Action501";
        d.menuEntry = "月旬日销售分析"; d.caption = "月旬日货品销售分析";
        d.filters = {F::DateBasis, F::Dates, F::Client, F::Depot, F::GoodsCode, F::Kind, F::Bucket};
        salesAnalysis(d);
        d.columns = {col("F_MakeDate", "制单日期", Txt, "合计"), col("F_amount", "销售数量", Sum),
                     col("F_Sale", "销售额", Sum)};
        d.formats = FormatRule::SaleAmount;
        // Bars are grouped by F_TempDate, the period bucket, with value labels written on each
        // bar; colours are 0xRRGGBB.
        d.chart = ChartDef{"数据显示表格", "数据分析图", "商品销售变化柱状图", "F_TempDate",
                           {{"金额", "F_Sale", 0xFF0000}, {"数量", "F_amount", 0xDBDB00}},
                           "销售额及销售数量", "销售日期", QString(), true};
        d.templates = {"\\Qr\\frXiaoshouPriceFx.frf"};
        d.query = querySalesByPeriod;
        c << d;
    }
    {
        ReportDef d;
        d.layoutKey = "xiaoshougoodfx"; d.windowClass = "TfrmXiaoshouGoodFx"; d.action = "Action502";
        d.menuEntry = "时间段销售分析"; d.caption = "时间段货品销售分析";
        d.filters = {F::DateBasis, F::Dates, F::Client, F::GoodsCode, F::Depot, F::Kind};
        salesAnalysis(d);
        d.columns = {col("F_GoodCode", "货品编号"), col("F_GoodName", "货品名称"), col("F_type", "类型"),
                     col("F_Spec", "规格"), col("F_Unit", "单位"), col("F_Amount", "数量"), col("F_Price", "平均单价"),
                     col("F_TotalPrice", "金额")};
        // One category per goods name; the top title repeats the chart title and bars carry no
        // value labels.
        d.chart = ChartDef{"数据显示表格", "数据分析图", "商品销售变化柱状图", "F_GoodName",
                           {{"金额", "F_TotalPrice", 0x0000FF}, {"数量", "F_Amount", 0x00FF00}},
                           "销售金额及销售数量", "货品名称", "商品销售变化柱状图", false};
        d.templates = {"\\Qr\\frXiaoshouGoodFx.frf"};
        d.query = querySalesOfGoods;
        c << d;
    }
    return c;
}

// Linear search in looks; the first look for the id wins, and null means the window shows the
// filter its shared way.
const FilterLook* lookOf(const ReportDef& d, FilterId id)
{
    for (const FilterLook& l : d.looks)
        if (l.id == id)
            return &l;
    return nullptr;
}

} // namespace

// Falls back to the filter's own label when the window has no look or the look's label is empty,
// so a radio-only look keeps the shared label.
QString ReportDef::label(FilterId id) const
{
    const FilterLook* l = lookOf(*this, id);
    return l && !l->label.isEmpty() ? l->label : QString::fromUtf8(filterInfo(id).label);
}

QString ReportDef::control(FilterId id) const
{
    const FilterLook* l = lookOf(*this, id);
    // Shared control names are ASCII object names, converted with fromLatin1.
    return l && !l->control.isEmpty() ? l->control : QString::fromLatin1(filterInfo(id).control);
}

QStringList ReportDef::items(FilterId id) const
{
    const FilterLook* l = lookOf(*this, id);
    // A look with an empty item list keeps filterChoices, so a look can change the label alone.
    return l && !l->items.isEmpty() ? l->items : filterChoices(id);
}

bool ReportDef::radio(FilterId id) const
{
    const FilterLook* l = lookOf(*this, id);
    // False without a look, so a choice is a drop-down list unless a window says otherwise.
    return l && l->radio;
}

// Null when the report has no modes or an empty mode list.
const ReportMode* ReportDef::mode(const ReportFilter& filter) const
{
    if (!modes || modes->modes.isEmpty())
        return nullptr;
    const int i = filter.choice(modes->choice);
    // An index outside the list, such as -1 for no choice, falls back to the first mode instead of
    // failing.
    return &modes->modes.at(i >= 0 && i < modes->modes.size() ? i : 0);
}

bool ReportDef::showsEveryRow(const ReportFilter& filter) const
{
    // With no toggle every row shows; otherwise a ticked box shows all rows and an unticked one
    // narrows them.
    return !toggle || filter.ticked(toggle->filter);
}

const QList<ReportDef>& reportCatalogue()
{
    // Built on first call; the C++ rule for function-local statics runs this once even with
    // concurrent first calls. Pointers returned by the finders below stay valid for the program's
    // life.
    static const QList<ReportDef> catalogue = buildCatalogue();
    return catalogue;
}

const ReportDef* findReport(const QString& key)
{
    // The key is trimmed and compared case-insensitively, so " OutXiaoshouDdCx" finds
    // outxiaoshouddcx; the first match in menu order wins.
    for (const ReportDef& d : reportCatalogue())
        if (d.layoutKey.compare(key.trimmed(), Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

const ReportDef* findReportByAction(const QString& action)
{
    // Exact, case-sensitive match against the action name.
    for (const ReportDef& d : reportCatalogue())
        if (d.action == action)
            return &d;
    return nullptr;
}

QString reportRefusal(const ReportDef& def, const ReportFilter& filter, FilterId* focus)
{
    // The required filter is checked before per-filter texts, so its own message wins over any
    // text problem.
    if (def.hasRequired && filter.text(def.required).trimmed().isEmpty()) {
        if (focus)
            *focus = def.required;
        return def.requiredMessage;
    }
    for (FilterId id : def.filters) {
        QString caption = def.label(id);
        // Strips spaces, the full-width colon (U+FF1A) and the ASCII colon, so "业 务 员：" reaches
        // filterTextProblem as "业务员".
        caption.remove(QLatin1Char(' ')).remove(QChar(0xFF1A)).remove(QLatin1Char(':'));
        // The first filter in panel order with a problem is reported and focused; later ones are
        // not checked.
        if (const QString why = filterTextProblem(id, filter.text(id), caption); !why.isEmpty()) {
            if (focus)
                *focus = id;
            return why;
        }
    }
    return QString();
}

bool prepareReport(Database& db, const ReportDef& def, const ReportFilter& filter, ReportStatement* out, QString* error)
{
    // Focus is not asked for here; a window wanting it calls reportRefusal itself first.
    const QString refusal = reportRefusal(def, filter);
    if (!refusal.isEmpty()) {
        if (error)
            *error = refusal;
        return false;
    }
    // The query runs its work-table statements on db and fills *out with the result statement and
    // what the shape reads.
    return def.query(db, filter, out, error);
}

GridQueryOptions reportReading(const ReportDef& def, const ReportStatement& st)
{
    GridQueryOptions o;
    // Each shape copies only the ReportStatement parts it pages by; OnePass takes none.
    switch (def.shape) {
    case ReportShape::KeyPages:
        o.keys = st.keys;
        break;
    case ReportShape::LeadingPages:
        o.leading = st.leading;
        o.range = st.range;
        break;
    case ReportShape::OnePass:
        break;
    }
    // Computed once whenever neither key paging nor leading-key paging is set. So a KeyPages
    // statement that gave no keys also falls back to one pass.
    o.materialize = o.keys.isEmpty() && !o.byLeadingKey();
    return o;
}

Sql toggledStatement(const ReportDef& def, const ReportFilter& filter, const Sql& statement)
{
    // Returned unchanged, with its own bound values, when every row shows.
    if (def.showsEveryRow(filter))
        return statement;
    // As the grid filters a result it keeps: the statement's rows in its order, those that meet the
    // condition.
    Sql s(QStringLiteral("SELECT * FROM (") + statement.text() + QStringLiteral(") AS r WHERE (") + def.toggle->condition
          + QStringLiteral(")"));
    // The wrapper adds no placeholders, so rebinding the statement's values in their order keeps
    // each one matched to its placeholder.
    for (const QVariant& v : statement.values())
        s.bind(SqlValue::raw(v));
    return s;
}

bool runReport(Database& db, const ReportDef& def, const ReportFilter& filter, ReportRows* out, QString* error)
{
    ReportStatement st;
    // The toggle narrows the statement that prepareReport produced, and st.fields goes to runRows
    // with it. A refusal or a failed query stops here, with the message in *error.
    return prepareReport(db, def, filter, &st, error)
        && runRows(db, toggledStatement(def, filter, st.sql), st.fields, out, error);
}
