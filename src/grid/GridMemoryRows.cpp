#include "GridMemoryRows.h"

#include "GridFormat.h"

#include <algorithm>
#include <numeric>

void GridMemoryRows::reset(const QStringList& fields, const QList<QVariantList>& rows)
{
    m_fields = fields;
    m_values.clear();
    m_values.reserve(qsizetype(rows.size()) * fields.size());
    for (const QVariantList& r : rows)
        for (int f = 0; f < fields.size(); ++f)
            m_values.append(f < r.size() ? r.at(f) : QVariant());
    m_rows = int(rows.size());
}

int GridMemoryRows::appendEmpty()
{
    for (int f = 0; f < m_fields.size(); ++f)
        m_values.append(QVariant());
    return m_rows++;
}

void GridMemoryRows::remove(int row, int count)
{
    const qsizetype n = m_fields.size();
    m_values.remove(qsizetype(row) * n, qsizetype(count) * n);
    m_rows -= count;
}

QList<int> GridMemoryRows::sortedOrder(int field, Qt::SortOrder order) const
{
    QList<int> perm(m_rows);
    std::iota(perm.begin(), perm.end(), 0);
    std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) {
        const int c = GridFormat::compare(at(a, field), at(b, field));
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    return perm;
}

void GridMemoryRows::reorder(const QList<int>& oldIndexes)
{
    QList<QVariant> sorted;
    sorted.reserve(m_values.size());
    const qsizetype n = m_fields.size();
    for (int old : oldIndexes)
        for (qsizetype k = 0; k < n; ++k)
            sorted.append(m_values.at(qsizetype(old) * n + k));
    m_values = std::move(sorted);
}

QList<QVariantMap> GridMemoryRows::all() const
{
    QList<QVariantMap> rows;
    rows.reserve(m_rows);
    for (int r = 0; r < m_rows; ++r) {
        QVariantMap m;
        for (int f = 0; f < m_fields.size(); ++f)
            m.insert(m_fields.at(f), at(r, f));
        rows.append(m);
    }
    return rows;
}
