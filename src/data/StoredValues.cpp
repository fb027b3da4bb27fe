#include "StoredValues.h"

#include "Money.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cmath>

namespace StoredValues {

namespace {

// The condition under which a stored value of the column is certainly none the program holds, in
// SQL both engines read alike: beyond the range either way. SQLite orders a text or blob after
// every number, PostgreSQL a NaN after every number, so those fall under it too (SQLite keeps NaN
// as NULL). A value it lets through is judged again by fits().
QString outside(const QString& column)
{
    return QStringLiteral("(%1 < -99999999999.9999 OR %1 > 99999999999.9999)").arg(column);
}

QString idColumn(const TableDef& t)
{
    for (const ColumnDef& c : t.columns)
        if (c.type == ColType::Id)
            return QLatin1String(c.name);
    return QString();
}

QString shown(const QVariant& v)
{
    QString s = v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17) : v.toString();
    if (s.size() > 40)
        s = s.left(40) + QStringLiteral("…");
    return s;
}

} // namespace

bool fits(ColType type, const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return true;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return Quantity::inRange(value.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return Quantity::inRange(value.toDouble());
    default:
        break;
    }
    bool ok = false;
    if (type == ColType::Money)
        Money::fromString(value.toString(), &ok);
    else
        Quantity::fromString(value.toString(), &ok);
    return ok;
}

namespace {

// The money and quantity columns of a table that the check reads (see checkedColumns).
QList<const ColumnDef*> checkedDefs(const TableDef* t, int version)
{
    QList<const ColumnDef*> defs;
    if (!t || t->work || t->derived || !tableInVersion(*t, version))
        return defs;
    for (const ColumnDef& c : t->columns)
        if ((c.type == ColType::Money || c.type == ColType::Float) && c.since <= version)
            defs << &c;
    return defs;
}

} // namespace

QStringList checkedColumns(const QString& table, int version)
{
    QStringList columns;
    for (const ColumnDef* c : checkedDefs(findTable(table), version))
        columns << QLatin1String(c->name);
    return columns;
}

bool find(QSqlDatabase& db, const QString& schemaName, int version, int limit, QList<Fault>* out, bool* more,
          QString* error)
{
    out->clear();
    *more = false;
    for (const TableDef& t : schemaTables()) {
        const QList<const ColumnDef*> defs = checkedDefs(&t, version);
        const QString id = idColumn(t);
        if (defs.isEmpty() || id.isEmpty())
            continue;
        QStringList columns, conditions;
        for (const ColumnDef* c : defs) {
            columns << QLatin1String(c->name);
            conditions << outside(QLatin1String(c->name));
        }
        // Names of our own schema only: nothing here comes from a person or a file.
        const QString table = QLatin1String(t.name);
        const QString from = schemaName.isEmpty() ? table : schemaName + QLatin1Char('.') + table;
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 ORDER BY %1 LIMIT %5")
                        .arg(id, columns.join(QStringLiteral(", ")), from, conditions.join(QStringLiteral(" OR ")))
                        .arg(limit + 1))) {
            if (error) *error = q.lastError().text();
            return false;
        }
        while (q.next()) {
            for (int i = 0; i < defs.size(); ++i) {
                const QVariant v = q.value(i + 1);
                if (fits(defs.at(i)->type, v))
                    continue;
                if (out->size() == limit) {
                    *more = true;
                    return true;
                }
                out->append({table, columns.at(i), q.value(0).toString(), shown(v)});
            }
        }
        if (q.lastError().isValid()) {
            if (error) *error = q.lastError().text();
            return false;
        }
    }
    return true;
}

QString describe(const Fault& f)
{
    return QStringLiteral("表 %1 的列 %2（F_ID 为 %3 的行）的值 %4 不是本系统能保存的数值"
                          "（应在 -99,999,999,999.9999 至 99,999,999,999.9999 之间）")
        .arg(f.table, f.column, f.row, f.value);
}

QString restoreProblem(const Fault& f)
{
    return QStringLiteral("备份文件中") + describe(f) + QStringLiteral("，不能恢复（数据库未做任何更改）。");
}

} // namespace StoredValues
