/*
 * Runs the process's data module: DataModuleCreate reads Config.ini into the application state and
 * passes its settings to connectTo, which keeps the single Database in m_db and drops it again
 * when opening fails. Every service checks m_db, runs one statement and on failure shows a message
 * through reportError, handing back an empty, zero or false result instead. Backups, Excel export,
 * document and tree numbering, login and price look-ups call helpers with *m_db and show any error
 * text those return. The first module constructed becomes the global dmData until it is destroyed.
 */
#include "DataDm.h"

#include "AppState.h"
#include "CategoryTreeStore.h"
#include "CompanySettings.h"
#include "DataBackup.h"
#include "Dialect.h"
#include "DocumentKinds.h"
#include "ExcelExport.h"
#include "IniFile.h"
#include "GoodsLines.h"
#include "Pickers.h"
#include "Messages.h"
#include "ShowMess.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlRecord>
#include <QAtomicInt>

TdmData* dmData = nullptr;

namespace {
// Gives each module its own Qt connection name: the first call yields "tarvo", later ones
// "tarvo-1", "tarvo-2" and so on, so several modules can connect side by side; the atomic counter
// keeps concurrent constructions from taking the same number.
QString nextConnectionName()
{
    static QAtomicInt n;
    const int k = n.fetchAndAddRelaxed(1);
    return k == 0 ? QStringLiteral("tarvo") : QStringLiteral("tarvo-%1").arg(k);
}
} // namespace

TdmData::TdmData(QObject* parent) : QObject(parent), m_connectionName(nextConnectionName())
{
    // Only the first module registers itself; later instances stay with their owners.
    if (!dmData)
        dmData = this;
}

TdmData::~TdmData()
{
    m_autoBackup.reset(); // waits for a copy still running
    m_db.reset();
    // Cleared only when it names this module, so destroying a second instance leaves the first one
    // registered.
    if (dmData == this)
        dmData = nullptr;
}

TdmData::CreateResult TdmData::DataModuleCreate(const QString& appDir,
                                                const std::function<void(const QString&)>& progress)
{
    auto say = [&](const QString& t) { if (progress) progress(t); };
    AppState& s = appState();
    s.ConfigIni = std::make_unique<IniFile>(QDir(appDir).filePath(QStringLiteral("Config.ini")));
    // A broken file stops before any connection is tried, and the warning is shown here, unlike
    // ConnectFailed, which returns without a message.
    if (!s.ConfigIni->load()) {
        ShowMess(DataDmText::ConfigBroken, MessWarning);
        return ConfigError;
    }
    const ConnectionSettings settings = ConnectionSettings::fromIni(*s.ConfigIni);
    s.DbName = settings.database;
    // The ibak key of [config] gives 0 when it is absent.
    s.AutoBackupMode = s.ConfigIni->readInteger(QStringLiteral("config"), QStringLiteral("ibak"), 0);
    say(QStringLiteral("正在连接数据库 ....."));
    if (!connectTo(settings, appDir))
        return ConnectFailed;
    say(QStringLiteral("连接成功，正在登录 ..."));
    return Connected;
}

bool TdmData::connectTo(const ConnectionSettings& settings, const QString& baseDir)
{
    // Reset first so a failed attempt never leaves the previous connection or its failure reason
    // behind.
    ConnectOk = false;
    m_openFailure = OpenFailure::None;
    m_db.reset();
    // A blank name fails without building a Database; lastError() falls back to m_error because
    // m_db is null.
    if (settings.database.trimmed().isEmpty()) {
        m_error = QStringLiteral("database name is empty");
        return false;
    }
    m_db = std::make_unique<Database>(settings, baseDir, m_connectionName);
    ConnectOk = m_db->open();
    m_db->setConnectionObserver([this](bool connected) { emit connectionChanged(connected); });
    if (!ConnectOk) {
        m_error = m_db->lastError();
        m_openFailure = m_db->openFailure();
        // The error text and failure kind are copied out before the Database is destroyed.
        m_db.reset();
    }
    return ConnectOk;
}

void TdmData::reportError(const QString& text)
{
    // While the Database reports the connection lost, the common ConnectionLost text replaces the
    // caller's text, so an unreachable server gives one message whatever service failed.
    ShowMess(m_db && m_db->connectionLost() ? DatabaseText::ConnectionLost : text, MessError);
}

bool TdmData::DeleteRecord(const QString& table, qint64 id)
{
    // The table name is pasted into the statement, so only names passing Sql::isIdentifier are
    // taken; the id is bound. A refusal and a failed statement show the same text.
    if (!m_db || !Sql::isIdentifier(table)) {
        reportError(DataDmText::DeleteFailed);
        return false;
    }
    if (!m_db->exec(Sql(QStringLiteral("delete from ") + table + QStringLiteral(" where F_ID = ?"), {id}))) {
        reportError(DataDmText::DeleteFailed);
        return false;
    }
    return true;
}

bool TdmData::ExecSql(const Sql& sql)
{
    if (!m_db || !m_db->exec(sql)) {
        reportError(DataDmText::OperFailed);
        return false;
    }
    return true;
}

QVariant TdmData::scalarOrReport(const Sql& sql, bool* ok)
{
    *ok = false;
    // Without a database ok stays false, so this is reported like a failed statement.
    const QVariant v = m_db ? m_db->scalar(sql, ok) : QVariant();
    if (!*ok)
        reportError(DataDmText::OperFailed);
    return v;
}

QString TdmData::QueryString(const Sql& sql)
{
    bool ok;
    const QVariant v = scalarOrReport(sql, &ok);
    // A failed read and a NULL both give an empty string; only the failure has shown a message.
    return !ok || v.isNull() ? QString() : v.toString();
}

double TdmData::QueryFloat(const Sql& sql)
{
    bool ok;
    const QVariant v = scalarOrReport(sql, &ok);
    return !ok || v.isNull() ? 0.0 : v.toDouble();
}

int TdmData::QueryInt(const Sql& sql)
{
    bool ok;
    const QVariant v = scalarOrReport(sql, &ok);
    if (!ok || v.isNull())
        return 0;
    // PostgreSQL numeric arrives as text in high-precision mode.
    bool iok = false;
    const int i = v.toInt(&iok);
    // A value that is not an integer is truncated through double, e.g. text "12.7" gives 12.
    return iok ? i : int(v.toDouble());
}

Money TdmData::QueryMoney(const Sql& sql)
{
    bool ok;
    const QVariant v = scalarOrReport(sql, &ok);
    if (!ok)
        return Money();
    // A stored value no money can hold is a failure of the read, not an amount of 0.
    const Money m = Money::fromVariant(v, &ok);
    if (!ok)
        reportError(DataDmText::OperFailed);
    return m;
}

bool TdmData::OpenQuery(const Sql& sql, QSqlQuery& query)
{
    // Reports with OpenFailed rather than the OperFailed of the other services.
    if (!m_db || !m_db->query(sql, query, false)) {
        reportError(DataDmText::OpenFailed);
        return false;
    }
    return true;
}

QStringList TdmData::FillCombo(const Sql& sql)
{
    QStringList items;
    QSqlQuery q;
    if (!m_db || !m_db->query(sql, q)) {
        reportError(DataDmText::OperFailed);
        return items;
    }
    while (q.next()) {
        const QString v = q.value(0).toString();
        // Blank values are skipped but kept ones stay untrimmed, so " A " is added as " A ".
        if (!v.trimmed().isEmpty())
            items << v;
    }
    // Checked after the loop so an error met while stepping through the rows is shown too; the
    // items read before it are still returned.
    if (q.lastError().isValid())
        reportError(DataDmText::OperFailed);
    return items;
}

void TdmData::WriteLog(const QString& operation)
{
    // Without a connection nothing is logged and nothing is shown.
    if (!m_db)
        return;
    OperatorLogin::WriteLog(*m_db, appState().CurOperName, operation);
}

LimitSet TdmData::OperatorLimits()
{
    const AppState& s = appState();
    QString error = m_db ? QString() : DataDmText::OpenFailed;
    // With no database the limits come from an empty code list, where only whether the trimmed
    // operator code is the superuser's decides, and OpenFailed is shown afterwards.
    const LimitSet limits = m_db ? LimitsForOperator(*m_db, s.CurOperCode, s.CurPartCode, &error)
                                 : ComputeLimits({}, s.CurOperCode.trimmed() == SuperUserCode);
    if (!error.isEmpty())
        ShowMess(error, MessError);
    return limits;
}

void TdmData::ApplyLogin(const QString& code, const QString& name)
{
    QString error = m_db ? QString() : DataDmText::OperFailed;
    LoginFacts facts;
    facts.operCode = code;
    facts.operName = name;
    // Without a database facts keeps only the code and name, which are still applied before
    // OperFailed is shown.
    if (m_db)
        facts = OperatorLogin::ReadLogin(*m_db, code, name, &error);
    appState().applyLogin(facts);
    if (!error.isEmpty())
        ShowMess(error, MessError);
}

Sql TdmData::MaxCodeQuery(const QString& headerTable, const QString& prefix, int flag, const QDate& day)
{
    Q_ASSERT(Sql::isIdentifier(headerTable));
    // The table name is concatenated and the assert checks it only in debug builds; prefix "XS"
    // gives the pattern "XS" + yyyyMMdd + "%", so only that day's codes of that flag are compared.
    return Sql(QStringLiteral("Select Max(F_Code) As F_Code From ") + headerTable +
                   QStringLiteral(" Where (F_Code Like ?) And F_Flag = ?"),
               {prefix + day.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('%'), flag});
}

QString TdmData::NextCode(const Sql& maxCodeQuery, const QString& prefix, int width, QString* error)
{
    if (!m_db) {
        if (error) *error = DataDmText::OperFailed;
        return QString();
    }
    return NextDocumentCode(*m_db, maxCodeQuery, prefix, width, error);
}


bool TdmData::HasLimit(const QString& code)
{
    // A failed read gives 0 and so false, after the message.
    return QueryInt(Sql(QStringLiteral("Select F_ID from PartLimit Where (F_PartCode = ?) And (F_LmtCode = ?)"),
                        {appState().CurPartCode, code})) > 0;
}

QString TdmData::BackupFolder()
{
    return QueryString(Sql(QStringLiteral("select F_BakPath from sysInfo")));
}

bool TdmData::SetBackupFolder(const QString& folder)
{
    return ExecSql(Sql(QStringLiteral("update sysInfo set F_BakPath = ?"), {folder}));
}

QString TdmData::AutoBackupFile()
{
    bool read = false;
    // Read through scalarOrReport rather than QueryString so a failed read, which returns at once,
    // is told apart from a NULL folder, which leads to the question.
    const QVariant stored = scalarOrReport(Sql(QStringLiteral("select f_BakPath from sysInfo")), &read);
    if (!read)
        return QString(); // reported; no question about a folder that was never read
    const QString path = stored.isNull() ? QString() : stored.toString();
    const QString dirPath = path.trimmed();
    if (dirPath.isEmpty() || !QFileInfo(dirPath).isDir()) {
        if (ShowMess(QStringLiteral("当前目录") + path + QStringLiteral(" 不存在，是否创建！"), MessQuestion) == AnswerNo)
            return QString();
        // A blank path can only reach the creation failure, after the operator agreed.
        if (dirPath.isEmpty() || !QDir().mkpath(dirPath)) {
            ShowMess(QStringLiteral("目录") + path + QStringLiteral(" 创建失败,请检测路径是否合法!"), MessError);
            return QString();
        }
    }
    // The file name is built from the trimmed folder.
    return DataBackup::BackupFileName(dirPath, Today());
}

bool TdmData::BackupDatabase()
{
    const QString file = AutoBackupFile();
    if (file.isEmpty())
        return false;
    // An existing file counts as done, so at most one backup is made per file name.
    if (QFileInfo::exists(file))
        return true; // today's backup is done
    QString err;
    bool ok;
    {
        // The busy scope ends with the copy, so the failure message is not shown while busy.
        BusyScope busy;
        // Without a database ok is false and err stays empty, so only BackupFailed is shown.
        ok = m_db && DataBackup::Backup(*m_db, file, &err);
    }
    if (!ok) {
        ShowMess(DataDmText::BackupFailed + QLatin1Char('\n') + err, MessError);
        return false;
    }
    return true;
}

bool TdmData::StartBackgroundBackup(int timeoutMs)
{
    // Checked before AutoBackupFile so the folder question is not asked when nothing could start.
    if (!m_db || (m_autoBackup && m_autoBackup->isRunning()))
        return false;
    const QString file = AutoBackupFile();
    if (file.isEmpty() || QFileInfo::exists(file))
        return false;
    // Created once and kept, so the finished handler is connected only once however many backups
    // are started.
    if (!m_autoBackup) {
        m_autoBackup = std::make_unique<BackgroundBackup>();
        connect(m_autoBackup.get(), &BackgroundBackup::finished, this, [this](bool ok, const QString& error) {
            if (!ok)
                ShowMess(DataDmText::BackupFailed + QLatin1Char('\n') + error, MessError);
            Q_EMIT backgroundBackupFinished(ok);
        });
    }
    // The worker gets the connection settings and base folder, not m_db itself.
    return m_autoBackup->start(m_db->settings(), m_db->baseDir(), file, timeoutMs);
}

bool TdmData::BackgroundBackupRunning() const
{
    return m_autoBackup && m_autoBackup->isRunning();
}

bool TdmData::ExportToExcel(const QStringList& titles, const QList<QStringList>& rows, const QString& listTitle,
                            bool visible)
{
    QList<XlsxColumn> columns;
    for (const QString& t : titles)
        columns.append({t, QString()});
    QList<QVariantList> values;
    values.reserve(rows.size());
    for (const QStringList& row : rows) {
        QVariantList v;
        for (const QString& t : row)
            v.append(t);
        values.append(v);
    }
    return ExportToExcel(columns, values, listTitle, visible);
}

bool TdmData::ExportToExcel(const QList<XlsxColumn>& columns, const QList<QVariantList>& rows,
                            const QString& listTitle, bool visible, const QString& chosenFile)
{
    // Without a chosen file the path comes from ExportFilePath for the list title.
    const QString file = chosenFile.isEmpty() ? ExportFilePath(listTitle) : chosenFile;
    QString err;
    bool written;
    {
        BusyScope busy;
        written = WriteXlsx(file, columns, rows, &err, listTitle);
    }
    if (!written) {
        // The workbook could not be written (folder not writable, disk full): not a missing program.
        ShowMess(DataDmText::ExportFailed + err, MessError);
        return false;
    }
    // No program opened it (at once, or once the desktop's opener gave up): the workbook is there all
    // the same, so say where, to be opened by hand or copied.
    const bool chosen = !chosenFile.isEmpty();
    const auto tellWhere = [file, chosen] {
        if (chosen)
            ShowMess(DataDmText::ExportWrittenTo + QDir::toNativeSeparators(file), MessInfo);
        else
            messages().errorBox(DataDmText::NoExcel + QLatin1Char('\n') + DataDmText::ExportWrittenTo +
                                    QDir::toNativeSeparators(file),
                                QStringLiteral("错误"));
    };
    // With visible false a written workbook is success; openDocument is given tellWhere for when
    // the opener gives up later.
    if (!visible || messages().openDocument(file, tellWhere))
        return true;
    tellWhere();
    // Opening failed at once: success only when the operator chose the file, since an
    // export-folder file that no program opens is reported as an error.
    return chosen;
}

void TdmData::LoadNumberSettings()
{
    SystemOptions options;
    QString error;
    if (!m_db)
        ShowMess(DataDmText::OpenFailed, MessError);
    else if (!CompanySettings::LoadOptions(*m_db, &options, &error))
        ShowMess(error, MessError);
    // Applied even after a failure, then with the options as SystemOptions starts them.
    appState().setOptions(options);
}

CategoryNodes TdmData::LoadTree(const QString& rootCaption, const QString& kind)
{
    QList<CategoryRow> rows;
    QSqlQuery q;
    if (m_db && m_db->query(Sql(QStringLiteral("select F_code,F_name,F_likecode from t_treecode where F_flag = ? "
                                               "order by F_code"),
                                {kind}),
                            q)) {
        while (q.next())
            rows.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
    } else {
        // A failed read builds the tree from no rows, leaving only the root caption.
        reportError(DataDmText::OperFailed);
    }
    return BuildCategoryTree(rootCaption, rows);
}

QString TdmData::NextTreeCode(const QString& code, const QString& kind, int mode)
{
    QString error = m_db ? QString() : DataDmText::OperFailed;
    // The :: prefix calls the free function of the same name, not this member.
    const QString next = m_db ? ::NextTreeCode(*m_db, code, kind, mode, &error) : QString();
    if (!error.isEmpty())
        reportError(error);
    return next;
}

Money TdmData::lastPrice(const DocumentKind& kind, const QString& goodsCode, const QString& client, int flag)
{
    QString error = m_db ? QString() : DataDmText::OperFailed;
    // Without a database the price is a default Money and OperFailed is reported.
    const Money price = m_db ? LastLinePrice(*m_db, appState().linePrices(), kind, goodsCode, client, flag, &error)
                             : Money();
    if (!error.isEmpty())
        reportError(error);
    return price;
}

Money TdmData::LastSalePrice(const QString& goodsCode, const QString& client, int flag)
{
    // Sales and order prices differ only in the document kind passed on.
    return lastPrice(documentKind(DocKind::SalesOut), goodsCode, client, flag);
}

Money TdmData::LastOrderPrice(const QString& goodsCode, const QString& client, int flag)
{
    return lastPrice(documentKind(DocKind::Order), goodsCode, client, flag);
}
