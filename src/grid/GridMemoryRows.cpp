/*
 * Keeps grid rows in one flat list, row after row, each row exactly as wide as the field list, so
 * a cell sits at row × field count + field. reset fills the list. coerce, entered, set and append
 * convert values through GridFormat::coerce with types from a GridFieldMap. sort and remove move
 * whole row blocks so this layout holds.
 */
#include "GridMemoryRows.h"

#include "GridFieldMap.h"
#include "GridFormat.h"
#include "Money.h"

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

void GridMemoryRows::coerce(const GridFieldMap& types)
{
    for (int f = 0; f < m_fields.size(); ++f) {
        const GridValueType t = types.fieldType(f);
        if (t == GridValueType::Auto)
            continue;
        for (int r = 0; r < m_rows; ++r) {
            QVariant v;
            if (GridFormat::coerce(t, at(r, f), &v))
                ref(r, f) = v;
        }
    }
}

bool GridMemoryRows::entered(int row, int field, GridValueType type, bool number, const QVariant& value,
                             QVariant* out) const
{
    if (type != GridValueType::Auto)
        return GridFormat::coerce(type, value, out);
    *out = value;
    const QVariant& old = at(row, field);
    if (!(IsNumber(old) || number) || value.typeId() != QMetaType::QString)
        return true;
    const QString t = value.toString().trimmed();
    if (t.isEmpty()) {
        *out = QVariant();
        return true;
    }
    bool ok = false;
    const Money m = Money::fromString(t, &ok);
    // Money::fromString decides whether the text is a number: a text it rejects is refused even
    // when the cell held a double.
    if (!ok)
        return false;
    if (GridFormat::isMoney(old)) {
        *out = QVariant::fromValue(m);
    } else {
        QString plain = t;
        // The cell gets the double the text spells, not the Money's value; the Money is used only
        // when this double parse fails.
        plain = NumberText::withoutGrouping(plain.remove(QChar(0xFFE5)), &ok); // grouping checked above
        const double d = plain.toDouble(&ok);
        *out = ok ? QVariant(d) : QVariant(m.toDouble());
    }
    return true;
}

bool GridMemoryRows::set(int row, int field, GridValueType type, const QVariant& value, bool* changed)
{
    QVariant typed;
    if (!GridFormat::coerce(type, value, &typed))
        return false;
    QVariant& c = ref(row, field);
    *changed = !(c == typed && c.typeId() == typed.typeId());
    c = typed;
    return true;
}

int GridMemoryRows::append(const QVariantMap& values, const GridFieldMap& types)
{
    // The new row's nulls go in first, so ref(m_rows, f) below already addresses it before m_rows
    // is raised.
    for (int f = 0; f < m_fields.size(); ++f)
        m_values.append(QVariant());
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const int f = types.fieldIndex(it.key());
        QVariant typed;
        if (f >= 0 && GridFormat::coerce(types.fieldType(f), it.value(), &typed))
            ref(m_rows, f) = typed;
    }
    return m_rows++;
}

void GridMemoryRows::remove(int row, int count)
{
    const qsizetype n = m_fields.size();
    // Rows are contiguous blocks, so removing count × field-count values drops whole rows; row and
    // count must lie within the rows.
    m_values.remove(qsizetype(row) * n, qsizetype(count) * n);
    m_rows -= count;
}

QList<int> GridMemoryRows::sort(int field, Qt::SortOrder order)
{
    QList<int> perm(m_rows);
    std::iota(perm.begin(), perm.end(), 0);
    // Indices are sorted instead of rows so that the permutation can be returned; stable_sort
    // keeps rows with equal keys in their old order.
    std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) {
        const int c = GridFormat::compare(at(a, field), at(b, field));
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    QList<QVariant> sorted;
    sorted.reserve(m_values.size());
    QList<int> newIndex(m_rows);
    const qsizetype n = m_fields.size();
    for (int i = 0; i < m_rows; ++i) {
        // newIndex maps old rows to new positions: perm [2,0,1] gives newIndex [1,2,0].
        newIndex[perm.at(i)] = i;
        for (qsizetype k = 0; k < n; ++k)
            sorted.append(m_values.at(qsizetype(perm.at(i)) * n + k));
    }
    m_values = std::move(sorted);
    return newIndex;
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
