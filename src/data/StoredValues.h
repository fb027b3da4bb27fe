#pragma once

#include "Schema.h"

#include <QList>
#include <QString>
#include <QVariant>

class QSqlDatabase;

// The amounts and quantities as stored. The program writes only values it can hold (within
// ±99,999,999,999.9999, see Money and Quantity), but another program, a hand, or a crafted backup
// may have written anything: 1e300, 'abc' (SQLite keeps a text in a REAL column), NaN. Such a value
// would make every report or save that reads it fail, so a restore refuses a backup holding one and
// tarvo-cli check names each.
namespace StoredValues {

// One value no money or quantity can be.
struct Fault
{
    QString table;
    QString column;
    QString row;   // the row's F_ID
    QString value; // as stored (shortened)
};

// Whether a value read for a column of this type (Money or Float) is one the program can hold;
// NULL is. A text is read as the engines write numbers (PostgreSQL's COPY text, its numeric text).
bool fits(ColType type, const QVariant& value);

// The money and quantity columns of one of our tables in a version (their names as the schema
// writes them); empty for a table without any, and for the derived tables, which hold sums.
QStringList checkedColumns(const QString& table, int version = kSchemaVersion);

// The faults among the rows of our tables (of the given version) in db, the tables read in
// schemaName ("main", an attached backup's name; empty: unqualified). At most `limit` are given;
// *more tells whether there were further ones. False with *error when a statement failed.
bool find(QSqlDatabase& db, const QString& schemaName, int version, int limit, QList<Fault>* out, bool* more,
          QString* error);

// The operator's words for one fault.
QString describe(const Fault& f);
// A restore refused for it.
QString restoreProblem(const Fault& f);

} // namespace StoredValues
