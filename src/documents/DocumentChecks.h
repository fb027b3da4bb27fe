#pragma once

#include "DocumentKinds.h"

#include <QString>

struct Document;

// What a save refuses before it writes anything: a text longer than its column or holding a NUL
// character, a date outside the range the program compares, a quantity, rate or price outside the
// range both engines keep exactly, and a line amount or document total beyond it. The message names
// the field and, for a line, its number (from 1, in the order the lines are saved).
struct DocumentProblem
{
    QString message; // empty: the document may be saved
    DocField focus = DocField::None;
};

DocumentProblem CheckDocument(const DocumentKind& kind, const Document& doc);
