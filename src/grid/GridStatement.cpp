#include "GridStatement.h"

#include "Dialect.h"

#include <algorithm>
#include <limits>

namespace {

// How a statement ends as far as its order goes.
enum class Ending {
    Unordered, // no ORDER BY (nor LIMIT and the like) at the top level
    Ordered,   // a final top-level ORDER BY at *orderAt, nothing after it that selects rows
    Fixed,     // the order decides which rows are selected (LIMIT/OFFSET/FETCH/FOR), or has placeholders
    Unknown,   // comments, unbalanced quotes or parentheses: left alone
};

Ending statementEnding(const QString& t, qsizetype* orderAt)
{
    // Walk the text outside quotes and parentheses; remember where the last "ORDER BY" at the top
    // level begins and which top-level words follow it.
    auto isWordChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    auto wordAt = [&](qsizetype i, QLatin1String w) {
        return t.mid(i, w.size()).compare(w, Qt::CaseInsensitive) == 0 && (i == 0 || !isWordChar(t.at(i - 1)))
               && (i + w.size() >= t.size() || !isWordChar(t.at(i + w.size())));
    };
    *orderAt = -1;
    int depth = 0;
    QChar quote;
    QList<qsizetype> topWords; // starts of top-level words after the last ORDER BY (all when none)
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (t.mid(i, 2) == QLatin1String("--") || t.mid(i, 2) == QLatin1String("/*")) {
            return Ending::Unknown;
        } else if (depth == 0 && isWordChar(c) && (i == 0 || !isWordChar(t.at(i - 1)))) {
            if (wordAt(i, QLatin1String("order"))) {
                qsizetype j = i + 5;
                while (j < t.size() && t.at(j).isSpace())
                    ++j;
                if (j > i + 5 && wordAt(j, QLatin1String("by"))) {
                    *orderAt = i;
                    topWords.clear();
                    continue;
                }
            }
            topWords << i;
        }
    }
    if (!quote.isNull() || depth != 0)
        return Ending::Unknown;
    for (qsizetype w : topWords)
        for (const char* stop : {"limit", "offset", "fetch", "for"})
            if (wordAt(w, QLatin1String(stop)))
                return Ending::Fixed;
    if (*orderAt < 0)
        return Ending::Unordered;
    if (t.mid(*orderAt).contains(QLatin1Char('?')))
        return Ending::Fixed;
    return Ending::Ordered;
}

// The condition "this row comes after the row whose keys were last" for ORDER BY keys[0] dir0,
// keys[1] dir1, … (ascending with nulls first, descending with nulls last), the last key unique:
// (k0 after v0) OR (k0 = v0 AND k1 after v1) OR … A null key value is compared with IS NULL, so
// rows with null keys are neither skipped nor read twice. A leading k0 >= v0 lets an index on k0
// start at the right place. Reading backwards (every key descending) takes the general form too: the
// index is walked from the end, past the rows read already, which are few where that happens.
Sql keysAfter(const QStringList& keys, const QList<bool>& descending, const QVariantList& last)
{
    // All ascending and no null value in the last row (a list by code and F_ID): one row comparison,
    // which an index on the keys serves as a range on both engines. A null key of a later row
    // makes the comparison null: such a row sorts first in its group, before the last row.
    if (std::none_of(descending.cbegin(), descending.cend(), [](bool d) { return d; })
        && std::none_of(last.cbegin(), last.cend(), [](const QVariant& v) { return v.isNull(); })) {
        Sql s(QStringLiteral("(") + keys.join(QStringLiteral(", ")) + QStringLiteral(") > ("));
        for (int i = 0; i < keys.size(); ++i)
            s.add(i == 0 ? QStringLiteral("?") : QStringLiteral(", ?"), {SqlValue::raw(last.at(i))});
        s.add(QStringLiteral(")"));
        return s;
    }
    Sql s(QStringLiteral("("));
    const bool firstKnown = !last.value(0).isNull() && !descending.value(0);
    if (firstKnown)
        s.add(keys.at(0) + QStringLiteral(" >= ? AND ("), {SqlValue::raw(last.at(0))});
    for (int i = 0; i < keys.size(); ++i) {
        s.add(i == 0 ? QStringLiteral("(") : QStringLiteral(" OR ("));
        for (int j = 0; j < i; ++j) {
            if (last.at(j).isNull())
                s.add(keys.at(j) + QStringLiteral(" IS NULL AND "));
            else
                s.add(keys.at(j) + QStringLiteral(" = ? AND "), {SqlValue::raw(last.at(j))});
        }
        const bool desc = descending.at(i);
        if (last.at(i).isNull())
            s.add(desc ? QStringLiteral("1 = 0") : keys.at(i) + QStringLiteral(" IS NOT NULL"));
        else if (desc)
            s.add(QStringLiteral("(") + keys.at(i) + QStringLiteral(" < ? OR ") + keys.at(i) + QStringLiteral(" IS NULL)"),
                  {SqlValue::raw(last.at(i))});
        else
            s.add(keys.at(i) + QStringLiteral(" > ?"), {SqlValue::raw(last.at(i))});
        s.add(QStringLiteral(")"));
    }
    s.add(firstKnown ? QStringLiteral("))") : QStringLiteral(")"));
    return s;
}

// `text` with the values of `from` bound to it, in order.
Sql withValues(const QString& text, const Sql& from)
{
    Sql s(text);
    for (const QVariant& v : from.values())
        s.bind(SqlValue::raw(v));
    return s;
}

void addFilter(Sql& s, const Sql& filter, const QLatin1String& joiner)
{
    if (filter.isEmpty())
        return;
    s.add(QString(joiner) + QStringLiteral(" ("));
    s.add(filter);
    s.add(QStringLiteral(")"));
}

} // namespace

QString GridStatement::trimmed(const Sql& sql)
{
    QString text = sql.text().trimmed();
    while (text.endsWith(QLatin1Char(';')))
        text = text.chopped(1).trimmed();
    return text;
}

QString GridStatement::withoutFinalOrderBy(const QString& statement)
{
    // The ordering stays where it is part of what the statement selects, or where in doubt.
    qsizetype orderAt = -1;
    if (statementEnding(statement, &orderAt) != Ending::Ordered)
        return statement;
    return statement.left(orderAt).trimmed();
}

QString GridStatement::withTieBreakers(const QString& statement, int fieldCount)
{
    qsizetype orderAt = -1;
    const Ending ending = statementEnding(statement, &orderAt);
    if (fieldCount <= 0 || (ending != Ending::Ordered && ending != Ending::Unordered))
        return statement;
    QString text = statement.trimmed();
    for (int i = 1; i <= fieldCount; ++i)
        text += (i == 1 && ending == Ending::Unordered ? QStringLiteral(" ORDER BY %1") : QStringLiteral(", %1")).arg(i);
    return text;
}

QStringList GridStatement::orderKeys() const
{
    QStringList keys;
    if (sortField >= 0 && sortField < fields.size())
        keys << fields.at(sortField);
    if (!table.isEmpty())
        keys << QStringLiteral("grid_rn");
    else
        keys << options.keys;
    return keys;
}

bool GridStatement::keyed() const
{
    if (table.isEmpty() && options.keys.isEmpty())
        return false;
    // Key names become SQL text: only plain names of the result itself.
    const QStringList keys = orderKeys();
    return std::all_of(keys.cbegin(), keys.cend(), [](const QString& k) { return Sql::isIdentifier(k); });
}

Sql GridStatement::base(bool tieBreak) const
{
    // The window's statement becomes a subquery: a closing semicolon would end it early.
    QString text = trimmed(sql);
    // Rows are read block by block, each block a statement of its own. Rows that tie on the window's
    // ORDER BY may come in another order in each of them (PostgreSQL sorts a LIMIT with a bounded heap),
    // and a statement without ORDER BY may be planned anew for each LIMIT (an ordered index scan for
    // the first rows, a hash for the rest), so a row could show twice and another never: the result's
    // own fields, by position, settle ties or give the order.
    if (tieBreak)
        text = withTieBreakers(text, int(fields.size()));
    if (filter.isEmpty())
        return withValues(text, sql);
    Sql s = withValues(QStringLiteral("SELECT * FROM (") + text + QStringLiteral(") AS f WHERE ("), sql);
    s.add(filter);
    s.add(QStringLiteral(")"));
    return s;
}

Sql GridStatement::ordered() const
{
    // A title click sorts in the outer statement, with every field as a tie-breaker of its own.
    const Sql inner = base(sortField < 0);
    Sql s = withValues(QStringLiteral("SELECT * FROM (") + inner.text() + QStringLiteral(") AS t"), inner);
    if (sortField >= 0 && sortField < fields.size()) {
        // By position, so no field name from a stored layout ever becomes SQL text. The other fields
        // follow as tie-breakers: rows are read in several statements and must come in the same order
        // every time.
        s.add(QStringLiteral(" ORDER BY %1 %2").arg(sortField + 1).arg(sortOrder == Qt::AscendingOrder
                                                                          ? QStringLiteral("ASC NULLS FIRST")
                                                                          : QStringLiteral("DESC NULLS LAST")));
        for (int i = 0; i < fields.size(); ++i)
            if (i != sortField)
                s.add(QStringLiteral(", %1").arg(i + 1));
    }
    return s;
}

Sql GridStatement::block(qint64 limit, const QVariantList& after, bool reverse, qint64 position, qint64 skip) const
{
    if (!keyed()) {
        // The statement's own order, completed by every field; blocks by position.
        Sql s = ordered();
        s.add(QStringLiteral(" LIMIT ? OFFSET ?"),
              {qint64(limit < 0 ? std::numeric_limits<qint64>::max() : limit), qMax<qint64>(0, position)});
        return s;
    }
    Sql s;
    if (!table.isEmpty()) {
        s = Sql(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" AS t WHERE (1=1)"));
    } else {
        // The statement's own final ORDER BY gives way to the keys; what it selects stays.
        s = withValues(QStringLiteral("SELECT * FROM (") + withoutFinalOrderBy(trimmed(sql))
                           + QStringLiteral(") AS t WHERE (1=1)"),
                       sql);
    }
    addFilter(s, filter, QLatin1String(" AND"));
    const QStringList keys = orderKeys();
    QList<bool> descending(keys.size(), false);
    if (sortField >= 0 && sortOrder == Qt::DescendingOrder)
        descending[0] = true;
    if (reverse)
        for (bool& d : descending)
            d = !d;
    if (after.size() == keys.size()) {
        s.add(QStringLiteral(" AND "));
        s.add(keysAfter(keys, descending, after));
    }
    QStringList order;
    for (int i = 0; i < keys.size(); ++i)
        order << keys.at(i) + (descending.at(i) ? QStringLiteral(" DESC NULLS LAST") : QStringLiteral(" ASC NULLS FIRST"));
    s.add(QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", ")));
    if (skip > 0)
        s.add(QStringLiteral(" LIMIT ? OFFSET ?"), {qint64(limit < 0 ? std::numeric_limits<qint64>::max() : limit), skip});
    else if (limit >= 0)
        s.add(QStringLiteral(" LIMIT ?"), {limit});
    return s;
}

Sql GridStatement::leadingValues(qint64 limit, const QVariant& after, bool hasAfter, bool reverse) const
{
    // The values named by a common table expression: their column may be called anything.
    Sql s = withValues(QStringLiteral("WITH grid_keys (grid_key) AS (") + withoutFinalOrderBy(trimmed(options.leading))
                           + QStringLiteral(") SELECT grid_key FROM grid_keys"),
                       options.leading);
    // A missing value (a document without a handler) comes first, as in the rows' own order; it is
    // compared with IS NULL, never with < or >, which would end the reading at it.
    if (hasAfter && after.isNull())
        s.add(reverse ? QStringLiteral(" WHERE 1 = 0") : QStringLiteral(" WHERE grid_key IS NOT NULL"));
    else if (hasAfter)
        s.add(reverse ? QStringLiteral(" WHERE (grid_key < ? OR grid_key IS NULL)") : QStringLiteral(" WHERE grid_key > ?"),
              {SqlValue::raw(after)});
    s.add(reverse ? QStringLiteral(" ORDER BY grid_key DESC NULLS LAST") : QStringLiteral(" ORDER BY grid_key ASC NULLS FIRST"));
    if (limit >= 0)
        s.add(QStringLiteral(" LIMIT ?"), {limit});
    return s;
}

Sql GridStatement::leadingRange(const QVariant& first, const QVariant& last, bool reverse) const
{
    const Sql range = options.range(first, last);
    if (filter.isEmpty() && !reverse)
        return range;
    // Filtered, or backwards: the range's own order by position, every field a tie-breaker.
    Sql s = withValues(QStringLiteral("SELECT * FROM (") + trimmed(range) + QStringLiteral(") AS t WHERE (1=1)"), range);
    addFilter(s, filter, QLatin1String(" AND"));
    if (reverse) {
        QStringList order;
        for (int i = 1; i <= fields.size(); ++i)
            order << QStringLiteral("%1 DESC").arg(i);
        if (!order.isEmpty())
            s.add(QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", ")));
    }
    return s;
}

Sql GridStatement::totals(const QStringList& summed) const
{
    QString select = QStringLiteral("SELECT COUNT(*)");
    for (const QString& f : summed)
        select += QStringLiteral(", SUM(") + f + QLatin1Char(')');
    if (!table.isEmpty()) {
        Sql s(select + QStringLiteral(" FROM ") + table + QStringLiteral(" AS t"));
        addFilter(s, filter, QLatin1String(" WHERE"));
        return s;
    }
    // The count and the sums do not depend on the order: without it the server skips the sort (or
    // the ordered walk of an index, three times slower than a plain scan on SQLite).
    const Sql inner = base(false);
    return withValues(select + QStringLiteral(" FROM (") + withoutFinalOrderBy(inner.text()) + QStringLiteral(") AS t"),
                      inner);
}

Sql GridStatement::probe() const
{
    return withValues(QStringLiteral("SELECT * FROM (") + trimmed(sql) + QStringLiteral(") AS s WHERE 1 = 0"), sql);
}

QStringList GridStatement::tableStatements(const QString& name, const QStringList& fields,
                                           const QList<QMetaType>& types, const Dialect& dialect)
{
    QStringList columns{QStringLiteral("grid_rn ") + dialect.resultColumnType(QMetaType::LongLong)};
    for (int i = 0; i < fields.size(); ++i)
        columns << fields.at(i) + QLatin1Char(' ') + dialect.resultColumnType(types.value(i).id());
    return {dialect.createWorkTablePrefix() + name + QStringLiteral(" (") + columns.join(QStringLiteral(", "))
                + QStringLiteral(")"),
            QStringLiteral("CREATE UNIQUE INDEX ") + name + QStringLiteral("_rn ON ") + name + QStringLiteral(" (grid_rn)")};
}

Sql GridStatement::fill(const QString& name) const
{
    // Numbered in the order shown: the statement's own (a grouped result in its leading order), or
    // the sort field's.
    const Sql rows = sortField >= 0 ? ordered() : Sql(withValues(trimmed(sql), sql));
    return withValues(QStringLiteral("INSERT INTO ") + name + QStringLiteral(" SELECT ROW_NUMBER() OVER (), s.* FROM (")
                          + rows.text() + QStringLiteral(") AS s"),
                      rows);
}

Sql GridStatement::fillInto(const QString& name, const QStringList& fields, const QList<QMetaType>& types,
                            const Dialect& dialect) const
{
    const Sql rows = sortField >= 0 ? ordered() : Sql(withValues(trimmed(sql), sql));
    QStringList columns{QStringLiteral("CAST(ROW_NUMBER() OVER () AS ") + dialect.resultColumnType(QMetaType::LongLong)
                        + QStringLiteral(") AS grid_rn")};
    for (int i = 0; i < fields.size(); ++i) {
        const QString type = dialect.resultColumnType(types.value(i).id());
        const QString column = QStringLiteral("s.") + fields.at(i);
        columns << (type.isEmpty() ? column : QStringLiteral("CAST(") + column + QStringLiteral(" AS ") + type + u')')
                + QStringLiteral(" AS ") + fields.at(i);
    }
    return withValues(QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" INTO TEMP ") + name
                          + QStringLiteral(" FROM (") + rows.text() + QStringLiteral(") AS s"),
                      rows);
}
