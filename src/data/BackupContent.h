#pragma once

#include "ConnectionSettings.h"
#include "Schema.h"

#include <QString>
#include <QStringList>
#include <memory>

class QTemporaryDir;

// A backup file read into a private folder and checked there. The restore loads this content and
// nothing else, so what it writes is exactly what the check read: a backup's file is never read
// twice, and its own schema text (triggers, views, functions, table definitions) is never executed
// or copied — the database keeps the program's own schema and receives only rows of its own tables.
struct StagedBackup
{
    // SQLite: a private copy of the backup with its journal merged; PostgreSQL: the rows of the
    // tables to load, as the COPY text the archive holds.
    QString content;
    // The schema version of the content. SQLite: an older backup's copy is upgraded while staged,
    // so this is the current version; PostgreSQL: the backup's own, and the load upgrades.
    int version = 0;
    int backupVersion = 0; // the version the backup was made at
    std::shared_ptr<QTemporaryDir> folder; // removed with the last copy of this value
};

// What both engines' checks share: which tables a backup may and must hold, and the operator's
// words for what is wrong with one.
namespace BackupContent {

// The program's own tables of a schema version (lower case): every table of the catalogue but the
// work tables.
QStringList ownTables(int version = kSchemaVersion);
// Of those, the ones whose rows come from a backup (derived tables are rebuilt instead).
QStringList loadedTables(int version = kSchemaVersion);
// The columns of one of our tables in a version (lower case); empty for a table that is not ours.
QStringList ownColumns(const QString& table, int version = kSchemaVersion);

// "" when a backup of version can be restored by this program (an older one only when it can be
// upgraded), otherwise why not.
QString versionProblem(int version, bool canUpgrade);
// The refusal of an older backup whose upgrade failed (why: the migration's own words).
QString upgradeProblem(int version, const QString& why);
// The refusal for a backup holding objects this program does not make (each already described,
// e.g. "触发器 x（表 depotM）"), or missing some of its tables.
QString foreignObjectsProblem(const QStringList& objects);
QString missingTablesProblem(const QStringList& tables);

// A private folder for staging (readable by the owner only), in the system's temporary folder.
std::shared_ptr<QTemporaryDir> privateFolder(QString* error);

} // namespace BackupContent
