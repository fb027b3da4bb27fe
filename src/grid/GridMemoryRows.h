#pragma once

#include <QList>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

// Rows held in memory by a grid: the lines of a document being edited, small results built in C++.
// Values row by row, fields.size() of them per row; what a value means is the model's business.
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

    // Appends a row of nulls; returns its index.
    int appendEmpty();
    void remove(int row, int count);
    // The rows in a stable order by one field (GridFormat::compare: numbers by value, texts without
    // regard to case, nulls first when ascending): the old index of each row in its new place.
    QList<int> sortedOrder(int field, Qt::SortOrder order) const;
    void reorder(const QList<int>& oldIndexes);
    // Every row as field → value.
    QList<QVariantMap> all() const;

private:
    QStringList m_fields;
    QList<QVariant> m_values;
    int m_rows = 0;
};
