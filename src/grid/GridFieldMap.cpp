/*
 * Keeps a grid's columns, the source's field names and a column-to-field index table, which
 * setColumns, setColumn and setFields keep in step. Names are compared without regard to case.
 * Types that columns declare are remembered by lower-cased field name and outlive the column sets
 * that declared them, so valueType and fieldType can fall back on them.
 */
#include "GridFieldMap.h"

void GridFieldMap::remember(const GridColumn& c)
{
    // Auto never overwrites a remembered type; a later declaration for the same field replaces the
    // earlier one.
    if (c.valueType != GridValueType::Auto)
        m_declaredTypes.insert(c.fieldName.toLower(), c.valueType);
}

void GridFieldMap::setColumns(const GridColumns& columns)
{
    m_columns = columns;
    for (const GridColumn& c : m_columns)
        remember(c);
    // Rebuilds the column-to-field table against the current fields, since the new columns may
    // name other fields.
    setFields(m_fields);
}

bool GridFieldMap::setColumn(int column, const GridColumn& descriptor)
{
    // The old descriptor is copied before it is overwritten; column must be a valid index.
    const GridColumn old = m_columns.at(column);
    m_columns[column] = descriptor;
    remember(descriptor);
    m_columnField[column] = fieldIndex(descriptor.fieldName);
    // Only a change of field or footer kind returns true; a new caption or width alone returns
    // false.
    return old.fieldName.compare(descriptor.fieldName, Qt::CaseInsensitive) != 0
        || old.footerType != descriptor.footerType;
}

void GridFieldMap::setFields(const QStringList& fields)
{
    m_fields = fields;
    m_columnField.clear();
    for (const GridColumn& c : m_columns)
        m_columnField.append(fieldIndex(c.fieldName));
}

QStringList GridFieldMap::columnFields(const QStringList& extra) const
{
    QStringList fields;
    for (const GridColumn& c : m_columns)
        fields << c.fieldName;
    for (const QString& field : extra)
        if (!fields.contains(field, Qt::CaseInsensitive))
            fields << field;
    return fields;
}

int GridFieldMap::fieldIndex(const QString& field) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int GridFieldMap::columnOfField(const QString& field) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).fieldName.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int GridFieldMap::fieldOfColumn(int column) const
{
    return column >= 0 && column < m_columnField.size() ? m_columnField.at(column) : -1;
}

void GridFieldMap::sumColumns(QList<int>* columns, QList<int>* fields) const
{
    for (int c = 0; c < m_columns.size(); ++c)
        if (m_columns.at(c).footerType == FooterType::Sum && fieldOfColumn(c) >= 0) {
            columns->append(c);
            fields->append(fieldOfColumn(c));
        }
}

GridValueType GridFieldMap::valueType(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return GridValueType::Auto;
    const GridColumn& c = m_columns.at(column);
    return c.valueType != GridValueType::Auto ? c.valueType
                                              : m_declaredTypes.value(c.fieldName.toLower(), GridValueType::Auto);
}

GridValueType GridFieldMap::fieldType(int field) const
{
    // The first column that shows the field with a non-Auto type decides. A field shown by no
    // column, or only by Auto ones, falls back to its remembered type.
    for (int c = 0; c < m_columnField.size(); ++c)
        if (m_columnField.at(c) == field) {
            const GridValueType t = valueType(c);
            if (t != GridValueType::Auto)
                return t;
        }
    if (field >= 0 && field < m_fields.size())
        return m_declaredTypes.value(m_fields.at(field).toLower(), GridValueType::Auto);
    return GridValueType::Auto;
}
