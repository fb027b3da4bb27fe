#include "GridModel.h"

#include "Database.h"
#include "GridModelChange.h"
#include "GridPageSource.h"
#include "QueryWorker.h"

#include <QTimer>
#include <algorithm>
#include <limits>
#include <memory>

namespace {

// Rows of one page read between pages already held (readLastRows), in fetch blocks: by default
// 512, a screenful many times over, read in a few milliseconds while the rows are painted.
constexpr int kPageBlocks = 2;

} // namespace

// --- rows read past a gap -------------------------------------------------------------------------------

bool GridModel::readLastRows()
{
    if (m_mode != Mode::Sql || (!m_db && !m_worker))
        return false;
    waitForRows();
    if (m_sparse || holdsAll())
        return true;
    if (!m_st.keyed() || m_st.byLeadingKey())
        return false;
    if (!m_countKnown && !m_totalsKnown) {
        // The count alone places the rows; the sums, slower, follow as they would have.
        auto r = std::make_shared<GridTotalsResult>();
        const GridStatement st = m_st;
        const int generation = m_generation;
        bool done = false;
        submit(m_worker, [r, st](Database& db) { *r = GridPageSource::totals(db, st, {}); }, [&done](bool) { done = true; });
        if (m_worker)
            m_worker->wait(m_fetchTicket);
        if (generation != m_generation)
            return false;
        if (done && r->ok && !m_countKnown) {
            m_serverRows = qMax<qint64>(r->values.value(0).toLongLong(), m_rowCount);
            m_countKnown = true;
        }
    }
    if (!m_countKnown)
        waitForTotals();
    if (!m_countKnown || m_serverRows > std::numeric_limits<int>::max())
        return false;
    if (m_atEnd || m_serverRows <= m_rowCount)
        return true;
    {
        // The rows between are present from now on, read when they are asked for.
        ChangeScope changing(m_changing);
        beginInsertRows(QModelIndex(), m_rowCount, int(m_serverRows) - 1);
        m_rowCount = int(m_serverRows);
        m_sparse = true;
        m_atEnd = true;
        endInsertRows();
    }
    readPageAt(m_rowCount - 1);
    return true;
}

QVariant GridModel::pagedCell(int row, int field) const
{
    if (!m_sparse || row < 0 || row >= m_rowCount)
        return QVariant();
    auto find = [this, row]() -> const Page* {
        auto it = std::upper_bound(m_pages.cbegin(), m_pages.cend(), row,
                                   [](int r, const Page& p) { return r < p.start; });
        if (it == m_pages.cbegin())
            return nullptr;
        --it;
        return row < it->start + it->rows.rowCount() ? &*it : nullptr;
    };
    const Page* p = find();
    if (!p) {
        // Asked by the view as it paints: the page is read now, so the row shows at once.
        const_cast<GridModel*>(this)->readPageAt(row);
        if (row < m_store.rowCount())
            return m_store.value(row, field);
        p = find();
    }
    return p ? p->rows.value(row - p->start, field) : QVariant();
}

bool GridModel::planPage(int row, PagePlan* plan) const
{
    // The gap around row: after the rows read in order or a page, before the next page or the end.
    int gapStart = m_store.rowCount();
    QVariantList before = m_lastKey;
    size_t next = 0;
    for (; next < m_pages.size() && m_pages[next].start <= row; ++next) {
        gapStart = m_pages[next].start + m_pages[next].rows.rowCount();
        before = m_pages[next].lastKey;
    }
    const int gapEnd = next < m_pages.size() ? m_pages[next].start : m_rowCount;
    if (row < gapStart || row >= gapEnd)
        return false;
    const QVariantList beyond = next < m_pages.size() ? m_pages[next].firstKey : QVariantList();
    // A page next to what is held is read from there (after its last key, or backwards before the
    // first key of what follows); a page in the middle skips rows from the nearer side.
    const int want = qMin(m_blockSize * kPageBlocks, gapEnd - gapStart);
    int start = qBound(gapStart, row - want / 2, gapEnd - want);
    if (row - gapStart < want)
        start = gapStart;
    else if (gapEnd - row <= want)
        start = gapEnd - want;
    const qint64 skipForward = start - gapStart;
    const qint64 skipBackward = gapEnd - (start + want);
    plan->start = start;
    plan->want = want;
    plan->reverse = skipBackward < skipForward || (skipBackward == skipForward && next >= m_pages.size());
    plan->skip = plan->reverse ? skipBackward : skipForward;
    plan->after = plan->reverse ? beyond : before;
    return true;
}

void GridModel::applyPage(const PagePlan& plan, GridBlock& b, bool done)
{
    const bool ok = done && b.ok;
    const int want = plan.want;
    GridRowStore rows(int(m_fields.size()));
    const int got = ok ? qMin(b.rows.rowCount(), want) : 0;
    // Rows the result no longer has (it changed since it was counted) or that failed stay empty,
    // so the same page is not asked for again with every paint.
    if (plan.reverse) {
        for (int i = got; i < want; ++i)
            rows.appendNullRow();
        for (int i = got - 1; i >= 0; --i)
            rows.appendRowOf(b.rows, i);
    } else {
        if (got == want)
            rows = std::move(b.rows);
        else
            for (int i = 0; i < got; ++i)
                rows.appendRowOf(b.rows, i);
        for (int i = got; i < want; ++i)
            rows.appendNullRow();
    }
    QVariantList firstKey = plan.reverse ? b.lastKey : b.firstKey;
    QVariantList lastKey = plan.reverse ? b.firstKey : b.lastKey;
    if (got == 0)
        firstKey = lastKey = plan.after;
    placePage(plan.start, std::move(rows), std::move(firstKey), std::move(lastKey));
    if (!ok) {
        m_lastError = done ? b.error : QStringLiteral("cancelled");
        if (done) {
            // Reported once the view has finished what it is doing (this may be a paint).
            QPointer<GridModel> self(this);
            QTimer::singleShot(0, this, [self, error = m_lastError] {
                if (self)
                    emit self->fetchFailed(error);
            });
        }
    }
}

bool GridModel::readPageAt(int row)
{
    const int generation = m_generation;
    if (m_pageAsked && m_worker) {
        // A page asked for by the view is on its way and may be this one: it is placed first.
        m_worker->wait(m_pageTicket);
        if (generation != m_generation || !m_sparse)
            return false;
    }
    PagePlan plan;
    if (!planPage(row, &plan))
        return true;
    auto b = std::make_shared<GridBlock>();
    const GridStatement st = m_st;
    bool done = false;
    submit(m_worker,
           [b, st, plan](Database& db) { *b = GridPageSource::read(db, st, plan.want, plan.after, plan.reverse, 0, plan.skip); },
           [&done](bool) { done = true; });
    if (m_worker)
        m_worker->wait(m_fetchTicket);
    if (generation != m_generation || !m_sparse)
        return false; // the source changed meanwhile
    PagePlan now;
    if (!planPage(row, &now))
        return true; // placed meanwhile
    if (now.start != plan.start || now.want != plan.want || now.reverse != plan.reverse || now.skip != plan.skip)
        return readPageAt(row);
    applyPage(plan, *b, done);
    return done && b->ok;
}

void GridModel::askPageAt(int row)
{
    // For the view, on a worker: asked now, shown when it comes; nothing waits for it.
    PagePlan plan;
    if (m_pageAsked || !m_worker || !planPage(row, &plan))
        return;
    auto b = std::make_shared<GridBlock>();
    const GridStatement st = m_st;
    const int generation = m_generation;
    m_pageAsked = true;
    QPointer<GridModel> self(this);
    m_pageTicket = m_worker->post(
        [b, st, plan](Database& db, const QueryWorker::Run&) {
            *b = GridPageSource::read(db, st, plan.want, plan.after, plan.reverse, 0, plan.skip);
        },
        [self, b, plan, row, generation](bool cancelled) {
            if (!self || generation != self->m_generation)
                return;
            self->m_pageAsked = false;
            if (!self->m_sparse)
                return;
            // Placed unless what is held changed meanwhile; either way the rows are painted again
            // (and asked for again if still missing).
            PagePlan now;
            if (self->planPage(row, &now) && now.start == plan.start && now.want == plan.want
                && now.reverse == plan.reverse && now.skip == plan.skip)
                self->applyPage(plan, *b, !cancelled);
            if (!self->m_columns.isEmpty())
                emit self->dataChanged(self->index(plan.start, 0),
                                       self->index(plan.start + plan.want - 1, int(self->m_columns.size()) - 1));
        });
}

bool GridModel::isRowHeld(int row) const
{
    if (row < 0 || row >= m_rowCount)
        return false;
    if (m_mode != Mode::Sql || row < m_store.rowCount())
        return true;
    auto it = std::upper_bound(m_pages.cbegin(), m_pages.cend(), row, [](int r, const Page& p) { return r < p.start; });
    return it != m_pages.cbegin() && row < std::prev(it)->start + std::prev(it)->rows.rowCount();
}

void GridModel::placePage(int start, GridRowStore rows, QVariantList firstKey, QVariantList lastKey)
{
    const int n = rows.rowCount();
    auto next = std::lower_bound(m_pages.begin(), m_pages.end(), start,
                                 [](const Page& p, int s) { return p.start < s; });
    const bool joinsNext = next != m_pages.end() && next->start == start + n;
    if (next == m_pages.begin() && start == m_store.rowCount()) {
        m_store.append(std::move(rows));
        m_lastKey = std::move(lastKey);
        if (joinsNext) {
            m_store.append(std::move(next->rows));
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
    if (m_pages.empty() && m_store.rowCount() >= m_rowCount)
        m_sparse = false; // every row is held in order again
}

void GridModel::readUnreadRows()
{
    // Every row after those read in order, in one statement; the pages read meanwhile give way.
    auto b = std::make_shared<GridBlock>();
    const GridStatement st = m_st;
    const QVariantList after = m_lastKey;
    const int generation = m_generation;
    bool done = false;
    submit(m_worker, [b, st, after](Database& db) { *b = GridPageSource::read(db, st, -1, after, false, 0); },
           [&done](bool) { done = true; });
    if (m_worker)
        m_worker->wait(m_fetchTicket);
    if (generation != m_generation || !m_sparse)
        return;
    if (!done || !b->ok) {
        m_lastError = done ? b->error : QStringLiteral("cancelled");
        if (done)
            emit fetchFailed(m_lastError);
        return;
    }
    ChangeScope changing(m_changing);
    const int held = m_store.rowCount();
    const bool sameCount = held + b->rows.rowCount() == m_rowCount;
    if (!sameCount)
        beginResetModel(); // the result changed since it was counted
    if (b->rows.rowCount() > 0)
        m_lastKey = b->lastKey;
    m_store.append(std::move(b->rows));
    m_pages.clear();
    m_sparse = false;
    if (sameCount) {
        if (m_rowCount > held && !m_columns.isEmpty())
            emit dataChanged(index(held, 0), index(m_rowCount - 1, int(m_columns.size()) - 1));
    } else {
        m_rowCount = m_store.rowCount();
        m_serverRows = m_rowCount;
        endResetModel();
    }
}
