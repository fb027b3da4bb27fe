#include "Dialect.h"

#include "Database.h"
#include "Sql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QElapsedTimer>
#include <QUuid>

namespace {

// A private connection for one job on the current thread, removed when the job ends.
class ScopedConnection
{
public:
    ScopedConnection(const QString& driver)
        : m_name(QStringLiteral("tarvo-job-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        m_db = QSqlDatabase::addDatabase(driver, m_name);
    }
    ~ScopedConnection()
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

// The tables a backup must hold: every table of the schema but the work tables.
QSet<QString> ownTables()
{
    QSet<QString> names;
    for (const TableDef& t : schemaTables())
        if (!t.work)
            names.insert(QString::fromLatin1(t.name).toLower());
    return names;
}

QString versionProblem(int version)
{
    if (version <= 0)
        return QStringLiteral("备份文件中没有数据库版本记录，不是本系统的备份。");
    if (version > kSchemaVersion)
        return QStringLiteral("备份文件的数据库版本 %1 比本程序 (%2) 新，请先升级本程序。").arg(version).arg(kSchemaVersion);
    return QString();
}

// Writes to a neighbour first and renames it into place only when complete, so a failed or
// stopped copy never leaves a half file under the real name.
QString partFile(const QString& file) { return file + QStringLiteral(".part"); }

bool moveIntoPlace(const QString& part, const QString& file, QString* error)
{
    QFile::remove(file);
    if (!QFile::rename(part, file)) {
        QFile::remove(part);
        if (error) *error = QStringLiteral("无法写入文件 ") + QDir::toNativeSeparators(file);
        return false;
    }
    return true;
}

// Runs one of the PostgreSQL client programs with the password in its environment (never on its
// command line). False with the program's own reason when it cannot start, fails or overruns.
bool runPgProgram(const QString& program, const QStringList& args, const ConnectionSettings& s, int timeoutMs,
                  QByteArray* out, QString* error)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), s.password);
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForStarted(10000)) {
        if (error) *error = program + QStringLiteral(": ") + p.errorString();
        return false;
    }
    QByteArray stdoutData;
    QElapsedTimer clock;
    clock.start();
    // Read as it comes, or a full pipe would stall the child.
    while (!p.waitForFinished(200)) {
        stdoutData += p.readAllStandardOutput();
        if (p.state() == QProcess::NotRunning)
            break;
        if (timeoutMs >= 0 && clock.elapsed() > timeoutMs) {
            p.kill();
            p.waitForFinished(5000);
            if (error) *error = QStringLiteral("%1 超过 %2 秒未完成，已停止。").arg(program).arg(timeoutMs / 1000);
            return false;
        }
    }
    stdoutData += p.readAllStandardOutput();
    if (out)
        *out = stdoutData;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        QString why = QString::fromUtf8(p.readAllStandardError()).trimmed();
        if (why.isEmpty())
            why = p.exitStatus() != QProcess::NormalExit ? p.errorString()
                                                         : QStringLiteral("exit code %1").arg(p.exitCode());
        if (error) *error = program + QStringLiteral(": ") + why;
        return false;
    }
    return true;
}

QStringList pgConnectionArgs(const ConnectionSettings& s)
{
    return {QStringLiteral("-h"), s.pgHost(), QStringLiteral("-p"), QString::number(s.pgPort()),
            QStringLiteral("-U"), s.user, QStringLiteral("--no-password")};
}

class SqliteDialect final : public Dialect
{
public:
    Engine engine() const override { return Engine::Sqlite; }
    QString driverName() const override { return QStringLiteral("QSQLITE"); }

    QString columnType(ColType type, int) const override
    {
        switch (type) {
        case ColType::Text: return QStringLiteral("TEXT COLLATE NOCASE");
        case ColType::Int:
        case ColType::Bit: return QStringLiteral("INTEGER");
        case ColType::Money:
        case ColType::Float: return QStringLiteral("REAL");
        case ColType::Date: return QStringLiteral("TEXT");
        case ColType::Image: return QStringLiteral("BLOB");
        case ColType::Id: break;
        }
        return QStringLiteral("INTEGER");
    }
    QString identityColumn(const QString& name) const override
    {
        return name + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
    }
    QVariant moneyValue(Money m) const override { return QVariant(m.toDouble()); }

    // Texts compare under the columns' NOCASE collation: an expression (a COALESCE, say) has none
    // of its own and is given it.
    QString caseFreeKey(const QString& expr) const override { return QLatin1Char('(') + expr + QStringLiteral(") COLLATE NOCASE"); }
    QString groupSpelling(const QString& expr) const override
    {
        return QStringLiteral("MIN((") + expr + QStringLiteral(") COLLATE BINARY)");
    }
    // Dates are 'yyyy-MM-dd' texts: the periods are cut from the text.
    QString dateBucketLabel(const QString& x, DateBucket bucket) const override
    {
        switch (bucket) {
        case DateBucket::Day: return QStringLiteral("substr(%1, 1, 10)").arg(x);
        case DateBucket::Month: return QStringLiteral("substr(%1, 1, 7)").arg(x);
        case DateBucket::TenDay:
            return QStringLiteral("substr(%1, 1, 7) || (case when substr(%1, 9, 2) <= '10' then ' 上' "
                                  "when substr(%1, 9, 2) <= '20' then ' 中' else ' 下' end)")
                .arg(x);
        }
        return x;
    }
    QString dateBucketStart(const QString& x, DateBucket bucket) const override
    {
        switch (bucket) {
        case DateBucket::Day: return QStringLiteral("substr(%1, 1, 10)").arg(x);
        case DateBucket::Month: return QStringLiteral("substr(%1, 1, 7) || '-01'").arg(x);
        case DateBucket::TenDay:
            return QStringLiteral("substr(%1, 1, 8) || (case when substr(%1, 9, 2) <= '10' then '01' "
                                  "when substr(%1, 9, 2) <= '20' then '11' else '21' end)")
                .arg(x);
        }
        return x;
    }

    QStringList sessionStatements() const override
    {
        // WAL with full sync: durable, and faster than the rollback journal.
        return {QStringLiteral("PRAGMA journal_mode=WAL"), QStringLiteral("PRAGMA synchronous=FULL"),
                QStringLiteral("PRAGMA temp_store=MEMORY")};
    }
    QString resultColumnType(int metaType) const override
    {
        switch (metaType) {
        case QMetaType::QString: return QStringLiteral("TEXT COLLATE NOCASE");
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Bool: return QStringLiteral("INTEGER");
        case QMetaType::Double: return QStringLiteral("REAL");
        case QMetaType::QByteArray: return QStringLiteral("BLOB");
        default: return QString(); // no type: the value is kept as it is
        }
    }
    QString beginTransactionSql() const override { return QStringLiteral("BEGIN IMMEDIATE"); }
    bool isUniqueViolation(const QSqlError& e) const override
    {
        // SQLITE_CONSTRAINT (19, or its extended form 2067 for UNIQUE) covers triggers and NOT NULL
        // too; only the unique index's refusal names itself in the text.
        const QString code = e.nativeErrorCode();
        return (code == QLatin1String("19") || code == QLatin1String("2067") || code == QLatin1String("1555")) &&
               e.databaseText().contains(QLatin1String("UNIQUE constraint failed"));
    }
    QString tableExistsSql() const override
    {
        return QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE");
    }
    QString integrityCheckSql() const override { return QStringLiteral("PRAGMA integrity_check"); }
    OpenFailure classifyOpenError(const QSqlError& e) const override
    {
        const int code = e.nativeErrorCode().toInt() & 0xff; // the primary code of an extended one
        if (code == 26) // SQLITE_NOTADB
            return OpenFailure::NotADatabase;
        if (code == 11) // SQLITE_CORRUPT
            return OpenFailure::Damaged;
        if (code == 14) // SQLITE_CANTOPEN
            return OpenFailure::Missing;
        return OpenFailure::Other;
    }
    QString resetIdentitySql(const QString&) const override
    {
        // AUTOINCREMENT already continues after the highest id in use.
        return QString();
    }
    bool backup(const ConnectionSettings& s, const QString& baseDir, const QString& file, int,
                QString* error) const override
    {
        // A connection of its own (SQLite shares the file's locks between the connections of one
        // process, so this is safe beside the program's connection); VACUUM INTO reads one snapshot.
        const QString part = partFile(file);
        QFile::remove(part); // VACUUM INTO refuses an existing file
        bool ok = false;
        {
            ScopedConnection c(driverName());
            c.db().setDatabaseName(s.sqliteFile(baseDir));
            c.db().setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=10000"));
            if (!QFileInfo::exists(s.sqliteFile(baseDir))) {
                if (error) *error = QStringLiteral("database file not found: ") + s.sqliteFile(baseDir);
            } else if (!c.db().open()) {
                if (error) *error = c.db().lastError().text();
            } else {
                QSqlQuery q(c.db());
                ok = q.prepare(QStringLiteral("VACUUM INTO ?"));
                if (ok) {
                    q.addBindValue(part);
                    ok = q.exec();
                }
                if (!ok && error)
                    *error = q.lastError().text();
            }
        }
        if (!ok) {
            QFile::remove(part);
            return false;
        }
        return moveIntoPlace(part, file, error);
    }

    bool checkBackup(const ConnectionSettings& s, const QString& baseDir, const QString& file,
                     QString* error) const override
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
        ScopedConnection c(driverName());
        c.db().setDatabaseName(file);
        c.db().setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!c.db().open()) {
            if (error) *error = c.db().lastError().text();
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
        QSet<QString> missing = ownTables();
        if (!q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"))) {
            if (error) *error = q.lastError().text();
            return false;
        }
        while (q.next())
            missing.remove(q.value(0).toString().toLower());
        if (!missing.isEmpty()) {
            if (error) *error = QStringLiteral("备份文件不是本系统的数据库（缺少表 %1）。").arg(QStringList(missing.values()).join(QStringLiteral(", ")));
            return false;
        }
        int version = 0;
        if (q.exec(QStringLiteral("SELECT MAX(F_Version) FROM tarvo_schema")) && q.next())
            version = q.value(0).toInt();
        const QString problem = versionProblem(version);
        if (!problem.isEmpty()) {
            if (error) *error = problem;
            return false;
        }
        return true;
    }

    bool beginRestore(Database& db, QString* error) const override
    {
        db.close();
        // With the last connection closed SQLite checkpoints and removes the -wal and -shm files.
        // If they are still there, another program has the database open: its writes would be lost.
        const QString file = db.sqliteFile();
        for (const char* suffix : {"-wal", "-shm"}) {
            if (QFileInfo::exists(file + QLatin1String(suffix))) {
                if (error) *error = QStringLiteral("数据库正在被使用！请确定已关闭其它使用该数据库程序！");
                db.open();
                return false;
            }
        }
        return true;
    }

    bool applyRestore(const ConnectionSettings& s, const QString& baseDir, const QString& backupFile,
                      QString* error) const override
    {
        // The connection is closed: plain file operations on the database file are safe now.
        const QString file = s.sqliteFile(baseDir);
        const QString incoming = file + QStringLiteral(".restoring");
        const QString before = file + QStringLiteral(".before-restore");
        QFile::remove(incoming);
        if (!QFile::copy(backupFile, incoming)) {
            QFile::remove(incoming);
            if (error) *error = QStringLiteral("无法复制备份文件到 ") + QDir::toNativeSeparators(incoming);
            return false;
        }
        QFile::remove(before); // the copy kept by the previous restore
        if (!QFile::rename(file, before)) {
            QFile::remove(incoming);
            if (error) *error = QStringLiteral("无法保留当前数据库为 ") + QDir::toNativeSeparators(before);
            return false;
        }
        if (!QFile::rename(incoming, file)) {
            QFile::rename(before, file);
            QFile::remove(incoming);
            if (error) *error = QStringLiteral("无法把备份放到 ") + QDir::toNativeSeparators(file);
            return false;
        }
        return true;
    }

    bool finishRestore(Database& db, bool applied, QString* error) const override
    {
        if (db.open())
            return true;
        const QString why = db.lastError();
        if (applied) {
            // The restored file does not open: the one it replaced goes back.
            db.close();
            const QString file = db.sqliteFile();
            QFile::remove(file);
            QFile::rename(file + QStringLiteral(".before-restore"), file);
            db.open();
        }
        if (error) *error = why;
        return false;
    }
};

class PostgresDialect final : public Dialect
{
public:
    Engine engine() const override { return Engine::Postgres; }
    QString driverName() const override { return QStringLiteral("QPSQL"); }

    QString columnType(ColType type, int) const override
    {
        switch (type) {
        case ColType::Text: return QStringLiteral("citext");
        case ColType::Int: return QStringLiteral("integer");
        case ColType::Bit: return QStringLiteral("smallint");
        case ColType::Money: return QStringLiteral("numeric(19,4)");
        case ColType::Float: return QStringLiteral("double precision");
        case ColType::Date: return QStringLiteral("date");
        case ColType::Image: return QStringLiteral("bytea");
        case ColType::Id: break;
        }
        return QStringLiteral("integer");
    }
    QString identityColumn(const QString& name) const override
    {
        return name + QStringLiteral(" integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
    }
    QStringList createDatabaseStatements() const override
    {
        return {QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext")};
    }
    QVariant moneyValue(Money m) const override { return QVariant(m.toString(4)); }

    QStringList sessionStatements() const override
    {
        return {QStringLiteral("SET client_encoding = 'UTF8'"), QStringLiteral("SET DateStyle = 'ISO, YMD'"),
                QStringLiteral("SET work_mem = '64MB'"),
                QStringLiteral("SET client_min_messages = warning")};
    }
    QString resetIdentitySql(const QString& table) const override
    {
        return QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', 'f_id'), "
                              "COALESCE((SELECT MAX(F_ID) FROM %1), 0) + 1, false)")
            .arg(table.toLower());
    }
    QString textKey(const QString& expr) const override { return QLatin1Char('(') + expr + QStringLiteral(")::text"); }
    // Plain text, lower-cased, in code-point order: groups as citext compares, and sorts the same
    // whatever the server's locale.
    QString caseFreeKey(const QString& expr) const override
    {
        return QStringLiteral("lower((") + expr + QStringLiteral(")::text) COLLATE \"C\"");
    }
    QString groupSpelling(const QString& expr) const override
    {
        return QStringLiteral("MIN((") + expr + QStringLiteral(")::text COLLATE \"C\")");
    }
    QString dateBucketLabel(const QString& x, DateBucket bucket) const override
    {
        switch (bucket) {
        case DateBucket::Day: return QStringLiteral("to_char(%1, 'YYYY-MM-DD')").arg(x);
        case DateBucket::Month: return QStringLiteral("to_char(%1, 'YYYY-MM')").arg(x);
        case DateBucket::TenDay:
            return QStringLiteral("to_char(%1, 'YYYY-MM') || (case when extract(day from %1) <= 10 then ' 上' "
                                  "when extract(day from %1) <= 20 then ' 中' else ' 下' end)")
                .arg(x);
        }
        return x;
    }
    QString dateBucketStart(const QString& x, DateBucket bucket) const override
    {
        switch (bucket) {
        case DateBucket::Day: return x;
        case DateBucket::Month: return QStringLiteral("CAST(date_trunc('month', %1) AS date)").arg(x);
        case DateBucket::TenDay:
            return QStringLiteral("(CAST(date_trunc('month', %1) AS date) + (case when extract(day from %1) <= 10 then 0 "
                                  "when extract(day from %1) <= 20 then 10 else 20 end))")
                .arg(x);
        }
        return x;
    }
    // Every statement is a round trip to the server: several rows per INSERT. Up to about 2,000
    // bound values each: a document's lines go in one statement, and an import of thousands of rows
    // does not build statements whose placeholder handling outgrows the round trips it saves.
    int rowsPerInsert(int columns) const override { return qMax(1, qMin(1000, 2000 / qMax(1, columns))); }
    bool isUniqueViolation(const QSqlError& e) const override
    {
        return e.nativeErrorCode() == QLatin1String("23505"); // unique_violation
    }
    OpenFailure classifyOpenError(const QSqlError& e) const override
    {
        // A failed connection carries no SQLSTATE through the driver, only libpq's or the server's text.
        const QString t = e.text();
        const QString state = e.nativeErrorCode();
        if (state == QLatin1String("28P01") || state == QLatin1String("28000") ||
            t.contains(QLatin1String("password authentication failed")) ||
            t.contains(QLatin1String("no password supplied")) || t.contains(QLatin1String("authentication failed")))
            return OpenFailure::LoginRefused;
        if (state == QLatin1String("3D000") ||
            (t.contains(QLatin1String("database \"")) && t.contains(QLatin1String("does not exist"))))
            return OpenFailure::Missing;
        if (e.type() == QSqlError::ConnectionError)
            return OpenFailure::Unreachable;
        return OpenFailure::Other;
    }
    QString tableExistsSql() const override
    {
        // Unquoted names are stored in lower case.
        return QStringLiteral("SELECT COUNT(*) FROM pg_catalog.pg_tables WHERE schemaname = current_schema() "
                              "AND tablename = lower(?)");
    }

    QString resultColumnType(int metaType) const override
    {
        switch (metaType) {
        case QMetaType::QString: return QStringLiteral("citext");
        case QMetaType::Int: return QStringLiteral("integer");
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong: return QStringLiteral("bigint");
        case QMetaType::Bool: return QStringLiteral("boolean");
        // numeric (money) and double precision both arrive as Double: an unconstrained numeric holds
        // either exactly.
        case QMetaType::Double: return QStringLiteral("numeric");
        case QMetaType::QDate: return QStringLiteral("date");
        case QMetaType::QTime: return QStringLiteral("time");
        case QMetaType::QDateTime: return QStringLiteral("timestamp");
        case QMetaType::QByteArray: return QStringLiteral("bytea");
        default: return QStringLiteral("text");
        }
    }
    // citext's LIKE cannot use a b-tree index; the lower-cased code in plain byte order can, and
    // compares without regard to case just as citext does.
    QString prefixMatch(const QString& column) const override
    {
        return QStringLiteral("lower((%1)::text) COLLATE \"C\" like lower(?)").arg(column) + Sql::LikeEscape;
    }
    QStringList searchIndexStatements() const override
    {
        // Per code list: the prefix search (above), and the list order with its tie-breaker (F_Code,
        // F_ID ascending, nulls first: the order the list grids read in, block after block).
        QStringList s;
        for (const char* table : {"t_goods", "t_client", "t_employee"}) {
            const QString t = QLatin1String(table), ix = QStringLiteral("ix_") + t.mid(2);
            s << QStringLiteral("CREATE INDEX IF NOT EXISTS %1_code_prefix ON %2 ((lower(F_Code::text)) COLLATE \"C\")")
                     .arg(ix, t)
              << QStringLiteral("CREATE INDEX IF NOT EXISTS %1_code_order ON %2 (F_Code NULLS FIRST, F_ID NULLS FIRST)")
                     .arg(ix, t);
        }
        return s;
    }

    bool backup(const ConnectionSettings& s, const QString&, const QString& file, int timeoutMs,
                QString* error) const override
    {
        const QString part = partFile(file);
        QFile::remove(part);
        QStringList args{QStringLiteral("-Fc"), QStringLiteral("-f"), part};
        args << pgConnectionArgs(s) << s.database;
        if (!runPgProgram(QStringLiteral("pg_dump"), args, s, timeoutMs, nullptr, error)) {
            QFile::remove(part);
            return false;
        }
        return moveIntoPlace(part, file, error);
    }

    bool checkBackup(const ConnectionSettings& s, const QString&, const QString& file, QString* error) const override
    {
        if (!QFileInfo(file).isFile()) {
            if (error) *error = QStringLiteral("备份文件不存在：") + QDir::toNativeSeparators(file);
            return false;
        }
        // pg_restore reads the whole table of contents: a truncated or foreign file fails here.
        QByteArray list;
        if (!runPgProgram(QStringLiteral("pg_restore"), {QStringLiteral("--list"), file}, s, 120000, &list, error))
            return false;
        QSet<QString> missing = ownTables();
        for (const QByteArray& line : list.split('\n')) {
            // "215; 1259 16390 TABLE public t_goods postgres"
            const QList<QByteArray> w = line.simplified().split(' ');
            const qsizetype at = w.indexOf("TABLE");
            if (at > 0 && at + 2 < w.size())
                missing.remove(QString::fromUtf8(w.at(at + 2)).toLower());
        }
        if (!missing.isEmpty()) {
            if (error) *error = QStringLiteral("备份文件不是本系统的数据库（缺少表 %1）。").arg(QStringList(missing.values()).join(QStringLiteral(", ")));
            return false;
        }
        // The rows of tarvo_schema, as the COPY text of a data-only restore to stdout.
        QByteArray copy;
        if (!runPgProgram(QStringLiteral("pg_restore"),
                          {QStringLiteral("--data-only"), QStringLiteral("--table=tarvo_schema"), QStringLiteral("-f"),
                           QStringLiteral("-"), file},
                          s, 120000, &copy, error))
            return false;
        int version = 0;
        bool inData = false;
        for (const QByteArray& line : copy.split('\n')) {
            if (line.startsWith("COPY ")) {
                inData = true;
            } else if (inData) {
                if (line == "\\.")
                    break;
                bool ok = false;
                const int v = line.trimmed().toInt(&ok);
                if (ok)
                    version = qMax(version, v);
            }
        }
        const QString problem = versionProblem(version);
        if (!problem.isEmpty()) {
            if (error) *error = problem;
            return false;
        }
        return true;
    }

    bool beginRestore(Database& db, QString* error) const override
    {
        // Every other session of this database ends (waiting up to 5 s for each); ending them takes
        // the right to signal their role. Our own connection closes afterwards: its work tables
        // depend on citext, which the restore drops and creates again.
        QSqlQuery q(db.db());
        if (!q.exec(QStringLiteral("SELECT pid, pg_terminate_backend(pid, 5000) FROM pg_stat_activity "
                                   "WHERE datname = current_database() AND pid <> pg_backend_pid()"))) {
            if (error) *error = QStringLiteral("无法结束使用该数据库的其它连接（需要相应的权限）：") + q.lastError().text();
            return false;
        }
        while (q.next()) {
            if (!q.value(1).toBool()) {
                if (error) *error = QStringLiteral("数据库正在被使用！请确定已关闭其它使用该数据库程序！");
                return false;
            }
        }
        q = QSqlQuery();
        db.close();
        return true;
    }

    bool applyRestore(const ConnectionSettings& s, const QString&, const QString& file, QString* error) const override
    {
        // One transaction: a failure anywhere leaves the database as it was.
        QStringList args{QStringLiteral("--clean"), QStringLiteral("--if-exists"), QStringLiteral("--single-transaction"),
                         QStringLiteral("--no-owner"), QStringLiteral("-d"), s.database};
        args << pgConnectionArgs(s) << file;
        return runPgProgram(QStringLiteral("pg_restore"), args, s, -1, nullptr, error);
    }

    bool finishRestore(Database& db, bool, QString* error) const override
    {
        if (db.open())
            return true;
        if (error) *error = db.lastError();
        return false;
    }
};

} // namespace

bool Dialect::backup(Database& db, const QString& file, QString* error) const
{
    return backup(db.settings(), db.baseDir(), file, -1, error);
}

QString Dialect::prefixMatch(const QString& column) const
{
    return column + QStringLiteral(" like ?") + Sql::LikeEscape;
}

const Dialect& Dialect::forEngine(Engine e)
{
    static const SqliteDialect sqlite;
    static const PostgresDialect postgres;
    return e == Engine::Postgres ? static_cast<const Dialect&>(postgres) : static_cast<const Dialect&>(sqlite);
}
