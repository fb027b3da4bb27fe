#include "DocumentStore.h"

#include "Clock.h"
#include "ClientCredit.h"
#include "DataTexts.h"
#include "DocumentCodes.h"
#include "DocumentChecks.h"
#include "Database.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QHash>
#include <QIODevice>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Saves that lost the race for their code to another workstation, one after the other: each
// attempt takes the code after the one just committed, so only as many writers as save at the
// same moment can be ahead; the bound only stops a loop that would never end.
constexpr int kMaxRenumbers = 200;
// Failures with the code still free (a busy SQLite file, a dropped snapshot) are tried again this
// often before the save is reported as failed.
constexpr int kMaxRetries = 3;

QDate readDate(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return QDate();
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate();
    return QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
}

QVariant field(const QSqlRecord& r, const char* name)
{
    const int i = r.indexOf(QLatin1String(name));
    return i < 0 ? QVariant() : r.value(i);
}

QString text(const QSqlRecord& r, const char* name)
{
    return field(r, name).toString();
}

DocumentHeader headerFrom(const QSqlRecord& r)
{
    DocumentHeader h;
    h.id = field(r, "F_ID").toLongLong();
    h.code = text(r, "F_Code");
    h.makeDate = readDate(field(r, "F_MakeDate"));
    h.madeOn = readDate(field(r, "F_date"));
    h.maker = text(r, "F_Maker");
    h.auditer = text(r, "F_Auditer");
    h.audDate = readDate(field(r, "F_AudDate"));
    h.checked = field(r, "F_CheckFlag").toInt() != 0;
    h.client = text(r, "F_Client");
    h.depot = text(r, "F_Depot");
    h.empName = text(r, "F_EmpName");
    h.oldCode = text(r, "F_OldCode");
    h.mem = text(r, "F_Mem");
    h.total = Money::fromVariant(field(r, "F_TotalPrice"));
    h.invoiced = field(r, "F_KPflag").toInt() != 0;
    h.invoiceDate = readDate(field(r, "F_KPdate"));
    h.invoiceType = text(r, "F_KPtype");
    h.invoiceNumber = text(r, "F_KPcode");
    h.deliveryDate = readDate(field(r, "F_JHdate"));
    h.account = text(r, "F_Account");
    h.payMode = text(r, "F_PayMode");
    return h;
}

DocumentLine lineFrom(const QSqlRecord& r)
{
    DocumentLine l;
    l.id = field(r, "F_ID").toLongLong();
    l.goodCode = text(r, "F_GoodCode");
    l.goodName = text(r, "F_GoodName");
    l.type = text(r, "F_Type");
    l.spec = text(r, "F_Spec");
    l.unit = text(r, "F_Unit");
    l.amount = field(r, "F_Amount").toDouble();
    l.price = Money::fromVariant(field(r, "F_Price"));
    const QVariant rate = field(r, "F_Rate");
    l.rate = rate.isNull() ? 1.0 : rate.toDouble();
    l.total = Money::fromVariant(field(r, "F_TotalPrice"));
    l.jhCode = text(r, "F_JHcode");
    l.oldCode = text(r, "F_OldCode");
    l.cgdCode = text(r, "F_CGDCode");
    l.mem = text(r, "F_Mem");
    return l;
}

// A stored amount, price, quantity or rate that no valid value stands for (beyond the range, NaN,
// infinite: written before such values were refused, or by another program) fails the read instead
// of showing as 0. Empty when every such field of the row is readable; line counts from 1, 0 for a header.
QString unreadableValue(const QSqlRecord& r, const QString& code, int line)
{
    const std::pair<const char*, const char*> fields[] = {
        {"F_TotalPrice", "金额"}, {"F_Price", "单价"}, {"F_Amount", "数量"}, {"F_Rate", "折扣"}};
    for (const auto& [name, caption] : fields) {
        const QVariant v = field(r, name);
        if (!v.isValid() || v.isNull())
            continue;
        bool ok = true;
        if (qstrcmp(name, "F_TotalPrice") == 0 || qstrcmp(name, "F_Price") == 0)
            Money::fromVariant(v, &ok);
        else
            ok = Quantity::inRange(v.toDouble());
        if (!ok)
            return QStringLiteral("单据 %1 %2的“%3”无法读取（%4 不是有效的数值）")
                .arg(code, line > 0 ? QStringLiteral("第 %1 行").arg(line) : QString(), QString::fromUtf8(caption),
                     v.toString());
    }
    return QString();
}

QString absentIfInvalid(const QDate& d)
{
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : DocText::AbsentDate;
}

} // namespace

QByteArray DocumentStamp(const Document& doc)
{
    // Every field as the store reads it, in a fixed binary form: money as its exact units (not the
    // engine's numeric or REAL text), a quantity or factor as its double, a date as its day number,
    // text length-prefixed so no two field lists run into the same bytes.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    auto day = [](const QDate& d) { return qint64(d.isValid() ? d.toJulianDay() : 0); };
    const DocumentHeader& h = doc.header;
    out << qint64(h.id) << h.code << day(h.makeDate) << day(h.madeOn) << h.maker << h.auditer << day(h.audDate)
        << h.checked << h.client << h.depot << h.empName << h.oldCode << h.mem << qint64(h.total.units())
        << h.invoiced << day(h.invoiceDate) << h.invoiceType << h.invoiceNumber << day(h.deliveryDate) << h.account
        << h.payMode << qint64(doc.lines.size());
    for (const DocumentLine& l : doc.lines)
        out << qint64(l.id) << l.goodCode << l.goodName << l.type << l.spec << l.unit << l.amount
            << qint64(l.price.units()) << l.rate << qint64(l.total.units()) << l.jhCode << l.oldCode << l.cgdCode
            << l.mem;
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
}

Money LineAmount(double amount, Money price, double rate, bool* ok)
{
    // One rounding, of the whole product, to the four decimals of the money columns. (The stored
    // amounts of older documents were floating sums; they differ from these in binary noise only.)
    if (!Quantity::inRange(amount) || !Quantity::inRange(rate)) {
        if (ok) *ok = false;
        return Money();
    }
    return price.times(amount * rate, ok);
}

std::optional<DocOperator> DocOperator::load(Database& db, const QString& code, QString* error)
{
    QSqlQuery q;
    if (!db.query(Sql(QStringLiteral("select F_Name, F_new, F_edit, F_del, F_check, F_set from OperList "
                                     "where F_Code = ? and (F_Flag = 0 OR F_Flag IS NULL)"),
                      {code}),
                  q)) {
        if (error)
            *error = db.lastError();
        return std::nullopt;
    }
    if (!q.next())
        return std::nullopt;
    DocOperator op;
    op.code = code;
    op.name = q.value(0).toString();
    if (op.isSuperUser()) {
        op.canNew = op.canEdit = op.canDelete = op.canCheck = op.canSet = true;
    } else {
        op.canNew = q.value(1).toInt() != 0;
        op.canEdit = q.value(2).toInt() != 0;
        op.canDelete = q.value(3).toInt() != 0;
        op.canCheck = q.value(4).toInt() != 0;
        op.canSet = q.value(5).toInt() != 0;
    }
    return op;
}

DocResult DocumentStore::refuse(DocFailure why, const QString& message, DocField focus)
{
    DocResult r;
    r.failure = why;
    r.message = message;
    r.focus = focus;
    return r;
}

DocResult DocumentStore::fail(const QString& detail)
{
    m_error = detail;
    DocResult r;
    r.failure = DocFailure::Database;
    r.failed = true;
    r.message = DocText::SaveFailed;
    r.detail = detail;
    if (m_db.connectionLost()) {
        r.failure = DocFailure::ConnectionLost;
        r.message = DocText::ConnectionLostLookAgain;
    }
    return r;
}

DocResult DocumentStore::saveFailed(const QString& detail, const QString& code)
{
    DocResult r = fail(detail);
    if (const std::optional<qint64> id = m_db.unconfirmedCommit()) {
        r.failure = DocFailure::ConnectionLost;
        r.message = DocText::ConnectionLostUnconfirmed;
        r.unconfirmed = id;
        r.code = code;
    }
    return r;
}

QString DocumentStore::uncheckedCondition() const
{
    return m_kind.checkable ? QStringLiteral(" and (F_CheckFlag = 0 or F_CheckFlag is null)") : QString();
}

DocResult DocumentStore::whyUnchanged(const Sql& rowQuery)
{
    bool ok = false;
    const QVariant flag = m_db.scalar(rowQuery, &ok);
    if (!ok)
        return fail(m_db.lastError());
    // A checked document is a notice; one that is gone is an error.
    DocResult r = flag.isValid() ? refuse(DocFailure::Checked, DocText::Checked) : refuse(DocFailure::Gone, DocText::Gone);
    r.failed = !flag.isValid();
    return r;
}

QList<DocumentHeader> DocumentStore::headers(const Sql& query, bool* ok)
{
    QList<DocumentHeader> list;
    QSqlQuery q;
    bool good = m_db.query(query, q);
    if (!good)
        m_error = m_db.lastError();
    while (good && q.next()) {
        const QSqlRecord r = q.record();
        if (const QString why = unreadableValue(r, text(r, "F_Code"), 0); !why.isEmpty()) {
            m_error = why;
            good = false;
            list.clear();
            break;
        }
        list.append(headerFrom(r));
    }
    if (ok)
        *ok = good;
    return list;
}

Sql DocumentStore::dayListQuery(const QDate& day) const
{
    return Sql(QStringLiteral("select * from ") + m_kind.headerTable + QStringLiteral(" where ") + m_kind.dayCondition +
                   QStringLiteral(" and F_date = ? order by F_Code"),
               {day});
}

Sql DocumentStore::linesQuery(const QString& code) const
{
    return Sql(QStringLiteral("select * from ") + m_kind.lineTable + QStringLiteral(" where F_Code = ? order by F_ID"),
               {code.trimmed()});
}

QList<DocumentHeader> DocumentStore::dayList(const QDate& day, bool* ok)
{
    return headers(dayListQuery(day), ok);
}

QList<DocumentHeader> DocumentStore::periodList(const QDate& from, const QDate& to, bool* ok)
{
    return headers(Sql(QStringLiteral("select * from ") + m_kind.headerTable + QStringLiteral(" where ") +
                           m_kind.dayCondition + QStringLiteral(" and F_MakeDate >= ? and F_MakeDate <= ? order by F_Code"),
                       {from, to}),
                   ok);
}

std::optional<Document> DocumentStore::loadWhere(const Sql& where, bool lock)
{
    Sql head(QStringLiteral("select * from ") + m_kind.headerTable + QStringLiteral(" where F_Flag = ?"), {m_kind.flag});
    head.add(where);
    if (lock)
        head.add(m_db.dialect().rowLockClause(Dialect::RowLock::Update));
    QSqlQuery q;
    if (!m_db.query(head, q)) {
        m_error = m_db.lastError();
        return std::nullopt;
    }
    m_error.clear();
    if (!q.next())
        return std::nullopt;
    Document doc;
    doc.header = headerFrom(q.record());
    if (m_error = unreadableValue(q.record(), doc.header.code, 0); !m_error.isEmpty())
        return std::nullopt;
    if (m_kind.hasLines()) {
        if (!m_db.query(linesQuery(doc.header.code), q)) {
            m_error = m_db.lastError();
            return std::nullopt;
        }
        while (q.next()) {
            if (m_error = unreadableValue(q.record(), doc.header.code, int(doc.lines.size()) + 1); !m_error.isEmpty())
                return std::nullopt;
            doc.lines.append(lineFrom(q.record()));
        }
    }
    doc.header.stamp = DocumentStamp(doc);
    return doc;
}

std::optional<Document> DocumentStore::load(const QString& code)
{
    return loadWhere(Sql(QStringLiteral(" and F_Code = ?"), {code.trimmed()}));
}

std::optional<Document> DocumentStore::loadById(qint64 id)
{
    return loadWhere(Sql(QStringLiteral(" and F_ID = ?"), {id}));
}

QString DocumentStore::nextCode(QString* error)
{
    // Prefix, day and flag are the program's own (the kind table and the clock), never a person's
    // text: written into the statement, it runs without a prepare, which on a server saves two of
    // the save's round trips.
    Q_ASSERT(Sql::isIdentifier(m_kind.prefix));
    const Sql maxCode(QStringLiteral("Select Max(F_Code) As F_Code From ") + m_kind.headerTable +
                      QStringLiteral(" Where (F_Code Like '") + m_kind.prefix +
                      Today().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("%') And F_Flag = ") +
                      QString::number(m_kind.flag));
    return NextDocumentCode(m_db, maxCode, m_kind.prefix, 3, error);
}

namespace {

// What a line type stores, besides F_Code (and F_ID for a line stored before), and when one of its
// lines is blank.
struct LineField
{
    const char* column;
    SqlValue (*value)(const DocumentLine&);
};

struct LineLayout
{
    QList<LineField> fields;
    bool (*blank)(const DocumentLine&);
};

const QList<LineField> kGoodsFields = {
    {"F_GoodCode", [](const DocumentLine& l) { return SqlValue(l.goodCode.trimmed()); }},
    {"F_GoodName", [](const DocumentLine& l) { return SqlValue(l.goodName); }},
    {"F_Type", [](const DocumentLine& l) { return SqlValue(l.type); }},
    {"F_Spec", [](const DocumentLine& l) { return SqlValue(l.spec); }},
    {"F_Unit", [](const DocumentLine& l) { return SqlValue(l.unit); }},
    {"F_Amount", [](const DocumentLine& l) { return SqlValue(l.amount); }},
    {"F_Price", [](const DocumentLine& l) { return SqlValue(l.price); }},
    {"F_Rate", [](const DocumentLine& l) { return SqlValue(l.rate); }},
    {"F_TotalPrice", [](const DocumentLine& l) { return SqlValue(l.total); }},
    {"F_Mem", [](const DocumentLine& l) { return SqlValue(l.mem); }},
};
const QList<LineField> kOrderCodeFields = {
    {"F_JHcode", [](const DocumentLine& l) { return SqlValue(l.jhCode.trimmed()); }},
    {"F_OldCode", [](const DocumentLine& l) { return SqlValue(l.oldCode.trimmed()); }},
};

bool blankGoodsLine(const DocumentLine& l)
{
    return l.goodCode.trimmed().isEmpty() && l.amount == 0;
}

const LineLayout& lineLayout(const DocumentKind& k)
{
    static const LineLayout none{{}, [](const DocumentLine&) { return true; }};
    static const LineLayout goods{kGoodsFields, blankGoodsLine};
    static const LineLayout executing{kGoodsFields + kOrderCodeFields, blankGoodsLine};
    static const LineLayout receivable{
        {{"F_CGDCode", [](const DocumentLine& l) { return SqlValue(l.cgdCode.trimmed()); }},
         {"F_TotalPrice", [](const DocumentLine& l) { return SqlValue(l.total); }},
         {"F_Mem", [](const DocumentLine& l) { return SqlValue(l.mem); }}},
        [](const DocumentLine& l) { return l.cgdCode.trimmed().isEmpty() && l.total.isZero(); }};
    switch (k.lines) {
    case DocLines::None: return none;
    case DocLines::Goods: return k.linesCarryOrderCode ? executing : goods;
    case DocLines::Receivable: return receivable;
    }
    return none;
}

} // namespace

bool IsBlankLine(const DocumentKind& kind, const DocumentLine& line)
{
    return lineLayout(kind).blank(line);
}

// The header columns a save writes, besides code, flags and (for a kind with lines) total.
struct DocumentStore::HeaderColumns
{
    std::vector<std::pair<QString, SqlValue>> values;
};

bool DocumentStore::insertLines(const QString& code, const QList<DocumentLine>& lines)
{
    const QList<LineField>& fields = lineLayout(m_kind).fields;
    QStringList columns{QStringLiteral("F_Code")};
    for (const LineField& f : fields)
        columns << QLatin1String(f.column);
    // Lines stored before go back under their own F_ID, new ones get the next ids after them.
    QList<QVariantList> kept, added;
    added.reserve(lines.size());
    const QVariant codeValue = SqlValue(code).variant();
    for (const DocumentLine& l : lines) {
        QVariantList row;
        row.reserve(fields.size() + 2);
        row << codeValue;
        for (const LineField& f : fields)
            row << f.value(l).variant();
        if (l.id > 0) {
            row.prepend(l.id);
            kept.append(row);
        } else {
            added.append(row);
        }
    }
    return (kept.isEmpty() || m_db.insertRows(m_kind.lineTable, QStringList{QStringLiteral("F_ID")} + columns, kept)) &&
           m_db.insertRows(m_kind.lineTable, columns, added);
}

std::optional<DocResult> DocumentStore::missingBox(const DocumentHeader& h)
{
    for (const RequiredBox& box : m_kind.required) {
        bool empty = false;
        switch (box.field) {
        case DocField::Depot: empty = h.depot.trimmed().isEmpty(); break;
        case DocField::Client: empty = h.client.trimmed().isEmpty(); break;
        case DocField::EmpName: empty = h.empName.trimmed().isEmpty(); break;
        case DocField::Account: empty = h.account.trimmed().isEmpty(); break;
        case DocField::PayMode: empty = h.payMode.trimmed().isEmpty(); break;
        case DocField::Total: empty = h.total.isZero(); break;
        default: break;
        }
        if (empty)
            return refuse(DocFailure::MissingBox, box.message, box.field);
    }
    return std::nullopt;
}

std::optional<DocResult> DocumentStore::badLine(const QList<DocumentLine>& lines)
{
    m_goodsCodes.clear();
    if (m_kind.lines != DocLines::Goods)
        return std::nullopt;
    // The code of each line; a line without one is refused at once. Whether the goods exist is
    // asked of the lines once written (unknownGoods).
    m_goodsCodes.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const DocumentLine& l = lines.at(i);
        if (IsBlankLine(m_kind, l))
            continue;
        QString code = l.goodCode.trimmed();
        if (code.isEmpty()) {
            DocResult r = refuse(DocFailure::BadLine, DocText::NoGoodsCodeLine(int(i) + 1), DocField::Lines);
            r.line = int(i) + 1;
            return r;
        }
        m_goodsCodes.append({int(i) + 1, std::move(code)});
    }
    return std::nullopt;
}

std::optional<DocResult> DocumentStore::unknownGoods(const QString& code, bool* failed)
{
    *failed = false;
    if (m_kind.lines != DocLines::Goods)
        return std::nullopt;
    // One statement with one bound value, however many lines: a list of every code asked about
    // cost a server more to plan than the lines took to write. Each code is compared by the goods
    // column itself, so a code typed in another letter case is the same goods, as everywhere else.
    QSet<QString> missing;
    if (!m_db.rows(Sql(QStringLiteral("select d.F_GoodCode from ") + m_kind.lineTable +
                           QStringLiteral(" d where d.F_Code = ? and not exists "
                                          "(select 1 from t_goods g where g.F_Code = d.F_GoodCode)"),
                       {code}),
                   [&missing](const QVariantList& row) { missing.insert(row.value(0).toString()); })) {
        *failed = true;
        m_error = m_db.lastError();
        return std::nullopt;
    }
    for (const auto& [line, goods] : std::as_const(m_goodsCodes))
        if (missing.contains(goods)) {
            DocResult r = refuse(DocFailure::BadLine, DocText::UnknownGoodsLine(line, goods), DocField::Lines);
            r.line = line;
            return r;
        }
    if (!missing.isEmpty()) // written from these lines, so one of them names it: refused all the same
        return refuse(DocFailure::BadLine, DocText::UnknownGoods(*missing.cbegin()), DocField::Lines);
    return std::nullopt;
}

QList<DocumentLine> DocumentStore::storedLines(const QList<DocumentLine>& lines, bool isNew) const
{
    QList<DocumentLine> kept;
    QSet<qint64> ids;
    for (DocumentLine l : lines) {
        if (IsBlankLine(m_kind, l))
            continue;
        // Lines copied from another document (an order into a sales out), or a second copy of a
        // line within this one, are new lines.
        if (isNew || ids.contains(l.id))
            l.id = -1;
        else if (l.id > 0)
            ids.insert(l.id);
        kept.append(l);
    }
    return kept;
}

DocumentStore::HeaderColumns DocumentStore::headerColumns(const DocumentHeader& h, const DocOperator& op) const
{
    // Auditer is written empty: only an unchecked document is saved, and the next save after an
    // uncheck clears its name.
    HeaderColumns c;
    auto& v = c.values;
    v = {
        {QStringLiteral("F_MakeDate"), h.makeDate.isValid() ? h.makeDate : Today()},
        {QStringLiteral("F_date"), h.madeOn.isValid() ? h.madeOn : Today()},
        {QStringLiteral("F_Maker"), op.name},
        {QStringLiteral("F_Auditer"), QString()},
        {QStringLiteral("F_Client"), h.client.trimmed()},
        {QStringLiteral("F_EmpName"), m_kind.has(HasEmpName) ? h.empName.trimmed() : QString()},
        {QStringLiteral("F_OldCode"), h.oldCode.trimmed()},
        {QStringLiteral("F_Mem"), h.mem},
    };
    if (m_kind.has(HasDepot))
        v.push_back({QStringLiteral("F_Depot"), h.depot.trimmed()});
    if (m_kind.has(HasInvoice)) {
        v.push_back({QStringLiteral("F_KPflag"), h.invoiced});
        v.push_back({QStringLiteral("F_KPdate"), h.invoiced ? absentIfInvalid(h.invoiceDate) : DocText::AbsentDate});
        v.push_back({QStringLiteral("F_KPtype"), h.invoiced ? h.invoiceType.trimmed() : QString()});
        v.push_back({QStringLiteral("F_KPcode"), h.invoiced ? h.invoiceNumber.trimmed() : QString()});
    }
    if (m_kind.has(HasDeliveryDate))
        v.push_back({QStringLiteral("F_JHdate"), absentIfInvalid(h.deliveryDate)});
    if (m_kind.has(HasAccount)) {
        v.push_back({QStringLiteral("F_Account"), h.account.trimmed()});
        v.push_back({QStringLiteral("F_PayMode"), h.payMode.trimmed()});
    }
    v.push_back({QStringLiteral("F_TotalPrice"), h.total});
    return c;
}

DocResult DocumentStore::save(Document doc, const DocOperator& op, const CreditConsent& consent)
{
    m_consent = consent;
    const bool isNew = doc.header.id < 0;
    if (isNew ? !op.canNew : !op.canEdit)
        return refuse(DocFailure::NoRight, isNew ? DocText::NoRightNew : DocText::NoRightEdit);
    if (std::optional<DocResult> r = missingBox(doc.header))
        return *r;
    // Lengths, NUL, dates and the ranges of quantities, amounts and the total, before the database
    // is asked anything.
    if (const DocumentProblem p = CheckDocument(m_kind, doc); !p.message.isEmpty()) {
        DocResult r = refuse(DocFailure::BadValue, p.message, p.focus);
        r.line = p.line;
        return r;
    }
    if (std::optional<DocResult> r = badLine(doc.lines))
        return *r;
    m_linePositions.clear();
    for (qsizetype i = 0; i < doc.lines.size(); ++i)
        if (!IsBlankLine(m_kind, doc.lines.at(i)))
            m_linePositions.append(int(i) + 1);
    doc.lines = storedLines(doc.lines, isNew);
    if (m_kind.hasLines()) {
        // The total of a kind with lines is the sum of the lines as they are stored: exact, in whole
        // ten-thousandths (its range checked above), written with the rest of the header.
        Money total;
        for (const DocumentLine& l : std::as_const(doc.lines))
            total += l.total;
        doc.header.total = total;
    }
    // Who the caller says the document is, before a save left unconfirmed may make it an edit.
    const QString givenCode = doc.header.code.trimmed();
    const qint64 givenId = doc.header.id;
    if (std::optional<DocResult> refused = settleUnconfirmed(doc))
        return *refused;
    const HeaderColumns cols = headerColumns(doc.header, op);
    DocResult r = doc.header.id < 0 ? saveNew(doc, cols) : saveEdited(doc, cols);
    if (r.ok) {
        m_storedAs.reset();
    } else if (r.unconfirmed) {
        m_unconfirmed = Unconfirmed{*r.unconfirmed, givenCode, givenId, r.code};
    } else if (r.failure == DocFailure::ConnectionLost) {
        // Without the server every step of the save failed before a commit, or its commit was not
        // stored: nothing is saved.
        r.message = DocText::ConnectionLostNotSaved;
    }
    return r;
}

std::optional<DocResult> DocumentStore::settleUnconfirmed(Document& doc)
{
    if (m_unconfirmed) {
        const Unconfirmed u = *m_unconfirmed;
        switch (m_db.commitOutcome(u.transaction)) {
        case CommitOutcome::Unknown: {
            DocResult r = fail(m_db.lastError());
            r.failure = DocFailure::ConnectionLost;
            r.message = DocText::ConnectionLostUnconfirmed;
            r.unconfirmed = u.transaction;
            r.code = u.code;
            return r;
        }
        case CommitOutcome::NotStored:
            break;
        case CommitOutcome::Stored:
            if (u.givenId < 0) {
                if (!u.givenCode.isEmpty()) // none given: no later document is the same
                    m_storedAs = StoredAs{u.givenCode, u.code};
            } else if (doc.header.id == u.givenId) {
                // The edit was stored: saved again, it goes over what it wrote, not refused as
                // changed meanwhile by its own write.
                const std::optional<Document> stored = loadById(u.givenId);
                if (!stored && !m_error.isEmpty())
                    return fail(m_error); // asked again at the next save
                if (stored)
                    doc.header.stamp = stored->header.stamp;
            }
            break;
        }
        m_unconfirmed.reset();
    }
    // A new document that an earlier save stored after all is saved over that one, as an edit of it,
    // so it is never stored twice. It is known by the code it was given.
    if (doc.header.id >= 0 || !m_storedAs ||
        doc.header.code.trimmed().compare(m_storedAs->givenCode, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const std::optional<Document> stored = load(m_storedAs->code);
    if (!stored) {
        if (!m_error.isEmpty())
            return fail(m_error);
        // Deleted meanwhile by another workstation: said; saved again, it is stored anew.
        m_storedAs.reset();
        DocResult r = refuse(DocFailure::Gone, DocText::Gone);
        r.failed = true;
        return r;
    }
    doc.header.id = stored->header.id;
    doc.header.stamp = stored->header.stamp;
    return std::nullopt;
}

DocumentStore::Attempt DocumentStore::insertOnce(QString* code, bool fresh, const Document& doc,
                                                 const HeaderColumns& cols, DocResult* r)
{
    Transaction t(m_db);
    if (!t.started()) {
        *r = fail(m_db.db().lastError().text());
        return Attempt::Failed;
    }
    // The code is chosen inside the transaction: on SQLite it holds the file from its start, so no
    // other save takes the code between this choice and the insert.
    auto takenQuery = [&]() {
        return Sql(QStringLiteral("select F_ID from ") + m_kind.headerTable + QStringLiteral(" where F_Code = ?"),
                   {*code});
    };
    if (!fresh) {
        bool ok = false;
        fresh = m_db.scalar(takenQuery(), &ok).isValid();
        if (!ok) {
            *r = fail(m_db.lastError());
            return Attempt::Failed;
        }
    }
    if (fresh) {
        QString why;
        const QString next = nextCode(&why);
        if (next.isEmpty()) {
            *r = why == DataDmText::CodesUsedUp ? refuse(DocFailure::CodesUsedUp, why) : fail(m_db.lastError());
            return Attempt::Finished;
        }
        r->renumbered = !code->isEmpty();
        *code = next;
    }
    bool failed = false;
    if (std::optional<DocResult> refused = unknownClient(doc.header.client, nullptr, &failed)) {
        t.rollback();
        *r = *refused;
        return Attempt::Finished;
    }
    if (failed) {
        *r = fail(m_error);
        return Attempt::Failed;
    }
    bool written = !m_kind.hasLines() || insertLines(*code, doc.lines);
    if (written) {
        Sql ins(QStringLiteral("insert into ") + m_kind.headerTable + QStringLiteral("(F_Code,F_Flag,F_OperFlag,F_CheckFlag"));
        Sql values(QStringLiteral(" values(?,?,?,0"), {*code, m_kind.flag, m_kind.operFlag});
        for (const auto& [name, value] : cols.values) {
            ins.add(QLatin1Char(',') + name);
            values.add(QStringLiteral(",?"), value);
        }
        ins.add(QStringLiteral(")"));
        values.add(QStringLiteral(") RETURNING F_ID, F_TotalPrice"));
        bool returned = false;
        written = m_db.rows(ins.add(values),
                            [&](const QVariantList& row) {
                                returned = true;
                                r->id = row.value(0).toLongLong();
                                r->total = Money::fromVariant(row.value(1));
                            }) &&
                  returned;
    }
    if (written) {
        std::optional<DocResult> refused = unknownGoods(*code, &failed);
        if (!refused && !failed)
            refused = badTarget(*code, doc, &failed);
        if (!refused && !failed)
            refused = overCredit(doc.header.client, &failed);
        if (refused) {
            t.rollback();
            *r = *refused;
            return Attempt::Finished;
        }
        written = !failed;
    }
    if (written && t.commit()) {
        r->ok = true;
        r->code = *code;
        return Attempt::Finished;
    }
    const QString error = m_db.lastError();
    // Whether the server stored it is not known: neither the same nor the next code may be tried,
    // or the document could be stored twice.
    if (written && m_db.unconfirmedCommit()) {
        *r = saveFailed(error, *code);
        return Attempt::Finished;
    }
    t.rollback();
    // Another workstation committed this code meanwhile (the unique index refused ours)? A
    // transaction that ended with the connection stored nothing: asking on the new connection is
    // as sound as before.
    bool ok = false;
    const bool taken = m_db.scalar(takenQuery(), &ok).isValid();
    *r = fail(error);
    return ok && taken ? Attempt::CodeTaken : Attempt::Failed;
}

DocResult DocumentStore::saveNew(const Document& doc, const HeaderColumns& cols)
{
    QString code = doc.header.code.trimmed();
    bool fresh = code.isEmpty() || !code.startsWith(m_kind.prefix, Qt::CaseInsensitive);
    bool renumbered = false;
    int renumbers = 0, retries = 0;
    for (;;) {
        DocResult r;
        const Attempt a = insertOnce(&code, fresh, doc, cols, &r);
        renumbered = renumbered || r.renumbered;
        r.renumbered = renumbered;
        if (a == Attempt::Finished)
            return r;
        // A code taken meanwhile: the next one, and the whole document written again. Another
        // failure with the code still free (a busy file, a dropped snapshot): the same again.
        if (a == Attempt::CodeTaken ? ++renumbers > kMaxRenumbers : ++retries >= kMaxRetries)
            return r;
        fresh = a == Attempt::CodeTaken;
    }
}

DocumentStore::Attempt DocumentStore::updateOnce(const Document& doc, const HeaderColumns& cols, DocResult* r)
{
    const DocumentHeader& h = doc.header;
    QSqlQuery q; // before the transaction, as in insertOnce
    Transaction t(m_db);
    if (!t.started()) {
        *r = fail(m_db.db().lastError().text());
        return Attempt::Failed;
    }
    // The client the document has now: only a client this save changes must be in the client list.
    std::optional<QString> storedClient;
    if (!h.stamp.isEmpty()) {
        // The stored document as it is now, its header row locked until this transaction ends, so no
        // other save can come between this comparison and the writes below.
        const std::optional<Document> stored = loadWhere(Sql(QStringLiteral(" and F_ID = ?"), {h.id}), true);
        if (!stored && !m_error.isEmpty()) {
            *r = fail(m_error);
            return Attempt::Failed;
        }
        // Gone or checked meanwhile: the update below finds no row and says which.
        if (stored && !stored->header.checked && stored->header.stamp != h.stamp) {
            *r = refuse(DocFailure::ChangedMeanwhile, DocText::ChangedMeanwhile);
            return Attempt::Finished;
        }
        if (stored)
            storedClient = stored->header.client;
    } else {
        bool ok = false;
        const QVariant client = m_db.scalar(Sql(QStringLiteral("select F_Client from ") + m_kind.headerTable +
                                                    QStringLiteral(" where F_ID = ? and F_Flag = ?"),
                                                {h.id, m_kind.flag}),
                                            &ok);
        if (!ok) {
            *r = fail(m_db.lastError());
            return Attempt::Failed;
        }
        if (client.isValid())
            storedClient = client.toString();
    }
    // A document gone meanwhile is not judged by its client: the update below finds no row.
    if (storedClient) {
        bool failed = false;
        if (std::optional<DocResult> refused = unknownClient(h.client, &*storedClient, &failed)) {
            *r = *refused;
            return Attempt::Finished;
        }
        if (failed) {
            *r = fail(m_error);
            return Attempt::Failed;
        }
    }
    {
        bool failed = false;
        if (std::optional<DocResult> refused = keptClient(h.id, h.client, &failed)) {
            t.rollback();
            *r = *refused;
            return Attempt::Finished;
        }
        if (failed) {
            *r = fail(m_error);
            return Attempt::Failed;
        }
    }
    Sql upd(QStringLiteral("update ") + m_kind.headerTable + QStringLiteral(" set "));
    bool first = true;
    for (const auto& [name, value] : cols.values) {
        upd.add((first ? QString() : QStringLiteral(",")) + name + QStringLiteral(" = ?"), value);
        first = false;
    }
    upd.add(QStringLiteral(" where F_ID = ? and F_Flag = ?") + uncheckedCondition() + QStringLiteral(" RETURNING F_Code"),
            {h.id, m_kind.flag});
    if (!m_db.query(upd, q)) {
        *r = fail(m_db.lastError());
        return Attempt::Failed;
    }
    if (!q.next()) {
        q = QSqlQuery();
        t.rollback();
        *r = whyUnchanged(Sql(QStringLiteral("select COALESCE(F_CheckFlag,0) from ") + m_kind.headerTable +
                                  QStringLiteral(" where F_ID = ? and F_Flag = ?"),
                              {h.id, m_kind.flag}));
        return Attempt::Finished;
    }
    // An edited document keeps its stored code, whatever the caller holds.
    const QString code = q.value(0).toString();
    q = QSqlQuery();
    bool written = true;
    r->total = h.total;
    if (m_kind.hasLines()) {
        written = m_db.exec(Sql(QStringLiteral("delete from ") + m_kind.lineTable + QStringLiteral(" where F_Code = ?"),
                                {code})) &&
                  insertLines(code, doc.lines);
    }
    if (written) {
        bool failed = false;
        std::optional<DocResult> refused = unknownGoods(code, &failed);
        if (!refused && !failed)
            refused = badTarget(code, doc, &failed);
        if (!refused && !failed)
            refused = keptGoods(code, &failed);
        if (!refused && !failed)
            refused = overCredit(h.client, &failed);
        if (refused) {
            t.rollback();
            *r = *refused;
            return Attempt::Finished;
        }
        written = !failed;
    }
    if (written && t.commit()) {
        r->ok = true;
        r->id = h.id;
        r->code = code;
        return Attempt::Finished;
    }
    *r = saveFailed(m_db.lastError(), code);
    return r->unconfirmed ? Attempt::Finished : Attempt::Failed;
}

std::optional<DocResult> DocumentStore::unknownClient(const QString& client, const QString* stored, bool* failed)
{
    *failed = false;
    const QString name = client.trimmed();
    // An empty client is the required boxes' matter; an unchanged one stays as it was stored, so a
    // document whose client was deleted or disabled since can still be corrected and saved.
    if (name.isEmpty() || (stored && stored->trimmed() == name))
        return std::nullopt;
    bool ok = false;
    const QVariant found = m_db.scalar(Sql(QStringLiteral("select 1 from t_client where F_Name = ? and ") +
                                               QStringLiteral("(F_useFlag = 0 OR F_useFlag IS NULL) limit 1"),
                                           {name}),
                                       &ok);
    if (!ok) {
        *failed = true;
        m_error = m_db.lastError();
        return std::nullopt;
    }
    if (found.isValid())
        return std::nullopt;
    return refuse(DocFailure::UnknownClient, DocText::UnknownClient(name), DocField::Client);
}

std::optional<DocResult> DocumentStore::overCredit(const QString& client, bool* failed)
{
    *failed = false;
    if (m_kind.credit != CreditRule::Enforce || m_consent.kind == CreditConsent::Any)
        return std::nullopt;
    // The limit first, locking the client: a second workstation saving for it waits here until this
    // transaction ends, then counts this document too.
    const std::optional<Money> limit = ClientCreditLimit(m_db, client, true, &m_error);
    if (!limit) {
        *failed = true;
        return std::nullopt;
    }
    if (limit->isZero())
        return std::nullopt;
    bool badValue = false;
    const std::optional<Money> balance = ClientReceivable(m_db, client, &m_error, &badValue); // this document included
    if (badValue) // a stored amount, not the connection: said so
        return refuse(DocFailure::BadStoredValue, CreditText::Unreadable(client, m_error), DocField::Client);
    if (!balance) {
        *failed = true;
        return std::nullopt;
    }
    if (*balance <= *limit || (m_consent.kind == CreditConsent::UpTo && *balance <= m_consent.balance))
        return std::nullopt;
    DocResult r = refuse(DocFailure::OverCredit,
                         m_consent.kind == CreditConsent::UpTo
                             ? CreditText::MovedPastAccepted(client, *balance, m_consent.balance)
                             : CreditText::OverLimit(client, *balance, *limit),
                         DocField::Client);
    r.creditBalance = *balance;
    return r;
}

std::optional<QString> DocumentStore::namingDocument(const DocReference& ref, const QString& code)
{
    Sql q(QStringLiteral("select d.F_Code from ") + ref.lineTable + QStringLiteral(" d"));
    if (!ref.headerTable.isEmpty())
        q.add(QStringLiteral(" join ") + ref.headerTable + QStringLiteral(" h on h.F_Code = d.F_Code and h.F_Flag = ?"),
              {ref.flag});
    q.add(QStringLiteral(" where d.") + ref.codeColumn + QStringLiteral(" = ? order by d.F_Code limit 1"), {code});
    bool ok = false;
    const QVariant v = m_db.scalar(q, &ok);
    if (!ok) {
        m_error = m_db.lastError();
        return std::nullopt;
    }
    return v.isValid() ? v.toString() : QString();
}

std::optional<DocResult> DocumentStore::keptClient(qint64 id, const QString& client, bool* failed)
{
    *failed = false;
    bool any = false;
    for (const DocReference& ref : m_kind.namedBy)
        any = any || ref.keepsClient;
    if (!any)
        return std::nullopt;
    // The stored header locked first (PostgreSQL), so that a receipt naming it saved by another
    // workstation meanwhile has committed before the question below is asked. A checked or vanished
    // document is left to the update, which says so.
    Sql head(QStringLiteral("select COALESCE(F_CheckFlag,0) from ") + m_kind.headerTable +
                 QStringLiteral(" where F_ID = ? and F_Flag = ?"),
             {id, m_kind.flag});
    head.add(m_db.dialect().rowLockClause(Dialect::RowLock::Update));
    bool ok = false;
    const QVariant checked = m_db.scalar(head, &ok);
    if (!ok) {
        *failed = true;
        m_error = m_db.lastError();
        return std::nullopt;
    }
    if (!checked.isValid() || checked.toInt() != 0)
        return std::nullopt;
    for (const DocReference& ref : m_kind.namedBy) {
        if (!ref.keepsClient)
            continue;
        // Compared as the column compares: another spelling of the same name is the same client.
        Sql q(QStringLiteral("select d.F_Code from ") + ref.lineTable + QStringLiteral(" d join ") + m_kind.headerTable +
              QStringLiteral(" m on d.") + ref.codeColumn + QStringLiteral(" = m.F_Code"));
        if (!ref.headerTable.isEmpty())
            q.add(QStringLiteral(" join ") + ref.headerTable + QStringLiteral(" h on h.F_Code = d.F_Code and h.F_Flag = ?"),
                  {ref.flag});
        q.add(QStringLiteral(" where m.F_ID = ? and (m.F_Client <> ? or m.F_Client is null) order by d.F_Code limit 1"),
              {id, client.trimmed()});
        const QVariant naming = m_db.scalar(q, &ok);
        if (!ok) {
            *failed = true;
            m_error = m_db.lastError();
            return std::nullopt;
        }
        if (naming.isValid())
            return refuse(DocFailure::Referenced, ref.clientRefusal(naming.toString()), DocField::Client);
    }
    return std::nullopt;
}

std::optional<DocResult> DocumentStore::keptGoods(const QString& code, bool* failed)
{
    *failed = false;
    for (const DocReference& ref : m_kind.namedBy) {
        if (!ref.keepsGoods)
            continue;
        // Goods compared as the columns compare them (a code in another letter case is the same goods).
        Sql q(QStringLiteral("select d.F_GoodCode, d.F_Code from ") + ref.lineTable + QStringLiteral(" d"));
        if (!ref.headerTable.isEmpty())
            q.add(QStringLiteral(" join ") + ref.headerTable + QStringLiteral(" h on h.F_Code = d.F_Code and h.F_Flag = ?"),
                  {ref.flag});
        q.add(QStringLiteral(" where d.") + ref.codeColumn + QStringLiteral(" = ? and d.F_GoodCode <> '' and not exists "
                                                                           "(select 1 from ") +
                  m_kind.lineTable + QStringLiteral(" o where o.F_Code = ? and o.F_GoodCode = d.F_GoodCode) "
                                                    "order by d.F_ID limit 1"),
              {code, code});
        QSqlQuery rows;
        if (!m_db.query(q, rows)) {
            *failed = true;
            m_error = m_db.lastError();
            return std::nullopt;
        }
        if (rows.next()) {
            DocResult r = refuse(DocFailure::Referenced, ref.goodsRefusal(rows.value(0).toString(), rows.value(1).toString()),
                                 DocField::Lines);
            return r;
        }
    }
    return std::nullopt;
}

std::optional<DocResult> DocumentStore::badTarget(const QString& code, const Document& doc, bool* failed)
{
    *failed = false;
    const QString client = doc.header.client.trimmed();
    for (const LineTarget& target : m_kind.lineTargets) {
        const LineField* field = nullptr;
        for (const LineField& f : lineLayout(m_kind).fields)
            if (target.column.compare(QLatin1String(f.column), Qt::CaseInsensitive) == 0)
                field = &f;
        if (!field)
            continue;
        // The codes the stored lines carry, with the line each stands on as the operator counts them.
        QList<std::pair<int, QString>> named;
        for (qsizetype i = 0; i < doc.lines.size(); ++i) {
            const QString value = field->value(doc.lines.at(i)).variant().toString().trimmed();
            if (target.required || !value.isEmpty())
                named.append({m_linePositions.value(i, int(i) + 1), value});
        }
        if (named.isEmpty())
            continue;
        // The documents the lines name, each with whether it is of the kind named and of this client
        // (compared as the column compares). Locked until the save ends (PostgreSQL; SQLite's
        // transaction holds the file): none of them is deleted or moved to another client meanwhile.
        Sql q(QStringLiteral("select h.F_Code, case when h.F_Flag = ? then 1 else 0 end, "
                             "case when h.F_Client = ? then 1 else 0 end from ") +
                  target.headerTable + QStringLiteral(" h where h.F_Code in (select d.") + target.column +
                  QStringLiteral(" from ") + m_kind.lineTable + QStringLiteral(" d where d.F_Code = ?)"),
              {target.flag, client, code});
        q.add(m_db.dialect().rowLockClause(Dialect::RowLock::Share));
        QHash<QString, std::pair<bool, bool>> found; // by the code in lower case: of the kind, of the client
        QSqlQuery rows;
        if (!m_db.query(q, rows)) {
            *failed = true;
            m_error = m_db.lastError();
            return std::nullopt;
        }
        while (rows.next())
            found.insert(rows.value(0).toString().toLower(), {rows.value(1).toInt() != 0, rows.value(2).toInt() != 0});
        for (const auto& [line, value] : std::as_const(named)) {
            const auto it = found.constFind(value.toLower());
            const bool ofKind = it != found.constEnd() && it->first;
            const bool ofClient = ofKind && it->second;
            if (target.required ? !ofClient : (ofKind && !ofClient)) {
                DocResult r = refuse(DocFailure::BadLine, target.refusal(line, value, client), DocField::Lines);
                r.line = line;
                return r;
            }
        }
    }
    return std::nullopt;
}

DocResult DocumentStore::saveEdited(const Document& doc, const HeaderColumns& cols)
{
    DocResult r;
    for (int retries = 0; retries < kMaxRetries; ++retries) {
        r = DocResult();
        if (updateOnce(doc, cols, &r) == Attempt::Finished)
            break;
    }
    return r;
}

DocResult DocumentStore::remove(const QString& code, const DocOperator& op)
{
    if (!op.canDelete)
        return refuse(DocFailure::NoRight, DocText::NoRightDelete);
    QSqlQuery gone; // before the transaction, as in insertOnce
    Transaction t(m_db);
    if (!t.started())
        return fail(m_db.db().lastError().text());
    if (!m_db.query(Sql(QStringLiteral("delete from ") + m_kind.headerTable + QStringLiteral(" where F_Code = ? and F_Flag = ?") +
                            uncheckedCondition() + QStringLiteral(" RETURNING F_ID"),
                        {code.trimmed(), m_kind.flag}),
                    gone))
        return fail(m_db.lastError());
    int deleted = 0;
    while (gone.next())
        ++deleted;
    gone = QSqlQuery(); // finished before COMMIT (SQLite)
    if (deleted == 0) {
        t.rollback();
        DocResult r = whyUnchanged(Sql(QStringLiteral("select COALESCE(F_CheckFlag,0) from ") + m_kind.headerTable +
                                           QStringLiteral(" where F_Code = ? and F_Flag = ?"),
                                       {code.trimmed(), m_kind.flag}));
        if (r.failure == DocFailure::Checked)
            r.message = m_kind.checkedDeleteRefusal;
        return r;
    }
    // The header is gone and its row was locked by the deletion: a save naming it that began
    // before has committed by now and is seen here; one that begins later finds it gone.
    for (const DocReference& ref : m_kind.namedBy) {
        const std::optional<QString> naming = namingDocument(ref, code.trimmed());
        if (!naming)
            return fail(m_error);
        if (!naming->isEmpty()) {
            t.rollback();
            return refuse(DocFailure::Referenced, ref.deleteRefusal(*naming));
        }
    }
    if (m_kind.hasLines() &&
        !m_db.exec(Sql(QStringLiteral("delete from ") + m_kind.lineTable + QStringLiteral(" where F_Code = ?"),
                       {code.trimmed()})))
        return fail(m_db.lastError());
    if (!t.commit())
        return fail(m_db.db().lastError().text());
    DocResult r;
    r.ok = true;
    r.code = code.trimmed();
    return r;
}

DocResult DocumentStore::check(const QString& code, const DocOperator& op)
{
    if (!m_kind.checkable)
        return refuse(DocFailure::NotCheckable, DocText::NotCheckable);
    if (!op.canCheck)
        return refuse(DocFailure::NoRight, DocText::NoRightCheck);
    Sql upd(QStringLiteral("update ") + m_kind.headerTable + QStringLiteral(" set F_Auditer = ?, F_CheckFlag = 1"),
            {op.name});
    if (m_kind.checkWritesDate)
        upd.add(QStringLiteral(", F_AudDate = ?"), Today());
    upd.add(QStringLiteral(" where F_Code = ? and F_Flag = ?") + uncheckedCondition(), {code.trimmed(), m_kind.flag});
    int changed = 0;
    if (!m_db.exec(upd, &changed))
        return fail(m_db.lastError());
    if (changed == 0) {
        DocResult r = whyUnchanged(Sql(QStringLiteral("select COALESCE(F_CheckFlag,0) from ") + m_kind.headerTable +
                                           QStringLiteral(" where F_Code = ? and F_Flag = ?"),
                                       {code.trimmed(), m_kind.flag}));
        if (r.failure == DocFailure::Checked) {
            r.failure = DocFailure::AlreadyChecked;
            r.message = DocText::AlreadyChecked;
        }
        return r;
    }
    DocResult r;
    r.ok = true;
    r.code = code.trimmed();
    return r;
}

DocResult DocumentStore::uncheck(const QString& code, const DocOperator& op)
{
    if (!m_kind.checkable)
        return refuse(DocFailure::NotCheckable, DocText::NotCheckable);
    if (!op.isSuperUser())
        return refuse(DocFailure::SuperUserOnly, DocText::UncheckSuperOnly);
    // COALESCE: a memo that was never written still gets its trace.
    int changed = 0;
    if (!m_db.exec(Sql(QStringLiteral("update ") + m_kind.headerTable +
                           QStringLiteral(" set F_Auditer = ?, F_CheckFlag = 0, F_Mem = COALESCE(F_Mem,'') || ? "
                                          "where F_Code = ? and F_Flag = ?"),
                       {op.name, DocText::UncheckMemo, code.trimmed(), m_kind.flag}),
                   &changed))
        return fail(m_db.lastError());
    if (changed == 0) {
        DocResult r = refuse(DocFailure::Gone, DocText::Gone);
        r.failed = true;
        return r;
    }
    DocResult r;
    r.ok = true;
    r.code = code.trimmed();
    return r;
}

DocResult DocumentStore::setInvoice(const QString& code, const std::optional<InvoiceInfo>& invoice,
                                    const DocOperator& op)
{
    if (!m_kind.has(HasInvoice))
        return refuse(DocFailure::NoInvoice, DocText::NoInvoice);
    if (!op.canEdit)
        return refuse(DocFailure::NoRight, DocText::NoRightEdit);
    if (invoice) {
        if (const DocumentProblem p = CheckInvoice(m_kind, *invoice); !p.message.isEmpty())
            return refuse(DocFailure::BadValue, p.message);
    }
    // Removing the invoice writes the absent date and empty kind and number, as a save does.
    Sql upd(QStringLiteral("update ") + m_kind.headerTable +
                QStringLiteral(" set F_KPflag = ?, F_KPdate = ?, F_KPtype = ?, F_KPcode = ?, F_Maker = ?"),
            {invoice.has_value(), invoice ? absentIfInvalid(invoice->date) : DocText::AbsentDate,
             invoice ? invoice->type.trimmed() : QString(), invoice ? invoice->number.trimmed() : QString(), op.name});
    upd.add(QStringLiteral(" where F_Code = ? and F_Flag = ?") + uncheckedCondition(), {code.trimmed(), m_kind.flag});
    int changed = 0;
    if (!m_db.exec(upd, &changed))
        return fail(m_db.lastError());
    if (changed == 0)
        return whyUnchanged(Sql(QStringLiteral("select COALESCE(F_CheckFlag,0) from ") + m_kind.headerTable +
                                    QStringLiteral(" where F_Code = ? and F_Flag = ?"),
                                {code.trimmed(), m_kind.flag}));
    DocResult r;
    r.ok = true;
    r.code = code.trimmed();
    return r;
}
