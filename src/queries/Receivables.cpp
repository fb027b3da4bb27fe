// The receivables: what each client owes at the start of a period, what its sales and returns add
// in the period, what its receipts and prepayments take off, and what it owes at the end; and, for
// one client, each document of the period with the balance after it.
//
// A client's receivable is its opening balance in the client master (t_client.F_BegPrice), plus the
// net amount of its sales out and returns (depotM, net of F_OperFlag), minus its receipts and
// prepayments (cashPayM), each dated by its making date, whatever its check state. Both statements
// read headers only, each source through its client index.

#include "Receivables.h"

#include "Database.h"
#include "Dialect.h"
#include "DocumentFlags.h"

namespace {

using FK = FieldKind;

// A client in use: its flag 0, or never set.
QString inUse(const QString& alias)
{
    return QStringLiteral("(%1.F_useFlag = 0 or %1.F_useFlag is null)").arg(alias);
}

QString receiptCondition(const QString& alias)
{
    return QStringLiteral("%1.F_Flag IN (%2,%3)").arg(alias).arg(DocFlag::Receipt).arg(DocFlag::Prepayment);
}

} // namespace

bool queryReceivablesSummary(Database& db, const ReportFilter& f, ReportStatement* out, QString* error)
{
    return queryReceivablesSummary(db, f, Match::Contains, out, error);
}

bool queryReceivablesSummary(Database& db, const ReportFilter& f, Match clientMatch, ReportStatement* out, QString*)
{
    const Dialect& dl = db.dialect();
    const QDate from = ReportDates::from(f.fromTicked, f.from);
    const QDate to = ReportDates::to(f.toTicked, f.to);
    // Documents made before the period make the opening; those within it the movements; later ones
    // count nowhere. (A period that ends before it starts still has its opening.)
    const QDate last = qMax(from.addDays(-1), to);
    auto key = [&dl](const QString& column) { return dl.caseFreeKey(column); };

    // One row per client and source, then one per client. A client is one client whatever the case
    // its name is written in, in the master and on the documents alike.
    Sql q(QStringLiteral("select ") + dl.groupSpelling(QStringLiteral("u.name"))
          + QStringLiteral(" as F_Unit, SUM(u.b) as F_Begin, SUM(u.e) as F_Enter, SUM(u.o) as F_Out, "
                           "SUM(u.b) + SUM(u.e) - SUM(u.o) as F_End from ("));
    // The opening balances of the clients in use.
    q.add(QStringLiteral("select c.F_Name as name, ") + key(QStringLiteral("c.F_Name"))
          + QStringLiteral(" as k, COALESCE(c.F_BegPrice, 0) as b, 0 as e, 0 as o from t_client c where ")
          + inUse(QStringLiteral("c")));
    addTextFilter(q, QStringLiteral("c.F_Name"), f.client, clientMatch);
    // Sales out and returns, net.
    const QString net = QStringLiteral("m.F_TotalPrice * m.F_OperFlag");
    q.add(QStringLiteral(" union all select ") + dl.groupSpelling(QStringLiteral("m.F_Client")) + QStringLiteral(", ")
              + key(QStringLiteral("m.F_Client")) + QStringLiteral(", SUM(case when m.F_MakeDate < ? then ") + net
              + QStringLiteral(" else 0 end), SUM(case when m.F_MakeDate >= ? and m.F_MakeDate <= ? then ") + net
              + QStringLiteral(" else 0 end), 0 from depotM m where ") + SalesDocumentCondition(QStringLiteral("m"))
              + QStringLiteral(" and m.F_MakeDate <= ?"),
          {from, from, to, last});
    addTextFilter(q, QStringLiteral("m.F_Client"), f.client, clientMatch);
    q.add(QStringLiteral(" group by ") + key(QStringLiteral("m.F_Client")));
    // Receipts and prepayments: before the period they lower the opening.
    q.add(QStringLiteral(" union all select ") + dl.groupSpelling(QStringLiteral("m.F_Client")) + QStringLiteral(", ")
              + key(QStringLiteral("m.F_Client"))
              + QStringLiteral(", SUM(case when m.F_MakeDate < ? then -m.F_TotalPrice * m.F_OperFlag else 0 end), 0, "
                               "SUM(case when m.F_MakeDate >= ? and m.F_MakeDate <= ? then m.F_TotalPrice else 0 end) "
                               "from cashPayM m where ")
              + receiptCondition(QStringLiteral("m")) + QStringLiteral(" and m.F_MakeDate <= ?"),
          {from, from, to, last});
    addTextFilter(q, QStringLiteral("m.F_Client"), f.client, clientMatch);
    q.add(QStringLiteral(" group by ") + key(QStringLiteral("m.F_Client")));
    // The documents of a client no longer in use are left out; a client name missing from the master
    // counts under that name. A name written twice in the master is one client, in use while one of
    // its rows is (a join on the name would count its documents twice).
    q.add(QStringLiteral(") u left join (select ") + key(QStringLiteral("c.F_Name"))
          + QStringLiteral(" as k, MAX(case when ") + inUse(QStringLiteral("c"))
          + QStringLiteral(" then 1 else 0 end) as used from t_client c where (1=1)"));
    if (clientMatch == Match::Exact) // one client: its master rows only, by the name index
        addTextFilter(q, QStringLiteral("c.F_Name"), f.client, clientMatch);
    q.add(QStringLiteral(" group by ") + key(QStringLiteral("c.F_Name"))
          + QStringLiteral(") s on s.k = u.k where (s.k is null or s.used = 1) group by u.k order by u.k"));
    static const QList<ReportField> fields = {{"F_Unit", FK::Text}, {"F_Begin", FK::Money}, {"F_Enter", FK::Money},
                                              {"F_Out", FK::Money}, {"F_End", FK::Money}};
    return statement(q, fields, out);
}

bool queryReceivablesDetail(Database& db, const ReportFilter& f, ReportStatement* out, QString*)
{
    Q_UNUSED(db);
    const QString client = f.client.trimmed();
    const QDate from = ReportDates::from(f.fromTicked, f.from);
    const QDate to = ReportDates::to(f.toTicked, f.to);

    // The documents of the period, one row per document: sales out and returns (net) as debits,
    // receipts and prepayments as credits. The client is matched exactly, in the master or not.
    // Rows run in date order and, within a day, by document code, so that the balance after each
    // is the same on every run and engine; a window sum gives it in one pass.
    Sql q(QStringLiteral(
        "select p.d as F_makedate, p.c as F_goodcode, "
        "o.v + COALESCE(SUM(p.e - p.x) OVER (ORDER BY p.d, p.c ROWS BETWEEN UNBOUNDED PRECEDING AND 1 PRECEDING), 0) "
        "as F_beginPrice, p.e as F_enterPrice, p.x as F_outPrice, "
        "o.v + SUM(p.e - p.x) OVER (ORDER BY p.d, p.c ROWS UNBOUNDED PRECEDING) as F_endPrice "
        "from (select t.d, t.c, SUM(t.e) as e, SUM(t.x) as x from ("));
    q.add(QStringLiteral("select m.F_MakeDate as d, m.F_Code as c, m.F_TotalPrice * m.F_OperFlag as e, 0 as x "
                         "from depotM m where ")
              + SalesDocumentCondition(QStringLiteral("m"))
              + QStringLiteral(" and m.F_Client = ? and m.F_MakeDate >= ? and m.F_MakeDate <= ?"),
          {client, from, to});
    q.add(QStringLiteral(" union all select m.F_MakeDate, m.F_Code, 0, m.F_TotalPrice from cashPayM m where ")
              + receiptCondition(QStringLiteral("m"))
              + QStringLiteral(" and m.F_Client = ? and m.F_MakeDate >= ? and m.F_MakeDate <= ?"),
          {client, from, to});
    // The opening: the master balance while the client is in use, plus the net sales, less the
    // receipts and prepayments, made before the period.
    q.add(QStringLiteral(") t group by t.d, t.c) p cross join (select "
                         "COALESCE((select SUM(c.F_BegPrice) from t_client c where ")
              + inUse(QStringLiteral("c"))
              + QStringLiteral(" and c.F_Name = ?), 0) + COALESCE((select SUM(m.F_TotalPrice * m.F_OperFlag) from depotM m "
                               "where ")
              + SalesDocumentCondition(QStringLiteral("m"))
              + QStringLiteral(" and m.F_Client = ? and m.F_MakeDate < ?), 0) - COALESCE((select SUM(m.F_TotalPrice) "
                               "from cashPayM m where ")
              + receiptCondition(QStringLiteral("m"))
              + QStringLiteral(" and m.F_Client = ? and m.F_MakeDate < ?), 0) as v) o order by p.d, p.c"),
          {client, client, from, client, from});
    static const QList<ReportField> fields = {{"F_makedate", FK::Date},   {"F_goodcode", FK::Text},
                                              {"F_beginPrice", FK::Money}, {"F_enterPrice", FK::Money},
                                              {"F_outPrice", FK::Money},   {"F_endPrice", FK::Money}};
    return statement(q, fields, out);
}
