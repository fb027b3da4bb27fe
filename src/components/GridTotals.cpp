#include "GridTotals.h"

#include "Database.h"
#include "Schema.h"

#include <QCoreApplication>
#include <QPromise>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlRecord>
#include <QThreadPool>
#include <QUuid>

namespace {

// One thread: the jobs of a window follow each other, and a burst of keystrokes never opens a
// burst of connections. Owned by the application, whose end waits for a job still running.
QThreadPool* totalsPool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool(QCoreApplication::instance());
        p->setMaxThreadCount(1);
        return p;
    }();
    return pool;
}

} // namespace

QFuture<GridTotalsResult> startGridTotals(const ConnectionSettings& settings, const QString& baseDir,
                                          const Sql& statement)
{
    auto promise = std::make_shared<QPromise<GridTotalsResult>>();
    QFuture<GridTotalsResult> future = promise->future();
    promise->start();
    totalsPool()->start([promise, settings, baseDir, statement] {
        GridTotalsResult r;
        if (!promise->isCanceled()) {
            // Connection and query live and die in this thread.
            Database db(settings, baseDir, QStringLiteral("tarvo-totals-") + QUuid::createUuid().toString(QUuid::Id128));
            QSqlQuery q;
            if (!db.open()) {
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
            q = QSqlQuery(); // before the connection goes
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
