#pragma once

#include "DocumentKinds.h"

#include <QString>

struct Document;
struct InvoiceInfo;

// What a save refuses before it writes anything: a text longer than its column or holding a NUL
// character, a date outside the range the program compares, a quantity, rate or price outside the
// range both engines keep exactly, and a line amount or document total beyond it. The message names
// the field and, for a line, its position in the document as given (from 1; blank lines, which a save
// drops, are skipped but counted).
struct DocumentProblem
{
    QString message; // empty: the document may be saved
    DocField focus = DocField::None;
    int line = 0;    // the line at fault, 0 for the header or the total
};

DocumentProblem CheckDocument(const DocumentKind& kind, const Document& doc);

// The invoice data stored on its own (票据类型, 票据号码, 开票日期): lengths, NUL and the date range.
DocumentProblem CheckInvoice(const DocumentKind& kind, const InvoiceInfo& invoice);
