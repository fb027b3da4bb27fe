// The PostgreSQL half of a restore. Nothing of the archive is ever executed: pg_restore only reads
// it (its table of contents, and the rows of our tables written to a private file as COPY text),
// the schema is dropped and created again from the program's own DDL, and the rows go in as data
// of a COPY statement of our own, all in one transaction. An archive holding anything but our
// tables, their identities, keys and indexes and the engine objects of ours is refused before the
// database is touched.
//
// COPY goes through libpq on the connection Qt opened (Qt's driver has no COPY): at a million
// lines it is the difference between seconds and minutes, the rows being parsed by the server's
// own input functions just as bound text values were.

#include "RestoreEngines.h"
#include "ChildProcess.h"
#include "StoredValues.h"

#include "Database.h"
#include "DerivedTables.h"
#include "Schema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <libpq-fe.h>

namespace PostgresRestore {

bool runProgram(const QString& program, const QStringList& args, const ConnectionSettings& s, int timeoutMs,
                QByteArray* out, QString* error)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), s.password);
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
    p.setProcessEnvironment(env);
    // Ended with this process, however it ends: a killed backup takes its pg_dump with it.
    ChildProcess::tieBeforeStart(p);
    p.start(program, args);
    if (!p.waitForStarted(10000)) {
        if (error) *error = program + QStringLiteral(": ") + p.errorString();
        return false;
    }
    ChildProcess::tieAfterStart(p);
    QByteArray stdoutData, stderrData;
    QElapsedTimer clock;
    clock.start();
    // Read as it comes, or a full pipe would stall the child.
    while (!p.waitForFinished(200)) {
        stdoutData += p.readAllStandardOutput();
        stderrData += p.readAllStandardError();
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
    stderrData += p.readAllStandardError();
    if (out)
        *out = stdoutData;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        QString why = QString::fromUtf8(stderrData).trimmed();
        if (why.isEmpty())
            why = p.exitStatus() != QProcess::NormalExit ? p.errorString()
                                                         : QStringLiteral("exit code %1").arg(p.exitCode());
        if (error) *error = program + QStringLiteral(": ") + why;
        return false;
    }
    return true;
}

namespace {

// The entries of an archive of ours of a schema version, as pg_restore --list prints them without
// their owner. They come from what makes the schema: the catalogue's tables and indexes and the
// dialect's own objects of that version, so an object of ours can never make our own backups
// unrestorable; pg_dump adds the entries of its own header and of the schema "public".
QSet<QString> allowedEntries(int version)
{
    QSet<QString> e{
        QStringLiteral("ENCODING - ENCODING"), QStringLiteral("STDSTRINGS - STDSTRINGS"),
        QStringLiteral("SEARCHPATH - SEARCHPATH"), QStringLiteral("SCHEMA - public"),
        QStringLiteral("COMMENT - SCHEMA public"), QStringLiteral("ACL - SCHEMA public"),
    };
    for (const TableDef& t : schemaTables()) {
        if (t.work || !tableInVersion(t, version))
            continue;
        const QString name = QString::fromLatin1(t.name).toLower();
        e << QStringLiteral("TABLE public ") + name << QStringLiteral("TABLE DATA public ") + name;
        if (!t.columns.empty() && t.columns.front().type == ColType::Id) {
            // An identity column's sequence, its position and the primary key, named by the server.
            const QString seq = name + QLatin1Char('_') + QString::fromLatin1(t.columns.front().name).toLower() +
                                QStringLiteral("_seq");
            e << QStringLiteral("SEQUENCE public ") + seq << QStringLiteral("SEQUENCE SET public ") + seq
              << QStringLiteral("CONSTRAINT public %1 %1_pkey").arg(name);
        }
    }
    const Dialect& d = Dialect::forEngine(Engine::Postgres);
    for (const QString& ix : schemaIndexNames(d, version))
        e << QStringLiteral("INDEX public ") + ix;
    for (const EngineObject& o : d.engineObjects()) {
        if (o.since > version)
            continue;
        switch (o.kind) {
        case EngineObject::Kind::Extension:
            e << QStringLiteral("EXTENSION - ") + o.name << QStringLiteral("COMMENT - EXTENSION ") + o.name;
            break;
        case EngineObject::Kind::Function:
            e << QStringLiteral("FUNCTION public ") + o.name;
            break;
        case EngineObject::Kind::Trigger:
            e << QStringLiteral("TRIGGER public %1 %2").arg(o.table, o.name);
            break;
        case EngineObject::Kind::Index: // among the index names above
            break;
        }
    }
    return e;
}

// "TRIGGER public depotm evil" → "触发器 public depotm evil": the kind in the operator's words.
QString describeEntry(const QString& entry)
{
    static const QList<QPair<QString, QString>> kinds = {
        {"MATERIALIZED VIEW DATA", "物化视图数据"}, {"MATERIALIZED VIEW", "物化视图"}, {"EVENT TRIGGER", "事件触发器"},
        {"TRIGGER", "触发器"}, {"VIEW", "视图"}, {"FUNCTION", "函数"}, {"PROCEDURE", "存储过程"},
        {"AGGREGATE", "聚合函数"}, {"RULE", "规则"}, {"POLICY", "行安全策略"}, {"TABLE DATA", "表数据"},
        {"TABLE", "表"}, {"INDEX", "索引"}, {"SEQUENCE", "序列"}, {"SCHEMA", "模式"}, {"EXTENSION", "扩展"},
        {"TYPE", "类型"}, {"DOMAIN", "域"}, {"FOREIGN TABLE", "外部表"}, {"CONSTRAINT", "约束"},
        {"FK CONSTRAINT", "外键约束"}, {"DEFAULT", "默认值"}, {"OPERATOR", "运算符"}, {"CAST", "类型转换"},
    };
    for (const auto& [kind, words] : kinds)
        if (entry.startsWith(kind + QLatin1Char(' ')))
            return words + entry.mid(kind.size());
    return entry;
}

struct TocEntry
{
    QString line;  // as printed, for the list given back to pg_restore
    QString entry; // kind, schema and name, without the owner
};

// The entries of pg_restore --list (comment lines left out). A line reads
// "215; 1259 16390 TABLE public t_goods postgres": id, two oids, then the entry and its owner.
QList<TocEntry> parseList(const QByteArray& list, const QSet<QString>& allowed)
{
    QList<TocEntry> out;
    for (const QByteArray& raw : list.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        words = words.mid(3); // id;, table oid, object oid
        TocEntry e{line, words.join(QLatin1Char(' '))};
        // The last word is the owner where the entry has one; the entry is ours with or without it.
        if (!allowed.contains(e.entry) && words.size() > 1) {
            const QString withoutOwner = words.mid(0, words.size() - 1).join(QLatin1Char(' '));
            if (allowed.contains(withoutOwner))
                e.entry = withoutOwner;
        }
        out << e;
    }
    return out;
}

// COPY text's escapes (\N is NULL; \t, \n, \\, octal and hexadecimal bytes …) undone.
QVariant copyField(const QByteArray& raw)
{
    if (raw == "\\N")
        return QVariant();
    if (!raw.contains('\\'))
        return raw.isEmpty() ? QVariant(QStringLiteral("")) : QVariant(QString::fromUtf8(raw));
    QByteArray b;
    b.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw.at(i);
        if (c != '\\' || i + 1 == raw.size()) {
            b += c;
            continue;
        }
        const char n = raw.at(++i);
        switch (n) {
        case 'b': b += '\b'; break;
        case 'f': b += '\f'; break;
        case 'n': b += '\n'; break;
        case 'r': b += '\r'; break;
        case 't': b += '\t'; break;
        case 'v': b += '\v'; break;
        case 'x': {
            int v = 0, k = 0;
            while (k < 2 && i + 1 < raw.size() && isxdigit(uchar(raw.at(i + 1)))) {
                v = v * 16 + QByteArray(1, raw.at(++i)).toInt(nullptr, 16);
                ++k;
            }
            b += k ? char(v) : 'x';
            break;
        }
        default:
            if (n >= '0' && n <= '7') {
                int v = n - '0', k = 1;
                while (k < 3 && i + 1 < raw.size() && raw.at(i + 1) >= '0' && raw.at(i + 1) <= '7') {
                    v = v * 8 + (raw.at(++i) - '0');
                    ++k;
                }
                b += char(v);
            } else {
                b += n;
            }
        }
    }
    return QVariant(b.isEmpty() ? QStringLiteral("") : QString::fromUtf8(b));
}

// Reads the COPY blocks of the extracted text one after the other. Outside a block every line is
// ignored (pg_restore's SET lines and comments): nothing of this text is ever sent as SQL. A block
// is taken only for a table of ours and columns of that table.
class CopyReader
{
public:
    explicit CopyReader(const QString& file) : m_file(file) {}
    bool open(QString* error)
    {
        if (m_file.open(QIODevice::ReadOnly))
            return true;
        if (error) *error = m_file.errorString();
        return false;
    }
    // Moves to the next block; false at the end of the text or on a block that is not ours (then
    // error is set).
    bool nextBlock(QString* error)
    {
        m_table.clear();
        m_columns.clear();
        while (!m_file.atEnd()) {
            const QByteArray line = m_file.readLine();
            if (!line.startsWith("COPY "))
                continue;
            // "COPY public.t_goods (f_id, f_code, …) FROM stdin;"
            const QString text = QString::fromUtf8(line).trimmed();
            const qsizetype open = text.indexOf(QLatin1Char('(')), close = text.lastIndexOf(QLatin1Char(')'));
            const QString table = text.mid(5, open - 5).trimmed();
            if (open < 0 || close < open || !table.startsWith(QLatin1String("public.")) ||
                text.mid(close) != QLatin1String(") FROM stdin;")) {
                if (error) *error = QStringLiteral("备份文件中的数据格式不正确：") + text.left(200);
                return false;
            }
            m_table = table.mid(7);
            const QStringList own = BackupContent::ownColumns(m_table);
            if (!BackupContent::loadedTables().contains(m_table)) {
                if (error) *error = BackupContent::foreignObjectsProblem({QStringLiteral("表 ") + m_table});
                return false;
            }
            for (const QString& c : text.mid(open + 1, close - open - 1).split(QLatin1Char(','))) {
                const QString column = c.trimmed();
                if (!own.contains(column)) {
                    if (error) *error = BackupContent::foreignObjectsProblem({QStringLiteral("列 %1.%2").arg(m_table, column)});
                    return false;
                }
                m_columns << column;
            }
            return true;
        }
        return false;
    }
    // The next row of the block as it is written (without its line end), holding as many fields
    // as the block has columns; false at the block's end ("\.") or on an error (then error is set).
    bool nextLine(QByteArray* line, QString* error)
    {
        while (!m_file.atEnd()) {
            *line = m_file.readLine();
            if (line->endsWith('\n'))
                line->chop(1);
            if (*line == "\\.")
                return false;
            if (line->count('\t') + 1 != m_columns.size()) {
                if (error) *error = QStringLiteral("备份文件中表 %1 的数据行格式不正确。").arg(m_table);
                return false;
            }
            return true;
        }
        if (error) *error = QStringLiteral("备份文件中表 %1 的数据不完整。").arg(m_table);
        return false;
    }
    static QVariantList fields(const QByteArray& line)
    {
        QVariantList row;
        for (const QByteArray& f : line.split('\t'))
            row << copyField(f);
        return row;
    }
    const QString& table() const { return m_table; }
    const QStringList& columns() const { return m_columns; }

private:
    QFile m_file;
    QString m_table;
    QStringList m_columns;
};

// What a backup's version may hold and must hold: entries of its archive that are not ours, tables
// of ours it lacks, and data blocks of tables or columns the version does not have.
QStringList foreignEntries(const QByteArray& list, int version, QStringList* load, QSet<QString>* tables)
{
    const QSet<QString> allowed = allowedEntries(version);
    QStringList foreign;
    for (const TocEntry& e : parseList(list, allowed)) {
        if (!allowed.contains(e.entry)) {
            foreign << describeEntry(e.entry);
            continue;
        }
        if (e.entry.startsWith(QLatin1String("TABLE public ")))
            tables->insert(e.entry.mid(13));
        else if (e.entry.startsWith(QLatin1String("TABLE DATA public ")) &&
                 BackupContent::loadedTables(version).contains(e.entry.mid(18)))
            *load << e.line;
    }
    return foreign;
}

} // namespace

bool stage(const ConnectionSettings& s, const QString& file, bool canUpgrade, StagedBackup* out, QString* error)
{
    if (!QFileInfo(file).isFile()) {
        if (error) *error = QStringLiteral("备份文件不存在：") + QDir::toNativeSeparators(file);
        return false;
    }
    // pg_restore reads the whole table of contents: a truncated or foreign file fails here.
    QByteArray list;
    if (!runProgram(QStringLiteral("pg_restore"), {QStringLiteral("--list"), file}, s, 120000, &list, error))
        return false;
    // First against everything any version of ours holds: nothing else is ever extracted.
    QStringList load;
    QSet<QString> tables;
    QStringList foreign = foreignEntries(list, kSchemaVersion, &load, &tables);
    if (!foreign.isEmpty()) {
        if (error) *error = BackupContent::foreignObjectsProblem(foreign);
        return false;
    }

    StagedBackup staged;
    staged.folder = BackupContent::privateFolder(error);
    if (!staged.folder)
        return false;
    const QString listFile = QDir(staged.folder->path()).filePath(QStringLiteral("tables.list"));
    staged.content = QDir(staged.folder->path()).filePath(QStringLiteral("rows.copy"));
    QFile lf(listFile);
    if (!lf.open(QIODevice::WriteOnly) || lf.write((load.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()) < 0) {
        if (error) *error = lf.errorString();
        return false;
    }
    lf.close();
    // Written to a file, not to the server: pg_restore connects to nothing here.
    if (!runProgram(QStringLiteral("pg_restore"),
                    {QStringLiteral("--data-only"), QStringLiteral("--use-list=") + listFile, QStringLiteral("--file=") + staged.content, file},
                    s, -1, nullptr, error))
        return false;

    // Every block is read once here, so a malformed one refuses the restore before anything is
    // touched; the schema version comes from the rows that will be loaded.
    CopyReader r(staged.content);
    if (!r.open(error))
        return false;
    QString why;
    QList<QPair<QString, QStringList>> blocks;
    while (r.nextBlock(&why)) {
        blocks << qMakePair(r.table(), r.columns());
        const bool versions = r.table() == QLatin1String("tarvo_schema");
        const qsizetype versionColumn = r.columns().indexOf(QStringLiteral("f_version"));
        // The amounts and quantities of the block, each one the program can hold (a value beyond
        // them would make every report and save that reads it fail after the restore).
        struct Checked
        {
            qsizetype at;
            const ColumnDef* column;
        };
        QList<Checked> checked;
        const TableDef* def = findTable(r.table());
        for (const QString& c : StoredValues::checkedColumns(r.table()))
            if (const qsizetype at = r.columns().indexOf(c.toLower()); at >= 0 && def)
                for (const ColumnDef& d : def->columns)
                    if (c == QLatin1String(d.name))
                        checked.append({at, &d});
        const qsizetype idColumn = r.columns().indexOf(QStringLiteral("f_id"));
        QByteArray line;
        while (r.nextLine(&line, &why)) {
            if (versions)
                staged.version = qMax(staged.version, CopyReader::fields(line).value(versionColumn).toInt());
            if (checked.isEmpty())
                continue;
            const QVariantList fields = CopyReader::fields(line);
            for (const Checked& c : std::as_const(checked))
                if (!StoredValues::fits(c.column->type, fields.value(c.at))) {
                    why = StoredValues::restoreProblem({QLatin1String(def->name), QLatin1String(c.column->name),
                                                        fields.value(idColumn).toString(),
                                                        fields.value(c.at).toString().left(40)});
                    break;
                }
            if (!why.isEmpty())
                break;
        }
        if (!why.isEmpty())
            break;
    }
    if (!why.isEmpty()) {
        if (error) *error = why;
        return false;
    }
    const QString problem = BackupContent::versionProblem(staged.version, canUpgrade);
    if (!problem.isEmpty()) {
        if (error) *error = problem;
        return false;
    }
    staged.backupVersion = staged.version;
    if (staged.version < kSchemaVersion) {
        // Then against what the backup's own version holds.
        load.clear();
        tables.clear();
        foreign = foreignEntries(list, staged.version, &load, &tables);
        for (const auto& [table, columns] : std::as_const(blocks)) {
            const QStringList own = BackupContent::ownColumns(table, staged.version);
            for (const QString& c : columns)
                if (!own.contains(c))
                    foreign << QStringLiteral("列 %1.%2").arg(table, c);
        }
        if (!foreign.isEmpty()) {
            if (error) *error = BackupContent::foreignObjectsProblem(foreign);
            return false;
        }
    }
    QStringList missing;
    for (const QString& t : BackupContent::ownTables(staged.version))
        if (!tables.contains(t))
            missing << t;
    if (!missing.isEmpty()) {
        if (error) *error = BackupContent::missingTablesProblem(missing);
        return false;
    }
    *out = staged;
    return true;
}

namespace {

// The rows of one block into its table through COPY on the connection's own transaction: the
// statement is ours (a table and columns of ours, as checked), and each line goes to the server as
// the data it is, exactly as checked while staging.
bool copyBlock(PGconn* conn, CopyReader& r, QString* error)
{
    const QByteArray statement = QStringLiteral("COPY public.%1 (%2) FROM STDIN").arg(r.table(), r.columns().join(QLatin1Char(','))).toUtf8();
    PGresult* res = PQexec(conn, statement.constData());
    const bool started = PQresultStatus(res) == PGRES_COPY_IN;
    if (!started && error)
        *error = QString::fromUtf8(PQresultErrorMessage(res)).trimmed();
    PQclear(res);
    if (!started)
        return false;
    QByteArray chunk, line;
    QString why;
    bool sent = true;
    constexpr qsizetype kChunk = 1 << 20;
    while (sent && r.nextLine(&line, &why)) {
        chunk += line;
        chunk += '\n';
        if (chunk.size() >= kChunk) {
            sent = PQputCopyData(conn, chunk.constData(), int(chunk.size())) == 1;
            chunk.clear();
        }
    }
    if (sent && why.isEmpty() && !chunk.isEmpty())
        sent = PQputCopyData(conn, chunk.constData(), int(chunk.size())) == 1;
    // A line the reader refused ends the COPY with an error of ours, and so the transaction.
    const bool ok = sent && why.isEmpty();
    if (PQputCopyEnd(conn, ok ? nullptr : "restore stopped") != 1 && why.isEmpty())
        why = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    bool done = ok;
    while ((res = PQgetResult(conn))) {
        if (PQresultStatus(res) != PGRES_COMMAND_OK) {
            done = false;
            if (why.isEmpty())
                why = QString::fromUtf8(PQresultErrorMessage(res)).trimmed();
        }
        PQclear(res);
    }
    if (!done && error)
        *error = why.isEmpty() ? QString::fromUtf8(PQerrorMessage(conn)).trimmed() : why;
    return done;
}

bool loadOnce(const ConnectionSettings& s, const QString& baseDir, const StagedBackup& staged,
              const SchemaUpgrade& upgrade, QString* error, bool* deadlock)
{
    Database db(s, baseDir, QStringLiteral("tarvo-restore-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    if (!db.open()) {
        if (error) *error = db.lastError();
        return false;
    }
    auto fail = [&](const QString& why) {
        if (error) *error = why.isEmpty() ? db.lastError() : why;
        *deadlock = db.lastSqlError().nativeErrorCode() == QLatin1String("40P01"); // deadlock_detected
        return false;
    };
    // The driver's handle is libpq's connection (its type named after the struct behind PGconn).
    const QVariant handle = db.db().driver()->handle();
    if (!handle.isValid() || (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return fail(QStringLiteral("PostgreSQL connection handle not available"));
    PGconn* conn = *static_cast<PGconn* const*>(handle.constData());
    Transaction t(db);
    if (!t.started())
        return fail(QString());
    // Sessions that connected since the restore began end too, and every table of ours is taken
    // before anything is dropped: a workstation saving now waits for the restore and then meets the
    // restored rows (or, having held a lock of its own, is ended by the server's deadlock check).
    QStringList tables;
    QSqlQuery present;
    if (!db.query(Sql(QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname = 'public'")), present))
        return fail(QString());
    while (present.next())
        if (BackupContent::ownTables().contains(present.value(0).toString()))
            tables << present.value(0).toString();
    present = QSqlQuery();
    if (!db.exec(Sql(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                    "WHERE datname = current_database() AND pid <> pg_backend_pid()"))))
        return fail(QString());
    if (!tables.isEmpty() && !db.exec(Sql(QStringLiteral("LOCK TABLE ") + tables.join(QStringLiteral(", ")) +
                                          QStringLiteral(" IN ACCESS EXCLUSIVE MODE"))))
        return fail(QString());
    // The index builds after the load sort in memory where they can.
    if (!db.exec(Sql(QStringLiteral("SET LOCAL maintenance_work_mem = '256MB'"))))
        return fail(QString());
    // The whole schema goes, whatever a hand or an earlier program left in it (functions, views,
    // tables): afterwards the database holds exactly what our DDL makes. The tables are made as the
    // backup's version has them and get their rows before any index exists.
    QStringList ddl{QStringLiteral("DROP SCHEMA public CASCADE"), QStringLiteral("CREATE SCHEMA public")};
    ddl << schemaTableStatements(db.dialect(), staged.version);
    for (const QString& statement : ddl)
        if (!db.exec(Sql(statement)))
            return fail(QString());

    CopyReader r(staged.content);
    QString why;
    if (!r.open(&why))
        return fail(why);
    while (r.nextBlock(&why))
        if (!copyBlock(conn, r, &why))
            return fail(QStringLiteral("恢复表 %1 失败：%2").arg(r.table(), why));
    if (!why.isEmpty())
        return fail(why);
    if (staged.version < kSchemaVersion) {
        if (!upgrade)
            return fail(BackupContent::versionProblem(staged.version, false));
        if (!upgrade(db, staged.version, &why))
            return fail(BackupContent::upgradeProblem(staged.version, why.isEmpty() ? db.lastError() : why));
    }
    for (const QString& statement : schemaIndexStatements(db.dialect()))
        if (!db.exec(Sql(statement)))
            return fail(QString());
    for (const TableDef& table : schemaTables()) {
        if (table.work || table.columns.empty() || table.columns.front().type != ColType::Id)
            continue;
        const QString reset = db.dialect().resetIdentitySql(QLatin1String(table.name));
        if (!reset.isEmpty() && !db.exec(Sql(reset)))
            return fail(QString());
    }
    if (!rebuildDerivedTables(db, &why))
        return fail(why);
    if (!t.commit())
        return fail(QString());
    return true;
}

} // namespace

bool load(const ConnectionSettings& s, const QString& baseDir, const StagedBackup& staged, const SchemaUpgrade& upgrade,
          QString* error)
{
    // A deadlock with a save that held one of our tables already ends one of the two transactions;
    // when it ended the restore's, nothing was changed and it runs again.
    for (int attempt = 0;; ++attempt) {
        bool deadlock = false;
        if (loadOnce(s, baseDir, staged, upgrade, error, &deadlock))
            return true;
        if (!deadlock || attempt == 4)
            return false;
    }
}

} // namespace PostgresRestore
