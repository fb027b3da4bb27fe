// Ordered, delivered, returned and outstanding quantities per order line, as the order picker and
// the order-execution reports ask for them, the order line taken into a sales out, and the sales
// out 销售出库 begins from what is still outstanding on an order.

#include "AppState.h"
#include "Builders.h"
#include "DataDm.h"
#include "Database.h"
#include "DocumentStore.h"
#include "OrderQuantities.h"
#include "ReportQueries.h"
#include "TestDb.h"

#include <QtTest>

Q_DECLARE_METATYPE(OrderQuantityFilter)

namespace {

const QDate kToday(2026, 3, 9);

// Writes documents given as "code|client|goods|amount|price|rate|order code|date" lines: the code's
// prefix says the kind, the first line of a code makes its header (client, date), rate and date
// may be left empty (factor 1, today).
void writeDocuments(const QStringList& lines)
{
    QSet<QString> headers;
    for (const QString& line : lines) {
        const QStringList f = line.split(u'|');
        const QString code = f.value(0);
        const DocumentKind* kind = documentKindOfCode(code);
        QVERIFY2(kind, qPrintable(line));
        const QDate day = f.value(7).isEmpty() ? kToday : QDate::fromString(f.value(7), Qt::ISODate);
        if (!headers.contains(code)) {
            headers.insert(code);
            Build::DocHeader(kind->kind, code).kindOperFlag().client(f.value(1)).made(day).dated(day).insert();
        }
        const double amount = f.value(3).toDouble();
        const Money price = Money::fromString(f.value(4));
        const double rate = f.value(5).isEmpty() ? 1.0 : f.value(5).toDouble();
        Build::DocLine l(kind->kind, code);
        l.goods(f.value(2), QStringLiteral("货品") + f.value(2).toUpper())
            .category(QStringLiteral("\\\\食品"))
            .unit(QStringLiteral("个"))
            .amount(amount)
            .price(price)
            .rate(rate)
            .total(LineAmount(amount, price, rate));
        if (kind->linesCarryOrderCode)
            l.orderCode(f.value(6));
        l.insert();
    }
}

// A row as "order|goods|rate|price|ordered|delivered|returned|outstanding".
QString rowText(const OrderLineQuantity& r)
{
    return QStringList{r.orderCode, r.goodCode, QString::number(r.rate), r.price.toString(2),
                       QString::number(r.ordered), QString::number(r.delivered), QString::number(r.returned),
                       QString::number(r.outstanding)}
        .join(u'|');
}

OrderQuantityFilter picker(const QString& client, int outstanding = OutstandingAny)
{
    OrderQuantityFilter f;
    f.client = client;
    f.outstanding = outstanding;
    return f;
}

OrderQuantityFilter execution(const QString& client = QString())
{
    OrderQuantityFilter f;
    f.client = client;
    f.groupByPrice = true;
    return f;
}

// The sales out 销售出库 begins, as "goods|quantity|price|amount|order code" lines, or the notice.
QStringList draftText(const SalesOutDraft& d)
{
    if (!d.sale)
        return {d.message};
    QStringList out;
    for (const DocumentLine& l : d.sale->lines)
        out << QStringList{l.goodCode, QString::number(l.amount), l.price.toString(2), l.total.toString(2), l.jhCode}
                   .join(u'|');
    return out;
}

} // namespace

class TestOrderQuantities : public QObject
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

    void quantities_data();
    void quantities();
    void orderHeaderColumns();
    void unreadablePriceFailsTheRead();
    void takenLineCompletesTheOrder();
    void salesOutFromOrder_data();
    void salesOutFromOrder();
};

void TestOrderQuantities::quantities_data()
{
    QTest::addColumn<QStringList>("documents");
    QTest::addColumn<OrderQuantityFilter>("filter");
    QTest::addColumn<QStringList>("expected");

    const QStringList delivered = {"XDD1|ABC|G1|100|5||", "XSD1|ABC|G1|30|5||XDD1", "XSD2|ABC|G1|50|5||XDD1",
                                   "XTD1|ABC|G1|10|5||XDD1"};
    QTest::newRow("return-reopens-order-quantity")
        << delivered << picker("ABC") << QStringList{"XDD1|G1|1|5.00|100|80|10|30"};
    QTest::newRow("completed-line-not-positive")
        << QStringList{"XDD1|ABC|G1|0.3|5||", "XSD1|ABC|G1|0.1|5||XDD1", "XSD2|ABC|G1|0.2|5||XDD1"}
        << picker("ABC", OutstandingPositive | OutstandingNegative) << QStringList{};
    QTest::newRow("completed-line-is-zero")
        << QStringList{"XDD1|ABC|G1|0.3|5||", "XSD1|ABC|G1|0.1|5||XDD1", "XSD2|ABC|G1|0.2|5||XDD1"}
        << picker("ABC", OutstandingZero) << QStringList{"XDD1|G1|1|5.00|0.3|0.3|0|0"};
    const QStringList over = {"XDD1|ABC|G1|10|5||", "XSD1|ABC|G1|12|5||XDD1"};
    QTest::newRow("over-delivery-not-positive") << over << picker("ABC", OutstandingPositive) << QStringList{};
    QTest::newRow("over-delivery-negative")
        << over << picker("ABC", OutstandingNegative) << QStringList{"XDD1|G1|1|5.00|10|12|0|-2"};
    QTest::newRow("no-sign-ticked-lists-nothing") << over << picker("ABC", 0) << QStringList{};
    QTest::newRow("two-orders-two-rows")
        << QStringList{"XDD1|ABC|G1|10|5||", "XDD2|ABC|G1|20|6||", "XSD1|ABC|G1|4|5||XDD2"} << picker("ABC")
        << QStringList{"XDD1|G1|1|5.00|10|0|0|10", "XDD2|G1|1|6.00|20|4|0|16"};
    QTest::newRow("other-factor-own-row")
        << QStringList{"XDD1|ABC|G1|10|5||", "XSD1|ABC|G1|4|5|0.9|XDD1"} << picker("ABC")
        << QStringList{"XDD1|G1|0.9|5.00|0|4|0|-4", "XDD1|G1|1|5.00|10|0|0|10"};
    // The sales out's own client, letter case aside: never a client whose name begins alike.
    QTest::newRow("picker-client-leaves-longer-name")
        << QStringList{"XDD1|ABCD|G1|10|5||", "XDD2|abc|G1|10|5||", "XDD3|XABC|G1|10|5||"} << picker("ABC")
        << QStringList{"XDD2|G1|1|5.00|10|0|0|10"};
    QTest::newRow("picker-client-percent-is-literal")
        << QStringList{"XDD1|50%|G1|10|5||", "XDD2|500|G1|10|5||"} << picker("50%")
        << QStringList{"XDD1|G1|1|5.00|10|0|0|10"};
    QTest::newRow("client-exact-leaves-longer-name")
        << QStringList{"XDD1|ABCD|G1|10|5||", "XDD2|ABC|G1|10|5||"} << execution("ABC")
        << QStringList{"XDD2|G1|1|5.00|10|0|0|10"};
    // The picker asks about the client's own documents: a sale to another client against the order
    // is no delivery of this client's.
    QTest::newRow("delivery-counts-by-its-own-client")
        << QStringList{"XDD1|ABC|G1|10|5||", "XSD1|OTHER|G1|4|5||XDD1"} << picker("ABC")
        << QStringList{"XDD1|G1|1|5.00|10|0|0|10"};
    // One goods line whatever the letter case it was typed in (a row shows one spelling).
    QTest::newRow("letter-case-one-line")
        << QStringList{"XDD1|ABC|G1|10|5||", "XSD1|abc|g1|4|5||xdd1"} << picker("ABC")
        << QStringList{"XDD1|G1|1|5.00|10|4|0|6"};
    QTest::newRow("free-lines-ignored")
        << QStringList{"XDD1|ABC|G1|10|5||", "XSD1|ABC|G1|4|5||"} << picker("ABC")
        << QStringList{"XDD1|G1|1|5.00|10|0|0|10"};
    const QStringList otherPrice = {"XDD1|ABC|G1|10|5||", "XDD1|ABC|G1|2|7||", "XSD1|ABC|G1|4|6||XDD1"};
    QTest::newRow("picker-groups-without-price")
        << otherPrice << picker("ABC") << QStringList{"XDD1|G1|1|5.00|12|4|0|8"};
    QTest::newRow("execution-groups-by-price")
        << otherPrice << execution("ABC")
        << QStringList{"XDD1|G1|1|5.00|10|0|0|10", "XDD1|G1|1|6.00|0|4|0|-4", "XDD1|G1|1|7.00|2|0|0|2"};
    {
        OrderQuantityFilter f = picker("ABC");
        f.taken = {{"xdd1", "g1"}};
        QTest::newRow("taken-lines-left-out")
            << QStringList{"XDD1|ABC|G1|10|5||", "XDD1|ABC|G2|10|5||", "XDD2|ABC|G1|10|5||"} << f
            << QStringList{"XDD1|G2|1|5.00|10|0|0|10", "XDD2|G1|1|5.00|10|0|0|10"};
    }
    {
        OrderQuantityFilter f = execution();
        f.orderCode = QStringLiteral("D2");
        QTest::newRow("order-code-contains-on-every-source")
            << QStringList{"XDD1|ABC|G1|10|5||", "XDD2|ABC|G1|10|5||", "XSD1|ABC|G1|3|5||XDD2",
                           "XSD2|ABC|G1|4|5||XDD1"}
            << f << QStringList{"XDD2|G1|1|5.00|10|3|0|7"};
    }
    {
        // Each source is held to its own date: the order made before the period drops out, the
        // delivery in the period stays, with nothing ordered against it.
        OrderQuantityFilter f = execution();
        f.period = std::pair{QDate(2026, 2, 1), QDate(2026, 2, 28)};
        QTest::newRow("period-on-each-source")
            << QStringList{"XDD1|ABC|G1|10|5|||2026-01-20", "XSD1|ABC|G1|4|5||XDD1|2026-02-03",
                           "XSD2|ABC|G1|1|5||XDD1|2026-03-02"}
            << f << QStringList{"XDD1|G1|1|5.00|0|4|0|-4"};
    }
    {
        OrderQuantityFilter f = picker("ABC");
        f.goodsCode = QStringLiteral("G1");
        f.goodsName = QStringLiteral("品G");
        QTest::newRow("goods-filters")
            << QStringList{"XDD1|ABC|G1|10|5||", "XDD1|ABC|G12|10|5||", "XDD1|ABC|H1|10|5||"} << f
            << QStringList{"XDD1|G1|1|5.00|10|0|0|10", "XDD1|G12|1|5.00|10|0|0|10"};
    }
}

void TestOrderQuantities::quantities()
{
    QFETCH(QStringList, documents);
    QFETCH(OrderQuantityFilter, filter);
    QFETCH(QStringList, expected);
    writeDocuments(documents);
    OrderQuantities q(TestDb::db());
    bool ok = false;
    QStringList got;
    for (const OrderLineQuantity& r : q.rows(filter, &ok))
        got << rowText(r);
    QVERIFY2(ok, qPrintable(q.lastError()));
    QCOMPARE(got.join(u'\n').toUpper(), expected.join(u'\n').toUpper());
    // The statement a report pages, built without the connection's dialect, finds the same rows.
    const ReportStatement st = OrderQuantities::statement(filter);
    ReportRows plain;
    QString error;
    QVERIFY2(runRows(TestDb::db(), st.sql, st.fields, &plain, &error), qPrintable(error));
    QCOMPARE(plain.rows.size(), expected.size());
}

void TestOrderQuantities::orderHeaderColumns()
{
    // The reports show the order's client and dates beside its quantities; a delivery naming an
    // order that does not exist has none.
    writeDocuments({"XDD1|ABC|G1|10|5|||2026-02-01", "XSD1|ABC|G1|4|5||XDD9"});
    TestDb::exec(Sql("update ddDepotM set F_JHdate = ? where F_Code = 'XDD1'", {QDate(2026, 2, 20)}));
    OrderQuantityFilter f = execution();
    f.withOrderHeader = true;
    const ReportStatement st = OrderQuantities::statement(f);
    QCOMPARE(st.fields.last().name, QStringLiteral("F_JHdate"));
    bool ok = false;
    const QList<OrderLineQuantity> rows = OrderQuantities(TestDb::db()).rows(f, &ok);
    QVERIFY(ok);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].orderCode, QStringLiteral("XDD1"));
    QCOMPARE(rows[0].client, QStringLiteral("ABC"));
    QCOMPARE(rows[0].makeDate, QDate(2026, 2, 1));
    QCOMPARE(rows[0].deliveryDate, QDate(2026, 2, 20));
    QCOMPARE(rows[1].orderCode, QStringLiteral("XDD9"));
    QCOMPARE(rows[1].client, QString());
    QVERIFY(!rows[1].makeDate.isValid());
}

void TestOrderQuantities::unreadablePriceFailsTheRead()
{
    // A price written by another program beyond what the program's money holds: the picker is told
    // the list could not be read, rather than shown an empty one as if no order were open.
    writeDocuments({"XDD1|ABC|G1|10|5||"});
    TestDb::exec(Sql("update ddDepotD set F_Price = 999999999999999 where F_Code = 'XDD1'"));
    OrderQuantities orders(TestDb::db());
    bool ok = true;
    QVERIFY(orders.rows(picker(QStringLiteral("ABC")), &ok).isEmpty());
    QVERIFY(!ok);
    QVERIFY2(orders.lastError().contains(QStringLiteral("F_price")), qPrintable(orders.lastError()));
}

void TestOrderQuantities::takenLineCompletesTheOrder()
{
    // A line taken from the picker into a sales out, saved: the order line is then complete, and
    // while the sales out is edited its line is not offered again. (The order line has no spec, the
    // saved sales line an empty one: still the same goods line.)
    Build::Goods("G1", "苹果").insert();
    writeDocuments({"XDD1|ABC|G1|10|5|0.8|", "XSD1|ABC|G1|4|5|0.8|XDD1"});
    OrderQuantities q(TestDb::db());
    QList<OrderLineQuantity> open = q.rows(picker("ABC", OutstandingPositive));
    QCOMPARE(open.size(), 1);
    Document sale;
    sale.header.client = QStringLiteral("ABC");
    sale.header.depot = QStringLiteral("销售一部");
    sale.lines << open[0].toSalesLine();
    QCOMPARE(sale.lines[0].amount, 6.0);
    QCOMPARE(sale.lines[0].rate, 0.8);
    QCOMPARE(sale.lines[0].total, Money::fromString("24"));

    OrderQuantityFilter editing = picker("ABC", OutstandingAny);
    editing.taken = OrderQuantities::takenKeys(sale.lines);
    QCOMPARE(q.rows(editing).size(), 0);

    Build::ClientOf(sale.header.client);
    const DocResult saved = DocumentStore(TestDb::db(), documentKind(DocKind::SalesOut)).save(sale, Build::Administrator());
    QVERIFY2(saved.ok, qPrintable(saved.message + saved.detail));
    QCOMPARE(q.rows(picker("ABC", OutstandingPositive)).size(), 0);
    const QList<OrderLineQuantity> done = q.rows(picker("ABC", OutstandingZero));
    QCOMPARE(done.size(), 1);
    QCOMPARE(done[0].delivered, 10.0);
}

void TestOrderQuantities::salesOutFromOrder_data()
{
    // The order XDD1 of ABC (checked unless said), its lines in order, and what was delivered and
    // returned against it.
    QTest::addColumn<QStringList>("documents");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QStringList>("expected");
    const QStringList order = {"XDD1|ABC|G1|10|5||", "XDD1|ABC|G2|4|2.5|0.8|"};
    QTest::newRow("never-delivered-copies-every-line")
        << order << true << QStringList{"G1|10|5.00|50.00|XDD1", "G2|4|2.50|8.00|XDD1"};
    QTest::newRow("half-delivered-gives-the-other-half")
        << (order + QStringList{"XSD1|ABC|G1|5|5||XDD1", "XSD1|ABC|G2|1|2.5|0.8|XDD1"}) << true
        << QStringList{"G1|5|5.00|25.00|XDD1", "G2|3|2.50|6.00|XDD1"};
    QTest::newRow("delivered-line-left-out")
        << (order + QStringList{"XSD1|ABC|G1|10|5||XDD1"}) << true << QStringList{"G2|4|2.50|8.00|XDD1"};
    QTest::newRow("return-reopens")
        << (order + QStringList{"XSD1|ABC|G1|10|5||XDD1", "XSD1|ABC|G2|4|2.5|0.8|XDD1", "XTD1|ABC|G1|3|5||XDD1"})
        << true << QStringList{"G1|3|5.00|15.00|XDD1"};
    QTest::newRow("everything-delivered")
        << (order + QStringList{"XSD1|ABC|G1|10|5||XDD1", "XSD2|abc|g2|4|2.5|0.8|xdd1"}) << true
        << QStringList{DocText::OrderAllDelivered};
    QTest::newRow("over-delivered-nothing-outstanding")
        << (order + QStringList{"XSD1|ABC|G1|12|5||XDD1", "XSD1|ABC|G2|4|2.5|0.8|XDD1"}) << true
        << QStringList{DocText::OrderAllDelivered};
    // One goods at two prices on two lines: what is outstanding goes to the lines in line order.
    const QStringList twoLines = {"XDD1|ABC|G1|10|5||", "XDD1|ABC|G1|5|6||"};
    QTest::newRow("same-goods-first-line-first")
        << (twoLines + QStringList{"XSD1|ABC|G1|12|5||XDD1"}) << true << QStringList{"G1|3|5.00|15.00|XDD1"};
    QTest::newRow("same-goods-rest-to-last-line")
        << (twoLines + QStringList{"XSD1|ABC|G1|3|5||XDD1"}) << true
        << QStringList{"G1|10|5.00|50.00|XDD1", "G1|2|6.00|12.00|XDD1"};
    // Another client's sale naming the order is no delivery of it (the picker asks the same).
    QTest::newRow("other-clients-sale-not-counted")
        << (order + QStringList{"XSD1|ABCD|G1|10|5||XDD1"}) << true
        << QStringList{"G1|10|5.00|50.00|XDD1", "G2|4|2.50|8.00|XDD1"};
    QTest::newRow("not-checked") << order << false << QStringList{DocText::OrderNotChecked};
}

void TestOrderQuantities::salesOutFromOrder()
{
    QFETCH(QStringList, documents);
    QFETCH(bool, checked);
    QFETCH(QStringList, expected);
    writeDocuments(documents);
    TestDb::exec(Sql("update ddDepotM set F_CheckFlag = ?, F_OldCode = 'P-7', F_EmpName = '王五'", {checked ? 1 : 0}));
    const SalesOutDraft draft = SalesOutFromOrder(TestDb::db(), QStringLiteral("xdd1 "));
    QVERIFY2(!draft.failed, qPrintable(draft.message));
    QCOMPARE(draftText(draft), expected);
    if (draft.sale) {
        QCOMPARE(draft.sale->header.client, QStringLiteral("ABC"));
        QCOMPARE(draft.sale->header.oldCode, QStringLiteral("P-7"));
        QCOMPARE(draft.sale->header.empName, QStringLiteral("王五"));
        QVERIFY(draft.sale->header.code.isEmpty()); // the sales out's own, given when it is saved
        for (const DocumentLine& l : draft.sale->lines)
            QCOMPARE(l.id, qint64(-1));
    }
}

TARVO_DB_TEST_MAIN(TestOrderQuantities)
#include "tst_orderquantities.moc"
