// The demo business of the set-up program, on SQLite and PostgreSQL: the documents reference each
// other as real ones do, the numbers add up, and the same options give the same rows.

#include "AppState.h"
#include "Database.h"
#include "DatabaseSetup.h"
#include "DemoData.h"
#include "Money.h"
#include "Passwords.h"
#include "Schema.h"
#include "TestDb.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>
#include <memory>

namespace {

// Checks the demo data generator by running it once on the fixture database in initTestCase and
// then querying the rows it wrote. Most slots read that shared data and count rows that break a
// rule, expecting zero, or require that some case occurs at least once. The rest create a separate
// SQLite database through ScratchDb, generate again and compare table dumps from dumpTables, or
// look at what the generator refuses. refusesADatabaseWithBusinessRows needs initTestCase to have
// filled the fixture first, because it expects the generator to refuse that database and leave it
// unchanged.
const int kDocuments = 600;
const quint32 kSeed = 7;
const QDate kLastDay(2024, 6, 30);

// Builds the options that every generation here uses. The defaults give the fixture's run:
// kDocuments documents, seed kSeed, and kLastDay as the last day.
DemoOptions options(int documents = kDocuments, quint32 seed = kSeed, QDate last = kLastDay)
{
    DemoOptions o;
    o.documents = documents;
    o.seed = seed;
    o.endDate = last;
    return o;
}

// A SQLite database of its own, with schema and initial rows, beside the fixture's.
struct ScratchDb
{
    QTemporaryDir dir;
    std::unique_ptr<Database> db;

    // Installs schema and initial rows through DatabaseSetup, then opens them. On an install
    // failure it logs the error and returns false before db is set, so callers must check the
    // result.
    bool create()
    {
        ConnectionSettings s;
        s.engine = Engine::Sqlite;
        s.database = QStringLiteral("scratch.db");
        QString error;
        if (!DatabaseSetup::install(s, dir.path(), true, &error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        // The UUID gives each instance a distinct name, so a scratch database can be open
        // alongside the fixture's and alongside other scratch databases.
        db = std::make_unique<Database>(s, dir.path(), QStringLiteral("scratch-") + QUuid::createUuid().toString());
        return db->open();
    }
};

// Every stored row of every table as text, in a form both engines give alike: money to four
// decimals, dates as yyyy-MM-dd, floats with all their digits. Password hashes are salted, so
// only whether they hold the empty password is kept.
QHash<QString, QStringList> dumpTables(Database& db)
{
    QHash<QString, QStringList> out;
    // Tables marked work are skipped, so only stored tables are dumped.
    for (const TableDef& t : schemaTables()) {
        if (t.work)
            continue;
        QStringList cols;
        for (const ColumnDef& c : t.columns)
            cols << QLatin1String(c.name);
        // Rows are ordered by F_ID when the table has one, and otherwise by all columns. That
        // gives both engines the same row order, so the dumps line up row by row.
        QString order = cols.contains(QStringLiteral("F_ID")) ? QStringLiteral("F_ID") : cols.join(QLatin1Char(','));
        QSqlQuery q;
        if (!db.query(Sql(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                              .arg(cols.join(QLatin1Char(',')), QLatin1String(t.name), order)),
                      q)) {
            // A failed query becomes a row of its own instead of being dropped, so a comparison of
            // dumps fails and shows the error.
            out[QLatin1String(t.name)] << QStringLiteral("query failed: ") + db.lastError();
            continue;
        }
        QStringList& rows = out[QLatin1String(t.name)];
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < int(t.columns.size()); ++i) {
                const ColumnDef& c = t.columns[size_t(i)];
                const QVariant v = q.value(i);
                // Salted hashes differ on every run, so only whether the hash verifies against the
                // empty password is compared.
                if (QLatin1String(c.name) == QLatin1String("F_PassWord"))
                    row << (VerifyPass(QString(), v.toString()) ? QStringLiteral("<empty password>") : QStringLiteral("<password>"));
                else if (v.isNull())
                    row << QStringLiteral("<null>");
                else if (c.type == ColType::Money)
                    row << Money::fromVariant(v).toString(4);
                else if (c.type == ColType::Float)
                    row << QString::number(v.toDouble(), 'g', 17);
                else if (c.type == ColType::Date)
                    row << (v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate) : v.toString());
                else if (c.type == ColType::Int || c.type == ColType::Bit || c.type == ColType::Id)
                    row << QString::number(v.toLongLong());
                else
                    row << v.toString();
            }
            rows << row.join(QLatin1Char('|'));
        }
    }
    return out;
}

// Runs a scalar query on the fixture database. A NULL result, such as MAX over an empty table,
// becomes 0.
qint64 count(const Sql& sql)
{
    return TestDb::scalar(sql).toLongLong();
}

} // namespace

// The slots are Qt Test slots that run in declaration order. All the checks before
// sameOptionsGiveTheSameRows read the single generation made in initTestCase.
class TestDemoData : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void countsMatchTheSummary();
    void codesAreNumberedPerKindAndDay();
    void headerTotalsAreTheSumOfTheirLines_data();
    void headerTotalsAreTheSumOfTheirLines();
    void lineAmountsAreQuantityTimesPriceTimesRate_data();
    void lineAmountsAreQuantityTimesPriceTimesRate();
    void linesCarryTheirGoods_data();
    void linesCarryTheirGoods();
    void deliveriesTakeOutstandingOrderLines();
    void returnsComeFromEarlierSalesOfTheClient();
    void receiptsSettleSalesOutsWithinTheirBalance();
    void prepaymentsHaveAHandlerAndNoLines();
    void datesLieInTheTwoYears();
    void checkAndInvoiceStates();
    void categoriesGoodsAndStock();
    void clientsEmployeesRolesAndOperators();
    void newRowsGetIdsAfterTheDemoRows_data();
    void newRowsGetIdsAfterTheDemoRows();

    void sameOptionsGiveTheSameRows();
    void otherSeedGivesOtherDocuments();
    void lastDayDefaultsToToday();
    void refusesWhatCannotBeNumbered_data();
    void refusesWhatCannotBeNumbered();
    void refusesADatabaseWithBusinessRows();

private:
    // Counts that generateDemoData reported for the fixture's run. Tests compare them with the
    // stored rows.
    DemoSummary m_summary;
    // The first day of the two-year window that ends on kLastDay.
    QDate m_first;
};

void TestDemoData::initTestCase()
{
    // Starts from an empty fixture database and generates once. If generation fails, the error
    // text is the failure message and the whole test case stops.
    TestDb::fresh();
    QString error;
    QVERIFY2(generateDemoData(TestDb::db(), options(), &m_summary, &error), qPrintable(error));
    // Going back two years and forward one day makes a window of two full years, counting both
    // ends: 731 days here, because it includes a leap day.
    m_first = kLastDay.addYears(-2).addDays(1);
}

void TestDemoData::countsMatchTheSummary()
{
    const DemoSummary& s = m_summary;
    // Each kind of document is found by its flag, its operation flag and its code prefix together.
    // A header whose code does not match its flags is not counted, so the comparison with the
    // summary fails.
    QCOMPARE(count(Sql("SELECT COUNT(*) FROM ddDepotM WHERE F_Flag = -1 AND F_OperFlag = -1 AND F_Code LIKE 'XDD%'")), s.orders);
    QCOMPARE(count(Sql("SELECT COUNT(*) FROM depotM WHERE F_Flag = -2 AND F_OperFlag = 1 AND F_Code LIKE 'XSD%'")), s.salesOut);
    QCOMPARE(count(Sql("SELECT COUNT(*) FROM depotM WHERE F_Flag = 2 AND F_OperFlag = -1 AND F_Code LIKE 'XTD%'")), s.returns);
    QCOMPARE(count(Sql("SELECT COUNT(*) FROM cashPayM WHERE F_Flag = 1 AND F_OperFlag = 1 AND F_Code LIKE 'SKD%'")), s.receipts);
    QCOMPARE(count(Sql("SELECT COUNT(*) FROM cashPayM WHERE F_Flag = 8 AND F_OperFlag = 1 AND F_Code LIKE 'YFD%'")), s.prepayments);
    // No header of another kind hides in the tables.
    QCOMPARE(count(Sql("SELECT COUNT(*) FROM ddDepotM")) + count(Sql("SELECT COUNT(*) FROM depotM")) +
                 count(Sql("SELECT COUNT(*) FROM cashPayM")),
             qint64(kDocuments));
    // Together with the previous comparison, this shows that the five kinds account for every
    // header in the three tables.
    QCOMPARE(s.orders + s.salesOut + s.returns + s.receipts + s.prepayments, kDocuments);
    for (int n : {s.orders, s.returns, s.receipts, s.prepayments})
        QVERIFY2(n > 0 && n < s.salesOut, "every kind appears, sales outs most");
    // The summary's line count covers the detail tables of all three header tables.
    QCOMPARE(count(Sql("SELECT COUNT(*) FROM ddDepotD")) + count(Sql("SELECT COUNT(*) FROM depotD")) +
                 count(Sql("SELECT COUNT(*) FROM cashPayD")),
             s.lines);
    QCOMPARE(count(Sql("SELECT COUNT(*) FROM t_client")), qint64(s.clients));
    QCOMPARE(count(Sql("SELECT COUNT(*) FROM t_goods")), qint64(s.goods));
    QCOMPARE(count(Sql("SELECT COUNT(*) FROM t_employee")), qint64(s.employees));
    QCOMPARE(count(Sql("SELECT COUNT(*) FROM t_treecode WHERE F_flag = 'goodtype'")), qint64(s.categories));
    QVERIFY(s.clients >= 30 && s.goods >= 100 && s.employees > 0 && s.categories > 0);
}

void TestDemoData::codesAreNumberedPerKindAndDay()
{
    // As NextCode numbers them: prefix, the day of making, and 001, 002 … per kind and day.
    const QRegularExpression form(QStringLiteral("^(XDD|XSD|XTD|SKD|YFD)(\\d{8})(\\d{3})$"));
    // Holds the three-digit counters seen for each prefix and day, for example "XSD" plus an
    // eight-digit day, to check later that they run without gaps.
    QHash<QString, QList<int>> counters;
    QSet<QString> codes;
    for (const char* table : {"ddDepotM", "depotM", "cashPayM"}) {
        QSqlQuery q;
        QVERIFY(TestDb::db().query(Sql(QStringLiteral("SELECT F_Code, F_date FROM %1 ORDER BY F_ID").arg(QLatin1String(table))), q));
        while (q.next()) {
            const QString code = q.value(0).toString();
            const QRegularExpressionMatch m = form.match(code);
            QVERIFY2(m.hasMatch(), qPrintable(code));
            // The driver may return F_date as a QDate or as ISO text, so both forms are read.
            const QDate made = q.value(1).typeId() == QMetaType::QDate ? q.value(1).toDate()
                                                                        : QDate::fromString(q.value(1).toString(), Qt::ISODate);
            QCOMPARE(m.captured(2), made.toString(QStringLiteral("yyyyMMdd")));
            QVERIFY2(!codes.contains(code), qPrintable(code));
            codes.insert(code);
            counters[m.captured(1) + m.captured(2)] << m.captured(3).toInt();
        }
    }
    // Every code was inserted into the set only after a duplicate check, so this proves that each
    // of the 600 documents has its own code.
    QCOMPARE(codes.size(), kDocuments);
    // Sorted counters must equal 1, 2, …, n. For example, [3, 1, 2] passes, while [1, 3] fails at
    // the second place, where 2 is expected. A duplicate also fails, because it pushes the later
    // values past their place.
    for (auto it = counters.cbegin(); it != counters.cend(); ++it) {
        QList<int> n = it.value();
        std::sort(n.begin(), n.end());
        for (int i = 0; i < n.size(); ++i)
            QCOMPARE(n.at(i), i + 1);
    }
}

// Each row gives a header table, its detail table, the flag that picks one kind, and the most
// lines that kind may have. Sales outs and returns share one table and are told apart by flag.
void TestDemoData::headerTotalsAreTheSumOfTheirLines_data()
{
    QTest::addColumn<QString>("head");
    QTest::addColumn<QString>("lines");
    QTest::addColumn<int>("flag");
    QTest::addColumn<int>("mostLines");
    QTest::newRow("orders") << "ddDepotM" << "ddDepotD" << -1 << 20;
    QTest::newRow("sales-outs") << "depotM" << "depotD" << -2 << 20;
    QTest::newRow("returns") << "depotM" << "depotD" << 2 << 3;
    QTest::newRow("receipts") << "cashPayM" << "cashPayD" << 1 << 5;
}

void TestDemoData::headerTotalsAreTheSumOfTheirLines()
{
    QFETCH(QString, head);
    QFETCH(QString, lines);
    QFETCH(int, flag);
    QFETCH(int, mostLines);
    // Both totals are cast to NUMERIC and rounded to four places, so SQLite and PostgreSQL compare
    // them the same way. COALESCE makes a header with no lines compare against 0.
    QCOMPARE(count(Sql(QStringLiteral("SELECT COUNT(*) FROM %1 m WHERE m.F_Flag = ? AND "
                                      "ROUND(CAST(m.F_TotalPrice AS NUMERIC), 4) <> ROUND(CAST(COALESCE((SELECT "
                                      "SUM(d.F_TotalPrice) FROM %2 d WHERE d.F_Code = m.F_Code), 0) AS NUMERIC), 4)")
                           .arg(head, lines),
                       {flag})),
             0);
    QSqlQuery q;
    // The LEFT JOIN keeps headers that have no lines, and COUNT(d.F_Code) gives 0 for them. That
    // is why a minimum of 1 proves every header of the kind has at least one line.
    QVERIFY(TestDb::db().query(Sql(QStringLiteral("SELECT MIN(n), MAX(n) FROM (SELECT COUNT(d.F_Code) AS n FROM %1 m "
                                                  "LEFT JOIN %2 d ON d.F_Code = m.F_Code WHERE m.F_Flag = ? "
                                                  "GROUP BY m.F_Code) x")
                                       .arg(head, lines),
                                   {flag}),
                               q));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 1);
    QVERIFY2(q.value(1).toInt() <= mostLines, qPrintable(q.value(1).toString()));
}

void TestDemoData::lineAmountsAreQuantityTimesPriceTimesRate_data()
{
    QTest::addColumn<QString>("lines");
    QTest::newRow("order lines") << "ddDepotD";
    QTest::newRow("sales lines") << "depotD";
}

void TestDemoData::lineAmountsAreQuantityTimesPriceTimesRate()
{
    QFETCH(QString, lines);
    // Rounded to four decimals once; a product ending in a half may round either way in SQL.
    QCOMPARE(count(Sql(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ABS(ROUND(CAST(F_Amount * F_Price * F_Rate AS NUMERIC), 4)"
                                      " - ROUND(CAST(F_TotalPrice AS NUMERIC), 4)) > 0.00015")
                           .arg(lines))),
             0);
    // Quantities and prices must be positive, and the factor F_Rate must lie in (0, 1]. A NULL in
    // any of them also counts as a failure, because NOT of an unknown condition does not pass the
    // WHERE.
    QCOMPARE(count(Sql(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE NOT (F_Amount > 0 AND F_Price > 0 AND F_Rate > 0 AND F_Rate <= 1)")
                           .arg(lines))),
             0);
}

void TestDemoData::linesCarryTheirGoods_data()
{
    QTest::addColumn<QString>("lines");
    QTest::newRow("order lines") << "ddDepotD";
    QTest::newRow("sales lines") << "depotD";
}

void TestDemoData::linesCarryTheirGoods()
{
    QFETCH(QString, lines);
    // Each line copies the name, category path, model (F_Spec) and unit of an existing goods; no
    // document holds the same goods twice.
    QCOMPARE(count(Sql(QStringLiteral("SELECT COUNT(*) FROM %1 d LEFT JOIN t_goods g ON g.F_Code = d.F_GoodCode "
                                      "WHERE g.F_ID IS NULL OR g.F_Name <> d.F_GoodName OR g.F_Type <> d.F_Type "
                                      "OR g.F_Spec <> d.F_Spec OR g.F_Unit <> d.F_Unit")
                           .arg(lines))),
             0);
    // Grouping by document code and goods code finds any document that holds the same goods twice.
    QCOMPARE(count(Sql(QStringLiteral("SELECT COUNT(*) FROM (SELECT F_Code, F_GoodCode FROM %1 GROUP BY F_Code, F_GoodCode "
                                      "HAVING COUNT(*) > 1) x")
                           .arg(lines))),
             0);
}

void TestDemoData::deliveriesTakeOutstandingOrderLines()
{
    // Every order code on a line names an order; a sales line that delivers it copies an order
    // line's goods, price and factor, to the order's client, and names the order in F_OldCode too.
    QCOMPARE(count(Sql("SELECT COUNT(*) FROM depotD d WHERE d.F_JHcode <> '' AND NOT EXISTS "
                       "(SELECT 1 FROM ddDepotM o WHERE o.F_Code = d.F_JHcode AND o.F_Flag = -1)")),
             0);
    // The order date must not be later than the sales out's date, so a delivery never comes before
    // its order. Prices are rounded to four places before comparing, because the two engines may
    // store them differently.
    QCOMPARE(count(Sql("SELECT COUNT(*) FROM depotD d JOIN depotM m ON m.F_Code = d.F_Code "
                       "WHERE m.F_Flag = -2 AND d.F_JHcode <> '' AND (d.F_OldCode <> d.F_JHcode OR NOT EXISTS "
                       "(SELECT 1 FROM ddDepotD od JOIN ddDepotM om ON om.F_Code = od.F_Code WHERE od.F_Code = d.F_JHcode "
                       "AND od.F_GoodCode = d.F_GoodCode AND od.F_Rate = d.F_Rate AND om.F_Client = m.F_Client "
                       "AND om.F_MakeDate <= m.F_MakeDate "
                       "AND ROUND(CAST(od.F_Price AS NUMERIC), 4) = ROUND(CAST(d.F_Price AS NUMERIC), 4)))")),
             0);
    // Sales lines must include both lines that deliver an order and lines sold without one.
    QVERIFY(count(Sql("SELECT COUNT(*) FROM depotD WHERE F_JHcode <> '' AND F_Code LIKE 'XSD%'")) > 0);
    QVERIFY(count(Sql("SELECT COUNT(*) FROM depotD WHERE F_JHcode = '' AND F_Code LIKE 'XSD%'")) > 0);

    // Walk the lines in the order they were made: a delivery never takes more than is outstanding
    // (ordered − delivered + returned) at that moment.
    QHash<QString, double> open;
    QSqlQuery q;
    QVERIFY(TestDb::db().query(Sql("SELECT F_Code, F_GoodCode, F_Amount FROM ddDepotD"), q));
    // The key is order code plus goods code. Its starting value is the total quantity ordered on
    // that order.
    while (q.next())
        open[q.value(0).toString() + QLatin1Char('/') + q.value(1).toString()] += q.value(2).toDouble();
    // The walk uses F_ID order as the order in which lines were made. Sales outs (flag -2) take
    // quantity away and returns add it back.
    QVERIFY(TestDb::db().query(Sql("SELECT m.F_Flag, d.F_JHcode, d.F_GoodCode, d.F_Amount FROM depotD d "
                                   "JOIN depotM m ON m.F_Code = d.F_Code WHERE d.F_JHcode <> '' ORDER BY d.F_ID"),
                               q));
    int partial = 0;
    while (q.next()) {
        const QString key = q.value(1).toString() + QLatin1Char('/') + q.value(2).toString();
        QVERIFY2(open.contains(key), qPrintable(key));
        const double qty = q.value(3).toDouble();
        if (q.value(0).toInt() == -2) {
            // The 1e-9 allowance absorbs floating-point error from repeated subtraction. Example:
            // with 10 ordered, a delivery of 4 leaves 6 and counts as partial, a return of 2
            // brings it to 8, and a delivery of 8 brings it to 0, which is not partial.
            QVERIFY2(qty <= open[key] + 1e-9, qPrintable(key));
            open[key] -= qty;
            if (open[key] > 1e-9)
                ++partial;
        } else {
            open[key] += qty;
        }
    }
    QVERIFY2(partial > 0, "some orders are delivered in part");
}

void TestDemoData::returnsComeFromEarlierSalesOfTheClient()
{
    // A return line brings back goods sold to the same client at the same price and factor under
    // the same order code, never more than was sold and not yet returned.
    QHash<QString, double> sold;
    QSqlQuery q;
    // Lines are read in F_ID order so that each return is checked only against sales made before
    // it.
    QVERIFY(TestDb::db().query(Sql("SELECT m.F_Flag, m.F_Client, d.F_GoodCode, d.F_Price, d.F_Rate, d.F_JHcode, d.F_Amount, "
                                   "d.F_OldCode FROM depotD d JOIN depotM m ON m.F_Code = d.F_Code ORDER BY d.F_ID"),
                               q));
    int returned = 0;
    while (q.next()) {
        // The key is client, goods, price to four decimals, factor with all 17 digits, and order
        // code. A return must match a sale on every one of them to find its quantity.
        const QString key = QStringList{q.value(1).toString(), q.value(2).toString(),
                                        Money::fromVariant(q.value(3)).toString(4), QString::number(q.value(4).toDouble(), 'g', 17),
                                        q.value(5).toString()}
                                .join(QLatin1Char('/'));
        const double qty = q.value(6).toDouble();
        if (q.value(0).toInt() == -2) {
            sold[key] += qty;
        } else {
            // Any depotD line that is not a sales out must be a return, and its F_OldCode must be
            // empty.
            QCOMPARE(q.value(0).toInt(), 2);
            QCOMPARE(q.value(7).toString(), QString());
            // sold.value gives 0 for an unknown key, so a return with no matching sale fails here.
            QVERIFY2(sold.value(key) >= qty - 1e-9, qPrintable(key));
            sold[key] -= qty;
            ++returned;
        }
    }
    // Since every non-sales line was counted as a return, this equality also shows that no other
    // kind of line sits in depotD.
    QCOMPARE(returned, int(count(Sql("SELECT COUNT(*) FROM depotD WHERE F_Code LIKE 'XTD%'"))));
    QVERIFY(returned > 0);
}

void TestDemoData::receiptsSettleSalesOutsWithinTheirBalance()
{
    // Each receipt line settles a sales out of the receipt's client made no later than the receipt.
    QCOMPARE(count(Sql("SELECT COUNT(*) FROM cashPayD c JOIN cashPayM r ON r.F_Code = c.F_Code WHERE r.F_Flag <> 1 "
                       "OR c.F_TotalPrice <= 0 OR NOT EXISTS (SELECT 1 FROM depotM m WHERE m.F_Code = c.F_CGDCode "
                       "AND m.F_Flag = -2 AND m.F_Client = r.F_Client AND m.F_MakeDate <= r.F_MakeDate)")),
             0);
    // No sales out is received beyond its amount; some are settled in full, some still open.
    const QString balance = QStringLiteral("ROUND(CAST(m.F_TotalPrice - COALESCE((SELECT SUM(c.F_TotalPrice) FROM cashPayD c "
                                           "WHERE c.F_CGDCode = m.F_Code), 0) AS NUMERIC), 4)");
    // A negative balance would mean a sales out received more than its total. The balance is
    // rounded to four places so that small differences between engines do not count.
    QCOMPARE(count(Sql(QStringLiteral("SELECT COUNT(*) FROM depotM m WHERE m.F_Flag = -2 AND %1 < 0").arg(balance))), 0);
    QVERIFY(count(Sql(QStringLiteral("SELECT COUNT(*) FROM depotM m WHERE m.F_Flag = -2 AND %1 = 0").arg(balance))) > 0);
    QVERIFY(count(Sql(QStringLiteral("SELECT COUNT(*) FROM depotM m WHERE m.F_Flag = -2 AND %1 > 0").arg(balance))) > 0);
    // Receipts are not written with a handler.
    QCOMPARE(count(Sql("SELECT COUNT(*) FROM cashPayM WHERE F_Flag = 1 AND F_EmpName <> ''")), 0);
}

void TestDemoData::prepaymentsHaveAHandlerAndNoLines()
{
    // A prepayment must have an amount, no check state and no checker. Its handler and client must
    // exist, and it must have no detail lines.
    QCOMPARE(count(Sql("SELECT COUNT(*) FROM cashPayM m WHERE m.F_Flag = 8 AND (m.F_TotalPrice = 0 "
                       "OR m.F_CheckFlag IS NOT NULL OR m.F_Auditer <> '' "
                       "OR NOT EXISTS (SELECT 1 FROM t_employee e WHERE e.F_Name = m.F_EmpName) "
                       "OR NOT EXISTS (SELECT 1 FROM t_client c WHERE c.F_Name = m.F_Client) "
                       "OR EXISTS (SELECT 1 FROM cashPayD d WHERE d.F_Code = m.F_Code))")),
             0);
}

void TestDemoData::datesLieInTheTwoYears()
{
    for (const char* table : {"ddDepotM", "depotM", "cashPayM"}) {
        // For each document, the making date must be inside the window and no later than F_date,
        // and F_date must be no later than the last day. The two dates are bound as parameters.
        QCOMPARE(count(Sql(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE NOT (F_MakeDate >= ? AND F_MakeDate <= F_date "
                                          "AND F_date <= ?)")
                               .arg(QLatin1String(table)),
                           {m_first, kLastDay})),
                 0);
        // Both ends of the two years carry business.
        QVERIFY(count(Sql(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE F_date < ?").arg(QLatin1String(table)),
                          {m_first.addMonths(3)})) > 0);
        // Requires headers in the first three months and in the last three months of the window,
        // so the documents are spread across it.
        QVERIFY(count(Sql(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE F_date > ?").arg(QLatin1String(table)),
                          {kLastDay.addMonths(-3)})) > 0);
    }
    // Only ddDepotM has F_JHdate here, and it must not come before the day the order was made.
    QCOMPARE(count(Sql("SELECT COUNT(*) FROM ddDepotM WHERE F_JHdate < F_MakeDate")), 0);
}

void TestDemoData::checkAndInvoiceStates()
{
    for (const char* table : {"ddDepotM", "depotM"}) {
        const QLatin1String t(table);
        // Checked: by an operator with the check right, on or after the day of making. Never checked:
        // no checker, no date. Unchecked again: by the super user, with "反审" in the memo.
        QCOMPARE(count(Sql(QStringLiteral("SELECT COUNT(*) FROM %1 m WHERE m.F_CheckFlag = 1 AND (m.F_AudDate < m.F_date "
                                          "OR NOT EXISTS (SELECT 1 FROM OperList o WHERE o.F_Name = m.F_Auditer AND o.F_check = 1))")
                               .arg(t))),
                 0);
        QCOMPARE(count(Sql(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE F_CheckFlag IS NULL AND (F_Auditer <> '' OR F_AudDate IS NOT NULL)").arg(t))), 0);
        // A document with check flag 0 must have a memo ending in that marker, and its checker
        // must be the operator with code '000'.
        QCOMPARE(count(Sql(QStringLiteral("SELECT COUNT(*) FROM %1 m WHERE m.F_CheckFlag = 0 AND (m.F_Mem NOT LIKE '%反审' "
                                          "OR m.F_Auditer <> (SELECT F_Name FROM OperList WHERE F_Code = '000'))").arg(t))),
                 0);
        QCOMPARE(count(Sql(QStringLiteral("SELECT COUNT(*) FROM %1 m WHERE NOT EXISTS (SELECT 1 FROM OperList o WHERE o.F_Name = m.F_Maker)").arg(t))), 0);
        // Old documents are mostly checked.
        const qint64 old = count(Sql(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE F_date < ?").arg(t), {kLastDay.addDays(-90)}));
        const qint64 oldChecked = count(Sql(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE F_date < ? AND F_CheckFlag = 1").arg(t),
                                            {kLastDay.addDays(-90)}));
        // This is the 80 % threshold in integers, so no division is needed and an empty count
        // still passes. For example, 100 old documents with 80 checked gives 800 >= 800, which
        // passes, while 79 checked fails.
        QVERIFY2(oldChecked * 10 >= old * 8, qPrintable(QStringLiteral("%1 of %2").arg(oldChecked).arg(old)));
    }
    QCOMPARE(count(Sql("SELECT COUNT(*) FROM cashPayM m WHERE m.F_Flag = 1 AND m.F_CheckFlag = 1 AND NOT EXISTS "
                       "(SELECT 1 FROM OperList o WHERE o.F_Name = m.F_Auditer AND o.F_check = 1)")),
             0);
    QVERIFY(count(Sql("SELECT COUNT(*) FROM depotM WHERE F_CheckFlag IS NULL")) > 0);

    // Invoices on sales outs only; not invoiced means the absent date and no kind or number.
    QCOMPARE(count(Sql("SELECT COUNT(*) FROM depotM WHERE F_KPflag = 1 AND (F_Flag <> -2 OR F_KPdate < F_MakeDate "
                       "OR F_KPcode = '' OR NOT EXISTS (SELECT 1 FROM t_code c WHERE c.F_type = 'kptype' AND c.F_name = F_KPtype))")),
             0);
    // A document that is not invoiced must hold exactly that fixed date, an empty kind and an
    // empty number.
    QCOMPARE(count(Sql("SELECT COUNT(*) FROM depotM WHERE F_KPflag = 0 AND NOT (F_KPdate = '1900-08-14' AND F_KPtype = '' "
                       "AND F_KPcode = '')")),
             0);
    QVERIFY(count(Sql("SELECT COUNT(*) FROM depotM WHERE F_KPflag = 1")) > 0);
    QVERIFY(count(Sql("SELECT COUNT(*) FROM depotM WHERE F_Flag = -2 AND F_KPflag = 0")) > 0);
}

void TestDemoData::categoriesGoodsAndStock()
{
    // Codes of three digits per level under an existing parent; paths "\\A\B" built from the names.
    QHash<QString, QString> pathOf;
    QSqlQuery q;
    // Ordering by code puts every parent before its children, because a code is a prefix of its
    // children's codes and a prefix sorts first. That lets pathOf always hold the parent's path by
    // the time a child is read.
    QVERIFY(TestDb::db().query(Sql("SELECT F_code, F_name, F_likecode FROM t_treecode WHERE F_flag = 'goodtype' ORDER BY F_code"), q));
    int top = 0;
    while (q.next()) {
        const QString code = q.value(0).toString();
        QVERIFY2(code.size() % 3 == 0 && !code.isEmpty(), qPrintable(code));
        // Dropping the last three digits gives the parent's code. For example, "001002" has the
        // parent "001", and a three-digit code has no parent.
        const QString parent = code.left(code.size() - 3);
        QString expected;
        if (parent.isEmpty()) {
            // The C++ literal adds two backslashes, so a top-level category named A gets the path
            // \\A. Its child B then gets \\A\B.
            expected = QStringLiteral("\\\\") + q.value(1).toString();
            ++top;
        } else {
            QVERIFY2(pathOf.contains(parent), qPrintable(code));
            expected = pathOf.value(parent) + QLatin1Char('\\') + q.value(1).toString();
        }
        QCOMPARE(q.value(2).toString(), expected);
        pathOf.insert(code, expected);
    }
    // The next category made in the window continues the numbering.
    QCOMPARE(TestDb::dm()->NextTreeCode(QString(), QStringLiteral("goodtype"), 2),
             QString::number(top + 1).rightJustified(3, QLatin1Char('0')));
    QCOMPARE(count(Sql("SELECT COUNT(*) FROM t_goods g WHERE NOT EXISTS (SELECT 1 FROM t_treecode t "
                       "WHERE t.F_likecode = g.F_Type AND t.F_flag = 'goodtype')")),
             0);
    QCOMPARE(count(Sql("SELECT COUNT(*) FROM t_goods g WHERE g.F_EnterPrice <= 0 OR NOT EXISTS (SELECT 1 FROM t_code c "
                       "WHERE c.F_type = 'goodunit' AND c.F_name = g.F_Unit) OR NOT EXISTS (SELECT 1 FROM t_code c "
                       "WHERE c.F_type = 'depot' AND c.F_name = g.F_Depot)")),
             0);
    // Because the distinct codes equal the summary's goods count, no goods code repeats.
    QCOMPARE(count(Sql("SELECT COUNT(DISTINCT F_Code) FROM t_goods")), qint64(m_summary.goods));
    QVERIFY(count(Sql("SELECT COUNT(*) FROM t_goods WHERE F_Flag = 1")) > 0);

    // Opening stock: non-zero rows in listed departments, amount = quantity × cost, the goods'
    // total the sum of its rows.
    QCOMPARE(count(Sql("SELECT COUNT(*) FROM t_begDept b WHERE b.F_Amount <= 0 OR b.F_Price <= 0 "
                       "OR ABS(ROUND(CAST(b.F_Amount * b.F_Price AS NUMERIC), 4) - ROUND(CAST(b.F_totalPrice AS NUMERIC), 4)) > 0.00015 "
                       "OR NOT EXISTS (SELECT 1 FROM t_goods g WHERE g.F_Code = b.F_GoodCode) "
                       "OR NOT EXISTS (SELECT 1 FROM t_code c WHERE c.F_type = 'depot' AND c.F_name = b.F_Depot)")),
             0);
    // COALESCE on both sides makes a goods with no opening rows pass only if its F_begAmount is
    // NULL or 0.
    QCOMPARE(count(Sql("SELECT COUNT(*) FROM t_goods g WHERE ABS(COALESCE(g.F_begAmount, 0) - COALESCE((SELECT "
                       "SUM(b.F_Amount) FROM t_begDept b WHERE b.F_GoodCode = g.F_Code), 0)) > 0.000001")),
             0);
    QVERIFY(count(Sql("SELECT COUNT(*) FROM t_begDept")) > 0);
}

void TestDemoData::clientsEmployeesRolesAndOperators()
{
    // The distinct names and distinct codes both equal the client count, so neither repeats.
    QCOMPARE(count(Sql("SELECT COUNT(DISTINCT F_Name) FROM t_client")), qint64(m_summary.clients));
    QCOMPARE(count(Sql("SELECT COUNT(DISTINCT F_Code) FROM t_client")), qint64(m_summary.clients));
    QCOMPARE(count(Sql("SELECT COUNT(*) FROM t_client c WHERE NOT EXISTS (SELECT 1 FROM t_code t WHERE "
                       "t.F_type = 'clttype' AND t.F_name = c.F_Type)")),
             0);
    QVERIFY(count(Sql("SELECT COUNT(*) FROM t_client WHERE F_useFlag = 1")) > 0);
    QVERIFY(count(Sql("SELECT COUNT(*) FROM t_client WHERE F_BegPrice > 0")) > 0);
    // Documents name clients and handlers that exist.
    for (const char* table : {"ddDepotM", "depotM", "cashPayM"})
        QCOMPARE(count(Sql(QStringLiteral("SELECT COUNT(*) FROM %1 m WHERE NOT EXISTS (SELECT 1 FROM t_client c "
                                          "WHERE c.F_Name = m.F_Client)").arg(QLatin1String(table)))),
                 0);
    // Every sales-out header must name an existing employee and a department listed in t_code.
    QCOMPARE(count(Sql("SELECT COUNT(*) FROM depotM m WHERE NOT EXISTS (SELECT 1 FROM t_employee e WHERE e.F_Name = m.F_EmpName) "
                       "OR NOT EXISTS (SELECT 1 FROM t_code c WHERE c.F_type = 'depot' AND c.F_name = m.F_Depot)")),
             0);
    QCOMPARE(count(Sql("SELECT COUNT(*) FROM t_employee e WHERE NOT EXISTS (SELECT 1 FROM t_code c WHERE c.F_type = 'empduty' "
                       "AND c.F_name = e.F_duty) OR NOT EXISTS (SELECT 1 FROM t_code c WHERE c.F_type = 'depot' AND c.F_name = e.F_dept)")),
             0);

    // Roles hold permission codes of the list; every demo operator belongs to a role and signs in
    // with an empty password.
    QVERIFY(count(Sql("SELECT COUNT(*) FROM PartList")) >= 2);
    QCOMPARE(count(Sql("SELECT COUNT(*) FROM PartLimit p WHERE NOT EXISTS (SELECT 1 FROM Limits l WHERE l.F_Code = p.F_LmtCode) "
                       "OR NOT EXISTS (SELECT 1 FROM PartList r WHERE r.F_Code = p.F_PartCode)")),
             0);
    // The super user, code '000', is left out. Every other operator must belong to an existing
    // role.
    QCOMPARE(count(Sql("SELECT COUNT(*) FROM OperList o WHERE o.F_Code <> '000' AND NOT EXISTS (SELECT 1 FROM PartList r "
                       "WHERE r.F_Code = o.F_PartCode)")),
             0);
    QSqlQuery q;
    QVERIFY(TestDb::db().query(Sql("SELECT F_PassWord FROM OperList WHERE F_Code <> '000' ORDER BY F_Code"), q));
    int operators = 0;
    while (q.next()) {
        ++operators;
        // Each demo operator's password is stored as an argon2id hash, and that hash verifies
        // against the empty password.
        QVERIFY(q.value(0).toString().startsWith(QStringLiteral("$argon2id$")));
        QVERIFY(VerifyPass(QString(), q.value(0).toString()));
    }
    QVERIFY(operators >= 2);
}

void TestDemoData::newRowsGetIdsAfterTheDemoRows_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    // Most tables take the new row through F_Code. t_begDept and PartLimit are given a different
    // column of their own instead.
    for (const char* table : {"t_client", "t_goods", "t_employee", "PartList", "ddDepotM", "ddDepotD", "depotM", "depotD",
                              "cashPayM", "cashPayD"})
        QTest::newRow(table) << table << "F_Code";
    QTest::newRow("t_begDept") << "t_begDept" << "F_GoodCode";
    QTest::newRow("PartLimit") << "PartLimit" << "F_PartCode";
}

void TestDemoData::newRowsGetIdsAfterTheDemoRows()
{
    // The demo writes its ids itself; a row saved afterwards by a window must not collide with them.
    QFETCH(QString, table);
    QFETCH(QString, column);
    // MAX gives NULL on an empty table, and count turns that into 0. The next check therefore also
    // proves the demo filled the table.
    const qint64 highest = count(Sql(QStringLiteral("SELECT MAX(F_ID) FROM ") + table));
    QVERIFY(highest > 0);
    // Holds a Transaction on the fixture database for as long as the insert runs.
    Transaction t(TestDb::db());
    // Inserting only one column leaves the id to the database. If the insert fails, the id cannot
    // exceed highest, and the failure message shows the database's error.
    const qint64 id = TestDb::db().insertReturningId(
        Sql(QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(table, column), {QStringLiteral("new")}));
    QVERIFY2(id > highest, qPrintable(TestDb::db().lastError()));
}

void TestDemoData::sameOptionsGiveTheSameRows()
{
    // A second database, always SQLite: on the SQLite run this repeats the generation, on the
    // PostgreSQL run it compares the two engines.
    ScratchDb other;
    QVERIFY(other.create());
    DemoSummary s;
    QString error;
    QVERIFY2(generateDemoData(*other.db, options(), &s, &error), qPrintable(error));
    // The same options must give the same number of lines before the rows themselves are compared.
    QCOMPARE(s.lines, m_summary.lines);
    const QHash<QString, QStringList> a = dumpTables(TestDb::db());
    const QHash<QString, QStringList> b = dumpTables(*other.db);
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        const QStringList& rowsA = it.value();
        const QStringList rowsB = b.value(it.key());
        // Putting the table name into both strings makes a failure say which table's row count
        // differs. A failed QCOMPARE ends the test, so the loop below only runs when the two sizes
        // are equal and at(i) stays in range.
        QCOMPARE(QStringLiteral("%1: %2 rows").arg(it.key()).arg(rowsB.size()),
                 QStringLiteral("%1: %2 rows").arg(it.key()).arg(rowsA.size()));
        // QCOMPARE is called only on a difference, so it reports the first row that differs, with
        // its table, and stops there.
        for (qsizetype i = 0; i < rowsA.size(); ++i)
            if (rowsA.at(i) != rowsB.at(i))
                QCOMPARE(it.key() + QStringLiteral(": ") + rowsB.at(i), it.key() + QStringLiteral(": ") + rowsA.at(i));
    }
}

void TestDemoData::otherSeedGivesOtherDocuments()
{
    ScratchDb other;
    QVERIFY(other.create());
    QString error;
    // A seed one higher must change each listed table. A null summary pointer is passed because
    // the counts are not needed.
    QVERIFY2(generateDemoData(*other.db, options(kDocuments, kSeed + 1), nullptr, &error), qPrintable(error));
    const QHash<QString, QStringList> a = dumpTables(TestDb::db());
    const QHash<QString, QStringList> b = dumpTables(*other.db);
    // Each listed table must differ between the two seeds, whether in its rows or in their order.
    for (const char* table : {"t_client", "t_goods", "ddDepotD", "depotM", "depotD", "cashPayD"})
        QVERIFY2(a.value(QLatin1String(table)) != b.value(QLatin1String(table)), table);
}

void TestDemoData::lastDayDefaultsToToday()
{
    const QDate today(2023, 3, 15);
    // Fixes the current time so that an invalid end date resolves to a known day.
    setFixedNow(QDateTime(today, QTime(10, 0)));
    ScratchDb other;
    QVERIFY(other.create());
    QString error;
    // Passing an invalid QDate as the last day makes the generator take the fixed day instead.
    // Only 60 documents are generated, which keeps the run short.
    const bool ok = generateDemoData(*other.db, options(60, kSeed, QDate()), nullptr, &error);
    // The clock is reset before any check, because a failing QVERIFY returns at once and would
    // leave the time fixed for later tests.
    setFixedNow(QDateTime());
    QVERIFY2(ok, qPrintable(error));
    QSqlQuery q;
    QVERIFY(other.db->query(Sql("SELECT MIN(F_MakeDate), MAX(F_date) FROM depotM"), q));
    QVERIFY(q.next());
    // ISO dates compare correctly as text. The earliest making date must not come before the day
    // after the same date two years earlier, and the latest F_date must fall within the final
    // three months up to the fixed day.
    QVERIFY2(q.value(0).toString() >= QStringLiteral("2021-03-16"), qPrintable(q.value(0).toString()));
    QVERIFY2(q.value(1).toString() <= QStringLiteral("2023-03-15"), qPrintable(q.value(1).toString()));
    QVERIFY2(q.value(1).toString() >= QStringLiteral("2022-12-15"), qPrintable(q.value(1).toString()));
}

void TestDemoData::refusesWhatCannotBeNumbered_data()
{
    QTest::addColumn<int>("documents");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("message");
    // Sales outs are 55 % of the documents; 731 days of at most 999 each give about 1,327,000.
    QTest::newRow("just-fits") << 1300000 << true << QString();
    QTest::newRow("too-many-for-three-digits") << 1400000 << false << QStringLiteral("999");
    QTest::newRow("negative") << -1 << false << QStringLiteral("负数");
}

void TestDemoData::refusesWhatCannotBeNumbered()
{
    QFETCH(int, documents);
    QFETCH(bool, accepted);
    QFETCH(QString, message);
    QString error;
    // An empty expected message is contained in any string, so an accepted row only checks the
    // result.
    QCOMPARE(checkDemoOptions(options(documents), &error), accepted);
    QVERIFY2(error.contains(message), qPrintable(error));
    if (accepted)
        return;
    // Refused before anything is written.
    ScratchDb other;
    QVERIFY(other.create());
    // Run on a freshly installed database, the generator must fail with the same message and leave
    // t_client empty.
    QVERIFY(!generateDemoData(*other.db, options(documents), nullptr, &error));
    QVERIFY2(error.contains(message), qPrintable(error));
    QCOMPARE(other.db->scalar(Sql("SELECT COUNT(*) FROM t_client")).toInt(), 0);
}

void TestDemoData::refusesADatabaseWithBusinessRows()
{
    // Runs on the fixture, which initTestCase already filled, so the generator must refuse it.
    const qint64 before = count(Sql("SELECT COUNT(*) FROM depotD"));
    QString error;
    // A different seed and a smaller count are used, so any rows written by mistake would change
    // the counts compared below.
    QVERIFY(!generateDemoData(TestDb::db(), options(50, kSeed + 2), nullptr, &error));
    QVERIFY2(error.contains(QStringLiteral("已有业务数据")), qPrintable(error));
    // Neither documents nor clients may change, which shows nothing was written before the
    // refusal.
    QCOMPARE(count(Sql("SELECT COUNT(*) FROM depotD")), before);
    QCOMPARE(count(Sql("SELECT COUNT(*) FROM t_client")), qint64(m_summary.clients));
}

TARVO_DB_TEST_MAIN(TestDemoData)
#include "tst_demodata.moc"
