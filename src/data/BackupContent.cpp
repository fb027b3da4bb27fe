#include "BackupContent.h"

#include "Schema.h"

#include <QDir>
#include <QTemporaryDir>

namespace BackupContent {

QStringList ownTables()
{
    QStringList names;
    for (const TableDef& t : schemaTables())
        if (!t.work)
            names << QString::fromLatin1(t.name).toLower();
    return names;
}

QStringList loadedTables()
{
    QStringList names;
    for (const TableDef& t : schemaTables())
        if (!t.work && !t.derived)
            names << QString::fromLatin1(t.name).toLower();
    return names;
}

QStringList ownColumns(const QString& table)
{
    QStringList names;
    if (const TableDef* t = findTable(table); t && !t->work)
        for (const ColumnDef& c : t->columns)
            names << QString::fromLatin1(c.name).toLower();
    return names;
}

QString versionProblem(int version)
{
    if (version <= 0)
        return QStringLiteral("备份文件中没有数据库版本记录，不是本系统的备份。");
    if (version > kSchemaVersion)
        return QStringLiteral("备份文件的数据库版本 %1 比本程序 (%2) 新，请先升级本程序。").arg(version).arg(kSchemaVersion);
    if (version < kSchemaVersion)
        return QStringLiteral("备份文件是旧版本数据库的备份（版本 %1，本程序为版本 %2），本程序只能恢复同一版本的备份。"
                              "数据库未做任何更改。")
            .arg(version)
            .arg(kSchemaVersion);
    return QString();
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
    if (!dir->isValid()) {
        if (error) *error = QStringLiteral("无法建立临时目录：") + dir->errorString();
        return nullptr;
    }
    return dir;
}

} // namespace BackupContent
