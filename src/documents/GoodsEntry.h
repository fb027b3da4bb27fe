#pragma once

#include "DocumentStore.h"
#include "Money.h"
#include "GoodsLines.h"
#include "Pickers.h"

#include <QList>
#include <QString>
#include <functional>

class Database;

// What a text typed (or scanned) into the goods-code column of a goods line stands for. A goods
// code is tried first and does what it always did; a text that is no code is tried as a barcode
// (F_BarCode), then as the pinyin initials of a name.
struct TypedGoods
{
    enum Outcome {
        Unknown, // none of the three: the unknown-code notice, the text left for correction
        One,     // code holds the goods, to be taken as if its code had been typed
        Several, // the goods picker opens, its name box (initials) or code box (barcode) holding key
    };
    enum By { ByCode, ByBarCode, ByInitials };
    Outcome outcome = Unknown;
    By by = ByCode;
    QString code;
    QString key;
    bool failed = false; // the database failed (lastError); nothing is known
};

// The goods a typed text stands for, in the order code, barcode, initials. A barcode is matched
// exactly as stored, disabled goods included, as a code is; initials find enabled goods only.
TypedGoods ResolveTypedGoods(Database& db, const QString& typed, QString* error = nullptr);

// The goods line a goods taken into the document adds to, instead of making a line of its own:
// the first line other than skipLine (the line being typed into) with the same goods, no order
// behind it, and the price and factor a new line would get now. -1: a new line. A scanned goods
// already on the document thus adds 1 to its quantity unless its line was repriced or discounted.
int LineToAddTo(const QList<DocumentLine>& lines, int skipLine, const QString& goodCode, Money newPrice,
                double newRate = 1);

// What the goods-code column of a goods line does with a text committed into it (Enter). The
// window applies it; the decision is here.
struct GoodsCellAction
{
    enum Kind {
        Take,    // the line becomes `line` (its quantity kept): a code, or initials of one goods
        Scan,    // a barcode: line `addTo` gains 1 and the typed line empties, or (addTo < 0) the
                 // typed line becomes `line` with quantity 1; the cursor goes on to the next scan
        Pick,    // several goods: the picker, its code box (barcode) or name box (initials) holding
                 // typed.key; the goods chosen there is then taken as its code would be
        Unknown, // the unknown-code notice; the text stays in the cell for correction
        Failed,  // the database failed: error
    };
    Kind kind = Unknown;
    // A failed read of the goods or of its price, as the operator reads it (shown once, whatever
    // the kind: a failed price leaves the line priced 0); empty when there was none.
    QString failure;
    TypedGoods typed;
    GoodsLine line;
    int addTo = -1;
    QString error;
};

// The action for `text` committed into line `row` of `lines` (the grid's lines, the typed one
// included; read only for a barcode) of a document of docMode for client. A code is looked up exactly as a typed code always
// was and wins over everything else. A barcode adds to a line of the same goods only when the
// typed line held nothing else (a barcode typed over a line's code replaces its goods as a code
// does).
GoodsCellAction GoodsCellEntry(Database& db, const LinePriceRule& prices, int docMode, const QString& text, const QString& client,
                               const QString& docCode, const std::function<QList<DocumentLine>()>& lines, int row);

// What a text typed into the client box of a document editor stands for: a client's name as it
// stands, else the pinyin initials of enabled clients' names.
struct TypedClient
{
    enum Outcome {
        Unknown, // neither: the text stays as typed
        Name,    // name: a client's name (as typed, or the one client the initials stand for)
        Several, // the client picker opens with key (the initials) in its name box
    };
    Outcome outcome = Unknown;
    QString name;
    QString key;
    bool failed = false;
};
TypedClient ResolveTypedClient(Database& db, const QString& typed, QString* error = nullptr);
