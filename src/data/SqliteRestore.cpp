// The SQLite half of a restore. The content is replaced through SQLite, under its locks, instead
// of swapping the file: a connection of this or another process that writes meanwhile either
// commits before the restore's write transaction starts or waits for it and then sees the
// restored rows; no connection ever writes into a file that was swapped under it.
//
// Why ATTACH and INSERT … SELECT rather than the online backup API: the backup API copies pages,
// so the backup's own schema (a trigger, a view, a table defined differently) would come with the
// rows, and we would have to prove every definition text equal to ours. Copying rows into the
// tables the program created keeps our schema exactly as it is, lets derived tables be left out
// and rebuilt in the same transaction, and still takes the one write lock every connection obeys.
//
// Speed. Whatever can be done on the private copy is done there, before the write lock is taken:
// an older backup is upgraded, and the copy's indexes are made exactly ours. Under the lock each
// table is then emptied and filled with "INSERT INTO main.t SELECT * FROM copy.t": when both tables
// have the same columns and every index of ours has its like in the copy, SQLite moves the rows and
// the index entries over in their stored order instead of inserting row by row and keeping each
// index up to date (at a million lines, seconds instead of minutes). The full integrity check of
// the copy is what allows that: it proves every index entry of the copy agrees with its row.

#include "RestoreEngines.h"
#include "StoredValues.h"

#include "Database.h"
#include "DerivedTables.h"
#include "Dialect.h"
#include "FileModes.h"
#include "PartFile.h"
#include "Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

namespace SqliteRestore {

namespace {

QString uniqueName(const char* what)
{
    return QLatin1String(what) + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// A plain connection to an SQLite file, removed when done.
class Connection : public ScopedConnection
{
public:
    explicit Connection(const QString& file, const QString& options = QString())
        : ScopedConnection(QStringLiteral("QSQLITE"), "tarvo-stage-")
    {
        db().setDatabaseName(file);
        if (!options.isEmpty())
            db().setConnectOptions(options);
    }
};

bool copyPrivate(const QString& from, const QString& to, QString* error)
{
    if (!FileModes::createPrivate(to, error))
        return false;
    QFile in(from), out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error) *error = QStringLiteral("无法读取备份文件 ") + QDir::toNativeSeparators(from) + QStringLiteral("：") + in.errorString();
        return false;
    }
    QByteArray block;
    while (!(block = in.read(1 << 20)).isEmpty())
        if (out.write(block) != block.size()) {
            if (error) *error = QStringLiteral("无法写入临时文件：") + out.errorString();
            return false;
        }
    if (in.error() != QFileDevice::NoError) {
        if (error) *error = QStringLiteral("无法读取备份文件 ") + QDir::toNativeSeparators(from) + QStringLiteral("：") + in.errorString();
        return false;
    }
    return true;
}

QString quoted(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// The text SQLite keeps for an index of ours: the statement without "IF NOT EXISTS".
QString storedIndexSql(const IndexDef& i)
{
    return QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)%5")
        .arg(i.unique ? QStringLiteral("UNIQUE ") : QString(), QLatin1String(i.name), QLatin1String(i.table),
             QLatin1String(i.columns), i.where ? QStringLiteral(" WHERE ") + QLatin1String(i.where) : QString());
}

bool sameSql(const QString& a, const QString& b)
{
    return a.simplified().compare(b.simplified(), Qt::CaseInsensitive) == 0;
}

// Statements that give schemaName (of the connection db) exactly the indexes of ours: an index of
// ours defined otherwise (by a hand, or an older program) is made again, a missing one is made.
bool indexRepairs(QSqlDatabase& db, const QString& schemaName, QStringList* ddl, QString* error)
{
    QHash<QString, QString> stored;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT name, COALESCE(sql, '') FROM %1.sqlite_master WHERE type = 'index'").arg(schemaName))) {
        if (error) *error = q.lastError().text();
        return false;
    }
    while (q.next())
        stored.insert(q.value(0).toString().toLower(), q.value(1).toString());
    for (const IndexDef& i : schemaIndexes()) {
        const QString name = QString::fromLatin1(i.name).toLower();
        const auto it = stored.constFind(name);
        if (it != stored.constEnd() && sameSql(*it, storedIndexSql(i)))
            continue;
        if (it != stored.constEnd())
            *ddl << QStringLiteral("DROP INDEX %1.%2").arg(schemaName, quoted(QLatin1String(i.name)));
        // An index is made in the schema of its table: the name is qualified, the table is not.
        QString create = createIndexSql(i);
        create.replace(QStringLiteral(" EXISTS %1 ").arg(QLatin1String(i.name)),
                       QStringLiteral(" EXISTS %1.%2 ").arg(schemaName, QLatin1String(i.name)));
        *ddl << create;
    }
    return true;
}

// Every schema object of the copy that the program's version does not make, described for the
// operator, and the tables of ours it lacks.
bool inspect(QSqlDatabase& db, int version, QStringList* foreign, QStringList* missing, QString* error)
{
    const QStringList tables = BackupContent::ownTables(version);
    const Dialect& dialect = Dialect::forEngine(Engine::Sqlite);
    const QStringList indexNames = schemaIndexNames(dialect, version);
    // Our triggers of that version, each as SQLite keeps its text: one of them under its own name,
    // on its own table, word for word, is ours (it is never run from the backup: the load makes its
    // own); anything else is not.
    QHash<QString, EngineObject> triggers;
    for (const EngineObject& t : dialect.triggers())
        if (t.since <= version)
            triggers.insert(t.name.toLower(), t);
    QSet<QString> seen;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT type, name, tbl_name, COALESCE(sql, '') FROM sqlite_master ORDER BY type, name"))) {
        if (error) *error = QStringLiteral("备份文件不是有效的数据库：") + q.lastError().text();
        return false;
    }
    while (q.next()) {
        const QString type = q.value(0).toString(), name = q.value(1).toString(), table = q.value(2).toString();
        const QString lname = name.toLower(), sql = q.value(3).toString();
        if (type == QLatin1String("table")) {
            // SQLite's own tables (AUTOINCREMENT counters, ANALYZE statistics) are never loaded.
            if (lname.startsWith(QLatin1String("sqlite_")))
                continue;
            if (!tables.contains(lname) || sql.simplified().startsWith(QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive)) {
                *foreign << QStringLiteral("表 %1").arg(name);
                continue;
            }
            seen.insert(lname);
        } else if (type == QLatin1String("index")) {
            // Indexes are never taken as they are defined in a backup (ours are made by our DDL);
            // one the program does not make is still a sign of a database that is not what it
            // claims to be.
            if (lname.startsWith(QLatin1String("sqlite_autoindex_")) || indexNames.contains(lname))
                continue;
            *foreign << QStringLiteral("索引 %1（表 %2）").arg(name, table);
        } else if (type == QLatin1String("trigger")) {
            const auto ours = triggers.constFind(lname);
            if (ours != triggers.constEnd() && table.compare(ours->table, Qt::CaseInsensitive) == 0 &&
                sameSql(sql, dialect.storedTriggerSql(*ours)))
                continue;
            *foreign << QStringLiteral("触发器 %1（表 %2）").arg(name, table);
        } else if (type == QLatin1String("view")) {
            *foreign << QStringLiteral("视图 %1").arg(name);
        } else {
            *foreign << QStringLiteral("%1 %2").arg(type, name);
        }
    }
    for (const QString& t : tables)
        if (!seen.contains(t))
            *missing << t;
    // Columns of our tables that the program's version does not have.
    for (const QString& t : std::as_const(seen)) {
        const QStringList ours = BackupContent::ownColumns(t, version);
        QSqlQuery c(db);
        if (!c.exec(QStringLiteral("PRAGMA table_info(%1)").arg(t))) { // t is one of our table names
            if (error) *error = c.lastError().text();
            return false;
        }
        while (c.next()) {
            const QString column = c.value(1).toString();
            if (!ours.contains(column.toLower()))
                *foreign << QStringLiteral("列 %1.%2").arg(t, column);
        }
    }
    return true;
}

// Refuses a copy holding anything the program's version does not make, or lacking a table of it.
bool refuseForeign(QSqlDatabase& db, int version, QString* error)
{
    QStringList foreign, missing;
    if (!inspect(db, version, &foreign, &missing, error))
        return false;
    if (!foreign.isEmpty()) {
        if (error) *error = BackupContent::foreignObjectsProblem(foreign);
        return false;
    }
    if (!missing.isEmpty()) {
        if (error) *error = BackupContent::missingTablesProblem(missing);
        return false;
    }
    return true;
}

// The copy as it came: sound to the last index entry (the load copies index entries over as they
// are), of a version this program can restore, holding only what that version holds.
bool checkCopy(const QString& file, bool canUpgrade, int* version, QString* error)
{
    Connection c(file);
    if (!c.db().open()) {
        if (error) *error = QStringLiteral("备份文件不是有效的数据库：") + c.db().lastError().text();
        return false;
    }
    QSqlQuery q(c.db());
    if (!q.exec(QStringLiteral("PRAGMA integrity_check")) || !q.next()) {
        if (error) *error = QStringLiteral("备份文件不是有效的数据库：") + q.lastError().text();
        return false;
    }
    if (q.value(0).toString() != QLatin1String("ok")) {
        if (error) *error = QStringLiteral("备份文件已损坏：") + q.value(0).toString();
        return false;
    }
    *version = 0;
    if (q.exec(QStringLiteral("SELECT MAX(F_Version) FROM tarvo_schema")) && q.next())
        *version = q.value(0).toInt();
    const QString problem = BackupContent::versionProblem(*version, canUpgrade);
    if (!problem.isEmpty()) {
        if (error) *error = problem;
        return false;
    }
    if (!refuseForeign(c.db(), *version, error))
        return false;
    // Every amount and quantity one the program can hold: a value beyond them would make each report
    // and save that reads it fail after the restore.
    QList<StoredValues::Fault> faults;
    bool more = false;
    if (!StoredValues::find(c.db(), QString(), *version, 1, &faults, &more, error))
        return false;
    if (!faults.isEmpty()) {
        if (error) *error = StoredValues::restoreProblem(faults.first());
        return false;
    }
    return true;
}

// The copy after the upgrade: what the current version holds.
bool recheckCopy(const QString& file, QString* error)
{
    Connection c(file);
    if (!c.db().open()) {
        if (error) *error = c.db().lastError().text();
        return false;
    }
    return refuseForeign(c.db(), kSchemaVersion, error);
}

// Brings the private copy from version up to the current one with the upgrade's own steps, in one
// transaction of a connection of its own.
bool upgradeCopy(const QString& file, int version, const SchemaUpgrade& upgrade, QString* error)
{
    ConnectionSettings cs;
    cs.engine = Engine::Sqlite;
    cs.database = file;
    Database db(cs, QFileInfo(file).absolutePath(), uniqueName("tarvo-stage-upgrade-"));
    if (!db.open(Database::OpenMode::Upgrade)) {
        if (error) *error = db.lastError();
        return false;
    }
    Transaction t(db);
    if (!t.started() || !upgrade(db, version, error)) {
        if (error && error->isEmpty()) *error = db.lastError();
        return false;
    }
    if (!t.commit()) {
        if (error) *error = db.lastError();
        return false;
    }
    return true;
}

bool repairCopyIndexes(const QString& file, QString* error)
{
    Connection c(file);
    if (!c.db().open()) {
        if (error) *error = c.db().lastError().text();
        return false;
    }
    QStringList ddl;
    if (!indexRepairs(c.db(), QStringLiteral("main"), &ddl, error))
        return false;
    QSqlQuery q(c.db());
    for (const QString& statement : ddl)
        if (!q.exec(statement)) {
            if (error) *error = q.lastError().text();
            return false;
        }
    return true;
}

} // namespace

bool stage(const ConnectionSettings& s, const QString& baseDir, const QString& file, const SchemaUpgrade& upgrade,
           StagedBackup* out, QString* error)
{
    const QFileInfo fi(file);
    if (!fi.isFile()) {
        if (error) *error = QStringLiteral("备份文件不存在：") + QDir::toNativeSeparators(file);
        return false;
    }
    if (fi.canonicalFilePath() == QFileInfo(s.sqliteFile(baseDir)).canonicalFilePath()) {
        if (error) *error = QStringLiteral("所选文件就是当前使用的数据库。");
        return false;
    }
    StagedBackup staged;
    staged.folder = BackupContent::privateFolder(error);
    if (!staged.folder)
        return false;
    // The journal beside a backup is part of its content: a -wal not yet merged into the file (a
    // copy taken while a program had it open), or the -journal of a write that must be rolled back.
    staged.content = QDir(staged.folder->path()).filePath(QStringLiteral("backup.db"));
    if (!copyPrivate(file, staged.content, error))
        return false;
    for (const char* suffix : {"-wal", "-journal"})
        if (QFileInfo(file + QLatin1String(suffix)).isFile() &&
            !copyPrivate(file + QLatin1String(suffix), staged.content + QLatin1String(suffix), error))
            return false;

    // From here on only the private copy is read and written; the journal is merged into it when
    // the last connection closes (and an attached database in WAL mode would be read through its
    // -wal as well): what is loaded is what was checked.
    int version = 0;
    if (!checkCopy(staged.content, bool(upgrade), &version, error))
        return false;
    staged.backupVersion = version;
    if (version < kSchemaVersion) {
        // The upgrade changes the copy with our own statements only; the result is checked again
        // against the current version.
        QString why;
        if (!upgradeCopy(staged.content, version, upgrade, &why)) {
            if (error) *error = BackupContent::upgradeProblem(version, why);
            return false;
        }
        if (!recheckCopy(staged.content, error))
            return false;
    }
    if (!repairCopyIndexes(staged.content, error))
        return false;
    staged.version = kSchemaVersion;
    *out = staged;
    return true;
}

namespace {

// A consistent copy of the database as last committed, kept beside it as "*.before-restore": the
// content the restore replaces. It is written before the write lock is taken, so that other
// workstations do not wait for it; when another connection committed meanwhile (data_version
// moved), it is written again under the lock.
class KeptCopy
{
public:
    KeptCopy(const ConnectionSettings& s, const QString& baseDir)
        : m_file(s.sqliteFile(baseDir) + QStringLiteral(".before-restore")),
          m_live(s.sqliteFile(baseDir), QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=10000"))
    {
    }
    bool write(QString* error)
    {
        if (!m_live.db().isOpen() && !m_live.db().open()) {
            if (error) *error = m_live.db().lastError().text();
            return false;
        }
        if (!dataVersion(&m_version, error))
            return false;
        // Written beside the earlier copy and moved over it only when complete: a restore stopped
        // while writing it (killed) leaves the earlier copy whole. VACUUM INTO writes into an empty
        // file only; the copy keeps the mode the earlier one had.
        PartFile part(m_file);
        if (!part.begin(error))
            return false;
        QSqlQuery q(m_live.db());
        if (!q.prepare(QStringLiteral("VACUUM INTO ?"))) {
            if (error) *error = q.lastError().text();
            return false;
        }
        q.addBindValue(part.path());
        if (!q.exec()) {
            if (error) *error = QStringLiteral("无法保留当前数据库为 ") + QDir::toNativeSeparators(m_file) + QStringLiteral("：") +
                                q.lastError().text();
            return false;
        }
        return part.finish(error);
    }
    // Called holding the write lock: the copy is made again when it is no longer what is replaced.
    bool confirm(QString* error)
    {
        qint64 now = 0;
        if (!dataVersion(&now, error))
            return false;
        return now == m_version || write(error);
    }

private:
    bool dataVersion(qint64* out, QString* error)
    {
        QSqlQuery q(m_live.db());
        if (!q.exec(QStringLiteral("PRAGMA data_version")) || !q.next()) {
            if (error) *error = q.lastError().text();
            return false;
        }
        *out = q.value(0).toLongLong();
        return true;
    }

    QString m_file;
    Connection m_live;
    qint64 m_version = -1;
};

// The columns of table in schemaName, in their stored order (lower case).
QStringList columnsOf(Database& db, const QString& schemaName, const QString& table, QString* error)
{
    QStringList names;
    QSqlQuery q(db.db());
    if (!q.exec(QStringLiteral("PRAGMA %1.table_info(%2)").arg(schemaName, table))) {
        if (error) *error = q.lastError().text();
        return {};
    }
    while (q.next())
        names << q.value(1).toString().toLower();
    return names;
}

// What a hand or an earlier program added to the database beside our schema (a trigger, a view, a
// table or index of its own) goes, and what is missing of ours is made again: afterwards the
// database holds exactly the objects our DDL makes. Every trigger goes, ours too: the rows are
// loaded without them, and ours are made again once the rows are in (restartDerivedMarks).
bool removeForeignObjects(Database& db, QString* error)
{
    const QStringList tables = BackupContent::ownTables();
    const QStringList indexes = schemaIndexNames(db.dialect());
    QStringList drop, present;
    QSqlQuery q(db.db());
    if (!q.exec(QStringLiteral("SELECT type, name FROM main.sqlite_master"))) {
        if (error) *error = q.lastError().text();
        return false;
    }
    while (q.next()) {
        const QString type = q.value(0).toString(), name = q.value(1).toString(), lname = name.toLower();
        if (type == QLatin1String("trigger"))
            drop << QStringLiteral("DROP TRIGGER IF EXISTS main.") + quoted(name);
        else if (type == QLatin1String("view"))
            drop << QStringLiteral("DROP VIEW IF EXISTS main.") + quoted(name);
        else if (type == QLatin1String("index") && !indexes.contains(lname) && !lname.startsWith(QLatin1String("sqlite_")))
            drop << QStringLiteral("DROP INDEX IF EXISTS main.") + quoted(name);
        else if (type == QLatin1String("table") && !tables.contains(lname) && !lname.startsWith(QLatin1String("sqlite_")))
            drop << QStringLiteral("DROP TABLE IF EXISTS main.") + quoted(name);
        else if (type == QLatin1String("table"))
            present << lname;
    }
    q = QSqlQuery();
    QStringList ddl = drop;
    for (const TableDef& t : schemaTables())
        if (!t.work && !present.contains(QString::fromLatin1(t.name).toLower()))
            ddl << createTableSql(t, db.dialect());
    if (!indexRepairs(db.db(), QStringLiteral("main"), &ddl, error))
        return false;
    for (const QString& statement : ddl)
        if (!db.exec(Sql(statement))) {
            if (error) *error = db.lastError();
            return false;
        }
    return true;
}

bool replaceRows(Database& db, KeptCopy& kept, QString* error)
{
    Transaction t(db);
    if (!t.started()) {
        if (error) *error = QStringLiteral("数据库正在被使用！请确定已关闭其它使用该数据库程序！\n") + db.lastError();
        return false;
    }
    if (!kept.confirm(error) || !removeForeignObjects(db, error))
        return false;
    // Emptied whole (no trigger is left, see above): SQLite frees the pages of the table and its indexes
    // instead of deleting row by row.
    for (const QString& table : BackupContent::ownTables())
        if (!db.exec(Sql(QStringLiteral("DELETE FROM main.") + table))) {
            if (error) *error = db.lastError();
            return false;
        }
    for (const QString& table : BackupContent::loadedTables()) {
        const QStringList ours = columnsOf(db, QStringLiteral("main"), table, error);
        const QStringList theirs = columnsOf(db, QStringLiteral("tarvo_backup"), table, error);
        if (ours.isEmpty() || theirs.isEmpty())
            return false;
        QString statement;
        if (ours == theirs) {
            // The same columns in the same order: the form SQLite copies as stored.
            statement = QStringLiteral("INSERT INTO main.%1 SELECT * FROM tarvo_backup.%1").arg(table);
        } else {
            QStringList shared;
            for (const QString& c : BackupContent::ownColumns(table))
                if (theirs.contains(c))
                    shared << c;
            if (shared.isEmpty()) {
                if (error) *error = QStringLiteral("备份文件中的表 %1 没有可恢复的列。").arg(table);
                return false;
            }
            statement = QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM tarvo_backup.%1").arg(table, shared.join(QLatin1Char(',')));
        }
        if (!db.exec(Sql(statement))) {
            if (error) *error = QStringLiteral("恢复表 %1 失败：%2").arg(table, db.lastError());
            return false;
        }
    }
    if (!restartDerivedMarks(db, error))
        return false;
    if (!t.commit()) {
        if (error) *error = db.lastError();
        return false;
    }
    return true;
}

} // namespace

bool load(const ConnectionSettings& s, const QString& baseDir, const StagedBackup& staged, const SchemaUpgrade&,
          QString* error)
{
    if (staged.version != kSchemaVersion) { // staging upgrades the copy
        if (error) *error = BackupContent::versionProblem(staged.version, false);
        return false;
    }
    KeptCopy kept(s, baseDir);
    if (!kept.write(error))
        return false;
    Database db(s, baseDir, uniqueName("tarvo-restore-"));
    if (!db.open()) {
        if (error) *error = db.lastError();
        return false;
    }
    if (!db.exec(Sql(QStringLiteral("ATTACH DATABASE ? AS tarvo_backup"), {staged.content}))) {
        if (error) *error = db.lastError();
        return false;
    }
    const bool ok = replaceRows(db, kept, error);
    db.exec(Sql(QStringLiteral("DETACH DATABASE tarvo_backup")));
    return ok;
}

} // namespace SqliteRestore
