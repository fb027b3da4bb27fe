#include "MasterList.h"

#include "Dialect.h"
#include "PinyinInitials.h"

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

Sql NameSearchCondition(const QString& column, SearchMatch match, const QString& initialsColumn, const QString& value,
                        const Dialect* dialect)
{
    const QString key = initialsColumn.isEmpty() ? QString() : PinyinInitials::searchKey(value);
    if (key.isEmpty())
        return SearchCondition(column, match, value, dialect);
    Sql s(QStringLiteral(" and ("));
    s.add(matchExpression(column, match, value, dialect));
    s.add(QStringLiteral(" or "));
    s.add(matchExpression(initialsColumn, SearchMatch::Prefix, key, dialect));
    s.add(QStringLiteral(")"));
    return s;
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
        q.add(NameSearchCondition(f.column, f.match, f.initials, filter.value.trimmed(), dialect));
    }
    q.add(filter.extra);
    if (!filter.includeInactive && !def.inactiveColumn.isEmpty())
        q.add(QStringLiteral(" and ") + ActiveCondition(def.inactiveColumn));
    q.add(MasterListOrder);
    return q;
}

bool DeleteMasterRecord(Database& db, const QString& table, qint64 id, QString* error)
{
    if (db.exec(Sql(QStringLiteral("delete from ") + table + QStringLiteral(" where F_ID = ?"), {id})))
        return true;
    if (error)
        *error = db.lastError();
    return false;
}
