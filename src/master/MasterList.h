#pragma once

#include "Database.h"
#include "Sql.h"

class Dialect;

#include <QList>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

// How a search field of a master list compares what was typed.
enum class SearchMatch { Prefix, Contains, Equal };

// One item of a master list's "查询类型：" box.
struct SearchField
{
    QString caption;
    QString column;
    SearchMatch match = SearchMatch::Contains;
    // A field with a fixed set of values offers them in a choice box instead of the text box:
    // fixed items, or the first column of a query.
    QStringList items;
    Sql itemsQuery;
    // A name field: the column of the names' pinyin initials, which a typed text also matches by
    // its beginning ("bjb" finds 笔记本); empty for other fields.
    QString initials = {};
    bool usesChoices() const { return !items.isEmpty() || !itemsQuery.isEmpty(); }
};

// The table side of a master list (goods, clients, employees).
struct MasterListDef
{
    QString table;
    QString inactiveColumn; // true = disabled; null counts as active
    QList<SearchField> searchFields;
    // Deletes one record through the list's store (Clients::remove …); false with *error when the
    // database refused.
    bool (*remove)(Database& db, qint64 id, QString* error) = nullptr;
};

// Deletes the row with this F_ID from a master table; a row already gone is no failure. The stores'
// remove() go through here.
bool DeleteMasterRecord(Database& db, const QString& table, qint64 id, QString* error);

// What saving one client or employee gives back to its editor.
struct RecordSaveResult
{
    bool ok = false;
    QString message;        // the refusal or failure to show
    bool failed = false;    // the database refused the save (an error, not a notice)
    bool focusCode = false; // the refusal concerns the code box
    qint64 id = -1;         // the saved record
    QString code;           // as stored (trimmed)
};

inline const QString MasterSaveFailed = QStringLiteral("保存失败，请检测数据库连接！");
// Saving an edited record that another workstation deleted meanwhile: nothing is written.
inline const QString RecordGone = QStringLiteral("当前记录已不存在（可能已被他人删除），保存失败！");

// How the statement of a name search finds its rows; both forms give the same rows in the same
// order (ChooseNameSearchForm picks one).
enum class NameSearchForm {
    // Every row's name (and initials) is tested, in the list's order: the first rows of a text that
    // many names match come soonest.
    Scan,
    // The rows are gathered through the initials' index and the index of the names that hold an
    // ASCII letter, then ordered: for a text with a letter that few names match. Falls back to Scan
    // where it does not apply (no letter typed, no dialect).
    Indexed,
    // The list's order is walked as by Scan, but each row is tested by its F_ID against the rows the
    // two indexes give (gathered once, before the walk), not by its name and initials: for a text
    // with a letter that many initials begin with, where gathering and sorting them all costs more
    // than walking to a block's worth. Falls back to Scan where Indexed does.
    Probed,
};

struct MasterListFilter
{
    int field = -1;          // index into searchFields; -1: no search condition
    QString value;           // what was typed or chosen; trimmed here
    bool includeInactive = false;
    Sql extra;               // a further " and …" condition (the goods list's category)
    NameSearchForm nameForm = NameSearchForm::Scan; // for a name field
};

// Why the typed value of a search is refused: longer than the column it searches (it can match
// nothing, and a very long pattern is refused by SQLite and slow on PostgreSQL), or holding NUL.
// Empty when it can be searched for.
QString MasterListFilterProblem(const MasterListDef& def, const MasterListFilter& filter);

// "select * from <table> where (1=1) <search> <extra> <active> order by F_Code, F_ID". The typed value
// is matched as itself (a '%' or '\' typed is no wildcard); an empty value adds no condition. Codes
// are ordered without regard to case on both engines, ties by F_ID; a grid reads the list block by
// block after the last key (MasterListKeys). With a dialect a prefix search takes the form its code
// indexes serve.
Sql BuildMasterListQuery(const MasterListDef& def, const MasterListFilter& filter, const Dialect* dialect = nullptr);
// The same, with the form of a name search chosen for what was typed (ChooseNameSearchForm).
Sql BuildMasterListQuery(Database& db, const MasterListDef& def, MasterListFilter filter);
inline const QString MasterListOrder = QStringLiteral(" order by F_Code, F_ID");
// The grid keys of a list ordered by MasterListOrder.
inline const QStringList MasterListKeys{QStringLiteral("F_Code"), QStringLiteral("F_ID")};

// " order by <key>" for the given columns, keyed by the dialect when there is one.
QString OrderByCodes(const QStringList& columns, const Dialect* dialect);

// The search condition of one field for a value (empty Sql for an empty value); a prefix takes the
// dialect's indexed form when one is given.
Sql SearchCondition(const QString& column, SearchMatch match, const QString& value, const Dialect* dialect = nullptr);
// The comparison of SearchCondition alone, without the leading " and " (to be combined).
Sql SearchExpression(const QString& column, SearchMatch match, const QString& value, const Dialect* dialect = nullptr);
// A name search over the rows of table: the name as match says, or, when the value can be pinyin
// initials (letters and digits only, PinyinInitials::searchKey), one of the name's initials strings
// beginning with it (NameInitials), in the given form ("… and F_ID in (…)" when Indexed). Without
// an initials column, or without a dialect, it is SearchCondition.
Sql NameSearchCondition(const QString& table, const QString& column, SearchMatch match, const QString& initialsColumn,
                        const QString& value, const Dialect* dialect, NameSearchForm form = NameSearchForm::Scan);
// The faster form of a name search of table for this value: Indexed when the text holds an ASCII
// letter and fewer initials than the dialect's gatheredRowsLimit begin with it; Probed when more do
// (a walk in the list's order fills its first block sooner); otherwise Scan (also when the count
// cannot be read: the search itself then reports the fault).
NameSearchForm ChooseNameSearchForm(Database& db, const QString& table, const QString& column,
                                    const QString& initialsColumn, const QString& value);

// "(col = 0 or col is null)": a row whose flag is null counts as active.
QString ActiveCondition(const QString& column);

// Reads one record of a master table by F_ID into its struct (R::fromRecord). A missing row gives an
// empty record; a failed statement sets *ok false and *error.
template <class R>
R LoadMasterRecord(Database& db, const QString& table, qint64 id, bool* ok, QString* error)
{
    QSqlQuery q;
    const bool good = db.query(Sql(QStringLiteral("select * from ") + table + QStringLiteral(" where F_ID = ?"), {id}), q);
    if (ok)
        *ok = good;
    if (!good) {
        *error = db.lastError();
        return R();
    }
    return q.next() ? R::fromRecord(q.record()) : R();
}
