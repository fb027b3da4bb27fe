#include "GridStatementSource.h"

#include "Database.h"
#include "GridFormat.h"
#include "GridModelChange.h"
#include "GridPageSource.h"
#include "QueryWorker.h"

#include <QTimer>
#include <algorithm>
#include <limits>

namespace {

// Rows read from the server at most per statement once the view scrolls on, by position. Reading
// grows with what was read already (each statement skips the rows before it), so a long scroll costs
// a handful of statements, while no single step reads so much that the window stalls.
constexpr int kMaxChunk = 32768;
// The same read after the last key: every block costs the same at any depth, so blocks stay small
// enough that no step of a scroll is felt.
constexpr int kMaxKeyedChunk = 1024;
// Rows of one page read between pages already held (readLastRows), in fetch blocks: by default
// 512, a screenful many times over, read in a few milliseconds while the rows are painted.
constexpr int kPageBlocks = 2;

} // namespace

// A result read on its connection (the first block, the table it was computed into), waiting to be
// shown.
struct GridStatementSource::Opened
{
    int serial = 0;
    bool ok = false;
    QString error;
    GridStatement st;
    GridBlock block;
    QString tableConnection; // the connection that holds a table made for this result
};

GridStatementSource::GridStatementSource(int& changing, QObject* parent) : QObject(parent), m_changing(changing)
{
}

GridStatementSource::~GridStatementSource()
{
    m_totals.stop();
    releaseTable();
}

// --- the statement ----------------------------------------------------------------------------------

void GridStatementSource::reset()
{
    m_cache.reset(0);
    m_totals.stop(); // a count still running for the source before is stopped
    m_totalsKnown = true;
    m_countKnown = false;
    ++m_generation;
    m_st = GridStatement();
    m_db = nullptr;
    m_worker.clear();
    m_totalsWorker.clear();
    m_tableConnection.clear();
    m_types.clear();
    m_atEnd = true;
    m_fetching = false;
    m_serverRows = 0;
}

void GridStatementSource::releaseTable()
{
    if (m_st.table.isEmpty())
        return;
    const QString table = m_st.table;
    if (m_worker)
        m_worker->post([table](Database& db, const QueryWorker::Run&) { GridPageSource::dropTable(db, table); });
    else
        GridPageSource::dropTable(m_tableConnection, table);
    m_st.table.clear();
}

void GridStatementSource::close(bool endQuery)
{
    releaseTable();
    reset();
    if (endQuery)
        m_querying = false;
}

bool GridStatementSource::abandonQuery()
{
    const bool abandoned = m_querying;
    if (abandoned && m_queryWorker)
        m_queryWorker->cancel();
    m_openSerial = 0;
    return abandoned;
}

void GridStatementSource::cancel()
{
    QList<QueryWorker*> workers;
    for (QueryWorker* w : {m_queryWorker.data(), m_worker.data(), m_totalsWorker.data()})
        if (w && !workers.contains(w))
            workers << w;
    for (QueryWorker* w : workers)
        w->cancel();
}

void GridStatementSource::submit(std::function<void(Database&)> job, std::function<void(bool)> done)
{
    if (!m_worker) {
        job(*m_db);
        done(false);
        return;
    }
    QPointer<GridStatementSource> self(this);
    m_fetchTicket = m_worker->post([job = std::move(job)](Database& db, const QueryWorker::Run&) { job(db); },
                                   [self, done = std::move(done)](bool cancelled) {
                                       if (self)
                                           done(cancelled);
                                   });
}

bool GridStatementSource::runNow(std::function<void(Database&)> job)
{
    bool done = false;
    submit(std::move(job), [&done](bool) { done = true; });
    if (m_worker)
        m_worker->wait(m_fetchTicket);
    return done;
}

bool GridStatementSource::setFilter(const Sql& condition)
{
    GridStatement st = m_st;
    st.filter = condition;
    return open(st, m_db, m_worker, m_totalsWorker, {}, true);
}

bool GridStatementSource::open(GridStatement st, Database* db, QueryWorker* worker, QueryWorker* totals,
                               Prepare prepare, bool keepTable)
{
    static int serials = 0;
    auto o = std::make_shared<Opened>();
    o->serial = ++serials;
    o->st = std::move(st);
    if (keepTable)
        o->tableConnection = m_tableConnection;
    else
        o->st.table.clear();
    const int block = m_blockSize;
    const int knownFields = int(o->st.fields.size());
    // `stopped` tells a job on a worker that it was cancelled: it goes no further.
    auto job = [o, prepare = std::move(prepare), block, knownFields](Database& db, const std::function<bool()>& stopped) {
        if (prepare) {
            Sql sql;
            GridQueryOptions options;
            if (!prepare(db, &sql, &options, &o->error))
                return;
            o->st.sql = sql;
            o->st.options = options;
        }
        if (stopped())
            return;
        if (o->st.options.materialize && o->st.table.isEmpty()) {
            if (!GridPageSource::materialize(db, o->st, &o->error))
                return;
            o->tableConnection = db.db().connectionName();
        }
        if (stopped())
            return;
        o->block = GridPageSource::read(db, o->st, block, {}, false, 0);
        if (o->block.ok && !o->st.keyed() && !o->st.byLeadingKey() && !o->block.atEnd
            && knownFields != o->block.fields.size() && o->st.sortField < 0) {
            // Unkeyed, more rows follow, to be read by later statements: read the first block again
            // in the order they will use, now that the fields (the tie-breakers) are known.
            GridStatement withFields = o->st;
            withFields.fields = o->block.fields;
            if (withFields.base(true).text() != withFields.base(false).text())
                o->block = GridPageSource::read(db, withFields, block, {}, false, 0);
        }
        if (!o->block.ok) {
            o->error = o->block.error;
            return;
        }
        o->st.fields = o->block.fields;
        o->ok = true;
    };
    if (worker) {
        // Nothing changes until the answer comes: the rows shown stay.
        m_querying = !keepTable;
        if (!keepTable)
            m_queryWorker = worker;
        const bool reopen = keepTable;
        QPointer<QueryWorker> w(worker), t(totals);
        QPointer<GridStatementSource> self(this);
        m_openSerial = o->serial;
        worker->post([job](Database& db, const QueryWorker::Run& run) { job(db, [&run] { return run.cancelled(); }); },
                     [self, o, w, t, reopen](bool cancelled) {
                         if (!self || o->serial != self->m_openSerial)
                             return; // a later query took its place
                         if (!reopen)
                             self->m_querying = false;
                         if (cancelled || !o->ok) {
                             // A table this result made is dropped; the rows shown stay.
                             if (!o->st.table.isEmpty() && o->st.table != self->m_st.table && w)
                                 w->post([table = o->st.table](Database& db, const QueryWorker::Run&) {
                                     GridPageSource::dropTable(db, table);
                                 });
                             if (!cancelled)
                                 self->m_lastError = o->error;
                             if (reopen && !cancelled)
                                 emit self->fetchFailed(o->error);
                             if (!reopen)
                                 emit self->queryFinished(false, cancelled);
                             return;
                         }
                         self->m_worker = w;
                         self->m_totalsWorker = t;
                         self->m_db = nullptr;
                         self->m_opened = o;
                         emit self->opened();
                         if (!reopen)
                             emit self->queryFinished(true, false);
                     });
        return true;
    }
    job(*db, [] { return false; });
    if (!o->ok) {
        if (!o->st.table.isEmpty() && o->st.table != m_st.table)
            GridPageSource::dropTable(o->tableConnection, o->st.table);
        m_lastError = o->error;
        return false;
    }
    m_db = db;
    m_worker.clear();
    m_totalsWorker.clear();
    m_opened = o;
    emit opened();
    return true;
}

void GridStatementSource::takeOpened()
{
    const std::shared_ptr<Opened> o = std::move(m_opened);
    Database* db = m_db;
    const QPointer<QueryWorker> worker = m_worker, totals = m_totalsWorker;
    if (m_st.table != o->st.table)
        releaseTable();
    reset();
    m_db = db;
    m_worker = worker;
    m_totalsWorker = totals;
    m_lastError.clear();
    m_st = o->st;
    m_tableConnection = o->tableConnection;
    m_types = o->block.types;
    m_cache.reset(int(m_st.fields.size()));
    m_cache.appendHead(std::move(o->block.rows), o->block.lastKey);
    m_atEnd = o->block.atEnd;
    if (m_atEnd) {
        // The whole result is here: the count needs no second statement.
        m_serverRows = rows();
        m_countKnown = true;
    }
}

// --- rows ---------------------------------------------------------------------------------------------

void GridStatementSource::fetchMore()
{
    if (hasConnection())
        readMore(qBound(m_blockSize, rows(), qMax(m_blockSize, m_st.keyed() ? kMaxKeyedChunk : kMaxChunk)));
}

void GridStatementSource::fetchAll()
{
    // One statement for everything left, rather than a chunk at a time.
    waitForRows();
    if (m_cache.sparse()) {
        readUnreadRows();
        return;
    }
    if (canFetchMore() && hasConnection())
        readMore(-1);
    waitForRows();
}

void GridStatementSource::waitForRows()
{
    // Everything asked of the workers so far: a query, a block, a new order, a filter.
    if (m_queryWorker && (m_querying || m_queryWorker == m_worker))
        m_queryWorker->wait();
    if (m_worker && m_worker != m_queryWorker)
        m_worker->wait();
}

void GridStatementSource::readMore(qint64 limit)
{
    auto b = std::make_shared<GridBlock>();
    const GridStatement st = m_st;
    const QVariantList after = m_cache.lastKey();
    const qint64 position = rows();
    const int generation = m_generation;
    m_fetching = true;
    submit([b, st, limit, after, position](Database& db) { *b = GridPageSource::read(db, st, limit, after, false, position); },
           [this, b, limit, generation](bool cancelled) {
               if (generation != m_generation)
                   return; // rows of a result no longer shown
               m_fetching = false;
               if (cancelled) {
                   emit rowsArrived();
                   return;
               }
               applyBlock(*b, limit);
           });
}

void GridStatementSource::applyBlock(GridBlock& block, qint64 limit)
{
    ChangeScope changing(m_changing);
    if (!block.ok) {
        m_atEnd = true; // no retry loop from the view; a new query starts again
        m_lastError = block.error;
        emit fetchFailed(block.error);
        emit rowsArrived();
        return;
    }
    const int got = block.rows.rowCount();
    if (got > 0) {
        emit rowsAboutToBeAppended(rows(), rows() + got - 1);
        m_cache.appendHead(std::move(block.rows), block.lastKey);
        emit rowsAppended();
    }
    m_atEnd = limit < 0 || block.atEnd || (m_countKnown && rows() >= m_serverRows);
    emit rowsArrived();
}

void GridStatementSource::sort(int field, Qt::SortOrder order)
{
    GridStatement st = m_st;
    st.sortField = field;
    st.sortOrder = order;
    // A result read by a leading key is sorted by another column only once computed whole.
    const bool compute = m_st.byLeadingKey();
    const int limit = qMax(m_blockSize, qMin(rows(), st.keyed() || compute ? kMaxKeyedChunk : kMaxChunk));
    auto o = std::make_shared<Opened>();
    o->st = st;
    o->tableConnection = m_tableConnection;
    const int generation = m_generation;
    submit(
        [o, limit, compute](Database& db) {
            if (compute) {
                if (!GridPageSource::materialize(db, o->st, &o->error))
                    return;
                o->tableConnection = db.db().connectionName();
            }
            o->block = GridPageSource::read(db, o->st, limit, {}, false, 0);
            o->ok = o->block.ok;
            if (!o->ok)
                o->error = o->block.error;
        },
        [this, o, generation](bool cancelled) {
            if (generation != m_generation || cancelled)
                return;
            if (!o->ok) {
                m_lastError = o->error;
                emit fetchFailed(o->error);
                return;
            }
            ChangeScope changing(m_changing);
            emit rowsAboutToBeReset();
            if (o->st.table != m_st.table)
                releaseTable();
            m_st = o->st;
            m_tableConnection = o->tableConnection;
            m_cache.reset(int(m_st.fields.size()));
            m_cache.appendHead(std::move(o->block.rows), o->block.lastKey);
            m_atEnd = o->block.atEnd || (m_countKnown && rows() >= m_serverRows);
            m_fetching = false;
            ++m_generation; // blocks asked in the old order no longer apply
            emit rowsReset();
            emit sorted();
        });
}

bool GridStatementSource::readAll(GridRowStore* rows)
{
    auto all = std::make_shared<GridBlock>();
    const GridStatement st = m_st;
    const bool done = runNow([all, st](Database& db) { *all = GridPageSource::read(db, st, -1, {}, false, 0); });
    if (!done || !all->ok) {
        m_lastError = done ? all->error : QStringLiteral("cancelled");
        return false;
    }
    *rows = std::move(all->rows);
    return true;
}

// --- rows read past a gap -------------------------------------------------------------------------------

bool GridStatementSource::readLastRows()
{
    if (!hasConnection())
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
        const bool done = runNow([r, st](Database& db) { *r = GridPageSource::totals(db, st, {}); });
        if (generation != m_generation)
            return false;
        if (done && r->ok && !m_countKnown) {
            m_serverRows = qMax<qint64>(r->values.value(0).toLongLong(), rows());
            m_countKnown = true;
        }
    }
    if (!m_countKnown)
        waitForTotals();
    if (!m_countKnown || m_serverRows > std::numeric_limits<int>::max())
        return false;
    if (m_atEnd || m_serverRows <= rows())
        return true;
    {
        // The rows between are present from now on, read when they are asked for.
        ChangeScope changing(m_changing);
        emit rowsAboutToBeAppended(rows(), int(m_serverRows) - 1);
        m_cache.openGap(int(m_serverRows));
        m_atEnd = true;
        emit rowsAppended();
    }
    readPageAt(rows() - 1);
    return true;
}

QVariant GridStatementSource::value(int row, int field) const
{
    if (row < m_cache.headRows())
        return m_cache.head().value(row, field);
    // A row after the ones read in order (readLastRows): from its page, read now when it is not yet,
    // so the row shows at once.
    if (!m_cache.sparse() || row < 0 || row >= rows())
        return QVariant();
    if (!m_cache.holds(row))
        const_cast<GridStatementSource*>(this)->readPageAt(row);
    return m_cache.value(row, field);
}

void GridStatementSource::pageRead(bool done, const GridBlock& block)
{
    if (done && block.ok)
        return;
    m_lastError = done ? block.error : QStringLiteral("cancelled");
    if (!done)
        return;
    // Reported once the view has finished what it is doing (this may be a paint).
    QPointer<GridStatementSource> self(this);
    QTimer::singleShot(0, this, [self, error = m_lastError] {
        if (self)
            emit self->fetchFailed(error);
    });
}

bool GridStatementSource::readPageAt(int row)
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
    const bool done = runNow(
        [b, st, plan](Database& db) { *b = GridPageSource::read(db, st, plan.want, plan.after, plan.reverse, 0, plan.skip); });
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

bool GridStatementSource::askForRow(int row)
{
    if (!m_cache.sparse() || !m_worker || m_cache.holds(row))
        return false;
    // Asked now, shown when it comes; nothing waits for it.
    const std::optional<GridPageCache::Ask> ask = m_cache.request(row, m_blockSize * kPageBlocks);
    if (!ask)
        return true;
    auto b = std::make_shared<GridBlock>();
    const GridStatement st = m_st;
    QPointer<GridStatementSource> self(this);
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
            emit self->rowsRead(ask.plan.start, ask.plan.start + ask.plan.want - 1);
        });
    return true;
}

void GridStatementSource::readUnreadRows()
{
    // Every row after those read in order, in one statement; the pages read meanwhile give way.
    auto b = std::make_shared<GridBlock>();
    const GridStatement st = m_st;
    const QVariantList after = m_cache.lastKey();
    const int generation = m_cache.generation();
    const bool done = runNow([b, st, after](Database& db) { *b = GridPageSource::read(db, st, -1, after, false, 0); });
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
    const int count = rows();
    const bool sameCount = held + b->rows.rowCount() == count;
    if (!sameCount)
        emit rowsAboutToBeReset(); // the result changed since it was counted
    m_cache.fillGap(std::move(b->rows), b->lastKey);
    if (sameCount) {
        if (count > held)
            emit rowsRead(held, count - 1);
    } else {
        m_serverRows = rows();
        emit rowsReset();
    }
}

// --- count and sums -----------------------------------------------------------------------------------

bool GridStatementSource::startTotals(const QList<int>& sumColumns, const QList<int>& sumFields)
{
    QStringList fields;
    QList<int> columns;
    for (qsizetype i = 0; i < sumColumns.size(); ++i) {
        const int f = sumFields.at(i);
        const QString& name = m_st.fields.at(f);
        // Only plain, unambiguous names become SQL text; they come from the result itself.
        if (!Sql::isIdentifier(name)
            || std::count_if(m_st.fields.cbegin(), m_st.fields.cend(),
                             [&](const QString& o) { return o.compare(name, Qt::CaseInsensitive) == 0; }) > 1)
            continue;
        if (f < m_types.size() && !GridFormat::summable(m_types.at(f)))
            continue;
        fields << name;
        columns << sumColumns.at(i);
    }
    if (m_worker && m_totals.pending() && !m_totalsKnown && fields == m_totalsFields && columns == m_totalsColumns)
        return true;
    const bool now = !m_deferTotals && !m_worker;
    m_totalsKnown = false;
    m_totalsFields = fields;
    m_totalsColumns = columns;
    m_totals.setSource(m_db, m_worker, m_totalsWorker);
    auto ok = std::make_shared<bool>(true);
    m_totals.start([st = m_st, fields](Database& db) { return GridPageSource::totals(db, st, fields); },
                   m_st.sharedTablesOnly(),
                   [this, now, ok](const GridTotalsResult& result, bool cancelled) {
                       GridTotalsResult r = result;
                       if (cancelled) {
                           r.ok = false;
                           r.error.clear();
                       }
                       applyTotals(r);
                       if (now) {
                           *ok = r.ok; // the caller reports it
                           return;
                       }
                       emit totalsReady();
                       if (!r.ok && !cancelled)
                           emit fetchFailed(r.error);
                   },
                   now);
    return *ok;
}

void GridStatementSource::applyTotals(const GridTotalsResult& r)
{
    m_totalsKnown = true;
    QVariantList sums;
    if (!r.ok) {
        // No count: reading goes on until the rows end.
        m_lastError = r.error;
    } else {
        m_countKnown = true;
        m_serverRows = qMax<qint64>(r.values.value(0).toLongLong(), rows());
        if (rows() >= m_serverRows)
            m_atEnd = true;
        for (qsizetype i = 0; i < m_totalsColumns.size() && i + 1 < r.values.size(); ++i) {
            QVariant v = r.values.at(i + 1);
            if (v.typeId() == QMetaType::QString && !v.isNull())
                v = GridFormat::numberFromText(v.toString());
            sums << v;
        }
    }
    emit sumsRead(m_totalsColumns, sums);
}

bool GridStatementSource::waitForTotals() const
{
    if (!m_totalsKnown) {
        auto* self = const_cast<GridStatementSource*>(this);
        self->m_totals.wait(); // the answer applies itself
        if (!m_totalsKnown) {
            self->applyTotals(GridTotalsResult{});
            emit self->totalsReady();
        }
    }
    return m_lastError.isEmpty();
}
