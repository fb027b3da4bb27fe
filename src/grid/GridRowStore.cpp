/*
 * Holds rows as tagged cells packed one after another into byte blocks, with m_rows giving each
 * row's start as a block index and an offset. openRow (or beginRow) makes the row's index entry,
 * and the put methods then append cells to the last block, so a row's cells must be put straight
 * after it, in field order. value finds a cell by stepping from the row's start with cellSize.
 * Cells of types without their own encoding keep an index into m_other, which is why rows holding
 * them are decoded and re-encoded whenever they move between stores.
 */
#include "GridRowStore.h"

#include "Money.h"

#include <QDate>
#include <algorithm>
#include <cstring>

namespace {

// A block is closed once it holds this much; rows are whole within one block.
constexpr qsizetype kBlockBytes = 1 << 20;

// Each cell starts with one of these as a single char; a new tag also needs a case in cellSize and
// value.
enum Tag : char { Null, Int64, Int32, Double, MoneyUnits, Text, Date, Bytes, Bool, Other };

template <class T>
void put(QByteArray& b, T v)
{
    // Raw bytes in native order; cells have no alignment, so they are read back through get's
    // memcpy.
    b.append(reinterpret_cast<const char*>(&v), sizeof v);
}

template <class T>
T get(const char* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Bytes taken by the cell at p, tag included.
qsizetype cellSize(const char* p)
{
    switch (Tag(*p)) {
    case Null: return 1;
    case Int64:
    case Double:
    case MoneyUnits:
    case Date: return 1 + 8;
    case Int32:
    case Other: return 1 + 4;
    case Bool: return 2;
    case Text:
    // A 4-byte length, then the payload: the text "abc" takes 1 + 4 + 3 = 8 bytes.
    case Bytes: return 1 + 4 + get<quint32>(p + 1);
    }
    return 1;
}

} // namespace

void GridRowStore::reset(int fields)
{
    m_fields = fields;
    m_blocks.clear();
    m_rows.clear();
    m_other.clear();
}

QByteArray& GridRowStore::openRow()
{
    // A block is closed only once it has reached kBlockBytes, so a row started just below the
    // limit is written whole past it; the extra 4096 reserved bytes absorb that without regrowing.
    if (m_blocks.empty() || m_blocks.back().size() >= kBlockBytes) {
        // A store that stays small (one page of rows) does not hold a whole block's worth.
        m_blocks.emplace_back();
        m_blocks.back().reserve(m_blocks.size() == 1 ? 64 * 1024 : kBlockBytes + 4096);
    }
    QByteArray& b = m_blocks.back();
    // The block index goes in the high bits and the offset in the low 40: block 2 at offset 100
    // gives (2 << 40) | 100.
    m_rows.push_back((quint64(m_blocks.size() - 1) << 40) | quint64(b.size()));
    return b;
}

void GridRowStore::appendNullRow()
{
    QByteArray& b = openRow();
    b.append(qsizetype(m_fields), char(Null));
}

void GridRowStore::appendRowOf(const GridRowStore& other, int row)
{
    // The caller must pass a row that exists: cellAt does not check it.
    const char* from = other.cellAt(row, 0);
    const char* to = from;
    for (int f = 0; f < m_fields; ++f) {
        // An Other cell's index refers to other.m_other, so its bytes would mean nothing here. The
        // whole row goes through QVariants instead, giving this store entries of its own.
        if (Tag(*to) == Other) {
            // Points into the other store's own list.
            QVariantList values;
            for (int g = 0; g < m_fields; ++g)
                values.append(other.value(row, g));
            append(values);
            return;
        }
        to += cellSize(to);
    }
    // No Other cell: the row's bytes, from its first cell to the end of its last, are copied as
    // they are.
    openRow().append(from, to - from);
}

void GridRowStore::append(const QVariantList& values)
{
    // putValue writes into m_blocks.back(), the block openRow has just made current. Missing
    // trailing values become nulls.
    openRow();
    for (int f = 0; f < m_fields; ++f)
        putValue(f < values.size() ? values.at(f) : QVariant());
}

void GridRowStore::putNull()
{
    m_blocks.back().append(char(Null));
}

void GridRowStore::putInt64(qint64 v)
{
    QByteArray& b = m_blocks.back();
    b.append(char(Int64));
    put<qint64>(b, v);
}

void GridRowStore::putDouble(double v)
{
    QByteArray& b = m_blocks.back();
    b.append(char(Double));
    put<double>(b, v);
}

void GridRowStore::putText(const char* utf8, qsizetype size)
{
    QByteArray& b = m_blocks.back();
    b.append(char(Text));
    put<quint32>(b, quint32(size));
    b.append(utf8, size);
}

void GridRowStore::putBytes(const char* data, qsizetype size)
{
    QByteArray& b = m_blocks.back();
    b.append(char(Bytes));
    put<quint32>(b, quint32(size));
    b.append(data, size);
}

void GridRowStore::putValue(const QVariant& v)
{
    QByteArray& b = m_blocks.back();
    // A typed null is stored as Null and comes back as an invalid QVariant.
    if (!v.isValid() || v.isNull()) {
        b.append(char(Null));
        return;
    }
    switch (v.typeId()) {
    case QMetaType::LongLong:
        putInt64(v.toLongLong());
        break;
    case QMetaType::Int:
        b.append(char(Int32));
        put<qint32>(b, v.toInt());
        break;
    case QMetaType::Double:
        putDouble(v.toDouble());
        break;
    case QMetaType::QString: {
        const QByteArray u = static_cast<const QString*>(v.constData())->toUtf8();
        putText(u.constData(), u.size());
        break;
    }
    case QMetaType::QDate:
        b.append(char(Date));
        put<qint64>(b, v.toDate().toJulianDay());
        break;
    case QMetaType::QByteArray: {
        const QByteArray& raw = *static_cast<const QByteArray*>(v.constData());
        putBytes(raw.constData(), raw.size());
        break;
    }
    case QMetaType::Bool:
        b.append(char(Bool));
        b.append(char(v.toBool() ? 1 : 0));
        break;
    default:
        // Money is kept as its integer units and rebuilt with Money::fromUnits in value.
        if (v.typeId() == qMetaTypeId<Money>()) {
            b.append(char(MoneyUnits));
            put<qint64>(b, v.value<Money>().units());
        } else {
            b.append(char(Other));
            // The cell holds the value's position in m_other, which grows with every such value.
            put<quint32>(b, quint32(m_other.size()));
            m_other.append(v);
        }
    }
}

void GridRowStore::append(GridRowStore&& other)
{
    if (other.m_rows.empty())
        return;
    // An empty store takes the other over whole; the other is reset so it is left empty but
    // usable.
    if (m_rows.empty() && m_blocks.empty() && m_other.isEmpty()) {
        *this = std::move(other);
        other.reset(m_fields);
        return;
    }
    if (!other.m_other.isEmpty()) {
        // Cells of other types point into the other store's own list: copied value by value.
        QVariantList row;
        for (int r = 0; r < other.rowCount(); ++r) {
            row.clear();
            for (int f = 0; f < m_fields; ++f)
                row.append(other.value(r, f));
            append(row);
        }
        return;
    }
    // Where each of the other's blocks goes: packed onto our last block while it has room (pages of
    // a few hundred rows would otherwise each keep a block's allocation), else taken over.
    std::vector<quint64> moved(other.m_blocks.size());
    for (size_t i = 0; i < other.m_blocks.size(); ++i) {
        QByteArray& b = other.m_blocks[i];
        // moved[i] is where the other's block i now starts. Block 0 appended to our block 3 of 500
        // bytes gives (3 << 40) | 500, and a row at offset 20 in it becomes (3 << 40) | 520 below.
        if (!m_blocks.empty() && m_blocks.back().size() + b.size() <= kBlockBytes) {
            QByteArray& last = m_blocks.back();
            moved[i] = (quint64(m_blocks.size() - 1) << 40) | quint64(last.size());
            last.append(b);
        } else {
            // A block taken over keeps only the bytes it uses.
            b.squeeze();
            moved[i] = quint64(m_blocks.size()) << 40;
            m_blocks.push_back(std::move(b));
        }
    }
    constexpr quint64 offsetMask = (quint64(1) << 40) - 1;
    // Grown by half again when full, never to the exact size: appended block after block, an exact
    // reserve would copy the whole index every time.
    const size_t needed = m_rows.size() + other.m_rows.size();
    if (needed > m_rows.capacity())
        m_rows.reserve(std::max(needed, m_rows.capacity() + m_rows.capacity() / 2));
    for (quint64 at : other.m_rows)
        m_rows.push_back(moved[size_t(at >> 40)] + (at & offsetMask));
    other.reset(other.m_fields);
}

const char* GridRowStore::cellAt(int row, int field) const
{
    // No bounds check: value checks row and field first.
    const quint64 at = m_rows[size_t(row)];
    // Finding field f means stepping over the f cells before it.
    const char* p = m_blocks[size_t(at >> 40)].constData() + (at & ((quint64(1) << 40) - 1));
    for (int f = 0; f < field; ++f)
        p += cellSize(p);
    return p;
}

QVariant GridRowStore::value(int row, int field) const
{
    if (row < 0 || row >= rowCount() || field < 0 || field >= m_fields)
        return QVariant();
    const char* p = cellAt(row, field);
    switch (Tag(*p)) {
    case Null: return QVariant();
    case Int64: return QVariant(get<qint64>(p + 1));
    case Int32: return QVariant(get<qint32>(p + 1));
    case Double: return QVariant(get<double>(p + 1));
    case MoneyUnits: return QVariant::fromValue(Money::fromUnits(get<qint64>(p + 1)));
    case Text: {
        const quint32 n = get<quint32>(p + 1);
        return n == 0 ? QVariant(QString(QLatin1String(""))) : QVariant(QString::fromUtf8(p + 5, qsizetype(n)));
    }
    case Date: return QVariant(QDate::fromJulianDay(get<qint64>(p + 1)));
    case Bytes: return QVariant(QByteArray(p + 5, qsizetype(get<quint32>(p + 1))));
    case Bool: return QVariant(p[1] != 0);
    // QList::value gives an invalid QVariant for an index outside the list.
    case Other: return m_other.value(qsizetype(get<quint32>(p + 1)));
    }
    return QVariant();
}

void GridRowStore::truncate(int rows)
{
    // Only the index shrinks: the dropped rows' bytes stay in the blocks, and new rows go after
    // them. A count outside 0…rowCount()-1 changes nothing.
    if (rows >= 0 && rows < rowCount())
        m_rows.resize(size_t(rows));
}

qint64 GridRowStore::bytes() const
{
    // Capacities, not sizes: reserved but unused memory is counted too.
    qint64 n = qint64(m_rows.capacity() * sizeof(quint64));
    for (const QByteArray& b : m_blocks)
        n += b.capacity();
    return n;
}
