#include "MasterList.h"

#include "Dialect.h"
#include "InputChecks.h"
#include "NameInitials.h"
#include "Schema.h"
#include "PinyinInitials.h"

#include <algorithm>

namespace {

// The comparison itself, without the leading " and ".
Sql matchExpression(const QString& column, SearchMatch match, const QString& value, const Dialect* dialect)
{
    switch (match) {
    case SearchMatch::Prefix:
        return Sql(dialect ? dialect->prefixMatch(column) : column + QStringLiteral(" like ?") + Sql::LikeEscape,
                   {Sql::likeLiteral(value) + QLatin1Char('%')});
    case SearchMatch::Contains:
        return Sql(column + QStringLiteral(" like ?") + Sql::LikeEscape,
                   {QLatin1Char('%') + Sql::likeLiteral(value) + QLatin1Char('%')});
    case SearchMatch::Equal:
        return Sql(column + QStringLiteral(" = ?"), {value});
    }
    return Sql();
}

} // namespace

QString MasterListFilterProblem(const MasterListDef& def, const MasterListFilter& filter)
{
    if (filter.field < 0 || filter.field >= def.searchFields.size())
        return QString();
    const SearchField& f = def.searchFields.at(filter.field);
    return InputCheck::text(def.table, f.column, filter.value.trimmed(), QString(f.caption).remove(QLatin1Char(' ')));
}

Sql SearchExpression(const QString& column, SearchMatch match, const QString& value, const Dialect* dialect)
{
    return matchExpression(column, match, value, dialect);
}

Sql SearchCondition(const QString& column, SearchMatch match, const QString& value, const Dialect* dialect)
{
    if (value.isEmpty())
        return Sql();
    Sql s(QStringLiteral(" and "));
    s.add(matchExpression(column, match, value, dialect));
    return s;
}

namespace {

// The rows of table whose initials begin with what was typed, as `select` over them (empty Sql when
// the value gives no key or the field has no initials).
Sql initialsArm(const QString& select, const QString& table, const QString& initialsColumn, const QString& value,
                const Dialect& dialect)
{
    const QString key = initialsColumn.isEmpty() ? QString() : PinyinInitials::searchKey(value);
    if (key.isEmpty())
        return Sql();
    return NameInitials::RowsQuery(select, table, key, dialect);
}

// Every row's name tested in the list's order; the rows of the initials are gathered once (a
// subquery without reference to the row, which each engine reads into a set before the walk).
Sql scanCondition(const QString& table, const QString& column, SearchMatch match, const QString& initialsColumn,
                  const QString& value, const Dialect* dialect)
{
    const Sql initials = dialect ? initialsArm(QStringLiteral("s.F_RowID"), table, initialsColumn, value, *dialect) : Sql();
    if (initials.isEmpty())
        return SearchCondition(column, match, value, dialect);
    Sql s(QStringLiteral(" and ("));
    s.add(matchExpression(column, match, value, dialect));
    s.add(QStringLiteral(" or F_ID in ("));
    s.add(initials);
    s.add(QStringLiteral("))"));
    return s;
}

bool hasAsciiLetter(const QString& value)
{
    return std::any_of(value.cbegin(), value.cend(), [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
    });
}

// The rows of table a name search finds through one index each, as `select`: the names that hold a
// letter and match, and the rows whose initials begin with the search key (empty Sql when the value
// gives no key). The letter condition is the one the partial index was made with, so the engine
// reads that index instead of every name; a name without a letter cannot match a value with one.
Sql letterNamesArm(const QString& select, const QString& table, const QString& column, SearchMatch match,
                   const QString& value, const Dialect& dialect)
{
    const QString n = QStringLiteral("n.");
    Sql s(QStringLiteral("select ") + select + QStringLiteral(" from ") + table + QStringLiteral(" n where ") +
          dialect.asciiLetterCondition(n + column) + QStringLiteral(" and "));
    s.add(matchExpression(n + column, match, value, &dialect));
    return s;
}

// Both arms as one set.
Sql indexedArms(const QString& select, const QString& table, const QString& column, SearchMatch match,
                const QString& initialsColumn, const QString& value, const Dialect& dialect)
{
    Sql s = letterNamesArm(select, table, column, match, value, dialect);
    const Sql initials = initialsArm(QStringLiteral("s.F_RowID"), table, initialsColumn, value, dialect);
    if (!initials.isEmpty()) {
        // union all: a row found by both is there twice, which neither IN nor the count of rows to
        // gather minds.
        s.add(QStringLiteral(" union all "));
        s.add(initials);
    }
    return s;
}

// Whether the Indexed form serves this search: a value with a letter, in a column whose names that
// hold one are indexed.
bool indexedApplies(const QString& table, const QString& column, const QString& value, const Dialect* dialect)
{
    if (!dialect || !hasAsciiLetter(value))
        return false;
    const std::vector<LetterIndexDef>& indexes = letterIndexes();
    return std::any_of(indexes.cbegin(), indexes.cend(), [&](const LetterIndexDef& i) {
        return table.compare(QLatin1String(i.table), Qt::CaseInsensitive) == 0 &&
               column.compare(QLatin1String(i.column), Qt::CaseInsensitive) == 0;
    });
}

} // namespace

Sql NameSearchCondition(const QString& table, const QString& column, SearchMatch match, const QString& initialsColumn,
                        const QString& value, const Dialect* dialect, NameSearchForm form)
{
    if (form == NameSearchForm::Scan || !indexedApplies(table, column, value, dialect))
        return scanCondition(table, column, match, initialsColumn, value, dialect);
    const QString id = QStringLiteral("n.F_ID");
    if (form == NameSearchForm::Indexed) {
        Sql s(QStringLiteral(" and F_ID in ("));
        s.add(indexedArms(id, table, column, match, initialsColumn, value, *dialect));
        s.add(QStringLiteral(")"));
        return s;
    }
    // Probed: one IN per arm, joined by OR, which the engines cannot turn into a join of the
    // gathered rows (to be sorted whole); each arm is read once into a set that the walk in the
    // list's order looks each row up in.
    Sql s(QStringLiteral(" and (F_ID in ("));
    s.add(letterNamesArm(id, table, column, match, value, *dialect));
    const Sql initials = initialsArm(QStringLiteral("s.F_RowID"), table, initialsColumn, value, *dialect);
    if (!initials.isEmpty()) {
        s.add(QStringLiteral(") or F_ID in ("));
        s.add(initials);
    }
    s.add(QStringLiteral("))"));
    return s;
}

NameSearchForm ChooseNameSearchForm(Database& db, const QString& table, const QString& column,
                                    const QString& initialsColumn, const QString& value)
{
    if (value.isEmpty() || !indexedApplies(table, column, value, &db.dialect()))
        return NameSearchForm::Scan;
    const QString key = initialsColumn.isEmpty() ? QString() : PinyinInitials::searchKey(value);
    if (key.isEmpty())
        return NameSearchForm::Indexed; // only the few names that hold a letter can match
    // Gathering costs about a row fetched and sorted per row found; the walk in the list's order
    // (Probed) tests rows until a block is full, few when many initials match. Only the initials are
    // counted, through their index, and the count stops at the limit: cheap whatever the text. The
    // names that hold a letter are left out: few in the shops this serves, and where the engine
    // misjudges their index (PostgreSQL before a table's first vacuum) counting them would scan.
    const int limit = db.dialect().gatheredRowsLimit();
    Sql count(QStringLiteral("select count(*) from ("));
    count.add(initialsArm(QStringLiteral("1"), table, initialsColumn, value, db.dialect()));
    count.add(QStringLiteral(" limit ?) as found"), {limit});
    bool ok = false;
    const int found = db.scalar(count, &ok).toInt();
    if (!ok)
        return NameSearchForm::Scan;
    if (found < limit)
        return NameSearchForm::Indexed;
    return db.dialect().probesGatheredRows() ? NameSearchForm::Probed : NameSearchForm::Scan;
}

QString ActiveCondition(const QString& column)
{
    return QStringLiteral("(") + column + QStringLiteral(" = 0 or ") + column + QStringLiteral(" is null)");
}

QString OrderByCodes(const QStringList& columns, const Dialect* dialect)
{
    QStringList keys;
    for (const QString& c : columns)
        keys << (dialect ? dialect->textKey(c) : c);
    return QStringLiteral(" order by ") + keys.join(QStringLiteral(", "));
}

Sql BuildMasterListQuery(const MasterListDef& def, const MasterListFilter& filter, const Dialect* dialect)
{
    Sql q(QStringLiteral("select * from ") + def.table + QStringLiteral(" where (1=1)"));
    if (filter.field >= 0 && filter.field < def.searchFields.size()) {
        const SearchField& f = def.searchFields.at(filter.field);
        q.add(NameSearchCondition(def.table, f.column, f.match, f.initials, filter.value.trimmed(), dialect,
                                  filter.nameForm));
    }
    q.add(filter.extra);
    if (!filter.includeInactive && !def.inactiveColumn.isEmpty())
        q.add(QStringLiteral(" and ") + ActiveCondition(def.inactiveColumn));
    q.add(MasterListOrder);
    return q;
}

Sql BuildMasterListQuery(Database& db, const MasterListDef& def, MasterListFilter filter)
{
    if (filter.field >= 0 && filter.field < def.searchFields.size()) {
        const SearchField& f = def.searchFields.at(filter.field);
        filter.nameForm = ChooseNameSearchForm(db, def.table, f.column, f.initials, filter.value.trimmed());
    }
    return BuildMasterListQuery(def, filter, &db.dialect());
}

bool DeleteMasterRecord(Database& db, const QString& table, qint64 id, QString* error)
{
    // A row of names goes with the initials that find it.
    const bool named = NameInitials::Tables().contains(table, Qt::CaseInsensitive);
    Transaction t(db);
    if (t.started() && db.exec(Sql(QStringLiteral("delete from ") + table + QStringLiteral(" where F_ID = ?"), {id})) &&
        (!named || NameInitials::Forget(db, table, {id}, error)) && t.commit())
        return true;
    if (error)
        *error = db.lastError();
    return false;
}
