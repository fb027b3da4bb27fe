// The balances the receipt picker offers: one row per sales out of the client with what is still
// to be received, and a receipt line taking it.

#include "AppState.h"
#include "Builders.h"
#include "DataDm.h"
#include "Database.h"
#include "DocumentStore.h"
#include "ReceiptBalances.h"
#include "ReportQueries.h"
#include "TestDb.h"

#include <QtTest>

Q_DECLARE_METATYPE(ReceiptBalanceFilter)

namespace {

const QDate kToday(2026, 3, 9);

// Writes sales outs and returns as "code|client|total" and receipt lines as "SKDn|sales code|amount"
// (the receipt header is written once, unchecked).
void writeDocuments(const QStringList& lines)
{
    QSet<QString> receipts;
    for (const QString& line : lines) {
        const QStringList f = line.split(u'|');
        const QString code = f.value(0);
        const DocumentKind* kind = documentKindOfCode(code);
        QVERIFY2(kind, qPrintable(line));
        const Money amount = Money::fromString(f.value(2));
        if (kind->kind != DocKind::Receipt) {
            Build::DocHeader(kind->kind, code).kindOperFlag().client(f.value(1)).made(kToday).dated(kToday).total(amount).insert();
            continue;
        }
        if (!receipts.contains(code)) {
            receipts.insert(code);
            Build::DocHeader(DocKind::Receipt, code).kindOperFlag().client(QStringLiteral("ABC")).made(kToday).dated(kToday).insert();
        }
        Build::DocLine(DocKind::Receipt, code).saleCode(f.value(1)).total(amount).insert();
    }
}

ReceiptBalanceFilter client(const QString& text, const QStringList& taken = {})
{
    ReceiptBalanceFilter f;
    f.client = text;
    f.taken = taken;
    return f;
}

} // namespace

class TestReceiptBalances : public QObject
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

    void balances_data();
    void balances();
    void savedReceiptLineCountsAsReceived();
    void unreadableAmountFailsTheRead();
};

void TestReceiptBalances::balances_data()
{
    QTest::addColumn<QStringList>("documents");
    QTest::addColumn<ReceiptBalanceFilter>("filter");
    QTest::addColumn<QStringList>("expected"); // code|amount|received|balance

    QTest::newRow("earlier-receipt-leaves-balance")
        << QStringList{"XSD1|ABC|1000", "SKD1|XSD1|400"} << client("ABC") << QStringList{"XSD1|1000.00|400.00|600.00"};
    QTest::newRow("paid-in-full-not-offered")
        << QStringList{"XSD1|ABC|1000", "SKD1|XSD1|300", "SKD2|XSD1|700", "XSD2|ABC|5"} << client("ABC")
        << QStringList{"XSD2|5.00|0.00|5.00"};
    // Stored as floating point, 0.1 + 0.2 is not 0.3: compared at four decimals it is.
    QTest::newRow("paid-in-parts-with-binary-noise")
        << QStringList{"XSD1|ABC|0.3", "SKD1|XSD1|0.1", "SKD2|XSD1|0.2"} << client("ABC") << QStringList{};
    QTest::newRow("overpaid-negative-balance")
        << QStringList{"XSD1|ABC|100", "SKD1|XSD1|150"} << client("ABC") << QStringList{"XSD1|100.00|150.00|-50.00"};
    // The receipt's own client, letter case aside: ABC's receipt never settles ABCD's sale.
    QTest::newRow("client-leaves-longer-name")
        << QStringList{"XSD1|ABCD|10", "XSD2|XABC|20", "XSD3|abc|30"} << client(" ABC")
        << QStringList{"XSD3|30.00|0.00|30.00"};
    QTest::newRow("underscore-is-literal")
        << QStringList{"XSD1|AB_|10", "XSD2|ABC|20"} << client("AB_") << QStringList{"XSD1|10.00|0.00|10.00"};
    QTest::newRow("returns-never-offered")
        << QStringList{"XSD1|ABC|10", "XTD1|ABC|4"} << client("ABC") << QStringList{"XSD1|10.00|0.00|10.00"};
    QTest::newRow("lines-of-the-receipt-left-out")
        << QStringList{"XSD1|ABC|10", "XSD2|ABC|20"} << client("ABC", {"xsd1 "}) << QStringList{"XSD2|20.00|0.00|20.00"};
    {
        ReceiptBalanceFilter f = client("ABC");
        f.saleCode = QStringLiteral("XSD2");
        QTest::newRow("sales-code-prefix")
            << QStringList{"XSD1|ABC|10", "XSD20|ABC|20", "XSD21|ABC|30"} << f
            << QStringList{"XSD20|20.00|0.00|20.00", "XSD21|30.00|0.00|30.00"};
    }
}

void TestReceiptBalances::balances()
{
    QFETCH(QStringList, documents);
    QFETCH(ReceiptBalanceFilter, filter);
    QFETCH(QStringList, expected);
    writeDocuments(documents);
    ReceiptBalances b(TestDb::db());
    bool ok = false;
    QStringList got;
    for (const ReceiptBalance& r : b.rows(filter, &ok))
        got << QStringList{r.code, r.amount.toString(), r.received.toString(), r.balance.toString()}.join(u'|');
    QVERIFY2(ok, qPrintable(b.lastError()));
    QCOMPARE(got, expected);
    // The statement built without the connection's dialect finds the same rows.
    const ReportStatement st = ReceiptBalances::statement(filter);
    ReportRows plain;
    QString error;
    QVERIFY2(runRows(TestDb::db(), st.sql, st.fields, &plain, &error), qPrintable(error));
    QCOMPARE(plain.rows.size(), expected.size());
}

void TestReceiptBalances::savedReceiptLineCountsAsReceived()
{
    // A receipt takes the whole balance of one sales out, is saved and lowered to 600: reopened for
    // the same receipt the picker leaves that sales out out, and 查询 shows what is still owed.
    writeDocuments({"XSD1|ABC|1000", "XSD2|ABC|50"});
    ReceiptBalances b(TestDb::db());
    const QList<ReceiptBalance> open = b.rows(client("ABC"));
    QCOMPARE(open.size(), 2);
    Document receipt;
    receipt.header.client = QStringLiteral("ABC");
    receipt.header.account = QStringLiteral("工行");
    receipt.lines << open[0].toReceiptLine();
    QCOMPARE(receipt.lines[0].cgdCode, QStringLiteral("XSD1"));
    QCOMPARE(receipt.lines[0].total, Money::fromString("1000"));
    receipt.lines[0].total = Money::fromString("600");
    DocumentStore store(TestDb::db(), documentKind(DocKind::Receipt));
    Build::ClientOf(receipt.header.client);
    const DocResult saved = store.save(receipt, Build::Administrator());
    QVERIFY2(saved.ok, qPrintable(saved.message + saved.detail));

    const std::optional<Document> reopened = store.load(saved.code);
    QVERIFY(reopened);
    QList<ReceiptBalance> offered = b.rows(client("ABC", ReceiptBalances::takenCodes(reopened->lines)));
    QCOMPARE(offered.size(), 1);
    QCOMPARE(offered[0].code, QStringLiteral("XSD2"));
    offered = b.rows(client("ABC"));
    QCOMPARE(offered.size(), 2);
    QCOMPARE(offered[0].received, Money::fromString("600"));
    QCOMPARE(offered[0].balance, Money::fromString("400"));
}

void TestReceiptBalances::unreadableAmountFailsTheRead()
{
    // An amount written by another program beyond what the program's money holds: the picker is
    // told the balances could not be read rather than offered a wrong one.
    writeDocuments({"XSD1|ABC|10", "XSD2|ABC|20"});
    TestDb::exec(Sql("update depotM set F_TotalPrice = 999999999999999 where F_Code = 'XSD2'"));
    ReceiptBalances b(TestDb::db());
    bool ok = true;
    QVERIFY(b.rows(client("ABC"), &ok).isEmpty());
    QVERIFY(!ok);
    QVERIFY2(b.lastError().contains(QStringLiteral("F_TotalPrice")), qPrintable(b.lastError()));
}

TARVO_DB_TEST_MAIN(TestReceiptBalances)
#include "tst_receiptbalances.moc"
