/*
 * Keeps the rows of one grid result. The head holds rows read in order from row 0. Once a count
 * opens a gap, sorted pages that never touch hold rows read beyond it. need and request use plan
 * to choose which page to read for a missing row. The caller reads that page and passes the block
 * to place, which checks the generation and the plan again before insert merges it with the head
 * or neighbouring pages. reset bumps the generation so earlier asks are dropped. m_requested lets
 * only one view request be out at a time; place and fillGap clear it.
 */
#include "GridPageCache.h"

#include "GridPageSource.h"

#include <algorithm>

void GridPageCache::reset(int fields)
{
    m_fields = fields;
    // Any Ask made before this carries a lower generation, so place returns Stale for it.
    ++m_generation;
    m_head.reset(fields);
    m_lastKey.clear();
    m_pages.clear();
    m_sparse = false;
    m_rows = 0;
    m_requested = false;
}

void GridPageCache::appendHead(GridRowStore&& rows, const QVariantList& lastKey)
{
    // An empty block leaves m_lastKey on the last row actually held.
    if (rows.rowCount() == 0)
        return;
    m_head.append(std::move(rows));
    m_lastKey = lastKey;
}

void GridPageCache::openGap(int rows)
{
    // A count that does not pass the head opens no gap, and rows() keeps reporting the head.
    if (rows <= headRows())
        return;
    m_rows = rows;
    m_sparse = true;
}

const GridPageCache::Page* GridPageCache::pageOf(int row) const
{
    // Only the page just before the first one starting after row can hold it. Example: pages at
    // 100 (50 rows) and 300, row 120: upper_bound gives 300, the page at 100 ends at 150, so it is
    // found.
    auto it = std::upper_bound(m_pages.cbegin(), m_pages.cend(), row, [](int r, const Page& p) { return r < p.start; });
    if (it == m_pages.cbegin())
        return nullptr;
    --it;
    return row < it->start + it->rows.rowCount() ? &*it : nullptr;
}

bool GridPageCache::holds(int row) const
{
    if (row < 0 || row >= rows())
        return false;
    return row < headRows() || pageOf(row);
}

QVariant GridPageCache::value(int row, int field) const
{
    if (row < 0)
        return QVariant();
    if (row < headRows())
        return m_head.value(row, field);
    const Page* p = pageOf(row);
    return p ? p->rows.value(row - p->start, field) : QVariant();
}

bool GridPageCache::plan(int row, int pageRows, Plan* plan) const
{
    if (!m_sparse)
        return false;
    // The gap around row: after the head or a page, before the next page or the end.
    int gapStart = headRows();
    QVariantList before = m_lastKey;
    size_t next = 0;
    // After the loop, gapStart is the end of the last page at or before row, and before is its
    // last key.
    for (; next < m_pages.size() && m_pages[next].start <= row; ++next) {
        gapStart = m_pages[next].start + m_pages[next].rows.rowCount();
        before = m_pages[next].lastKey;
    }
    const int gapEnd = next < m_pages.size() ? m_pages[next].start : m_rows;
    if (row < gapStart || row >= gapEnd)
        return false;
    const QVariantList beyond = next < m_pages.size() ? m_pages[next].firstKey : QVariantList();
    // A page next to what is held is read from there (after its last key, or backwards before the
    // first key of what follows); a page in the middle skips rows from the nearer side.
    const int want = qMin(qMax(1, pageRows), gapEnd - gapStart);
    // Example: gap 50 to 1000, want 100, row 500: start 450, skipForward 400, skipBackward 450, so
    // the read goes forward skipping 400.
    int start = qBound(gapStart, row - want / 2, gapEnd - want);
    // Near an edge the page is pinned to it, so skip is 0 and the page joins what it touches.
    if (row - gapStart < want)
        start = gapStart;
    else if (gapEnd - row <= want)
        start = gapEnd - want;
    const qint64 skipForward = start - gapStart;
    const qint64 skipBackward = gapEnd - (start + want);
    plan->start = start;
    plan->want = want;
    // On a tie it reads backwards only when no page follows, so from the result's end.
    plan->reverse = skipBackward < skipForward || (skipBackward == skipForward && next >= m_pages.size());
    plan->skip = plan->reverse ? skipBackward : skipForward;
    plan->after = plan->reverse ? beyond : before;
    return true;
}

std::optional<GridPageCache::Ask> GridPageCache::need(int row, int pageRows) const
{
    Ask a;
    a.generation = m_generation;
    a.row = row;
    if (!plan(row, pageRows, &a.plan))
        return std::nullopt;
    return a;
}

std::optional<GridPageCache::Ask> GridPageCache::request(int row, int pageRows)
{
    if (m_requested)
        return std::nullopt;
    std::optional<Ask> a = need(row, pageRows);
    if (a) {
        a->forView = true;
        m_requested = true;
    }
    return a;
}

GridPageCache::Placed GridPageCache::place(const Ask& ask, GridBlock& b, bool ok)
{
    if (ask.generation != m_generation)
        return Placed::Stale;
    if (ask.forView)
        m_requested = false;
    if (!m_sparse)
        return Placed::Stale;
    Plan now;
    // Replanned with the asked size. False means the row is held now or no gap is open.
    if (!plan(ask.row, ask.plan.want, &now))
        return Placed::Held;
    if (!now.sameRead(ask.plan))
        return Placed::Moved;
    const Plan& p = ask.plan;
    ok = ok && b.ok;
    GridRowStore rows(m_fields);
    const int got = ok ? qMin(b.rows.rowCount(), p.want) : 0;
    // Rows the result no longer has (it changed since it was counted) or that failed stay empty.
    if (p.reverse) {
        // A reverse block comes last row first, so missing rows pad the front before the rows are
        // turned into row order.
        for (int i = got; i < p.want; ++i)
            rows.appendNullRow();
        for (int i = got - 1; i >= 0; --i)
            rows.appendRowOf(b.rows, i);
    } else {
        // The store is moved whole only when it holds exactly the wanted rows.
        if (got == p.want && b.rows.rowCount() == got)
            rows = std::move(b.rows);
        else
            for (int i = 0; i < got; ++i)
                rows.appendRowOf(b.rows, i);
        for (int i = got; i < p.want; ++i)
            rows.appendNullRow();
    }
    // In a reverse read the block's first row is the page's last, so the keys swap.
    QVariantList firstKey = p.reverse ? b.lastKey : b.firstKey;
    QVariantList lastKey = p.reverse ? b.firstKey : b.lastKey;
    // With no row read, the page takes the plan's keys, so a read planned next to it starts from
    // the same place.
    if (got == 0)
        firstKey = lastKey = p.after;
    insert(p.start, std::move(rows), std::move(firstKey), std::move(lastKey));
    return Placed::Done;
}

void GridPageCache::insert(int start, GridRowStore rows, QVariantList firstKey, QVariantList lastKey)
{
    const int n = rows.rowCount();
    auto next = std::lower_bound(m_pages.begin(), m_pages.end(), start, [](const Page& p, int s) { return p.start < s; });
    const bool joinsNext = next != m_pages.end() && next->start == start + n;
    if (next == m_pages.begin() && start == m_head.rowCount()) {
        m_head.append(std::move(rows));
        m_lastKey = std::move(lastKey);
        if (joinsNext) {
            m_head.append(std::move(next->rows));
            m_lastKey = next->lastKey;
            m_pages.erase(next);
        }
    } else if (next != m_pages.begin() && std::prev(next)->start + std::prev(next)->rows.rowCount() == start) {
        Page& p = *std::prev(next);
        p.rows.append(std::move(rows));
        p.lastKey = std::move(lastKey);
        if (joinsNext) {
            p.rows.append(std::move(next->rows));
            p.lastKey = next->lastKey;
            m_pages.erase(next);
        }
    } else if (joinsNext) {
        rows.append(std::move(next->rows));
        next->rows = std::move(rows);
        next->start = start;
        next->firstKey = std::move(firstKey);
    } else {
        m_pages.insert(next, Page{start, std::move(rows), std::move(firstKey), std::move(lastKey)});
    }
    if (m_pages.empty() && m_head.rowCount() >= m_rows)
        m_sparse = false; // every row is held in order again
}

void GridPageCache::fillGap(GridRowStore&& rows, const QVariantList& lastKey)
{
    if (rows.rowCount() > 0)
        m_lastKey = lastKey;
    m_head.append(std::move(rows));
    // The gap's rows now sit in the head in order, so the pages are no longer needed.
    m_pages.clear();
    m_sparse = false;
    m_requested = false;
}
