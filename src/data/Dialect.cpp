#include "Dialect.h"

#include "Database.h"
#include "DocumentFlags.h"
#include "FileModes.h"
#include "PartFile.h"
#include "RestoreEngines.h"
#include "Sql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QElapsedTimer>
#include <QUuid>

#include <libpq-fe.h>
#include <sqlite3.h>

namespace {

// The engine's own handle behind a Qt connection, when the driver's handle has the type expected.
// Qt 6.4's PostgreSQL driver names its handle "pg_conn*" (libpq's struct), not "PGconn*".
void* driverHandle(QSqlDatabase& db, std::initializer_list<const char*> typeNames)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || !h.typeName())
        return nullptr;
    for (const char* name : typeNames)
        if (qstrcmp(h.typeName(), name) == 0)
            return *static_cast<void* const*>(h.constData());
    return nullptr;
}

// sqlite3_interrupt is made to be called from another thread while the connection runs.
class SqliteCanceller final : public StatementCanceller
{
public:
    explicit SqliteCanceller(sqlite3* handle) : m_handle(handle) {}
    void cancel() override { sqlite3_interrupt(m_handle); }

private:
    sqlite3* m_handle;
};

// PostgreSQL's cancel request: a second, short connection to the server that asks it to stop what
// the session runs. The PGcancel is made on the connection's thread; PQcancel may run on any.
class PostgresCanceller final : public StatementCanceller
{
public:
    explicit PostgresCanceller(PGcancel* cancel) : m_cancel(cancel) {}
    ~PostgresCanceller() override { PQfreeCancel(m_cancel); }
    void cancel() override
    {
        char error[256];
        PQcancel(m_cancel, error, int(sizeof error));
    }

private:
    PGcancel* m_cancel;
};


QStringList pgConnectionArgs(const ConnectionSettings& s)
{
    return {QStringLiteral("-h"), s.pgHost(), QStringLiteral("-p"), QString::number(s.pgPort()),
            QStringLiteral("-U"), s.user, QStringLiteral("--no-password")};
}

// The documents the sales totals per month sum (salesGoodsMonth): sales outs and returns, by the
// header's F_Flag, as SalesDocumentCondition says it (spelt as the stored triggers have it).
QString salesFlags()
{
    return QStringLiteral("F_Flag IN (%1, %2)").arg(DocFlag::SalesOut).arg(DocFlag::SalesReturn);
}

// The sales headers' and lines' columns the totals read: a change of another column (a check, an
// invoice, a memo, a price) leaves them as they are and marks nothing.
const char* const kHeaderColumns = "F_Code, F_Flag, F_OperFlag, F_MakeDate";
const char* const kLineColumns = "F_Code, F_GoodCode, F_GoodName, F_Type, F_Spec, F_Unit, F_Amount, F_TotalPrice";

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
        case ColType::BigInt:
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

    bool sumsLinesPerDocumentFirst() const override { return true; }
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
    QString rowLockClause(RowLock) const override { return QString(); }
    QString keepExistingRowClause(const QString& column) const override
    {
        return QStringLiteral(" on conflict (%1) do nothing").arg(column);
    }
    QStringList databaseFiles(const Database& db) const override
    {
        QStringList files;
        const QString file = QFileInfo(db.sqliteFile()).absoluteFilePath();
        const QString real = QFileInfo(file).canonicalFilePath();
        for (const QString& own : {file, real}) {
            if (own.isEmpty())
                continue;
            for (const char* suffix : {"", "-wal", "-shm", "-journal"})
                files << own + QLatin1String(suffix);
        }
        files.removeDuplicates();
        return files;
    }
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
    QString triggerExistsSql() const override
    {
        return QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = ? COLLATE NOCASE");
    }
    QString storedTriggerSql(const EngineObject& trigger) const override
    {
        // SQLite keeps the statement without its IF NOT EXISTS.
        return QString(trigger.sql).replace(QStringLiteral("CREATE TRIGGER IF NOT EXISTS "), QStringLiteral("CREATE TRIGGER "));
    }
    QList<EngineObject> engineObjects() const override
    {
        // The months of the sales totals marked by the database itself, whoever writes (SalesMonths).
        // SQLite's triggers fire per row: a header marks the month of its date before and after the
        // change; a line the month of its header, looked up by code (a line written before its
        // header finds none: the header marks the month when it comes).
        const QString flags = salesFlags();
        auto month = [this](const char* row) {
            return dateBucketStart(QLatin1String(row) + QStringLiteral(".F_MakeDate"), DateBucket::Month);
        };
        auto ofHeader = [&](const char* row) {
            return QStringLiteral("INSERT OR IGNORE INTO salesMonthDirty (F_Month) SELECT %1 WHERE %2.%3 AND %2.F_MakeDate IS NOT NULL; ")
                .arg(month(row), QLatin1String(row), flags);
        };
        auto ofLine = [&](const char* row) {
            return QStringLiteral("INSERT OR IGNORE INTO salesMonthDirty (F_Month) SELECT %1 FROM depotM m "
                                  "WHERE m.F_Code = %2.F_Code AND m.%3 AND m.F_MakeDate IS NOT NULL; ")
                .arg(month("m"), QLatin1String(row), flags);
        };
        auto trigger = [&](const QString& name, const QString& table, const QString& event, const QString& body) {
            return EngineObject{EngineObject::Kind::Trigger, name,
                                QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER %2 ON %3 BEGIN %4END")
                                    .arg(name, event, table, body),
                                kSalesMonthMarksVersion, table.toLower(),
                                QStringLiteral("DROP TRIGGER IF EXISTS ") + name};
        };
        const QString headerUpdate = QStringLiteral("UPDATE OF ") + QLatin1String(kHeaderColumns);
        const QString lineUpdate = QStringLiteral("UPDATE OF ") + QLatin1String(kLineColumns);
        return {trigger(QStringLiteral("tarvo_months_depotm_ins"), QStringLiteral("depotM"), QStringLiteral("INSERT"), ofHeader("NEW")),
                trigger(QStringLiteral("tarvo_months_depotm_upd"), QStringLiteral("depotM"), headerUpdate,
                        ofHeader("OLD") + ofHeader("NEW")),
                trigger(QStringLiteral("tarvo_months_depotm_del"), QStringLiteral("depotM"), QStringLiteral("DELETE"), ofHeader("OLD")),
                trigger(QStringLiteral("tarvo_months_depotd_ins"), QStringLiteral("depotD"), QStringLiteral("INSERT"), ofLine("NEW")),
                trigger(QStringLiteral("tarvo_months_depotd_upd"), QStringLiteral("depotD"), lineUpdate,
                        ofLine("OLD") + ofLine("NEW")),
                trigger(QStringLiteral("tarvo_months_depotd_del"), QStringLiteral("depotD"), QStringLiteral("DELETE"), ofLine("OLD"))};
    }
    std::unique_ptr<StatementCanceller> canceller(QSqlDatabase& db) const override
    {
        auto* h = static_cast<sqlite3*>(driverHandle(db, {"sqlite3*"}));
        return h ? std::make_unique<SqliteCanceller>(h) : nullptr;
    }
    bool isCancellation(const QSqlError& e) const override
    {
        return (e.nativeErrorCode().toInt() & 0xff) == SQLITE_INTERRUPT;
    }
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
        // Written beside the file and moved over it when complete; VACUUM INTO writes into an empty
        // file only: the part is made empty and owner-only first.
        PartFile part(file);
        if (!part.begin(error))
            return false;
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
                    q.addBindValue(part.path());
                    ok = q.exec();
                }
                if (!ok && error)
                    *error = q.lastError().text();
            }
        }
        return ok && part.finish(error);
    }

    bool stageBackup(const ConnectionSettings& s, const QString& baseDir, const QString& file,
                     const SchemaUpgrade& upgrade, StagedBackup* out, QString* error) const override
    {
        return SqliteRestore::stage(s, baseDir, file, upgrade, out, error);
    }
    // The content is replaced under SQLite's own write lock: the program's connection stays open
    // and reads the restored rows with its next statement, as every other connection does.
    bool beginRestore(Database&, QString*) const override { return true; }
    bool loadBackup(const ConnectionSettings& s, const QString& baseDir, const StagedBackup& staged,
                    const SchemaUpgrade& upgrade, QString* error) const override
    {
        return SqliteRestore::load(s, baseDir, staged, upgrade, error);
    }
    bool finishRestore(Database& db, QString* error) const override
    {
        if (db.isOpen() || db.open())
            return true;
        if (error) *error = db.lastError();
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
        case ColType::BigInt: return QStringLiteral("bigint");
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
    QVariant moneyValue(Money m) const override { return QVariant(m.toString(4)); }

    QStringList sessionStatements() const override
    {
        // No JIT: it compiles each large statement afresh, and on the reports over a million lines
        // the compiling took longer than the statement's own work (6.6 s of a 10.9 s ledger count).
        return {QStringLiteral("SET client_encoding = 'UTF8'"), QStringLiteral("SET DateStyle = 'ISO, YMD'"),
                QStringLiteral("SET work_mem = '64MB'"), QStringLiteral("SET jit = off"),
                QStringLiteral("SET client_min_messages = warning")};
    }
    QString resetIdentitySql(const QString& table) const override
    {
        return QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', 'f_id'), "
                              "COALESCE((SELECT MAX(F_ID) FROM %1), 0) + 1, false)")
            .arg(table.toLower());
    }
    QString textKey(const QString& expr) const override { return QLatin1Char('(') + expr + QStringLiteral(")::text"); }
    bool textKeyIsCaseFree() const override { return false; }
    bool caseFreeRangeIndexed() const override { return false; }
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
    std::unique_ptr<StatementCanceller> canceller(QSqlDatabase& db) const override
    {
        auto* conn = static_cast<PGconn*>(driverHandle(db, {"pg_conn*", "PGconn*"}));
        PGcancel* c = conn ? PQgetCancel(conn) : nullptr;
        return c ? std::make_unique<PostgresCanceller>(c) : nullptr;
    }
    bool isCancellation(const QSqlError& e) const override
    {
        return e.nativeErrorCode() == QLatin1String("57014"); // query_canceled
    }
    bool canLoseConnection() const override { return true; }
    bool connectionAlive(QSqlDatabase& db) const override
    {
        auto* conn = static_cast<PGconn*>(driverHandle(db, {"pg_conn*", "PGconn*"}));
        if (!conn || PQstatus(conn) != CONNECTION_OK)
            return false;
        // Reads what has arrived without waiting. A server that ended the session sent a last
        // message and closed the socket: the first read takes the message, the second finds the
        // end and marks the connection bad. On a live idle connection both read nothing. The
        // message is left unparsed, so the library prints nothing of it.
        if (!PQconsumeInput(conn) || !PQconsumeInput(conn))
            return false;
        return PQstatus(conn) == CONNECTION_OK;
    }
    // _if_assigned: a transaction that wrote nothing has no id and nothing to lose.
    QString transactionIdSql() const override { return QStringLiteral("SELECT txid_current_if_assigned()"); }
    QString transactionStatusSql() const override { return QStringLiteral("SELECT txid_status(?)"); }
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
    QString triggerExistsSql() const override
    {
        return QStringLiteral("SELECT COUNT(*) FROM pg_catalog.pg_trigger WHERE NOT tgisinternal AND tgname = lower(?)");
    }
    QString tableExistsSql() const override
    {
        // Unquoted names are stored in lower case.
        return QStringLiteral("SELECT COUNT(*) FROM pg_catalog.pg_tables WHERE schemaname = current_schema() "
                              "AND tablename = lower(?)");
    }

    bool fillsWorkTableBySelectInto() const override { return true; }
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
    // "in (subquery)" is planned from the column's statistics: with the lines' order codes mostly
    // blank PostgreSQL counts many lines per code and reads every line once a subquery gives more
    // than a handful of codes. An array of the values is looked up value by value in the index.
    QString inSubquery(const QString& column, const QString& subquery) const override
    {
        return column + QStringLiteral(" = any(array(") + subquery + QStringLiteral("))");
    }
    QString prefixMatch(const QString& column) const override
    {
        return QStringLiteral("lower((%1)::text) COLLATE \"C\" like lower(?)").arg(column) + Sql::LikeEscape;
    }
    QString prefixIndexSql(const PrefixIndexDef& i) const override
    {
        return QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3(lower(%4::text)) COLLATE \"C\")%5")
            .arg(QLatin1String(i.name), QLatin1String(i.table),
                 i.leading ? QLatin1String(i.leading) + QStringLiteral(", ") : QString(), QLatin1String(i.column),
                 // An index-only scan needs the column the key is made from as well.
                 i.carried ? QStringLiteral(" INCLUDE (%1, %2)").arg(QLatin1String(i.column), QLatin1String(i.carried))
                           : QString());
    }
    // citext's LIKE compares the lower-case forms of both sides, so the condition is asked of the
    // name's lower-case form: whatever lower-cases to an ASCII letter counts, as it does for LIKE.
    QString asciiLetterCondition(const QString& column) const override
    {
        return QStringLiteral("lower((%1)::text) ~ '[a-z]'").arg(column);
    }
    int gatheredRowsLimit() const override { return 1000; }
    bool probesGatheredRows() const override { return true; }
    QString letterIndexSql(const LetterIndexDef& i) const override
    {
        // With F_ID beside the name, the search reads the index alone (the name is tested there).
        return QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3, F_ID) WHERE %4")
            .arg(QLatin1String(i.name), QLatin1String(i.table), QLatin1String(i.column),
                 asciiLetterCondition(QLatin1String(i.column)));
    }
    QList<EngineObject> engineObjects() const override
    {
        QList<EngineObject> objects{
            {EngineObject::Kind::Extension, QStringLiteral("citext"), QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext")},
        };
        // Version 3, per code list: the prefix search (above), and the list order with its
        // tie-breaker (F_Code, F_ID ascending, nulls first: the order the list grids read in, block
        // after block).
        for (const char* table : {"t_goods", "t_client", "t_employee"}) {
            const QString t = QLatin1String(table), ix = QStringLiteral("ix_") + t.mid(2);
            objects << EngineObject{EngineObject::Kind::Index, ix + QStringLiteral("_code_prefix"),
                                    QStringLiteral("CREATE INDEX IF NOT EXISTS %1_code_prefix ON %2 ((lower(F_Code::text)) COLLATE \"C\")")
                                        .arg(ix, t),
                                    3}
                    << EngineObject{EngineObject::Kind::Index, ix + QStringLiteral("_code_order"),
                                    QStringLiteral("CREATE INDEX IF NOT EXISTS %1_code_order ON %2 (F_Code NULLS FIRST, F_ID NULLS FIRST)")
                                        .arg(ix, t),
                                    3};
        }
        // Version 5: the report pages read documents and lines in code order after the last row's
        // keys (F_Code, and F_ID for lines), nulls first; the unique header indexes put nulls last.
        for (const char* header : {"depotM", "ddDepotM", "cashPayM"}) {
            const QString h = QLatin1String(header);
            objects << EngineObject{EngineObject::Kind::Index, QStringLiteral("ix_%1_code_order").arg(h.toLower()),
                                    QStringLiteral("CREATE INDEX IF NOT EXISTS ix_%1_code_order ON %1 (F_Code NULLS FIRST)").arg(h),
                                    5};
        }
        objects << EngineObject{EngineObject::Kind::Index, QStringLiteral("ix_depotd_code_order"),
                                QStringLiteral("CREATE INDEX IF NOT EXISTS ix_depotD_code_order ON depotD (F_Code NULLS FIRST, F_ID NULLS FIRST)"),
                                5};
        // The lines' goods as caseFreeKey gives it: the ledgers step from one goods to the next and
        // read a page of goods through it (citext's own index orders by the server's locale).
        objects << EngineObject{EngineObject::Kind::Index, QStringLiteral("ix_depotd_goodkey"),
                                QStringLiteral("CREATE INDEX IF NOT EXISTS ix_depotD_goodkey ON depotD ((lower(F_GoodCode::text)) COLLATE \"C\")"),
                                kLinesGoodsKeyVersion};
        // The orders' codes as caseFreeKey gives them, missing ones first as the pages read them:
        // order execution reads a page of order codes through it, and the headers of a page's rows.
        objects << EngineObject{EngineObject::Kind::Index, QStringLiteral("ix_dddepotm_codekey"),
                                QStringLiteral("CREATE INDEX IF NOT EXISTS ix_ddDepotM_codekey ON ddDepotM "
                                               "((lower(F_Code::text)) COLLATE \"C\" NULLS FIRST)"),
                                kOrderCodeKeyVersion};
        // The prefix search of the initials with the column and F_ID beside the key: the rows a name
        // search gathers are read from the index alone (an expression's index gives neither), and
        // the initials counted for the choice of the search's form too.
        for (const PrefixIndexDef& i : prefixIndexes()) {
            if (i.since > kInitialsIdsVersion)
                continue; // an index made later carries what it needs itself
            const QString name = QLatin1String(i.name) + QStringLiteral("_ids");
            objects << EngineObject{EngineObject::Kind::Index, name,
                                    QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 ((lower(%3::text)) COLLATE \"C\") "
                                                   "INCLUDE (%3, F_ID)")
                                        .arg(name, QLatin1String(i.table), QLatin1String(i.column)),
                                    kInitialsIdsVersion};
        }
        objects << salesMonthMarks();
        return objects;
    }

    // The months of the sales totals marked by the database itself, whoever writes (SalesMonths):
    // once per statement, over the rows it changed (its transition tables), so a document's hundred
    // lines cost one look-up of their header and one marker. Each marker is locked by its upsert
    // until the writing transaction ends, and the months are taken in order (SalesMonths.cpp). An
    // update marks only the rows whose columns the totals read have changed (PostgreSQL takes no
    // column list on a trigger with transition tables), matched by F_ID.
    QList<EngineObject> salesMonthMarks() const
    {
        // "the months of the rows r (sales documents with a date) marked", r being `rows`, with a
        // condition of its own where given.
        auto mark = [this](const QString& rows, const QString& condition) {
            return QStringLiteral("INSERT INTO salesMonthDirty (F_Month) SELECT DISTINCT %1 AS mo FROM %2 WHERE %3r.%4 "
                                  "AND r.F_MakeDate IS NOT NULL ORDER BY mo "
                                  "ON CONFLICT (F_Month) DO UPDATE SET F_Month = excluded.F_Month;")
                .arg(dateBucketStart(QStringLiteral("r.F_MakeDate"), DateBucket::Month), rows,
                     condition.isEmpty() ? QString() : condition + QStringLiteral(" AND "), salesFlags());
        };
        // The rows of an update whose columns the totals read differ before and after (o, n).
        auto changed = [](const char* columns) {
            QStringList o, n;
            for (const QString& c : QString::fromLatin1(columns).split(QStringLiteral(", "))) {
                o << QStringLiteral("o.") + c;
                n << QStringLiteral("n.") + c;
            }
            return QStringLiteral("tarvo_old o FULL JOIN tarvo_new n ON n.F_ID = o.F_ID WHERE o.F_ID IS NULL OR "
                                  "n.F_ID IS NULL OR (%1) IS DISTINCT FROM (%2)")
                .arg(o.join(QStringLiteral(", ")), n.join(QStringLiteral(", ")));
        };
        auto function = [](const QString& name, const QString& inserted, const QString& updated, const QString& deleted) {
            return EngineObject{EngineObject::Kind::Function, name + QStringLiteral("()"),
                                QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $$ "
                                               "BEGIN IF TG_OP = 'INSERT' THEN %2 ELSIF TG_OP = 'UPDATE' THEN %3 ELSE %4 "
                                               "END IF; RETURN NULL; END $$")
                                    .arg(name, inserted, updated, deleted),
                                kSalesMonthMarksVersion};
        };
        // Headers: the month of each row's date, before and after.
        const EngineObject headerFunction = function(
            QStringLiteral("tarvo_mark_sales_headers"), mark(QStringLiteral("tarvo_new r"), QString()),
            mark(QStringLiteral("(SELECT o.F_Flag, o.F_MakeDate FROM %1 UNION ALL SELECT n.F_Flag, n.F_MakeDate FROM %1) r")
                     .arg(changed(kHeaderColumns)),
                 QString()),
            mark(QStringLiteral("tarvo_old r"), QString()));
        // Lines: the month of the header each row's code names.
        auto lines = [&](const QString& codes) {
            return mark(QStringLiteral("depotM r"), QStringLiteral("r.F_Code IN (%1)").arg(codes));
        };
        const EngineObject lineFunction = function(
            QStringLiteral("tarvo_mark_sales_lines"), lines(QStringLiteral("SELECT F_Code FROM tarvo_new")),
            lines(QStringLiteral("SELECT c.F_Code FROM (SELECT o.F_Code AS a, n.F_Code AS b FROM %1) x, "
                                 "LATERAL (VALUES (x.a), (x.b)) c(F_Code)")
                      .arg(changed(kLineColumns))),
            lines(QStringLiteral("SELECT F_Code FROM tarvo_old")));
        QList<EngineObject> objects{headerFunction, lineFunction};
        for (const char* table : {"depotM", "depotD"}) {
            const QString t = QLatin1String(table), lower = t.toLower();
            const QString call = lower == QLatin1String("depotm") ? QStringLiteral("tarvo_mark_sales_headers()")
                                                                 : QStringLiteral("tarvo_mark_sales_lines()");
            const std::pair<const char*, const char*> events[] = {{"ins", "INSERT ON %1 REFERENCING NEW TABLE AS tarvo_new"},
                                                                  {"upd", "UPDATE ON %1 REFERENCING OLD TABLE AS tarvo_old NEW TABLE AS tarvo_new"},
                                                                  {"del", "DELETE ON %1 REFERENCING OLD TABLE AS tarvo_old"}};
            for (const auto& [suffix, event] : events) {
                const QString name = QStringLiteral("tarvo_months_%1_%2").arg(lower, QLatin1String(suffix));
                objects << EngineObject{EngineObject::Kind::Trigger, name,
                                        QStringLiteral("CREATE OR REPLACE TRIGGER %1 AFTER %2 FOR EACH STATEMENT EXECUTE FUNCTION %3")
                                            .arg(name, QString::fromLatin1(event).arg(t), call),
                                        kSalesMonthMarksVersion, lower,
                                        QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(name, t)};
            }
        }
        return objects;
    }

    bool backup(const ConnectionSettings& s, const QString&, const QString& file, int timeoutMs,
                QString* error) const override
    {
        // pg_dump writes into the part, made owner-only first (it keeps the mode), and dies with
        // this process (runProgram): a killed backup leaves only a stale part, removed next time.
        PartFile part(file);
        if (!part.begin(error))
            return false;
        QStringList args{QStringLiteral("-Fc"), QStringLiteral("-f"), part.path()};
        args << pgConnectionArgs(s) << s.database;
        return PostgresRestore::runProgram(QStringLiteral("pg_dump"), args, s, timeoutMs, nullptr, error) &&
               part.finish(error);
    }

    bool stageBackup(const ConnectionSettings& s, const QString&, const QString& file, const SchemaUpgrade& upgrade,
                     StagedBackup* out, QString* error) const override
    {
        return PostgresRestore::stage(s, file, bool(upgrade), out, error);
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
        QVariantList refused;
        while (q.next())
            if (!q.value(1).toBool())
                refused << q.value(0);
        q = QSqlQuery();
        // A session may end by itself between the list and the signal: the server then answers
        // false ("not a PostgreSQL backend process"). Only a session still there is in use.
        for (const QVariant& pid : std::as_const(refused)) {
            QSqlQuery still(db.db());
            still.prepare(QStringLiteral("SELECT 1 FROM pg_stat_activity WHERE pid = ?"));
            still.addBindValue(pid);
            if (!still.exec()) {
                if (error) *error = QStringLiteral("无法结束使用该数据库的其它连接：") + still.lastError().text();
                return false;
            }
            if (still.next()) {
                if (error) *error = QStringLiteral("数据库正在被使用！请确定已关闭其它使用该数据库程序！");
                return false;
            }
        }
        db.close();
        return true;
    }

    bool loadBackup(const ConnectionSettings& s, const QString& baseDir, const StagedBackup& staged,
                    const SchemaUpgrade& upgrade, QString* error) const override
    {
        return PostgresRestore::load(s, baseDir, staged, upgrade, error);
    }

    bool finishRestore(Database& db, QString* error) const override
    {
        if (db.isOpen() || db.open())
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

QList<EngineObject> Dialect::triggers() const
{
    QList<EngineObject> t;
    for (const EngineObject& o : engineObjects())
        if (o.kind == EngineObject::Kind::Trigger)
            t << o;
    return t;
}

QStringList Dialect::searchIndexStatements() const
{
    QStringList s;
    for (const EngineObject& o : engineObjects())
        if (o.kind == EngineObject::Kind::Index)
            s << o.sql;
    return s;
}

QString Dialect::prefixMatch(const QString& column) const
{
    return column + QStringLiteral(" like ?") + Sql::LikeEscape;
}

QString Dialect::prefixIndexSql(const PrefixIndexDef& i) const
{
    // A NOCASE column's own index serves LIKE 'abc%' (SQLite's LIKE optimisation), after an equal
    // leading column too.
    QStringList columns;
    if (i.leading)
        columns << QLatin1String(i.leading);
    columns << QLatin1String(i.column);
    if (i.carried)
        columns << QLatin1String(i.carried);
    return QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
        .arg(QLatin1String(i.name), QLatin1String(i.table), columns.join(QStringLiteral(", ")));
}

QString Dialect::asciiLetterCondition(const QString& column) const
{
    // SQLite's LIKE folds the case of ASCII letters only: a name it finds for a pattern with a letter
    // holds that letter in one case or the other. GLOB compares case by case, so both are listed.
    return column + QStringLiteral(" GLOB '*[A-Za-z]*'");
}

QString Dialect::letterIndexSql(const LetterIndexDef& i) const
{
    // The name itself is the key: the search tests it in the index, and the row id comes with it.
    return QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3) WHERE %4")
        .arg(QLatin1String(i.name), QLatin1String(i.table), QLatin1String(i.column),
             asciiLetterCondition(QLatin1String(i.column)));
}

bool Dialect::connectionAlive(QSqlDatabase& db) const
{
    return db.isOpen();
}

const Dialect& Dialect::forEngine(Engine e)
{
    static const SqliteDialect sqlite;
    static const PostgresDialect postgres;
    return e == Engine::Postgres ? static_cast<const Dialect&>(postgres) : static_cast<const Dialect&>(sqlite);
}
