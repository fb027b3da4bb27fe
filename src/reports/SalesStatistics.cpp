// The sales statistics: summaries and details of sales out and returns, net of returns, and the
// per-goods ledgers of a client or a salesperson.

#include "ReportQueries.h"

#include "Database.h"
#include "Dialect.h"
#include "DocumentKinds.h"
#include "GoodsMonthTotals.h"

#include <QSqlQuery>
#include <functional>

namespace {

using FK = FieldKind;

// "from depotD d join depotM m … where <sales out or return> and <period>". The join is inner: a
// line without its header has no kind and never counts.
Sql salesLines(const QString& select, const ReportFilter& f)
{
    Sql q(select + QStringLiteral(" from depotD d join depotM m on d.F_Code = m.F_Code where ")
          + SalesDocumentCondition(QStringLiteral("m")));
    addPeriod(q, QStringLiteral("m.F_MakeDate"), f);
    return q;
}

// The goods filters every statistics window has: code exact, name contains, category prefix.
void addGoodsFilters(Sql& q, const ReportFilter& f, bool untrimmedName = false)
{
    addTextFilter(q, QStringLiteral("d.F_GoodCode"), f.goodsCode, Match::Exact);
    if (untrimmedName)
        addUntrimmedFilter(q, QStringLiteral("d.F_GoodName"), f.goodsName, Match::Contains);
    else
        addTextFilter(q, QStringLiteral("d.F_GoodName"), f.goodsName, Match::Contains);
    addTextFilter(q, QStringLiteral("d.F_Type"), f.category, Match::Prefix);
}

const QList<ReportField> kGoodsFields = {{"F_GoodCode", FK::Text}, {"F_GoodName", FK::Text}, {"F_Type", FK::Text},
                                         {"F_Spec", FK::Text}, {"F_Unit", FK::Text}};

// What a summary groups by: a header column (or none) and, optionally, the goods; with the filters
// on the header that its window has.
struct SummarySpec
{
    QString headerColumn; // "m.F_Client"; empty: none
    QString headerField;  // the result's name of it
    bool byGoods = false;
    bool untrimmedName = false; // the goods name filter as typed
    void (*headerFilter)(Sql& q, const ReportFilter& f) = nullptr;
};

// The summary's statement, grouped without regard to letter case as the columns compare ("Acme" and
// "ACME" are one client), each group showing one spelling. Where the engine groups text fastest
// with its case (PostgreSQL: plain text), grouped twice: by the exact spellings, then those rows
// without regard to case. A missing text (a document without a handler) sorts first on both
// engines. `lines` adds a condition on the lines read (a page's header values), if any.
Sql summarySql(const Dialect& dl, const ReportFilter& f, const SummarySpec& spec, QList<ReportField>* fieldsOut,
               const std::function<void(Sql&)>& lines)
{
    const bool twice = !dl.textKeyIsCaseFree();
    QStringList columns;
    QList<ReportField> fields;
    if (!spec.headerColumn.isEmpty()) {
        columns << spec.headerColumn;
        fields << ReportField{spec.headerField, FK::Text};
    }
    if (spec.byGoods) {
        for (const ReportField& g : kGoodsFields)
            columns << QStringLiteral("d.") + g.name;
        fields << kGoodsFields;
    }
    QStringList inner, innerKeys, outer, outerKeys, order;
    for (int i = 0; i < columns.size(); ++i) {
        const QString& name = fields[i].name;
        const QString grouped = twice ? QStringLiteral("g.") + name : columns[i];
        inner << dl.groupSpelling(columns[i]) + QStringLiteral(" as ") + name;
        innerKeys << dl.textKey(columns[i]);
        outer << dl.groupSpelling(grouped) + QStringLiteral(" as ") + name;
        outerKeys << dl.caseFreeKey(grouped);
        // Ordered on the groups' own keys, which a one-pass grouping has already sorted.
        order << (twice ? dl.caseFreeKey(grouped) : dl.textKey(columns[i])) + QStringLiteral(" nulls first");
    }
    // Net quantity, average price (net amount over net quantity, a net quantity of 0 counting as 1)
    // and net amount; or the net amount alone.
    const QString qty = twice ? QStringLiteral("g.q") : net(QStringLiteral("d.F_Amount"));
    const QString amount = twice ? QStringLiteral("g.a") : net(QStringLiteral("d.F_TotalPrice"));
    const QString figures = spec.byGoods ? QStringLiteral("SUM(%1) as F_Amount, SUM(%2)/(case when SUM(%1) = 0 then 1 "
                                                          "else SUM(%1) end) as F_Price, SUM(%2) as F_TotalPrice")
                                               .arg(qty, amount)
                                         : QStringLiteral("SUM(%1) as F_TotalPrice").arg(amount);
    if (spec.byGoods)
        fields << ReportField{"F_Amount", FK::Qty} << ReportField{"F_Price", FK::Money}
               << ReportField{"F_TotalPrice", FK::Money};
    else
        fields << ReportField{"F_TotalPrice", FK::Money};
    const QString innerFigures = twice ? QStringLiteral("SUM(%1) as q, SUM(%2) as a")
                                             .arg(net(QStringLiteral("d.F_Amount")), net(QStringLiteral("d.F_TotalPrice")))
                                       : figures;
    Sql grouped = salesLines(QStringLiteral("select ") + (twice ? inner : outer).join(QStringLiteral(", "))
                                 + QStringLiteral(", ") + innerFigures,
                             f);
    addGoodsFilters(grouped, f, spec.untrimmedName);
    if (spec.headerFilter)
        spec.headerFilter(grouped, f);
    if (lines)
        lines(grouped);
    grouped.add(QStringLiteral(" group by ") + innerKeys.join(QStringLiteral(", ")));
    Sql q;
    if (twice) {
        q.add(QStringLiteral("select ") + outer.join(QStringLiteral(", ")) + QStringLiteral(", ") + figures
              + QStringLiteral(" from ("));
        q.add(grouped);
        q.add(QStringLiteral(") g group by ") + outerKeys.join(QStringLiteral(", ")));
    } else {
        q = grouped;
    }
    q.add(QStringLiteral(" order by ") + order.join(QStringLiteral(", ")));
    if (fieldsOut)
        *fieldsOut = fields;
    return q;
}

// A summary's statement. Grouped by a header column and the goods, the result is large (a row per
// client and goods): it is then also read a page of header values at a time, each page computed
// from the documents of those values alone (ReportShape::LeadingPages), found through the header
// column's index.
bool summary(Database& db, const ReportFilter& f, const SummarySpec& spec, ReportStatement* out)
{
    const Dialect& dl = db.dialect();
    QList<ReportField> fields;
    const Sql q = summarySql(dl, f, spec, &fields, {});
    if (!spec.headerColumn.isEmpty() && spec.byGoods) {
        // The header values as the result orders its first column: case-free, each once.
        const QString key = dl.caseFreeKey(spec.headerColumn);
        Sql leading(QStringLiteral("select distinct ") + key + QStringLiteral(" from depotM m where ")
                    + SalesDocumentCondition(QStringLiteral("m")));
        addPeriod(leading, QStringLiteral("m.F_MakeDate"), f);
        if (spec.headerFilter)
            spec.headerFilter(leading, f);
        out->leading = leading;
        const Dialect* d = &dl;
        out->range = [d, f, spec, key](const QVariant& first, const QVariant& last) {
            return summarySql(*d, f, spec, nullptr, [&](Sql& lines) { addLeadingRange(lines, key, first, last); });
        };
    }
    return statement(q, fields, out);
}

void clientAndDepotContain(Sql& q, const ReportFilter& f)
{
    addTextFilter(q, QStringLiteral("m.F_Client"), f.client, Match::Contains);
    addTextFilter(q, QStringLiteral("m.F_Depot"), f.depot, Match::Contains);
}

void clientContains(Sql& q, const ReportFilter& f)
{
    addTextFilter(q, QStringLiteral("m.F_Client"), f.client, Match::Contains);
}

void salespersonStarts(Sql& q, const ReportFilter& f)
{
    addTextFilter(q, QStringLiteral("m.F_EmpName"), f.salesperson, Match::Prefix);
}

} // namespace

bool runRows(Database& db, const Sql& sql, const QList<ReportField>& fields, ReportRows* out, QString* error)
{
    QSqlQuery q(db.db());
    // Read to the end before anything else runs on the connection.
    if (!db.query(sql, q, true)) {
        if (error)
            *error = db.lastError();
        return false;
    }
    return readRows(q, fields, out, error);
}

bool querySalesSummary(Database& db, const ReportFilter& f, ReportStatement* out, QString*)
{
    // Goods, client, salesperson, department: the client and the department contain the typed text;
    // the goods filters apply in every mode.
    switch (f.group) {
    case ReportFilter::Group::Goods:
        // The whole months from the sales totals per month, which know no client or department.
        if (f.client.trimmed().isEmpty() && f.depot.trimmed().isEmpty()) {
            GoodsMonthTotals spec;
            for (const ReportField& g : kGoodsFields)
                spec.names << g.name;
            spec.filters = [&f](Sql& q, const QString& alias) {
                addTextFilter(q, alias + QStringLiteral("F_GoodCode"), f.goodsCode, Match::Exact);
                addTextFilter(q, alias + QStringLiteral("F_GoodName"), f.goodsName, Match::Contains);
                addTextFilter(q, alias + QStringLiteral("F_Type"), f.category, Match::Prefix);
            };
            spec.nullsFirst = true;
            Sql q;
            if (goodsFromMonthTotals(db, f, spec, &q))
                return statement(q, kGoodsFields + QList<ReportField>{{"F_Amount", FK::Qty}, {"F_Price", FK::Money},
                                                                      {"F_TotalPrice", FK::Money}},
                                 out);
        }
        return summary(db, f, {QString(), QString(), true, false, clientAndDepotContain}, out);
    case ReportFilter::Group::Client:
        return summary(db, f, {QStringLiteral("m.F_Client"), QStringLiteral("F_client"), false, false, clientAndDepotContain}, out);
    case ReportFilter::Group::Salesperson:
        return summary(db, f, {QStringLiteral("m.F_EmpName"), QStringLiteral("F_empname"), false, false, clientAndDepotContain}, out);
    case ReportFilter::Group::Depot:
        return summary(db, f, {QStringLiteral("m.F_Depot"), QStringLiteral("F_depot"), false, false, clientAndDepotContain}, out);
    }
    return false;
}

bool queryClientSummary(Database& db, const ReportFilter& f, ReportStatement* out, QString*)
{
    return summary(db, f, {QStringLiteral("m.F_Client"), QStringLiteral("F_client"), true, true, clientContains}, out);
}

bool querySalespersonSummary(Database& db, const ReportFilter& f, ReportStatement* out, QString*)
{
    // The salesperson comes under the column name F_client.
    return summary(db, f, {QStringLiteral("m.F_EmpName"), QStringLiteral("F_client"), true, false, salespersonStarts}, out);
}

bool querySalesDetail(Database& db, const ReportFilter& f, ReportStatement* out, QString* error)
{
    static const QList<ReportField> fields = {
        {"F_ID", FK::Int}, {"F_Code", FK::Text}, {"F_GoodCode", FK::Text}, {"F_GoodName", FK::Text},
        {"F_Type", FK::Text}, {"F_Spec", FK::Text}, {"F_Unit", FK::Text}, {"F_Price", FK::Money},
        {"F_rate", FK::Qty}, {"F_Amount", FK::Qty}, {"F_totalPrice", FK::Money}, {"F_makeDate", FK::Date},
        {"F_client", FK::Text}, {"F_Oldcode", FK::Text}, {"F_Mem", FK::Text}};
    Sql q = salesLines(QStringLiteral("select d.F_ID, d.F_Code, d.F_GoodCode, d.F_GoodName, d.F_Type, d.F_Spec, "
                                      "d.F_Unit, d.F_Price, d.F_Rate, ")
                           + net(QStringLiteral("d.F_Amount")) + QStringLiteral(" as F_Amount, ")
                           + net(QStringLiteral("d.F_TotalPrice"))
                           + QStringLiteral(" as F_totalPrice, m.F_MakeDate, m.F_Client, m.F_OldCode, d.F_Mem"),
                       f);
    addTextFilter(q, QStringLiteral("m.F_Client"), f.client, Match::Contains);
    addUntrimmedFilter(q, QStringLiteral("m.F_Depot"), f.depot, Match::Prefix);
    addTextFilter(q, QStringLiteral("m.F_OldCode"), f.oldCode, Match::Contains);
    addTextFilter(q, QStringLiteral("m.F_EmpName"), f.salesperson, Match::Prefix);
    addGoodsFilters(q, f);
    // By document; the line id keeps the lines of one document in the order they were written. Read
    // by pages in that order, after the last line's code and id.
    q.add(QStringLiteral(" order by d.F_Code, d.F_ID"));
    out->keys = {QStringLiteral("F_Code"), QStringLiteral("F_ID")};
    return statement(q, fields, out);
}

namespace {

// The ledger of one party column (the client, or the salesperson): per goods an opening row, the
// movements of the period per document, date, kind, unit price and party, a closing row and a
// separator row, in tempBill (the connection's own). Set-based: the opening and the movements are
// summed while they are read, and the closing quantity is the opening plus the movements, rather
// than one raw row per line summed afterwards. The rows are the same.
bool ledger(Database& db, const ReportFilter& f, const QString& party, bool partyPrefix, const QString& partyValue,
            ReportStatement* out, QString* error)
{
    auto fail = [&]() {
        if (error)
            *error = db.lastError();
        return false;
    };
    auto filters = [&](Sql& q) {
        addGoodsFilters(q, f);
        addTextFilter(q, party, partyValue, partyPrefix ? Match::Prefix : Match::Contains);
    };
    const QDate from = ReportDates::from(f.fromTicked, f.from);
    const QDate to = ReportDates::to(f.toTicked, f.to);
    const QString head = QStringLiteral("insert into tempBill(F_goodCode, F_Code, F_makeDate, F_type, F_amount, "
                                        "F_price, F_totalPrice, F_flag, F_client) ");
    const QString lines = QStringLiteral(" from depotD d join depotM m on d.F_Code = m.F_Code where ")
        + SalesDocumentCondition(QStringLiteral("m"));
    const QString qty = net(QStringLiteral("d.F_Amount"));
    // The goods are grouped without regard to letter case, as the columns compare them, so that the
    // opening, the movements and the closing of one goods meet; the document codes and the party
    // group faster as plain text on PostgreSQL (one document has one of each).
    const Dialect& dl = db.dialect();
    const QString goods = dl.caseFreeKey(QStringLiteral("d.F_GoodCode"));
    const QString goodsSpelling = dl.groupSpelling(QStringLiteral("d.F_GoodCode"));

    if (!db.exec(Sql("delete from tempBill")))
        return fail();
    // Opening: every goods with a matching line made before the period or within it (so every goods
    // of the ledger has one, 0 when nothing was sold before). With the from-date open nothing lies
    // before the period: the openings are zeros for the goods that moved, written after the movements.
    const bool openStart = !(f.fromTicked && f.from.isValid());
    if (!openStart) {
        Sql q(head + QStringLiteral("select ") + goodsSpelling
                  + QStringLiteral(", '', '1900-08-14', -100, SUM(case when m.F_MakeDate < ? then ")
                  + qty + QStringLiteral(" else 0 end), 0, 0, 1, ''") + lines,
              {from});
        q.add(QStringLiteral(" and (m.F_MakeDate < ? or m.F_MakeDate <= ?)"), {from, to});
        filters(q);
        q.add(QStringLiteral(" group by ") + goods);
        if (!db.exec(q))
            return fail();
    }
    // Movements. The unit price is the line amount over its quantity (0 counting as 1), unsigned,
    // rounded to the four decimals money keeps so that equal prices group alike on both engines.
    {
        const QString price = QStringLiteral("ROUND(CAST(d.F_TotalPrice / (case when d.F_Amount = 0 then 1 else "
                                             "d.F_Amount end) AS NUMERIC), 4)");
        Sql q(head + QStringLiteral("select ") + goodsSpelling + QStringLiteral(", ")
              + dl.textKey(QStringLiteral("d.F_Code")) + QStringLiteral(", m.F_MakeDate, m.F_Flag, SUM(") + qty
              + QStringLiteral("), ") + price + QStringLiteral(", SUM(") + net(QStringLiteral("d.F_TotalPrice"))
              + QStringLiteral("), 1, ") + dl.textKey(party) + lines);
        addPeriod(q, QStringLiteral("m.F_MakeDate"), f);
        filters(q);
        q.add(QStringLiteral(" group by ") + goods + QStringLiteral(", ")
              + dl.textKey(QStringLiteral("d.F_Code")) + QStringLiteral(", m.F_MakeDate, m.F_Flag, ") + price
              + QStringLiteral(", ") + dl.textKey(party));
        if (!db.exec(q))
            return fail();
    }
    // One opening row per goods: every later row shows its spelling.
    const QString billGoods = QStringLiteral(" from tempBill group by ") + dl.caseFreeKey(QStringLiteral("F_goodCode"));
    if (openStart && !db.exec(Sql(head + QStringLiteral("select ") + dl.groupSpelling(QStringLiteral("F_goodCode"))
                                  + QStringLiteral(", '', '1900-08-14', -100, 0, 0, 0, 1, ''") + billGoods)))
        return fail();
    // Closing: everything made up to the period's end. With the period in order that is the opening
    // plus the movements, summed from the rows just written; a period that ends before it starts
    // reads the lines again.
    if (from <= to) {
        if (!db.exec(Sql(head + QStringLiteral("select ") + dl.groupSpelling(QStringLiteral("F_goodCode"))
                         + QStringLiteral(", '', '3000-08-14', 100, SUM(F_amount), 0, 0, 1, ''") + billGoods)))
            return fail();
    } else {
        Sql q(head + QStringLiteral("select g.F_goodCode, '', '3000-08-14', 100, COALESCE(s.q, 0), 0, 0, 1, '' "
                                    "from tempBill g left join (select d.F_GoodCode as c, SUM(")
              + qty + QStringLiteral(") as q") + lines);
        q.add(QStringLiteral(" and m.F_MakeDate <= ?"), to);
        filters(q);
        q.add(QStringLiteral(" group by d.F_GoodCode) s on s.c = g.F_goodCode where g.F_type = -100"));
        if (!db.exec(q))
            return fail();
    }
    if (!db.exec(Sql(head + QStringLiteral("select F_goodCode, '', '3001-08-14', 101, 0, 0, 0, 1, '' from tempBill "
                                           "where F_type = -100"))))
        return fail();

    static const QList<ReportField> fields = {
        {"F_goodcode", FK::Text}, {"F_name", FK::Text}, {"F_type", FK::Text}, {"F_spec", FK::Text},
        {"F_unit", FK::Text}, {"F_code", FK::Text}, {"F_itype", FK::Int}, {"F_makeDate", FK::Date},
        {"F_amount", FK::Qty}, {"F_price", FK::Money}, {"F_totalPrice", FK::Money}, {"F_client", FK::Text}};
    // Each goods: opening, movements by date and document, closing, separator (the marker dates
    // sort them so); the kind, price and party settle ties within one document. Every row of a goods
    // shows the spelling of its opening row (the columns compare without regard to case); a line
    // without a goods code keeps its own empty one. Every result column named, once: a window keeps
    // the result in a table of its own.
    return statement(Sql(QStringLiteral("select COALESCE(o.F_goodCode, tb.F_goodCode) as F_goodCode, g.F_Name, g.F_Type, "
                                        "g.F_Spec, g.F_Unit, tb.F_Code, tb.F_type as F_itype, tb.F_makeDate, tb.F_amount, "
                                        "tb.F_price, tb.F_totalPrice, tb.F_client from tempBill tb "
                                        "left join tempBill o on o.F_type = -100 and o.F_goodCode = tb.F_goodCode "
                                        "left join t_goods g on tb.F_goodCode = g.F_Code order by ")
                         + dl.caseFreeKey(QStringLiteral("tb.F_goodCode")) + QStringLiteral(" nulls first, tb.F_makeDate, ")
                         + dl.caseFreeKey(QStringLiteral("tb.F_Code"))
                         + QStringLiteral(", tb.F_type, tb.F_price, ") + dl.caseFreeKey(QStringLiteral("tb.F_client"))
                         + QStringLiteral(" nulls first")),
                     fields, out);
}

} // namespace

bool queryClientLedger(Database& db, const ReportFilter& f, ReportStatement* out, QString* error)
{
    return ledger(db, f, QStringLiteral("m.F_Client"), false, f.client, out, error);
}

bool querySalespersonLedger(Database& db, const ReportFilter& f, ReportStatement* out, QString* error)
{
    return ledger(db, f, QStringLiteral("m.F_EmpName"), true, f.salesperson, out, error);
}
