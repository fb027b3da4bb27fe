#include "Database.h"

#include "Dialect.h"
#include "InputChecks.h"
#include "Schema.h"
#include "SqliteRows.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <algorithm>
#include <sqlite3.h>
#include <vector>

namespace {

// The SQLite connection behind a Qt one, or null (another engine, or not open).
sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(h.constData());
}

// Binds one value as the Qt driver binds it (same types, same texts for dates and times), without
// its per-value bookkeeping. The value must outlive the statement's next step.
int bindSqlite(sqlite3_stmt* st, int at, const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return sqlite3_bind_null(st, at);
    switch (v.typeId()) {
    case QMetaType::QString: {
        const QString& text = *static_cast<const QString*>(v.constData());
        if (text.isNull())
            return sqlite3_bind_null(st, at);
        return sqlite3_bind_text16(st, at, text.constData(), int(text.size() * sizeof(char16_t)), SQLITE_STATIC);
    }
    case QMetaType::Int:
    case QMetaType::Bool:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return sqlite3_bind_int(st, at, v.toInt());
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
        return sqlite3_bind_int64(st, at, v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(st, at, v.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray& b = *static_cast<const QByteArray*>(v.constData());
        if (b.isNull())
            return sqlite3_bind_null(st, at);
        return sqlite3_bind_blob(st, at, b.constData(), int(b.size()), SQLITE_STATIC);
    }
    case QMetaType::QDateTime: {
        const QString text = v.toDateTime().toString(Qt::ISODateWithMs);
        return sqlite3_bind_text16(st, at, text.utf16(), int(text.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
    }
    case QMetaType::QTime: {
        const QString text = v.toTime().toString(QStringLiteral("hh:mm:ss.zzz"));
        return sqlite3_bind_text16(st, at, text.utf16(), int(text.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
    }
    default: {
        const QString text = v.toString();
        return sqlite3_bind_text16(st, at, text.utf16(), int(text.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
    }
    }
}

// The driver's error for a failed step, in the form the Qt driver gives it (callers show its text
// and tell a unique index's refusal by its code).
// The driver's error for a statement the engine could not compile, in the Qt driver's form.
QSqlError sqlitePrepareError(sqlite3* h, int rc)
{
    return QSqlError(QStringLiteral("Unable to execute statement"), QString::fromUtf8(sqlite3_errmsg(h)),
                     QSqlError::StatementError, QString::number(rc));
}

QSqlError sqliteError(sqlite3* h, int rc)
{
    return QSqlError(QStringLiteral("Unable to fetch row"), QString::fromUtf8(sqlite3_errmsg(h)),
                     QSqlError::ConnectionError, QString::number(rc));
}

} // namespace

QString DatabaseText::forFailure(const QString& error, const QString& otherwise)
{
    if (error.startsWith(ConnectionLost))
        return ConnectionLost;
    if (error == ResultGone)
        return ResultGone;
    return otherwise;
}

Database::Database(const ConnectionSettings& settings, const QString& baseDir, const QString& connectionName)
    : m_settings(settings), m_baseDir(baseDir), m_connectionName(connectionName),
      m_dialect(&Dialect::forEngine(settings.engine))
{
}

// The compiled statements of one SQLite connection, kept by their text, the most recently used
// last. The statements the program runs again and again (a save runs the same handful each time)
// are compiled once per connection instead of each time: for a short statement the compiling cost
// as much as the running. Each is reset after every run, so none holds a lock or a read snapshot
// between runs; all are finalized before the connection closes (a connection with statements
// still compiled would refuse to close).
// Rows of one SQLite insert statement (Database::insertRows), within the engine's limit of bound values.
constexpr qsizetype kSqliteRowsPerStatement = 16;

struct Database::KeptStatements
{
    static constexpr int kMax = 32;
    sqlite3* handle = nullptr;
    std::vector<std::pair<QString, sqlite3_stmt*>> statements;

    ~KeptStatements() { clear(); }
    void clear()
    {
        for (const auto& kept : statements)
            sqlite3_finalize(kept.second);
        statements.clear();
        handle = nullptr;
    }
    // The statement for text, compiled now if it is not kept; null with rc set when it fails.
    sqlite3_stmt* take(sqlite3* h, const QString& text, int* rc)
    {
        if (h != handle) {
            clear();
            handle = h;
        }
        for (auto it = statements.begin(); it != statements.end(); ++it)
            if (it->first == text) {
                std::rotate(it, it + 1, statements.end());
                *rc = SQLITE_OK;
                return statements.back().second;
            }
        sqlite3_stmt* st = nullptr;
        *rc = sqlite3_prepare16_v3(h, text.utf16(), int(text.size() * sizeof(char16_t)), SQLITE_PREPARE_PERSISTENT,
                                   &st, nullptr);
        if (*rc != SQLITE_OK) {
            sqlite3_finalize(st);
            return nullptr;
        }
        if (int(statements.size()) >= kMax) {
            sqlite3_finalize(statements.front().second);
            statements.erase(statements.begin());
        }
        statements.emplace_back(text, st);
        return st;
    }
};

Database::~Database()
{
    close();
    m_db = QSqlDatabase();
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::removeDatabase(m_connectionName);
}

QString Database::sqliteFile() const
{
    return m_settings.sqliteFile(m_baseDir);
}

bool Database::open(OpenMode mode)
{
    close();
    m_lost = false;
    m_unconfirmed.reset();
    m_retryAfter.invalidate();
    m_lastError.clear();
    m_lastSqlError = QSqlError();
    m_openFailure = OpenFailure::None;
    if (!m_settings.problem.isEmpty()) {
        setError(m_settings.problem);
        return false;
    }
    if (m_settings.database.trimmed().isEmpty()) {
        setError(QStringLiteral("database name is empty"));
        return false;
    }
    if (!QSqlDatabase::isDriverAvailable(m_dialect->driverName())) {
        setError(QStringLiteral("Qt SQL driver %1 is not installed").arg(m_dialect->driverName()));
        return false;
    }
    if (m_db.isValid()) {
        // Opened before (reopening after a restore): let go of the old handle first.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
    m_db = QSqlDatabase::addDatabase(m_dialect->driverName(), m_connectionName);
    static const QString kSqliteOptions = QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000");
    if (m_settings.engine == Engine::Sqlite) {
        const QString file = sqliteFile();
        if (mode != OpenMode::Setup) {
            if (!QFileInfo::exists(file))
                return failOpen(OpenFailure::Missing, file);
            // The check runs on a read-only connection: a file that is not ours is never written to,
            // not even switched to WAL. The header is read by SQLite, not through a descriptor of our
            // own: closing one would drop the locks another connection of this process holds.
            m_db.setDatabaseName(file);
            m_db.setConnectOptions(kSqliteOptions + QStringLiteral(";QSQLITE_OPEN_READONLY"));
            if (!m_db.open())
                return failOpen(m_dialect->classifyOpenError(m_db.lastError()), m_db.lastError().text());
            const bool ours = checkSchema(mode);
            m_db.close();
            if (!ours)
                return false;
        }
        m_db.setDatabaseName(file);
        m_db.setConnectOptions(kSqliteOptions);
    } else {
        m_db.setHostName(m_settings.pgHost());
        m_db.setPort(m_settings.pgPort());
        m_db.setDatabaseName(m_settings.database);
        m_db.setUserName(m_settings.user);
        m_db.setPassword(m_settings.password);
        m_db.setConnectOptions(QStringLiteral("connect_timeout=10"));
        // numeric money arrives as exact text, not as a double.
        m_db.setNumericalPrecisionPolicy(QSql::HighPrecision);
    }
    if (!m_db.open()) {
        // The driver's text names host and database at most, never the password.
        return failOpen(m_dialect->classifyOpenError(m_db.lastError()), m_db.lastError().text());
    }
    if (!startSession(mode))
        return false;
    ++m_serial;
    // Set-up and upgrade run their own long transactions and end: they are not connected again.
    m_reconnects = mode == OpenMode::Use && m_dialect->canLoseConnection();
    return true;
}

bool Database::startSession(OpenMode mode)
{
    // PostgreSQL: connecting writes nothing, so the check runs on the connection itself.
    if (m_settings.engine == Engine::Postgres && mode != OpenMode::Setup && !checkSchema(mode)) {
        m_db.close();
        return false;
    }
    for (const QString& s : m_dialect->sessionStatements()) {
        QSqlQuery q(m_db);
        if (!q.exec(s)) {
            setError(q.lastError());
            m_db.close();
            return false;
        }
    }
    if (mode == OpenMode::Setup || createWorkTables())
        return true;
    m_db.close();
    return false;
}

bool Database::reconnect()
{
    if (!m_reconnects || m_transactions > 0)
        return isOpen();
    // The same connection object, opened again: whoever holds db() keeps a valid reference.
    dropKeptStatements();
    if (m_db.isOpen())
        m_db.close();
    QElapsedTimer took;
    took.start();
    const bool opened = m_db.open();
    if (!opened)
        setError(m_db.lastError());
    if (!opened || !startSession(OpenMode::Use)) {
        if (m_db.isOpen())
            m_db.close();
        // Refused at once (the server is restarting): the next statement tries again. Waited for the
        // network: not every statement of an action waits as long again.
        if (took.elapsed() >= kSlowConnectMs)
            m_retryAfter.start();
        else
            m_retryAfter.invalidate();
        markLost();
        return false;
    }
    ++m_serial;
    m_retryAfter.invalidate();
    m_lost = false;
    if (m_observer)
        m_observer(true);
    return true;
}

bool Database::ready()
{
    if (!m_reconnects)
        return true;
    if (m_transactions > 0) {
        if (m_db.isOpen())
            return true;
        // The transaction's session is gone; the rest of it must not run on another one.
        setError(QStringLiteral("connection ended inside the transaction"));
        markLost();
        return false;
    }
    if (m_db.isOpen() && m_dialect->connectionAlive(m_db))
        return true;
    if (m_retryAfter.isValid() && m_retryAfter.elapsed() < kRetryPauseMs) {
        setError(QStringLiteral("server not reachable"));
        markLost();
        return false;
    }
    return reconnect();
}

void Database::noteFailure()
{
    // The driver marks a connection whose server went away as closed.
    if (m_reconnects && !m_db.isOpen())
        markLost();
}

void Database::markLost()
{
    if (!m_lastError.startsWith(DatabaseText::ConnectionLost))
        m_lastError = DatabaseText::ConnectionLost + QLatin1Char('\n') + m_lastError;
    if (m_lost)
        return;
    m_lost = true;
    if (m_observer)
        m_observer(false);
}

CommitOutcome Database::commitOutcome(qint64 transactionId)
{
    const QString sql = m_dialect->transactionStatusSql();
    if (sql.isEmpty())
        return CommitOutcome::Unknown;
    bool ok = false;
    const QString status = scalar(Sql(sql, {transactionId}), &ok).toString();
    if (!ok)
        return CommitOutcome::Unknown;
    if (status == QLatin1String("committed"))
        return CommitOutcome::Stored;
    if (status == QLatin1String("aborted"))
        return CommitOutcome::NotStored;
    return CommitOutcome::Unknown; // still running on a session the server has not ended yet
}

bool Database::failOpen(OpenFailure failure, const QString& detail)
{
    m_openFailure = failure;
    const QString reason = describe(failure);
    setError(detail.isEmpty() ? reason : reason.isEmpty() ? detail : reason + QStringLiteral("\n") + detail);
    if (m_db.isOpen())
        m_db.close();
    return false;
}

bool Database::checkSchema(OpenMode mode)
{
    QSqlQuery q(m_db);
    if (!q.prepare(m_dialect->tableExistsSql())) {
        const QSqlError e = q.lastError();
        return failOpen(m_dialect->classifyOpenError(e), e.text());
    }
    q.addBindValue(QStringLiteral("tarvo_schema"));
    if (!q.exec() || !q.next()) {
        const QSqlError e = q.lastError();
        return failOpen(m_dialect->classifyOpenError(e), e.text());
    }
    if (q.value(0).toInt() == 0)
        return failOpen(OpenFailure::NotOurs, m_settings.engine == Engine::Sqlite ? sqliteFile() : m_settings.describe());
    QSqlQuery v(m_db);
    if (!v.exec(QStringLiteral("SELECT MAX(F_Version) FROM tarvo_schema")) || !v.next()) {
        const QSqlError e = v.lastError();
        return failOpen(m_dialect->classifyOpenError(e), e.text());
    }
    const int version = v.value(0).isNull() ? 0 : v.value(0).toInt();
    if (version <= 0)
        return failOpen(OpenFailure::NotOurs, QString());
    if (version > kSchemaVersion)
        return failOpen(OpenFailure::TooNew,
                        QStringLiteral("数据库版本 %1，本程序版本 %2").arg(version).arg(kSchemaVersion));
    if (version < kSchemaVersion && mode == OpenMode::Use)
        return failOpen(OpenFailure::TooOld,
                        QStringLiteral("数据库版本 %1，本程序版本 %2").arg(version).arg(kSchemaVersion));
    return true;
}

QString Database::describe(OpenFailure failure)
{
    switch (failure) {
    case OpenFailure::None: return QString();
    case OpenFailure::Missing: return QStringLiteral("数据库不存在。");
    case OpenFailure::NotADatabase: return QStringLiteral("这不是数据库文件，未做任何更改。");
    case OpenFailure::Damaged: return QStringLiteral("数据库文件已损坏。");
    case OpenFailure::NotOurs: return QStringLiteral("这不是本程序的数据库（没有版本记录），未做任何更改。");
    case OpenFailure::TooNew: return QStringLiteral("数据库版本较新，请升级本程序。");
    case OpenFailure::TooOld: return QStringLiteral("数据库版本较旧，请先运行 VAduvad --upgrade 升级数据库。");
    case OpenFailure::Unreachable: return QStringLiteral("无法连接数据库服务器。");
    case OpenFailure::LoginRefused: return QStringLiteral("数据库服务器拒绝登录：用户名或密码不正确。");
    case OpenFailure::Other: break;
    }
    return QString();
}

bool Database::createWorkTables()
{
    for (const TableDef& t : schemaTables()) {
        if (!t.work)
            continue;
        QSqlQuery q(m_db);
        if (!q.exec(createTableSql(t, *m_dialect))) {
            setError(q.lastError());
            return false;
        }
    }
    return true;
}

void Database::dropKeptStatements()
{
    if (m_kept)
        m_kept->clear();
}

void Database::close()
{
    m_reconnects = false; // closed on purpose: not opened again by a statement
    m_transactions = 0;
    dropKeptStatements();
    m_failedInTransaction.clear();
    if (m_db.isValid() && m_db.isOpen())
        m_db.close();
}

bool Database::isOpen() const
{
    return m_db.isValid() && m_db.isOpen();
}

QVariant Database::bindable(const QVariant& value) const
{
    if (value.typeId() == qMetaTypeId<Money>())
        return m_dialect->moneyValue(value.value<Money>());
    return value;
}

bool Database::acceptsValue(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString) {
        // Read in place: this runs for every value of a million-row import.
        if (!InputCheck::hasNul(*static_cast<const QString*>(value.constData())))
            return true;
        setError(QStringLiteral("文本中含有空字符（NUL），不能保存！"));
        return false;
    }
    if (value.typeId() == qMetaTypeId<Money>() && !value.value<Money>().inRange()) {
        setError(InputCheck::MoneyRangeMessage(QStringLiteral("金额")));
        return false;
    }
    return true;
}

bool Database::prepareAndBind(QSqlQuery& q, const Sql& sql)
{
    for (const QVariant& v : sql.values())
        if (!acceptsValue(v))
            return false;
    if (!q.prepare(sql.text())) {
        setError(q.lastError());
        return false;
    }
    for (const QVariant& v : sql.values())
        q.addBindValue(bindable(v));
    return true;
}

bool Database::runKept(const Sql& sql, int maxRows, const std::function<void(const QVariantList&)>& row,
                       int* changes, bool* handled)
{
    sqlite3* h = sqliteHandle(m_db);
    *handled = h != nullptr;
    if (!h)
        return false;
    QVariantList bound; // alive until the statement is reset: texts are bound without a copy
    bound.reserve(sql.values().size());
    for (const QVariant& v : sql.values()) {
        if (!acceptsValue(v))
            return false;
        bound << bindable(v);
    }
    if (!m_kept)
        m_kept = std::make_unique<KeptStatements>();
    int rc = SQLITE_OK;
    sqlite3_stmt* st = m_kept->take(h, sql.text(), &rc);
    if (!st) {
        setError(sqlitePrepareError(h, rc));
        return false;
    }
    if (sqlite3_bind_parameter_count(st) != int(bound.size())) {
        setError(QSqlError(QStringLiteral("Unable to execute statement"), QStringLiteral("Parameter count mismatch"),
                           QSqlError::StatementError));
        return false;
    }
    for (qsizetype i = 0; i < bound.size() && rc == SQLITE_OK; ++i)
        rc = bindSqlite(st, int(i) + 1, bound.at(i));
    // Every row is read (up to maxRows), then the statement is reset, whatever happened.
    int read = 0;
    const bool readOnly = sqlite3_stmt_readonly(st) != 0;
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            if (maxRows >= 0 && read >= maxRows) {
                if (readOnly)
                    break;
                continue; // a statement that writes runs to its end; its surplus rows are not wanted
            }
            ++read;
            QVariantList values;
            const int columns = sqlite3_column_count(st);
            values.reserve(columns);
            for (int c = 0; c < columns; ++c)
                values << SqliteRows::driverValue(st, c);
            row(values);
        }
    }
    const bool ok = rc == SQLITE_DONE || (maxRows >= 0 && read >= maxRows && rc == SQLITE_ROW);
    if (!ok)
        setError(sqliteError(h, rc == SQLITE_OK ? sqlite3_errcode(h) : rc));
    else if (changes)
        *changes = sqlite3_changes(h);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return ok;
}

bool Database::rows(const Sql& sql, const std::function<void(const QVariantList&)>& row)
{
    clearError();
    if (!ready())
        return false;
    bool handled = false;
    const bool ok = runKept(sql, -1, row, nullptr, &handled);
    if (handled)
        return ok;
    QSqlQuery q;
    if (!query(sql, q, true))
        return false;
    const int columns = q.record().count();
    QVariantList values;
    while (q.next()) {
        values.clear();
        for (int c = 0; c < columns; ++c)
            values << q.value(c);
        row(values);
    }
    if (q.lastError().isValid()) {
        setError(q.lastError());
        noteFailure();
        keepFailed(q);
        return false;
    }
    return true;
}

bool Database::exec(const Sql& sql, int* rowsAffected)
{
    clearError();
    if (!ready())
        return false;
    // A statement with values is one the program runs again (a statement without any may be made
    // up on the spot, or change the schema): compiled once, where the engine allows.
    if (!sql.values().isEmpty()) {
        bool handled = false;
        const bool ok = runKept(sql, 0, [](const QVariantList&) {}, rowsAffected, &handled);
        if (handled) {
            if (!ok && m_lastError.isEmpty())
                setError(QStringLiteral("statement failed"));
            return ok;
        }
    }
    QSqlQuery q(m_db);
    bool ok;
    if (sql.values().isEmpty()) {
        ok = q.exec(sql.text());
    } else {
        ok = prepareAndBind(q, sql) && q.exec();
    }
    if (!ok) {
        if (q.lastError().isValid())
            setError(q.lastError());
        if (m_lastError.isEmpty())
            setError(QStringLiteral("statement failed"));
        noteFailure();
        keepFailed(q);
        return false;
    }
    if (rowsAffected)
        *rowsAffected = q.numRowsAffected();
    return true;
}

bool Database::query(const Sql& sql, QSqlQuery& q, bool forwardOnly)
{
    clearError();
    if (!ready()) {
        q = QSqlQuery();
        return false;
    }
    q = QSqlQuery(m_db);
    q.setForwardOnly(forwardOnly);
    bool ok;
    if (sql.values().isEmpty()) {
        ok = q.exec(sql.text());
    } else {
        ok = prepareAndBind(q, sql) && q.exec();
    }
    if (!ok) {
        if (q.lastError().isValid())
            setError(q.lastError());
        if (m_lastError.isEmpty())
            setError(QStringLiteral("query failed"));
        noteFailure();
        keepFailed(q);
    }
    return ok;
}

void Database::keepFailed(QSqlQuery& q)
{
    if (m_transactions == 0)
        return;
    m_failedInTransaction.push_back(std::move(q));
    q = QSqlQuery(m_db); // the caller's query stays usable, holding no statement
}

void Database::releaseFailed()
{
    if (m_transactions == 0)
        m_failedInTransaction.clear(); // the engine lets their statements go now
}

QVariant Database::scalar(const Sql& sql, bool* ok)
{
    clearError();
    bool handled = false;
    QVariant first;
    const bool kept = runKept(sql, 1, [&first](const QVariantList& row) { first = row.value(0); }, nullptr, &handled);
    if (handled) {
        if (ok)
            *ok = kept;
        return kept ? first : QVariant();
    }
    QSqlQuery q;
    const bool good = query(sql, q);
    if (ok)
        *ok = good;
    if (good && q.next())
        return q.value(0);
    return QVariant();
}

qint64 Database::insertReturningId(const Sql& insert)
{
    Sql s = insert;
    s.add(QStringLiteral(" RETURNING F_ID"));
    bool ok = false;
    const QVariant v = scalar(s, &ok);
    return ok && v.isValid() ? v.toLongLong() : -1;
}

bool Database::insertRows(const QString& table, const QStringList& columns, const QList<QVariantList>& rows)
{
    Q_ASSERT(Sql::isIdentifier(table));
    if (rows.isEmpty())
        return true;
    clearError();
    if (!ready())
        return false;
    for (const QVariantList& row : rows)
        for (const QVariant& v : row)
            if (!acceptsValue(v))
                return false;
    const QString head = QStringLiteral("insert into ") + table + QStringLiteral("(") + columns.join(u',') +
                         QStringLiteral(") values ");
    QString tuple = QStringLiteral("(?");
    for (qsizetype c = 1; c < columns.size(); ++c)
        tuple += QStringLiteral(",?");
    tuple += u')';
    const int perInsert = m_dialect->rowsPerInsert(int(columns.size()));
    if (sqlite3* h = perInsert <= 1 ? sqliteHandle(m_db) : nullptr) {
        // Bound through the engine itself: with thousands of rows (an import) the driver's
        // bookkeeping per bound value cost more than the insert. Runs of rows go several to a
        // statement: on a table with triggers (the sales lines) each statement keeps a journal of
        // its own, into which every page it touches is copied, and a statement per row copied them
        // for every row. Both statements are kept for the next call (the save of the next document).
        const qsizetype width = columns.size();
        const qsizetype most = qMax<qsizetype>(
            1, qMin<qsizetype>(kSqliteRowsPerStatement, sqlite3_limit(h, SQLITE_LIMIT_VARIABLE_NUMBER, -1) / width));
        if (!m_kept)
            m_kept = std::make_unique<KeptStatements>();
        QString many = head;
        for (qsizetype i = 0; i < most; ++i) {
            if (i)
                many += u',';
            many += tuple;
        }
        for (qsizetype from = 0; from < rows.size();) {
            const qsizetype n = rows.size() - from >= most ? most : 1;
            int rc = SQLITE_OK;
            sqlite3_stmt* st = m_kept->take(h, n == most ? many : head + tuple, &rc);
            if (!st) {
                setError(sqlitePrepareError(h, rc));
                return false;
            }
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
            for (qsizetype r = 0; rc == SQLITE_OK && r < n; ++r) {
                const QVariantList& row = rows.at(from + r);
                for (qsizetype c = 0; c < row.size() && c < width; ++c) {
                    const QVariant& v = row.at(c);
                    const int at = int(r * width + c) + 1;
                    // Money goes as SQLite keeps it, a double: copied when bound.
                    rc = v.typeId() == qMetaTypeId<Money>() ? bindSqlite(st, at, bindable(v)) : bindSqlite(st, at, v);
                    if (rc != SQLITE_OK)
                        break;
                }
            }
            if (rc == SQLITE_OK)
                rc = sqlite3_step(st);
            if (rc != SQLITE_DONE)
                setError(sqliteError(h, rc));
            // Let go of the bound values now (a kept statement would hold them until its next use).
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
            if (rc != SQLITE_DONE)
                return false;
            from += n;
        }
        return true;
    }
    if (perInsert <= 1) {
        QSqlQuery q(m_db);
        if (!q.prepare(head + tuple)) {
            setError(q.lastError());
            noteFailure();
            keepFailed(q);
            return false;
        }
        for (const QVariantList& row : rows) {
            for (qsizetype c = 0; c < row.size(); ++c)
                q.bindValue(int(c), bindable(row.at(c)));
            if (!q.exec()) {
                setError(q.lastError());
                noteFailure();
                keepFailed(q);
                return false;
            }
        }
        return true;
    }
    for (qsizetype from = 0; from < rows.size(); from += perInsert) {
        const qsizetype n = qMin<qsizetype>(perInsert, rows.size() - from);
        QString text = head;
        text.reserve(head.size() + n * (tuple.size() + 1));
        for (qsizetype i = 0; i < n; ++i) {
            if (i)
                text += u',';
            text += tuple;
        }
        QSqlQuery q(m_db);
        if (!q.prepare(text)) {
            setError(q.lastError());
            noteFailure();
            keepFailed(q);
            return false;
        }
        for (qsizetype i = 0; i < n; ++i)
            for (const QVariant& v : rows.at(from + i))
                q.addBindValue(bindable(v));
        if (!q.exec()) {
            setError(q.lastError());
            noteFailure();
            keepFailed(q);
            return false;
        }
    }
    return true;
}

bool Database::beginTransaction()
{
    m_unconfirmed.reset();
    if (!exec(Sql(m_dialect->beginTransactionSql())))
        return false;
    ++m_transactions;
    return true;
}

Transaction::Transaction(Database& db) : m_db(db)
{
    m_db.clearError();
    m_started = m_db.beginTransaction();
}

Transaction::~Transaction()
{
    rollback();
}

bool Transaction::commit()
{
    if (!m_started || m_done)
        return false;
    // The id, for the case that the answer to the commit is lost (a failure here is left to the
    // commit to report, unless the connection has ended: then nothing was committed).
    QVariant id;
    if (const QString idSql = m_db.dialect().transactionIdSql(); !idSql.isEmpty() && m_db.m_reconnects) {
        bool ok = false;
        id = m_db.scalar(Sql(idSql), &ok);
        if (!ok && m_db.connectionLost()) {
            rollback();
            return false;
        }
    }
    if (m_db.db().commit()) {
        m_done = true;
        m_db.endTransaction();
        m_db.releaseFailed();
        return true;
    }
    if (m_db.m_reconnects && !m_db.db().isOpen()) {
        m_done = true;
        m_db.endTransaction();
        m_db.releaseFailed();
        m_db.setError(m_db.db().lastError());
        m_db.markLost();
        const QString lost = m_db.lastError();
        if (id.isNull() || !id.isValid())
            return false; // nothing written, nothing to lose
        switch (m_db.commitOutcome(id.toLongLong())) {
        case CommitOutcome::Stored:
            m_db.clearError();
            return true;
        case CommitOutcome::NotStored:
            break;
        case CommitOutcome::Unknown:
            m_db.m_unconfirmed = id.toLongLong();
            break;
        }
        m_db.setError(lost);
        return false;
    }
    // A failed COMMIT (SQLite busy, a deferred constraint) leaves the transaction open: end it here,
    // or every later BEGIN on this connection fails. The commit's reason is what the caller reports.
    const QString reason = m_db.db().lastError().text();
    rollback();
    m_db.setError(reason.isEmpty() ? QStringLiteral("commit failed") : reason);
    return false;
}

void Transaction::rollback()
{
    if (m_started && !m_done) {
        m_done = true;
        m_db.endTransaction();
        // A session that has ended took its transaction with it: nothing to end (and a statement on
        // the closed connection would only warn).
        if (m_db.m_reconnects && !m_db.db().isOpen()) {
            m_db.releaseFailed();
            return;
        }
        if (!m_db.db().rollback()) {
            // QSqlDatabase::rollback refuses when the driver thinks no transaction is open (after a
            // failed commit QSQLITE may); the statement itself still ends one that is.
            QSqlQuery q(m_db.db());
            q.exec(QStringLiteral("ROLLBACK"));
        }
        m_db.releaseFailed();
    }
}
