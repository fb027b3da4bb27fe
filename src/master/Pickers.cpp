#include "Pickers.h"

#include "CategoryTreeStore.h"
#include "DataTexts.h"
#include "Database.h"
#include "GoodsCatalogue.h"
#include "MasterList.h"
#include "NameInitials.h"

#include <QSqlQuery>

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
