#pragma once

#include "DocumentStore.h"
#include "Money.h"

#include <QString>
#include <functional>
#include <optional>

class Database;

// A client's receivable (应收余额) and credit limit (信用额度) at entry: the editors show the first
// beside the client box; saving a sales out that takes it above a non-zero limit asks first.
namespace CreditText {
// The question before saving, and the command line's refusal without --over-credit.
QString OverLimit(const QString& client, Money balance, Money limit);
// The save refused because the receivable moved past what the operator accepted meanwhile.
QString MovedPastAccepted(const QString& client, Money balance, Money accepted);
inline const QString BalanceCaption = QStringLiteral("应收余额");
// The label beside the client box: "应收余额：1234.50", or that the figure could not be read.
QString BalanceLabel(const std::optional<Money>& balance);
// The receivable could not be summed because a stored amount is none the program can hold (written
// by another program): the save is refused naming that, not the connection. why: which amount.
QString Unreadable(const QString& client, const QString& why);
} // namespace CreditText

// The client's receivable over all dates: the closing balance of the receivables summary for this
// client (0 for a client it has no row for), a sum that may pass the range of one amount. nullopt
// when the database failed (*error), or when an amount read is none a sum can hold (*error names it
// and *badValue is set: the data is at fault, not the connection).
std::optional<Money> ClientReceivable(Database& db, const QString& client, QString* error = nullptr,
                                      bool* badValue = nullptr);

// The client's credit limit, 0 for none (no limit set, no such client). A name written on several
// clients takes the lowest limit set. lock: the client rows stay locked until the transaction
// ends (PostgreSQL), so two workstations saving for one client check one after the other.
std::optional<Money> ClientCreditLimit(Database& db, const QString& client, bool lock = false,
                                       QString* error = nullptr);

struct CreditFigure
{
    Money limit;   // 0: none
    Money balance; // the receivable as the save would leave it
    bool over() const { return limit > Money() && balance > limit; }
};

// Before saving (no transaction open): the client's receivable as saving doc would leave it, the
// stored version of an edited document replaced by doc's lines. Only kinds that enforce a limit
// are ever over it; for the others the figure is the receivable now.
std::optional<CreditFigure> CreditAfterSave(Database& db, const DocumentKind& kind, const Document& doc,
                                            QString* error = nullptr, bool* badValue = nullptr);

// The credit question put to the operator; true for 是. The window asks it with 否 as the default
// (MessQuestionNo: Enter says 否), as it lets through what is otherwise stopped.
using CreditQuestion = std::function<bool(const QString& question)>;

// The editors' save of a document with the credit question: the figure before saving (no
// transaction open), asked about when over the limit, then the save with what was accepted. A save
// refused because the figure crossed the limit meanwhile (another workstation) is asked about again
// with the new figure; one that moved past what was accepted is refused with its message. nullopt:
// the operator said 否 (nothing saved, nothing lost: the document stays in the editor). A failure to
// read the figure is a failed result (message, and the database's text as its detail).
// `save` saves the document with a consent (the editor's session, or a store).
std::optional<DocResult> SaveAskingCredit(const DocumentKind& kind, Database& db, const Document& doc,
                                          const CreditQuestion& ask,
                                          const std::function<DocResult(const CreditConsent&)>& save);
std::optional<DocResult> SaveAskingCredit(DocumentStore& store, Database& db, const Document& doc,
                                          const DocOperator& op, const CreditQuestion& ask);
