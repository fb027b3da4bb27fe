#pragma once

#include "Database.h"

#include <QString>

// The common texts of database failures and of the data services, word for word.
namespace DataDmText {
inline const QString OperFailed = QStringLiteral("操作失败，请检查数据连接... ");
inline const QString DeleteFailed = QStringLiteral("删除操作失败，请检查数据连接... ");
inline const QString OpenFailed = QStringLiteral("打开操作失败，请检查数据连接... ");
inline const QString ConfigBroken = QStringLiteral("配置文件不存在或出错，请先配置系统！");
inline const QString ConnectQuestion = QStringLiteral("数据连接失败，是否要安装配置数据库？");
inline const QString BackupFailed = QStringLiteral("备份失败，请与管理员联系！");
inline const QString NoExcel = QStringLiteral("系统中的MS Excel软件没有安装或安装不正确！");
inline const QString ExportFailed = QStringLiteral("导出Excel文件失败：");
inline const QString ExportWrittenTo = QStringLiteral("文件已保存在：");
inline const QString CodesUsedUp = QStringLiteral("今天此类单据的编号已用完（999张），不能再新增！");
} // namespace DataDmText

// The text the operator reads for a failed statement on db: the lost connection when that is why,
// else `text` (one of the texts above).
inline QString DataFailure(const Database& db, const QString& text)
{
    return db.connectionLost() ? DatabaseText::ConnectionLost : text;
}
