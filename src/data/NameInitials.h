#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class Database;
class Dialect;
class Sql;

// The pinyin initials of master records' names, so that the searches find "bjb" as 笔记本 through an
// index. A character read in several ways counts with each: 长沙 is found by "cs" and by "zs", 重庆
// by "zq" and "cq". Each row keeps the initials of the first readings in F_PyCode; every distinct
// initials string of its name (PinyinInitials::variants, at most 16) is a row of nameInitials
// (F_Table, F_RowID = the row's F_ID, F_PyCode), which the searches read by prefix. Every path that
// writes a name writes them too (store); rows written without (an import, rows from before) are
// filled by FillMissing, and the whole table is made again from the names after a restore or an
// upgrade (rebuild).
namespace NameInitials {

inline const QString Column = QStringLiteral("F_PyCode");
// The tables whose rows carry initials of their F_Name.
const QStringList& Tables();

// Writes the initials of these rows of `table` (F_ID, name): F_PyCode and their strings in
// nameInitials, replacing what they had. Runs in the caller's transaction, if any.
bool Store(Database& db, const QString& table, const QList<QPair<qint64, QString>>& rows, QString* error);
// Removes the initials of deleted rows (ids empty: of every row of the table).
bool Forget(Database& db, const QString& table, const QList<qint64>& ids, QString* error);

// Fills the initials of the rows of table that have none (F_PyCode null, or no strings in
// nameInitials), from their names, in slices of a few hundred rows per statement. Runs in the
// caller's transaction, if any.
bool FillMissing(Database& db, const QString& table, QString* error);
// F_PyCode alone, for the rows that have none: a database of a version before nameInitials (the
// upgrade that adds that table fills it from the names).
bool FillMissingFirst(Database& db, const QString& table, QString* error);
// Makes nameInitials again from the names of every table (a restore, an upgrade, demo data).
bool Rebuild(Database& db, QString* error);

// "select <select> from nameInitials s where …": the rows of `table` (their F_RowID, as s.F_RowID)
// one of whose initials strings begins with `key` (a PinyinInitials::searchKey), as a prefix search
// on the index. One placeholder, bound here.
Sql RowsQuery(const QString& select, const QString& table, const QString& key, const Dialect& dialect);

} // namespace NameInitials
