#pragma once

#include "MasterList.h"
#include "Sql.h"

#include <QList>
#include <QString>

#include <functional>

class Database;

// One column a master record's save writes, with the value bound to it.
struct MasterColumn
{
    QString name;
    SqlValue value;
};

// A value no other row of the table may hold in its column; the record's own row does not count
// when editing.
struct MasterUniqueValue
{
    QString column;
    QString value;
    QString duplicateText; // the refusal when another row holds it
};

// How one record of a master table (clients, employees, goods) is saved: the columns as data, and
// what a store writes besides the row in the same transaction.
struct MasterSaveDef
{
    QString table;
    QList<MasterColumn> columns;    // written by an insert and by an update
    QList<MasterColumn> insertOnly = {}; // written by an insert only (a code that is fixed once given)
    // Checked in order inside the saving transaction. The first is the one the table's unique index
    // guards: a record saved by another workstation between the check and the write is refused by
    // that index, with the same answer as a value typed twice.
    QList<MasterUniqueValue> unique;
    QString name;          // the name whose pinyin initials the searches find the record by
    QString failedText;    // the answer to a failed save
    QString goneText;      // the answer when the edited record was deleted meanwhile
    // Written after the checks and before the record's row; false when the database refused.
    std::function<bool()> beforeWrite = {};
    // Written after the record's row (with its F_ID); false when the database refused.
    std::function<bool(qint64 id)> afterWrite = {};
};

struct MasterSaveOutcome
{
    enum Kind { Saved, Refused, Failed };
    Kind kind = Failed;
    QString message;     // the refusal (a duplicateText) or the failure to show
    qint64 id = -1;      // Saved: the record's F_ID
};

// Saves one record in one transaction: the unique values are checked, the row inserted (editedId
// < 0) or updated (the row with F_ID editedId; none updated means it is gone and nothing is kept),
// its name's initials stored. *error gets the database's error of a failure (or goneText).
MasterSaveOutcome SaveMasterRecord(Database& db, const MasterSaveDef& def, qint64 editedId, QString* error);

// A client's or an employee's editor answer: a refusal points at the code box.
RecordSaveResult RecordResultOf(const MasterSaveOutcome& saved, const QString& code);

// A master list's remove (MasterListDef::remove) through its store's remove().
template <class Store>
bool RemoveThroughStore(Database& db, qint64 id, QString* error)
{
    Store store(db);
    const bool ok = store.remove(id);
    *error = store.lastError();
    return ok;
}
