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
            GoodsMonthTotals totals;
            for (const ReportField& g : kGoodsFields)
                totals.names << g.name;
            totals.filters = [&f](Sql& q, const QString& alias) {
                addTextFilter(q, alias + QStringLiteral("F_GoodCode"), f.goodsCode, Match::Exact);
                addTextFilter(q, alias + QStringLiteral("F_GoodName"), f.goodsName, Match::Contains);
                addTextFilter(q, alias + QStringLiteral("F_Type"), f.category, Match::Prefix);
            };
            totals.nullsFirst = true;
            Sql q;
            if (goodsFromMonthTotals(db, f, totals, &q))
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

// What one party's ledger reads: the lines of sales out and returns with the goods filters and the
// party's (the client contains the text, the salesperson starts with it).
struct LedgerSpec
{
    QString party; // "m.F_Client", "m.F_EmpName"
    bool partyPrefix = false;
    QString partyValue;
};

// The ledger as one statement: per goods an opening row, the movements of the period per document,
// date, kind, unit price and party, a closing row and a separator row. `lines` adds a condition on
// the lines read (a page's goods), if any; the rows of a goods depend on that goods' lines alone, so
// a page gives exactly the rows the whole ledger gives for its goods.
//
// The goods are grouped without regard to letter case, as the columns compare them, so that the
// opening, the movements and the closing of one goods meet, and every row of a goods shows one
// spelling (the smallest); a line without a goods code keeps its own empty one. The document codes
// and the party group faster as plain text on PostgreSQL (one document has one of each).
Sql ledgerSql(const Dialect& dl, const ReportFilter& f, const LedgerSpec& spec,
              const std::function<void(Sql&)>& lines)
{
    const QDate from = ReportDates::from(f.fromTicked, f.from);
    const QDate to = ReportDates::to(f.toTicked, f.to);
    const bool openStart = !(f.fromTicked && f.from.isValid());
    const QString qty = net(QStringLiteral("d.F_Amount"));
    const QString goods = dl.caseFreeKey(QStringLiteral("d.F_GoodCode"));
    auto filtered = [&](Sql& q) {
        addGoodsFilters(q, f);
        addTextFilter(q, spec.party, spec.partyValue, spec.partyPrefix ? Match::Prefix : Match::Contains);
        if (lines)
            lines(q);
    };
    // A page reads the few lines of its goods through the goods index. The whole ledger reads every
    // line: in the headers' order, each header's lines lying together, rather than in the goods
    // index's order, which visits the headers at random (a cross join keeps that order on SQLite;
    // to PostgreSQL it is the same join).
    const QString join = (lines ? QStringLiteral(" from depotD d join depotM m on d.F_Code = m.F_Code where ")
                                : QStringLiteral(" from depotM m cross join depotD d where d.F_Code = m.F_Code and "))
        + SalesDocumentCondition(QStringLiteral("m"));

    // The goods of the ledger: every goods with a matching line made before the period or within it
    // (so every goods has an opening row, 0 when nothing was sold before), with its opening (the
    // lines before the period) and its closing (everything made up to the period's end; for a
    // period that ends before it starts, the lines up to that end). With the from-date open nothing
    // lies before the period: the goods that moved, each opening 0.
    Sql q(QStringLiteral("WITH ledger_goods AS MATERIALIZED (select x.k, x.c, x.o, x.e, t.F_Name, t.F_Type, "
                         "t.F_Spec, t.F_Unit from (select ")
          + goods + QStringLiteral(" as k, ") + dl.groupSpelling(QStringLiteral("d.F_GoodCode")) + QStringLiteral(" as c, "));
    if (openStart)
        q.add(QStringLiteral("0 as o, "));
    else
        q.add(QStringLiteral("SUM(case when m.F_MakeDate < ? then ") + qty + QStringLiteral(" else 0 end) as o, "), from);
    if (from <= to)
        q.add(QStringLiteral("SUM(") + qty + QStringLiteral(") as e") + join);
    else
        q.add(QStringLiteral("SUM(case when m.F_MakeDate <= ? then ") + qty + QStringLiteral(" else 0 end) as e") + join, to);
    if (openStart)
        addPeriod(q, QStringLiteral("m.F_MakeDate"), f);
    else // before the period or within it: up to the later of the period's end and the day before it
        q.add(QStringLiteral(" and m.F_MakeDate <= ?"), qMax(to, from.addDays(-1)));
    filtered(q);
    q.add(QStringLiteral(" group by ") + goods + QStringLiteral(") x left join t_goods t on ")
          + dl.caseFreeKey(QStringLiteral("t.F_Code")) + QStringLiteral(" = x.k), "));

    // Movements. The unit price is the line amount over its quantity (0 counting as 1), unsigned,
    // rounded to the four decimals money keeps so that equal prices group alike on both engines.
    const QString price = QStringLiteral("ROUND(CAST(d.F_TotalPrice / (case when d.F_Amount = 0 then 1 else "
                                         "d.F_Amount end) AS NUMERIC), 4)");
    const QString code = dl.textKey(QStringLiteral("d.F_Code")), party = dl.textKey(spec.party);
    q.add(QStringLiteral("ledger_moves AS (select ") + goods + QStringLiteral(" as k, ") + code
          + QStringLiteral(" as code, m.F_MakeDate as dt, m.F_Flag as t, SUM(") + qty + QStringLiteral(") as q, ") + price
          + QStringLiteral(" as p, SUM(") + net(QStringLiteral("d.F_TotalPrice")) + QStringLiteral(") as a, ") + party
          + QStringLiteral(" as cl") + join);
    addPeriod(q, QStringLiteral("m.F_MakeDate"), f);
    filtered(q);
    q.add(QStringLiteral(" group by ") + goods + QStringLiteral(", ") + code + QStringLiteral(", m.F_MakeDate, m.F_Flag, ")
          + price + QStringLiteral(", ") + party + QStringLiteral(") "));

    // Each goods: opening, movements by date and document, closing, separator (the marker dates
    // sort them so); the kind, price and party settle ties within one document. Every result
    // column named, once: a window keeps the result in a table of its own.
    const QString goodsColumns = QStringLiteral("g.c, g.F_Name, g.F_Type, g.F_Spec, g.F_Unit, ");
    q.add(QStringLiteral("select * from (select g.c as F_goodCode, g.F_Name, g.F_Type, g.F_Spec, g.F_Unit, "
                         "'' as F_Code, %1 as F_itype, '1900-08-14' as F_makeDate, g.o as F_amount, 0 as F_price, "
                         "0 as F_totalPrice, '' as F_client from ledger_goods g "
                         "union all select %2mv.code, mv.t, mv.dt, mv.q, mv.p, mv.a, mv.cl from ledger_moves mv "
                         "left join ledger_goods g on g.k = mv.k "
                         "union all select %2'', %3, '3000-08-14', g.e, 0, 0, '' from ledger_goods g "
                         "union all select %2'', %4, '3001-08-14', 0, 0, 0, '' from ledger_goods g) r order by ")
              .arg(QString::number(LedgerKind::Opening), goodsColumns, QString::number(LedgerKind::Closing),
                   QString::number(LedgerKind::Separator))
          + dl.caseFreeKey(QStringLiteral("r.F_goodCode")) + QStringLiteral(" nulls first, r.F_makeDate, ")
          + dl.caseFreeKey(QStringLiteral("r.F_Code")) + QStringLiteral(", r.F_itype, r.F_price, ")
          + dl.caseFreeKey(QStringLiteral("r.F_client")) + QStringLiteral(" nulls first"));
    return q;
}

// A ledger's statement, read a page of goods at a time (ReportShape::LeadingPages): the goods keys
// are found by stepping through the lines' goods index from one key to the next (a few thousand
// index probes, where a distinct over the lines reads every line), and a page reads its goods'
// lines through the same index. The keys are those of every line, sold or not: a goods without a
// matching line gives an empty page, which the reading passes over. The index is the column's own
// on SQLite, one on the lower-cased code on PostgreSQL (ix_depotD_goodkey): without it each step
// and each page would scan the lines.
bool ledger(Database& db, const ReportFilter& f, const LedgerSpec& spec, ReportStatement* out)
{
    static const QList<ReportField> fields = {
        {"F_goodcode", FK::Text}, {"F_name", FK::Text}, {"F_type", FK::Text}, {"F_spec", FK::Text},
        {"F_unit", FK::Text}, {"F_code", FK::Text}, {"F_itype", FK::Int}, {"F_makeDate", FK::Date},
        {"F_amount", FK::Qty}, {"F_price", FK::Money}, {"F_totalPrice", FK::Money}, {"F_client", FK::Text}};
    const Dialect& dl = db.dialect();
    const QString key = dl.caseFreeKey(QStringLiteral("d.F_GoodCode"));
    out->leading = Sql(QStringLiteral("WITH RECURSIVE ledger_keys(k) AS (select (select ") + key
                       + QStringLiteral(" from depotD d where ") + key + QStringLiteral(" is not null order by 1 limit 1) "
                                                                                         "union all select (select ")
                       + key + QStringLiteral(" from depotD d where ") + key
                       + QStringLiteral(" > ledger_keys.k order by 1 limit 1) from ledger_keys where k is not null) "
                                        "select ")
                       + dl.caseFreeKey(QStringLiteral("k")) + QStringLiteral(" from ledger_keys where k is not null "
                                                                             "union all select null where exists "
                                                                             "(select 1 from depotD where F_GoodCode is null)"));
    const Dialect* d = &dl;
    out->range = [d, f, spec, key](const QVariant& first, const QVariant& last) {
        return ledgerSql(*d, f, spec, [&](Sql& lines) { addLeadingRange(lines, key, first, last); });
    };
    return statement(ledgerSql(dl, f, spec, {}), fields, out);
}

} // namespace

bool queryClientLedger(Database& db, const ReportFilter& f, ReportStatement* out, QString*)
{
    return ledger(db, f, {QStringLiteral("m.F_Client"), false, f.client}, out);
}

bool querySalespersonLedger(Database& db, const ReportFilter& f, ReportStatement* out, QString*)
{
    return ledger(db, f, {QStringLiteral("m.F_EmpName"), true, f.salesperson}, out);
}
