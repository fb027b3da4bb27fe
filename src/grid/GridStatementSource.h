#pragma once

#include "GridPageCache.h"
#include "GridStatement.h"
#include "GridTotalsRunner.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

class Database;
class QueryWorker;

// The statement a grid model shows and the state of reading it: the connection it runs on (the
// window's own, or a QueryWorker), the rows read so far (GridPageCache), whether more follow, the
// server's count and the sums, and which answers of a worker still apply. It knows no columns and
// no views: the model that shows its rows asks it for values and is told of every change of them
// through its signals; a reset or an append comes between a pair of them, where the model announces
// it to its views.
//
// Everything asked of a worker is answered later, on this thread. Each answer carries the generation
// of the result it was asked for; a new result (open, sort, close) starts a new generation and the
// answers for the one before are dropped. Only the latest open() is awaited (openSerial).
class GridStatementSource : public QObject
{
    Q_OBJECT
public:
    // See GridModel::Prepare.
    using Prepare = std::function<bool(Database& db, Sql* sql, GridQueryOptions* options, QString* error)>;

    // changing: the model's count of structure changes under way (see ChangeScope). The source's own
    // changes count there too, and no block is read while it is not 0.
    explicit GridStatementSource(int& changing, QObject* parent = nullptr);
    ~GridStatementSource() override;

    // --- the statement -------------------------------------------------------------------------------
    // Opens st: prepare (on a worker), computing it into a table (materialize), the first block. On db
    // at once, on worker later (the result shown stays until then); either way opened() then asks the
    // model to show it (takeOpened). keepTable: st reads the table of the result shown (a new filter).
    // False when it failed on db (lastError()); the result shown, if any, is left to the caller to close.
    bool open(GridStatement st, Database* db, QueryWorker* worker, QueryWorker* totals, Prepare prepare,
              bool keepTable);
    // The statement shown again with another condition, on the same connection (see GridModel::setFilter).
    bool setFilter(const Sql& condition);
    // Makes the result that opened() announced the one read from; the one before goes, with its table
    // unless the new one reads it.
    void takeOpened();
    // No statement: its table dropped, its state forgotten. endQuery: the query of open() still out is
    // no longer reported as running (its answer, unless abandoned, still shows).
    void close(bool endQuery = false);
    // Stops the query of open() still out and drops its answer. True when one was running.
    bool abandonQuery();
    // Stops what the workers are doing for this source; the rows held stay.
    void cancel();
    bool hasConnection() const { return m_db || !m_worker.isNull(); }
    bool isQuerying() const { return m_querying; }
    const GridStatement& statement() const { return m_st; }
    QString lastError() const { return m_lastError; }

    // --- rows ------------------------------------------------------------------------------------------
    // Rows of the result present: those read in order, or every row once the last ones were read past
    // a gap (readLastRows).
    int rows() const { return m_cache.rows(); }
    int totalRows() const { return int(qMax<qint64>(m_serverRows, rows())); }
    // A row present; one between the pages held is read now (on a worker: and waited for).
    QVariant value(int row, int field) const;
    bool holds(int row) const { return m_cache.holds(row); }
    bool hasUnreadRows() const { return m_cache.sparse(); }
    // True when every row of the result is held, in order (count and sums can come from them).
    bool holdsAll() const { return !m_cache.sparse() && m_atEnd && rows() >= m_serverRows; }
    // A row between the pages held, painted: on a worker its page is asked for (true), and the row
    // shows when it comes (rowsRead), so the window never waits on the worker while it paints. False
    // when the row can be read at once.
    bool askForRow(int row);
    bool canFetchMore() const { return !m_atEnd && !m_fetching && m_changing == 0; }
    void fetchMore();
    void fetchAll();
    bool readLastRows();
    void waitForRows();
    void setFetchBlockSize(int rows) { m_blockSize = qMax(1, rows); }
    int fetchBlockSize() const { return m_blockSize; }
    // Reads the statement again in another order (field of the result, -1: its own).
    void sort(int field, Qt::SortOrder order);
    // Every row of the result again, in one statement (waits for it); the rows held stay.
    bool readAll(GridRowStore* rows);

    // --- count and sums ---------------------------------------------------------------------------------
    void setDeferredTotals(bool on) { m_deferTotals = on; }
    bool totalsKnown() const { return m_totalsKnown; }
    bool countKnown() const { return m_countKnown; }
    // Every row is held and counted: sums can be computed from the rows.
    bool sumsFromRows() const { return holdsAll() && rows() == m_serverRows && m_totalsKnown; }
    // The count and the sums of the Sum columns `columns`, which show the fields `fields` of the result
    // (sumsRead hands them back). The server sums only fields it can name: plain, unambiguous names of
    // the result, of a type that adds up; the others have no sum. Later (deferred, or on a worker), or
    // now on the window's connection, the caller waiting: false then when they failed (lastError()).
    // The same sums still being computed on a worker are not asked again (a column merely shown
    // otherwise, as a report aligns its numbers once its first rows are in): over a large result they
    // would take as long once more.
    bool startTotals(const QList<int>& columns, const QList<int>& fields);
    // Waits for the totals being computed (or computes them here); false when they failed.
    bool waitForTotals() const;

Q_SIGNALS:
    // A result is ready to show: the model calls takeOpened() inside its reset.
    void opened();
    void rowsAboutToBeReset();
    void rowsReset();
    // The rows were reset in a new order (after rowsReset).
    void sorted();
    void rowsAboutToBeAppended(int first, int last);
    void rowsAppended();
    // Rows between the pages were read (their values changed from nothing).
    void rowsRead(int first, int last);
    // The sums of the count just applied, sums[i] for the model column columns[i] (none when it failed).
    void sumsRead(const QList<int>& columns, const QVariantList& sums);
    // Count and sums computed later are known (after sumsRead).
    void totalsReady();
    void fetchFailed(const QString& error);
    void rowsArrived();
    void queryFinished(bool ok, bool cancelled);

private:
    struct Opened; // a result read on its connection, before it is shown

    void reset();
    void releaseTable();
    // Runs a job on the source's connection: at once on the window's, or on the worker (done then
    // runs later, on this thread).
    void submit(std::function<void(Database&)> job, std::function<void(bool cancelled)> done);
    // The same, waiting for it: false when its answer never came.
    bool runNow(std::function<void(Database&)> job);
    void readMore(qint64 limit); // -1: every remaining row
    void applyBlock(GridBlock& block, qint64 limit);
    void applyTotals(const GridTotalsResult& r);
    // Reads the page of the result around row, a row no page holds yet; false when it failed.
    bool readPageAt(int row);
    // After a page was placed: a failed read is reported once the view has finished what it is doing.
    void pageRead(bool done, const GridBlock& block);
    // fetchAll while rows are unread between pages.
    void readUnreadRows();

    int& m_changing;
    GridStatement m_st;
    Database* m_db = nullptr;             // the window's connection (setQuery)
    QPointer<QueryWorker> m_worker;       // or a worker (setQueryOn)
    QPointer<QueryWorker> m_totalsWorker; // the worker for count and sums over shared tables
    QPointer<QueryWorker> m_queryWorker;  // the worker of the query of setQueryOn not shown yet
    QString m_tableConnection;            // where m_st.table lives (window's connection by name)
    QList<QMetaType> m_types;             // per field of the result, as the server describes it
    std::shared_ptr<Opened> m_opened;     // announced by opened(), not taken yet
    GridPageCache m_cache;
    bool m_atEnd = true;
    qint64 m_serverRows = 0;
    int m_blockSize = 256;
    int m_generation = 0;                 // an answer for an older result is dropped
    int m_openSerial = 0;                 // the query of setQueryOn whose answer is awaited
    bool m_querying = false;              // setQueryOn until queryFinished
    bool m_fetching = false;              // a block asked of the worker
    quint64 m_fetchTicket = 0;
    quint64 m_pageTicket = 0;             // the page asked of the worker for the view

    bool m_deferTotals = false;
    bool m_totalsKnown = true;
    bool m_countKnown = false;            // the server's count (m_serverRows) is known
    GridTotalsRunner m_totals;
    QList<int> m_totalsColumns;           // model columns of the sums being computed, in order
    QStringList m_totalsFields;           // … and the fields they sum
    QString m_lastError;
};
