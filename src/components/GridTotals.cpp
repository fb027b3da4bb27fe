#include "GridTotals.h"

#include "Database.h"
#include "GridFormat.h"
#include "Money.h"
#include "Schema.h"

#include <QCoreApplication>
#include <QPromise>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlRecord>
#include <QThreadPool>
#include <QUuid>

#include <memory>

namespace {

// One thread: the jobs of a window follow each other, and a burst of keystrokes never opens a
// burst of connections. Owned by the application, whose end waits for a job still running. The
// thread ends after a few idle seconds, and with it the connection it keeps (below).
QThreadPool* totalsPool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool(QCoreApplication::instance());
        p->setMaxThreadCount(1);
        p->setExpiryTimeout(10000);
        return p;
    }();
    return pool;
}

bool sameTarget(const ConnectionSettings& a, const QString& aDir, const ConnectionSettings& b, const QString& bDir)
{
    return a.engine == b.engine && a.server == b.server && a.database == b.database && a.user == b.user &&
           a.password == b.password && a.port == b.port && a.problem == b.problem && aDir == bDir;
}

// The totals thread's connection, kept from one job to the next while the jobs go to the same
// database: a keystroke in a list otherwise costs a login (a new server process on PostgreSQL)
// beside its own query. It lives and dies in that thread, closed when the idle thread ends.
struct KeptConnection
{
    std::unique_ptr<Database> db;
    ConnectionSettings settings;
    QString baseDir;
};

Database& connectionFor(KeptConnection& kept, const ConnectionSettings& settings, const QString& baseDir)
{
    if (!kept.db || !kept.db->isOpen() || !sameTarget(kept.settings, kept.baseDir, settings, baseDir)) {
        kept.db.reset(); // the old connection's name is released before a new one is made
        kept.db = std::make_unique<Database>(settings, baseDir,
                                             QStringLiteral("tarvo-totals-") + QUuid::createUuid().toString(QUuid::Id128));
        kept.settings = settings;
        kept.baseDir = baseDir;
        kept.db->open();
    }
    return *kept.db;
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
            money = money.plus(m, &fits);
            if (!fits)
                overflow = true;
            real += m.toDouble();
            exact = true;
        } else if (GridFormat::isNumber(v)) {
            bool fits = true;
            money = money.plus(Money::fromDouble(v.toDouble()), &fits);
            if (!fits)
                overflow = true;
            real += v.toDouble();
        } else {
            continue;
        }
        any = true;
    }
    // A money sum beyond the exact range shows as a double rather than a wrapped amount.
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
            thread_local KeptConnection kept;
            const bool reused = kept.db && kept.db->isOpen();
            r = computeGridTotals(connectionFor(kept, settings, baseDir), statement);
            // A kept session may have ended meanwhile (a restore ends every other session of a
            // PostgreSQL database, a server restarts): once more on a new connection. Only reads run
            // here, so the repeat changes nothing.
            if (!r.ok && reused) {
                kept.db.reset();
                r = computeGridTotals(connectionFor(kept, settings, baseDir), statement);
            }
        }
        promise->addResult(r);
        promise->finish();
    });
    return future;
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
