// The figures of the receivables, invoicing and sales-analysis reports (and the statistics' grouping
// of letter case) on their own small fixture
// (ReportFixture::writeBooks), on both engines: the rows each report gives for a table of filters,
// the check boxes that filter the open result, the row colours and the date buckets of each engine.

#include "ReportFixture.h"
#include "ReportPresentation.h"
#include "ReportQueries.h"

#include "Builders.h"
#include "Database.h"
#include "Dialect.h"
#include "Money.h"
#include "TestDb.h"

#include <QScopeGuard>
#include <QtTest>

using namespace ReportFixture;

class TestReportFigures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        TestDb::fresh();
        writeBooks();
    }

    void rows_data()
    {
        addRowsColumns();

        const QStringList april{"from=2024-04-01", "to=2024-04-30"};
        const QStringList sums{"F_Unit", "F_Begin", "F_Enter", "F_Out", "F_End"};
        // 丙公司: opening 100 + 50 − 30; sale 200 and return 20; prepayment 80. 丁公司 is no longer in
        // use; 戊公司 has nothing; "Acme" in the master and "ACME" on its document are one client;
        // 无名客户 is missing from the master and counts under its name.
        QTest::newRow("receivables-summary-april")
            << "outchangefx" << april << sums
            << QStringList{"ACME|5|7|0|12", "丙公司|120|180|80|220", "己公司|0|40|10|30", "无名客户|0|15|0|15"};
        QTest::newRow("receivables-summary-zero-rows-on-show-zero")
            << "outchangefx" << (april + QStringList{"show-zero", "client=公司"}) << sums
            << QStringList{"丙公司|120|180|80|220", "己公司|0|40|10|30", "戊公司|0|0|0|0"};
        QTest::newRow("receivables-summary-client-contains")
            << "outchangefx" << (april + QStringList{"client=丙"}) << sums << QStringList{"丙公司|120|180|80|220"};
        // From-date unticked: the opening is the master balance alone.
        QTest::newRow("receivables-summary-open-start")
            << "outchangefx" << QStringList{"to=2024-04-30", "client=丙"} << sums << QStringList{"丙公司|100|230|110|220"};
        // Before March nothing moved: the whole history is the opening of a later period.
        QTest::newRow("receivables-summary-after-everything")
            << "outchangefx" << QStringList{"from=2024-05-01", "client=丙"} << sums << QStringList{"丙公司|220|0|0|220"};

        const QStringList detail{"F_makedate", "F_goodcode", "F_beginPrice", "F_enterPrice", "F_outPrice", "F_endPrice"};
        QTest::newRow("receivables-detail-running-balance")
            << "skchangedetailfx1" << (april + QStringList{"client= 丙公司 "}) << detail
            << QStringList{"2024-04-02|XSD102|120|200|0|320", "2024-04-10|XTD101|320|-20|0|300",
                           "2024-04-20|YFD101|300|0|80|220"};
        QTest::newRow("receivables-detail-open-start-from-master-balance")
            << "skchangedetailfx1" << QStringList{"to=2024-03-31", "client=丙公司"} << detail
            << QStringList{"2024-03-05|XSD101|100|50|0|150", "2024-03-06|SKD101|150|0|30|120"};
        // One day: by document code, whatever order they were written in.
        QTest::newRow("receivables-detail-one-day-by-code")
            << "skchangedetailfx1" << QStringList{"client=己公司"} << detail
            << QStringList{"2024-04-25|SKD103|0|0|10|-10", "2024-04-25|XSD106|-10|40|0|30"};
        // The client is matched exactly (a part of the name finds nothing), and the master is not
        // asked whether it is in use for the documents.
        QTest::newRow("receivables-detail-exact-client") << "skchangedetailfx1" << QStringList{"client=丙"} << detail
                                                         << QStringList{};
        QTest::newRow("receivables-detail-client-not-in-use")
            << "skchangedetailfx1" << QStringList{"client=丁公司"} << detail << QStringList{"2024-04-05|XSD103|0|10|0|10"};

        const QStringList kp{"F_depot", "F_spec", "F_enter", "F_enterPrice", "F_out", "F_outPrice", "F_end", "F_endPrice"};
        const QStringList may{"from=2024-05-01", "to=2024-05-31"};
        QTest::newRow("invoicing-summary-sold-invoiced-not")
            << "kpxiaoshoutotaltj" << may << kp
            << QStringList{"壬公司|王五|-3|-30|0|0|-3|-30", "庚公司|王五|13|130|8|80|5|50", "庚公司|赵六|1|10|0|0|1|10"};
        // A document not invoiced carries 1900-08-14: a ticked from-bound drops it from the sold
        // figures as well; one without an invoice date passes.
        QTest::newRow("invoicing-summary-invoice-from-ticked")
            << "kpxiaoshoutotaltj" << (may + QStringList{"kp-from=2024-05-01", "client=庚"}) << kp
            << QStringList{"庚公司|王五|8|80|8|80|0|0", "庚公司|赵六|1|10|0|0|1|10"};
        QTest::newRow("invoicing-summary-invoiced-outside-range-dropped")
            << "kpxiaoshoutotaltj" << (may + QStringList{"kp-from=2024-05-01", "kp-to=2024-05-31", "client=庚"}) << kp
            << QStringList{"庚公司|王五|10|100|10|100|0|0", "庚公司|赵六|1|10|0|0|1|10"};
        QTest::newRow("invoicing-detail-lines")
            << "kpxiaoshoudetailtj" << (may + QStringList{"salesperson=王"})
            << QStringList{"F_Code", "m_flag", "F_Amount", "F_totalPrice", "F_KPflag", "F_KPdate"}
            << QStringList{"XSD201|-2|10|100|1|2024-05-10", "XSD202|-2|5|50|0|1900-08-14",
                           "XTD201|2|-2|-20|1|2024-06-15", "XTD202|2|-3|-30|0|1900-08-14"};
        QTest::newRow("invoicing-detail-goods-code-prefix")
            << "kpxiaoshoudetailtj" << QStringList{"goods-code=G5", "from=2024-08-01", "to=2024-08-31"} << QStringList{"F_Code", "F_GoodCode"}
            << QStringList{"XSD304|G5", "XSD304|G50", "XTD301|G5"};

        const QStringList periods{"F_MakeDate", "F_TempDate", "F_Sale", "F_amount"};
        const QStringList summer{"from=2024-07-01", "to=2024-08-31"};
        QTest::newRow("analysis-ten-day-upper-middle-lower")
            << "xiaoshoupricefx" << (summer + QStringList{"bucket=tenday"}) << periods
            << QStringList{"2024-07 上|2024-07-01|10|1", "2024-07 中|2024-07-11|20|2", "2024-07 下|2024-07-21|30|3",
                           "2024-08 中|2024-08-11|33|4"};
        QTest::newRow("analysis-month") << "xiaoshoupricefx" << (summer + QStringList{"bucket=month"}) << periods
                                        << QStringList{"2024-07|2024-07-01|60|6", "2024-08|2024-08-01|33|4"};
        QTest::newRow("analysis-day") << "xiaoshoupricefx" << QStringList{"from=2024-07-11", "to=2024-07-31"} << periods
                                      << QStringList{"2024-07-11|2024-07-11|20|2", "2024-07-31|2024-07-31|30|3"};
        // Returns alone: their amounts positive, their quantities as they are.
        QTest::newRow("analysis-returns-positive")
            << "xiaoshoupricefx" << (summer + QStringList{"bucket=month", "kind=return"}) << periods
            << QStringList{"2024-08|2024-08-01|12|-1"};
        // Bucketed by the document date, the range still on the making date.
        QTest::newRow("analysis-document-date-buckets")
            << "xiaoshoupricefx" << QStringList{"from=2024-07-10", "to=2024-07-31", "bucket=tenday", "date-basis=date"}
            << periods << QStringList{"2024-07 上|2024-07-01|10|1", "2024-07 中|2024-07-11|20|2", "2024-08 上|2024-08-01|30|3"};
        QTest::newRow("analysis-goods-code-prefix")
            << "xiaoshoupricefx" << QStringList{"from=2024-08-01", "to=2024-08-31", "kind=out", "goods-code=G5", "bucket=month"} << periods
            << QStringList{"2024-08|2024-08-01|45|5"};

        const QStringList execution{"F_client", "F_OLDcode", "F_code", "F_yinWG", "F_yiWG", "F_yiTH", "F_weiWG"};
        const QStringList september{"from=2024-09-01", "to=2024-09-30", "client= 癸公司 "};
        // Ordered 10, delivered 6, returned 1: 5 outstanding. G50 delivered in full is hidden; XDD302's
        // delivery at another price adds up with its order line; XSD402 names no order.
        QTest::newRow("execution-summary-outstanding")
            << "xiaoshouddtotal" << september << execution
            << QStringList{"癸公司|XDD301|G5|10|6|1|5", "癸公司|XDD302|G5|5|2|0|3", "癸公司|XDD303|G50|1.4|1|0|0.4"};
        QTest::newRow("execution-summary-show-completed")
            << "xiaoshouddtotal" << (september + QStringList{"show-completed"}) << execution
            << QStringList{"癸公司|XDD301|G5|10|6|1|5", "癸公司|XDD301|G50|4|4|0|0", "癸公司|XDD302|G5|5|2|0|3",
                           "癸公司|XDD303|G50|1.4|1|0|0.4"};
        // A delivery in the period against an order made before it: nothing ordered, negative
        // outstanding, hidden until 显示已完; the client is the order's.
        QTest::newRow("execution-summary-earlier-order-hidden")
            << "xiaoshouddtotal" << QStringList{"from=2024-10-01", "client=癸公司"} << execution << QStringList{};
        QTest::newRow("execution-summary-earlier-order-shown")
            << "xiaoshouddtotal" << QStringList{"from=2024-10-01", "client=癸公司", "show-completed"} << execution
            << QStringList{"癸公司|XDD301|G5|0|2|0|-2"};
        QTest::newRow("execution-summary-order-code-contains")
            << "xiaoshouddtotal" << QStringList{"oldcode=d302", "show-completed"} << execution
            << QStringList{"癸公司|XDD302|G5|5|2|0|3"};
        QTest::newRow("execution-summary-client-exact")
            << "xiaoshouddtotal" << QStringList{"client=癸"} << execution << QStringList{};
        const QStringList executionDetail{"F_makedate", "F_oldcode", "F_code", "F_yinWG", "F_yiWg", "F_yiTh", "F_weiWg"};
        QTest::newRow("execution-detail-by-price")
            << "xiaoshoudddetail" << (september + QStringList{"show-completed"}) << executionDetail
            << QStringList{"2024-09-01|XDD301|G5|10|6|1|5", "2024-09-01|XDD301|G50|4|4|0|0", "2024-09-02|XDD302|G5|0|2|0|-2",
                           "2024-09-02|XDD302|G5|5|0|0|5", "2024-09-03|XDD303|G50|1.4|1|0|0.4"};
        QTest::newRow("execution-detail-outstanding")
            << "xiaoshoudddetail" << september << executionDetail
            << QStringList{"2024-09-01|XDD301|G5|10|6|1|5", "2024-09-02|XDD302|G5|5|0|0|5", "2024-09-03|XDD303|G50|1.4|1|0|0.4"};

        const QStringList goods{"F_GoodCode", "F_Amount", "F_Price", "F_TotalPrice"};
        // The range follows the chosen date: by document date August takes XSD303 too.
        QTest::newRow("goods-analysis-making-date")
            << "xiaoshougoodfx" << QStringList{"from=2024-08-01", "to=2024-08-31"} << goods
            << QStringList{"G5|3|9.3333|28", "G50|1|5|5"};
        QTest::newRow("goods-analysis-document-date")
            << "xiaoshougoodfx" << QStringList{"from=2024-08-01", "to=2024-08-31", "date-basis=date"} << goods
            << QStringList{"G5|6|9.6667|58", "G50|1|5|5"};
        QTest::newRow("goods-analysis-code-exact")
            << "xiaoshougoodfx" << QStringList{"from=2024-08-01", "to=2024-08-31", "goods-code=G5", "kind=out"} << goods
            << QStringList{"G5|4|10|40"};

        // The statistics group texts without regard to letter case on both engines, as the columns
        // compare them: April's "g5" line of ACME (a document without a handler) is one goods with
        // the "G5" lines, shown in one spelling; the missing handler comes first.
        QTest::newRow("sales-summary-goods-one-spelling")
            << "xiaoshoutotal" << april << QStringList{"F_GoodCode", "F_Amount", "F_Price", "F_TotalPrice"}
            << QStringList{"G5|25|10.08|252"};
        QTest::newRow("sales-summary-no-handler-first")
            << "xiaoshoutotal" << (april + QStringList{"group=salesperson"}) << QStringList{"F_empname", "F_TotalPrice"}
            << QStringList{"|7", "张三|245"};
        QTest::newRow("salesperson-summary-no-handler-first")
            << "emptotal" << april << QStringList{"F_client", "F_GoodCode", "F_Amount", "F_TotalPrice"}
            << QStringList{"|g5|1|7", "张三|G5|24|245"};
        // One goods in the ledger: the opening (March's 5), every movement, one closing of 30.
        const QStringList ledger{"F_goodcode", "F_code", "F_itype", "F_amount"};
        const QStringList ledgerRows{"G5||-100|5",      "G5|XSD102|-2|20", "G5|XSD103|-2|1", "G5|XTD101|2|-2",
                                     "G5|XSD104|-2|1",  "G5|XSD105|-2|1",  "G5|XSD106|-2|4", "G5||100|30",
                                     "G5||101|0"};
        QTest::newRow("client-ledger-one-goods") << "suppledetail" << april << ledger << ledgerRows;
        QTest::newRow("salesperson-ledger-goods-code-any-case")
            << "empdetail" << (april + QStringList{"goods-code=g5"}) << ledger << ledgerRows;
    }

    void rows() { compareRows(); }

    // One order with the same goods at two prices, alike in everything else: the execution detail
    // keeps both rows, and its footer (the sums of the rows) counts both.
    void executionDetailKeepsBothPrices()
    {
        Build::DocHeader(DocKind::Order, "XDD309")
            .kindOperFlag()
            .client(QStringLiteral("癸公司"))
            .made(QDate(2024, 9, 9))
            .dated(QDate(2024, 9, 9))
            .set("F_JHdate", QDate(2024, 9, 30))
            .insert();
        for (int price : {10, 12})
            Build::DocLine(DocKind::Order, "XDD309")
                .goods("G5", QStringLiteral("五号货"))
                .unit(QStringLiteral("个"))
                .amount(3)
                .price(price)
                .rate(1)
                .total(3 * price)
                .insert();
        auto cleanUp = qScopeGuard([] {
            TestDb::exec(Sql("delete from ddDepotD where F_Code = 'XDD309'"));
            TestDb::exec(Sql("delete from ddDepotM where F_Code = 'XDD309'"));
        });
        const QStringList fields{"F_oldcode", "F_code", "F_yinWG", "F_yiWg", "F_yiTh", "F_weiWg"};
        const ReportRows rows = run(QStringLiteral("xiaoshoudddetail"), {"oldcode=XDD309", "show-completed"});
        QCOMPARE(project(rows, fields), (QStringList{"XDD309|G5|3|0|0|3", "XDD309|G5|3|0|0|3"}));
        double ordered = 0, outstanding = 0;
        for (int r = 0; r < rows.rows.size(); ++r) {
            ordered += rows.value(r, QStringLiteral("F_yinWG")).toDouble();
            outstanding += rows.value(r, QStringLiteral("F_weiWg")).toDouble();
        }
        QCOMPARE(ordered, 6.0);
        QCOMPARE(outstanding, 6.0);
    }

    // The receivables summary's zero rows are filtered from the open result: the window's grid and
    // the command line apply the same condition to the same statement.
    void toggleFiltersTheOpenResult()
    {
        const ReportDef& d = *findReport(QStringLiteral("outchangefx"));
        QVERIFY(d.toggle);
        const ReportFilter hidden = filter({"from=2024-04-01", "to=2024-04-30", "client=戊"});
        ReportFilter shown = hidden;
        shown.showZero = true;
        ReportStatement st;
        QString error;
        QVERIFY2(prepareReport(TestDb::db(), d, hidden, &st, &error), qPrintable(error));
        // The statement itself carries every row; only the toggle leaves the zero row out.
        ReportRows all, some;
        QVERIFY(runRows(TestDb::db(), st.sql, st.fields, &all, &error));
        QVERIFY(runRows(TestDb::db(), toggledStatement(d, hidden, st.sql), st.fields, &some, &error));
        QCOMPARE(all.rows.size(), 1);
        QCOMPARE(some.rows.size(), 0);
        QCOMPARE(toggledStatement(d, shown, st.sql).text(), st.sql.text());
    }

    void rowColours_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<QString>("keyField");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("tone");
        const QStringList shown{"show-completed"};
        QTest::newRow("execution-summary-negative-red")
            << "xiaoshouddtotal" << QStringList{"from=2024-10-01", "show-completed"} << "F_OLDcode" << "XDD301"
            << int(RowTone::RedOnButtonFace);
        // 0.4 outstanding: nothing once rounded in the summary, still something in the detail.
        QTest::newRow("execution-summary-rounded-red")
            << "xiaoshouddtotal" << shown << "F_OLDcode" << "XDD303" << int(RowTone::RedOnButtonFace);
        QTest::newRow("execution-detail-not-rounded-plain")
            << "xiaoshoudddetail" << shown << "F_oldcode" << "XDD303" << int(RowTone::Normal);
        QTest::newRow("execution-summary-outstanding-plain")
            << "xiaoshouddtotal" << shown << "F_OLDcode" << "XDD302" << int(RowTone::Normal);
        QTest::newRow("invoicing-summary-negative-sold-red")
            << "kpxiaoshoutotaltj" << QStringList{} << "F_depot" << "壬公司" << int(RowTone::RedOnButtonFace);
        QTest::newRow("invoicing-summary-positive-plain")
            << "kpxiaoshoutotaltj" << QStringList{} << "F_depot" << "庚公司" << int(RowTone::Normal);
        QTest::newRow("invoicing-detail-return-red")
            << "kpxiaoshoudetailtj" << QStringList{} << "F_Code" << "XTD201" << int(RowTone::RedOnButtonFace);
        QTest::newRow("invoicing-detail-sale-plain")
            << "kpxiaoshoudetailtj" << QStringList{} << "F_Code" << "XSD201" << int(RowTone::Normal);
    }

    void rowColours()
    {
        QFETCH(QString, report);
        QFETCH(QStringList, settings);
        QFETCH(QString, keyField);
        QFETCH(QString, key);
        QFETCH(int, tone);
        const ReportRows rows = run(report, settings);
        int row = -1;
        for (int r = 0; r < rows.rows.size() && row < 0; ++r)
            if (rows.value(r, keyField).toString() == key)
                row = r;
        QVERIFY(row >= 0);
        QCOMPARE(int(rowTone(*findReport(report), rows, row)), tone);
    }

    // Each engine's date buckets over the days that end a period and begin the next.
    void dateBuckets_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("tenDay");
        QTest::addColumn<QDate>("tenDayStart");
        QTest::addColumn<QString>("month");
        QTest::newRow("1st") << QDate(2024, 2, 1) << "2024-02 上" << QDate(2024, 2, 1) << "2024-02";
        QTest::newRow("10th") << QDate(2024, 2, 10) << "2024-02 上" << QDate(2024, 2, 1) << "2024-02";
        QTest::newRow("11th") << QDate(2024, 2, 11) << "2024-02 中" << QDate(2024, 2, 11) << "2024-02";
        QTest::newRow("20th") << QDate(2024, 2, 20) << "2024-02 中" << QDate(2024, 2, 11) << "2024-02";
        QTest::newRow("21st") << QDate(2024, 2, 21) << "2024-02 下" << QDate(2024, 2, 21) << "2024-02";
        QTest::newRow("leap-29th") << QDate(2024, 2, 29) << "2024-02 下" << QDate(2024, 2, 21) << "2024-02";
        QTest::newRow("31st-december") << QDate(2023, 12, 31) << "2023-12 下" << QDate(2023, 12, 21) << "2023-12";
    }

    void dateBuckets()
    {
        QFETCH(QDate, day);
        QFETCH(QString, tenDay);
        QFETCH(QDate, tenDayStart);
        QFETCH(QString, month);
        const Dialect& dl = TestDb::db().dialect();
        // The day as the schema keeps a date: a column of a one-row table.
        TestDb::exec(Sql("delete from TempSaleFx"));
        TestDb::exec(Sql("insert into TempSaleFx(F_MakeDate, F_TempDate, F_Sale, F_amount) values ('', ?, 0, 0)", {day}));
        auto value = [&](const QString& expr, FieldKind kind) {
            return normalizeValue(TestDb::scalar(Sql(QStringLiteral("select ") + expr + QStringLiteral(" from TempSaleFx"))), kind);
        };
        const QString x = QStringLiteral("F_TempDate");
        QCOMPARE(value(dl.dateBucketLabel(x, DateBucket::Day), FieldKind::Text).toString(), day.toString(Qt::ISODate));
        QCOMPARE(value(dl.dateBucketStart(x, DateBucket::Day), FieldKind::Date).toDate(), day);
        QCOMPARE(value(dl.dateBucketLabel(x, DateBucket::TenDay), FieldKind::Text).toString(), tenDay);
        QCOMPARE(value(dl.dateBucketStart(x, DateBucket::TenDay), FieldKind::Date).toDate(), tenDayStart);
        QCOMPARE(value(dl.dateBucketLabel(x, DateBucket::Month), FieldKind::Text).toString(), month);
        QCOMPARE(value(dl.dateBucketStart(x, DateBucket::Month), FieldKind::Date).toDate(), QDate(day.year(), day.month(), 1));
    }
};

TARVO_DB_TEST_MAIN(TestReportFigures)
#include "tst_reportfigures.moc"
