#pragma once

#include "GridColumn.h"

#include <QList>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

// Rows held in memory by a grid: the lines of a document being edited, small results built in C++.
// Values row by row, fields.size() of them per row. Values are kept as the type of their field (the
// types come from the model's GridFieldMap); an untyped field keeps what it is given.
class GridFieldMap;

class GridMemoryRows
{
public:
    // Replaces every row; a row shorter than the fields gets nulls.
    void reset(const QStringList& fields, const QList<QVariantList>& rows = {});
    void clear() { reset({}); }

    const QStringList& fields() const { return m_fields; }
    int rowCount() const { return m_rows; }
    const QVariant& at(int row, int field) const { return m_values.at(qsizetype(row) * m_fields.size() + field); }
    QVariant& ref(int row, int field) { return m_values[qsizetype(row) * m_fields.size() + field]; }

    // Values of typed fields become their type (a price read as a double becomes Money); one that
    // cannot stays as it came.
    void coerce(const GridFieldMap& types);
    // What value, entered into a cell of type, stands for (false when it is not of that type). With no
    // type, a text entered where a number is (the cell holds one, or number says the column shows
    // numbers) is read as a number of the cell's kind: Money stays Money.
    bool entered(int row, int field, GridValueType type, bool number, const QVariant& value, QVariant* out) const;
    // Sets a value converted to type; false when it is not of that type. *changed: the cell changed.
    bool set(int row, int field, GridValueType type, const QVariant& value, bool* changed);
    // Appends a row (field → value; values converted by their fields' types, one that cannot be, or of
    // an unknown field, stays null); returns its index.
    int append(const QVariantMap& values, const GridFieldMap& types);
    void remove(int row, int count);
    // Sorts the rows, stable, by one field (GridFormat::compare: numbers by value, texts without
    // regard to case, nulls first when ascending); returns the new index of each old row.
    QList<int> sort(int field, Qt::SortOrder order);
    // Every row as field → value.
    QList<QVariantMap> all() const;

private:
    QStringList m_fields;
    QList<QVariant> m_values;
    int m_rows = 0;
};
