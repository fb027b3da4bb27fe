#pragma once

#include "ConnectionSettings.h"
#include "Schema.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <functional>

class Database;
class IniFile;
class QThread;

// Backup and restore of the whole database, through the engine's dialect. The copy and the
// restore run off the caller's thread where they can; the caller's thread keeps its event loop
// turning (a progress window paints, the command line waits).
namespace DataBackup {

// "dp" + yyyymmdd + ".back" in folder.
QString BackupFileName(const QString& folder, const QDate& day);

// Writes a copy of db's database to file, replacing an existing file only when the copy is
// complete. Blocks the caller but not its event loop.
bool Backup(Database& db, const QString& file, QString* error);

// Replaces the rows of the program's tables with those of the backup in file, all or nothing: on
// failure the database is as it was. The file is read and checked before anything is touched;
// what is loaded is what was checked. A backup of an older schema version is brought to the
// current one by upgrade, the set-up's own migrations (DatabaseSetup::migrate), as part of the
// restore; a step that refuses refuses the restore. db is open afterwards in every case.
bool Restore(Database& db, const QString& file, const SchemaUpgrade& upgrade, QString* error);

// Runs job on a worker thread while the calling thread's event loop keeps running; returns the
// job's result.
bool RunOffThread(const std::function<bool()>& job);

// The password a restore asks for: [config] "RestorePass" of Config.ini, "739264" when it is not set
// (or without a Config.ini).
QString RestorePassword(const IniFile* ini);

} // namespace DataBackup

// The automatic backup at start-up: the copy runs on a worker thread so the main window does not
// wait for it, and a child program is stopped after the time limit. finished() arrives on the
// thread that called start().
class BackgroundBackup : public QObject
{
    Q_OBJECT
public:
    explicit BackgroundBackup(QObject* parent = nullptr);
    ~BackgroundBackup() override; // waits for a running copy

    // False when one is already running.
    bool start(const ConnectionSettings& settings, const QString& baseDir, const QString& file, int timeoutMs);
    bool isRunning() const;

Q_SIGNALS:
    // error: the reason when ok is false.
    void finished(bool ok, const QString& error);

private:
    QThread* m_thread = nullptr;
    bool m_ok = false;
    QString m_error;
};
