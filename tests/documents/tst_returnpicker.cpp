// The return picker's data: the sales-out list and its filters, the lines of one sale and their
// filters, a line taken not offered again, and each connection's own work table.

#include "AppState.h"
#include "Builders.h"
#include "DataDm.h"
#include "Database.h"
#include "DocumentStore.h"
#include "ReturnPicker.h"
#include "TestDb.h"

#include <QtTest>
#include <algorithm>

namespace {

using Build::Administrator;

// The fixed clock set in init; the line tests also make their sales outs on this day.
const QDate kToday(2026, 3, 9);

// One goods line as saveDoc writes it. price is decimal text read by Money::fromString, type is
// the goods category path, and jhCode is the order code that the line filters match.
struct LineSpec
{
    const char* code;
    const char* name;
    const char* type;
    double amount;
    const char* price;
    double rate;
    const char* jhCode;
};

// Saves a document of the kind through the store and returns its code.
QString saveDoc(DocKind kind, const QString& client, const QString& emp, const QString& oldCode, const QDate& makeDate,
                const QList<LineSpec>& lines)
{
    // Every document goes to the same depot. Each line total comes from LineAmount of amount,
    // price and rate; for example, 3 at 10.25 with rate 0.9 gives the 27.675 checked in
    // returnLineTakesFactorOne.
    Document d;
    d.header.client = client;
    d.header.depot = QStringLiteral("销售一部");
    d.header.empName = emp;
    d.header.oldCode = oldCode;
    d.header.makeDate = makeDate;
    for (const LineSpec& s : lines) {
        DocumentLine l;
        l.goodCode = QString::fromUtf8(s.code);
        l.goodName = QString::fromUtf8(s.name);
        l.type = QString::fromUtf8(s.type);
        l.unit = QStringLiteral("个");
        l.amount = s.amount;
        l.price = Money::fromString(QLatin1String(s.price));
        l.rate = s.rate;
        l.jhCode = QString::fromUtf8(s.jhCode);
        l.total = LineAmount(l.amount, l.price, l.rate);
        d.lines.append(l);
    }
    Build::GoodsOf(d.lines);
    Build::ClientOf(d.header.client);
    DocumentStore store(TestDb::db(), documentKind(kind));
    const DocResult r = store.save(d, Administrator());
    // A failed save ends the whole run with its message and detail, instead of handing back a code
    // that later checks would read as an empty result.
    if (!r.ok)
        qFatal("save failed: %s %s", qPrintable(r.message), qPrintable(r.detail));
    return r.code;
}

QStringList codesOf(Database& db, const Sql& sql, const char* field)
{
    // Runs the statement on the given connection and collects one field per row, in the order the
    // statement returns them. A failing query ends the run.
    QStringList codes;
    QSqlQuery q;
    if (!db.query(sql, q))
        qFatal("query failed: %s", qPrintable(db.lastError()));
    while (q.next())
        codes << q.value(QString::fromUtf8(field)).toString();
    return codes;
}

QStringList goodsOf(const QList<SalesLineOffer>& lines)
{
    // Goods codes, in the order lines() returns the offers.
    QStringList codes;
    for (const SalesLineOffer& l : lines)
        codes << l.goodCode;
    return codes;
}

} // namespace

// Each case starts from cleared data and the fixed clock, and builds its own sales outs through
// the document store.
class TestReturnPicker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestDb::fresh(); }
    void init()
    {
        TestDb::resetData();
        setFixedNow(QDateTime(kToday, QTime(9, 30)));
    }
    void cleanupTestCase() { setFixedNow(QDateTime()); }

    void headerFilters_data();
    void headerFilters();
    void lineFilters_data();
    void lineFilters();
    void takenLineNotOfferedAgain();
    void returnLineTakesFactorOne();
    void connectionsKeepTheirOwnLines();
};

void TestReturnPicker::headerFilters_data()
{
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("oldCode");
    QTest::addColumn<QString>("emp");
    QTest::addColumn<QDate>("from"); // invalid: unticked
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("expected"); // letters of the sales outs listed, in list order

    // A, B and C are the three sales outs written in headerFilters, and each expected string lists
    // the ones the query returns. Client and old code match when contained, the handler from its
    // start (李四 finds 李四 and 李四华; 四 finds nothing), and %, _, the quote and the backslash are
    // taken as they are.
    const QDate none;
    QTest::newRow("nothing-ticked-covers-every-date") << "" << "" << "" << none << none << "ABC";
    QTest::newRow("client-contained") << "甲" << "" << "" << none << none << "A";
    QTest::newRow("client-trimmed") << "  乙公司 " << "" << "" << none << none << "C";
    QTest::newRow("client-percent-literal") << "%" << "" << "" << none << none << "B";
    QTest::newRow("client-quote") << "O'N" << "" << "" << none << none << "B";
    QTest::newRow("client-backslash") << "\\路" << "" << "" << none << none << "B";
    QTest::newRow("client-underscore-literal") << "_" << "" << "" << none << none << "";
    QTest::newRow("old-code-underscore-literal") << "" << "a_b" << "" << none << none << "B";
    QTest::newRow("old-code-contained") << "" << "b" << "" << none << none << "BC";
    QTest::newRow("handler-prefix") << "" << "" << "李四" << none << none << "AC";
    QTest::newRow("handler-not-contained") << "" << "" << "四" << none << none << "";
    // Date bounds include their own day. B, made 2026-03-05, passes from, to and both; A at 1899
    // falls only under to, and C at 3001 only under from.
    QTest::newRow("from-ticked") << "" << "" << "" << QDate(2026, 3, 5) << none << "BC";
    QTest::newRow("to-ticked-inclusive") << "" << "" << "" << none << QDate(2026, 3, 5) << "AB";
    QTest::newRow("both-ticked") << "" << "" << "" << QDate(2026, 3, 5) << QDate(2026, 3, 5) << "B";
    // 公司 leaves A and C. Old code b then leaves C (ab), since A's is YS-1. 李 matches 李四华 from its
    // start, and C's 3001 date passes from 2026-01-01.
    QTest::newRow("all-filters") << "公司" << "b" << "李" << QDate(2026, 1, 1) << none << "C";
}

void TestReturnPicker::headerFilters()
{
    QFETCH(QString, client);
    QFETCH(QString, oldCode);
    QFETCH(QString, emp);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, expected);

    // Dates far outside the open range ends 1900-08-14 … 3000-08-14: no tick box, no bound at all.
    // (A save refuses such dates; rows written before, or by another program, may hold them.)
    QHash<QString, QChar> letters;
    // A and C are saved with in-range dates, then moved out of range by a direct update of depotM.
    const QString a = saveDoc(DocKind::SalesOut, QStringLiteral("甲公司"), QStringLiteral("李四"), QStringLiteral("YS-1"),
                              QDate(1900, 5, 1), {{"G1", "苹果", "", 1, "1", 1, ""}});
    TestDb::exec(Sql("update depotM set F_MakeDate = ? where F_Code = ?", {QDate(1899, 5, 1), a}));
    letters[a] = u'A';
    letters[saveDoc(DocKind::SalesOut, QStringLiteral("O'Neil 100%\\路"), QStringLiteral("王五"), QStringLiteral("a_b"),
                    QDate(2026, 3, 5), {{"G1", "苹果", "", 1, "1", 1, ""}})] = u'B';
    const QString c = saveDoc(DocKind::SalesOut, QStringLiteral("乙公司"), QStringLiteral("李四华"), QStringLiteral("ab"),
                              QDate(2999, 1, 1), {{"G1", "苹果", "", 1, "1", 1, ""}});
    TestDb::exec(Sql("update depotM set F_MakeDate = ? where F_Code = ?", {QDate(3001, 1, 1), c}));
    letters[c] = u'C';
    // A return of a matching client is never offered.
    saveDoc(DocKind::SalesReturn, QStringLiteral("甲公司"), QStringLiteral("李四"), QStringLiteral("ab"), QDate(2026, 3, 5),
            {{"G1", "苹果", "", 1, "1", 1, ""}});

    ReturnHeaderFilter f;
    f.client = client;
    f.oldCode = oldCode;
    f.empName = emp;
    // An invalid date leaves the bound unset, standing for an unticked box.
    if (from.isValid())
        f.from = from;
    if (to.isValid())
        f.to = to;
    QString got;
    // Built with the test connection's dialect. Codes not in letters read '?', so the return, if
    // it were listed, would show up in the result.
    const Sql sql = ReturnPicker::headersQuery(f, &TestDb::db().dialect());
    for (const QString& code : codesOf(TestDb::db(), sql, "F_Code"))
        got += letters.value(code, u'?');
    QCOMPARE(got, expected);
}

void TestReturnPicker::lineFilters_data()
{
    QTest::addColumn<QString>("goodsCode");
    QTest::addColumn<QString>("goodsName");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("jhCode");
    QTest::addColumn<QStringList>("expected"); // goods codes, by code

    // G1 is in 食品 under 水果 with XDD002, G10 in 食品类, H_1 (named 梨%) in 食品 with X_D, and HX1 in 其他
    // with XDD001. The code matches from its start and the name when contained. Category 食品 covers
    // itself and the goods below it, but not 食品类, which only shares its prefix.
    QTest::newRow("no-filter") << "" << "" << "" << "" << QStringList{"G1", "G10", "H_1", "HX1"};
    QTest::newRow("code-prefix") << "G1" << "" << "" << "" << QStringList{"G1", "G10"};
    QTest::newRow("code-underscore-literal") << "H_" << "" << "" << "" << QStringList{"H_1"};
    QTest::newRow("code-not-contained") << "1" << "" << "" << "" << QStringList{};
    QTest::newRow("name-percent-literal") << "" << "%" << "" << "" << QStringList{"H_1"};
    QTest::newRow("name-contained") << "" << "苹果" << "" << "" << QStringList{"G1", "G10"};
    QTest::newRow("category-and-below-not-sibling") << "" << "" << "\\\\食品" << "" << QStringList{"G1", "H_1"};
    QTest::newRow("category-root-all") << "" << "" << "\\\\" << "" << QStringList{"G1", "G10", "H_1", "HX1"};
    QTest::newRow("order-code-underscore-literal") << "" << "" << "" << "_" << QStringList{"H_1"};
    // " XDD " trimmed matches XDD001 and XDD002 but not X_D.
    QTest::newRow("order-code-trimmed") << "" << "" << "" << " XDD " << QStringList{"G1", "HX1"};
}

void TestReturnPicker::lineFilters()
{
    QFETCH(QString, goodsCode);
    QFETCH(QString, goodsName);
    QFETCH(QString, category);
    QFETCH(QString, jhCode);
    QFETCH(QStringList, expected);

    const QString sale = saveDoc(DocKind::SalesOut, QStringLiteral("甲公司"), QString(), QString(), kToday,
                                 {{"HX1", "桃", "\\\\其他", 1, "1", 1, "XDD001"},
                                  {"G10", "苹果汁", "\\\\食品类", 1, "1", 1, ""},
                                  {"H_1", "梨%", "\\\\食品", 1, "1", 1, "X_D"},
                                  {"G1", "苹果", "\\\\食品\\水果", 1, "1", 1, "XDD002"}});
    // Another sale's lines in the work table are not this sale's.
    const QString other = saveDoc(DocKind::SalesOut, QStringLiteral("甲公司"), QString(), QString(), kToday,
                                  {{"G1", "苹果", "\\\\食品\\水果", 1, "1", 1, "XDD002"}});
    // Both sales are filled into the same picker's work table; lines(sale) must return only sale's
    // four lines, not other's equal G1 line.
    ReturnPicker picker(TestDb::db());
    QVERIFY(picker.start());
    QVERIFY(picker.fillLines(sale));
    QVERIFY(picker.fillLines(other));
    // The fields, in order: goods code, name, category, order code.
    ReturnLineFilter f{goodsCode, goodsName, category, jhCode};
    bool ok = false;
    QCOMPARE(goodsOf(picker.lines(sale, f, &ok)), expected);
    QVERIFY(ok);
    // The statement a grid opens reads the same rows.
    QCOMPARE(codesOf(TestDb::db(), ReturnPicker::linesQuery(sale, f, &TestDb::db().dialect()), "F_code"), expected);
}

void TestReturnPicker::takenLineNotOfferedAgain()
{
    // Two identical lines: taking one leaves the other.
    const QString sale = saveDoc(DocKind::SalesOut, QStringLiteral("甲公司"), QString(), QString(), kToday,
                                 {{"G1", "苹果", "", 2, "3.5", 1, ""},
                                  {"G1", "苹果", "", 2, "3.5", 1, ""},
                                  {"G1", "苹果", "", 5, "3.5", 1, ""},
                                  {"G2", "梨", "", 1, "1", 1, ""}});
    const QString other = saveDoc(DocKind::SalesOut, QStringLiteral("乙公司"), QString(), QString(), kToday,
                                  {{"G1", "苹果", "", 2, "3.5", 1, ""}});
    ReturnPicker picker(TestDb::db());
    QVERIFY(picker.start());
    QVERIFY(picker.fillLines(sale));
    const QList<SalesLineOffer> all = picker.lines(sale, {});
    QCOMPARE(all.size(), 4);
    // The amounts offered for sale, sorted so the check does not depend on offer order.
    auto amounts = [&] {
        QList<double> a;
        for (const SalesLineOffer& l : picker.lines(sale, {}))
            a << l.amount;
        std::sort(a.begin(), a.end());
        return a;
    };
    const auto two = std::find_if(all.begin(), all.end(), [](const SalesLineOffer& l) { return l.amount == 2; });
    QVERIFY(two != all.end());
    // removeLine takes one matching line per call. The same offer therefore removes both identical
    // lines in turn (1, 2, 2, 5 → 1, 2, 5 → 1, 5), and the third call finds none and returns false
    // with no error set.
    QVERIFY(picker.removeLine(*two));
    QCOMPARE(amounts(), (QList<double>{1, 2, 5}));
    QVERIFY(picker.removeLine(*two));
    QCOMPARE(amounts(), (QList<double>{1, 5}));
    QVERIFY(!picker.removeLine(*two)); // none left
    QVERIFY(picker.lastError().isEmpty());

    // Looking at another sale and back does not bring the taken lines back; the other sale's equal
    // line is untouched.
    QVERIFY(picker.fillLines(other));
    QVERIFY(picker.fillLines(sale));
    QCOMPARE(amounts(), (QList<double>{1, 5}));
    QCOMPARE(picker.lines(other, {}).size(), 1);
    // The sale itself is unchanged; the picker opened again offers every line.
    QCOMPARE(TestDb::scalar(Sql("select count(*) from depotD where F_Code = ?", {sale})).toInt(), 4);
    // After start() and a new fillLines, every one of the four amounts is offered again.
    QVERIFY(picker.start());
    QVERIFY(picker.fillLines(sale));
    QCOMPARE(amounts(), (QList<double>{1, 2, 2, 5}));
}

void TestReturnPicker::returnLineTakesFactorOne()
{
    // One line of 3 at 10.25 with rate 0.9, for a total of 27.675.
    const QString sale = saveDoc(DocKind::SalesOut, QStringLiteral("甲公司"), QString(), QString(), kToday,
                                 {{"G1", "苹果", "\\\\食品", 3, "10.25", 0.9, "XDD20260301001"}});
    ReturnPicker picker(TestDb::db());
    QVERIFY(picker.start());
    QVERIFY(picker.fillLines(sale));
    const QList<SalesLineOffer> lines = picker.lines(sale, {});
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.first().rate, 0.9);
    QCOMPARE(lines.first().total, Money::fromString(QStringLiteral("27.675")));
    // The return line copies goods, category, unit, order code, amount and price but takes rate 1,
    // so its total is 3 × 10.25 = 30.75.
    const DocumentLine r = lines.first().toReturnLine();
    QCOMPARE(r.goodCode, QStringLiteral("G1"));
    QCOMPARE(r.goodName, QStringLiteral("苹果"));
    QCOMPARE(r.type, QStringLiteral("\\\\食品"));
    QCOMPARE(r.unit, QStringLiteral("个"));
    QCOMPARE(r.jhCode, QStringLiteral("XDD20260301001"));
    QCOMPARE(r.amount, 3.0);
    QCOMPARE(r.price, Money::fromString(QStringLiteral("10.25")));
    QCOMPARE(r.rate, 1.0);
    QCOMPARE(r.total, Money::fromString(QStringLiteral("30.75")));
}

void TestReturnPicker::connectionsKeepTheirOwnLines()
{
    const QString saleA = saveDoc(DocKind::SalesOut, QStringLiteral("甲公司"), QString(), QString(), kToday,
                                  {{"G1", "苹果", "", 1, "1", 1, ""}});
    const QString saleB = saveDoc(DocKind::SalesOut, QStringLiteral("乙公司"), QString(), QString(), kToday,
                                  {{"G2", "梨", "", 1, "1", 1, ""}});
    // A second connection under another name, using the same settings and base directory as the
    // test database.
    Database second(TestDb::settings(), TestDb::baseDir(), QStringLiteral("second-operator"));
    QVERIFY2(second.open(), qPrintable(second.lastError()));
    ReturnPicker first(TestDb::db()), other(second);
    QVERIFY(first.start());
    QVERIFY(other.start());
    QVERIFY(first.fillLines(saleA));
    QVERIFY(other.fillLines(saleB));
    // Counted through the test connection, tempDdGood holds one row even though both pickers
    // filled a line, so each connection has its own work table.
    QCOMPARE(TestDb::scalar(Sql("select count(*) from tempDdGood")).toInt(), 1);
    QCOMPARE(goodsOf(first.lines(saleA, {})), QStringList{"G1"});
    // other sees nothing of saleA, which only first filled.
    QCOMPARE(goodsOf(other.lines(saleA, {})), QStringList{});
    QCOMPARE(goodsOf(other.lines(saleB, {})), QStringList{"G2"});

    // Taking and opening again on one side changes nothing on the other.
    const SalesLineOffer lineA = first.lines(saleA, {}).first();
    // other cannot remove a line that only first's table holds.
    QVERIFY(!other.removeLine(lineA)); // not in the other's table
    QVERIFY(first.removeLine(lineA));
    // first removes its line and starts again, and other's G2 offer is unchanged.
    QVERIFY(first.start());
    QCOMPARE(goodsOf(other.lines(saleB, {})), QStringList{"G2"});
}

TARVO_DB_TEST_MAIN(TestReturnPicker)
#include "tst_returnpicker.moc"
