#include "GoodsEntry.h"

#include "Database.h"
#include "GoodsCatalogue.h"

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

} // namespace

TypedGoods ResolveTypedGoods(Database& db, const QString& typed, QString* error)
{
    TypedGoods r;
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return r;
    QStringList codes;
    // The code, as the line's look-up has always matched it.
    if (!codesOf(db, Sql(QStringLiteral("select F_Code from t_goods where F_Code = ? limit 2"), {text}), &codes, error)) {
        r.failed = true;
        return r;
    }
    if (codes.isEmpty()) {
        r.by = TypedGoods::ByBarCode;
        if (!codesOf(db, Sql(QStringLiteral("select F_Code from t_goods where F_BarCode = ? limit 2"), {text}), &codes,
                     error)) {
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
