/*
 * Main-window helpers with no user interface. They decide whether an automatic backup is due,
 * delete blank goods and client rows, find an external calculator or text editor on the search
 * path, and locate the help file. The database helpers return false and fill the error text on
 * failure.
 */
#include "MainTasks.h"

#include "Clock.h"
#include "DataTexts.h"
#include "Database.h"
#include "Sql.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace MainTasks {

// Mode 1 is due every day, mode 2 on Mondays and mode 3 on the first of the month; any other mode,
// including 0, is never due. A Monday that falls on the 1st is due under both 2 and 3.
bool AutoBackupDue(int mode, const QDate& today)
{
    switch (mode) {
    case 1: return true;
    case 2: return today.dayOfWeek() == Qt::Monday;
    case 3: return today.day() == 1;
    default: return false;
    }
}

namespace {
bool execOrSay(Database& db, const Sql& sql, QString* error)
{
    if (db.exec(sql))
        return true;
    *error = DataFailure(db, DataDmText::OperFailed);
    return false;
}
} // namespace

bool ClearEmptyGoodsRows(Database& db, QString* error)
{
    // COALESCE makes NULL and empty count alike, so a row with only a code or only a name is kept.
    return execOrSay(db, Sql(QStringLiteral("delete from T_goods where COALESCE(F_Code,'') = '' and "
                                            "COALESCE(F_Name,'') = ''")),
                     error);
}

bool ClearEmptyClientRows(Database& db, QString* error)
{
    return execOrSay(db, Sql(QStringLiteral("delete from T_client where COALESCE(F_Code,'') = '' and "
                                            "COALESCE(F_Name,'') = ''")),
                     error);
}

const QStringList& CalculatorPrograms()
{
    static const QStringList list{QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"),
                                  QStringLiteral("galculator"),       QStringLiteral("mate-calc"),
                                  QStringLiteral("qalculate-gtk"),    QStringLiteral("xcalc"),
                                  QStringLiteral("calc.exe")};
    return list;
}

const QStringList& TextEditorPrograms()
{
    static const QStringList list{QStringLiteral("gedit"),  QStringLiteral("gnome-text-editor"),
                                  QStringLiteral("mousepad"), QStringLiteral("kate"),
                                  QStringLiteral("kwrite"), QStringLiteral("xed"),
                                  QStringLiteral("pluma"),  QStringLiteral("leafpad"),
                                  QStringLiteral("notepad.exe")};
    return list;
}

QString FindProgram(const QStringList& candidates)
{
    // The first candidate found on the path wins, so list order is the order of preference; the
    // result is empty when none is found.
    for (const QString& name : candidates) {
        const QString path = QStandardPaths::findExecutable(name);
        if (!path.isEmpty())
            return path;
    }
    return QString();
}

QString HelpFile()
{
    // Searched in the program directory first, then the current directory. On case-sensitive file
    // systems the name must match "help.CHM" exactly.
    const QString name = QStringLiteral("help.CHM");
    for (const QString& dir : {AppDir(), QDir::currentPath()}) {
        const QString path = QDir(dir).filePath(name);
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

} // namespace MainTasks
