// The report catalogue's queries on a small fixture of documents, on both engines: the rows each
// window shows for a table of filters, the display rules, and the catalogue itself.

#include "ReportCatalogue.h"
#include "ReportFixture.h"
#include "ReportOutput.h"
#include "ReportQueries.h"

#include "AppState.h"
#include "Money.h"
#include "NumberFormat.h"
#include "TestDb.h"

#include <QDir>
#include <QtTest>

using namespace ReportFixture;

// Each slot reads the one fixture written in initTestCase. The rows table takes one data row per
// case: a report key, its filter settings, the fields to project and the expected rows with their
// values joined by '|'.
class TestReportQueries : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The database is created fresh so the fixture written next is all it holds;
        // failedStatementReportsTheError renames a table and puts it back so that later slots
        // still find it.
        TestDb::fresh();
        write();
    }

    void rows_data()
    {
        addRowsColumns();

        // G1's summary row shows 22 units for 116 in all: 12 at 5 in January, 4 at 6 and 1 at 7 in
        // February, and 5 at 5 in December 2023. Its price is 116 / 22 = 5.2727.
        const QStringList goodsSum{"F_GoodCode", "F_Amount", "F_Price", "F_TotalPrice"};
        // G2 nets to 0 units and -3 (12 sold, 15 returned). G3 is a line of quantity 0 and amount
        // 9. G9 is 1 unit at 1.
        const QStringList allGoods{"G1|22|5.2727|116", "G2|0|-3|-3", "G3|0|9|9", "G9|1|1|1"};
        // No settings leaves both dates unticked, so no period bound applies and every goods
        // appears.
        QTest::newRow("summary-unticked-dates-cover-everything") << "xiaoshoutotal" << QStringList{} << goodsSum << allGoods;
        // Values of spaces only are trimmed to nothing and add no condition, so the rows match the
        // unfiltered case.
        QTest::newRow("summary-blank-filters-add-nothing")
            << "xiaoshoutotal" << QStringList{"client=   ", "goods-code= ", "goods-name=  ", "category= ", "depot= "}
            << goodsSum << allGoods;
        // G2 sold 3 at 4 and returned 3 at 5: net 0, and the net amount stands as the price.
        QTest::newRow("summary-cancelled-goods-net-amount-as-price")
            << "xiaoshoutotal" << QStringList{"goods-code=G2"} << goodsSum << QStringList{"G2|0|-3|-3"};
        // February's sales and XTD1's return fall outside the window, so G2 shows only its January
        // sale of 3 at 4 = 12.
        QTest::newRow("summary-january") << "xiaoshoutotal" << QStringList{"from=2024-01-01", "to=2024-01-31"} << goodsSum
                                         << QStringList{"G1|12|5|60", "G2|3|4|12"};
        // The code is trimmed and compared without regard to case, but as a whole: " g1 " finds G1
        // and nothing that only starts with it.
        QTest::newRow("summary-code-exact-any-case-trimmed")
            << "xiaoshoutotal" << QStringList{"goods-code= g1 "} << goodsSum << QStringList{"G1|22|5.2727|116"};
        // '%', '_' and '\' are matched as themselves, not as pattern characters. Each of the three
        // settings finds only G3.
        QTest::newRow("summary-name-percent-literal")
            << "xiaoshoutotal" << QStringList{"goods-name=%"} << goodsSum << QStringList{"G3|0|9|9"};
        QTest::newRow("summary-name-underscore-literal")
            << "xiaoshoutotal" << QStringList{"goods-name=_"} << goodsSum << QStringList{"G3|0|9|9"};
        QTest::newRow("summary-name-backslash-literal")
            << "xiaoshoutotal" << QStringList{"goods-name=\\"} << goodsSum << QStringList{"G3|0|9|9"};
        // The quote inside the client text matches the client 乙's 公司. Its G1 is 4×6 + 1×7 = 31 for
        // 5 units.
        QTest::newRow("summary-client-with-quote")
            << "xiaoshoutotal" << QStringList{"client=乙's"} << goodsSum
            << QStringList{"G1|5|6.2|31", "G3|0|9|9"};
        // The category is matched as a prefix of the lines' category paths, so the doubled
        // backslash and 水果 take in every subcategory below it.
        QTest::newRow("summary-category-prefix-takes-subcategories")
            << "xiaoshoutotal" << QStringList{"category=\\\\水果"} << goodsSum
            << QStringList{"G1|22|5.2727|116", "G2|0|-3|-3"};
        // 甲公司's 83 is G1 85 + G2 -3 + G9 1. 乙's 公司's 40 is G1 31 + G3 9.
        QTest::newRow("summary-by-client") << "xiaoshoutotal" << QStringList{"group=client"}
                                           << QStringList{"F_client", "F_TotalPrice"}
                                           << QStringList{"乙's 公司|40", "甲公司|83"};
        // The from-bound drops December's XSD3, so 张三 has G1's January 60 plus G2's net -3 = 57.
        // 李四 has XSD2's 40.
        QTest::newRow("summary-by-salesperson") << "xiaoshoutotal" << QStringList{"group=salesperson", "from=2024-01-01"}
                                                << QStringList{"F_empname", "F_TotalPrice"}
                                                << QStringList{"张三|57", "李四|40"};
        // The depot filter matches where the text occurs anywhere in the name, so 部 finds both
        // departments.
        QTest::newRow("summary-by-department-contains") << "xiaoshoutotal" << QStringList{"group=depot", "depot=部"}
                                                        << QStringList{"F_depot", "F_TotalPrice"}
                                                        << QStringList{"一部|83", "二部|40"};

        const QStringList detail{"F_Code", "F_GoodCode", "F_Amount", "F_Price", "F_totalPrice", "F_client"};
        // XSD2's G3 line has quantity 0 and price 0 but amount 9. The return is listed with
        // negative quantity and amount: -3 × 5 = -15.
        QTest::newRow("detail-february-return-negative")
            << "xiaoshoudetail" << QStringList{"from=2024-02-01", "to=2024-02-29"} << detail
            << QStringList{"XSD2|G1|4|6|24|乙's 公司", "XSD2|G1|1|7|7|乙's 公司", "XSD2|G3|0|0|9|乙's 公司",
                           "XTD1|G2|-3|5|-15|甲公司"};
        // The old code holds '%', '_' and '\' literally. All three lines of XSD2 carry that old
        // code.
        QTest::newRow("detail-oldcode-wildcards-literal")
            << "xiaoshoudetail" << QStringList{"oldcode=%_a\\"} << QStringList{"F_Code", "F_Oldcode"}
            << QStringList{"XSD2|50%_a\\b", "XSD2|50%_a\\b", "XSD2|50%_a\\b"};
        // Department and salesperson are prefix matches here. With G9 they leave the one line of
        // XSD3.
        QTest::newRow("detail-department-and-salesperson-prefix")
            << "xiaoshoudetail" << QStringList{"depot=一", "salesperson=张", "goods-code=G9"} << detail
            << QStringList{"XSD3|G9|1|1|1|甲公司"};

        const QStringList partySum{"F_client", "F_GoodCode", "F_Amount", "F_TotalPrice"};
        // One row per client and goods, over all dates: 甲公司's G1 is 12 + 5 = 17 units for 60 + 25
        // = 85.
        QTest::newRow("client-summary") << "suppletotal" << QStringList{} << partySum
                                        << QStringList{"乙's 公司|G1|5|31", "乙's 公司|G3|0|9", "甲公司|G1|17|85",
                                                       "甲公司|G2|0|-3", "甲公司|G9|1|1"};
        // The prefix 张 selects 张三's rows only.
        QTest::newRow("salesperson-summary-prefix") << "emptotal" << QStringList{"salesperson=张"} << partySum
                                                    << QStringList{"张三|G1|17|85", "张三|G2|0|-3", "张三|G9|1|1"};

        const QStringList ledger{"F_goodcode", "F_itype", "F_makeDate", "F_code", "F_amount", "F_price",
                                 "F_totalPrice", "F_client"};
        // The opening row (F_itype -100) holds the 5 units of December's XSD3. XSD1's line
        // follows, then the closing row (100) with 5 + 12 = 17, then a separator row (101) of
        // zeros. The rows without a document carry the fixed dates 1900-08-14, 3000-08-14 and
        // 3001-08-14 and no price, amount or client.
        QTest::newRow("ledger-january-one-row-per-document-and-price")
            << "suppledetail" << QStringList{"from=2024-01-01", "to=2024-01-31", "goods-code=G1"} << ledger
            << QStringList{"G1|-100|1900-08-14||5|0|0|", "G1|-2|2024-01-10|XSD1|12|5|60|甲公司",
                           "G1|100|3000-08-14||17|0|0|", "G1|101|3001-08-14||0|0|0|"};
        // XSD2 sold G1 at two prices, so it gives two rows. The opening is 5 + 12 = 17, the
        // closing 17 + 4 + 1 = 22.
        QTest::newRow("ledger-two-prices-two-rows")
            << "suppledetail" << QStringList{"from=2024-02-01", "goods-code=G1"} << ledger
            << QStringList{"G1|-100|1900-08-14||17|0|0|", "G1|-2|2024-02-05|XSD2|4|6|24|乙's 公司",
                           "G1|-2|2024-02-05|XSD2|1|7|7|乙's 公司", "G1|100|3000-08-14||22|0|0|",
                           "G1|101|3001-08-14||0|0|0|"};
        // With no from-bound nothing comes before the period, so the opening is 0 and the closing
        // is December's 5.
        QTest::newRow("ledger-unticked-from-zero-opening")
            << "suppledetail" << QStringList{"to=2023-12-31", "goods-code=G1"} << ledger
            << QStringList{"G1|-100|1900-08-14||0|0|0|", "G1|-2|2023-12-01|XSD3|5|5|25|甲公司",
                           "G1|100|3000-08-14||5|0|0|", "G1|101|3001-08-14||0|0|0|"};
        // G9 moved only before February, so the opening and the closing are both 1 and no movement
        // row stands between them.
        QTest::newRow("ledger-sold-only-before-period-no-goods-row")
            << "suppledetail" << QStringList{"from=2024-02-01", "goods-code=G9"}
            << QStringList{"F_goodcode", "F_name", "F_itype", "F_amount"}
            << QStringList{"G9||-100|1", "G9||100|1", "G9||101|0"};
        // The G3 line's quantity is 0, so its amount 9 is shown as the price.
        QTest::newRow("ledger-quantity-zero-amount-as-price")
            << "suppledetail" << QStringList{"from=2024-02-01", "goods-code=G3"} << ledger
            << QStringList{"G3|-100|1900-08-14||0|0|0|", "G3|-2|2024-02-05|XSD2|0|9|9|乙's 公司",
                           "G3|100|3000-08-14||0|0|0|", "G3|101|3001-08-14||0|0|0|"};
        // With the client filter only 甲公司's January sale of 3 forms the opening. The return row
        // has F_itype 2, not -2, and brings the closing to 0.
        QTest::newRow("ledger-client-filter-counts-only-that-client")
            << "suppledetail" << QStringList{"from=2024-02-01", "client=甲", "goods-code=G2"} << ledger
            << QStringList{"G2|-100|1900-08-14||3|0|0|", "G2|2|2024-02-20|XTD1|-3|5|-15|甲公司",
                           "G2|100|3000-08-14||0|0|0|", "G2|101|3001-08-14||0|0|0|"};
        // The salesperson ledger uses the same layout, with the salesperson name where the client
        // stands. The category prefix leaves only G3.
        QTest::newRow("salesperson-ledger")
            << "empdetail" << QStringList{"salesperson=李", "category=\\\\礼"} << ledger
            << QStringList{"G3|-100|1900-08-14||0|0|0|", "G3|-2|2024-02-05|XSD2|0|9|9|李四",
                           "G3|100|3000-08-14||0|0|0|", "G3|101|3001-08-14||0|0|0|"};

        const QStringList orders{"F_checkFlag", "F_Code", "F_totalPrice", "F_flag"};
        // Both orders carry flag -1. XDD1 is checked and XDD2 is not.
        QTest::newRow("orders-all") << "outxiaoshouddcx" << QStringList{} << orders
                                    << QStringList{"1|XDD1|100|-1", "0|XDD2|50|-1"};
        // checked=no also returns the order that was never checked, shown with a check flag of 0.
        QTest::newRow("orders-unchecked-includes-never-checked")
            << "outxiaoshouddcx" << QStringList{"checked=no"} << orders << QStringList{"0|XDD2|50|-1"};
        QTest::newRow("orders-january-checked") << "outxiaoshouddcx"
                                                << QStringList{"from=2024-01-01", "to=2024-01-31", "checked=yes"}
                                                << orders << QStringList{"1|XDD1|100|-1"};
        QTest::newRow("orders-client-quote") << "outxiaoshouddcx" << QStringList{"client='s"} << orders
                                             << QStringList{"0|XDD2|50|-1"};

        // XSD1's 72 is G1's 60 plus G2's 12. XSD3's 26 is 25 + 1.
        const QStringList docs{"F_code", "F_totalprice", "F_flag"};
        // XSD4 has no lines and is never listed; XTD1's amount is negative.
        QTest::newRow("documents-all-without-lineless")
            << "outxiaoshoudeptcx" << QStringList{} << docs
            << QStringList{"XSD1|72|-2", "XSD2|40|-2", "XSD3|26|-2", "XTD1|-15|2"};
        QTest::newRow("documents-returns") << "outxiaoshoudeptcx" << QStringList{"kind=return"} << docs
                                           << QStringList{"XTD1|-15|2"};
        // Not invoiced (1900-08-14) drops out once the from-bound is ticked; no invoice date passes.
        QTest::newRow("documents-invoice-from-ticked")
            << "outxiaoshoudeptcx" << QStringList{"kp-from=2024-01-01"} << docs
            << QStringList{"XSD1|72|-2", "XTD1|-15|2"};
        // Any to-bound lets the 1900-08-14 date through, so the documents never invoiced appear,
        // while XSD1 falls after 2024-01-10.
        QTest::newRow("documents-invoice-to-ticked")
            << "outxiaoshoudeptcx" << QStringList{"kp-to=2024-01-10"} << docs
            << QStringList{"XSD2|40|-2", "XSD3|26|-2", "XTD1|-15|2"};
        QTest::newRow("documents-not-invoiced") << "outxiaoshoudeptcx" << QStringList{"invoiced=no"} << docs
                                                << QStringList{"XSD2|40|-2", "XSD3|26|-2", "XTD1|-15|2"};
        QTest::newRow("documents-invoiced") << "outxiaoshoudeptcx" << QStringList{"invoiced=yes"} << docs
                                            << QStringList{"XSD1|72|-2"};
        QTest::newRow("documents-unchecked") << "outxiaoshoudeptcx" << QStringList{"checked=no"} << docs
                                             << QStringList{"XSD2|40|-2", "XSD3|26|-2", "XTD1|-15|2"};
        // A document is listed once when any of its lines matches the goods name.
        QTest::newRow("documents-goods-name") << "outxiaoshoudeptcx" << QStringList{"goods-name=梨"} << docs
                                              << QStringList{"XSD1|72|-2", "XTD1|-15|2"};
        // '%' and '_' are matched literally at the start of the old code, so only XSD2 qualifies.
        QTest::newRow("documents-oldcode-prefix-literal")
            << "outxiaoshoudeptcx" << QStringList{"oldcode=50%_"} << docs << QStringList{"XSD2|40|-2"};
        // Each condition narrows the result: the invoice code prefix, the invoice type, the kind
        // 'out' and the from-bound all apply together.
        QTest::newRow("documents-invoice-code-and-kind")
            << "outxiaoshoudeptcx" << QStringList{"kp-code=KP-XSD", "kp-type=增值", "kind=out", "from=2024-01-01"}
            << docs << QStringList{"XSD1|72|-2", "XSD2|40|-2"};

        const QStringList receipts{"F_checkFlag", "F_code", "F_totalprice", "F_flag"};
        // The fixture's prepayments are not listed here, so only SKD1 and SKD2 remain.
        QTest::newRow("receipts-without-prepayments") << "skxiaoshoucx" << QStringList{} << receipts
                                                      << QStringList{"1|SKD1|30|1", "0|SKD2|20|1"};
        QTest::newRow("receipts-unchecked-includes-never-checked")
            << "skxiaoshoucx" << QStringList{"checked=no"} << receipts << QStringList{"0|SKD2|20|1"};
        // The account text is matched as a prefix.
        QTest::newRow("receipts-account-prefix") << "skxiaoshoucx" << QStringList{"account=工"} << receipts
                                                 << QStringList{"1|SKD1|30|1"};
    }

    void rows() { compareRows(); }

    // For a period that ends before it starts the closing is what was made up to that end, read from
    // the lines again (here the same as the opening: nothing moves in such a period).
    void ledgerOfAPeriodThatEndsBeforeItStarts()
    {
        const QStringList fields{"F_goodcode", "F_itype", "F_amount"};
        // From February to January 31: the opening is what was made before February (3), and the
        // closing is what was made up to January 31 (also 3).
        QCOMPARE(project(run(QStringLiteral("suppledetail"), {"goods-code=G2", "from=2024-02-01", "to=2024-01-31"}), fields),
                 (QStringList{"G2|-100|3", "G2|100|3", "G2|101|0"}));
        // For G1 the opening is 5 + 12 = 17, made before February, and the closing is 5, what was
        // made up to 2023-12-31. The two differ because each is read on its own.
        QCOMPARE(project(run(QStringLiteral("suppledetail"), {"goods-code=G1", "from=2024-02-01", "to=2023-12-31"}), fields),
                 (QStringList{"G1|-100|17", "G1|100|5", "G1|101|0"}));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<QString>("message");
        // A client of spaces only counts as missing for this report, which requires a client.
        QTest::newRow("required-client-blank") << "skchangedetailfx1" << QStringList{"client=  "} << "请输入客户！";
    }

    void refusals()
    {
        QFETCH(QString, report);
        QFETCH(QStringList, settings);
        QFETCH(QString, message);
        ReportRows rows;
        QString error;
        // runReport returns false and fills the error with the message the window would show.
        QVERIFY(!runReport(TestDb::db(), *findReport(report), filter(settings), &rows, &error));
        QCOMPARE(error, message);
    }

    void failedStatementReportsTheError()
    {
        // Renaming t_goods makes the report's statement fail on either engine.
        TestDb::exec(Sql("alter table t_goods rename to t_goods_gone"));
        ReportRows rows;
        QString error;
        const bool ok = runReport(TestDb::db(), *findReport(QStringLiteral("suppledetail")), {}, &rows, &error);
        // The table is renamed back before the checks, because a failing QVERIFY returns from the
        // slot and would leave later slots without t_goods.
        TestDb::exec(Sql("alter table t_goods_gone rename to t_goods"));
        QVERIFY(!ok);
        QVERIFY(!error.isEmpty());
    }

    // Every window of the catalogue: a unique key, a template shipped in Qr/, and, for those with a
    // query, designed columns that the result carries.
    void catalogue()
    {
        // The catalogue holds 17 windows. The sets below must reach the same count, so no key
        // (case ignored) or window class repeats.
        QCOMPARE(reportCatalogue().size(), 17);
        QSet<QString> keys, classes;
        // The templates must be found in the Qr folder beside the test executable.
        const QStringList shipped = QDir(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Qr")))
                                        .entryList(QDir::Files);
        for (const ReportDef& d : reportCatalogue()) {
            keys << d.layoutKey.toLower();
            classes << d.windowClass;
            QVERIFY2(!d.templates.isEmpty(), qPrintable(d.layoutKey));
            for (const QString& t : d.templates) {
                // Only the file name after the last backslash is compared, and without regard to
                // case: "\Qr\frDeptOutList.frf" is looked up as "frDeptOutList.frf".
                const QString name = t.section(u'\\', -1);
                QVERIFY2(shipped.contains(name, Qt::CaseInsensitive), qPrintable(name));
            }
            QVERIFY(!d.dateTextObject.isEmpty());
            ReportFilter base;
            // Without a client, a report with a required filter would refuse to run, as refusals
            // shows.
            if (d.hasRequired)
                base.client = QStringLiteral("甲公司"); // the one required filter there is
            QList<ReportFilter> filters{base};
            // A report that can group is also run once in each grouping, because each grouping
            // returns different columns.
            if (d.has(FilterId::Group))
                for (auto g : {ReportFilter::Group::Client, ReportFilter::Group::Salesperson, ReportFilter::Group::Depot}) {
                    ReportFilter f = base;
                    f.group = g;
                    filters << f;
                }
            for (const ReportFilter& f : filters) {
                ReportRows rows;
                QString error;
                QVERIFY2(runReport(TestDb::db(), d, f, &rows, &error), qPrintable(d.layoutKey + QStringLiteral(": ") + error));
                // Every column the report shows for this filter must be a field of the result, or
                // the grid would have nothing to bind it to.
                for (const GridColumn& c : reportColumns(d, f, BuildNumberFormats(0, 0, 0)))
                    QVERIFY2(!c.visible || rows.column(c.fieldName) >= 0,
                             qPrintable(d.layoutKey + QStringLiteral(": ") + c.fieldName));
            }
        }
        QCOMPARE(keys.size(), 17);
        QCOMPARE(classes.size(), 17);
    }

    void printTexts_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<QString>("templateName");
        QTest::addColumn<QStringList>("texts");
        // Goods mode with no dates uses the default template. The date text names both ends in
        // words, and Memo34 carries the company name passed in.
        QTest::newRow("goods-mode-open-period")
            << "xiaoshoutotal" << QStringList{} << "\\Qr\\frXiaoshouOutTotal.frf"
            << QStringList{"MemCaption=销售出货汇总", "Memo28=统计日期：自 启用系统 至 记帐最后一天", "Memo34=公司"};
        // Grouping by department switches to the "1" template and rewrites the caption, the column
        // header and the field object.
        QTest::newRow("department-mode")
            << "xiaoshoutotal" << QStringList{"group=depot", "from=2024-01-01"} << "\\Qr\\frXiaoshouOutTotal1.frf"
            << QStringList{"MemCaption=部门出货汇总", "Memo8=销售部门", "Memo4=[QryTable.\"F_depot\"]",
                           "Memo28=统计日期：自 2024-01-01 至 记帐最后一天", "Memo34=公司"};
        // The document query puts its date text in its own object, MemoDate, rather than Memo28.
        QTest::newRow("document-query-own-object")
            << "outxiaoshoudeptcx" << QStringList{"from=2024-01-01", "to=2024-02-29"} << "\\Qr\\frDeptOutList.frf"
            << QStringList{"MemoDate=统计日期：自 2024-01-01 至 2024-02-29", "Memo34=公司"};
        // The client is trimmed before it is printed.
        QTest::newRow("receivables-detail-client")
            << "skchangedetailfx1" << QStringList{"client= 甲公司 "} << "\\Qr\\frSkSuppleDetail.frf"
            << QStringList{"Memo28=统计日期：自 启用系统 至 记帐最后一天", "Memo5=购货客户：甲公司", "Memo34=公司"};
    }

    void printTexts()
    {
        QFETCH(QString, report);
        QFETCH(QStringList, settings);
        QFETCH(QString, templateName);
        QFETCH(QStringList, texts);
        const ReportDef& d = *findReport(report);
        // The template is chosen from the filter, here from the grouping.
        QCOMPARE(reportTemplate(d, filter(settings)), templateName);
        QStringList got;
        // Each print text is an object name paired with the text it gets, and is compared as
        // "name=text" in the order returned.
        for (const auto& t : reportPrintTexts(d, filter(settings), QStringLiteral("公司")))
            got << t.first + u'=' + t.second;
        QCOMPARE(got, texts);
    }

    // What the grid draws: footers, row tones and the texts that replace values.
    void displayRules()
    {
        // Two decimal places for each kind of number, so Money footers print with two places.
        const NumberFormats formats = BuildNumberFormats(2, 2, 2);

        const ReportDef& detail = *findReport(QStringLiteral("xiaoshoudetail"));
        const ReportFilter feb = filter({"from=2024-02-01", "to=2024-02-29"});
        const ReportRows d = run(QStringLiteral("xiaoshoudetail"), {"from=2024-02-01", "to=2024-02-29"});
        QStringList footer;
        for (const auto& f : reportFooter(detail, reportColumns(detail, feb, formats), d))
            footer << f.first + u'=' + (f.second.canConvert<Money>() && f.second.typeId() == qMetaTypeId<Money>()
                                            ? f.second.value<Money>().toString(2)
                                            : f.second.toString());
        // February's quantities are 4 + 1 + 0 - 3 = 2 and its amounts 24 + 7 + 9 - 15 = 25.
        QCOMPARE(footer, (QStringList{"F_client=合计", "F_Amount=2", "F_TotalPrice=25.00"}));
        QCOMPARE(rowTone(detail, d, 0), RowTone::Normal);
        // Row 3 is XTD1, the return, tinted red on the button face. The sale in row 0 stays plain.
        QCOMPARE(rowTone(detail, d, 3), RowTone::RedOnButtonFace);

        const ReportDef& ledgerDef = *findReport(QStringLiteral("suppledetail"));
        // Despite its name, this filter is February onwards for G2, the same as the run on the
        // next line.
        const ReportFilter janG1 = filter({"from=2024-02-01", "goods-code=G2"});
        const ReportRows l = run(QStringLiteral("suppledetail"), {"from=2024-02-01", "goods-code=G2"});
        // Opening, return, closing and separator.
        QCOMPARE(l.rows.size(), 4);
        // The ledger defines no footer, so none is built even though the rows hold numbers.
        QCOMPARE(reportFooter(ledgerDef, reportColumns(ledgerDef, janG1, formats), l).size(), 0);
        // One tone per ledger row in order: opening plain, return red, closing blue on the button
        // face, separator blue background.
        const QList<RowTone> tones{RowTone::Normal, RowTone::RedText, RowTone::BlueOnButtonFace, RowTone::BlueBackground};
        const QStringList kinds{"期初结存", "销售退货", "期末结存", ""};
        QStringList shownName, shownPrice;
        for (int r = 0; r < 4; ++r) {
            QCOMPARE(rowTone(ledgerDef, l, r), tones[r]);
            QString t;
            // F_itype always gets a replacement text in the ledger; the separator's text is empty.
            QVERIFY(specialCellText(ledgerDef, l, r, QStringLiteral("F_itype"), &t));
            QCOMPARE(t, kinds[r]);
            for (const GridColumn& c : reportColumns(ledgerDef, janG1, formats)) {
                if (c.fieldName == QLatin1String("F_goodcode"))
                    shownName << reportCellText(ledgerDef, l, r, c);
                if (c.fieldName == QLatin1String("F_price"))
                    shownPrice << reportCellText(ledgerDef, l, r, c);
            }
        }
        // The separator shows no goods code, and only the movement row shows a price, with the
        // currency sign and two places.
        QCOMPARE(shownName, (QStringList{"G2", "G2", "G2", ""}));
        QCOMPARE(shownPrice, (QStringList{"", "￥5.00", "", ""}));

        const ReportDef& docs = *findReport(QStringLiteral("outxiaoshoudeptcx"));
        const ReportRows q = run(QStringLiteral("outxiaoshoudeptcx"), {});
        QCOMPARE(rowTone(docs, q, 0), RowTone::Normal);
        // Rows alternate: even-indexed rows are plain and odd-indexed rows are striped.
        QCOMPARE(rowTone(docs, q, 1), RowTone::Stripe);
        QString t;
        // XSD2 was never invoiced. Its 1900-08-14 invoice date is replaced with empty text.
        QVERIFY(specialCellText(docs, q, 1, QStringLiteral("F_KPdate"), &t)); // 1900-08-14 blank
        QCOMPARE(t, QString());
        // XSD1 has a real invoice date, so no replacement applies and the grid shows the value
        // itself.
        QVERIFY(!specialCellText(docs, q, 0, QStringLiteral("F_KPdate"), &t));
        QVERIFY(specialCellText(docs, q, 3, QStringLiteral("F_flag"), &t));
        // XTD1's flag 2 reads as a sales return.
        QCOMPARE(t, QStringLiteral("销售退货"));
    }
};

TARVO_DB_TEST_MAIN(TestReportQueries)
#include "tst_reportqueries.moc"
