// The prepayment window's list: prepayments and receipts of a period, by the five search kinds.

#include "Builders.h"
#include "DataDm.h"
#include "Database.h"
#include "Prepayments.h"
#include "TestDb.h"

#include <QSqlQuery>
#include <QtTest>

// Declared so that QTest::addColumn and QFETCH can carry a PrepaymentListFilter.
Q_DECLARE_METATYPE(PrepaymentListFilter)

namespace {

// Only the search kind and value are set; the dates keep their defaults, so no period is applied.
PrepaymentListFilter search(PrepaymentSearch kind, const QString& value)
{
    PrepaymentListFilter f;
    f.search = kind;
    f.value = value;
    return f;
}

} // namespace

class TestPrepayments : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestDb::fresh(); }
    void init();
    void list_data();
    void list();
    void searchChoices();
};

void TestPrepayments::init()
{
    // Each test starts from these five rows alone.
    TestDb::resetData();
    // Code, flag, date, client, bill number, pay mode, account.
    const QList<QStringList> rows = {
        {"YFD20260301001", "8", "2026-03-01", "甲公司", "B-1", "现金", "工行"},
        {"YFD20260305001", "8", "2026-03-05", "乙公司", "B-10", "转账", "农行"},
        {"SKD20260302001", "1", "2026-03-02", "甲公司分部", "", "现金", "工行"},
        {"XSD20260302001", "-2", "2026-03-02", "甲公司", "", "", ""},
        {"YFD20260101001", "8", "2026-01-01", "丙%公司", "B_1", "现金", "工行"},
    };
    for (const QStringList& r : rows)
        // The flag as the row gives it: a sales out's in the cash table is a stray row no list shows.
        Build::DocHeader(DocKind::Prepayment, r[0])
            .set("F_Flag", r[1].toInt())
            .operFlag(1)
            .made(r[2])
            .dated(r[2])
            .client(r[3])
            .oldCode(r[4])
            .set("F_PayMode", r[5])
            .set("F_Account", r[6])
            .total(10)
            .insert();
}

void TestPrepayments::list_data()
{
    QTest::addColumn<PrepaymentListFilter>("filter");
    QTest::addColumn<QStringList>("codes");

    // A default filter lists every date; each expected list is in code order, and the XSD row
    // never appears.
    QTest::newRow("all-dates-prepayments-and-receipts")
        << PrepaymentListFilter() << QStringList{"SKD20260302001", "YFD20260101001", "YFD20260301001", "YFD20260305001"};
    PrepaymentListFilter march;
    march.from = QDate(2026, 3, 1);
    march.to = QDate(2026, 3, 2);
    // Both ends are inclusive: the rows of 3/1 and 3/2 are listed, and 3/5 and January are not.
    QTest::newRow("period-both-ends-inclusive") << march << QStringList{"SKD20260302001", "YFD20260301001"};
    // The leading space is trimmed, and the code is then matched as a prefix.
    QTest::newRow("code-prefix") << search(PrepaymentSearch::Code, " YFD202603") << QStringList{"YFD20260301001", "YFD20260305001"};
    QTest::newRow("client-contained") << search(PrepaymentSearch::Client, "公司分")
                                      << QStringList{"SKD20260302001"};
    // The % is matched as a literal character, so only 丙%公司 is listed.
    QTest::newRow("client-percent-literal") << search(PrepaymentSearch::Client, "%") << QStringList{"YFD20260101001"};
    // The bill number must match whole, so B-10 is left out.
    QTest::newRow("bill-number-whole") << search(PrepaymentSearch::BillNumber, "B-1") << QStringList{"YFD20260301001"};
    // _ is no wildcard either, so B-1 does not match B_1.
    QTest::newRow("bill-number-no-wildcard") << search(PrepaymentSearch::BillNumber, "B_1") << QStringList{"YFD20260101001"};
    QTest::newRow("pay-mode") << search(PrepaymentSearch::PayMode, "转账") << QStringList{"YFD20260305001"};
    QTest::newRow("account") << search(PrepaymentSearch::Account, "工行")
                             << QStringList{"SKD20260302001", "YFD20260101001", "YFD20260301001"};
    // A value of only spaces adds no condition, so all four rows are listed.
    QTest::newRow("blank-value-adds-nothing") << search(PrepaymentSearch::Account, " ")
                                              << QStringList{"SKD20260302001", "YFD20260101001", "YFD20260301001",
                                                             "YFD20260305001"};
}

void TestPrepayments::list()
{
    QFETCH(PrepaymentListFilter, filter);
    QFETCH(QStringList, codes);
    QSqlQuery q;
    // On failure the database's last error is printed with the check.
    QVERIFY2(TestDb::db().query(PrepaymentList::query(filter), q), qPrintable(TestDb::db().lastError()));
    QStringList got;
    while (q.next()) {
        got << q.value(QStringLiteral("F_Code")).toString();
        // For each row, isReceipt on its flag must agree with the SKD code prefix: flag 1 is a
        // receipt and flag 8 is not.
        QCOMPARE(PrepaymentList::isReceipt(q.value(QStringLiteral("F_Flag")).toInt()), got.last().startsWith("SKD"));
    }
    QCOMPARE(got, codes);
}

void TestPrepayments::searchChoices()
{
    // Beside the starter lists: a name twice, and an account that is no pay mode.
    TestDb::exec(Sql("insert into t_code(F_Type, F_Name) values ('paymode', '测试方式'), ('paymode', '测试方式'), "
                     "('account', '测试帐户')"));
    QSqlQuery q;
    QVERIFY(TestDb::db().query(PrepaymentList::choicesQuery(PrepaymentSearch::PayMode), q));
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    // The name inserted twice is listed once, and the account entry is not among the pay modes.
    QCOMPARE(names.count(QStringLiteral("测试方式")), 1);
    QVERIFY(!names.contains(QStringLiteral("测试帐户")));
    // Client search has no choice list; its query is empty.
    QVERIFY(PrepaymentList::choicesQuery(PrepaymentSearch::Client).isEmpty());
}

TARVO_DB_TEST_MAIN(TestPrepayments)
#include "tst_prepayments.moc"
