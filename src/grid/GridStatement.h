#pragma once

#include "Sql.h"

#include <QMetaType>
#include <QStringList>
#include <QVariantList>
#include <functional>

class Dialect;

// How the rows of a statement are read (see GridModel::setQuery).
struct GridQueryOptions
{
    // Fields of the result that give its order, the last one unique ({"F_Code", "F_ID"}): they replace
    // the statement's own final ORDER BY (ascending, nulls first), and each block of rows is read
    // after the last row read (WHERE (key, F_ID) > (?, ?) … LIMIT n), so a block costs the same at
    // any depth, and the last rows are read the same way backwards. They must be plain, unambiguous
    // names of the result. Empty: the statement keeps its own order and further blocks are read by
    // their position (OFFSET), which grows with depth.
    QStringList keys;
    // The statement is run once into a temporary table of the connection, numbered in its own
    // order; rows, count, sums, sorting and filters then read that table. For results that are
    // expensive to compute and small: every other reading would run them again.
    bool materialize = false;
    // Pages by a leading key, for grouped results too large to compute whole (a summary per client
    // and goods): `leading` selects the values of the result's first order key, each once, in
    // order, as one column; range(first, last) gives the statement of the rows whose leading value
    // lies between first and last (both included; a null first stands for the missing value, which
    // comes before every other), in the result's order. A block is the rows of the
    // next values of the leading key; the statement itself serves only the count, the sums and a
    // sort by another column (which computes it whole, into a table as `materialize` does).
    Sql leading;
    std::function<Sql(const QVariant& first, const QVariant& last)> range;
    // The statement reads tables private to the connection it runs on (work tables such as an
    // exclusion list): its count and sums must run there too, never on a connection of their own,
    // which would see those tables empty.
    bool privateTables = false;

    bool byLeadingKey() const { return !leading.isEmpty() && bool(range); }
};

// The statements one grid result is read with: its blocks of rows (after the last row read, before
// the first one, or by position), its count and sums, the table it is computed into once. Field
// names become SQL text only when they are plain, unambiguous names of the result itself; values
// (keys, filters) are bound.
class GridStatement
{
public:
    Sql sql;                  // the window's statement
    Sql filter;               // a condition over the result's fields (empty: every row)
    GridQueryOptions options;
    QStringList fields;       // the result's fields, once read (tie-breakers, sorting)
    int sortField = -1;       // the field the rows are sorted by; -1: the statement's own order
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    QString table;            // the result computed once (materialize), on the connection that made it
    quint64 tableSession = 0; // that connection's session (Database::connectionSerial) when it made it

    // Leading columns of a read that are not the result's (the table's row number).
    int hiddenFields() const { return table.isEmpty() ? 0 : 1; }
    // Blocks are read after the last key (or before the first), not by position.
    bool keyed() const;
    // The key fields in order, the sort field first.
    QStringList orderKeys() const;
    // Every table it reads is shared: any connection to the database gives the same count and sums.
    // Not so for a result computed into a table of its connection, or a statement over work tables.
    bool sharedTablesOnly() const { return table.isEmpty() && !options.privateTables; }
    // Blocks follow the values of a leading key (GridQueryOptions::leading), not the rows.
    bool byLeadingKey() const { return options.byLeadingKey() && table.isEmpty() && sortField < 0; }

    // The next block of at most limit rows (limit < 0: every row left). Keyed: the rows after the
    // keys `after` in the result's order (empty: from the first row); reverse reads backwards from
    // the last row, or from the row before the keys `after`, in reverse order. Otherwise by
    // position: the rows from `position` on. Keyed, skip passes over that many rows first (a page
    // far from any row read yet).
    Sql block(qint64 limit, const QVariantList& after, bool reverse, qint64 position, qint64 skip = 0) const;
    // The next values of the leading key after `after` (null: from the first), at most limit,
    // backwards when reverse.
    Sql leadingValues(qint64 limit, const QVariant& after, bool hasAfter, bool reverse) const;
    // The rows of the leading values first…last (in reverse order when reverse), filtered.
    Sql leadingRange(const QVariant& first, const QVariant& last, bool reverse) const;
    // One row: COUNT(*), then SUM(f) for each field named in summed (plain names of the result).
    Sql totals(const QStringList& summed) const;

    // The window's statement with the filter; tieBreak completes its final ORDER BY (see withTieBreakers).
    Sql base(bool tieBreak) const;
    // The statement in the order the rows are shown (a sort field first), every field as a tie-breaker.
    Sql ordered() const;

    // Computing the result into `name`: probe reads no row and describes the result's columns; then
    // create (with the dialect's column types), fill (numbering the rows in the order shown) and index.
    Sql probe() const;
    static QStringList tableStatements(const QString& name, const QStringList& fields, const QList<QMetaType>& types,
                                       const Dialect& dialect);
    Sql fill(const QString& name) const;
    // Or (where the dialect says so) made and filled at once by SELECT … INTO, each column cast to the
    // type create would give it; then indexed alike.
    Sql fillInto(const QString& name, const QStringList& fields, const QList<QMetaType>& types,
                 const Dialect& dialect) const;

    // The statement without its final top-level ORDER BY, for the count and the sums; unchanged when
    // that ordering might change which rows are selected (LIMIT/OFFSET after it) or when in doubt.
    static QString withoutFinalOrderBy(const QString& statement);
    // The statement in one fixed order: its final top-level ORDER BY completed by the positions
    // 1…fieldCount of its result (rows that tie on the given keys), or "ORDER BY 1, …" added when it has
    // none. Unchanged where the order decides the rows selected, or in doubt (see withoutFinalOrderBy).
    static QString withTieBreakers(const QString& statement, int fieldCount);
    // The statement as a subquery: without closing semicolons.
    static QString trimmed(const Sql& sql);
};
