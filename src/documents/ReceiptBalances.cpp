#include "ReceiptBalances.h"

#include "Database.h"
#include "Dialect.h"
#include "DocumentKinds.h"
#include "ReportFilter.h"


namespace {

using FK = FieldKind;

// Money as stored (SQLite keeps REAL): the document's amount and what its receipt lines add up to,
// each taken to the four decimals of the money columns before the balance is formed, so a sales
// out paid in full is 0 exactly and is not offered again.
const QString kAmount = QStringLiteral("ROUND(CAST(COALESCE(m.F_TotalPrice, 0) * m.F_OperFlag AS NUMERIC), 4)");
const QString kReceived = QStringLiteral("ROUND(CAST(COALESCE(SUM(p.F_TotalPrice), 0) AS NUMERIC), 4)");

} // namespace

DocumentLine ReceiptBalance::toReceiptLine() const
{
    DocumentLine l;
    l.cgdCode = code;
    l.total = balance;
    return l;
}

ReportStatement ReceiptBalances::statement(const ReceiptBalanceFilter& f, const Dialect*)
{
    // The receipt lines join through their index on F_CGDCode: one pass over the client's sales outs,
    // not one look-up statement per document.
    Sql q(QStringLiteral("select m.F_Code as F_code, ") + kAmount + QStringLiteral(" as F_TotalPrice, ") + kReceived +
          QStringLiteral(" as F_Yishou, ") + kAmount + QStringLiteral(" - ") + kReceived +
          QStringLiteral(" as F_Yinshou from depotM m left join cashPayD p on p.F_CGDCode = m.F_Code "
                         "where m.F_Flag = %1")
              .arg(DocFlag::SalesOut));
    // The client compared as the column compares, through its index.
    addTextFilter(q, QStringLiteral("m.F_Client"), f.client, Match::Exact);
    addUntrimmedFilter(q, QStringLiteral("m.F_Code"), f.saleCode, Match::Prefix);
    bool first = true;
    for (const QString& code : f.taken) {
        if (code.trimmed().isEmpty())
            continue;
        q.add(first ? QStringLiteral(" and m.F_Code not in (?") : QStringLiteral(",?"), code.trimmed());
        first = false;
    }
    if (!first)
        q.add(QStringLiteral(")"));
    q.add(QStringLiteral(" group by m.F_Code, m.F_TotalPrice, m.F_OperFlag having ") + kAmount + QStringLiteral(" - ") +
          kReceived + QStringLiteral(" <> 0 order by m.F_Code"));
    return {q, {{"F_code", FK::Text}, {"F_TotalPrice", FK::Money}, {"F_Yishou", FK::Money}, {"F_Yinshou", FK::Money}}, {}, {}, {}};
}

ReceiptBalance ReceiptBalance::fromFields(const FieldValues& v)
{
    // Sums: what several receipts paid against one sale may pass the range of one amount.
    return {v(QStringLiteral("F_code")).toString(), v(QStringLiteral("F_TotalPrice")).value<Money>(),
            v(QStringLiteral("F_Yishou")).value<Money>(), v(QStringLiteral("F_Yinshou")).value<Money>()};
}

QList<ReceiptBalance> ReceiptBalances::rows(const ReceiptBalanceFilter& filter, bool* ok)
{
    const ReportStatement st = statement(filter, &m_db.dialect());
    bool good = false;
    const QList<ReceiptBalance> list = ReadStructs<ReceiptBalance>(m_db, st.sql, &good, &m_error, &st.fields);
    if (good)
        m_error.clear();
    if (ok)
        *ok = good;
    return list;
}

QStringList ReceiptBalances::takenCodes(const QList<DocumentLine>& lines)
{
    QStringList codes;
    for (const DocumentLine& l : lines)
        if (!l.cgdCode.trimmed().isEmpty())
            codes << l.cgdCode.trimmed();
    return codes;
}
