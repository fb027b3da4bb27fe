#include "ClientCredit.h"

#include "DataDm.h"
#include "Database.h"
#include "Messages.h"
#include "ReportQueries.h"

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

} // namespace CreditText

std::optional<Money> ClientReceivable(Database& db, const QString& client, QString* error)
{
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
    if (!queryReceivablesSummary(db, f, Match::Exact, &st, error) || !runRows(db, st.sql, st.fields, &rows, error))
        return std::nullopt;
    for (int i = 0; i < rows.rows.size(); ++i)
        if (rows.value(i, QStringLiteral("F_Unit")).toString().trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return Money::fromVariant(rows.value(i, QStringLiteral("F_End")));
    return Money();
}

std::optional<Money> ClientCreditLimit(Database& db, const QString& client, bool lock, QString* error)
{
    const QString name = client.trimmed();
    if (name.isEmpty())
        return Money();
    Sql q(QStringLiteral("select F_CreditLimit from t_client where F_Name = ?"), {name});
    if (lock && db.engine() != Engine::Sqlite)
        q.add(QStringLiteral(" for update"));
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

std::optional<CreditFigure> CreditAfterSave(Database& db, const DocumentKind& kind, const Document& doc, QString* error)
{
    CreditFigure f;
    const std::optional<Money> now = ClientReceivable(db, doc.header.client, error);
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
    Money total;
    for (const DocumentLine& l : doc.lines)
        if (!IsBlankLine(kind, l))
            total += l.total;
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
    f.balance += total.times(kind.operFlag);
    if (doc.header.id >= 0 && storedClient.compare(doc.header.client.trimmed(), Qt::CaseInsensitive) == 0)
        f.balance -= stored.times(kind.operFlag);
    return f;
}

std::optional<DocResult> SaveAskingCredit(DocumentStore& store, Database& db, const Document& doc, const DocOperator& op)
{
    return SaveAskingCredit(store.kind(), db, doc,
                            [&](const CreditConsent& consent) { return store.save(doc, op, consent); });
}

std::optional<DocResult> SaveAskingCredit(const DocumentKind& kind, Database& db, const Document& doc,
                                          const std::function<DocResult(const CreditConsent&)>& save)
{
    CreditConsent consent;
    if (kind.credit == CreditRule::Enforce) {
        QString error;
        const std::optional<CreditFigure> f = CreditAfterSave(db, kind, doc, &error);
        if (!f) {
            ShowMess(DatabaseText::forFailure(error, DataDmText::OpenFailed), MessError, error);
            return std::nullopt;
        }
        if (f->over()) {
            if (ShowMess(CreditText::OverLimit(doc.header.client, f->balance, f->limit), MessQuestionNo) != AnswerYes)
                return std::nullopt;
            consent = CreditConsent::upTo(f->balance);
        }
    }
    DocResult r = save(consent);
    // Under the limit when asked about, above it when saved: the question now, with that figure.
    if (!r.ok && r.failure == DocFailure::OverCredit && consent.kind == CreditConsent::UpToLimit) {
        if (ShowMess(r.message, MessQuestionNo) != AnswerYes)
            return std::nullopt;
        r = save(CreditConsent::upTo(r.creditBalance));
    }
    return r;
}
