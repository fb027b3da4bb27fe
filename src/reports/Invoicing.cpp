// Invoicing: how much of the sales (sales out and returns, net) has been invoiced, per client and
// salesperson, and the lines of the documents with their invoice data. A document carries its
// invoice in its header: F_KPflag 1 when invoiced, the kind, date and number beside it.

#include "ReportQueries.h"

#include "Database.h"
#include "Dialect.h"
#include "DocumentKinds.h"

namespace {

using FK = FieldKind;

// The lines of the sales out and returns made in the period whose invoice date passes the invoice
// period. A document without an invoice date passes every invoice period; one not invoiced carries
// the absent date 1900-08-14 and so drops out, from the sold figures too, once the from-bound is
// ticked.
Sql invoicedLines(const QString& select, const ReportFilter& f)
{
    Sql q(select + QStringLiteral(" from depotD d join depotM m on d.F_Code = m.F_Code where ")
          + SalesDocumentCondition(QStringLiteral("m")));
    addPeriod(q, QStringLiteral("m.F_MakeDate"), f);
    q.add(QStringLiteral(" and (m.F_KPdate is null or (m.F_KPdate >= ? and m.F_KPdate <= ?))"),
          {ReportDates::from(f.kpFromTicked, f.kpFrom), ReportDates::to(f.kpToTicked, f.kpTo)});
    return q;
}

} // namespace

bool queryInvoicingSummary(Database& db, const ReportFilter& f, ReportStatement* out, QString*)
{
    const Dialect& dl = db.dialect();
    // Summed twice. First the lines as the engine sums them fastest (see Dialect): per document, or
    // per client, salesperson and invoice flag as stored, letter case and all, so that the case-free
    // keys below are made for those few sums rather than for every line. Then without regard to
    // case, per client and within a client per salesperson.
    const bool perDocument = dl.sumsLinesPerDocumentFirst();
    Sql q(QStringLiteral("select ") + dl.groupSpelling(QStringLiteral("COALESCE(h.c, '')"))
          + QStringLiteral(" as F_depot, '' as F_goodcode, '' as F_goodname, ") + dl.groupSpelling(QStringLiteral("COALESCE(h.e, '')"))
          + QStringLiteral(" as F_spec, SUM(h.q) as F_enter, SUM(h.a) as F_enterPrice, "
                           "SUM(case when h.k = 1 then h.q else 0 end) as F_out, "
                           "SUM(case when h.k = 1 then h.a else 0 end) as F_outPrice, "
                           "SUM(case when h.k = 1 then 0 else h.q end) as F_end, "
                           "SUM(case when h.k = 1 then 0 else h.a end) as F_endPrice from ("));
    const QString client = perDocument ? QStringLiteral("m.F_Client") : dl.textKey(QStringLiteral("m.F_Client"));
    const QString salesperson = perDocument ? QStringLiteral("m.F_EmpName") : dl.textKey(QStringLiteral("m.F_EmpName"));
    Sql lines = invoicedLines(QStringLiteral("select ") + client + QStringLiteral(" as c, ") + salesperson
                                  + QStringLiteral(" as e, m.F_KPflag as k, SUM(") + net(QStringLiteral("d.F_Amount"))
                                  + QStringLiteral(") as q, SUM(") + net(QStringLiteral("d.F_TotalPrice")) + QStringLiteral(") as a"),
                              f);
    addTextFilter(lines, QStringLiteral("m.F_Client"), f.client, Match::Contains);
    addTextFilter(lines, QStringLiteral("d.F_GoodCode"), f.goodsCode, Match::Prefix);
    addUntrimmedFilter(lines, QStringLiteral("d.F_GoodName"), f.goodsName, Match::Contains);
    addTextFilter(lines, QStringLiteral("m.F_EmpName"), f.salesperson, Match::Prefix);
    addTextFilter(lines, QStringLiteral("d.F_Type"), f.category, Match::Prefix);
    addTextFilter(lines, QStringLiteral("m.F_KPcode"), f.kpCode, Match::Contains);
    addTextFilter(lines, QStringLiteral("m.F_KPtype"), f.kpType, Match::Prefix);
    // Per document: the header's other columns depend on its key.
    lines.add(QStringLiteral(" group by ")
              + (perDocument ? QStringLiteral("m.F_ID") : client + QStringLiteral(", ") + salesperson + QStringLiteral(", m.F_KPflag")));
    q.add(lines);
    // A missing client or salesperson groups with a blank one: the grid shows them alike. By
    // client, and within a client by salesperson.
    const QString keys = dl.caseFreeKey(QStringLiteral("COALESCE(h.c, '')")) + QStringLiteral(", ")
        + dl.caseFreeKey(QStringLiteral("COALESCE(h.e, '')"));
    q.add(QStringLiteral(") h group by ") + keys + QStringLiteral(" order by ") + keys);
    static const QList<ReportField> fields = {
        {"F_depot", FK::Text}, {"F_goodcode", FK::Text}, {"F_goodname", FK::Text}, {"F_spec", FK::Text},
        {"F_enter", FK::Qty},  {"F_enterPrice", FK::Money}, {"F_out", FK::Qty},  {"F_outPrice", FK::Money},
        {"F_end", FK::Qty},    {"F_endPrice", FK::Money}};
    return statement(q, fields, out);
}

bool queryInvoicingDetail(Database&, const ReportFilter& f, ReportStatement* out, QString*)
{
    Sql q = invoicedLines(QStringLiteral("select d.F_ID, d.F_Code, d.F_GoodCode, d.F_GoodName, d.F_Type, d.F_Spec, "
                                         "d.F_Unit, d.F_Price, ")
                              + net(QStringLiteral("d.F_Amount")) + QStringLiteral(" as F_Amount, ")
                              + net(QStringLiteral("d.F_TotalPrice"))
                              + QStringLiteral(" as F_totalPrice, m.F_MakeDate, m.F_Client, m.F_OldCode, d.F_Mem, "
                                               "m.F_Depot, m.F_Flag as m_flag, d.F_JHcode, m.F_EmpName, m.F_KPdate, "
                                               "m.F_KPtype, m.F_KPflag, m.F_date, m.F_KPcode"),
                          f);
    addTextFilter(q, QStringLiteral("m.F_Client"), f.client, Match::Contains);
    addTextFilter(q, QStringLiteral("m.F_KPcode"), f.kpCode, Match::Contains);
    addTextFilter(q, QStringLiteral("m.F_KPtype"), f.kpType, Match::Prefix);
    addTextFilter(q, QStringLiteral("m.F_EmpName"), f.salesperson, Match::Prefix);
    addTextFilter(q, QStringLiteral("d.F_GoodCode"), f.goodsCode, Match::Prefix);
    addUntrimmedFilter(q, QStringLiteral("d.F_GoodName"), f.goodsName, Match::Contains);
    addTextFilter(q, QStringLiteral("d.F_Type"), f.category, Match::Prefix);
    // By document; the line id keeps the lines of one document in the order they were written. Read
    // by pages in that order, after the last line's code and id.
    q.add(QStringLiteral(" order by d.F_Code, d.F_ID"));
    out->keys = {QStringLiteral("F_Code"), QStringLiteral("F_ID")};
    static const QList<ReportField> fields = {
        {"F_ID", FK::Int},        {"F_Code", FK::Text},      {"F_GoodCode", FK::Text},  {"F_GoodName", FK::Text},
        {"F_Type", FK::Text},     {"F_Spec", FK::Text},      {"F_Unit", FK::Text},      {"F_Price", FK::Money},
        {"F_Amount", FK::Qty},    {"F_totalPrice", FK::Money}, {"F_makeDate", FK::Date}, {"F_client", FK::Text},
        {"F_Oldcode", FK::Text},  {"F_Mem", FK::Text},       {"F_depot", FK::Text},     {"m_flag", FK::Int},
        {"F_JHcode", FK::Text},   {"F_empName", FK::Text},   {"F_KPdate", FK::Date},    {"F_KPtype", FK::Text},
        {"F_KPflag", FK::Bool},   {"F_date", FK::Date},      {"F_KPcode", FK::Text}};
    return statement(q, fields, out);
}
