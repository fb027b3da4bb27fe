// Master codes stay unique when several workstations save at once: eight connections, each on its
// own thread, add categories and records with overlapping codes; and a save that loses the race
// between its duplicate check and its write answers as a typed duplicate does.

#include "CategoryTreeStore.h"
#include "Clients.h"
#include "DataDm.h"
#include "Database.h"
#include "Employees.h"
#include "GoodsCatalogue.h"
#include "OperatorAdmin.h"
#include "TestDb.h"

#include <QtTest>
#include <algorithm>
#include <atomic>
#include <functional>
#include <latch>
#include <mutex>
#include <random>
#include <thread>

namespace {

// The number of threads, each with its own data module and connection.
constexpr int kConnections = 8;

// What one save came to.
enum class Outcome { Saved, Duplicate, Failed };

// Collects outcomes from all threads. The counters are atomic so threads can increment them
// without a lock. The failure texts go into a QStringList, which needs the mutex, and only
// failures keep their text.
struct Tally
{
    std::atomic_int saved{0}, duplicate{0}, failed{0};
    std::mutex lock;
    QStringList failures;

    void add(Outcome o, const QString& why)
    {
        if (o == Outcome::Saved)
            ++saved;
        else if (o == Outcome::Duplicate)
            ++duplicate;
        else {
            ++failed;
            std::lock_guard<std::mutex> g(lock);
            failures << why;
        }
    }
};

// Runs body(connection, thread index) on kConnections threads at once, each with its own data module.
void onEightConnections(const std::function<void(TdmData&, int)>& body)
{
    // Each thread connects first and then waits at the latch until all eight have connected, so
    // the bodies start together and contend. A thread whose connection failed must still arrive,
    // or the others would wait forever. It then skips its body, and its missing saves show up as
    // wrong counts.
    std::latch start(kConnections);
    std::vector<std::thread> threads;
    for (int t = 0; t < kConnections; ++t)
        threads.emplace_back([&, t] {
            TdmData dm;
            const bool ok = dm.connectTo(TestDb::settings(), TestDb::baseDir());
            start.arrive_and_wait();
            if (ok)
                body(dm, t);
        });
    // All threads are joined before start and the captured body go out of scope.
    for (std::thread& th : threads)
        th.join();
}

using SaveFn = std::function<Outcome(Database&, const QString& code, const QString& name, QString* why)>;

// Only a refusal that is not marked failed and whose message equals duplicateText counts as
// Duplicate. Any other refusal or any database failure is Failed. why receives the message and the
// connection's last error for the failure report.
Outcome fromRecord(const RecordSaveResult& r, const QString& duplicateText, Database& db, QString* why)
{
    if (r.ok)
        return Outcome::Saved;
    *why = r.message + QLatin1Char(' ') + db.lastError();
    return r.message == duplicateText && !r.failed ? Outcome::Duplicate : Outcome::Failed;
}

SaveFn saveClient()
{
    return [](Database& db, const QString& code, const QString& name, QString* why) {
        ClientRecord c;
        c.code = code;
        c.name = name;
        return fromRecord(Clients(db).save(c, false), ClientText::DuplicateCode, db, why);
    };
}

// The goods save result is mapped inline by the same rule as fromRecord.
SaveFn saveGoods()
{
    return [](Database& db, const QString& code, const QString& name, QString* why) {
        GoodsRecord g;
        g.code = code;
        g.name = name;
        g.depot = QStringLiteral("门市部");
        const GoodsSaveResult r = GoodsCatalogue(db).save(g, false, QString(), {});
        if (r.ok)
            return Outcome::Saved;
        *why = r.message + QLatin1Char(' ') + db.lastError();
        return r.message == GoodsText::DuplicateCode && !r.failed ? Outcome::Duplicate : Outcome::Failed;
    };
}

SaveFn saveEmployee()
{
    return [](Database& db, const QString& code, const QString& name, QString* why) {
        EmployeeRecord e;
        e.code = code;
        e.name = name;
        return fromRecord(Employees(db).save(e, false), EmployeeText::DuplicateCode, db, why);
    };
}

} // namespace

// Registers the two std::function types so they can be QTest data columns.
Q_DECLARE_METATYPE(SaveFn)
Q_DECLARE_METATYPE(std::function<QString()>)

class TestConcurrentCodes : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TestDb::fresh(); }
    void init() { TestDb::resetData(); }

    void eightConnectionsAddCategories();
    void eightConnectionsAddRecords_data();
    void eightConnectionsAddRecords();
    void lostRaceAnswersAsDuplicate_data();
    void lostRaceAnswersAsDuplicate();
};

void TestConcurrentCodes::eightConnectionsAddCategories()
{
    // A shared parent: every thread computes its children's codes from the same last code.
    CategoryTreeStore store(TestDb::db());
    const tNodeData root{0, QStringLiteral("000"), CategoryText::RootCaption, QStringLiteral("\\\\")};
    const CategoryResult parent = store.addChild(root, QStringLiteral("共用"));
    QVERIFY2(parent.ok, qPrintable(parent.message));
    // The stored parent is rebuilt as a node from its saved code, name and path, so every thread
    // adds below the same stored category.
    const tNodeData parentNode{int(parent.code.size()), parent.code, parent.name, parent.path};

    constexpr int kEach = 12;
    Tally tally;
    onEightConnections([&](TdmData& dm, int t) {
        CategoryTreeStore mine(dm.db());
        for (int i = 0; i < kEach; ++i) {
            // Top-level categories and children of the shared parent, in turn.
            const QString name = QStringLiteral("t%1-%2").arg(t).arg(i);
            // Odd i adds under the shared parent and even i at the top level, so each thread adds
            // six of each.
            const CategoryResult r = i % 2 ? mine.addChild(parentNode, name) : mine.addChild(root, name);
            tally.add(r.ok ? Outcome::Saved : Outcome::Failed, r.message + QLatin1Char(' ') + dm.lastError());
        }
    });
    QVERIFY2(tally.failed == 0, qPrintable(tally.failures.join(QLatin1Char('\n'))));
    QCOMPARE(tally.saved.load(), kConnections * kEach);
    const int rows = TestDb::scalar(Sql(QStringLiteral("SELECT COUNT(*) FROM t_treecode"))).toInt();
    // Every save made one row, plus one for the shared parent.
    QCOMPARE(rows, kConnections * kEach + 1);
    // The distinct (F_flag, F_code) pairs equal the row count, so no two categories share a code
    // under the same flag.
    QCOMPARE(TestDb::scalar(Sql(QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT F_flag, F_code FROM t_treecode) d")))
                 .toInt(),
             rows);
    // Half of all saves, 8 * 12 / 2 = 48, went under the parent, and each has a six-character code
    // beginning with the parent's code.
    QCOMPARE(TestDb::scalar(Sql(QStringLiteral("SELECT COUNT(*) FROM t_treecode WHERE F_code LIKE ? AND LENGTH(F_code) = 6"),
                                {parent.code + QLatin1Char('%')}))
                 .toInt(),
             kConnections * kEach / 2);
}

void TestConcurrentCodes::eightConnectionsAddRecords_data()
{
    QTest::addColumn<SaveFn>("save");
    QTest::addColumn<QString>("table");
    QTest::newRow("clients") << saveClient() << QStringLiteral("t_client");
    QTest::newRow("goods") << saveGoods() << QStringLiteral("t_goods");
    QTest::newRow("employees") << saveEmployee() << QStringLiteral("t_employee");
}

void TestConcurrentCodes::eightConnectionsAddRecords()
{
    QFETCH(SaveFn, save);
    QFETCH(QString, table);
    // Every thread tries the same 30 codes in its own order, half of the threads in lower case:
    // each code is saved exactly once, every other attempt is told it is a duplicate.
    constexpr int kCodes = 30;
    Tally tally;
    onEightConnections([&](TdmData& dm, int t) {
        std::vector<int> order(kCodes);
        for (int i = 0; i < kCodes; ++i)
            order[size_t(i)] = i;
        // Seeding with t + 1 gives each thread a different order that is the same on every run.
        std::shuffle(order.begin(), order.end(), std::mt19937(unsigned(t) + 1));
        for (int i : order) {
            // Codes run from K00 to K29. Odd threads send them in lower case, so the check must
            // treat k05 and K05 as the same code.
            QString code = QStringLiteral("K%1").arg(i, 2, 10, QLatin1Char('0'));
            if (t % 2)
                code = code.toLower();
            QString why;
            // The names differ by thread, so a client can only be refused for its code, never for
            // a repeated name, which would count as Failed.
            tally.add(save(dm.db(), code, QStringLiteral("名称%1-%2").arg(i).arg(t), &why), why);
        }
    });
    QVERIFY2(tally.failed == 0, qPrintable(tally.failures.join(QLatin1Char('\n'))));
    // Of 8 * 30 = 240 attempts, 30 are saved and 30 * 7 = 210 are told they are duplicates. A lost
    // race must therefore also answer as a duplicate, not as a failure.
    QCOMPARE(tally.saved.load(), kCodes);
    QCOMPARE(tally.duplicate.load(), kCodes * (kConnections - 1));
    QCOMPARE(TestDb::scalar(Sql(QStringLiteral("SELECT COUNT(*) FROM ") + table)).toInt(), kCodes);
}

void TestConcurrentCodes::lostRaceAnswersAsDuplicate_data()
{
    // A trigger writes the same code in another letter case just before the save's own row, after
    // its duplicate check: what another workstation committing at that moment would do.
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("rival");
    QTest::addColumn<std::function<QString()>>("save"); // the message the operator reads
    QTest::newRow("client") << "t_client" << "INSERT INTO t_client (F_Code, F_Name) VALUES ('race', 'rival')"
                            << std::function<QString()>([] {
                                   ClientRecord c;
                                   c.code = QStringLiteral("RACE");
                                   c.name = QStringLiteral("mine");
                                   return Clients(TestDb::db()).save(c, false).message;
                               });
    QTest::newRow("goods") << "t_goods" << "INSERT INTO t_goods (F_Code, F_Name) VALUES ('race', 'rival')"
                           << std::function<QString()>([] {
                                  GoodsRecord g;
                                  g.code = QStringLiteral("RACE");
                                  g.depot = QStringLiteral("门市部");
                                  return GoodsCatalogue(TestDb::db()).save(g, false, QString(), {}).message;
                              });
    QTest::newRow("employee") << "t_employee" << "INSERT INTO t_employee (F_Code, F_Name) VALUES ('race', 'rival')"
                              << std::function<QString()>([] {
                                     EmployeeRecord e;
                                     e.code = QStringLiteral("RACE");
                                     return Employees(TestDb::db()).save(e, false).message;
                                 });
    QTest::newRow("operator") << "OperList" << "INSERT INTO OperList (F_Code, F_Name) VALUES ('race', 'rival')"
                              << std::function<QString()>([] {
                                     OperatorRecord o;
                                     o.code = QStringLiteral("RACE");
                                     o.roleName = QStringLiteral("无");
                                     return OperatorAdmin::SaveOperator(TestDb::db(), o, false, QString()).message;
                                 });
    QTest::newRow("role") << "PartList" << "INSERT INTO PartList (F_Code, F_Name) VALUES ('race', 'rival')"
                          << std::function<QString()>([] {
                                 RoleRecord r;
                                 r.code = QStringLiteral("RACE");
                                 return OperatorAdmin::SaveRole(TestDb::db(), r, false, QString(), {}).message;
                             });
}

void TestConcurrentCodes::lostRaceAnswersAsDuplicate()
{
    QFETCH(QString, table);
    QFETCH(QString, rival);
    QFETCH(std::function<QString()>, save);
    // The duplicate message each table's save is expected to give.
    static const QMap<QString, QString> duplicateText = {
        {QStringLiteral("t_client"), ClientText::DuplicateCode}, {QStringLiteral("t_goods"), GoodsText::DuplicateCode},
        {QStringLiteral("t_employee"), EmployeeText::DuplicateCode}, {QStringLiteral("OperList"), OperText::DuplicateOper},
        {QStringLiteral("PartList"), OperText::DuplicateRole}};
    // On SQLite, the trigger inserts the rival row for 'race' just before the save's own row
    // 'RACE'.
    if (TestDb::engine() == Engine::Sqlite) {
        TestDb::exec(Sql(QStringLiteral("CREATE TRIGGER race BEFORE INSERT ON %1 WHEN NEW.F_Code = 'RACE' BEGIN %2; END")
                             .arg(table, rival)));
    } else {
        // The guard pg_trigger_depth() = 1 lets the rival run only from the outermost trigger
        // call, never from the rival's own insert.
        TestDb::exec(Sql(QStringLiteral("CREATE OR REPLACE FUNCTION race_%1() RETURNS trigger LANGUAGE plpgsql AS $$ "
                                        "BEGIN IF pg_trigger_depth() = 1 THEN %2; END IF; RETURN NEW; END $$")
                             .arg(table, rival)));
        TestDb::exec(Sql(QStringLiteral("CREATE TRIGGER race BEFORE INSERT ON %1 FOR EACH ROW WHEN (NEW.F_Code = 'RACE') "
                                        "EXECUTE FUNCTION race_%1()")
                             .arg(table)));
    }
    const QString message = save();
    // The trigger is dropped before the checks, because a failing QCOMPARE returns at once and
    // would otherwise leave it in place.
    TestDb::exec(Sql(TestDb::engine() == Engine::Sqlite ? QStringLiteral("DROP TRIGGER race")
                                                        : QStringLiteral("DROP TRIGGER race ON %1").arg(table)));
    QCOMPARE(message, duplicateText.value(table));
    // The failed statement took the rival's row with it: nothing of either stayed.
    QCOMPARE(TestDb::scalar(Sql(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE F_Code = 'race'").arg(table))).toInt(), 0);
}

TARVO_DB_TEST_MAIN(TestConcurrentCodes)
#include "tst_concurrentcodes.moc"
