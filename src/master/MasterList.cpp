#include "MasterList.h"

#include "Dialect.h"

Sql SearchCondition(const QString& column, SearchMatch match, const QString& value, const Dialect* dialect)
{
    if (value.isEmpty())
        return Sql();
    switch (match) {
    case SearchMatch::Prefix:
        return Sql(QStringLiteral(" and ") + (dialect ? dialect->prefixMatch(column) : column + QStringLiteral(" like ?") + Sql::LikeEscape),
                   {Sql::likeLiteral(value) + QLatin1Char('%')});
    case SearchMatch::Contains:
        return Sql(QStringLiteral(" and ") + column + QStringLiteral(" like ?") + Sql::LikeEscape,
                   {QLatin1Char('%') + Sql::likeLiteral(value) + QLatin1Char('%')});
    case SearchMatch::Equal:
        return Sql(QStringLiteral(" and ") + column + QStringLiteral(" = ?"), {value});
    }
    return Sql();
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
        q.add(SearchCondition(f.column, f.match, filter.value.trimmed(), dialect));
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
