#pragma once

#include "DocumentStore.h"
#include "Money.h"

#include <QList>
#include <QString>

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
