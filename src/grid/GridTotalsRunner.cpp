/*
 * Sends one grid's count to a worker or the window's connection and lets only the latest request's
 * done run. start stores compute and done, then posts at once or after a zero-delay timer. post
 * picks where the job runs, and its completion checks m_serial, so a stop or a later start drops
 * stale answers. wait forces a pending request to finish before returning.
 */
#include "GridTotalsRunner.h"

#include "Database.h"
#include "QueryWorker.h"

#include <QTimer>
#include <memory>

GridTotalsRunner::GridTotalsRunner(QObject* parent) : QObject(parent)
{
}

GridTotalsRunner::~GridTotalsRunner()
{
    stop();
    delete m_own; // waits for a count it was running to stop
}

void GridTotalsRunner::setSource(Database* db, QueryWorker* worker, QueryWorker* second)
{
    m_db = db;
    m_worker = worker;
    m_second = second;
}

void GridTotalsRunner::start(Compute compute, bool sharedTablesOnly, Done done, bool now)
{
    stop();
    m_compute = std::move(compute);
    m_shared = sharedTablesOnly;
    m_done = std::move(done);
    m_posted = false;
    if (m_worker || now) {
        // here is true only when now is asked without a worker, so post computes on the window's
        // connection rather than on the own worker.
        post(now && !m_worker);
        return;
    }
    // The captured serial makes the timer do nothing after a stop or a newer start; !m_posted
    // skips it when wait() has already posted.
    const int serial = m_serial;
    QTimer::singleShot(0, this, [this, serial] {
        if (serial == m_serial && m_done && !m_posted)
            post();
    });
}

QueryWorker* GridTotalsRunner::ownWorker()
{
    const ConnectionSettings& s = m_db->settings();
    // A changed setting or base directory replaces the own worker; deleting the old one cancels
    // its jobs and joins its thread.
    if (!m_own || m_ownBaseDir != m_db->baseDir() || m_ownSettings != s) {
        delete m_own;
        m_own = new QueryWorker(s, m_db->baseDir());
        m_ownSettings = s;
        m_ownBaseDir = m_db->baseDir();
    }
    return m_own;
}

void GridTotalsRunner::post(bool here)
{
    m_posted = true;
    const int serial = m_serial;
    QueryWorker* on = m_worker ? (m_shared && m_second ? m_second.data() : m_worker.data())
                               : (m_shared && m_db && !here ? ownWorker() : nullptr);
    if (!on) {
        // Over the window's connection's own tables, or asked for at once: there, now.
        const GridTotalsResult r = m_db ? m_compute(*m_db) : GridTotalsResult{};
        Done done = std::move(m_done);
        m_done = {};
        done(r, false);
        return;
    }
    m_on = on;
    auto r = std::make_shared<GridTotalsResult>();
    QPointer<GridTotalsRunner> self(this);
    m_ticket = on->post(
        [r, compute = m_compute, shared = m_shared](Database& db, const QueryWorker::Run& run) {
            *r = compute(db);
            // Only shared-table counts are retried, once, and never after a cancel, when the
            // session was lost and a reconnect succeeded.
            if (!r->ok && shared && !run.cancelled() && db.connectionLost() && db.reconnect())
                *r = compute(db);
        },
        [self, r, serial](bool cancelled) {
            if (!self || serial != self->m_serial || !self->m_done)
                return;
            Done done = std::move(self->m_done);
            self->m_done = {};
            self->m_on.clear();
            done(*r, cancelled);
        });
}

void GridTotalsRunner::stop()
{
    ++m_serial;
    // Only the runner's own worker is cancelled: cancel() on a source's worker would stop every
    // job posted there, not just this count.
    if (m_done && m_posted && m_on && m_on == m_own)
        m_own->cancel();
    m_done = {};
    m_compute = {};
    m_on.clear();
}

void GridTotalsRunner::wait()
{
    if (!m_done)
        return;
    if (!m_posted)
        post();
    if (m_done && m_on)
        m_on->wait(m_ticket);
    if (m_done) {
        // The worker went, or stopped what it was doing: no count.
        Done done = std::move(m_done);
        m_done = {};
        m_on.clear();
        done(GridTotalsResult{}, true);
    }
}
