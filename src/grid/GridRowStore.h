#pragma once

#include <QByteArray>
#include <QList>
#include <QVariant>
#include <vector>

// Rows read from a statement, held compactly: each row's cells are packed one after another into
// large byte blocks (a type tag, then the value: integers and doubles in 8 bytes, texts as UTF-8,
// dates as their day number), and a cell is decoded again when it is asked for. A million rows of
// a goods list take about a tenth of what one QVariant per cell takes, and appending never copies
// what is already held. Values come back as they went in, except that a text comes back as an equal
// QString and integer types as qlonglong; other types are kept as QVariants beside the blocks.
// Not thread-safe; owned by one model.
class GridRowStore
{
public:
    explicit GridRowStore(int fields = 0) : m_fields(fields) {}

    void reset(int fields);
    int fieldCount() const { return m_fields; }
    int rowCount() const { return int(m_rows.size()); }

    // Appends one row; values.size() must equal fieldCount().
    void append(const QVariantList& values);
    // Appends the rows of another store of the same fields (a block read on a worker's thread joins
    // the model's rows): small blocks are packed onto the last one, large ones taken over as they are.
    void append(GridRowStore&& other);
    // Appends one row of another store of the same fields as it is held there.
    void appendRowOf(const GridRowStore& other, int row);
    // Appends a row of nulls.
    void appendNullRow();
    // Builds a row cell by cell, fieldCount() cells after beginRow (reading straight from a
    // statement, without a QVariant per cell). Texts are UTF-8.
    void beginRow() { openRow(); }
    void putNull();
    void putInt64(qint64 v);
    void putDouble(double v);
    void putText(const char* utf8, qsizetype size);
    void putBytes(const char* data, qsizetype size);
    void putValue(const QVariant& v);
    QVariant value(int row, int field) const;
    // Forgets the rows from row on (a read that failed half-way).
    void truncate(int rows);

    // Bytes held (blocks and row index), for the benchmarks.
    qint64 bytes() const;

private:
    // Starts a row: the block it goes into, with the row's index entry made.
    QByteArray& openRow();
    const char* cellAt(int row, int field) const;

    int m_fields = 0;
    std::vector<QByteArray> m_blocks; // each at most kBlockBytes (a row never spans two)
    // Per row: block index (high 24 bits) and offset in it (low 40 bits).
    std::vector<quint64> m_rows;
    QList<QVariant> m_other; // values of types the blocks do not encode
};
