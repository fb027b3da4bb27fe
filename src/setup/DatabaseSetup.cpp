#include "DatabaseSetup.h"

#include "Database.h"
#include "Dialect.h"
#include "DerivedTables.h"
#include "FileModes.h"
#include "NameInitials.h"
#include "Passwords.h"
#include "Schema.h"

#include <QDir>
#include <QFile>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QLockFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QUuid>

namespace DatabaseSetup {

namespace {

// Identifier quoting for the one statement that cannot take a bound value: CREATE/DROP DATABASE.
QString quoteIdent(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// A connection to the server's maintenance database, for creating and dropping databases.
class AdminConnection
{
public:
    explicit AdminConnection(const ConnectionSettings& s)
        : m_name(QStringLiteral("tarvo-admin-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        db.setHostName(s.pgHost());
        db.setPort(s.pgPort());
        db.setUserName(s.user);
        db.setPassword(s.password);
        db.setDatabaseName(QStringLiteral("postgres"));
        db.setConnectOptions(QStringLiteral("connect_timeout=10"));
        m_ok = db.open();
        if (!m_ok)
            m_error = db.lastError().text();
    }
    ~AdminConnection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
    bool m_ok = false;
    QString m_error;
};

bool execAll(Database& db, const QStringList& statements, QString* error)
{
    for (const QString& s : statements) {
        if (s.isEmpty())
            continue;
        if (!db.exec(Sql(s))) {
            if (error) *error = db.lastError() + QStringLiteral("\n") + s;
            return false;
        }
    }
    return true;
}

} // namespace

QString defaultBackupPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Tarvo/backup"));
}

QList<QPair<QString, QString>> permissionCodes()
{
    return {
        {"101", "公司信息资料"}, {"102", "更改用户密码"}, {"103", "角色权限管理"}, {"104", "数据备份恢复"},
        {"105", "系统数据清理"}, {"106", "导入货品资料"}, {"107", "导入客户资料"}, {"108", "压缩修复数据库"},
        {"109", "连接网络数据库"}, {"201", "员工档案管理"}, {"202", "客户档案管理"}, {"203", "货品资料管理"},
        {"204", "选项..."}, {"205", "货品类别设置"}, {"301", "销售订单管理"}, {"302", "销售出货管理"},
        {"303", "销售退货管理"}, {"304", "客户预付管理"}, {"305", "销售收款管理"}, {"306", "销售订单查询"},
        {"307", "销售单据查询"}, {"308", "销售收款查询"}, {"401", "销售订单执行汇总"}, {"402", "销售订单执行明细"},
        {"403", "销售出货汇总统计"}, {"404", "销售出货明细统计"}, {"405", "应收帐款发生汇总"},
        {"406", "应收帐款发生明细"}, {"407", "客户购货汇总统计"}, {"408", "客户购货明细统计"},
        {"409", "销售人员销货汇总"}, {"410", "销售人员销货明细"}, {"501", "月旬日销售分析"},
        {"502", "时间段销售分析"},
    };
}

namespace {

struct Map { const char* table; const char* field; const char* name; const char* header; };
// The credit limit as an import target that reads no worksheet column until one is chosen: a sheet
// without such a column imports as before.
constexpr Map creditLimitMapping = {"t_client", "F_CreditLimit", "信用额度", ""};

// The rows a new database needs, without a transaction of its own.
bool writeInitialRows(Database& db, QString* error)
{
    auto run = [&](const Sql& s) {
        if (db.exec(s))
            return true;
        if (error) *error = db.lastError();
        return false;
    };
    if (!run(Sql(QStringLiteral("INSERT INTO sysInfo (F_Code, F_Name, F_Manager, F_Phone, F_HandPhone, F_Homepage, "
                                "F_Email, F_Enroler, F_Mem, F_BakPath, F_iAmount, F_iPrice, F_iTotal, F_b3, F_b4) "
                                "VALUES ('', '', '', '', '', '', '', '', '', ?, 2, 2, 2, 0, 0)"),
                 {defaultBackupPath()})))
        return false;
    const QString emptyPass = SavePass(QString());
    if (emptyPass.isEmpty()) {
        if (error) *error = QStringLiteral("password hashing failed");
        return false;
    }
    if (!run(Sql(QStringLiteral("INSERT INTO OperList (F_Code, F_Name, F_PassWord, F_PartCode, F_Mem, F_Flag, F_new, "
                                "F_edit, F_del, F_check, F_set) VALUES ('000', ?, ?, '', ?, 0, 1, 1, 1, 1, 1)"),
                 {QStringLiteral("系统管理员"), emptyPass, QStringLiteral("系统超级用户")})))
        return false;
    for (const auto& [code, name] : permissionCodes())
        if (!run(Sql(QStringLiteral("INSERT INTO Limits (F_Code, F_Name, F_Flag) VALUES (?, ?, 1)"), {code, name})))
            return false;

    // Import mappings: the worksheet headers are those of sample1.xls (goods) and sample2.xls (clients).
    static const Map maps[] = {
        {"t_goods", "F_Code", "货品编码", "货品编码"},     {"t_goods", "F_Name", "货品名称", "货品名称"},
        {"t_goods", "F_Type", "货品类型", "货品类型"},     {"t_goods", "F_Spec", "商品规格", "商品规格"},
        {"t_goods", "F_Unit", "计量单位", "计量单位"},     {"t_goods", "F_BarCode", "货品条码", "货品条码"},
        {"t_goods", "F_EnterPrice", "参考售价", "参考售价"}, {"t_goods", "F_SalePrice", "销售单价", "销售单价"},
        {"t_goods", "F_Depot", "默认仓库", "默认仓库"},    {"t_goods", "F_Mem", "备注", "备注"},
        {"t_client", "F_Code", "单位编码", "单位编码"},    {"t_client", "F_Name", "单位名称", "单位名称"},
        {"t_client", "F_Type", "单位类型", "单位类型"},    {"t_client", "F_LinkMan", "联系人", "联系人"},
        {"t_client", "F_Phone", "单位电话", "单位电话"},   {"t_client", "F_handPhone", "手机", "手机"},
        {"t_client", "F_fax", "传真", "传真"},             {"t_client", "F_Postcode", "邮编", "邮编"},
        {"t_client", "F_Address", "单位地址", "单位地址"}, {"t_client", "F_BegPrice", "期初金额", "期初金额"},
        {"t_client", "F_bank", "开户银行", "开户银行"},    {"t_client", "F_account", "银行帐号", "银行帐号"},
        {"t_client", "F_ratecode", "税号", "税号"},        {"t_client", "F_homepage", "公司主页", "公司主页"},
        {"t_client", "F_Email", "电子邮箱", "电子邮箱"},   {"t_client", "F_Enrol", "法人", "法人"},
        {"t_client", "F_Mem", "备注信息", "备注信息"},    creditLimitMapping,
    };
    for (const Map& m : maps)
        if (!run(Sql(QStringLiteral("INSERT INTO cfg_import (F_tablename, S_Field, F_FieldName, F_Field, F_iFlag) "
                                    "VALUES (?, ?, ?, ?, 1)"),
                     {m.table, m.field, m.name, m.header})))
            return false;

    // Starter code lists. The accounts kind is stored as "Account"; readers ask for 'account'.
    struct Code { const char* type; const char* name; };
    static const Code codes[] = {
        {"goodunit", "个"}, {"goodunit", "件"}, {"goodunit", "箱"}, {"goodunit", "台"}, {"goodunit", "套"},
        {"goodunit", "包"}, {"goodunit", "千克"}, {"goodunit", "米"},
        {"depot", "销售一部"}, {"depot", "销售二部"}, {"depot", "门市部"},
        {"clttype", "批发商"}, {"clttype", "零售商"}, {"clttype", "代理商"}, {"clttype", "终端客户"},
        {"empduty", "总经理"}, {"empduty", "销售经理"}, {"empduty", "业务员"}, {"empduty", "会计"},
        {"empduty", "出纳"}, {"empduty", "仓管员"},
        {"paymode", "现金"}, {"paymode", "转帐支票"}, {"paymode", "银行汇款"}, {"paymode", "承兑汇票"},
        {"Account", "工商银行基本户"}, {"Account", "建设银行一般户"}, {"Account", "现金"},
        {"kptype", "增值税专用发票"}, {"kptype", "普通发票"}, {"kptype", "收据"},
    };
    for (const Code& c : codes)
        if (!run(Sql(QStringLiteral("INSERT INTO t_code (F_name, F_type) VALUES (?, ?)"), {c.name, c.type})))
            return false;

    return true;
}

} // namespace

bool databaseExists(const ConnectionSettings& s, const QString& baseDir, bool* exists, QString* error)
{
    if (s.engine == Engine::Sqlite) {
        *exists = QFileInfo::exists(s.sqliteFile(baseDir));
        return true;
    }
    AdminConnection admin(s);
    if (!admin.ok()) {
        if (error) *error = admin.error();
        return false;
    }
    QSqlQuery q(admin.db());
    q.prepare(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"));
    q.addBindValue(s.database);
    if (!q.exec()) {
        if (error) *error = q.lastError().text();
        return false;
    }
    *exists = q.next();
    return true;
}

namespace {

// True when the database holds no relation outside the system schemas: what a set-up killed before
// its one transaction committed leaves behind.
bool pgDatabaseEmpty(const ConnectionSettings& s, bool* empty, QString* error)
{
    const QString name = QStringLiteral("tarvo-probe-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(s.pgHost());
        db.setPort(s.pgPort());
        db.setUserName(s.user);
        db.setPassword(s.password);
        db.setDatabaseName(s.database);
        db.setConnectOptions(QStringLiteral("connect_timeout=10"));
        if (!db.open()) {
            if (error) *error = db.lastError().text();
        } else {
            QSqlQuery q(db);
            ok = q.exec(QStringLiteral("SELECT COUNT(*) FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n "
                                       "ON n.oid = c.relnamespace WHERE c.relkind IN ('r', 'p', 'v', 'm', 'f') "
                                       "AND n.nspname NOT IN ('pg_catalog', 'information_schema') "
                                       "AND n.nspname NOT LIKE 'pg\\_%'")) &&
                 q.next();
            if (ok)
                *empty = q.value(0).toLongLong() == 0;
            else if (error)
                *error = q.lastError().text();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

bool removeSqliteFiles(const QString& file, QString* error)
{
    for (const QString& f : {file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm")})
        if (QFileInfo::exists(f) && !QFile::remove(f)) {
            if (error) *error = QStringLiteral("无法删除原数据库文件：") + f;
            return false;
        }
    return true;
}

// "<name>.setup-<12 hex digits>.<suffix>": the temporary name a build of target works under.
QString buildPattern(const QFileInfo& target)
{
    const QString suffix = target.suffix().isEmpty() ? QStringLiteral("db") : target.suffix();
    return QStringLiteral("^%1\\.setup-[0-9a-f]{12}\\.%2")
        .arg(QRegularExpression::escape(target.completeBaseName()), QRegularExpression::escape(suffix));
}

// Removes what set-ups of this target killed before their end left behind: their file with its
// -wal, -shm and lock. A file whose lock a running set-up holds is left alone.
void removeStaleBuilds(const QFileInfo& target)
{
    const QDir dir(target.absolutePath());
    const QRegularExpression file(buildPattern(target) + QLatin1Char('$'));
    for (const QString& name : dir.entryList({target.completeBaseName() + QStringLiteral(".setup-*")}, QDir::Files)) {
        if (!file.match(name).hasMatch())
            continue;
        const QString path = dir.filePath(name);
        QLockFile lock(path + QStringLiteral(".lock"));
        lock.setStaleLockTime(0); // a long set-up's lock is not stale by age, only when its process is gone
        if (!lock.tryLock(0)) // a live set-up holds it (a dead one's lock is taken over)
            continue;
        removeSqliteFiles(path, nullptr);
        QFile::remove(path + QStringLiteral("-journal"));
        lock.unlock(); // removes the lock file
    }
}

} // namespace

bool beginBuild(const ConnectionSettings& s, const QString& baseDir, bool replace, Build* build, QString* error,
                const QString& owner)
{
    *build = Build();
    build->target = s;
    build->work = s;
    build->baseDir = baseDir;
    if (s.database.trimmed().isEmpty()) {
        if (error) *error = QStringLiteral("数据库名称不能为空！");
        return false;
    }
    bool exists = false;
    if (!databaseExists(s, baseDir, &exists, error))
        return false;
    if (s.engine == Engine::Sqlite) {
        if (exists && !replace) {
            if (error) *error = QStringLiteral("数据库“%1”已经存在，未做任何更改。要重新建立请选择替换。").arg(s.database);
            return false;
        }
        // Built under a temporary name in the same folder (so the rename at the end stays on one
        // file system) and renamed when complete: the target name never holds half a database.
        const QFileInfo target(s.sqliteFile(baseDir));
        if (!QDir().mkpath(target.absolutePath())) {
            if (error) *error = QStringLiteral("无法建立目录：") + target.absolutePath();
            return false;
        }
        removeStaleBuilds(target);
        const QString tmp = QStringLiteral("%1.setup-%2.%3")
                                .arg(target.completeBaseName(),
                                     QUuid::createUuid().toString(QUuid::Id128).left(12),
                                     target.suffix().isEmpty() ? QStringLiteral("db") : target.suffix());
        build->work.database = QDir(target.absolutePath()).filePath(tmp);
        build->lock = std::make_shared<QLockFile>(build->work.database + QStringLiteral(".lock"));
        if (!build->lock->tryLock(0)) {
            if (error) *error = QStringLiteral("无法建立临时文件：") + build->work.database;
            return false;
        }
        // The database holds every business row and the password hashes: readable by its owner
        // only. SQLite gives its -wal and -shm the same mode.
        if (!FileModes::createPrivate(build->work.database, error))
            return false;
        build->created = true;
        return true;
    }
    // An empty database is what a set-up killed before its transaction committed leaves (or one
    // made ready by the server's administrator): it is filled, not refused.
    const auto takeEmpty = [&]() {
        bool empty = false;
        if (!pgDatabaseEmpty(s, &empty, error))
            return false;
        if (!empty) {
            if (error) *error = QStringLiteral("数据库“%1”已经存在，未做任何更改。要重新建立请选择替换。").arg(s.database);
            return false;
        }
        if (!owner.isEmpty()) {
            AdminConnection admin(s);
            QSqlQuery q(admin.db());
            if (!admin.ok() || !q.exec(QStringLiteral("ALTER DATABASE %1 OWNER TO %2").arg(quoteIdent(s.database), quoteIdent(owner)))) {
                if (error) *error = admin.ok() ? q.lastError().text() : admin.error();
                return false;
            }
        }
        return true;
    };
    if (exists && !replace)
        return takeEmpty();
    AdminConnection admin(s);
    if (!admin.ok()) {
        if (error) *error = admin.error();
        return false;
    }
    QSqlQuery q(admin.db());
    if (exists && !q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quoteIdent(s.database)))) {
        if (error) *error = q.lastError().text();
        return false;
    }
    if (!q.exec(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0%2")
                    .arg(quoteIdent(s.database), owner.isEmpty() ? QString() : QStringLiteral(" OWNER ") + quoteIdent(owner)))) {
        // The server of a set-up killed during its CREATE DATABASE finishes that statement after
        // the client is gone: the name can appear between the look above and ours. What it made
        // is empty and taken like any empty leftover.
        if (!replace && q.lastError().nativeErrorCode() == QLatin1String("42P04")) // duplicate_database
            return takeEmpty();
        if (error) *error = q.lastError().text();
        return false;
    }
    build->created = true;
    return true;
}

bool finishBuild(const Build& build, bool replace, QString* error)
{
    if (build.target.engine != Engine::Sqlite)
        return true;
    const QString file = build.target.sqliteFile(build.baseDir);
    const QString tmp = build.work.sqliteFile(build.baseDir);
    // The last connection closed has checkpointed the WAL into the file and removed it.
    if (QFileInfo::exists(tmp + QStringLiteral("-wal"))) {
        if (error) *error = QStringLiteral("新数据库仍在使用中：") + tmp;
        return false;
    }
    bool exists = QFileInfo::exists(file);
    if (exists && !replace) {
        if (error) *error = QStringLiteral("数据库“%1”已经存在，未做任何更改。要重新建立请选择替换。").arg(build.target.database);
        return false;
    }
    if (exists)
        FileModes::takeModeOf(tmp, file); // a database replaced keeps the mode its owner gave it
    if (exists && !removeSqliteFiles(file, error))
        return false;
    QFile::remove(tmp + QStringLiteral("-shm"));
    if (!QFile::rename(tmp, file)) {
        if (error) *error = QStringLiteral("无法将新数据库改名为：") + file;
        return false;
    }
    if (build.lock)
        build.lock->unlock();
    return true;
}

void abandonBuild(const Build& build)
{
    if (!build.created)
        return;
    if (build.target.engine == Engine::Sqlite) {
        removeSqliteFiles(build.work.sqliteFile(build.baseDir), nullptr);
        if (build.lock)
            build.lock->unlock();
        return;
    }
    AdminConnection admin(build.target);
    if (admin.ok()) {
        QSqlQuery q(admin.db());
        q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quoteIdent(build.target.database)));
    }
}

bool createSchema(Database& db, QString* error)
{
    const Dialect& d = db.dialect();
    // Everything in one transaction (PostgreSQL creates extensions and tables transactionally too):
    // killed at any moment, the database either claims its version and is complete, operator "000"
    // included, or holds nothing of ours.
    Transaction t(db);
    if (!t.started()) {
        if (error) *error = db.lastError();
        return false;
    }
    if (!execAll(db, schemaStatements(d), error) || !writeInitialRows(db, error))
        return false;
    if (!db.exec(Sql(QStringLiteral("INSERT INTO tarvo_schema (F_Version) VALUES (?)"), {kSchemaVersion}))) {
        if (error) *error = db.lastError();
        return false;
    }
    if (!t.commit()) {
        if (error) *error = db.db().lastError().text();
        return false;
    }
    // The work tables need the engine's text type, which exists only now on PostgreSQL.
    if (!db.createWorkTables()) {
        if (error) *error = db.lastError();
        return false;
    }
    return true;
}

bool insertInitialRows(Database& db, QString* error)
{
    Transaction t(db);
    if (!t.started()) {
        if (error) *error = db.lastError();
        return false;
    }
    if (!writeInitialRows(db, error))
        return false;
    if (!t.commit()) {
        if (error) *error = db.db().lastError().text();
        return false;
    }
    return true;
}

bool install(const ConnectionSettings& s, const QString& baseDir, bool replace, QString* error)
{
    Build build;
    if (!beginBuild(s, baseDir, replace, &build, error))
        return false;
    bool ok = false;
    {
        Database db(build.work, baseDir,
                    QStringLiteral("tarvo-setup-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
        ok = db.open(Database::OpenMode::Setup);
        if (!ok && error)
            *error = db.lastError();
        ok = ok && createSchema(db, error);
    }
    if (ok && finishBuild(build, replace, error))
        return true;
    abandonBuild(build);
    return false;
}

namespace {

// PBKDF2-HMAC-SHA-256, one block: SCRAM's SaltedPassword.
QByteArray saltedPassword(const QByteArray& password, const QByteArray& salt, int iterations)
{
    QByteArray u = QMessageAuthenticationCode::hash(salt + QByteArray::fromHex("00000001"), password,
                                                    QCryptographicHash::Sha256);
    QByteArray result = u;
    for (int i = 1; i < iterations; ++i) {
        u = QMessageAuthenticationCode::hash(u, password, QCryptographicHash::Sha256);
        for (qsizetype k = 0; k < result.size(); ++k)
            result[k] = char(result[k] ^ u[k]);
    }
    return result;
}

// The form the server stores a password in ("SCRAM-SHA-256$<iterations>:<salt>$<StoredKey>:<ServerKey>").
QString scramVerifier(const QString& password)
{
    QByteArray salt(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), salt.size() / 4);
    constexpr int kIterations = 4096;
    const QByteArray salted = saltedPassword(password.toUtf8(), salt, kIterations);
    const QByteArray clientKey = QMessageAuthenticationCode::hash("Client Key", salted, QCryptographicHash::Sha256);
    const QByteArray storedKey = QCryptographicHash::hash(clientKey, QCryptographicHash::Sha256);
    const QByteArray serverKey = QMessageAuthenticationCode::hash("Server Key", salted, QCryptographicHash::Sha256);
    return QStringLiteral("SCRAM-SHA-256$%1:%2$%3:%4")
        .arg(kIterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(storedKey.toBase64()),
             QString::fromLatin1(serverKey.toBase64()));
}

} // namespace

bool isSuperuser(const ConnectionSettings& s, bool* superuser, QString* error)
{
    AdminConnection admin(s);
    QSqlQuery q(admin.db());
    if (!admin.ok() || !q.exec(QStringLiteral("SELECT rolsuper FROM pg_roles WHERE rolname = current_user")) || !q.next()) {
        if (error) *error = admin.ok() ? q.lastError().text() : admin.error();
        return false;
    }
    *superuser = q.value(0).toBool();
    return true;
}

QString newRolePassword()
{
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789";
    QString p;
    for (int i = 0; i < 24; ++i)
        p += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet) - 1)]);
    return p;
}

bool ensureProgramRole(const ConnectionSettings& s, QString* role, const QString& password, QString* error)
{
    QString name = QStringLiteral("tarvo_");
    for (const QChar c : s.database.toLower())
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c.isDigit() || c == QLatin1Char('_'))
            name += c;
    name = name.left(63);
    AdminConnection admin(s);
    if (!admin.ok()) {
        if (error) *error = admin.error();
        return false;
    }
    QSqlQuery q(admin.db());
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM pg_roles WHERE rolname = ?"));
    q.addBindValue(name);
    if (!q.exec() || !q.next()) {
        if (error) *error = q.lastError().text();
        return false;
    }
    // The verifier is made here from letters, digits and "$:+/=": nothing of it needs quoting.
    const QString rights = QStringLiteral(" LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION NOBYPASSRLS PASSWORD '%1'")
                               .arg(scramVerifier(password));
    const QString statement = (q.value(0).toInt() > 0 ? QStringLiteral("ALTER ROLE ") : QStringLiteral("CREATE ROLE ")) +
                              quoteIdent(name) + rights;
    if (!q.exec(statement)) {
        if (error) *error = q.lastError().text();
        return false;
    }
    *role = name;
    return true;
}

bool actAsOwner(Database& db, QString* error)
{
    if (db.engine() != Engine::Postgres)
        return true;
    QSqlQuery q;
    if (!db.query(Sql(QStringLiteral("SELECT r.rolsuper, pg_get_userbyid(d.datdba), d.datdba = r.oid FROM pg_roles r, pg_database d "
                                     "WHERE r.rolname = current_user AND d.datname = current_database()")),
                  q) ||
        !q.next()) {
        if (error) *error = db.lastError();
        return false;
    }
    if (!q.value(0).toBool() || q.value(2).toBool())
        return true;
    if (!db.exec(Sql(QStringLiteral("SET ROLE ") + quoteIdent(q.value(1).toString())))) {
        if (error) *error = db.lastError();
        return false;
    }
    return true;
}

int schemaVersion(Database& db)
{
    bool ok = false;
    const QVariant v = db.scalar(Sql(QStringLiteral("SELECT MAX(F_Version) FROM tarvo_schema")), &ok);
    return ok && !v.isNull() ? v.toInt() : 0;
}

namespace {

// One step, without a transaction of its own: the check, the objects of the version, the fill and
// the version row.
bool applyStep(Database& db, int version, QString* why)
{
    const Migration* m = nullptr;
    for (const Migration& candidate : migrations())
        if (candidate.version == version)
            m = &candidate;
    auto fail = [&](const QString& reason) {
        if (why) *why = QStringLiteral("升级到版本 %1 失败：%2").arg(version).arg(reason.isEmpty() ? db.lastError() : reason);
        return false;
    };
    QString reason;
    if (m && m->check && !m->check(db, &reason))
        return fail(reason);
    const auto hasColumn = [&db](const QString& table, const QString& column) {
        return db.db().record(table).contains(column);
    };
    for (const QString& statement : introducedStatements(db.dialect(), version, hasColumn))
        if (!db.exec(Sql(statement)))
            return fail(QString());
    if (m && m->fill && !m->fill(db, &reason))
        return fail(reason);
    if (!db.exec(Sql(QStringLiteral("INSERT INTO tarvo_schema (F_Version) VALUES (?)"), {version})))
        return fail(QString());
    return true;
}

} // namespace

bool upgrade(Database& db, QString* error)
{
    const int from = schemaVersion(db);
    if (from == 0) {
        if (error) *error = QStringLiteral("这不是Tarvo数据库（没有版本记录），无法升级。");
        return false;
    }
    if (from > kSchemaVersion) {
        if (error) *error = QStringLiteral("数据库版本 %1 比本程序 (%2) 新，请升级程序。").arg(from).arg(kSchemaVersion);
        return false;
    }
    // Each step in a transaction of its own. The derived tables are made again from their sources,
    // with the triggers that keep them marked made anew, once the sources have every column of the
    // current version: in the last step's transaction, or on a database at the current version in
    // a transaction of their own (totals that another program or a hand left wrong are made right).
    for (int version = from + 1; version <= kSchemaVersion; ++version) {
        Transaction t(db);
        if (!t.started()) {
            if (error) *error = db.lastError();
            return false;
        }
        if (!applyStep(db, version, error))
            return false;
        if (version == kSchemaVersion && !restartDerivedMarks(db, error))
            return false;
        if (!t.commit()) {
            if (error) *error = QStringLiteral("升级到版本 %1 失败：%2").arg(version).arg(db.lastError());
            return false;
        }
    }
    if (from < kSchemaVersion)
        return true;
    Transaction t(db);
    if (!t.started() || !restartDerivedMarks(db, error) || !t.commit()) {
        if (error && error->isEmpty()) *error = db.lastError();
        return false;
    }
    return true;
}

bool migrate(Database& db, int fromVersion, QString* why)
{
    for (int version = fromVersion + 1; version <= kSchemaVersion; ++version)
        if (!applyStep(db, version, why))
            return false;
    return true;
}

namespace {

// Version 2: the codes of categories (within a kind), goods, clients, employees, operators and
// roles become unique (the catalogue's unique indexes of version 2). Duplicates already stored are
// listed and nothing is changed: which of two rows keeps the code is the operator's decision, not
// the upgrade's.
bool noDuplicateMasterCodes(Database& db, QString* why)
{
    static const QHash<QString, const char*> captions = {
        {"ux_treecode_code", "货品类别"}, {"ux_goods_code", "货品"},      {"ux_client_code", "客户"},
        {"ux_employee_code", "员工"},     {"ux_operlist_code", "操作员"}, {"ux_partlist_code", "角色"},
    };
    QStringList found;
    for (const IndexDef& i : schemaIndexes()) {
        if (i.since != 2 || !i.unique)
            continue;
        // Grouped by the columns themselves, so case-insensitively as the index will compare them.
        QSqlQuery q;
        if (!db.query(Sql(QStringLiteral("SELECT %1, COUNT(*) FROM %2 WHERE %3 GROUP BY %1 HAVING COUNT(*) > 1 "
                                         "ORDER BY %1")
                              .arg(QLatin1String(i.columns), QLatin1String(i.table),
                                   QLatin1String(i.where ? i.where : "1 = 1"))),
                      q)) {
            if (why) *why = db.lastError();
            return false;
        }
        const int codeColumn = q.record().count() - 2; // the code is the last of the key columns
        const QString caption = QString::fromUtf8(captions.value(QString::fromLatin1(i.name), i.table));
        while (q.next())
            found << QStringLiteral("%1 “%2” × %3")
                         .arg(caption, q.value(codeColumn).toString())
                         .arg(q.value(codeColumn + 1).toLongLong());
    }
    if (!found.isEmpty()) {
        if (why)
            *why = QStringLiteral("以下编码重复，请先修改或删除重复的记录后再升级（数据库未做任何更改）：\n") +
                   found.join(QLatin1Char('\n'));
        return false;
    }
    return true;
}

// The pinyin initials of the names there are (the columns and their indexes come with the version;
// the strings of every reading come with a later one).
bool fillNameInitials(Database& db, QString* why)
{
    for (const QString& table : NameInitials::Tables())
        if (!NameInitials::FillMissingFirst(db, table, why)) {
            if (why->isEmpty()) *why = db.lastError();
            return false;
        }
    return true;
}

// The barcode index as the catalogue defines it now (over the goods that have a barcode).
bool barCodesOnly(Database& db, QString* why)
{
    for (const IndexDef& i : schemaIndexes()) {
        if (QLatin1String(i.name) != QLatin1String("ix_goods_barcode"))
            continue;
        if (!db.exec(Sql(QStringLiteral("DROP INDEX IF EXISTS ix_goods_barcode"))) || !db.exec(Sql(createIndexSql(i)))) {
            *why = db.lastError();
            return false;
        }
    }
    return true;
}

// The import target of the client's credit limit (NULL: none), unmapped; the column comes with the
// version.
bool creditLimitTarget(Database& db, QString* why)
{
    const Map& m = creditLimitMapping;
    bool ok = false;
    const int present = db.scalar(Sql(QStringLiteral("SELECT COUNT(*) FROM cfg_import WHERE F_tablename = ? AND S_Field = ?"),
                                      {m.table, m.field}),
                                  &ok)
                            .toInt();
    if (ok && present == 0)
        ok = db.exec(Sql(QStringLiteral("INSERT INTO cfg_import (F_tablename, S_Field, F_FieldName, F_Field, F_iFlag) "
                                        "VALUES (?, ?, ?, ?, 1)"),
                         {m.table, m.field, m.name, m.header}));
    if (!ok)
        *why = db.lastError();
    return ok;
}

} // namespace

const QList<Migration>& migrations()
{
    // Migration n moves a database of version n-1 to n; the last one's number is kSchemaVersion.
    // A new database gets the whole current schema from the catalogue and needs none of them.
    static const QList<Migration> list = {
        {2, noDuplicateMasterCodes},
        // 3: the engine's indexes for the list searches (PostgreSQL: the lower-cased code for prefix
        //    searches, code and F_ID for the list order).
        {3},
        // 4: the receivables' covering indexes on the headers' client.
        {4},
        // 5: the engine's indexes the report pages read in (PostgreSQL: the document and line codes
        //    with nulls first).
        {5},
        // The pinyin initials of goods, client and employee names, filled for the rows there are, with
        // the index of their prefix search.
        {kNameInitialsVersion, nullptr, fillNameInitials},
        // The client's credit limit, and the import target for it.
        {kCreditLimitVersion, nullptr, creditLimitTarget},
        // The index of goods by barcode.
        {kBarCodeIndexVersion},
        // The indexes of the names that hold an ASCII letter.
        {kLetterNamesVersion},
        // The sales totals per month: the tables are made from the catalogue and, being derived,
        // filled from the lines at the end of the upgrade.
        {kSalesMonthsVersion},
        // The index of the lines' goods without regard to case (PostgreSQL).
        {kLinesGoodsKeyVersion},
        // The indexes of the names' initials with the rows' F_ID (PostgreSQL).
        {kInitialsIdsVersion},
        // The index of goods by barcode made again over the goods that have one.
        {kBarCodeSetVersion, nullptr, barCodesOnly},
        // The index of the orders' codes without regard to case (PostgreSQL).
        {kOrderCodeKeyVersion},
        // The database marks the months of the sales totals itself (the engine's triggers); the
        // totals are made again at the end of the upgrade.
        {kSalesMonthMarksVersion},
        // Every initials string of each name, each character read in each of its ways: the table
        // and its indexes from the catalogue, filled from the names at the end of the upgrade, as a
        // derived table is.
        {kNameVariantsVersion},
    };
    return list;
}

} // namespace DatabaseSetup
