#pragma once

#include <QList>
#include <QString>

class Database;

// What must hold between the sales documents as stored, whatever wrote them: the document store
// keeps it for its own saves, but another SQL client, a hand-made backup or a fault of ours may not.
// Read-only queries, one per rule and table, the tables taken from the document kinds:
//  - every line has its header, a header of a kind whose lines it can be (a cashPayD line under a
//    prepayment has none);
//  - document codes are unique per header table;
//  - every line that must name a document of another kind does, and of its own header's client
//    (a receipt line an existing sales out of the receipt's client);
//  - each document of a kind with lines stores as its total the sum of its lines (a receipt without
//    lines totals zero; a prepayment has no lines and is not compared).
namespace DocumentInvariants {

struct Violation
{
    QString rule;  // "lines", "codes", "names", "total"
    QString table; // the table holding the faulty rows
    QString code;  // the document code concerned
    QString what;  // what is wrong, in a few words
};

// At most `limit` violations per rule and table; *more tells whether any were left out. False with
// *error when a statement failed.
bool find(Database& db, int limit, QList<Violation>* out, bool* more, QString* error);

// One line: "<rule> <table> <code>: <what>".
QString describe(const Violation& v);

} // namespace DocumentInvariants
