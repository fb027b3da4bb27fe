#include "ClientCredit.h"

#include "DataTexts.h"
#include "Database.h"
#include "Messages.h"
#include "Receivables.h"

#include <QSqlQuery>

namespace CreditText {

QString OverLimit(const QString& client, Money balance, Money limit)
{
    return QStringLiteral("客户“%1”的应收余额将达到%2，超出信用额度%3，是否继续保存？")
        .arg(client.trimmed(), balance.toString(2), limit.toString(2));
}

QString MovedPastAccepted(const QString& client, Money balance, Money accepted)
{
    return QStringLiteral("客户“%1”的应收余额已变为%2，超过了您确认的%3（其他工作站刚保存了此客户的单据），"
                          "单据未保存，请重新保存。")
        .arg(client.trimmed(), balance.toString(2), accepted.toString(2));
}

QString BalanceLabel(const std::optional<Money>& balance)
{
    return BalanceCaption + QStringLiteral("：") + (balance ? balance->toString(2) : QStringLiteral("读取失败"));
}

QString Unreadable(const QString& client, const QString& why)
{
    return QStringLiteral("客户“%1”的应收余额无法计算：数据库中有本系统不能保存的金额（%2），单据未保存。"
                          "请用 tarvo-cli check 查找并更正该数据。")
        .arg(client.trimmed(), why);
}

} // namespace CreditText

std::optional<Money> ClientReceivable(Database& db, const QString& client, QString* error, bool* badValue)
{
    if (badValue)
        *badValue = false;
    const QString name = client.trimmed();
    if (name.isEmpty())
        return Money();
    // The summary over all dates (no date ticked) of this one client, matched whole and in any
    // letter case as the summary counts it: its documents come through the client indexes, not a
    // scan of every document.
    ReportFilter f;
    f.client = name;
    ReportStatement st;
    ReportRows rows;
    if (!queryReceivablesSummary(db, f, Match::Exact, &st, error))
        return std::nullopt;
    QSqlQuery q(db.db());
    if (!db.query(st.sql, q, true)) {
        if (error)
            *error = db.lastError();
        return std::nullopt;
    }
    if (!readRows(q, st.fields, &rows, error)) {
        // The rows were read, but an amount among them is none a sum can hold: the data, not the
        // connection, is at fault.
        if (badValue)
            *badValue = !q.lastError().isValid();
        return std::nullopt;
    }
    // The balance is a sum: it may pass the range of one amount (read as such by readRows).
    for (int i = 0; i < rows.rows.size(); ++i)
        if (rows.value(i, QStringLiteral("F_Unit")).toString().trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return rows.value(i, QStringLiteral("F_End")).value<Money>();
    return Money();
}

std::optional<Money> ClientCreditLimit(Database& db, const QString& client, bool lock, QString* error)
{
    const QString name = client.trimmed();
    if (name.isEmpty())
        return Money();
    Sql q(QStringLiteral("select F_CreditLimit from t_client where F_Name = ?"), {name});
    if (lock)
        q.add(db.dialect().rowLockClause(Dialect::RowLock::Update));
    Money limit;
    if (!db.rows(q, [&limit](const QVariantList& row) {
            const Money m = Money::fromVariant(row.value(0));
            if (m > Money() && (limit.isZero() || m < limit))
                limit = m;
        })) {
        if (error) *error = db.lastError();
        return std::nullopt;
    }
    return limit;
}

std::optional<CreditFigure> CreditAfterSave(Database& db, const DocumentKind& kind, const Document& doc, QString* error,
                                            bool* badValue)
{
    CreditFigure f;
    const std::optional<Money> now = ClientReceivable(db, doc.header.client, error, badValue);
    if (!now)
        return std::nullopt;
    f.balance = *now;
    if (kind.credit != CreditRule::Enforce)
        return f;
    const std::optional<Money> limit = ClientCreditLimit(db, doc.header.client, false, error);
    if (!limit)
        return std::nullopt;
    f.limit = *limit;
    // The document as it will be stored: its lines' amounts as given (blank lines count nothing).
    // A total beyond the range of one amount is refused by the save itself: the figure then stays
    // the receivable now.
    Money total;
    bool valid = true;
    for (const DocumentLine& l : doc.lines)
        if (!IsBlankLine(kind, l) && valid)
            total = total.plus(l.total, &valid);
    if (!valid)
        return f;
    // An edited document counts already, under the client it was stored with: that share leaves.
    Money stored;
    QString storedClient;
    if (doc.header.id >= 0) {
        QSqlQuery q;
        if (!db.query(Sql(QStringLiteral("select F_TotalPrice, F_Client from ") + kind.headerTable +
                              QStringLiteral(" where F_ID = ? and F_Flag = ?"),
                          {doc.header.id, kind.flag}),
                      q, true)) {
            if (error) *error = db.lastError();
            return std::nullopt;
        }
        if (q.next()) {
            stored = Money::fromVariant(q.value(0));
            storedClient = q.value(1).toString().trimmed();
        }
    }
    // The receivable is a sum, the document's share one amount: added as sums, exact beyond the
    // range of one amount.
    bool fits = true;
    f.balance = f.balance.sumPlus(total.times(kind.operFlag), &fits);
    if (fits && doc.header.id >= 0 && storedClient.compare(doc.header.client.trimmed(), Qt::CaseInsensitive) == 0)
        f.balance = f.balance.sumMinus(stored.times(kind.operFlag), &fits);
    return f;
}

std::optional<DocResult> SaveAskingCredit(DocumentStore& store, Database& db, const Document& doc, const DocOperator& op,
                                          const CreditQuestion& ask)
{
    return SaveAskingCredit(store.kind(), db, doc, ask,
                            [&](const CreditConsent& consent) { return store.save(doc, op, consent); });
}

std::optional<DocResult> SaveAskingCredit(const DocumentKind& kind, Database& db, const Document& doc,
                                          const CreditQuestion& ask,
                                          const std::function<DocResult(const CreditConsent&)>& save)
{
    CreditConsent consent;
    if (kind.credit == CreditRule::Enforce) {
        QString error;
        bool badValue = false;
        const std::optional<CreditFigure> f = CreditAfterSave(db, kind, doc, &error, &badValue);
        if (!f) {
            DocResult failed;
            failed.failed = true;
            if (badValue) {
                failed.message = CreditText::Unreadable(doc.header.client, error);
            } else {
                failed.message = DatabaseText::forFailure(error, DataDmText::OpenFailed);
                failed.detail = error;
            }
            return failed;
        }
        if (f->over()) {
            if (!ask(CreditText::OverLimit(doc.header.client, f->balance, f->limit)))
                return std::nullopt;
            consent = CreditConsent::upTo(f->balance);
        }
    }
    DocResult r = save(consent);
    // Under the limit when asked about, above it when saved: the question now, with that figure.
    if (!r.ok && r.failure == DocFailure::OverCredit && consent.kind == CreditConsent::UpToLimit) {
        if (!ask(r.message))
            return std::nullopt;
        r = save(CreditConsent::upTo(r.creditBalance));
    }
    return r;
}
