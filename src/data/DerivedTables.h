#pragma once

#include <QString>

class Database;

// Tables whose rows are computed from other tables (TableDef::derived). A restore loads only the
// tables a backup may be trusted with and then calls this, inside its own transaction, so the
// derived rows always agree with the restored lines; an upgrade that adds such a table fills it the
// same way. False with the database's error in *error.
bool rebuildDerivedTables(Database& db, QString* error);
