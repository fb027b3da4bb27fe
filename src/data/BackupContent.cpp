/*
 * Works out from the schema catalogue which tables and columns a backup of a given schema version
 * may hold, and builds the operator's refusal texts for a backup that cannot be restored. Names
 * are lower-cased so callers can compare them with names read from a backup. privateFolder makes
 * the staging folder and hands it out by shared pointer, so it lasts as long as any holder.
 */
#include "BackupContent.h"

#include "Schema.h"

#include <QDir>
#include <QTemporaryDir>

namespace BackupContent {

QStringList ownTables(int version)
{
    QStringList names;
    for (const TableDef& t : schemaTables())
        if (!t.work && tableInVersion(t, version))
            names << QString::fromLatin1(t.name).toLower();
    return names;
}

QStringList loadedTables(int version)
{
    QStringList names;
    for (const TableDef& t : schemaTables())
        if (!t.work && !t.derived && tableInVersion(t, version))
            names << QString::fromLatin1(t.name).toLower();
    return names;
}

// Empty when the table is unknown, is a work table or is absent from version; otherwise only the
// columns added at or before version.
QStringList ownColumns(const QString& table, int version)
{
    QStringList names;
    if (const TableDef* t = findTable(table); t && !t->work && tableInVersion(*t, version))
        for (const ColumnDef& c : t->columns)
            if (c.since <= version)
                names << QString::fromLatin1(c.name).toLower();
    return names;
}

QString versionProblem(int version, bool canUpgrade)
{
    // Checked in this order: no version, newer than this program, then older without an upgrade;
    // an equal version, or an older one with canUpgrade, gives the empty string.
    if (version <= 0)
        return QStringLiteral("备份文件中没有数据库版本记录，不是本系统的备份。");
    if (version > kSchemaVersion)
        return QStringLiteral("备份文件的数据库版本 %1 比本程序 (%2) 新，请先升级本程序。").arg(version).arg(kSchemaVersion);
    if (version < kSchemaVersion && !canUpgrade)
        return QStringLiteral("备份文件是旧版本数据库的备份（版本 %1，本程序为版本 %2），本程序只能恢复同一版本的备份。"
                              "数据库未做任何更改。")
            .arg(version)
            .arg(kSchemaVersion);
    return QString();
}

QString upgradeProblem(int version, const QString& why)
{
    return QStringLiteral("备份文件是旧版本数据库的备份（版本 %1，本程序为版本 %2），升级时出错，不能恢复（数据库未做任何更改）：\n%3")
        .arg(version)
        .arg(kSchemaVersion)
        .arg(why);
}

QString foreignObjectsProblem(const QStringList& objects)
{
    return QStringLiteral("备份文件中含有本系统以外的对象，不能恢复（数据库未做任何更改）：\n") +
           objects.join(QLatin1Char('\n'));
}

QString missingTablesProblem(const QStringList& tables)
{
    return QStringLiteral("备份文件不是本系统的数据库（缺少表 %1）。").arg(tables.join(QStringLiteral(", ")));
}

std::shared_ptr<QTemporaryDir> privateFolder(QString* error)
{
    // QTemporaryDir makes the folder readable by its owner only.
    auto dir = std::make_shared<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("tarvo-restore-XXXXXX")));
    // On failure the reason goes to error when one is given, and null is returned.
    if (!dir->isValid()) {
        if (error) *error = QStringLiteral("无法建立临时目录：") + dir->errorString();
        return nullptr;
    }
    return dir;
}

} // namespace BackupContent
