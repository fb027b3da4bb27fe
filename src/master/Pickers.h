#pragma once

#include "DocumentKinds.h"
#include "MasterList.h"
#include "Money.h"
#include "Sql.h"

#include <QString>
#include <QStringList>
#include <optional>

class Database;
class Dialect;
class Database;

// True for a mode of a document kind with goods lines (DocMode, in the kind table).
bool IsLineDocMode(int docMode);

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

// A document line made from a goods record.
struct GoodsLine
{
    QString goodCode;
    QString goodName;
    QString type;
    QString specs;
    QString unit;
    Money price;
    QString docCode; // the document's code (F_code)
    double rate = 1;
};

// The document editor a goods picker adds lines to. The sales-out, return and order editors
// implement it; the picker reads the client box and the document code and appends a line.
class GoodsLineReceiver
{
public:
    virtual ~GoodsLineReceiver() = default;
    virtual QString clientText() const = 0;     // the trimmed text of its client box
    virtual QString currentDocCode() const = 0; // the code of the document being edited
    virtual void appendGoodsLine(const GoodsLine& line) = 0;
};

// Which earlier price a new line takes: the options window's two price options. With neither, the
// goods' reference price (F_EnterPrice).
struct LinePriceRule
{
    bool useLastPrice = false;       // the last price of the kind, whoever the client
    bool useClientLastPrice = false; // the last price of the kind for this client
};

// The price a new line of goodsCode gets from the documents of `kind` with the given flag (see
// GoodsLineAdder::priceFor); 0 when there is none. A failed look-up gives 0 and sets *error to the
// text the operator reads: a line must not take the reference price (or 0) unnoticed.
Money LastLinePrice(Database& db, const LinePriceRule& rule, const DocumentKind& kind, const QString& goodsCode,
                    const QString& client, int flag, QString* error);

// The goods-picker side of adding lines: the exclusion list (the connection's own tempCode) and
// the price of a new line. A failed read or write is kept as the text the operator reads (error()).
class GoodsLineAdder
{
public:
    GoodsLineAdder(Database& db, const LinePriceRule& prices) : m_db(db), m_prices(prices) {}

    // Empties the exclusion list (each time the picker opens for adding).
    bool clearExclusions();
    // Builds the line for the goods with this code, priced for the document kind, hands it to the
    // receiver and puts the code on the exclusion list. False when the goods does not exist.
    bool addLine(const QString& goodsCode, int docMode, GoodsLineReceiver& receiver);
    // The line a typed goods code makes in a document of this kind for this client: goods fields,
    // price, factor 1. nullopt when there is no such goods (or the look-up failed: *failed, error()).
    // A failed price look-up still gives the line (priced 0), with error() set.
    std::optional<GoodsLine> lineFor(const QString& goodsCode, int docMode, const QString& client,
                                     const QString& docCode, bool* failed = nullptr);
    // The price a new line of this kind gets: the last sale (or return) price, or the last order
    // price, by the price rule, as the kind table says.
    Money priceFor(const QString& goodsCode, int docMode, const QString& client);

    // The first failure since the adder was made; empty when there was none.
    const QString& error() const { return m_error; }

private:
    Database& m_db;
    LinePriceRule m_prices;
    QString m_error;
};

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
