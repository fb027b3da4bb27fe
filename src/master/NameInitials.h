#pragma once

#include <QString>
#include <QStringList>

class Database;

// The pinyin initials of master records' names (F_PyCode, lower case), stored with each goods,
// client and employee so that the searches find "bjb" as 笔记本 through an index. Every path that
// writes a name writes them too; rows written without (an import, rows from before the column)
// are filled by FillMissingInitials.
namespace NameInitials {

inline const QString Column = QStringLiteral("F_PyCode");
// The tables whose rows carry initials of their F_Name.
const QStringList& Tables();

// Fills the initials of the rows of table that have none (F_PyCode null), from their names, in
// slices of a few hundred rows per statement. Runs in the caller's transaction, if any.
bool FillMissing(Database& db, const QString& table, QString* error);

} // namespace NameInitials
