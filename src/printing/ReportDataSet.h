#pragma once

#include "GridColumn.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariant>
#include <memory>

class Database;
class QAbstractItemModel;
class QSqlQuery;
class Sql;

// Rows of named values that a report runs over. Column names are matched without regard to case
// (statements spell one column "F_Code", "F_code" or "f_code"). The current row is the row that
// bands outside the data bands see: a document window binds the day's headers positioned on the
// shown document.
class ReportDataSet
{
public:
    virtual ~ReportDataSet() = default;

    virtual QStringList columnNames() const = 0;
    virtual int rowCount() const = 0;
    virtual QVariant value(int row, int column) const = 0;

    // Index of a column by name, -1 when the data set has none.
    int columnIndex(const QString& name) const;
    QVariant value(int row, const QString& column) const;

    int currentRow() const { return m_currentRow; }
    void setCurrentRow(int row) { m_currentRow = row; }

protected:
    // Call when the column names change.
    void columnsChanged() { m_index.clear(); }

private:
    mutable QHash<QString, int> m_index; // lower-case name → column
    int m_currentRow = 0;
};

// Rows held in memory: query results, CSV files, rows built by a caller.
class MemoryDataSet : public ReportDataSet
{
public:
    MemoryDataSet() = default;
    explicit MemoryDataSet(const QStringList& columns) : m_columns(columns) {}

    QStringList columnNames() const override { return m_columns; }
    int rowCount() const override { return int(m_rows.size()); }
    QVariant value(int row, int column) const override;

    void setColumns(const QStringList& columns);
    void addRow(const QVariantList& values) { m_rows << values; }
    void reserve(int rows) { m_rows.reserve(rows); }

private:
    QStringList m_columns;
    QList<QVariantList> m_rows;
};

// Every row of an executed query, from its first row on (a report prints them all). Column names
// come from the query's record; values are kept as the driver gives them.
std::shared_ptr<MemoryDataSet> DataSetFromQuery(QSqlQuery& query);
// Runs the statement and reads its rows; nullptr with *error on failure (nothing is shown: the
// caller reports it).
std::shared_ptr<MemoryDataSet> DataSetFromSql(Database& db, const Sql& sql, QString* error);
// A UTF-8 CSV file (a byte-order mark is skipped): the first record holds the column names; fields
// may be quoted with '"' (a doubled quote inside stands for one) and then hold commas and line
// breaks. Values stay text. nullptr with *error when the file cannot be read or is malformed.
std::shared_ptr<MemoryDataSet> DataSetFromCsv(const QString& path, QString* error);
std::shared_ptr<MemoryDataSet> DataSetFromCsvText(const QString& text, QString* error);

// A live view of a table model, for printing what a grid shows. Each column describes one model
// column, found by its field name: first a header whose FieldNameRole (Qt::UserRole) data equals
// it, then a header whose display text equals it (a query model's headers are the field names
// until captions are set), else the model column at the same position. Values are read with
// Qt::EditRole (the raw value); the caller applies display formats.
class ModelDataSet : public ReportDataSet
{
public:
    static constexpr int FieldNameRole = Qt::UserRole;

    ModelDataSet(const QAbstractItemModel* model, const GridColumns& columns);

    QStringList columnNames() const override { return m_names; }
    int rowCount() const override;
    QVariant value(int row, int column) const override;

private:
    const QAbstractItemModel* m_model;
    QStringList m_names;
    QList<int> m_modelColumns;
};
