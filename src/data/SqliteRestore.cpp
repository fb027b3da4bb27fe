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

#include "RestoreEngines.h"

#include "Database.h"
#include "DerivedTables.h"
#include "FileModes.h"
#include "Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

// A plain connection for the staged copy, removed when done.
class Connection
{
public:
    explicit Connection(const QString& file) : m_name(uniqueName("tarvo-stage-"))
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        m_db.setDatabaseName(file);
    }
    ~Connection()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase& db() { return m_db; }

private:
    QString m_name;
    QSqlDatabase m_db;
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

// Every schema object of the copy that the program does not make, described for the operator,
// and the tables of ours it lacks.
bool inspect(QSqlDatabase& db, QStringList* foreign, QStringList* missing, QString* error)
{
    const QStringList tables = BackupContent::ownTables();
    const QStringList indexNames = schemaIndexNames(Dialect::forEngine(Engine::Sqlite));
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
            // Indexes are never copied (ours are made by our DDL); one the program does not make is
            // still a sign of a database that is not what it claims to be.
            if (lname.startsWith(QLatin1String("sqlite_autoindex_")) || indexNames.contains(lname))
                continue;
            *foreign << QStringLiteral("索引 %1（表 %2）").arg(name, table);
        } else if (type == QLatin1String("trigger")) {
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
    // Columns of our tables that the program does not have.
    for (const QString& t : std::as_const(seen)) {
        const QStringList ours = BackupContent::ownColumns(t);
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

} // namespace

bool stage(const ConnectionSettings& s, const QString& baseDir, const QString& file, StagedBackup* out,
           QString* error)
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

    Connection c(staged.content);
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
    QStringList foreign, missing;
    if (!inspect(c.db(), &foreign, &missing, error))
        return false;
    if (!foreign.isEmpty()) {
        if (error) *error = BackupContent::foreignObjectsProblem(foreign);
        return false;
    }
    if (!missing.isEmpty()) {
        if (error) *error = BackupContent::missingTablesProblem(missing);
        return false;
    }
    if (q.exec(QStringLiteral("SELECT MAX(F_Version) FROM tarvo_schema")) && q.next())
        staged.version = q.value(0).toInt();
    const QString problem = BackupContent::versionProblem(staged.version);
    if (!problem.isEmpty()) {
        if (error) *error = problem;
        return false;
    }
    // The journal is merged into the copy when this connection closes (and an attached database
    // in WAL mode would be read through its -wal as well): what is loaded is what was checked.
    *out = staged;
    return true;
}

namespace {

// A consistent copy of the database as last committed, written while the restore holds the write
// lock, so it is exactly what the restore replaces.
bool keepCurrent(const ConnectionSettings& s, const QString& baseDir, QString* error)
{
    const QString file = s.sqliteFile(baseDir) + QStringLiteral(".before-restore");
    // VACUUM INTO writes into an empty file only; emptied, an existing copy keeps its mode.
    if (!FileModes::createPrivate(file, error))
        return false;
    Connection c(s.sqliteFile(baseDir));
    c.db().setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=10000"));
    if (!c.db().open()) {
        if (error) *error = c.db().lastError().text();
        return false;
    }
    QSqlQuery q(c.db());
    if (!q.prepare(QStringLiteral("VACUUM INTO ?"))) {
        if (error) *error = q.lastError().text();
        return false;
    }
    q.addBindValue(file);
    if (!q.exec()) {
        if (error) *error = QStringLiteral("无法保留当前数据库为 ") + QDir::toNativeSeparators(file) + QStringLiteral("：") +
                            q.lastError().text();
        return false;
    }
    return true;
}

// The columns of table that both the backup and the program have, in the program's order.
QStringList sharedColumns(Database& db, const QString& table, QString* error)
{
    QSet<QString> inBackup;
    QSqlQuery q(db.db());
    if (!q.exec(QStringLiteral("PRAGMA tarvo_backup.table_info(%1)").arg(table))) {
        if (error) *error = q.lastError().text();
        return {};
    }
    while (q.next())
        inBackup.insert(q.value(1).toString().toLower());
    QStringList shared;
    for (const QString& c : BackupContent::ownColumns(table))
        if (inBackup.contains(c))
            shared << c;
    return shared;
}

QString quoted(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// What a hand or an earlier program added to the database beside our schema (a trigger, a view, a
// table or index of its own) goes, and what is missing of ours is made again: afterwards the
// database holds exactly the objects our DDL makes.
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
    for (const IndexDef& i : schemaIndexes())
        ddl << createIndexSql(i);
    ddl << db.dialect().searchIndexStatements();
    for (const QString& statement : ddl)
        if (!db.exec(Sql(statement))) {
            if (error) *error = db.lastError();
            return false;
        }
    return true;
}

bool replaceRows(Database& db, const ConnectionSettings& s, const QString& baseDir, QString* error)
{
    Transaction t(db);
    if (!t.started()) {
        if (error) *error = QStringLiteral("数据库正在被使用！请确定已关闭其它使用该数据库程序！\n") + db.lastError();
        return false;
    }
    if (!keepCurrent(s, baseDir, error) || !removeForeignObjects(db, error))
        return false;
    for (const QString& table : BackupContent::ownTables())
        if (!db.exec(Sql(QStringLiteral("DELETE FROM main.") + table))) {
            if (error) *error = db.lastError();
            return false;
        }
    for (const QString& table : BackupContent::loadedTables()) {
        const QString columns = sharedColumns(db, table, error).join(QLatin1Char(','));
        if (columns.isEmpty()) {
            if (error && error->isEmpty()) *error = QStringLiteral("备份文件中的表 %1 没有可恢复的列。").arg(table);
            return false;
        }
        if (!db.exec(Sql(QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM tarvo_backup.%1").arg(table, columns)))) {
            if (error) *error = QStringLiteral("恢复表 %1 失败：%2").arg(table, db.lastError());
            return false;
        }
    }
    if (!rebuildDerivedTables(db, error))
        return false;
    if (!t.commit()) {
        if (error) *error = db.lastError();
        return false;
    }
    return true;
}

} // namespace

bool load(const ConnectionSettings& s, const QString& baseDir, const StagedBackup& staged, QString* error)
{
    Database db(s, baseDir, uniqueName("tarvo-restore-"));
    if (!db.open()) {
        if (error) *error = db.lastError();
        return false;
    }
    if (!db.exec(Sql(QStringLiteral("ATTACH DATABASE ? AS tarvo_backup"), {staged.content}))) {
        if (error) *error = db.lastError();
        return false;
    }
    const bool ok = replaceRows(db, s, baseDir, error);
    db.exec(Sql(QStringLiteral("DETACH DATABASE tarvo_backup")));
    return ok;
}

} // namespace SqliteRestore
