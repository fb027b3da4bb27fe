/*
 * Runs whole-database backup and restore through the connection's dialect, with the slow steps on
 * worker threads while the calling thread keeps handling events. A restore goes stage, begin,
 * load, finish: the file is read and checked into a StagedBackup before the live database is
 * touched. BackgroundBackup owns one worker thread per copy and reports through finished.
 */
#include "DataBackup.h"

#include "Database.h"
#include "BackupContent.h"
#include "Dialect.h"
#include "IniFile.h"

#include <QDir>
#include <QEventLoop>
#include <QThread>

namespace DataBackup {

QString BackupFileName(const QString& folder, const QDate& day)
{
    return QDir(folder).filePath(QStringLiteral("dp") + day.toString(QStringLiteral("yyyyMMdd")) +
                                 QStringLiteral(".back"));
}

bool RunOffThread(const std::function<bool()>& job)
{
    bool result = false;
    QEventLoop loop;
    // The job writes result by reference; the thread is waited for and deleted before result is
    // returned, so the reference never outlives this frame.
    QThread* thread = QThread::create([&] { result = job(); });
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    // A job that already ended needs no loop; keys and clicks are not handled while it runs.
    if (!thread->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    thread->wait();
    delete thread;
    return result;
}

bool Backup(Database& db, const QString& file, QString* error)
{
    const Dialect& d = db.dialect();
    // Copied here, so the worker thread never reads db.
    const ConnectionSettings s = db.settings();
    const QString baseDir = db.baseDir();
    QString why;
    const bool ok = RunOffThread([&] { return d.backup(s, baseDir, file, -1, &why); });
    if (!ok && error)
        *error = why;
    return ok;
}

bool Restore(Database& db, const QString& file, const SchemaUpgrade& upgrade, QString* error)
{
    const Dialect& d = db.dialect();
    const ConnectionSettings s = db.settings();
    const QString baseDir = db.baseDir();
    QString why;
    StagedBackup staged;
    if (!RunOffThread([&] { return d.stageBackup(s, baseDir, file, upgrade, &staged, &why); })) {
        if (error) *error = why;
        return false;
    }
    if (!d.beginRestore(db, &why)) {
        if (error) *error = why;
        // A failed begin may already have closed db; it is reopened so db stays open on every
        // path.
        if (!db.isOpen())
            db.open();
        return false;
    }
    const bool loaded = RunOffThread([&] { return d.loadBackup(s, baseDir, staged, upgrade, &why); });
    QString reopen;
    // Runs even after a failed load, so the connection is reopened either way. The reported error
    // is the load's if it failed, else the reopen's, else that of the work tables.
    const bool reopened = d.finishRestore(db, &reopen);
    if (loaded && reopened && db.createWorkTables())
        return true;
    if (error) *error = !loaded ? why : !reopened ? reopen : db.lastError();
    return false;
}

QString RestorePassword(const IniFile* ini)
{
    const QString builtIn = QStringLiteral("739264");
    return ini ? ini->readString(QStringLiteral("config"), QStringLiteral("RestorePass"), builtIn) : builtIn;
}

} // namespace DataBackup

BackgroundBackup::BackgroundBackup(QObject* parent) : QObject(parent) {}

BackgroundBackup::~BackgroundBackup()
{
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

bool BackgroundBackup::isRunning() const
{
    return m_thread && !m_thread->isFinished();
}

bool BackgroundBackup::start(const ConnectionSettings& settings, const QString& baseDir, const QString& file,
                             int timeoutMs)
{
    // A finished earlier thread is deleted only here or in the destructor.
    if (isRunning())
        return false;
    delete m_thread;
    m_ok = false;
    m_error.clear();
    const Dialect& d = Dialect::forEngine(settings.engine);
    m_thread = QThread::create([this, &d, settings, baseDir, file, timeoutMs] {
        // Only m_ok and m_error are written here; they are read after the thread finished.
        m_ok = d.backup(settings, baseDir, file, timeoutMs, &m_error);
    });
    connect(m_thread, &QThread::finished, this, [this] { Q_EMIT finished(m_ok, m_error); });
    m_thread->start();
    return true;
}
