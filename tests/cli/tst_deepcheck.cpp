// tarvo-cli check --deep: the documents as stored hold together. A demo database passes; plain SQL,
// as another client could write it, breaks one rule per case and the check names the table and the
// document and fails.

#include "CliRun.h"
#include "DemoData.h"
#include "TestDb.h"

#include <QtTest>

// init builds a fresh demo database before every case, so each broken rule is the only fault the
// deep check can find.
class TestDeepCheck : public QObject
{
    Q_OBJECT

    QString m_ini;

private slots:
    void init();
    void demoDatabasePasses();
    void brokenRuleIsNamed_data();
    void brokenRuleIsNamed();
};

// Generates 300 documents ending on 2024-06-30, then writes the config the CLI runs with. A
// generation error fails the case with its message.
void TestDeepCheck::init()
{
    TestDb::fresh();
    DemoOptions o;
    o.documents = 300;
    o.endDate = QDate(2024, 6, 30);
    QString error;
    QVERIFY2(generateDemoData(TestDb::db(), o, nullptr, &error), qPrintable(error));
    m_ini = writeTestConfig();
}

void TestDeepCheck::demoDatabasePasses()
{
    // Something to compare: every rule has rows to read.
    for (const char* table : {"ddDepotD", "depotD", "cashPayD"})
        QVERIFY2(TestDb::scalar(Sql(QStringLiteral("select count(*) from ") + QLatin1String(table))).toInt() > 0, table);
    // The demo data must pass the deep check, exit 0 and report documents: ok.
    const CliRun r = runCli(m_ini, {QStringLiteral("check"), QStringLiteral("--deep")});
    QVERIFY2(r.exit == 0, qPrintable(r.out + r.err));
    QVERIFY2(r.out.contains(QStringLiteral("documents: ok")), qPrintable(r.out));
    // Without --deep the documents are not read against each other.
    const CliRun plain = runCli(m_ini, {QStringLiteral("check")});
    QVERIFY2(plain.exit == 0, qPrintable(plain.out + plain.err));
    QVERIFY2(!plain.out.contains(QStringLiteral("documents:")), qPrintable(plain.out));
}

void TestDeepCheck::brokenRuleIsNamed_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QString>("expected");  // the start of the line naming the fault
    QTest::addColumn<QString>("codeQuery"); // the code the line must name; empty: none

    // Used both as a subquery and, stripped of its parentheses by mid(1).chopped(1), as the code
    // query. "(select …)" becomes "select min(F_Code) from depotM where F_Flag = -2".
    const QString firstSale = QStringLiteral("(select min(F_Code) from depotM where F_Flag = -2)");
    const QString firstReceiptLine = QStringLiteral("(select min(F_ID) from cashPayD)");
    // The code is known in advance, so it sits in the expected text itself and the code query
    // stays empty.
    QTest::newRow("line-without-header")
        << QStringList{QStringLiteral("insert into depotD (F_Code, F_GoodCode, F_Amount, F_Price, F_TotalPrice) "
                                      "values ('XSD-19990101-001', 'G-none', 1, 10, 10)")}
        << QStringLiteral("lines depotD XSD-19990101-001") << QString();
    QTest::newRow("receipt-line-under-a-prepayment")
        << QStringList{QStringLiteral("insert into cashPayD (F_Code, F_CGDCode, F_TotalPrice) select min(F_Code), "
                                      "'XSD-19990101-001', 5 from cashPayM where F_Flag = 8")}
        << QStringLiteral("lines cashPayD ")
        << QStringLiteral("select min(F_Code) from cashPayM where F_Flag = 8");
    // The unique index on the code is dropped first; otherwise the second copy of the first sale
    // could not be inserted.
    QTest::newRow("code-held-twice")
        << QStringList{QStringLiteral("drop index ux_depotM_code"),
                       QStringLiteral("insert into depotM (F_Code, F_Flag, F_OperFlag, F_Client, F_MakeDate, F_date, F_TotalPrice) "
                                      "select F_Code, F_Flag, F_OperFlag, F_Client, F_MakeDate, F_date, F_TotalPrice "
                                      "from depotM where F_Code = ") + firstSale}
        << QStringLiteral("codes depotM ") << firstSale.mid(1).chopped(1);
    QTest::newRow("receipt-line-names-another-clients-sale")
        << QStringList{QStringLiteral("update cashPayD set F_CGDCode = (select min(s.F_Code) from depotM s, cashPayM m "
                                      "where s.F_Flag = -2 and m.F_Code = cashPayD.F_Code and s.F_Client <> m.F_Client) "
                                      "where F_ID = ") + firstReceiptLine}
        << QStringLiteral("names cashPayD ")
        << QStringLiteral("select F_Code from cashPayD where F_ID = ") + firstReceiptLine;
    QTest::newRow("receipt-line-names-no-sale")
        << QStringList{QStringLiteral("update cashPayD set F_CGDCode = 'XSD-19990101-009' where F_ID = ") + firstReceiptLine}
        << QStringLiteral("names cashPayD ")
        << QStringLiteral("select F_Code from cashPayD where F_ID = ") + firstReceiptLine;
    QTest::newRow("receipt-line-names-a-return")
        << QStringList{QStringLiteral("update depotM set F_Flag = 2 where F_Code = (select F_CGDCode from cashPayD "
                                      "where F_ID = ") + firstReceiptLine + QStringLiteral(")")}
        << QStringLiteral("names cashPayD ")
        << QStringLiteral("select F_Code from cashPayD where F_ID = ") + firstReceiptLine;
    // Even a 0.0001 difference between the header total and its lines must be reported.
    QTest::newRow("sales-total-not-its-lines")
        << QStringList{QStringLiteral("update depotM set F_TotalPrice = F_TotalPrice + 0.0001 where F_Code = ") + firstSale}
        << QStringLiteral("total depotM ") << firstSale.mid(1).chopped(1);
    QTest::newRow("order-line-changed-under-its-total")
        << QStringList{QStringLiteral("update ddDepotD set F_TotalPrice = F_TotalPrice + 7 where F_ID = (select min(F_ID) from ddDepotD)")}
        << QStringLiteral("total ddDepotM ")
        << QStringLiteral("select F_Code from ddDepotD where F_ID = (select min(F_ID) from ddDepotD)");
    // Deleting every line of one receipt leaves its header total standing. The code query finds
    // such a receipt, one with a non-zero total and no lines.
    QTest::newRow("receipt-lines-gone-total-kept")
        << QStringList{QStringLiteral("delete from cashPayD where F_Code = (select F_Code from cashPayD where F_ID = ") +
                       firstReceiptLine + QStringLiteral(")")}
        << QStringLiteral("total cashPayM ")
        << QStringLiteral("select min(m.F_Code) from cashPayM m where m.F_Flag = 1 and m.F_TotalPrice <> 0 and "
                          "not exists (select 1 from cashPayD d where d.F_Code = m.F_Code)");
    QTest::newRow("month-totals-altered")
        << QStringList{QStringLiteral("update salesGoodsMonth set F_Amount = F_Amount + 10000")}
        << QStringLiteral("sales totals ") << QString();
    // A price past the money range is reported by table, with no document code.
    QTest::newRow("money-out-of-range")
        << QStringList{QStringLiteral("update depotD set F_Price = 100000000000000 where F_ID = (select min(F_ID) from depotD)")}
        << QStringLiteral("value: 表 depotD") << QString();
}

void TestDeepCheck::brokenRuleIsNamed()
{
    QFETCH(QStringList, statements);
    QFETCH(QString, expected);
    QFETCH(QString, codeQuery);
    // Statements run in order, so an index dropped in one statement lets the next one insert.
    for (const QString& s : std::as_const(statements))
        TestDb::exec(Sql(s));
    // The named code is read only after the statements have run. It is then appended to the
    // prefix, e.g. "total depotM " followed by that code.
    if (!codeQuery.isEmpty()) {
        const QString code = TestDb::scalar(Sql(codeQuery)).toString();
        QVERIFY2(!code.isEmpty(), qPrintable(codeQuery));
        expected += code;
    }
    const CliRun r = runCli(m_ini, {QStringLiteral("check"), QStringLiteral("--deep")});
    // Any broken rule must fail the check with exit 1 and the summary on stderr.
    QCOMPARE(r.exit, 1);
    QVERIFY2(r.out.contains(expected), qPrintable(expected + QStringLiteral("\n---\n") + r.out));
    QVERIFY2(r.err.contains(QStringLiteral("数据库检查发现")), qPrintable(r.err));
}

TARVO_DB_TEST_MAIN(TestDeepCheck)
#include "tst_deepcheck.moc"
