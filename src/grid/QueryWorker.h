#pragma once

#include "ConnectionSettings.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

class Database;

// A database connection of its own on a thread of its own, for work that must not hold up the
// window's thread: a report's query, the reading of its result, its count and sums. Qt lets a
// connection be used only on the thread that opened it, so the connection is opened, used and
// closed on the worker's thread; everything else reaches it through jobs.
//
// Jobs run one at a time, in the order posted. Each job's `done` then runs on the thread that owns
// the worker (through its event loop, or inside wait()), in the same order, so a window sees the
// answers as it asked the questions. cancel() stops everything posted so far: jobs still queued do
// not run, and the statement the running one sends is stopped by the engine (sqlite3_interrupt,
// PostgreSQL's cancel request); their `done` is told so. The connection stays usable.
//
//   worker.post([](Database& db, const QueryWorker::Run& run) { … db.query(…) …; },
//               [this](bool cancelled) { … show the answer … });
//
// The connection opens when the first job runs and stays open for the worker's life, with its own
// connection-private work tables: a job may leave rows there for a later one. When the server ends
// the session, the next statement makes a new one (see Database): its work tables start empty.
class QueryWorker : public QObject
{
    Q_OBJECT
public:
    // What a job may ask about its own run.
    class Run
    {
    public:
        // True once cancel() reached this job: it stops at its next step (a statement already stopped
        // by the engine fails on its own).
        bool cancelled() const { return m_cancelled.load(); }

    private:
        friend class QueryWorker;
        std::atomic<bool> m_cancelled{false};
    };
    using Job = std::function<void(Database& db, const Run& run)>;
    using Done = std::function<void(bool cancelled)>;

    QueryWorker(const ConnectionSettings& settings, const QString& baseDir, QObject* parent = nullptr);
    // Cancels what is posted and waits for the running job to stop; no `done` runs any more.
    ~QueryWorker() override;

    // Queues a job; returns its ticket (for wait). A job whose connection could not be opened is run
    // with the closed Database, whose lastError() says why.
    quint64 post(Job job, Done done = {});
    // Stops every job posted so far (see above). Jobs posted afterwards run normally.
    void cancel();
    // Blocks until the job with this ticket (0: every job posted so far) has run, then runs the
    // `done`s that are due, in order. For the few places that need an answer before going on
    // (printing, export, tests).
    void wait(quint64 ticket = 0);
    // True while jobs are queued or running, or their `done` has not run yet.
    bool busy() const;

private:
    struct State;
    void deliver();
    // Asks the engine again to stop a cancelled job still running: a cancel that came between two of
    // its statements, or before its first one had started, found nothing to stop.
    void repeatCancel();
    std::shared_ptr<State> m_state;
    class QTimer* m_repeat;
};
