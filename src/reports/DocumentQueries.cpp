// The document queries: order, sales-out/return and receipt headers of a period.

#include "ReportQueries.h"

#include "Database.h"
#include "DocumentKinds.h"

namespace {
using FK = FieldKind;
}

bool queryOrderList(Database& db, const ReportFilter& f, ReportStatement* out, QString* error)
{
    static const QList<ReportField> fields = {
        {"F_checkFlag", FK::Bool}, {"F_OldCode", FK::Text}, {"F_Code", FK::Text}, {"F_MakeDate", FK::Date},
        {"F_client", FK::Text}, {"F_depot", FK::Text}, {"F_date", FK::Date}, {"F_totalPrice", FK::Money},
        {"F_flag", FK::Int}};
    // Every header of ddDepotM, whatever its flag.
    Sql q("select F_CheckFlag, F_OldCode, F_Code, F_MakeDate, F_Client, F_Depot, F_date, F_TotalPrice, F_Flag "
          "from ddDepotM where 1 = 1");
    addPeriod(q, QStringLiteral("F_MakeDate"), f);
    addTextFilter(q, QStringLiteral("F_OldCode"), f.oldCode, Match::Contains);
    addTextFilter(q, QStringLiteral("F_Client"), f.client, Match::Contains);
    addTextFilter(q, QStringLiteral("F_Depot"), f.depot, Match::Prefix);
    addTextFilter(q, QStringLiteral("F_EmpName"), f.salesperson, Match::Prefix);
    addChoice(q, QStringLiteral("F_CheckFlag"), f.checked);
    q.add(QStringLiteral(" order by F_Code"));
    out->keys = {QStringLiteral("F_Code")}; // unique: read by pages in code order
    return statement(q, fields, out);
}

bool querySalesDocumentList(Database& db, const ReportFilter& f, ReportStatement* out, QString* error)
{
    static const QList<ReportField> fields = {
        {"F_checkFlag", FK::Bool}, {"F_OLDcode", FK::Text}, {"F_code", FK::Text}, {"F_makeDate", FK::Date},
        {"F_Client", FK::Text}, {"F_depot", FK::Text}, {"F_date", FK::Date}, {"F_totalprice", FK::Money},
        {"F_flag", FK::Int}, {"F_KPtype", FK::Text}, {"F_KPdate", FK::Date}, {"F_KPcode", FK::Text},
        {"F_KPflag", FK::Bool}};
    Sql q(QStringLiteral("select F_CheckFlag, F_OldCode, F_Code, F_MakeDate, F_Client, F_Depot, F_date, ")
          + net(QStringLiteral("F_TotalPrice"), QStringLiteral("depotM"))
          + QStringLiteral(" as F_totalprice, F_Flag, F_KPtype, F_KPdate, F_KPcode, F_KPflag from depotM where ")
          + SalesDocumentCondition(QStringLiteral("depotM")));
    // A document is listed only when one of its lines has a goods code, name and category (none of
    // them NULL) matching the goods filters, blank filters matching any; so a document without lines
    // is never listed. The goods code is a prefix here. A blank filter is "is not null" (what a
    // LIKE '%' tests, without a LIKE per line), and EXISTS lets each header probe its own lines
    // through the line index.
    Sql lines(QStringLiteral(" and exists (select 1 from depotD d where d.F_Code = depotM.F_Code"));
    auto goods = [&lines](const char* column, const QString& value, const QString& pattern) {
        if (value.trimmed().isEmpty())
            lines.add(QStringLiteral(" and d.%1 is not null").arg(QLatin1String(column)));
        else
            lines.add(QStringLiteral(" and d.%1 like ?").arg(QLatin1String(column)) + Sql::LikeEscape, pattern);
    };
    goods("F_GoodCode", f.goodsCode, Sql::likeLiteral(f.goodsCode.trimmed()) + QLatin1Char('%'));
    goods("F_GoodName", f.goodsName, QLatin1Char('%') + Sql::likeLiteral(f.goodsName.trimmed()) + QLatin1Char('%'));
    goods("F_Type", f.category, Sql::likeLiteral(f.category.trimmed()) + QLatin1Char('%'));
    lines.add(QStringLiteral(")"));
    q.add(lines);
    addPeriod(q, QStringLiteral("F_MakeDate"), f);
    // The invoice-date range: a document without an invoice date passes it whatever is ticked; one
    // not invoiced carries 1900-08-14 and so drops out once the from-bound is ticked.
    q.add(QStringLiteral(" and (F_KPdate is null or (F_KPdate >= ? and F_KPdate <= ?))"),
          {ReportDates::from(f.kpFromTicked, f.kpFrom), ReportDates::to(f.kpToTicked, f.kpTo)});
    if (f.kind == ReportFilter::Kind::Out)
        q.add(QStringLiteral(" and F_Flag = %1").arg(DocFlag::SalesOut));
    else if (f.kind == ReportFilter::Kind::Return)
        q.add(QStringLiteral(" and F_Flag = %1").arg(DocFlag::SalesReturn));
    addTextFilter(q, QStringLiteral("F_OldCode"), f.oldCode, Match::Prefix);
    addTextFilter(q, QStringLiteral("F_Client"), f.client, Match::Prefix);
    addTextFilter(q, QStringLiteral("F_Depot"), f.depot, Match::Prefix);
    addTextFilter(q, QStringLiteral("F_EmpName"), f.salesperson, Match::Prefix);
    addTextFilter(q, QStringLiteral("F_KPtype"), f.kpType, Match::Prefix);
    addTextFilter(q, QStringLiteral("F_KPcode"), f.kpCode, Match::Prefix);
    addChoice(q, QStringLiteral("F_CheckFlag"), f.checked);
    addChoice(q, QStringLiteral("F_KPflag"), f.invoiced);
    q.add(QStringLiteral(" order by F_Code"));
    out->keys = {QStringLiteral("F_Code")}; // unique: read by pages in code order
    return statement(q, fields, out);
}

bool queryReceiptList(Database& db, const ReportFilter& f, ReportStatement* out, QString* error)
{
    static const QList<ReportField> fields = {
        {"F_checkFlag", FK::Bool}, {"F_code", FK::Text}, {"F_makeDate", FK::Date}, {"F_client", FK::Text},
        {"F_account", FK::Text}, {"F_date", FK::Date}, {"F_totalprice", FK::Money}, {"F_flag", FK::Int}};
    // Receipts only: prepayments share the table.
    Sql q(QStringLiteral("select F_CheckFlag, F_Code, F_MakeDate, F_Client, F_Account, F_date, F_TotalPrice, F_Flag "
                         "from cashPayM where F_Flag = %1").arg(DocFlag::Receipt));
    addPeriod(q, QStringLiteral("F_MakeDate"), f);
    addTextFilter(q, QStringLiteral("F_Client"), f.client, Match::Contains);
    addTextFilter(q, QStringLiteral("F_Account"), f.account, Match::Prefix);
    addChoice(q, QStringLiteral("F_CheckFlag"), f.checked);
    q.add(QStringLiteral(" order by F_Code"));
    out->keys = {QStringLiteral("F_Code")}; // unique: read by pages in code order
    return statement(q, fields, out);
}
