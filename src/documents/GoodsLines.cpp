/*
 * Builds document lines from goods records for the editors. It looks up the goods, then prices the
 * line: from the newest stored line of the kind's price-source documents if a price rule is on,
 * else from the goods' reference price. addLine goes through lineFor, which calls priceFor, which
 * calls LastLinePrice. GoodsLineAdder keeps only its first failure text, so a later failure never
 * hides an earlier one.
 */
#include "GoodsLines.h"

#include "DataTexts.h"
#include "Database.h"

#include <QSqlQuery>

bool IsLineDocMode(int docMode)
{
    return documentKindByDocMode(docMode) != nullptr;
}

Money LastLinePrice(Database& db, const LinePriceRule& rule, const DocumentKind& kind, const QString& goodsCode,
                    const QString& client, int flag, QString* error)
{
    QVariant price;
    bool found = false;
    // If both rules are set, useLastPrice wins: the client condition below is added only when
    // useLastPrice is off.
    if (rule.useLastPrice || rule.useClientLastPrice) {
        Sql q(QStringLiteral("select d.F_price from ") + kind.headerTable + QStringLiteral(" as m left join ") +
                  kind.lineTable + QStringLiteral(" as d on m.F_code = d.F_code where m.F_flag = ?"),
              {flag});
        if (!rule.useLastPrice)
            q.add(QStringLiteral(" and m.F_client = ?"), client);
        // The highest F_ID is taken as the most recent line, whatever its document date.
        q.add(QStringLiteral(" and d.F_goodcode = ? order by d.F_ID desc LIMIT 1"), goodsCode);
        QSqlQuery r;
        // error is written without a null check, so callers must pass one.
        if (!db.query(q, r)) {
            *error = DataFailure(db, DataDmText::OperFailed);
            // A failed look-up returns at once, without falling back to the reference price.
            return Money();
        }
        if (r.next()) {
            price = r.value(0);
            found = true;
        }
    }
    // This fallback is reached when no rule is set or no earlier line of these goods exists.
    if (!found) {
        QSqlQuery r;
        if (!db.query(Sql(QStringLiteral("select F_EnterPrice as F_price from t_goods where F_code = ?"), {goodsCode}),
                      r)) {
            *error = DataFailure(db, DataDmText::OperFailed);
            return Money();
        }
        if (r.next())
            price = r.value(0);
    }
    return Money::fromVariant(price);
}

bool GoodsLineAdder::clearExclusions()
{
    if (m_db.exec(Sql(QStringLiteral("delete from tempCode"))))
        return true;
    if (m_error.isEmpty())
        m_error = DataFailure(m_db, DataDmText::OperFailed);
    return false;
}

Money GoodsLineAdder::priceFor(const QString& goodsCode, int docMode, const QString& client)
{
    const DocumentKind* kind = documentKindByDocMode(docMode);
    // A mode outside the kind table gives a default price and records no error.
    if (!kind)
        return Money();
    const DocumentKind* from = nullptr;
    switch (kind->priceSource) {
    case PriceSource::LastSale: from = &documentKind(DocKind::SalesOut); break;
    case PriceSource::LastOrder: from = &documentKind(DocKind::Order); break;
    case PriceSource::None: break;
    }
    if (!from)
        return Money();
    QString error;
    // The flag comes from the edited kind, while the tables come from the source kind.
    const Money price = LastLinePrice(m_db, m_prices, *from, goodsCode, client, kind->priceFlag(), &error);
    if (m_error.isEmpty())
        m_error = error;
    return price;
}

std::optional<GoodsLine> GoodsLineAdder::lineFor(const QString& goodsCode, int docMode, const QString& client,
                                                 const QString& docCode, bool* failed)
{
    QSqlQuery q;
    const bool ok = m_db.query(
        Sql(QStringLiteral("select F_Code, F_Name, F_Type, F_Spec, F_Unit from t_goods where F_Code = ?"), {goodsCode}), q);
    // A missing goods record is not a failure: m_error stays as it was and *failed is false.
    if (!ok && m_error.isEmpty())
        m_error = DataFailure(m_db, DataDmText::OpenFailed);
    if (failed)
        *failed = !ok;
    if (!ok || !q.next())
        return std::nullopt;
    GoodsLine line;
    line.goodCode = q.value(0).toString();
    line.goodName = q.value(1).toString();
    line.type = q.value(2).toString();
    line.specs = q.value(3).toString();
    line.unit = q.value(4).toString();
    line.price = priceFor(line.goodCode, docMode, client.trimmed());
    line.docCode = docCode;
    line.rate = 1;
    return line;
}

bool GoodsLineAdder::addLine(const QString& goodsCode, int docMode, GoodsLineReceiver& receiver)
{
    // No failed pointer is passed, so a failed read shows only through error().
    const std::optional<GoodsLine> line = lineFor(goodsCode, docMode, receiver.clientText(), receiver.currentDocCode());
    if (!line)
        return false;
    receiver.appendGoodsLine(*line);
    // Only hides the goods from this picker's list: a failure here changes nothing that matters.
    m_db.exec(Sql(QStringLiteral("insert into tempCode(F_code) values(?)"), {line->goodCode}));
    return true;
}
