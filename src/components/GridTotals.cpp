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
            // Connection and query live and die in this thread.
            Database db(settings, baseDir, QStringLiteral("tarvo-totals-") + QUuid::createUuid().toString(QUuid::Id128));
            db.open();
            r = computeGridTotals(db, statement);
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
