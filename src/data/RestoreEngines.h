#pragma once

// Each engine's half of a restore, reached through its Dialect only (Dialect.cpp).

#include "BackupContent.h"

#include <QSqlDatabase>
#include <QString>
#include <QUuid>

// A private connection for one job on the current thread, under a name of its own, removed when
// the job ends.
class ScopedConnection
{
public:
    explicit ScopedConnection(const QString& driver, const char* prefix = "tarvo-job-")
        : m_name(QLatin1String(prefix) + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        m_db = QSqlDatabase::addDatabase(driver, m_name);
    }
    ~ScopedConnection()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;
    QSqlDatabase& db() { return m_db; }

private:
    QString m_name;
    QSqlDatabase m_db;
};

namespace SqliteRestore {
// Copies the backup file (and a -wal or -journal beside it) into a private folder, lets SQLite
// merge the journal there and checks that copy; an older one is upgraded there and checked again.
bool stage(const ConnectionSettings& s, const QString& baseDir, const QString& file, const SchemaUpgrade& upgrade,
           StagedBackup* out, QString* error);
// Attaches the checked copy and replaces the rows of our tables with its rows in one write
// transaction of a connection of its own.
bool load(const ConnectionSettings& s, const QString& baseDir, const StagedBackup& staged, const SchemaUpgrade& upgrade,
          QString* error);
} // namespace SqliteRestore

namespace PostgresRestore {
// Reads the archive's table of contents, refuses anything but our own objects, and extracts the
// rows of our tables as text (pg_restore writing to a file, never to the server).
bool stage(const ConnectionSettings& s, const QString& file, bool canUpgrade, StagedBackup* out, QString* error);
// In one transaction: the schema dropped and made again from our own DDL of the backup's version,
// the rows loaded, an older version upgraded with the upgrade's own steps, the indexes made,
// identities moved on, derived tables rebuilt.
bool load(const ConnectionSettings& s, const QString& baseDir, const StagedBackup& staged, const SchemaUpgrade& upgrade,
          QString* error);
} // namespace PostgresRestore

class QByteArray;

namespace PostgresRestore {
// Runs one of the PostgreSQL client programs with the password in its environment (never on its
// command line). False with the program's own reason when it cannot start, fails or overruns
// timeoutMs (negative: no limit).
bool runProgram(const QString& program, const QStringList& args, const ConnectionSettings& s, int timeoutMs,
                QByteArray* out, QString* error);
} // namespace PostgresRestore
