#include "GridTotals.h"

#include "Database.h"
#include "GridFormat.h"
#include "Money.h"
#include "Schema.h"

#include <QCoreApplication>
#include <QMutex>
#include <QPromise>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlRecord>
#include <QThreadPool>
#include <QUuid>

#include <memory>

namespace {

bool sameTarget(const ConnectionSettings& a, const QString& aDir, const ConnectionSettings& b, const QString& bDir)
{
    return a.engine == b.engine && a.server == b.server && a.database == b.database && a.user == b.user &&
           a.password == b.password && a.port == b.port && a.problem == b.problem && aDir == bDir;
}

// The totals thread's connection, kept from one job to the next while the jobs go to the same
// database: a keystroke in a list otherwise costs a login (a new server process on PostgreSQL)
// beside its own query. Used, replaced and closed only on the pool's one thread. Never destroyed
// by a static destructor or a thread's end, where the connection could no longer be closed safely.
struct KeptConnection
{
    std::unique_ptr<Database> db;
    std::unique_ptr<StatementCanceller> canceller; // made with db, on the same thread
    ConnectionSettings settings;
    QString baseDir;
};

KeptConnection& keptConnection()
{
    static auto* kept = new KeptConnection;
    return *kept;
}

// One thread for good: the jobs of a window follow each other, and a burst of keystrokes never
// opens a burst of connections. Owned by the application: its end closes the kept connection on
// that thread, after a job still running.
class TotalsPool final : public QThreadPool
{
public:
    explicit TotalsPool(QObject* parent) : QThreadPool(parent)
    {
        setMaxThreadCount(1);
        setExpiryTimeout(-1);
    }
    ~TotalsPool() override
    {
        start([] {
            keptConnection().canceller.reset();
            keptConnection().db.reset();
        });
        waitForDone();
    }
};

QThreadPool* totalsPool()
{
    static QThreadPool* pool = new TotalsPool(QCoreApplication::instance());
    return pool;
}

// The job the totals thread runs, and how to stop its statement. A keystroke in a list cancels the
// count of the text typed before: left running, that count would compete with the new search for
// the server and the processor, and its result is thrown away anyway. Set and cleared by the totals
// thread around the statement, read by whoever cancels, under the lock: a cancel never reaches the
// statement of a later job.
struct RunningTotals
{
    QMutex lock;
    std::shared_ptr<QPromise<GridTotalsResult>> promise;
    StatementCanceller* canceller = nullptr;
};

RunningTotals& runningTotals()
{
    static auto* running = new RunningTotals;
    return *running;
}

// Cancel requests are sent from here: PostgreSQL's is a short connection of its own to the server,
// which the window's thread should not wait for.
QThreadPool* cancelPool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool(QCoreApplication::instance());
        p->setMaxThreadCount(1);
        return p;
    }();
    return pool;
}

Database& connectionFor(KeptConnection& kept, const ConnectionSettings& settings, const QString& baseDir)
{
    if (!kept.db || !kept.db->isOpen() || !sameTarget(kept.settings, kept.baseDir, settings, baseDir)) {
        kept.canceller.reset();
        kept.db.reset(); // the old connection's name is released before a new one is made
        kept.db = std::make_unique<Database>(settings, baseDir,
                                             QStringLiteral("tarvo-totals-") + QUuid::createUuid().toString(QUuid::Id128));
        kept.settings = settings;
        kept.baseDir = baseDir;
        if (kept.db->open())
            kept.canceller = kept.db->dialect().canceller(kept.db->db());
        // A session the server ended is made again by the next statement (see Database); its
        // statements are stopped through a canceller of its own. Swapped under the lock of the
        // running job, so a cancel never reaches a canceller being destroyed.
        kept.db->setConnectionObserver([&kept](bool connected) {
            std::unique_ptr<StatementCanceller> c;
            if (connected)
                c = kept.db->dialect().canceller(kept.db->db());
            RunningTotals& running = runningTotals();
            QMutexLocker hold(&running.lock);
            if (running.promise)
                running.canceller = c.get();
            kept.canceller = std::move(c);
        });
    }
    return *kept.db;
}

// Runs the job's statement while a cancel of its future can stop it.
GridTotalsResult computeCancellable(KeptConnection& kept, const std::shared_ptr<QPromise<GridTotalsResult>>& promise,
                                    Database& db, const Sql& statement)
{
    RunningTotals& running = runningTotals();
    {
        QMutexLocker hold(&running.lock);
        running.promise = promise;
        running.canceller = kept.canceller.get();
    }
    GridTotalsResult r;
    if (!promise->isCanceled()) // cancelled before it was registered: not started at all
        r = computeGridTotals(db, statement);
    QMutexLocker hold(&running.lock);
    running.promise.reset();
    running.canceller = nullptr;
    return r;
}

} // namespace

GridTotalsResult computeGridTotals(Database& db, const Sql& statement)
{
    GridTotalsResult r;
    QSqlQuery q;
    if (!db.isOpen()) {
        r.error = db.lastError();
    } else if (!db.query(statement, q, true)) {
        r.error = db.lastError();
    } else if (!q.next()) {
        r.error = q.lastError().isValid() ? q.lastError().text() : QStringLiteral("no aggregate row");
    } else {
        for (int i = 0; i < q.record().count(); ++i)
            r.values << q.value(i);
        r.ok = true;
    }
    return r;
}

QVariant sumValues(int rows, const std::function<QVariant(int)>& cell)
{
    Money money;
    double real = 0;
    bool exact = false, any = false, overflow = false;
    for (int r = 0; r < rows; ++r) {
        const QVariant v = cell(r);
        if (v.isNull() || !v.isValid())
            continue;
        if (GridFormat::isMoney(v) || v.typeId() == QMetaType::QString) {
            bool ok = true;
            const Money m = GridFormat::isMoney(v) ? v.value<Money>() : Money::fromString(v.toString(), &ok);
            if (!ok)
                continue;
            bool fits = true;
            money = money.sumPlus(m, &fits);
            if (!fits)
                overflow = true;
            real += m.toDouble();
            exact = true;
        } else if (IsNumber(v)) {
            bool fits = true;
            money = money.sumPlus(Money::fromDouble(v.toDouble()), &fits);
            if (!fits)
                overflow = true;
            real += v.toDouble();
        } else {
            continue;
        }
        any = true;
    }
    // Money sums are exact up to the 64-bit count (beyond the range of one amount); further
    // still, a double rather than a wrapped amount.
    if (!any)
        return QVariant();
    return exact && !overflow ? QVariant::fromValue(money) : QVariant(real);
}

QFuture<GridTotalsResult> startGridTotals(const ConnectionSettings& settings, const QString& baseDir,
                                          const Sql& statement)
{
    auto promise = std::make_shared<QPromise<GridTotalsResult>>();
    QFuture<GridTotalsResult> future = promise->future();
    promise->start();
    totalsPool()->start([promise, settings, baseDir, statement] {
        GridTotalsResult r;
        if (!promise->isCanceled()) {
            KeptConnection& kept = keptConnection();
            const bool reused = kept.db && kept.db->isOpen();
            r = computeCancellable(kept, promise, connectionFor(kept, settings, baseDir), statement);
            // A kept session may have ended meanwhile (a restore ends every other session of a
            // PostgreSQL database, a server restarts): once more on a new connection. Only reads run
            // here, so the repeat changes nothing. A cancelled job is not repeated.
            if (!r.ok && reused && !promise->isCanceled()) {
                kept.canceller.reset();
                kept.db.reset();
                r = computeCancellable(kept, promise, connectionFor(kept, settings, baseDir), statement);
            }
        }
        promise->addResult(r);
        promise->finish();
    });
    return future;
}

void cancelGridTotals(QFuture<GridTotalsResult>& future)
{
    if (!future.isValid() || future.isFinished())
        return;
    future.cancel();
    cancelPool()->start([] {
        RunningTotals& running = runningTotals();
        QMutexLocker hold(&running.lock);
        if (running.promise && running.promise->isCanceled() && running.canceller)
            running.canceller->cancel();
    });
}

bool usesPrivateTables(const QString& statementText)
{
    static const QRegularExpression names = [] {
        QStringList alternatives{QStringLiteral("tarvo_grid_\\w*")};
        for (const TableDef& t : schemaTables())
            if (t.work)
                alternatives << QRegularExpression::escape(QLatin1String(t.name));
        return QRegularExpression(QStringLiteral("\\b(") + alternatives.join(QLatin1Char('|')) + QStringLiteral(")\\b"),
                                  QRegularExpression::CaseInsensitiveOption);
    }();
    return names.match(statementText).hasMatch();
}
