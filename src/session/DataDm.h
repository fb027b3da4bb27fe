#pragma once

#include "CategoryTree.h"
#include "ConnectionSettings.h"
#include "DataTexts.h"
#include "Database.h"
#include "DocumentCodes.h"
#include "ExcelExport.h"
#include "Money.h"
#include "Permissions.h"
#include "Sql.h"

#include <QObject>
#include <QSqlQuery>
#include <QStringList>
#include <functional>
#include <memory>

struct DocumentKind;

// The data module of the running program (above the core, which never reaches it): owns the one
// database connection and offers the windows and tarvo-cli the shared services. Services report
// database failures themselves through the message service (ShowMess) and hand the caller a plain
// result: a success flag, a value, or an empty value. A failure because the server cannot be reached
// is reported as such (DatabaseText::ConnectionLost). Windows reach it through their context.
class TdmData : public QObject
{
    Q_OBJECT
public:
    enum CreateResult { Connected, ConfigError, ConnectFailed };

    explicit TdmData(QObject* parent = nullptr);
    ~TdmData() override;

    // Start-up: opens Config.ini beside the executable as ConfigIni, reads [DBconn], connects.
    // progress receives the splash texts. On ConfigError the message has been shown; on
    // ConnectFailed nothing has been shown (the start-up asks its question after closing the splash).
    CreateResult DataModuleCreate(const QString& appDir, const std::function<void(const QString&)>& progress = {});
    // Connects with explicit settings (tests, tarvo-cli, the set-up program).
    bool connectTo(const ConnectionSettings& settings, const QString& baseDir);
    bool ConnectOk = false;

    Database& db() { return *m_db; }
    bool hasDatabase() const { return m_db != nullptr; }
    QString lastError() const { return m_db ? m_db->lastError() : m_error; }
    // Why the last connectTo failed.
    OpenFailure openFailure() const { return m_openFailure; }

    // --- services -------------------------------------------------------------------------------
    // table is a fixed table name of the program; anything else is refused.
    bool DeleteRecord(const QString& table, qint64 id);
    bool ExecSql(const Sql& sql);
    QString QueryString(const Sql& sql);
    double QueryFloat(const Sql& sql);
    int QueryInt(const Sql& sql);
    Money QueryMoney(const Sql& sql);
    bool OpenQuery(const Sql& sql, QSqlQuery& query);
    // The non-blank values of the first column, untrimmed, in order (the combo box's items).
    QStringList FillCombo(const Sql& sql);
    void WriteLog(const QString& operation);
    // Makes the operator current in the application state (see AppState::applyLogin); a failed read
    // is shown and leaves that part empty. The main window's commands and status bar are the
    // caller's part.
    void ApplyLogin(const QString& code, const QString& name);
    // What the current operator of the application state may reach; a failed read is shown and
    // gives the role's codes read so far (none).
    LimitSet OperatorLimits();
    // The next document code after the highest one maxCodeQuery finds (prefix + yyyymmdd + counter of
    // `width` digits). Empty, with *error set, when the day's counter is used up or the query failed.
    QString NextCode(const Sql& maxCodeQuery, const QString& prefix, int width, QString* error = nullptr);
    bool HasLimit(const QString& code);
    // The automatic backup: once a day into the configured folder. True when today's file exists
    // afterwards (made now or earlier). A failure is shown with its reason.
    bool BackupDatabase();
    // The backup folder kept for every workstation (sysInfo); a failed read or write is reported
    // with the common text (empty text, false).
    QString BackupFolder();
    bool SetBackupFolder(const QString& folder);
    // The same at start-up without holding up the window: the folder question is asked now, the
    // copy runs on a worker thread and a child program (pg_dump) is stopped after timeoutMs. A
    // failure is shown with its reason when the copy ends; backgroundBackupFinished follows.
    // False when nothing was started (today's file exists, no folder, one already running).
    bool StartBackgroundBackup(int timeoutMs = AutoBackupTimeoutMs);
    bool BackgroundBackupRunning() const;
    static constexpr int AutoBackupTimeoutMs = 10 * 60 * 1000;
    // Writes titles and rows to a workbook and opens it with the desktop's program. When no program
    // opens it, the operator is told so and where the file was written.
    bool ExportToExcel(const QStringList& titles, const QList<QStringList>& rows, const QString& listTitle,
                       bool visible = true);
    // The same with typed cells: numbers in their columns' formats, dates as dates (see WriteXlsx).
    // A file the operator chose is written there instead of the export folder; when no program
    // opens it, the operator is told where it is (having chosen the place, it is no failure).
    bool ExportToExcel(const QList<XlsxColumn>& columns, const QList<QVariantList>& rows, const QString& listTitle,
                       bool visible = true, const QString& chosenFile = QString());
    // Reads the decimals and price options of sysInfo into the application state and builds its
    // number formats (when the main window is shown). A failed read is shown and leaves none.
    void LoadNumberSettings();
    CategoryNodes LoadTree(const QString& rootCaption, const QString& kind);
    QString NextTreeCode(const QString& code, const QString& kind, int mode);
    // The default price of a new line (0 when there is none). A failed look-up shows the common
    // failure text and gives 0.
    Money LastSalePrice(const QString& goodsCode, const QString& client, int flag);
    Money LastOrderPrice(const QString& goodsCode, const QString& client, int flag);

    // The Max(F_Code) query of one document kind for a day, as NextCode expects it.
    static Sql MaxCodeQuery(const QString& headerTable, const QString& prefix, int flag, const QDate& day);

Q_SIGNALS:
    void backgroundBackupFinished(bool ok);
    // The connection was found ended and could not be made again (false), or is back (true): see
    // Database. The window layer tells the operator; a statement tries to connect again by itself.
    void connectionChanged(bool connected);

private:
    // Today's file of the automatic backup in the configured folder, after the folder question;
    // empty when there is none (refused, not creatable, not read: reported).
    QString AutoBackupFile();
    void reportError(const QString& text);
    // First column of the first row; reports a failure with the common text.
    QVariant scalarOrReport(const Sql& sql, bool* ok);
    Money lastPrice(const DocumentKind& kind, const QString& goodsCode, const QString& client, int flag);

    std::unique_ptr<Database> m_db;
    std::unique_ptr<class BackgroundBackup> m_autoBackup;
    QString m_error;
    OpenFailure m_openFailure = OpenFailure::None;
    QString m_connectionName;
};


// The data module of the process.
extern TdmData* dmData;
