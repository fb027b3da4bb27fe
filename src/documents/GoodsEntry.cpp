#include "GoodsEntry.h"

#include "Database.h"
#include "GoodsCatalogue.h"
#include "MasterList.h"
#include "NameInitials.h"
#include "PinyinInitials.h"

#include <QSqlQuery>

namespace {

// Up to two codes of goods matching a statement: enough to tell none, one and several apart.
bool codesOf(Database& db, const Sql& sql, QStringList* codes, QString* error)
{
    QSqlQuery q;
    if (!db.query(sql, q, true)) {
        if (error) *error = db.lastError();
        return false;
    }
    while (q.next())
        codes->append(q.value(0).toString());
    return true;
}

// The resolver from the given step on: the code (skipped by a caller that has looked it up
// already), the barcode, the initials.
TypedGoods resolve(Database& db, const QString& typed, bool tryCode, QString* error)
{
    TypedGoods r;
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return r;
    QStringList codes;
    // The code, as the line's look-up has always matched it.
    if (tryCode &&
        !codesOf(db, Sql(QStringLiteral("select F_Code from t_goods where F_Code = ? limit 2"), {text}), &codes, error)) {
        r.failed = true;
        return r;
    }
    if (codes.isEmpty()) {
        r.by = TypedGoods::ByBarCode;
        if (!codesOf(db, GoodsByBarCodeQuery(text, 2), &codes, error)) {
            r.failed = true;
            return r;
        }
    }
    if (!codes.isEmpty()) {
        r.outcome = codes.size() == 1 ? TypedGoods::One : TypedGoods::Several;
        r.code = codes.size() == 1 ? codes.first() : QString();
        r.key = text;
        return r;
    }
    GoodsCatalogue catalogue(db);
    const GoodsByInitials byInitials = catalogue.byInitials(text);
    if (byInitials.failed) {
        if (error) *error = catalogue.lastError();
        r.failed = true;
        return r;
    }
    r.by = TypedGoods::ByInitials;
    r.key = byInitials.key;
    r.code = byInitials.code;
    r.outcome = byInitials.outcome == GoodsByInitials::One       ? TypedGoods::One
                : byInitials.outcome == GoodsByInitials::Several ? TypedGoods::Several
                                                                 : TypedGoods::Unknown;
    if (r.outcome == TypedGoods::Unknown)
        r.by = TypedGoods::ByCode; // the notice names the text as a code
    return r;
}

} // namespace

TypedGoods ResolveTypedGoods(Database& db, const QString& typed, QString* error)
{
    return resolve(db, typed, true, error);
}

int LineToAddTo(const QList<DocumentLine>& lines, int skipLine, const QString& goodCode, Money newPrice, double newRate)
{
    for (int i = 0; i < lines.size(); ++i) {
        const DocumentLine& l = lines.at(i);
        // A line that executes an order keeps the order's quantity; one a new line would not get
        // the same price or factor as is a different sale.
        if (i != skipLine && l.goodCode.trimmed().compare(goodCode.trimmed(), Qt::CaseInsensitive) == 0 &&
            l.jhCode.trimmed().isEmpty() && l.price == newPrice && qFuzzyCompare(1 + l.rate, 1 + newRate))
            return i;
    }
    return -1;
}

namespace {

GoodsCellAction cellEntry(Database& db, GoodsLineAdder& adder, int docMode, const QString& text, const QString& client,
                          const QString& docCode, const std::function<QList<DocumentLine>()>& gridLines, int row)
{
    GoodsCellAction a;
    const QString typed = text.trimmed();
    bool failed = false;
    // A code first, by the very look-up a typed code has always had.
    if (std::optional<GoodsLine> g = adder.lineFor(typed, docMode, client, docCode, &failed)) {
        a.kind = GoodsCellAction::Take;
        a.typed.outcome = TypedGoods::One;
        a.typed.code = a.typed.key = typed;
        a.line = *g;
        return a;
    }
    if (failed) {
        a.kind = GoodsCellAction::Failed; // the adder's failure says why
        return a;
    }
    a.typed = resolve(db, typed, false, &a.error); // no such code: the look-up above says so
    if (a.typed.failed) {
        a.kind = GoodsCellAction::Failed;
        return a;
    }
    switch (a.typed.outcome) {
    case TypedGoods::Unknown: a.kind = GoodsCellAction::Unknown; return a;
    case TypedGoods::Several: a.kind = GoodsCellAction::Pick; return a;
    case TypedGoods::One: break;
    }
    std::optional<GoodsLine> g = adder.lineFor(a.typed.code, docMode, client, docCode, &failed);
    if (!g) {
        // Gone between the two look-ups (another workstation deleted it): as unknown.
        a.kind = failed ? GoodsCellAction::Failed : GoodsCellAction::Unknown;
        return a;
    }
    a.line = *g;
    if (a.typed.by != TypedGoods::ByBarCode) {
        a.kind = GoodsCellAction::Take;
        return a;
    }
    const QList<DocumentLine> lines = gridLines();
    const DocumentLine typedLine = row >= 0 && row < lines.size() ? lines.at(row) : DocumentLine();
    const bool blankLine = typedLine.goodName.trimmed().isEmpty() && typedLine.amount == 0;
    if (!blankLine) {
        a.kind = GoodsCellAction::Take;
        return a;
    }
    a.kind = GoodsCellAction::Scan;
    a.addTo = LineToAddTo(lines, row, a.line.goodCode, a.line.price, a.line.rate);
    return a;
}

} // namespace

GoodsCellAction GoodsCellEntry(Database& db, const LinePriceRule& prices, int docMode, const QString& text,
                               const QString& client, const QString& docCode,
                               const std::function<QList<DocumentLine>()>& gridLines, int row)
{
    GoodsLineAdder adder(db, prices);
    GoodsCellAction a = cellEntry(db, adder, docMode, text, client, docCode, gridLines, row);
    a.failure = adder.error();
    return a;
}

TypedClient ResolveTypedClient(Database& db, const QString& typed, QString* error)
{
    TypedClient r;
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return r;
    const QString active = QStringLiteral(" and ") + ActiveCondition(QStringLiteral("F_useFlag"));
    QSqlQuery q;
    // Any client's name stays as typed, a disabled one's too (the save judges it, as always).
    if (!db.query(Sql(QStringLiteral("select F_Name from t_client where F_Name = ? limit 1"), {text}),
                  q, true)) {
        if (error) *error = db.lastError();
        r.failed = true;
        return r;
    }
    if (q.next()) {
        r.outcome = TypedClient::Name;
        r.name = text; // as typed: the name the document has always been given
        return r;
    }
    r.key = PinyinInitials::searchKey(text);
    if (r.key.isEmpty())
        return r;
    QSqlQuery byKey;
    Sql byInitials(QStringLiteral("select F_Name from t_client where F_ID in ("));
    byInitials.add(NameInitials::RowsQuery(QStringLiteral("s.F_RowID"), QStringLiteral("t_client"), r.key, db.dialect()));
    byInitials.add(QStringLiteral(")") + active + QStringLiteral(" limit 2"));
    if (!db.query(byInitials, byKey, true)) {
        if (error) *error = db.lastError();
        r.failed = true;
        return r;
    }
    QStringList names;
    while (byKey.next())
        names << byKey.value(0).toString();
    if (names.size() == 1) {
        r.outcome = TypedClient::Name;
        r.name = names.first();
    } else if (names.size() > 1) {
        r.outcome = TypedClient::Several;
    }
    return r;
}
