#pragma once

#include "GridColumn.h"

#include <QHash>
#include <QList>
#include <QStringList>

// Which source field each column of a grid shows, and the type its values are kept as. Fields are
// found without regard to case; a column whose field the source does not have maps to -1. A type a
// column declares stays with its field across later column sets (a stored layout does not record
// types), so a column that does not declare one takes it.
class GridFieldMap
{
public:
    void setColumns(const GridColumns& columns);
    // Replaces one column; true when its field or footer kind changed (what the model rebuilds for).
    bool setColumn(int column, const GridColumn& descriptor);
    const GridColumns& columns() const { return m_columns; }
    int columnCount() const { return int(m_columns.size()); }
    const GridColumn& column(int column) const { return m_columns.at(column); }

    // The source's fields, as the source names them (none: every column maps to -1).
    void setFields(const QStringList& fields);
    const QStringList& fields() const { return m_fields; }

    // The columns' fields, then those of extra that none of them shows: the fields of rows made for
    // the columns.
    QStringList columnFields(const QStringList& extra) const;
    int fieldIndex(const QString& field) const;
    int columnOfField(const QString& field) const;
    int fieldOfColumn(int column) const;
    // The columns with a Sum footer whose field the source has, and those fields.
    void sumColumns(QList<int>* columns, QList<int>* fields) const;

    // A column's own type, else the one its field was declared with before; Auto when neither.
    GridValueType valueType(int column) const;
    // The type of a source field: that of a column showing it, else its declared one; Auto when none.
    GridValueType fieldType(int field) const;

private:
    void remember(const GridColumn& c);

    GridColumns m_columns;
    QStringList m_fields;
    QList<int> m_columnField;                      // column → source field index, -1 when missing
    QHash<QString, GridValueType> m_declaredTypes; // lower-case field → type
};
