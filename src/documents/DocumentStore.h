#pragma once

#include "DocumentKinds.h"
#include "Money.h"
#include "Sql.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <optional>

class Database;

// One line of a document. Goods lines use the goods fields; a receipt line names the sales-out
// document it settles (cgdCode) and the amount received (total).
struct DocumentLine
{
    // F_ID of the stored line; -1 for a line not yet stored. An edited document's lines keep
    // theirs, so "the last price" (the highest F_ID) stays the line last entered, not the line
    // last saved again.
    qint64 id = -1;
    QString goodCode;
    QString goodName;
    QString type;
    QString spec;
    QString unit;
    double amount = 0; // quantity; negative allowed
    Money price;
    double rate = 1; // price factor (折扣), 1 = full price
    Money total;     // the line amount: goods lines amount × price × rate unless typed (LineAmount)
    QString jhCode;  // the order the line executes (sales out and returns)
    QString oldCode; // the same order code when taken through the order picker
    QString cgdCode; // receipt line: the sales-out code
    QString mem;
};

// A line the save drops: nothing in it that a line of its kind stores (no goods code and no
// quantity; no sales-out code and no amount).
bool IsBlankLine(const DocumentKind& kind, const DocumentLine& line);

// amount × price × rate as exact money, rounded once to four decimals; false in *ok when a factor is
// not a valid quantity or the product is beyond the money range.
Money LineAmount(double amount, Money price, double rate, bool* ok = nullptr);

// The header of a document as stored. Fields a kind does not have stay empty.
struct DocumentHeader
{
    qint64 id = -1; // F_ID; -1 for a document not yet saved
    QString code;
    QDate makeDate;  // 开单日期 (F_MakeDate)
    QDate madeOn;    // 制单日期 (F_date): the editors' list day; invalid: today at saving
    QString maker;   // who saved last
    QString auditer;
    QDate audDate;
    bool checked = false;
    QString client;
    QString depot;
    QString empName;
    QString oldCode;
    QString mem;
    Money total;
    // Sales out and returns.
    bool invoiced = false;
    QDate invoiceDate;
    QString invoiceType;
    QString invoiceNumber;
    // Orders.
    QDate deliveryDate;
    // Receipts and prepayments.
    QString account;
    QString payMode;
    // What load read: a hash over these header fields and every line's (with their F_IDs, in
    // order). save refuses an edited document whose stored stamp differs (another workstation
    // changed it meanwhile). Empty from a list, on a new document, and from a caller that never
    // loaded the document: such a save is not checked and replaces the stored one.
    QByteArray stamp;
};

struct Document
{
    DocumentHeader header;
    QList<DocumentLine> lines;
};

// The stamp of a document as read: the same values give the same stamp on either engine.
QByteArray DocumentStamp(const Document& doc);

// Who does it: the operator's code, name (written as maker, checker) and document rights.
struct DocOperator
{
    QString code;
    QString name;
    bool canNew = false;
    bool canEdit = false;
    bool canDelete = false;
    bool canCheck = false;
    bool canSet = false;

    bool isSuperUser() const { return code.trimmed() == QLatin1String("000"); }
    // The enabled operator with this code and its rights (all for "000"); nullopt when there is
    // none, with *error set when the database failed.
    static std::optional<DocOperator> load(Database& db, const QString& code, QString* error = nullptr);
};

struct InvoiceInfo
{
    QDate date;
    QString type;
    QString number;
};

// Why a change was not made.
enum class DocFailure {
    None,
    NoRight,          // the operator lacks the right for it
    MissingBox,       // a required header box is empty or zero (focus names it)
    BadLine,          // a line cannot be stored (line names it): no goods code, or goods that do not exist
    UnknownClient,    // the client given (new, or changed by this save) is no enabled client of the list
    BadValue,         // a text, date, quantity or amount its column cannot hold (focus and line name it)
    Checked,          // the document is checked: no change, no deletion
    AlreadyChecked,   // a check of a checked document
    Gone,             // the document is no longer stored
    ChangedMeanwhile, // saved by another workstation since it was loaded
    CodesUsedUp,      // the day's 999 codes of the kind are taken
    NotCheckable,     // a kind without a check state
    NoInvoice,        // a kind without invoice data
    SuperUserOnly,    // uncheck: operator 000 only
    NotChecked,       // a sales out from an order that is not checked
    OverCredit,       // the client's receivable would pass its credit limit beyond what was accepted
    Referenced,       // another document names this one (a receipt its sales out, a sales out its order)
    BadStoredValue,   // a stored amount the save must sum is none the program can hold (message names it)
    Database,         // the database failed; detail holds its text
    ConnectionLost,   // the server could not be reached; a save stored nothing, unless `unconfirmed`
};

// The outcome of a change. ok: done. Otherwise failure says why and message is what the operator
// reads: a notice (failed false; focus names the box, line the line) or an error (failed true; the
// database's own text is in detail, never shown to the operator).
struct DocResult
{
    bool ok = false;
    DocFailure failure = DocFailure::None;
    bool failed = false;
    QString message;
    DocField focus = DocField::None;
    int line = 0; // BadLine, BadValue: the line's position in the document as given, from 1
    QString detail;
    qint64 id = -1;
    QString code;
    Money total;
    bool renumbered = false; // a new document's code was taken meanwhile and replaced
    Money creditBalance;     // OverCredit: the receivable the save would have left
    // ConnectionLost of a save whose commit lost its answer: the transaction to ask about
    // (Database::commitOutcome) before the same document is saved again; code is the one it had.
    std::optional<qint64> unconfirmed;
};

// How far above the client's credit limit the operator agreed the save may take its receivable.
struct CreditConsent
{
    enum Kind {
        UpToLimit, // not asked: the save stays within the limit
        UpTo,      // asked about `balance` and answered yes: up to that figure, no further
        Any,       // whatever it comes to (the command line's --over-credit)
    };
    Kind kind = UpToLimit;
    Money balance;
    static CreditConsent upTo(Money balance) { return {UpTo, balance}; }
    static CreditConsent any() { return {Any, Money()}; }
};

// The documents of one kind: reading, numbering, saving, deleting, checking, invoices. Every
// multi-statement change runs in one transaction; a checked document is refused every change.
class DocumentStore
{
public:
    DocumentStore(Database& db, const DocumentKind& kind) : m_db(db), m_kind(kind) {}

    const DocumentKind& kind() const { return m_kind; }

    // The headers made on this day (F_date), by code; *ok false on a database failure.
    QList<DocumentHeader> dayList(const QDate& day, bool* ok = nullptr);
    // The statements behind dayList and the lines of load: every column, for printing.
    Sql dayListQuery(const QDate& day) const;
    Sql linesQuery(const QString& code) const;
    // The headers whose document date (F_MakeDate) lies in [from, to], by code.
    QList<DocumentHeader> periodList(const QDate& from, const QDate& to, bool* ok = nullptr);
    // One document with its lines (in the order they were written); nullopt when there is none or
    // the database failed (then lastError() is set).
    std::optional<Document> load(const QString& code);
    std::optional<Document> loadById(qint64 id);
    // The next free code of the kind for today; empty with *error when the day's 999 are used.
    QString nextCode(QString* error = nullptr);

    // Saves a new document (header.id -1) or an edited one (header.id of the stored row; its code
    // stays whatever header.code says). In turn:
    //  - the operator's right and the kind's required boxes;
    //  - texts within their columns' lengths and without NUL, dates within 1900-01-01 … 2999-12-31,
    //    quantities, prices, amounts and the total within their ranges (BadValue, naming the field
    //    and line; nothing is asked of the database before);
    //  - blank lines (a goods line without goods code and quantity, a receipt line without sales
    //    code and amount) are dropped wherever they stand; a goods line whose code names no goods
    //    refuses the save, naming the line;
    //  - lines are stored as given, amounts included: the store never recomputes an amount (the
    //    editor does when quantity, price or factor change; LineAmount);
    //  - the client must be an enabled client of the client list (UnknownClient, naming the client
    //    box) when the document is new or this save changes its client: a stored document whose
    //    client was deleted or disabled since stays editable;
    //  - the header total is the sum of the stored lines (a prepayment's is the amount given).
    // An edited document with a stamp is refused (ChangedMeanwhile, nothing written) when the stored
    // one no longer has that stamp; the caller loads it again to go on. An edited document without a
    // stamp replaces the stored one, as it is. A new document whose code is empty, of another kind,
    // or taken (now or by a workstation saving at the same moment) gets the next free code.
    //
    // A kind that enforces credit limits (sales out) computes the client's receivable again inside
    // the saving transaction, after the writes and before the commit, with the client's row locked:
    // when it passes a non-zero limit beyond what consent allows, nothing is written (OverCredit;
    // creditBalance holds the figure, message the question to ask or, after a yes, why the figure
    // moved). Ask before saving (CreditAfterSave), never while this runs.
    //
    // Also inside the transaction, the lines written: a line naming what the kind's lines may not
    // name (LineTarget: a receipt line no sales out of the receipt's client, a sales line another
    // client's order) refuses the save, naming the line (BadLine); the documents named stay locked
    // until the save ends, so none of them is deleted or moved to another client meanwhile. An
    // edited document that others name (DocumentKind::namedBy) keeps its client and the goods they
    // delivered (Referenced, naming the document that names it).
    //
    // A save that could not reach the server stored nothing (ConnectionLost) and is saved again as
    // any other. A save whose commit lost its answer, and whose server could not be asked whether it
    // was stored, is refused with `unconfirmed` set, and this store keeps it: its next save asks the
    // server first. Not stored: that save goes on as given. Stored: a save of the same document (the
    // same code given for a new one, the same row for an edit) is written over what was stored, as
    // an edit of it, so it is never stored twice; another document is saved as given. Not known yet:
    // refused again.
    DocResult save(Document doc, const DocOperator& op, const CreditConsent& consent = {});
    // Refused (Referenced, nothing removed) while another document names this one; asked inside the
    // deleting transaction, so a document saved by another workstation a moment before counts.
    DocResult remove(const QString& code, const DocOperator& op);
    DocResult check(const QString& code, const DocOperator& op);
    // Operator "000" only; appends "反审" to the memo.
    DocResult uncheck(const QString& code, const DocOperator& op);
    // Stores (or with nullopt removes) the invoice data of a sales out or return at once.
    DocResult setInvoice(const QString& code, const std::optional<InvoiceInfo>& invoice, const DocOperator& op);

    QString lastError() const { return m_error; }

private:
    struct HeaderColumns;
    // How one try at writing ended: for good (done or refused), with the code taken meanwhile, or
    // failed otherwise (worth trying again).
    enum class Attempt { Finished, CodeTaken, Failed };

    DocResult refuse(DocFailure why, const QString& message, DocField focus = DocField::None);
    DocResult fail(const QString& detail);
    // A save's failure after its commit: when the commit lost its answer and whether it was stored
    // is not known (the database's unconfirmed commit), it says so and carries the transaction.
    DocResult saveFailed(const QString& detail, const QString& code);
    // Before a save: after one left unconfirmed (see save), asks the server; nullopt to go on with
    // doc (made an edit of the stored document when it is one that was stored), else the refusal.
    std::optional<DocResult> settleUnconfirmed(Document& doc);
    // The steps of save.
    std::optional<DocResult> missingBox(const DocumentHeader& h);
    // A line with a quantity and no goods code; the codes the lines name are kept in m_goodsCodes.
    std::optional<DocResult> badLine(const QList<DocumentLine>& lines);
    QList<DocumentLine> storedLines(const QList<DocumentLine>& lines, bool isNew) const;
    HeaderColumns headerColumns(const DocumentHeader& h, const DocOperator& op) const;
    DocResult saveNew(const Document& doc, const HeaderColumns& cols);
    DocResult saveEdited(const Document& doc, const HeaderColumns& cols);
    Attempt insertOnce(QString* code, bool fresh, const Document& doc, const HeaderColumns& cols, DocResult* r);
    Attempt updateOnce(const Document& doc, const HeaderColumns& cols, DocResult* r);
    // Why a conditional change of this row touched nothing: gone, or checked.
    DocResult whyUnchanged(const Sql& rowQuery);
    // Inside the saving transaction, the document written: a refusal when the client's receivable
    // now passes its limit beyond m_consent; nullopt to go on (*failed: the database failed).
    std::optional<DocResult> overCredit(const QString& client, bool* failed);
    // Inside the saving transaction: a refusal when `client` is no enabled client and differs from
    // `stored` (the client the document had before this save; null for a new document); nullopt to
    // go on (*failed: the database failed).
    std::optional<DocResult> unknownClient(const QString& client, const QString* stored, bool* failed);
    // Inside the saving transaction, the lines written under `code`: a refusal naming the first line
    // whose goods are not in the goods list; nullopt to go on (*failed: the database failed).
    std::optional<DocResult> unknownGoods(const QString& code, bool* failed);
    // Inside the saving transaction, the lines written under `code`: a refusal naming the first line
    // whose code names what the kind's LineTargets do not allow; nullopt to go on.
    std::optional<DocResult> badTarget(const QString& code, const Document& doc, bool* failed);
    // Inside the edit's transaction, before the header is written: a refusal when the stored
    // document's client changes while a document naming it keeps it; nullopt to go on.
    std::optional<DocResult> keptClient(qint64 id, const QString& client, bool* failed);
    // Inside the edit's transaction, the lines written: a refusal naming goods that a naming
    // document delivered and the document no longer holds; nullopt to go on.
    std::optional<DocResult> keptGoods(const QString& code, bool* failed);
    // The first document (by code) whose line names `code` through ref; empty when none.
    std::optional<QString> namingDocument(const DocReference& ref, const QString& code);
    bool insertLines(const QString& code, const QList<DocumentLine>& lines);
    QString uncheckedCondition() const;
    // lock: the header row stays locked until the transaction ends (PostgreSQL; an SQLite
    // transaction holds the whole file from its BEGIN IMMEDIATE).
    std::optional<Document> loadWhere(const Sql& where, bool lock = false);
    QList<DocumentHeader> headers(const Sql& query, bool* ok);

    Database& m_db;
    const DocumentKind& m_kind;
    CreditConsent m_consent;
    // The goods code of each line of the document being saved, with the line's position (counted
    // as the operator sees the lines, from 1).
    QList<std::pair<int, QString>> m_goodsCodes;
    // The position (from 1) of each line of the document being saved that is stored, in order.
    QList<int> m_linePositions;
    QString m_error;
    // The last save whose commit lost its answer: its transaction, the code and row it was given
    // (-1: a new document), and the code it was being stored under.
    struct Unconfirmed
    {
        qint64 transaction = 0;
        QString givenCode;
        qint64 givenId = -1;
        QString code;
    };
    std::optional<Unconfirmed> m_unconfirmed;
    // A new document, given givenCode, that such a save stored after all, under code: until a save
    // succeeds, a new document given that code is saved over it.
    struct StoredAs
    {
        QString givenCode;
        QString code;
    };
    std::optional<StoredAs> m_storedAs;
};
