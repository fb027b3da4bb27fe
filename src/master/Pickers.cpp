#include "Pickers.h"

#include "CategoryTreeStore.h"
#include "DataTexts.h"
#include "Database.h"
#include "GoodsCatalogue.h"
#include "MasterList.h"
#include "NameInitials.h"

#include <QSqlQuery>

bool IsLineDocMode(int docMode)
{
    return documentKindByDocMode(docMode) != nullptr;
}

Sql GoodsPickerQuery(const GoodsPickerFilter& f, const Dialect* dialect)
{
    Sql q(QStringLiteral("select * from t_goods where not exists (select 1 from tempCode e where e.F_code = t_goods.F_Code)"));
    // The code box: codes beginning with the text, and the goods whose barcode it is (scanned
    // there). The barcode's goods come as codes, found beforehand: an OR on a second column would
    // have the list walk every goods in code order; on the code index both parts are searches.
    if (f.barCodeGoods.isEmpty() || f.code.isEmpty()) {
        q.add(SearchCondition(QStringLiteral("F_Code"), SearchMatch::Prefix, f.code, dialect));
    } else {
        q.add(QStringLiteral(" and ("));
        q.add(SearchExpression(QStringLiteral("F_Code"), SearchMatch::Prefix, f.code, dialect));
        q.add(QStringLiteral(" or F_Code in ("));
        for (int i = 0; i < f.barCodeGoods.size(); ++i)
            q.add(QLatin1String(i ? ", ?" : "?"), f.barCodeGoods.at(i));
        q.add(QStringLiteral("))"));
    }
    if (!f.name.trimmed().isEmpty())
        q.add(NameSearchCondition(QStringLiteral("t_goods"), QStringLiteral("F_Name"), SearchMatch::Contains,
                                  NameInitials::Column, f.name, dialect, f.nameForm));
    q.add(SearchCondition(QStringLiteral("F_Spec"), SearchMatch::Prefix, f.specs.trimmed(), dialect));
    q.add(CategoryCondition(QStringLiteral("F_Type"), f.categoryPath));
    q.add(MasterListOrder);
    return q;
}

Sql GoodsPickerQuery(Database& db, GoodsPickerFilter f)
{
    if (!f.name.trimmed().isEmpty())
        f.nameForm =
            ChooseNameSearchForm(db, QStringLiteral("t_goods"), QStringLiteral("F_Name"), NameInitials::Column, f.name);
    return GoodsPickerQuery(f, &db.dialect());
}

QStringList GoodsWithBarCode(Database& db, const QString& text, QString* error)
{
    QStringList codes;
    const QString barCode = text.trimmed();
    if (barCode.isEmpty())
        return codes;
    QSqlQuery q;
    // A barcode is one goods' as a rule; a few sharing one are all shown.
    if (!db.query(GoodsByBarCodeQuery(barCode, 50), q, true)) {
        if (error) *error = db.lastError();
        return codes;
    }
    while (q.next())
        codes << q.value(0).toString();
    return codes;
}

Sql GoodsPickerFirstQuery(const Dialect* dialect)
{
    Q_UNUSED(dialect);
    return Sql(QStringLiteral("select * from t_goods where ") + ActiveCondition(QStringLiteral("F_Flag")) + MasterListOrder);
}

Money LastLinePrice(Database& db, const LinePriceRule& rule, const DocumentKind& kind, const QString& goodsCode,
                    const QString& client, int flag, QString* error)
{
    QVariant price;
    bool found = false;
    if (rule.useLastPrice || rule.useClientLastPrice) {
        Sql q(QStringLiteral("select d.F_price from ") + kind.headerTable + QStringLiteral(" as m left join ") +
                  kind.lineTable + QStringLiteral(" as d on m.F_code = d.F_code where m.F_flag = ?"),
              {flag});
        if (!rule.useLastPrice)
            q.add(QStringLiteral(" and m.F_client = ?"), client);
        q.add(QStringLiteral(" and d.F_goodcode = ? order by d.F_ID desc LIMIT 1"), goodsCode);
        QSqlQuery r;
        if (!db.query(q, r)) {
            *error = DataFailure(db, DataDmText::OperFailed);
            return Money();
        }
        if (r.next()) {
            price = r.value(0);
            found = true;
        }
    }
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
    const std::optional<GoodsLine> line = lineFor(goodsCode, docMode, receiver.clientText(), receiver.currentDocCode());
    if (!line)
        return false;
    receiver.appendGoodsLine(*line);
    // Only hides the goods from this picker's list: a failure here changes nothing that matters.
    m_db.exec(Sql(QStringLiteral("insert into tempCode(F_code) values(?)"), {line->goodCode}));
    return true;
}

Sql ClientPickerQuery(const ClientPickerFilter& f, const Dialect* dialect)
{
    Sql q(QStringLiteral("select * from t_client where ") + ActiveCondition(QStringLiteral("F_useFlag")));
    q.add(SearchCondition(QStringLiteral("F_Code"), SearchMatch::Prefix, f.code.trimmed(), dialect));
    q.add(NameSearchCondition(QStringLiteral("t_client"), QStringLiteral("F_Name"), SearchMatch::Contains,
                              NameInitials::Column, f.name.trimmed(), dialect, f.nameForm));
    q.add(SearchCondition(QStringLiteral("F_Type"), SearchMatch::Contains, f.type.trimmed()));
    q.add(OrderByCodes({QStringLiteral("F_Code"), QStringLiteral("F_Type")}, dialect));
    return q;
}

Sql ClientPickerQuery(Database& db, ClientPickerFilter f)
{
    f.nameForm = ChooseNameSearchForm(db, QStringLiteral("t_client"), QStringLiteral("F_Name"), NameInitials::Column,
                                      f.name.trimmed());
    return ClientPickerQuery(f, &db.dialect());
}
