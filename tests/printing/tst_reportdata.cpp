// Report data from the database: a query's rows as a data set, on both engines.

#include "Builders.h"
#include "Report.h"
#include "TestDb.h"

#include <QtTest>

class TestReportData : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void queryRowsPrintAsStored();
    void failedQueryIsReported();
};

void TestReportData::initTestCase()
{
    // TestDb::fresh() runs before the inserts. The header total 1234568.19 is the sum of the three
    // line totals (0.1 + 0.2 + 1234567.89), so the summary band in queryRowsPrintAsStored can be
    // checked against a stored figure.
    TestDb::fresh();
    Build::DocHeader(DocKind::SalesOut, "XSD20240315001")
        .operFlag(1)
        .made(QDate(2024, 3, 15))
        .client(QStringLiteral("上海华联商厦有限公司"))
        .total(Money::fromString("1234568.19"))
        .insert();
    // Each line's total is kept as decimal text and parsed by Money::fromString, so it is not
    // built from a double. The amounts are plain doubles whose sum is expected to print as exactly
    // 3.3.
    const struct
    {
        const char* goods;
        double amount;
        const char* total;
    } lines[] = {{"钢笔", 0.1, "0.1"}, {"墨水", 0.2, "0.2"}, {"复印纸 A4", 3, "1234567.89"}};
    for (const auto& l : lines)
        Build::DocLine(DocKind::SalesOut, "XSD20240315001")
            .set("F_GoodName", QString::fromUtf8(l.goods))
            .amount(l.amount)
            .total(Money::fromString(QString::fromLatin1(l.total)))
            .insert();
}

void TestReportData::queryRowsPrintAsStored()
{
    // Set only when DataSetFromSql fails. QVERIFY2 then prints it as the failure message.
    QString error;
    // PostgreSQL gives the columns in small letters; templates name them as the program spells them.
    auto lines = DataSetFromSql(TestDb::db(),
                                Sql("SELECT d.F_GoodName, d.F_Amount, d.F_TotalPrice, m.F_MakeDate, m.F_Client "
                                    "FROM depotD d JOIN depotM m ON d.F_Code = m.F_Code WHERE m.F_Code = ? ORDER BY d.F_ID",
                                    {"XSD20240315001"}),
                                &error);
    QVERIFY2(lines, qPrintable(error));
    // The three lines inserted in initTestCase, returned in F_ID order.
    QCOMPARE(lines->rowCount(), 3);

    auto t = std::make_shared<ReportTemplate>();
    ReportBand title;
    title.type = BandType::ReportTitle;
    ReportObject head;
    // Evaluated once in the title band against the data set's current row. The date prints in the
    // yyyy-MM-dd form, as 2024-03-15.
    head.text = QStringLiteral("[QryTable.\"F_Client\"] [QryTable.\"F_MakeDate\"]");
    title.objects << head;
    ReportBand row;
    row.type = BandType::MasterData;
    ReportObject cell;
    cell.text = QStringLiteral("[QryTable.\"F_GoodName\"]=[QryTable.\"F_TotalPrice\"]");
    row.objects << cell;
    ReportBand summary;
    summary.type = BandType::ReportSummary;
    ReportObject sum;
    // Sums 0.1 + 0.2 + 1234567.89 = 1234568.19 and 0.1 + 0.2 + 3 = 3.3. Both must print with no
    // binary-fraction remainder, such as 0.30000000000000004 for the first two amounts.
    sum.text = QStringLiteral("[SUM([QryTable.\"F_TotalPrice\"])] [SUM([QryTable.\"F_Amount\"])]");
    summary.objects << sum;
    t->bands << title << row << summary;

    Report r;
    r.setTemplate(t);
    // Binds the query result as data set 1, under the name QryTable that the band texts use.
    r.bind(1, lines, QStringLiteral("QryTable"));
    const RenderedReport out = r.prepare();
    // Any warning, such as a field the template names but the query lacks, fails the test with all
    // warnings joined one per line.
    QVERIFY2(out.warnings.isEmpty(), qPrintable(out.warnings.join(u'\n')));
    // One text per printed band in order: the title, the three rows in F_ID order, then the
    // summary.
    QCOMPARE(out.texts(0), (QStringList{QStringLiteral("上海华联商厦有限公司 2024-03-15"), QStringLiteral("钢笔=0.1"),
                                        QStringLiteral("墨水=0.2"), QStringLiteral("复印纸 A4=1234567.89"),
                                        QStringLiteral("1234568.19 3.3")}));
}

void TestReportData::failedQueryIsReported()
{
    QString error;
    // F_Nothing is not a column, so the query fails. The call must return a null data set and fill
    // error instead of returning an empty set.
    QVERIFY(!DataSetFromSql(TestDb::db(), Sql("SELECT F_Nothing FROM depotD"), &error));
    QVERIFY(!error.isEmpty());
}

TARVO_DB_TEST_MAIN(TestReportData)
#include "tst_reportdata.moc"
