#pragma once

#include "DocumentKinds.h"
#include "Money.h"

#include <QString>
#include <optional>

class Database;

// Document lines made from goods records: what the goods picker and a typed goods code add to an
// editor, priced by the kind's price source and the options' price rule.

// True for a mode of a document kind with goods lines (DocMode, in the kind table).
bool IsLineDocMode(int docMode);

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
