#include "QueryWorker.h"

#include "Database.h"

#include <QPointer>
#include <QTimer>
#include <QUuid>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

struct QueryWorker::State
{
    struct Item
    {
        quint64 ticket = 0;
        Job job;
        Done done;
        std::shared_ptr<Run> run = std::make_shared<Run>();
    };
    struct Finished
    {
        Done done;
        bool cancelled = false;
    };

    ConnectionSettings settings;
    QString baseDir;

    mutable std::mutex mutex;
    std::condition_variable wake;     // the thread: a job was posted, or stop
    std::condition_variable finished; // wait(): a job finished
    std::deque<Item> queue;
    std::deque<Finished> due;         // `done`s not yet run, in order
    std::shared_ptr<Run> running;     // the job on the thread now
    std::unique_ptr<StatementCanceller> canceller; // while the connection is open
    quint64 posted = 0;               // ticket of the last job posted
    quint64 done = 0;                 // ticket of the last job finished
    bool stop = false;
    std::thread thread;
};

QueryWorker::QueryWorker(const ConnectionSettings& settings, const QString& baseDir, QObject* parent)
    : QObject(parent), m_state(std::make_shared<State>()), m_repeat(new QTimer(this))
{
    m_repeat->setInterval(50);
    connect(m_repeat, &QTimer::timeout, this, &QueryWorker::repeatCancel);
    m_state->settings = settings;
    m_state->baseDir = baseDir;
    State* st = m_state.get();
    // The destructor joins the thread before this object goes: `owner` outlives every use here.
    QueryWorker* owner = this;
    m_state->thread = std::thread([st, owner] {
        std::unique_ptr<Database> db;
        while (true) {
            State::Item item;
            {
                std::unique_lock lock(st->mutex);
                st->wake.wait(lock, [st] { return st->stop || !st->queue.empty(); });
                if (st->stop)
                    break;
                item = std::move(st->queue.front());
                st->queue.pop_front();
                st->running = item.run;
            }
            if (!item.run->cancelled()) {
                if (!db) {
                    // Opened on this thread, which alone may use it.
                    db = std::make_unique<Database>(st->settings, st->baseDir,
                                                    QStringLiteral("tarvo-worker-")
                                                        + QUuid::createUuid().toString(QUuid::Id128));
                    // A session made again (the server ended the last one) is stopped through a
                    // canceller of its own: the old one names a session that no longer exists.
                    Database* made = db.get();
                    db->setConnectionObserver([st, made](bool connected) {
                        std::unique_ptr<StatementCanceller> c;
                        if (connected)
                            c = made->dialect().canceller(made->db());
                        std::lock_guard lock(st->mutex);
                        st->canceller = std::move(c);
                    });
                }
                // The first job, or every job after a first open that failed (a session that ended
                // later is made again by the statements themselves).
                if (!db->isOpen() && !db->connectionLost() && db->open()) {
                    auto c = db->dialect().canceller(db->db());
                    std::lock_guard lock(st->mutex);
                    st->canceller = std::move(c);
                }
                item.job(*db, *item.run);
            }
            {
                std::lock_guard lock(st->mutex);
                st->running.reset();
                st->due.push_back({std::move(item.done), item.run->cancelled()});
                st->done = item.ticket;
            }
            st->finished.notify_all();
            // The owner runs the `done` on its own thread; once the owner is gone the call is dropped.
            QMetaObject::invokeMethod(owner, [owner] { owner->deliver(); }, Qt::QueuedConnection);
        }
        {
            std::lock_guard lock(st->mutex);
            st->canceller.reset(); // before the connection closes
        }
        db.reset();
    });
}

QueryWorker::~QueryWorker()
{
    cancel();
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stop = true;
    }
    m_state->wake.notify_all();
    if (m_state->thread.joinable())
        m_state->thread.join();
}

quint64 QueryWorker::post(Job job, Done done)
{
    quint64 ticket;
    {
        std::lock_guard lock(m_state->mutex);
        ticket = ++m_state->posted;
        State::Item item;
        item.ticket = ticket;
        item.job = std::move(job);
        item.done = std::move(done);
        m_state->queue.push_back(std::move(item));
    }
    m_state->wake.notify_one();
    return ticket;
}

void QueryWorker::cancel()
{
    bool running = false;
    {
        std::lock_guard lock(m_state->mutex);
        for (State::Item& item : m_state->queue)
            item.run->m_cancelled = true;
        if (m_state->running) {
            running = true;
            m_state->running->m_cancelled = true;
            // Under the lock: the connection cannot close, nor the next job start, while the engine
            // is asked to stop.
            if (m_state->canceller)
                m_state->canceller->cancel();
        }
    }
    if (running)
        m_repeat->start();
}

void QueryWorker::repeatCancel()
{
    std::lock_guard lock(m_state->mutex);
    if (m_state->running && m_state->running->cancelled()) {
        if (m_state->canceller)
            m_state->canceller->cancel();
    } else {
        m_repeat->stop();
    }
}

void QueryWorker::wait(quint64 ticket)
{
    {
        std::unique_lock lock(m_state->mutex);
        const quint64 target = ticket ? ticket : m_state->posted;
        while (!m_state->finished.wait_for(lock, std::chrono::milliseconds(50),
                                           [this, target] { return m_state->done >= target; })) {
            // The event loop is not running here: a cancelled job is asked to stop from here.
            if (m_state->running && m_state->running->cancelled() && m_state->canceller)
                m_state->canceller->cancel();
        }
    }
    deliver();
}

bool QueryWorker::busy() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->done < m_state->posted || !m_state->due.empty();
}

void QueryWorker::deliver()
{
    // One at a time: a `done` may post, wait or even delete this worker.
    QPointer<QueryWorker> self(this);
    while (self) {
        State::Finished f;
        {
            std::lock_guard lock(m_state->mutex);
            if (m_state->due.empty())
                return;
            f = std::move(m_state->due.front());
            m_state->due.pop_front();
        }
        if (f.done)
            f.done(f.cancelled);
    }
}
