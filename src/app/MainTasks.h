#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

class Database;

// What the main window does besides opening windows: the automatic backup rule, clearing the rows an
// import may leave without code and name, and finding the accessories and the help file. No widgets.

namespace MainText {
inline const QString GoodsRowsCleared = QStringLiteral("清除货品空行成功！");
inline const QString ClientRowsCleared = QStringLiteral("清除客户空行成功！");
} // namespace MainText

namespace MainTasks {

// [config] "ibak": 0 never, 1 every start, 2 when the start falls on a Monday, 3 on the first day of
// a month; any other value never.
bool AutoBackupDue(int mode, const QDate& today);
// Remove goods / clients whose code and name are both empty. True (and the success message is the
// caller's) when the statement ran; else *error is the text to show.
bool ClearEmptyGoodsRows(Database& db, QString* error);
bool ClearEmptyClientRows(Database& db, QString* error);

// Programs looked for on the PATH, in order: the first one present is started.
const QStringList& CalculatorPrograms();
const QStringList& TextEditorPrograms();
// Full path of the first program of the list that exists; empty when none does.
QString FindProgram(const QStringList& candidates);

// "help.CHM" beside the executable, else in the current folder; empty when neither exists.
QString HelpFile();

} // namespace MainTasks
