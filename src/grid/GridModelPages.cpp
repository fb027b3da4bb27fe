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
    if (m_cache.sparse() || holdsAll())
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
        m_cache.openGap(m_rowCount);
        m_atEnd = true;
        endInsertRows();
    }
    readPageAt(m_rowCount - 1);
    return true;
}

QVariant GridModel::pagedCell(int row, int field) const
{
    if (!m_cache.sparse() || row < 0 || row >= m_rowCount)
        return QVariant();
    // Asked by the view as it paints: the page is read now, so the row shows at once.
    if (!m_cache.holds(row))
        const_cast<GridModel*>(this)->readPageAt(row);
    return m_cache.value(row, field);
}

void GridModel::pageRead(bool done, const GridBlock& block)
{
    if (done && block.ok)
        return;
    m_lastError = done ? block.error : QStringLiteral("cancelled");
    if (!done)
        return;
    // Reported once the view has finished what it is doing (this may be a paint).
    QPointer<GridModel> self(this);
    QTimer::singleShot(0, this, [self, error = m_lastError] {
        if (self)
            emit self->fetchFailed(error);
    });
}

bool GridModel::readPageAt(int row)
{
    // A page asked for by the view is on its way and may be this one: it is placed first.
    if (m_cache.requesting() && m_worker)
        m_worker->wait(m_pageTicket);
    const std::optional<GridPageCache::Ask> ask = m_cache.need(row, m_blockSize * kPageBlocks);
    if (!ask)
        return true; // held already
    auto b = std::make_shared<GridBlock>();
    const GridStatement st = m_st;
    const GridPageCache::Plan plan = ask->plan;
    bool done = false;
    submit(m_worker,
           [b, st, plan](Database& db) { *b = GridPageSource::read(db, st, plan.want, plan.after, plan.reverse, 0, plan.skip); },
           [&done](bool) { done = true; });
    if (m_worker)
        m_worker->wait(m_fetchTicket);
    switch (m_cache.place(*ask, *b, done)) {
    case GridPageCache::Placed::Stale:
        return false; // the source changed meanwhile
    case GridPageCache::Placed::Held:
        return true; // placed meanwhile
    case GridPageCache::Placed::Moved:
        return readPageAt(row);
    case GridPageCache::Placed::Done:
        break;
    }
    pageRead(done, *b);
    return done && b->ok;
}

void GridModel::askPageAt(int row)
{
    // For the view, on a worker: asked now, shown when it comes; nothing waits for it.
    if (!m_worker)
        return;
    const std::optional<GridPageCache::Ask> ask = m_cache.request(row, m_blockSize * kPageBlocks);
    if (!ask)
        return;
    auto b = std::make_shared<GridBlock>();
    const GridStatement st = m_st;
    QPointer<GridModel> self(this);
    m_pageTicket = m_worker->post(
        [b, st, plan = ask->plan](Database& db, const QueryWorker::Run&) {
            *b = GridPageSource::read(db, st, plan.want, plan.after, plan.reverse, 0, plan.skip);
        },
        [self, b, ask = *ask](bool cancelled) {
            if (!self)
                return;
            // Placed unless what is held changed meanwhile; either way the rows are painted again
            // (and asked for again if still missing).
            const GridPageCache::Placed placed = self->m_cache.place(ask, *b, !cancelled);
            if (placed == GridPageCache::Placed::Stale)
                return;
            if (placed == GridPageCache::Placed::Done)
                self->pageRead(!cancelled, *b);
            if (!self->m_columns.isEmpty())
                emit self->dataChanged(self->index(ask.plan.start, 0),
                                       self->index(ask.plan.start + ask.plan.want - 1, int(self->m_columns.size()) - 1));
        });
}

bool GridModel::isRowHeld(int row) const
{
    if (row < 0 || row >= m_rowCount)
        return false;
    return m_mode != Mode::Sql || m_cache.holds(row);
}

void GridModel::readUnreadRows()
{
    // Every row after those read in order, in one statement; the pages read meanwhile give way.
    auto b = std::make_shared<GridBlock>();
    const GridStatement st = m_st;
    const QVariantList after = m_cache.lastKey();
    const int generation = m_cache.generation();
    bool done = false;
    submit(m_worker, [b, st, after](Database& db) { *b = GridPageSource::read(db, st, -1, after, false, 0); },
           [&done](bool) { done = true; });
    if (m_worker)
        m_worker->wait(m_fetchTicket);
    if (generation != m_cache.generation() || !m_cache.sparse())
        return;
    if (!done || !b->ok) {
        m_lastError = done ? b->error : QStringLiteral("cancelled");
        if (done)
            emit fetchFailed(m_lastError);
        return;
    }
    ChangeScope changing(m_changing);
    const int held = m_cache.headRows();
    const bool sameCount = held + b->rows.rowCount() == m_rowCount;
    if (!sameCount)
        beginResetModel(); // the result changed since it was counted
    m_cache.fillGap(std::move(b->rows), b->lastKey);
    if (sameCount) {
        if (m_rowCount > held && !m_columns.isEmpty())
            emit dataChanged(index(held, 0), index(m_rowCount - 1, int(m_columns.size()) - 1));
    } else {
        m_rowCount = m_cache.headRows();
        m_serverRows = m_rowCount;
        endResetModel();
    }
}
