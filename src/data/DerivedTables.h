#pragma once

#include <QString>

class Database;

// Tables whose rows are computed from other tables (TableDef::derived). A restore loads only the
// tables a backup may be trusted with and then calls this, inside its own transaction, so the
// derived rows always agree with the restored lines; an upgrade that adds such a table fills it the
// same way. False with the database's error in *error.
bool rebuildDerivedTables(Database& db, QString* error);

// The database itself marks which derived rows to compute again, by triggers of ours on their
// sources (Dialect::triggers), whatever program writes. A bulk write (a clearing, the demo data)
// turns that off inside its transaction, so that nothing is marked row by row meanwhile, and on
// again at its end, where the derived tables are rebuilt once. Outside that transaction the
// triggers are never seen missing.
bool stopDerivedMarks(Database& db, QString* error);
// Makes the triggers anew (whatever stood under their names) and rebuilds the derived tables.
bool restartDerivedMarks(Database& db, QString* error);
