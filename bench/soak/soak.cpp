// A day of several workstations with faults: the soak bench.
//
//   bench_soak [--engine postgres|sqlite] [--minutes M] [--workers N] [--seed S] [--journal DIR]
//              [--pause-min MS] [--pause-max MS] [--alone-seconds S] [--day-minutes D]
//
// The driver makes its own database (PostgreSQL: its own server through scripts/pg-start, with the
// data directory on a small tmpfs when it may mount one), fills it with a small demo business and
// the operators of three roles, then runs each workstation as a process of its own (this program
// with --worker N), so that a kill -9 is a real one. Each workstation loops a clerk's day through
// the core at a person's pace: orders, the sales out made from an order, sales outs, receipts from
// the receipt picker's rows, prepayments, edits, checks, deletes and report queries. A save counts
// as acknowledged only when the store said ok; the workstation then appends its code to its
// journal and syncs it to disk before it goes on.
//
// Meanwhile the driver injects faults: two server restarts, the server's disk filled for 20 s, two
// workstations killed while saving (and started again), a backup and a restore of it. At the end it
// stops the workstations and runs `tarvo-cli check --deep`, and compares the journals with the
// database: every acknowledged save must be there, except what the restore legitimately took back
// (saves acknowledged after the backup was taken and before the restore ended). It prints the
// figures and exits 1 on any lost save or violated invariant.
//
// Before and after the load, one workstation runs alone for a while: its save latencies are the
// baseline of those under load.

#include "Clock.h"
#include "ConnectionSettings.h"
#include "Database.h"
#include "DatabaseSetup.h"
#include "DemoData.h"
#include "DocumentKinds.h"
#include "DocumentStore.h"
#include "IniFile.h"
#include "Money.h"
#include "OrderQuantities.h"
#include "Passwords.h"
#include "ReceiptBalances.h"
#include "ReportCatalogue.h"
#include "ReportFilter.h"
#include "Sql.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <cstdio>
#include <csignal>
#include <optional>
#include <unistd.h>

#ifndef TARVO_SOURCE_DIR
#error "TARVO_SOURCE_DIR names the source tree (its scripts/)"
#endif

namespace {

// Wall-clock milliseconds since the epoch rather than a monotonic timer, so that the stamps
// written by separate processes into separate journals can be merged and ordered against each
// other in compare().
qint64 now() { return QDateTime::currentMSecsSinceEpoch(); }

// Each message goes out as one line and is flushed at once. The driver reads a worker's stdout
// through a pipe, which would otherwise be buffered, and it times kills on the "saving" and
// "saved" lines as they arrive.
void say(const QString& s)
{
    std::fprintf(stdout, "%s\n", s.toUtf8().constData());
    std::fflush(stdout);
}

QString arg(const QStringList& args, const char* name, const QString& def)
{
    // Index 0 is the program path, so a match there is ignored. A flag given as the last argument,
    // with no value after it, also falls back to def.
    const qsizetype i = args.indexOf(QLatin1String(name));
    return i > 0 && i + 1 < args.size() ? args.at(i + 1) : def;
}

double percentile(QList<double> v, double p)
{
    // An empty sample gives 0, which the figures then print as a latency of 0.0 ms.
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    // Nearest rank, rounded half up and clamped to the last element. For 5 values, p = 0.5 gives
    // 0.5·4 + 0.5 = 2.5, so index 2, and p = 0.99 gives 4.46, so index 4. For 100 values, p = 0.99
    // gives 98.51, so index 98.
    const qsizetype i = std::min<qsizetype>(v.size() - 1, qsizetype(p * double(v.size() - 1) + 0.5));
    return v.at(i);
}

// --- The journal: one file per process, a line per event, synced after every acknowledgement ---
//   <ms since epoch> S <code> <latency ms> <kind>   a save the store acknowledged
//   <ms> d <code>                                   a delete about to be asked for
//   <ms> D <code>                                   a delete the store acknowledged
//   <ms> R <failure>                                a refusal the day expects (credit, rights, …)
//   <ms> E <failure>                                a failure (connection lost, database error)
//   <ms> A <action>                                 an action done that stores nothing (report, check)
class Journal
{
public:
    // The file is opened for appending and never truncated here. setUp() deletes the old *.journal
    // files before a run, so each run starts with empty workstation journals.
    explicit Journal(const QString& path) : m_file(path) { m_file.open(QIODevice::WriteOnly | QIODevice::Append); }
    void write(const QString& line, bool sync)
    {
        // Every line is prefixed with now() and a space, which is what compare() splits on. Field
        // 0 is the stamp and field 1 is the event letter or tag.
        const QByteArray b = (QString::number(now()) + u' ' + line + u'\n').toUtf8();
        // Each line is written and flushed on its own. A kill -9 can therefore cut at most the
        // last line, and compare() skips a line with fewer than two fields.
        m_file.write(b);
        m_file.flush();
        // fsync is reserved for the lines that compare() checks against the database: acknowledged
        // saves, deletes and the driver's fault, backup and restore marks. A line journalled as
        // acknowledged must survive the kill that follows it.
        if (sync)
            ::fsync(m_file.handle());
    }

private:
    QFile m_file;
};

// --- One workstation ---

struct Master
{
    // Names read from the database by Worker::load(). load() fails while any of these lists or
    // goods is empty, so pick() on them never sees an empty list.
    QStringList clients, depots, accounts, payModes, employees;
    struct Goods
    {
        QString code, name, type, spec, unit;
        Money price;
    };
    QList<Goods> goods;
};

// One workstation's state inside a worker process. The Database and Journal are owned by
// workerMain() and outlive the Worker, which holds only references to them.
struct Worker
{
    Worker(int number, const QString& oper, Database& database, Journal& j, quint32 seed)
        : n(number), operCode(oper), db(database), journal(j), rng(seed)
    {
    }

    // The workstation number, passed as --worker. It picks the operator from kOperators and
    // appears in the memo text.
    int n = 0;
    QString operCode;
    Database& db;
    Journal& journal;
    // Seeded per process in workerMain(). Every random choice of the day comes from it.
    QRandomGenerator rng;
    Master master;
    // Filled by load() from DocOperator::load(). isSuperUser() and canCheck steer which actions
    // are tried.
    DocOperator op;
    QSet<QString> rights; // the window rights of the operator's role
    // Path of the driver's generation file. run() compares its contents with generation to learn
    // of a restore.
    QString generationFile;
    QString generation;
    // When this file exists, run() ends after its current action.
    QString stopFile;
    // The business day: the real day at the start, then a day later every dayMinutes from dayZero
    // (a day's codes of a kind end at 999, fewer than a busy hour of eight workstations makes).
    QDate firstDay;
    // Milliseconds since the epoch at which day 0 begins. The driver passes the start of the load.
    qint64 dayZero = 0;
    // 0 switches the day rollover off. workerMain() also forces it to 0 when --first-day does not
    // parse.
    int dayMinutes = 0;
    // The documents this workstation saved and still has (by kind).
    QList<std::pair<DocKind, QString>> own;
    // One DocumentStore per kind, keyed by the kind's integer value and made on first use by
    // store().
    std::map<int, std::unique_ptr<DocumentStore>> stores;

    DocumentStore& store(DocKind k)
    {
        // operator[] inserts an empty pointer for a kind not seen yet, and the next line fills it.
        // Each store is built once and reused for every later call with that kind.
        auto& s = stores[int(k)];
        if (!s)
            s = std::make_unique<DocumentStore>(db, documentKind(k));
        return *s;
    }
    // Uniform choice by index. The list must not be empty; every caller guards this through
    // load(), ownOf() or report()'s own check.
    template<typename T> const T& pick(const QList<T>& list) { return list.at(int(rng.bounded(quint32(list.size())))); }
    // bounded(100) gives 0 to 99, so chance(20) is true for 0 to 19, which is 20 of the 100
    // values.
    bool chance(int percent) { return int(rng.bounded(100u)) < percent; }
    // A superuser passes every right check. Any other operator needs the right code among those
    // read from PartLimit for its role.
    bool may(const char* right) const { return op.isSuperUser() || rights.contains(QLatin1String(right)); }

    static QString failureName(DocFailure f)
    {
        // Indexed by the integer value of DocFailure. The order of these names must follow the
        // enum's order.
        static const char* names[] = {"None", "NoRight", "MissingBox", "BadLine", "UnknownClient", "BadValue", "Checked",
                                      "AlreadyChecked", "Gone", "ChangedMeanwhile", "CodesUsedUp", "NotCheckable",
                                      "NoInvoice", "SuperUserOnly", "NotChecked", "OverCredit", "Referenced",
                                      "BadStoredValue", "Database", "ConnectionLost"};
        // Guards the table's length against the enum's last member. A failure added at the end of
        // the enum without a name here stops the build.
        static_assert(std::size(names) == int(DocFailure::ConnectionLost) + 1, "a name per failure");
        return QLatin1String(names[int(f)]);
    }
    // Journals a failed result as an R line (a refusal the day expects) or an E line (an error).
    // compare() counts both by field 2, the failure name. A successful result writes nothing.
    void outcome(const DocResult& r)
    {
        if (r.ok)
            return;
        // Only these three failures count as errors. Everything else (rights, credit, already
        // checked, gone, …) is a refusal.
        const bool error = r.failure == DocFailure::Database || r.failure == DocFailure::ConnectionLost ||
                           r.failure == DocFailure::BadStoredValue;
        // A failure carries its text, for reading the journal afterwards.
        QString text = error ? (r.detail.isEmpty() ? r.message : r.detail) : QString();
        // A newline inside the text would split one journal event into two lines. The text is also
        // cut to 300 characters.
        text.replace(u'\n', u' ');
        // Unsynced: refusals and errors only feed the counts, and the comparison of saves with the
        // database does not depend on them.
        journal.write(QStringLiteral("%1 %2 %3").arg(QChar(error ? 'E' : 'R')).arg(failureName(r.failure), text.left(300)), false);
    }

    // A save as the editor's 保存 does it: the driver hears "saving" right before and "saved" after.
    // A save whose answer was lost is saved again through the same store, which asks the server
    // first; after a few tries the workstation gives up on it (it may or may not be stored: not
    // acknowledged, so not counted).
    DocResult save(DocKind k, const Document& doc, bool credit)
    {
        // Starts as a default DocResult, which is returned as it stands only if the loop body
        // never runs.
        DocResult r;
        // At most four attempts. A retry happens only after an unconfirmed ConnectionLost, 1.5 s
        // apart, so a lost answer costs roughly 4.5 s of waiting before the workstation gives up.
        for (int attempt = 0; attempt < 4; ++attempt) {
            say(QStringLiteral("saving"));
            QElapsedTimer t;
            t.start();
            // A sales out is saved with a default CreditConsent, leaving the credit limit in force
            // so that OverCredit can come back as a refusal. Every other kind passes
            // CreditConsent::any().
            r = store(k).save(doc, op, credit ? CreditConsent() : CreditConsent::any());
            // Measures only the store's save call, in milliseconds with fractions, which becomes
            // the latency field of the S line.
            const double ms = double(t.nsecsElapsed()) / 1e6;
            // Said before the journal is written: a kill after this point is not one inside the save.
            say(QStringLiteral("saved"));
            // Only an ok result is journalled with S, and it is synced before save() returns. That
            // is the moment the save counts as acknowledged for compare().
            if (r.ok) {
                // S line fields: code, latency with two decimals, and the kind's prefix. compare()
                // needs all five fields, counting the stamp and the S.
                journal.write(QStringLiteral("S %1 %2 %3").arg(r.code).arg(ms, 0, 'f', 2).arg(documentKind(k).prefix), true);
                // Only a document whose header id is below zero adds its code to own. The
                // documents saved again by edit() come from load(), and their codes are already in
                // own.
                if (doc.header.id < 0)
                    own.append({k, r.code});
                return r;
            }
            outcome(r);
            // Any other failure, or a ConnectionLost whose outcome the store reports as confirmed,
            // is final and returned after being journalled.
            if (r.failure != DocFailure::ConnectionLost || !r.unconfirmed)
                return r;
            QThread::msleep(1500);
        }
        // All four attempts ended unconfirmed. The last result goes back to the caller, and no S
        // line was written.
        return r;
    }

    // Builds count lines from random goods. amount is 1 to 20. A good with a zero sale price gets
    // 10000 to 509999 units. The rate is 0.9 for about one line in five, else 1.0. The total comes
    // from LineAmount over those three values.
    QList<DocumentLine> goodsLines(int count)
    {
        QList<DocumentLine> lines;
        for (int i = 0; i < count; ++i) {
            const Master::Goods& g = pick(master.goods);
            DocumentLine l;
            l.goodCode = g.code;
            l.goodName = g.name;
            l.type = g.type;
            l.spec = g.spec;
            l.unit = g.unit;
            l.amount = 1 + int(rng.bounded(20u));
            l.price = g.price.isZero() ? Money::fromUnits(qint64(10000 + rng.bounded(500000u))) : g.price;
            l.rate = chance(20) ? 0.9 : 1.0;
            l.total = LineAmount(l.amount, l.price, l.rate);
            lines.append(l);
        }
        return lines;
    }

    // A header for today's date with random depot, employee, account and pay mode and a delivery
    // date a week on. The memo carries the workstation number, so its documents can be told apart
    // in the database.
    Document header(const QString& client)
    {
        Document d;
        d.header.client = client;
        d.header.makeDate = Today();
        d.header.depot = pick(master.depots);
        d.header.empName = pick(master.employees);
        d.header.account = pick(master.accounts);
        d.header.payMode = pick(master.payModes);
        d.header.deliveryDate = Today().addDays(7);
        d.header.mem = QStringLiteral("工作站%1").arg(n);
        return d;
    }

    // Picks at random among the codes this workstation saved of kind k. nullopt tells the caller
    // there is nothing of that kind to work on.
    std::optional<QString> ownOf(DocKind k)
    {
        QList<QString> codes;
        for (const auto& [kind, code] : std::as_const(own))
            if (kind == k)
                codes.append(code);
        if (codes.isEmpty())
            return std::nullopt;
        return pick(codes);
    }
    // Drops every entry with this code, whatever its kind.
    void forget(const QString& code)
    {
        own.removeIf([&](const std::pair<DocKind, QString>& p) { return p.second == code; });
    }

    // --- The actions of a clerk's day ---

    void newOrder()
    {
        // An order of 1 to 5 lines.
        Document d = header(pick(master.clients));
        d.lines = goodsLines(1 + int(rng.bounded(5u)));
        const DocResult r = save(DocKind::Order, d, false);
        // Only after a save that succeeded, and only for an operator who may check. About 70 % of
        // those orders are then checked at once; a refused check is journalled by outcome().
        if (r.ok && op.canCheck && chance(70))
            outcome(store(DocKind::Order).check(r.code, op));
    }

    void salesOutFromOrder()
    {
        // Without an order of its own the workstation makes one instead. The following sales out
        // waits for a later turn.
        const std::optional<QString> order = ownOf(DocKind::Order);
        if (!order)
            return newOrder();
        // The draft is built from the order in the database. A failed draft is journalled as E,
        // and a missing draft without failure as R, both tagged SalesOutFromOrder.
        const SalesOutDraft draft = SalesOutFromOrder(db, *order);
        if (!draft.sale) {
            journal.write(QStringLiteral("%1 SalesOutFromOrder").arg(QChar(draft.failed ? 'E' : 'R')), false);
            return;
        }
        Document d = *draft.sale;
        d.header.depot = pick(master.depots);
        d.header.makeDate = Today();
        // Passes credit = true, so this save can be refused as OverCredit.
        save(DocKind::SalesOut, d, true);
    }

    void newSale(DocKind k)
    {
        Document d = header(pick(master.clients));
        d.lines = goodsLines(1 + int(rng.bounded(6u)));
        // Only a sales out is saved under the credit check. A sales return is saved with
        // CreditConsent::any().
        save(k, d, k == DocKind::SalesOut);
    }

    void receipt()
    {
        // The client is chosen first, and the receipt lines come from that client's rows in the
        // receipt picker.
        const QString client = pick(master.clients);
        ReceiptBalances picker(db);
        bool ok = false;
        ReceiptBalanceFilter f;
        f.client = client;
        // ok reports whether the query ran. An empty list with ok true means the client owes
        // nothing, journalled as an A action.
        const QList<ReceiptBalance> rows = picker.rows(f, &ok);
        if (!ok) {
            journal.write(QStringLiteral("E ReceiptBalances"), false);
            return;
        }
        if (rows.isEmpty()) {
            journal.write(QStringLiteral("A receipt-nothing-owed"), false);
            return;
        }
        Document d = header(client);
        // Takes 1 to min(3, rows) rows, always from the start of the list. With two rows,
        // bounded(2) gives 0 or 1, so one or two lines.
        const int take = 1 + int(rng.bounded(quint32(std::min<qsizetype>(3, rows.size()))));
        for (int i = 0; i < take; ++i) {
            DocumentLine l = rows.at(i).toReceiptLine();
            // About 40 % of the lines above 20000 units are paid half. For example 50000 becomes
            // 25000, so partial receipts occur as well as full ones.
            if (chance(40) && l.total.units() > 20000)
                l.total = Money::fromUnits(l.total.units() / 2);
            d.lines.append(l);
        }
        save(DocKind::Receipt, d, false);
    }

    void prepayment()
    {
        Document d = header(pick(master.clients));
        // A prepayment has no lines, only a header total of 1000000 to 50999999 units.
        d.header.total = Money::fromUnits(qint64(1000000 + rng.bounded(50000000u)));
        save(DocKind::Prepayment, d, false);
    }

    void edit()
    {
        const DocKind kinds[] = {DocKind::Order, DocKind::SalesOut, DocKind::Receipt, DocKind::Prepayment};
        // One of four kinds at random. A kind with nothing in own makes this turn a no-op.
        const DocKind k = kinds[rng.bounded(4u)];
        const std::optional<QString> code = ownOf(k);
        if (!code)
            return;
        // A load with no document and no error text counts as gone, for example taken back by the
        // restore. The code is forgotten and an R is journalled. Any error text keeps the code and
        // journals E.
        const std::optional<Document> loaded = store(k).load(*code);
        if (!loaded) {
            if (store(k).lastError().isEmpty())
                forget(*code); // gone (the restore took it back)
            journal.write(QStringLiteral("%1 load").arg(QChar(store(k).lastError().isEmpty() ? 'R' : 'E')), false);
            return;
        }
        Document d = *loaded;
        d.header.mem = QStringLiteral("工作站%1 改%2").arg(n).arg(rng.bounded(1000u));
        // A prepayment gets a new total. The other kinds change one random line, and a document
        // with no lines is saved with only its memo changed.
        if (k == DocKind::Prepayment) {
            d.header.total = Money::fromUnits(qint64(1000000 + rng.bounded(50000000u)));
        } else if (!d.lines.isEmpty()) {
            DocumentLine& l = d.lines[int(rng.bounded(quint32(d.lines.size())))];
            // A receipt line loses 10000 units, but only when it holds more than 20000. It
            // therefore never drops below 10000 units through edits.
            if (k == DocKind::Receipt) {
                if (l.total.units() > 20000)
                    l.total = Money::fromUnits(l.total.units() - 10000);
            } else {
                // The amount grows by one and the total is recomputed the way goodsLines()
                // computes it.
                l.amount += 1;
                l.total = LineAmount(l.amount, l.price, l.rate);
            }
        }
        save(k, d, k == DocKind::SalesOut);
    }

    void checkOrUncheck()
    {
        const DocKind kinds[] = {DocKind::Order, DocKind::SalesOut, DocKind::Receipt};
        const DocKind k = kinds[rng.bounded(3u)];
        const std::optional<QString> code = ownOf(k);
        if (!code)
            return;
        // A superuser unchecks about 40 % of the time. Every other operator always asks for a
        // check, which may be refused as already checked or not checkable.
        const DocResult r = op.isSuperUser() && chance(40) ? store(k).uncheck(*code, op) : store(k).check(*code, op);
        outcome(r);
        // A successful check and a successful uncheck are both journalled as A check.
        if (r.ok)
            journal.write(QStringLiteral("A check"), false);
    }

    void remove()
    {
        // Five kinds. Picking a kind with nothing in own makes the turn a no-op.
        const DocKind kinds[] = {DocKind::Order, DocKind::SalesOut, DocKind::SalesReturn, DocKind::Receipt, DocKind::Prepayment};
        const DocKind k = kinds[rng.bounded(5u)];
        const std::optional<QString> code = ownOf(k);
        if (!code)
            return;
        // Whether a delete stored is not known until its answer: the code is then neither here
        // nor gone for the comparison.
        journal.write(QStringLiteral("d %1").arg(*code), true);
        // The driver treats "deleting" like "saving", so a kill can also land inside a delete.
        say(QStringLiteral("deleting"));
        const DocResult r = store(k).remove(*code, op);
        say(QStringLiteral("deleted"));
        // The D line is synced before the code is forgotten. compare() then expects the code
        // absent, unless a restore brought it back.
        if (r.ok) {
            journal.write(QStringLiteral("D %1").arg(*code), true);
            forget(*code);
        } else {
            outcome(r);
            // Gone means the document is no longer there, so the code is forgotten even though the
            // delete was refused.
            if (r.failure == DocFailure::Gone)
                forget(*code);
        }
    }

    void report()
    {
        QList<const ReportDef*> allowed;
        // The report's right is its action with the first six characters cut off. setUp() grants
        // report rights with the same cut, so the two must stay in step.
        for (const ReportDef& def : reportCatalogue())
            if (may(def.action.mid(6).toLatin1().constData()))
                allowed.append(&def);
        if (allowed.isEmpty())
            return;
        const ReportDef& def = *pick(allowed);
        ReportFilter f;
        f.fromTicked = f.toTicked = true;
        f.from = Today().addDays(-int(rng.bounded(60u)));
        f.to = Today();
        // A report that refuses the filter as it stands gets a client too. If it still refuses,
        // the turn is journalled as an expected R report and runs nothing.
        if (!reportRefusal(def, f).isEmpty())
            f.client = pick(master.clients);
        if (!reportRefusal(def, f).isEmpty()) {
            journal.write(QStringLiteral("R report"), false);
            return;
        }
        ReportRows rows;
        QString error;
        // A successful report is journalled as A report, which compare() counts. A failure
        // journals the layout key and up to 300 characters of the error, with newlines replaced.
        if (runReport(db, def, f, &rows, &error))
            journal.write(QStringLiteral("A report"), false);
        else
            journal.write(QStringLiteral("E report %1: %2").arg(def.layoutKey, error.left(300).replace(u'\n', u' ')), false);
    }

    // One action, by what the operator's rights allow.
    void act()
    {
        // An operator with neither 301 nor 302 (the query-only role) runs reports and nothing
        // else.
        const bool clerk = may("301") || may("302");
        if (!clerk) {
            report();
            return;
        }
        // The ranges cascade: a draw whose action the operator may not do falls to the next
        // branch. For example, an operator with 301, 302 and 305 but not 303 or 304 who draws 45
        // gets a receipt, and a draw of 62 gets an edit. Draws of 66 to 99 need no right: edits,
        // checks, deletes and reports.
        const int r = int(rng.bounded(100u));
        if (r < 16 && may("301"))
            newOrder();
        else if (r < 30 && may("301") && may("302"))
            salesOutFromOrder();
        else if (r < 44 && may("302"))
            newSale(DocKind::SalesOut);
        else if (r < 48 && may("303"))
            newSale(DocKind::SalesReturn);
        else if (r < 60 && may("305"))
            receipt();
        else if (r < 66 && may("304"))
            prepayment();
        else if (r < 78)
            edit();
        else if (r < 85)
            checkOrUncheck();
        else if (r < 91)
            remove();
        else
            report();
    }

    bool load()
    {
        // Reads the first column of each row. It fails on a query error and also on an empty
        // result, so a database with no clients, depots, accounts, pay modes or employees is
        // treated as not ready yet.
        auto list = [&](const QString& sql, QStringList* out) {
            QSqlQuery q;
            if (!db.query(Sql(sql), q))
                return false;
            while (q.next())
                out->append(q.value(0).toString());
            return !out->isEmpty();
        };
        // Cleared first, so a retried load after a failure does not append to lists from the
        // earlier attempt.
        master = {};
        if (!list(QStringLiteral("select F_Name from t_client where F_useFlag = 0 or F_useFlag is null"), &master.clients) ||
            !list(QStringLiteral("select F_name from t_code where F_type = 'depot'"), &master.depots) ||
            !list(QStringLiteral("select F_name from t_code where F_type = 'account'"), &master.accounts) ||
            !list(QStringLiteral("select F_name from t_code where F_type = 'paymode'"), &master.payModes) ||
            !list(QStringLiteral("select F_Name from t_employee"), &master.employees))
            return false;
        QSqlQuery q;
        if (!db.query(Sql("select F_Code, F_Name, F_Type, F_Spec, F_Unit, F_SalePrice from t_goods"), q))
            return false;
        while (q.next())
            master.goods.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                                 q.value(4).toString(), Money::fromVariant(q.value(5))});
        // The operator is read by code. An unknown operator makes load() fail, and workerMain()
        // then keeps retrying until the run ends.
        const std::optional<DocOperator> o = DocOperator::load(db, operCode);
        if (!o)
            return false;
        op = *o;
        rights.clear();
        QSqlQuery r;
        // The rights are the right codes of the operator's role, joined through OperList's role
        // column.
        if (!db.query(Sql(QStringLiteral("select l.F_LmtCode from PartLimit l join OperList o on o.F_PartCode = l.F_PartCode "
                                         "where o.F_Code = ?"),
                          {operCode}),
                      r))
            return false;
        while (r.next())
            rights.insert(r.value(0).toString());
        // Without goods no lines can be made, so load() fails then as well.
        return !master.goods.isEmpty();
    }

    void run(qint64 until, int pauseMin, int pauseMax)
    {
        // Checks the deadline and the stop file before every action. An action already under way
        // always runs to its end.
        while (now() < until && !QFile::exists(stopFile)) {
            // After a restore the documents this workstation remembers may be gone, or another
            // workstation's may carry their codes: forget them.
            QFile g(generationFile);
            // The generation file is read on every turn. Any change in its contents, including the
            // first time it appears, clears own, so codes from before a restore are not edited or
            // deleted as this workstation's own.
            if (g.open(QIODevice::ReadOnly)) {
                const QString gen = QString::fromUtf8(g.readAll());
                if (gen != generation) {
                    generation = gen;
                    own.clear();
                }
            }
            if (dayMinutes > 0) {
                // Whole days since dayZero, never negative. With dayMinutes 10, 25 minutes after
                // dayZero gives 1500000 / 600000 = 2, so the business day is firstDay plus 2 at
                // the current time of day.
                const qint64 day = std::max<qint64>(0, (now() - dayZero) / (qint64(dayMinutes) * 60000));
                setFixedNow(QDateTime(firstDay.addDays(day), QTime::currentTime()));
            }
            act();
            // The pause is pauseMin plus 0 up to the width of the range less 1 ms. When pauseMax
            // equals pauseMin the width is clamped to 1, so bounded(1) yields 0 and the pause is
            // exactly pauseMin.
            QThread::msleep(ulong(pauseMin + int(rng.bounded(quint32(std::max(1, pauseMax - pauseMin))))));
        }
    }
};

// Worker n takes entry n % 8. Worker 0 gets 000, 1 to 5 get s01 to s05, 6 gets q01 and 7 gets s06.
// killWorker() picks among the entries beginning with s.
const QStringList kOperators{QStringLiteral("000"), QStringLiteral("s01"), QStringLiteral("s02"), QStringLiteral("s03"),
                             QStringLiteral("s04"), QStringLiteral("s05"), QStringLiteral("q01"), QStringLiteral("s06")};

int workerMain(const QStringList& args)
{
    // In a worker process the --journal folder is the driver's folder, which holds Config.ini, the
    // journals, the generation file and the stop file.
    const int n = arg(args, "--worker", QStringLiteral("0")).toInt();
    const QString dir = arg(args, "--journal", QString());
    const qint64 until = arg(args, "--until", QStringLiteral("0")).toLongLong();
    const QString name = arg(args, "--name", QStringLiteral("w%1").arg(n));
    // Config.ini holds no password; setUp() clears it before writing. A password given by the
    // driver in TARVO_DB_PASSWORD replaces whatever the file gave.
    IniFile ini(QDir(dir).filePath(QStringLiteral("Config.ini")));
    ini.load();
    ConnectionSettings s = ConnectionSettings::fromIni(ini);
    if (qEnvironmentVariableIsSet("TARVO_DB_PASSWORD"))
        s.password = qEnvironmentVariable("TARVO_DB_PASSWORD");
    Journal journal(QDir(dir).filePath(name + QStringLiteral(".journal")));
    Database db(s, dir, QStringLiteral("soak"));
    // The seed mixes the run's --seed, the workstation number and the milliseconds of the clock.
    // Workstations of one run draw different sequences, and two runs with the same seed are not
    // alike.
    Worker w(n, kOperators.at(n % kOperators.size()), db, journal,
             arg(args, "--seed", QStringLiteral("1")).toUInt() * 131 + quint32(n) + quint32(now() % 1000));
    w.generationFile = QDir(dir).filePath(QStringLiteral("generation"));
    w.stopFile = QDir(dir).filePath(QStringLiteral("stop"));
    w.firstDay = QDate::fromString(arg(args, "--first-day", QString()), QStringLiteral("yyyy-MM-dd"));
    w.dayZero = arg(args, "--day-zero", QStringLiteral("0")).toLongLong();
    // Day rollover is on only when --first-day parses as yyyy-MM-dd. The driver passes
    // --day-minutes 0 before the load begins.
    w.dayMinutes = w.firstDay.isValid() ? arg(args, "--day-minutes", QStringLiteral("0")).toInt() : 0;
    // The server may be away when a workstation starts (again): it tries until it is back.
    while (!db.open() || !w.load()) {
        if (now() >= until || QFile::exists(w.stopFile))
            return 0;
        db.close();
        QThread::msleep(1000);
    }
    // The generation current at start is taken as known. A worker started again after a restore
    // keeps the own list it starts with, which is empty.
    QFile g(w.generationFile);
    if (g.open(QIODevice::ReadOnly))
        w.generation = QString::fromUtf8(g.readAll());
    // Default pauses of 500 to 3000 ms when the driver passes none.
    w.run(until, arg(args, "--pause-min", QStringLiteral("500")).toInt(), arg(args, "--pause-max", QStringLiteral("3000")).toInt());
    return 0;
}

// --- The driver ---

struct Driver
{
    // Engine, load length, workstation count, seed and pacing, all set from the command line by
    // main().
    bool pg = true;
    int minutes = 10;
    int workers = 8;
    quint32 seed = 1;
    int pauseMin = 500, pauseMax = 3000;
    int aloneSeconds = 60;
    int dayMinutes = 10;
    QDate firstDay = QDate::currentDate();
    // Stays 0 through the first alone run, so startWorker() passes --day-minutes 0 then. run()
    // sets it to the start of the load.
    qint64 dayZero = 0; // the day changes every dayMinutes from here (the start of the load)
    QString dir;      // journals, Config.ini, backups
    QString pgDir;    // the server's folder (pg-start's)
    QString mountDir; // the tmpfs under the server, when mounted
    QString pgConn;
    // This executable's path. Workers are this program started with --worker.
    QString program;
    QString scripts = QStringLiteral(TARVO_SOURCE_DIR "/scripts");
    ConnectionSettings settings;
    // Passed to every worker and to tarvo-cli. setUp() adds TARVO_DB_PASSWORD for PostgreSQL.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QList<QProcess*> procs;
    // Indexed by workstation number and sized in run() before any worker starts. The stdout
    // handler keeps it up to date.
    QList<bool> saving;      // the worker said "saving" and not yet "saved"
    QList<qint64> savingSince;
    // The SQLite way of killing in a save: the stdout handler kills the worker right after its
    // next "saving" and clears this flag.
    QList<bool> killOnSaving; // SQLite: a kill -9 a moment after the worker's next "saving"
    QStringList faultLog;
    int faultsInjected = 0, faultsSurvived = 0;
    int midSaveKills = 0;
    // Points at a Journal that lives on run()'s stack. The fault methods write F-start and F-end
    // through it, so they may only be called from within run().
    Journal* driverJournal = nullptr;

    // Runs a script from the source tree's scripts folder and waits up to two minutes. stdout is
    // returned trimmed, and any stderr is echoed, cut to 400 characters.
    int runScript(const QString& name, const QStringList& args, QString* out = nullptr)
    {
        QProcess p;
        p.start(QDir(scripts).filePath(name), args);
        p.waitForFinished(120000);
        if (out)
            *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        const QString err = QString::fromUtf8(p.readAllStandardError()).trimmed();
        if (!err.isEmpty())
            say(QStringLiteral("  %1: %2").arg(name, err.left(400)));
        // A crashed script returns -1 as well as a nonzero exit code, so callers test for 0.
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // Runs tarvo-cli from this program's folder with the run's Config.ini. The environment
    // provides an empty operator password and a restore password for the backup and restore
    // commands.
    int cli(const QStringList& args, QString* out = nullptr, QString* err = nullptr)
    {
        QProcess p;
        QProcessEnvironment e = env;
        e.insert(QStringLiteral("TARVO_OPERATOR_PASSWORD"), QString());
        e.insert(QStringLiteral("TARVO_RESTORE_PASSWORD"), QStringLiteral("739264"));
        p.setProcessEnvironment(e);
        p.start(QDir(QFileInfo(program).path()).filePath(QStringLiteral("tarvo-cli")),
                QStringList{QStringLiteral("--config"), QDir(dir).filePath(QStringLiteral("Config.ini"))} + args);
        // Up to ten minutes for a command such as check --deep, backup or restore.
        p.waitForFinished(600000);
        if (out)
            *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        if (err)
            *err = QString::fromUtf8(p.readAllStandardError()).trimmed();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    bool setUp()
    {
        // Clears the last run's journals, stop file and generation file from the folder. A stop
        // file left behind would end every worker at once.
        QDir().mkpath(dir);
        for (const QString& f : QDir(dir).entryList({QStringLiteral("*.journal"), QStringLiteral("stop"), QStringLiteral("generation")}))
            QFile::remove(QDir(dir).filePath(f));
        if (pg) {
            const QString disk = QDir(dir).filePath(QStringLiteral("pgdisk"));
            // A tmpfs still mounted from an earlier run is unmounted before the folder is reused.
            if (QDir(disk).exists())
                QProcess::execute(QStringLiteral("umount"), {disk});
            QDir().mkpath(disk);
            // The server's disk: a tmpfs of our own when this process may mount one, so that filling it
            // is the database's disk filling and nobody else's.
            if (::geteuid() == 0 && QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                                                 QStringLiteral("size=768m"), QStringLiteral("tmpfs"), disk}) == 0)
                mountDir = disk;
            // The server's folder is removed and pg-start is run on it, so every run begins with a
            // new cluster.
            pgDir = QDir(disk).filePath(QStringLiteral("pg"));
            QDir(pgDir).removeRecursively();
            // pg-start must exit 0 and print a connection string. An empty answer counts as a
            // failure.
            if (runScript(QStringLiteral("pg-start"), {pgDir}, &pgConn) != 0 || pgConn.isEmpty()) {
                say(QStringLiteral("could not start the server"));
                return false;
            }
            settings.engine = Engine::Postgres;
            // The connection string is read as space-separated key=value pairs. section(u'=', 1)
            // keeps everything after the first '=', so a value may itself contain '='. Keys other
            // than host, port, user and password are ignored.
            for (const QString& part : pgConn.split(u' ', Qt::SkipEmptyParts)) {
                const QString k = part.section(u'=', 0, 0), v = part.section(u'=', 1);
                if (k == QLatin1String("host")) settings.server = v;
                else if (k == QLatin1String("port")) settings.port = v.toInt();
                else if (k == QLatin1String("user")) settings.user = v;
                else if (k == QLatin1String("password")) settings.password = v;
            }
            settings.database = QStringLiteral("tarvo_soak");
            // Workers and tarvo-cli get the password from this variable, not from Config.ini.
            env.insert(QStringLiteral("TARVO_DB_PASSWORD"), settings.password);
        } else {
            settings.engine = Engine::Sqlite;
            settings.database = QDir(dir).filePath(QStringLiteral("soak.db"));
            // The database file and its WAL and shared-memory files are removed, so the SQLite run
            // also starts empty.
            QFile::remove(settings.database);
            QFile::remove(settings.database + QStringLiteral("-wal"));
            QFile::remove(settings.database + QStringLiteral("-shm"));
        }
        QString error;
        // Installs the schema for the chosen engine before the demo data is added.
        if (!DatabaseSetup::install(settings, dir, true, &error)) {
            say(QStringLiteral("set-up failed: ") + error);
            return false;
        }
        {
            // This connection lives only inside this block and is gone before Config.ini is
            // written.
            Database db(settings, dir, QStringLiteral("soak-setup"));
            if (!db.open()) {
                say(QStringLiteral("connect failed: ") + db.lastError());
                return false;
            }
            DemoOptions o;
            // 400 demo documents ending yesterday, made with the run's seed.
            o.documents = 400;
            o.seed = seed;
            o.endDate = Today().addDays(-1);
            if (!generateDemoData(db, o, nullptr, &error)) {
                say(QStringLiteral("demo data failed: ") + error);
                return false;
            }
            // Three roles: clerks with the five sales windows and the query windows, a smaller sales
            // role (orders, sales outs, receipts), and one that may only query.
            QStringList reports;
            // The report rights are the report actions cut the same way Worker::report() cuts
            // them.
            for (const ReportDef& def : reportCatalogue())
                reports << def.action.mid(6);
            const QList<std::pair<QString, QStringList>> roles{
                {QStringLiteral("SOAKCLERK"), QStringList{"301", "302", "303", "304", "305", "306", "307", "308"} + reports},
                {QStringLiteral("SOAKSALES"), QStringList{"301", "302", "305", "306", "307", "308"}},
                {QStringLiteral("SOAKQUERY"), QStringList{"306", "307", "308"} + reports}};
            for (const auto& [role, codes] : roles) {
                // Any failed insert reports the database's error and ends set-up with false.
                if (!db.exec(Sql(QStringLiteral("insert into PartList (F_Code, F_Name, F_Flag) values (?, ?, 0)"), {role, role})))
                    return say(db.lastError()), false;
                for (const QString& c : codes)
                    if (!db.exec(Sql(QStringLiteral("insert into PartLimit (F_PartCode, F_LmtCode) values (?, ?)"), {role, c})))
                        return say(db.lastError()), false;
            }
            struct Oper { const char* code; const char* name; const char* role; bool del; };
            for (const Oper& o : {Oper{"s01", "店员一", "SOAKCLERK", true}, Oper{"s02", "店员二", "SOAKCLERK", true},
                                  Oper{"s03", "店员三", "SOAKCLERK", true}, Oper{"s04", "店员四", "SOAKCLERK", true},
                                  Oper{"s05", "店员五", "SOAKCLERK", false}, Oper{"s06", "业务员", "SOAKSALES", false},
                                  Oper{"q01", "查询员", "SOAKQUERY", false}}) {
                // Operators of every role but SOAKQUERY may add, edit and check. Only s01 to s04
                // may delete, and F_set is 0 for all of them.
                const bool clerk = QLatin1String(o.role) != QLatin1String("SOAKQUERY");
                if (!db.exec(Sql(QStringLiteral("insert into OperList (F_Code, F_Name, F_PartCode, F_PassWord, F_Flag, F_new, "
                                                "F_edit, F_del, F_check, F_set) values (?, ?, ?, ?, 0, ?, ?, ?, ?, 0)"),
                                 {QLatin1String(o.code), QString::fromUtf8(o.name), QLatin1String(o.role), SavePass(QStringLiteral("soak")),
                                  clerk, clerk, o.del, clerk})))
                    return say(db.lastError()), false;
            }
        }
        IniFile ini(QDir(dir).filePath(QStringLiteral("Config.ini")));
        ConnectionSettings written = settings;
        // The password is cleared from the copy written to Config.ini only; settings keeps it for
        // the driver's own connections.
        written.password.clear(); // from TARVO_DB_PASSWORD
        if (!written.writeToIni(ini)) {
            say(QStringLiteral("cannot write Config.ini"));
            return false;
        }
        return true;
    }

    // The worker's stdout is read by a handler that runs inside the driver's event loop. Lines are
    // only heard while wait() is running or during another blocking Qt call.
    QProcess* startWorker(int n, const QString& name, qint64 until)
    {
        auto* p = new QProcess;
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::SeparateChannels);
        // Reads only complete lines. A line still arriving stays in the buffer for the next
        // readyRead.
        QObject::connect(p, &QProcess::readyReadStandardOutput, p, [this, p, n] {
            while (p->canReadLine()) {
                const QByteArray line = p->readLine().trimmed();
                // Output heard before run() has sized the lists is ignored.
                if (n >= saving.size())
                    continue;
                if (line == "saving" || line == "deleting") {
                    saving[n] = true;
                    savingSince[n] = now();
                    // Only "saving" triggers the pending SQLite kill, not "deleting". The usleep
                    // of 0 to 799 µs blocks the driver's loop, so the kill lands inside or right
                    // after the save.
                    if (killOnSaving.value(n) && line == "saving") {
                        killOnSaving[n] = false;
                        // A moment into the save (a SQLite save here takes about a millisecond).
                        ::usleep(useconds_t(QRandomGenerator::global()->bounded(800u)));
                        ::kill(pid_t(p->processId()), SIGKILL);
                    }
                } else if (line == "saved" || line == "deleted") {
                    saving[n] = false;
                }
            }
        });
        // Every worker gets the same --seed; workerMain() mixes in the number. --until is an
        // absolute stamp in ms since the epoch.
        p->start(program, {QStringLiteral("--worker"), QString::number(n), QStringLiteral("--name"), name, QStringLiteral("--journal"), dir,
                           QStringLiteral("--until"), QString::number(until), QStringLiteral("--seed"), QString::number(seed),
                           QStringLiteral("--pause-min"), QString::number(pauseMin), QStringLiteral("--pause-max"),
                           QString::number(pauseMax), QStringLiteral("--first-day"), firstDay.toString(QStringLiteral("yyyy-MM-dd")),
                           QStringLiteral("--day-zero"), QString::number(dayZero), QStringLiteral("--day-minutes"),
                           QString::number(dayZero > 0 ? dayMinutes : 0)});
        return p;
    }

    qint64 t0 = 0;
    // Seconds since the driver's run began, for the messages.
    QString stamp() const { return QStringLiteral("%1s").arg((now() - t0) / 1000); }

    // Keeps the event loop (the workers' output, the kill timers) going for ms.
    void wait(qint64 ms)
    {
        // An event loop rather than polling: a worker's "saving" is heard at once.
        QEventLoop loop;
        // Returns after ms. Meanwhile the workers' output handlers run, so the saving flags stay
        // current.
        QTimer::singleShot(int(std::max<qint64>(0, ms)), &loop, &QEventLoop::quit);
        loop.exec();
    }

    bool serverAnswers()
    {
        if (!pg)
            return true;
        // Up to 30 tries, a second apart, each with a connection of its own name. Returns true at
        // once for SQLite, which has no server.
        for (int i = 0; i < 30; ++i) {
            Database probe(settings, dir, QStringLiteral("soak-probe-%1").arg(i));
            if (probe.open() && probe.scalar(Sql("select 1")).toInt() == 1)
                return true;
            wait(1000);
        }
        return false;
    }

    // Ends the window opened by the matching F-start in driver.log and records whether the fault
    // was survived. Every call adds to faultsInjected, and run()'s result fails if any was not
    // survived.
    void fault(const QString& what, bool survived)
    {
        driverJournal->write(QStringLiteral("F-end"), true);
        ++faultsInjected;
        faultsSurvived += survived ? 1 : 0;
        faultLog << QStringLiteral("%1: %2").arg(what, survived ? QStringLiteral("survived") : QStringLiteral("NOT survived"));
        say(QStringLiteral("[%1] %2 — %3").arg(stamp(), what, survived ? QStringLiteral("ok") : QStringLiteral("FAILED")));
    }

    void restartServer()
    {
        driverJournal->write(QStringLiteral("F-start"), true);
        say(QStringLiteral("[%1] restarting the server").arg(stamp()));
        // Survived only if pg-ctl restart exits 0 and a new connection answers select 1 within
        // about 30 s.
        const bool ok = runScript(QStringLiteral("pg-ctl"), {pgDir, QStringLiteral("restart")}) == 0 && serverAnswers();
        fault(QStringLiteral("server restart"), ok);
    }

    void fillDisk()
    {
        // Both skips return before F-start, so a skipped disk fill is neither injected nor
        // counted.
        if (!pg) {
            say(QStringLiteral("disk-full: skipped (the SQLite variant)"));
            return;
        }
        if (mountDir.isEmpty()) {
            say(QStringLiteral("disk-full: skipped (needs root and mount)"));
            return;
        }
        driverJournal->write(QStringLiteral("F-start"), true);
        const QString filler = QDir(mountDir).filePath(QStringLiteral("filler"));
        say(QStringLiteral("[%1] filling the server's disk for 20 s").arg(stamp()));
        QProcess dd;
        // dd has no count, so it writes until the tmpfs is full. Waiting up to two minutes, it
        // ends on the full disk.
        dd.start(QStringLiteral("dd"), {QStringLiteral("if=/dev/zero"), QStringLiteral("of=") + filler, QStringLiteral("bs=1M")});
        dd.waitForFinished(120000);
        // The free space is printed to show how full the disk really got.
        QStorageInfo info(mountDir);
        info.refresh();
        say(QStringLiteral("  free on the server's disk: %1 kB").arg(info.bytesAvailable() / 1024));
        // A new WAL segment needs space the disk no longer has: the server meets the full disk as it
        // would after a busy hour, not only when a table happens to need a new page.
        {
            // A connection that fails to open skips the WAL switch, and the 20 s of full disk
            // follow anyway.
            Database sw(settings, dir, QStringLiteral("soak-switch"));
            if (sw.open())
                sw.scalar(Sql("select pg_switch_wal()"));
        }
        // Workers keep saving through this time and meet the full disk. The driver's event loop
        // keeps running through it.
        wait(20000);
        QFile::remove(filler);
        // A server that stopped for want of space is started again, as an administrator would.
        runScript(QStringLiteral("pg-ctl"), {pgDir, QStringLiteral("start")});
        // Survived when the server answers again after the filler was removed and pg-ctl start was
        // run.
        fault(QStringLiteral("disk full for 20 s"), serverAnswers());
    }

    void killWorker()
    {
        driverJournal->write(QStringLiteral("F-start"), true);
        QList<int> clerks; // workstations that save (not the administrator's, not the one that only queries)
        // Only workstations whose operator code begins with s are chosen. With 4 workers these are
        // 1, 2 and 3; with 2 workers only 1.
        for (int i = 0; i < workers; ++i)
            if (kOperators.at(i % kOperators.size()).startsWith(u's'))
                clerks << i;
        // The global generator, not the run's seed, so which workstation is killed differs from
        // run to run.
        const int n = clerks.at(int(QRandomGenerator::global()->bounded(quint32(clerks.size()))));
        QProcess* p = procs.at(n);
        say(QStringLiteral("[%1] kill -9 asked for workstation %2 in its next save").arg(stamp()).arg(n));
        bool blocked = false;
        if (pg) {
            // PostgreSQL: the line tables are locked against writes, so the next save of lines stops
            // inside its transaction with its header written; the worker is killed there, then the
            // lock is let go. Other workstations saving lines wait meanwhile (a few seconds).
            Database lock(settings, dir, QStringLiteral("soak-lock"));
            QSqlQuery q;
            if (lock.open()) {
                q = QSqlQuery(lock.db());
                // SHARE mode on the three line tables lets reads through but blocks inserts and
                // updates in PostgreSQL. A workstation saving lines waits inside its transaction
                // until the rollback.
                if (q.exec(QStringLiteral("BEGIN")) && q.exec(QStringLiteral("LOCK TABLE ddDepotD, depotD, cashPayD IN SHARE MODE"))) {
                    // Polls every 50 ms for up to 600 tries, about 30 s. The kill waits for a
                    // "saving" or "deleting" that has lasted more than 500 ms, which is taken as
                    // stuck on the lock.
                    for (int i = 0; i < 600 && p->state() != QProcess::NotRunning; ++i) {
                        wait(50);
                        if (saving.value(n) && now() - savingSince.value(n) > 500) {
                            blocked = true;
                            ::kill(pid_t(p->processId()), SIGKILL);
                            break;
                        }
                    }
                }
                // The rollback ends the lock. The workstations that were waiting on it go on, and
                // the killed one's transaction is left for the server to drop.
                q.exec(QStringLiteral("ROLLBACK"));
            }
            // The query is released before the connection closes.
            q = QSqlQuery();
            lock.close();
        } else {
            // The stdout handler carries out the kill. This loop only waits, up to 600 × 100 ms =
            // 60 s, for the worker to stop, then clears the flag so no later save of the restarted
            // worker is killed.
            killOnSaving[n] = true;
            for (int i = 0; i < 600 && p->state() != QProcess::NotRunning; ++i)
                wait(100);
            killOnSaving[n] = false;
        }
        // A worker still running after the wait gets 5 s more. If it is still running then, the
        // fault counts as not survived and it is not started again.
        if (p->state() != QProcess::NotRunning && !p->waitForFinished(5000)) {
            fault(QStringLiteral("kill -9 of workstation %1 (no save came within 60 s)").arg(n), false);
            return;
        }
        // Whether the save had ended before the kill: its "saved" still unread in the pipe.
        const QByteArray rest = p->readAllStandardOutput();
        // Mid-save when the flag was still set at the kill and the output left unread holds no
        // "saved". A "saved" still in the pipe means the save had ended just before.
        const bool mid = saving.value(n) && !rest.contains("saved");
        midSaveKills += mid ? 1 : 0;
        say(QStringLiteral("[%1] kill -9 of workstation %2 %3").arg(stamp()).arg(n).arg(mid ? (blocked ? QStringLiteral("inside its save's transaction") : QStringLiteral("while saving")) : QStringLiteral("just after a save")));
        p->deleteLater();
        // The new process keeps the same number and journal name, so its S lines go on in the same
        // wN.journal, and it runs until loadEnd.
        procs[n] = startWorker(n, QStringLiteral("w%1").arg(n), loadEnd);
        // Reset because the new process has not said "saving" yet.
        saving[n] = false;
        fault(QStringLiteral("kill -9 of workstation %1 %2, started again").arg(n).arg(mid ? QStringLiteral("mid-save") : QStringLiteral("just after a save")),
              procs.at(n)->waitForStarted(10000));
    }

    QString backupFile;
    void backup()
    {
        driverJournal->write(QStringLiteral("F-start"), true);
        say(QStringLiteral("[%1] backup").arg(stamp()));
        driverJournal->write(QStringLiteral("B-start"), true);
        QString out, err;
        // The backup runs as operator 000 while the workstations go on saving. B-start and B-end
        // bound what compare() treats as unknown for the snapshot.
        const int rc = cli({QStringLiteral("--operator"), QStringLiteral("000"), QStringLiteral("backup"), QStringLiteral("--dir"),
                            QDir(dir).filePath(QStringLiteral("backups"))},
                           &out, &err);
        driverJournal->write(QStringLiteral("B-end"), true);
        // The backup's path is taken from the last line of tarvo-cli's stdout. It must exist for
        // the fault to count as survived.
        backupFile = rc == 0 ? out.split(u'\n').last().trimmed() : QString();
        if (rc != 0)
            say(QStringLiteral("  backup failed: ") + err);
        fault(QStringLiteral("backup while saving"), rc == 0 && QFileInfo::exists(backupFile));
    }

    void restore()
    {
        driverJournal->write(QStringLiteral("F-start"), true);
        // Without a backup the restore counts as not survived, and F-start is closed at once by
        // fault().
        if (backupFile.isEmpty()) {
            fault(QStringLiteral("restore (no backup to restore)"), false);
            return;
        }
        say(QStringLiteral("[%1] restore of %2").arg(stamp(), backupFile));
        driverJournal->write(QStringLiteral("R-start"), true);
        QString out, err;
        const int rc = cli({QStringLiteral("--operator"), QStringLiteral("000"), QStringLiteral("restore"), backupFile, QStringLiteral("--yes")},
                           &out, &err);
        // Only R-end lets compare() replay the restore. After R-failed, compare() treats the run
        // as if no restore happened.
        driverJournal->write(rc == 0 ? QStringLiteral("R-end") : QStringLiteral("R-failed"), true);
        // The workstations forget the documents they remember.
        QFile g(QDir(dir).filePath(QStringLiteral("generation")));
        // A new generation, the current time, makes every workstation clear its own list on its
        // next turn.
        if (g.open(QIODevice::WriteOnly | QIODevice::Truncate))
            g.write(QByteArray::number(now()));
        if (rc != 0)
            say(QStringLiteral("  restore failed: ") + err);
        fault(QStringLiteral("restore while saving"), rc == 0);
    }

    qint64 loadEnd = 0;

    // Workstation 1's operator alone, journalled as alone.journal, whose saves form the baseline
    // latencies. The driver blocks until the process ends at its deadline.
    void runAlone(int seconds)
    {
        say(QStringLiteral("[%1] one workstation alone for %2 s").arg(stamp()).arg(seconds));
        // Started as number 1, so its output also moves saving[1]. That is harmless, since no kill
        // is pending while it runs.
        QProcess* alone = startWorker(1, QStringLiteral("alone"), now() + qint64(seconds) * 1000);
        while (alone->state() != QProcess::NotRunning)
            wait(200);
        delete alone;
    }

    int run()
    {
        // t0 is set before setUp(), so the stamps in the messages count the set-up too.
        t0 = now();
        if (!setUp())
            return 2;
        // driver.log is appended to and never removed by setUp(). Its F, B and R marks are read by
        // compare() along with the journals.
        Journal dj(QDir(dir).filePath(QStringLiteral("driver.log")));
        driverJournal = &dj;
        say(QStringLiteral("soak: %1, %2 workstations, %3 minute(s), pause %4–%5 ms, a business day every %7 min, folder %6")
                .arg(pg ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite"))
                .arg(workers)
                .arg(minutes)
                .arg(pauseMin)
                .arg(pauseMax)
                .arg(dir)
                .arg(dayMinutes));

        // One workstation alone: the latency baseline, half before the day and half after it, so
        // that whatever else the machine does meanwhile weighs on both alike.
        saving = QList<bool>(workers, false);
        // Sized for all workers before the first alone run; the stdout handler skips numbers
        // beyond the lists.
        savingSince = QList<qint64>(workers, 0);
        killOnSaving = QList<bool>(workers, false);
        // First half of the baseline. The second half runs after the load, with the odd second, if
        // any, going there.
        runAlone(aloneSeconds / 2);

        // The day: every workstation, faults at fixed points of it.
        const qint64 loadStart = now();
        // loadEnd is also read by killWorker() when it starts a killed workstation again.
        loadEnd = loadStart + qint64(minutes) * 60000;
        dayZero = loadStart;
        say(QStringLiteral("[%1] %2 workstations start").arg(stamp()).arg(workers));
        for (int n = 0; n < workers; ++n)
            procs.append(startWorker(n, QStringLiteral("w%1").arg(n), loadEnd));
        // Each step runs when its fraction of the load has passed, in list order. Steps do not
        // overlap, and a step that runs long delays those after it.
        struct Step { double at; std::function<void()> run; };
        QList<Step> steps;
        if (pg)
            steps.append({0.12, [this] { restartServer(); }});
        steps.append({0.22, [this] { killWorker(); }});
        steps.append({0.32, [this] { backup(); }});
        steps.append({0.42, [this] { fillDisk(); }});
        if (pg)
            steps.append({0.55, [this] { restartServer(); }});
        steps.append({0.65, [this] { killWorker(); }});
        steps.append({0.75, [this] { restore(); }});
        for (const Step& s : steps) {
            // With 10 minutes of load, the first kill at 0.22 comes 132 s in and the restore at
            // 0.75 comes 450 s in.
            const qint64 at = loadStart + qint64(s.at * double(loadEnd - loadStart));
            // Waits 0 when a step is already late.
            wait(std::max<qint64>(0, at - now()));
            s.run();
        }
        wait(std::max<qint64>(0, loadEnd - now()));
        // Stop: each workstation ends its action and leaves; one that does not is killed.
        QFile stop(QDir(dir).filePath(QStringLiteral("stop")));
        // Workers see the stop file before their next action. A worker past its deadline also
        // leaves on its own.
        stop.open(QIODevice::WriteOnly);
        stop.close();
        for (QProcess* p : std::as_const(procs)) {
            // Each worker gets up to 30 s, waited in turn, before it is killed.
            for (int i = 0; i < 300 && p->state() != QProcess::NotRunning; ++i)
                wait(100);
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
        // Measured after all workers stopped, so the figure includes the time spent stopping.
        const double loadMinutes = double(now() - loadStart) / 60000.0;
        // Removed before the second alone run, which would otherwise end at once.
        QFile::remove(QDir(dir).filePath(QStringLiteral("stop")));
        // The second half of the baseline runs after the load, started with the business day past
        // dayZero.
        runAlone(aloneSeconds - aloneSeconds / 2);
        say(QStringLiteral("[%1] workstations stopped; checking").arg(stamp()));
        if (pg && !serverAnswers())
            say(QStringLiteral("the server does not answer"));

        // The invariants.
        QString out, err;
        // Every output line that is not blank, not reported ok, not the schema version and not the
        // tool's pass line counts as a violation.
        const int rc = cli({QStringLiteral("check"), QStringLiteral("--deep")}, &out, &err);
        int violations = 0;
        for (const QString& line : out.split(u'\n')) {
            const QString l = line.trimmed();
            if (l.isEmpty() || l.endsWith(QLatin1String(": ok")) || l.contains(QLatin1String(": ok (")) ||
                l.startsWith(QLatin1String("schema version")) || l == QStringLiteral("数据库检查通过。"))
                continue;
            ++violations;
            say(QStringLiteral("  check: ") + l);
        }
        // A failing exit code with no offending line still counts as one violation, and stderr is
        // shown.
        if (rc != 0 && violations == 0)
            violations = 1, say(QStringLiteral("  check failed: ") + err);

        // The server log is copied to the run's folder before pg-stop and the unmount can remove
        // it.
        const int result = compare(loadStart, loadEnd, loadMinutes, violations);
        if (pg) {
            QFile::remove(QDir(dir).filePath(QStringLiteral("server.log")));
            QFile::copy(QDir(pgDir).filePath(QStringLiteral("server.log")), QDir(dir).filePath(QStringLiteral("server.log")));
            runScript(QStringLiteral("pg-stop"), {pgDir});
            if (!mountDir.isEmpty())
                QProcess::execute(QStringLiteral("umount"), {mountDir});
        }
        return result;
    }

    // --- The comparison and the figures ---
    struct Event
    {
        // The journal's stamp. source is the file's index and seq is the line's place among the
        // file's events; together they order events with equal stamps.
        qint64 ts;
        int source;
        int seq;
        QChar op;
        QString code;
        double latency = 0;
        QString kind;
    };

    int compare(qint64 loadStart, qint64 loadEnd, double loadMinutes, int violations)
    {
        QList<Event> events;
        QHash<QString, int> refusals, errors;
        QList<double> aloneLatency, loadLatency;
        QMap<qint64, int> perMinute;
        int reports = 0;
        qint64 bStart = -1, bEnd = -1, rStart = -1, rEnd = -1;
        QList<std::pair<qint64, qint64>> faultWindows;
        int source = 0, aloneSource = -1;
        // Reads every workstation journal, the alone one and driver.log. Each file read gets the
        // next source number.
        for (const QString& f : QDir(dir).entryList({QStringLiteral("*.journal"), QStringLiteral("driver.log")})) {
            QFile file(QDir(dir).filePath(f));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            // The alone journal's saves go to the baseline, and its source is skipped for the
            // quiet latencies.
            const bool alone = f == QLatin1String("alone.journal");
            if (alone)
                aloneSource = source;
            int seq = 0;
            for (const QByteArray& raw : file.readAll().split('\n')) {
                const QStringList p = QString::fromUtf8(raw).split(u' ', Qt::SkipEmptyParts);
                // A line cut by a kill, or the empty piece after the last newline.
                if (p.size() < 2)
                    continue; // a line cut by a kill
                const qint64 ts = p.at(0).toLongLong();
                const QString op = p.at(1);
                // F-start opens a window and F-end closes the last open one. Windows are therefore
                // only paired correctly when faults never overlap, which run()'s sequential steps
                // keep.
                if (op == QLatin1String("F-start")) faultWindows.append({ts, ts});
                else if (op == QLatin1String("F-end") && !faultWindows.isEmpty()) faultWindows.last().second = ts;
                else if (op == QLatin1String("B-start")) bStart = ts;
                else if (op == QLatin1String("B-end")) bEnd = ts;
                else if (op == QLatin1String("R-start")) rStart = ts;
                else if (op == QLatin1String("R-end")) rEnd = ts;
                else if (op == QLatin1String("R") && p.size() > 2) ++refusals[p.at(2)];
                else if (op == QLatin1String("E") && p.size() > 2) ++errors[p.at(2)];
                else if (op == QLatin1String("A") && p.size() > 2 && p.at(2) == QLatin1String("report")) ++reports;
                else if ((op == QLatin1String("S") && p.size() >= 5) || ((op == QLatin1String("d") || op == QLatin1String("D")) && p.size() >= 3)) {
                    // Only S lines with all five fields, and d and D lines with a code, become
                    // events. The others only feed the counts.
                    Event e{ts, source, seq++, op.at(0), p.at(2), 0, QString()};
                    if (e.op == u'S') {
                        e.latency = p.at(3).toDouble();
                        e.kind = p.at(4);
                        (alone ? aloneLatency : loadLatency).append(e.latency);
                        // Per-minute counts use saves under load from workstation journals,
                        // bucketed by whole minutes from loadStart.
                        if (!alone && ts >= loadStart)
                            ++perMinute[(ts - loadStart) / 60000];
                    }
                    events.append(e);
                }
            }
            ++source;
        }
        // The latencies under load away from the faults: from each fault's start to 10 s after its end.
        QList<double> quietLatency;
        // A save under load is quiet when it falls outside every fault window widened by 10 s
        // after its end. For example, with a window of 132 to 140 s, a save at 145 s is excluded
        // and one at 151 s counts.
        for (const Event& e : std::as_const(events)) {
            if (e.op != u'S' || e.source == aloneSource || e.ts < loadStart)
                continue;
            bool inFault = false;
            for (const auto& [from, to] : std::as_const(faultWindows))
                inFault = inFault || (e.ts >= from && e.ts <= to + 10000);
            if (!inFault)
                quietLatency.append(e.latency);
        }
        // Merges all files into one timeline: by stamp, then by file, then by order within the
        // file.
        std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
            return a.ts != b.ts ? a.ts < b.ts : a.source != b.source ? a.source < b.source : a.seq < b.seq;
        });
        // What must be stored, replaying the acknowledgements: saved → present, delete asked →
        // unknown, delete acknowledged → absent. A restore puts back what the backup held: the state
        // before the backup began, with whatever changed while it was taken unknown; whatever changed
        // while the restore ran is unknown too.
        enum State { Present, Absent, Unknown };
        // state is the replay. snapshot is the replay as the backup began, with codes touched
        // during the backup marked unknown. duringRestore holds the codes touched while the
        // restore ran.
        QHash<QString, State> state, snapshot;
        QSet<QString> duringRestore;
        bool snapshotTaken = false, restored = false;
        // The restore is replayed only when all four marks were read. A failed restore writes
        // R-failed, not R-end, so it is not replayed.
        const bool cut = bStart > 0 && bEnd > 0 && rStart > 0 && rEnd > 0;
        for (const Event& e : std::as_const(events)) {
            // The first event at or after B-start freezes the snapshot.
            if (cut && !snapshotTaken && e.ts >= bStart) {
                snapshot = state;
                snapshotTaken = true;
            }
            // At the first event after R-end, the replay goes back to the snapshot. For example, a
            // code saved before the backup and deleted after it is again expected present, and a
            // code first saved after the backup is dropped from the expectations.
            if (cut && !restored && e.ts > rEnd) {
                state = snapshotTaken ? snapshot : state;
                for (const QString& c : std::as_const(duringRestore))
                    state[c] = Unknown;
                restored = true;
            }
            // S makes a code present, D absent, and d (a delete asked for and not yet answered)
            // unknown.
            const State s = e.op == u'S' ? Present : e.op == u'D' ? Absent : Unknown;
            state[e.code.toUpper()] = s;
            // Codes are upper-cased everywhere, in the replay and in the database's codes alike,
            // so the comparison ignores case.
            if (cut && e.ts >= bStart && e.ts <= bEnd)
                snapshot[e.code.toUpper()] = Unknown;
            // A change made while the restore ran may or may not survive it, so such codes become
            // unknown once the restore is applied.
            if (cut && e.ts >= rStart && e.ts <= rEnd)
                duringRestore.insert(e.code.toUpper());
        }
        // When no event followed R-end, the restore is applied after the loop instead.
        if (cut && !restored) {
            state = snapshotTaken ? snapshot : state;
            for (const QString& c : std::as_const(duringRestore))
                state[c] = Unknown;
        }
        // The codes stored in ddDepotM, depotM and cashPayM, upper-cased.
        QSet<QString> stored;
        {
            Database db(settings, dir, QStringLiteral("soak-compare"));
            if (!db.open()) {
                say(QStringLiteral("cannot read the database: ") + db.lastError());
                return 1;
            }
            QSqlQuery q;
            // One code list across the three tables; union all keeps duplicates, which the set
            // then merges.
            if (!db.query(Sql("select F_Code from ddDepotM union all select F_Code from depotM union all select F_Code from cashPayM"), q))
                return say(db.lastError()), 1;
            while (q.next())
                stored.insert(q.value(0).toString().toUpper());
        }
        // Every code the replay expects present must be stored; each missing one is lost. Every
        // code expected absent must not be stored; each present one counts as undeleted. Unknown
        // codes are only counted.
        int expected = 0, lost = 0, undeleted = 0, unknown = 0;
        QStringList lostCodes;
        for (auto it = state.cbegin(); it != state.cend(); ++it) {
            if (it.value() == Present) {
                ++expected;
                if (!stored.contains(it.key()))
                    ++lost, lostCodes << it.key();
            } else if (it.value() == Absent) {
                undeleted += stored.contains(it.key()) ? 1 : 0;
            } else {
                ++unknown;
            }
        }
        int acknowledged = 0;
        for (const Event& e : std::as_const(events))
            acknowledged += e.op == u'S' ? 1 : 0;
        const int loadSaves = int(loadLatency.size());
        QList<int> minutesCounts;
        // Only whole minutes are counted: 9.7 minutes under load gives 9 buckets. The sorted list
        // yields the minimum and, at index size / 2, the median.
        for (qint64 m = 0; m < qint64(loadMinutes); ++m)
            minutesCounts << perMinute.value(m);
        std::sort(minutesCounts.begin(), minutesCounts.end());

        // Joins name-count pairs sorted by text, or says none.
        auto join = [](const QHash<QString, int>& h) {
            QStringList parts;
            for (auto it = h.cbegin(); it != h.cend(); ++it)
                parts << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
            parts.sort();
            return parts.isEmpty() ? QStringLiteral("none") : parts.join(QStringLiteral(", "));
        };
        say(QString());
        say(QStringLiteral("=== soak figures (%1, %2 workstations, %3 min under load) ===")
                .arg(pg ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite"))
                .arg(workers)
                .arg(loadMinutes, 0, 'f', 1));
        // The average divides by at least 0.01 minute, so a run stopped at once does not divide by
        // zero.
        say(QStringLiteral("saves acknowledged under load: %1 (%2 per minute on average; per whole minute min %3, median %4)")
                .arg(loadSaves)
                .arg(double(loadSaves) / std::max(loadMinutes, 0.01), 0, 'f', 1)
                .arg(minutesCounts.isEmpty() ? 0 : minutesCounts.first())
                .arg(minutesCounts.isEmpty() ? 0 : minutesCounts.at(minutesCounts.size() / 2)));
        say(QStringLiteral("report queries: %1").arg(reports));
        say(QStringLiteral("expected refusals: %1").arg(join(refusals)));
        say(QStringLiteral("failures reported to the workstation: %1").arg(join(errors)));
        say(QStringLiteral("faults injected: %1, survived: %2").arg(faultsInjected).arg(faultsSurvived));
        for (const QString& f : std::as_const(faultLog))
            say(QStringLiteral("  ") + f);
        // A kill that came just after a save is printed here but does not fail the run.
        say(QStringLiteral("kill -9 landing while the save ran: %1 of 2").arg(midSaveKills));
        say(QStringLiteral("acknowledged saves: %1 in the journals; codes that must be stored: %2, of unknown fate (delete "
                           "unanswered, or during backup/restore): %3")
                .arg(acknowledged)
                .arg(expected)
                .arg(unknown));
        say(QStringLiteral("acknowledged saves lost: %1%2").arg(lost).arg(lostCodes.isEmpty() ? QString() : QStringLiteral(" (") + lostCodes.mid(0, 20).join(u' ') + u')'));
        say(QStringLiteral("acknowledged deletes found stored again: %1").arg(undeleted));
        say(QStringLiteral("invariant violations: %1").arg(violations));
        say(QStringLiteral("save latency alone:      p50 %1 ms, p99 %2 ms (%3 saves)")
                .arg(percentile(aloneLatency, 0.5), 0, 'f', 1)
                .arg(percentile(aloneLatency, 0.99), 0, 'f', 1)
                .arg(aloneLatency.size()));
        say(QStringLiteral("save latency under load: p50 %1 ms, p99 %2 ms (%3 saves)")
                .arg(percentile(loadLatency, 0.5), 0, 'f', 1)
                .arg(percentile(loadLatency, 0.99), 0, 'f', 1)
                .arg(loadLatency.size()));
        say(QStringLiteral("save latency under load away from the faults (10 s after each): p50 %1 ms, p99 %2 ms (%3 saves)")
                .arg(percentile(quietLatency, 0.5), 0, 'f', 1)
                .arg(percentile(quietLatency, 0.99), 0, 'f', 1)
                .arg(quietLatency.size()));
        // The run fails on any lost save, any delete found undone, any violation, or any fault not
        // survived.
        const bool bad = lost > 0 || undeleted > 0 || violations > 0 || faultsSurvived < faultsInjected;
        say(bad ? QStringLiteral("RESULT: FAILED") : QStringLiteral("RESULT: ok"));
        return bad ? 1 : 0;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The same executable serves as driver and as worker.
    if (args.contains(QStringLiteral("--worker")))
        return workerMain(args);
    Driver d;
    d.program = QCoreApplication::applicationFilePath();
    // Any engine name other than sqlite selects PostgreSQL.
    d.pg = arg(args, "--engine", QStringLiteral("postgres")) != QLatin1String("sqlite");
    d.minutes = arg(args, "--minutes", QStringLiteral("10")).toInt();
    // 8 workstations by default for PostgreSQL and 4 for SQLite.
    d.workers = arg(args, "--workers", d.pg ? QStringLiteral("8") : QStringLiteral("4")).toInt();
    d.seed = arg(args, "--seed", QStringLiteral("1")).toUInt();
    d.pauseMin = arg(args, "--pause-min", QStringLiteral("500")).toInt();
    d.pauseMax = arg(args, "--pause-max", QStringLiteral("3000")).toInt();
    d.aloneSeconds = arg(args, "--alone-seconds", QStringLiteral("60")).toInt();
    d.dayMinutes = arg(args, "--day-minutes", QStringLiteral("10")).toInt();
    // The default folder carries the process id, so runs do not share journals.
    d.dir = QDir(arg(args, "--journal", QStringLiteral("/tmp/tarvo-soak-%1").arg(QCoreApplication::applicationPid()))).absolutePath();
    // At least one minute of load and two workstations, and a pause range that is not negative and
    // not inverted.
    if (d.minutes < 1 || d.workers < 2 || d.pauseMin < 0 || d.pauseMax < d.pauseMin) {
        std::fprintf(stderr, "bad options\n");
        return 2;
    }
    return d.run();
}
