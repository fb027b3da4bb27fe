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
    Money total;     // goods lines: amount × price × rate, set by the store at saving
    QString jhCode;  // the order the line executes (sales out and returns)
    QString oldCode; // the same order code when taken through the order picker
    QString cgdCode; // receipt line: the sales-out code
    QString mem;

    bool isBlankGoodsLine() const { return goodCode.trimmed().isEmpty(); }
};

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

// The outcome of a change. ok: done. Otherwise message is what the operator reads: a notice
// (failed false, focus names the box) or an error (failed true; the database's own text is in
// detail, never shown to the operator).
struct DocResult
{
    bool ok = false;
    bool failed = false;
    QString message;
    DocField focus = DocField::None;
    QString detail;
    qint64 id = -1;
    QString code;
    Money total;
    bool renumbered = false; // a new document's code was taken meanwhile and replaced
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
    // stays whatever header.code says). An edited document with a stamp is refused
    // (DocText::ChangedMeanwhile, nothing written) when the stored one no longer has that stamp;
    // the caller loads it again to go on (the new stamp comes from that load). An edited document
    // without a stamp replaces the stored one, as it is. Goods lines get their amount; a blank
    // last goods line is dropped where the kind says so. A new document whose code is empty, of another kind, or
    // taken (now or by a workstation saving at the same moment) gets the next free code.
    DocResult save(Document doc, const DocOperator& op);
    DocResult remove(const QString& code, const DocOperator& op);
    DocResult check(const QString& code, const DocOperator& op);
    // Operator "000" only; appends "反审" to the memo.
    DocResult uncheck(const QString& code, const DocOperator& op);
    // Stores (or with nullopt removes) the invoice data of a sales out or return at once.
    DocResult setInvoice(const QString& code, const std::optional<InvoiceInfo>& invoice, const DocOperator& op);

    QString lastError() const { return m_error; }

private:
    struct Attempt;
    DocResult refuse(const QString& message, DocField focus = DocField::None);
    DocResult fail(const QString& detail);
    // Why a conditional change of this row touched nothing: gone, or checked.
    DocResult whyUnchanged(const Sql& rowQuery);
    bool insertLines(const QString& code, const QList<DocumentLine>& lines);
    QString uncheckedCondition() const;
    // lock: the header row stays locked until the transaction ends (PostgreSQL; an SQLite
    // transaction holds the whole file from its BEGIN IMMEDIATE).
    std::optional<Document> loadWhere(const Sql& where, bool lock = false);
    QList<DocumentHeader> headers(const Sql& query, bool* ok);

    Database& m_db;
    const DocumentKind& m_kind;
    QString m_error;
};
