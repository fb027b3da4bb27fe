#pragma once

#include "ConnectionSettings.h"
#include "GridTotals.h"

#include <QObject>
#include <QPointer>
#include <functional>

class Database;
class QueryWorker;

// Runs the count and sums of one grid's result (one statement, one row) where they belong, and
// keeps only the latest asked: an answer for an older source or other columns is dropped.
//
// Where they run follows the source and the statement's own flag (GridStatement::sharedTablesOnly):
//  - a source on a worker (a report): on its second worker when the statement reads only shared
//    tables, in parallel with the blocks; otherwise on the source's worker, after what was asked
//    there before;
//  - a source on the window's connection (a list): over shared tables on a worker of the runner's
//    own for the same database (made at the first count, kept for the runner's life, so a keystroke
//    costs no login); over the connection's own tables on that connection. Either way the count
//    starts once the window has shown the first rows: begun at once it would compete with them for
//    the server and the processor.
// A count over shared tables whose session the server ended meanwhile is run once more on a new one
// (it only reads); one over the connection's own tables is not, since those went with the session.
class GridTotalsRunner : public QObject
{
    Q_OBJECT
public:
    using Compute = std::function<GridTotalsResult(Database& db)>;
    // The answer, on the runner's thread; cancelled when the worker stopped it (a failure then).
    using Done = std::function<void(const GridTotalsResult& result, bool cancelled)>;

    explicit GridTotalsRunner(QObject* parent = nullptr);
    ~GridTotalsRunner() override;

    // The source's connection: the window's own (db), or a worker with an optional second one for
    // statements over shared tables. Both workers must outlive their use here.
    void setSource(Database* db, QueryWorker* worker, QueryWorker* second);
    // Starts the count (forgetting one still out); done runs once with its answer unless stop() or a
    // later start comes first. now (a source on the window's connection only): computed there at
    // once, done run before start returns, for a model that shows no rows before its count.
    void start(Compute compute, bool sharedTablesOnly, Done done, bool now = false);
    // Forgets the count out (its done will not run). One on the runner's own worker is stopped
    // through the engine: a keystroke's new search does not wait behind the count of the text before.
    void stop();
    // True from start until done has run or stop.
    bool pending() const { return bool(m_done); }
    // Waits for the count out (starting it now if it was still to start) and runs its done.
    void wait();

private:
    void post(bool here = false);
    QueryWorker* ownWorker();

    Database* m_db = nullptr;
    QPointer<QueryWorker> m_worker;
    QPointer<QueryWorker> m_second;
    QueryWorker* m_own = nullptr; // made for m_ownSettings, m_ownBaseDir
    ConnectionSettings m_ownSettings;
    QString m_ownBaseDir;

    int m_serial = 0; // the count asked last; an answer for an older one is dropped
    Compute m_compute;
    bool m_shared = false;
    Done m_done;
    QPointer<QueryWorker> m_on; // the worker it was posted to, null while still to start
    bool m_posted = false;
    quint64 m_ticket = 0;
};
