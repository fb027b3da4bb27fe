#pragma once

#include "MasterList.h"
#include "Money.h"
#include "Sql.h"

#include <QString>
#include <QStringList>
#include <optional>

class Database;
class Dialect;
class Database;

// What the goods picker filters on.
struct GoodsPickerFilter
{
    QString code;         // prefix, as typed
    QString name;         // contained, as typed (ignored when blank)
    QString specs;         // prefix, trimmed
    QString categoryPath; // empty or the root: every category
    QStringList barCodeGoods; // the goods whose barcode `code` is (GoodsWithBarCode): shown too
    NameSearchForm nameForm = NameSearchForm::Scan;
};

// The goods query of the picker: goods not yet added (the exclusion list), filtered, by code.
// Disabled goods are not left out here.
Sql GoodsPickerQuery(const GoodsPickerFilter& filter, const Dialect* dialect = nullptr);
// The same, with the form of the name search chosen for what was typed (ChooseNameSearchForm).
Sql GoodsPickerQuery(Database& db, GoodsPickerFilter filter);
// The codes of the goods whose barcode is this text (trimmed; none for a blank text), through the
// barcode index: what the picker's code box finds besides the codes beginning with it.
QStringList GoodsWithBarCode(Database& db, const QString& text, QString* error = nullptr);
// The picker's first list for a single choice: every enabled goods, no exclusion.
Sql GoodsPickerFirstQuery(const Dialect* dialect = nullptr);

// The client picker's query: enabled clients (a null flag counts as enabled) by code prefix, name
// and type contained.
struct ClientPickerFilter
{
    QString code;
    QString name;
    QString type; // TypeFilter
    NameSearchForm nameForm = NameSearchForm::Scan;
};
Sql ClientPickerQuery(const ClientPickerFilter& filter, const Dialect* dialect = nullptr);
// The same, with the form of the name search chosen for what was typed (ChooseNameSearchForm).
Sql ClientPickerQuery(Database& db, ClientPickerFilter filter);
