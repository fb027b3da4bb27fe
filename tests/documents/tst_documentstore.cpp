// The document store: numbering, saving with lines in one transaction, the check state and what it
// locks, deleting, invoices, and many workstations saving at once.

#include "AppState.h"
#include "Builders.h"
#include "DataDm.h"
#include "Database.h"
#include "DocumentStore.h"
#include "TestDb.h"

#include <QSet>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

#include <limits>

// Registered so these types can be columns of QTest data tables.
Q_DECLARE_METATYPE(DocumentLine)
Q_DECLARE_METATYPE(Document)
Q_DECLARE_METATYPE(InvoiceInfo)
Q_DECLARE_METATYPE(DocKind)

namespace {

using Build::Administrator;

// The fixed day of every test. kDayCode is the same date as eight digits, which each code of the
// day carries between the kind's prefix and its three-digit number.
const QDate kDay(2026, 3, 9);
const QString kDayCode = QStringLiteral("20260309");

// An operator with new, edit, delete and check rights, but not the administrator. Tests use it to
// see whose name is written as maker or checker, and that uncheck refuses it.
DocOperator clerk()
{
    DocOperator op;
    op.code = QStringLiteral("001");
    op.name = QStringLiteral("张三");
    op.canNew = op.canEdit = op.canDelete = op.canCheck = true;
    return op;
}

// Builds a goods line whose total comes from LineAmount over amount, price and rate. Tests that
// need a typed total overwrite it afterwards.
DocumentLine goodsLine(const QString& code, double amount, const char* price, double rate = 1)
{
    DocumentLine l;
    l.goodCode = code;
    l.goodName = QStringLiteral("货品") + code;
    l.unit = QStringLiteral("个");
    l.amount = amount;
    l.price = Money::fromString(QLatin1String(price));
    l.rate = rate;
    l.total = LineAmount(amount, l.price, rate);
    return l;
}

// A header dated kDay whose client is the one init lists, with the given lines.
Document salesDoc(const QList<DocumentLine>& lines = {})
{
    Document d;
    d.header.client = QStringLiteral("甲公司");
    d.header.depot = QStringLiteral("销售一部");
    d.header.empName = QStringLiteral("李四");
    d.header.makeDate = kDay;
    d.lines = lines;
    return d;
}

int count(const Sql& sql)
{
    return TestDb::scalar(sql).toInt();
}

// Counts a table's rows under one document code. The table name is pasted into the SQL and the
// code is bound.
int linesOf(const QString& table, const QString& code)
{
    return count(Sql(QStringLiteral("select count(*) from ") + table + QStringLiteral(" where F_Code = ?"), {code}));
}

} // namespace

class TestDocumentStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestDb::fresh(); }
    void init()
    {
        // Each test starts on empty data at 9:30 on kDay.
        TestDb::resetData();
        setFixedNow(QDateTime(kDay, QTime(9, 30)));
        // i runs from 0 to 4 inclusive, so goods G0 to G4 are listed; SaveWorker uses G0 to G3.
        for (int i = 0; i <= 4; ++i)
            Build::Goods(QStringLiteral("G%1").arg(i), QStringLiteral("货品G%1").arg(i)).insert();
        Build::Client(QStringLiteral("K1"), QStringLiteral("甲公司")).insert();
    }
    // Sets the fixed time to an invalid QDateTime, undoing what init set.
    void cleanupTestCase() { setFixedNow(QDateTime()); }

    void kindTable();
    void numbering();
    void renumberWhenTaken();
    void editedDocumentKeepsCode();
    void thousandthOfDayRefused();
    void saveLines_data();
    void saveLines();
    void lineRefusals_data();
    void lineRefusals();
    void valueRefusals_data();
    void valueRefusals();
    void invoiceValuesRefused_data();
    void invoiceValuesRefused();
    void requiredBoxes_data();
    void requiredBoxes();
    void clientMustBeListed_data();
    void clientMustBeListed();
    void checkedDocumentRefusesChanges();
    void uncheckReopens();
    void operatorRights();
    void editOfDeletedDocumentRefused();
    void editedMeanwhileRefused_data();
    void editedMeanwhileRefused();
    void saveWaitsForASaveInProgress();
    void stampStableAcrossSaves_data();
    void stampStableAcrossSaves();
    void deleteRemovesHeaderAndLines();
    void quotesAndBackslashes();
    void invoiceSetAndCleared();
    void orders();
    void receipts();
    void prepayments();
    void concurrentSaves();
    void namedDocumentsKept_data();
    void namedDocumentsKept();
    void linesNameTheirClientsDocuments_data();
    void linesNameTheirClientsDocuments();
};

void TestDocumentStore::kindTable()
{
    // Prefixes and flags tell the kinds apart; lookups by prefix, code and picker mode agree.
    QSet<QString> prefixes;
    // A kind's rows live in its header table under its flag. Five distinct lower-cased pairs show
    // that kinds sharing a table still differ by flag.
    QSet<QPair<QString, int>> tableFlags;
    for (const DocumentKind& k : documentKinds()) {
        prefixes.insert(k.prefix);
        tableFlags.insert({k.headerTable.toLower(), k.flag});
        // Lookup by prefix must accept lower case. Lookups by a code of the day, by kind and by a
        // nonzero picker mode must return the very same table entry, compared by address.
        QCOMPARE(documentKindByPrefix(k.prefix.toLower()), &k);
        QCOMPARE(documentKindOfCode(k.prefix + kDayCode + QStringLiteral("001")), &k);
        QCOMPARE(&documentKind(k.kind), &k);
        if (k.docMode != 0)
            QCOMPARE(documentKindByDocMode(k.docMode), &k);
    }
    // Five kinds, each with its own prefix.
    QCOMPARE(prefixes.size(), 5);
    QCOMPARE(tableFlags.size(), 5);
    // An unknown prefix and picker mode 0 find no kind.
    QVERIFY(!documentKindByPrefix(QStringLiteral("ABC")));
    QVERIFY(!documentKindByDocMode(0));
    // The deletion question is built from the kind's own name and the code given.
    QCOMPARE(documentKind(DocKind::SalesReturn).deleteQuestion(QStringLiteral("XTD1")),
             QStringLiteral("真的要删除当前销售退货单 XTD1吗？"));
}

void TestDocumentStore::numbering()
{
    // The first of a day is 001, for sales out and returns alike; the next one counts on.
    DocumentStore out(TestDb::db(), documentKind(DocKind::SalesOut));
    DocumentStore ret(TestDb::db(), documentKind(DocKind::SalesReturn));
    // Before any save, the next code is the prefix, the day digits and 001.
    QCOMPARE(out.nextCode(), QStringLiteral("XSD") + kDayCode + QStringLiteral("001"));
    const DocResult a = out.save(salesDoc({goodsLine("G1", 1, "5")}), Administrator());
    QVERIFY2(a.ok, qPrintable(a.message + a.detail));
    QCOMPARE(a.code, QStringLiteral("XSD") + kDayCode + QStringLiteral("001"));
    // Returns count by their own prefix, so the first return of the day is also 001, even after a
    // sales out.
    const DocResult b = ret.save(salesDoc({goodsLine("G1", 1, "5")}), Administrator());
    QVERIFY2(b.ok, qPrintable(b.message + b.detail));
    QCOMPARE(b.code, QStringLiteral("XTD") + kDayCode + QStringLiteral("001"));
    QCOMPARE(out.nextCode(), QStringLiteral("XSD") + kDayCode + QStringLiteral("002"));
    // A document with no lines still saves and takes 002. It carried no code, so nothing was taken
    // and renumbered stays false.
    const DocResult c = out.save(salesDoc(), Administrator());
    QCOMPARE(c.code, QStringLiteral("XSD") + kDayCode + QStringLiteral("002"));
    QVERIFY(!c.renumbered);
    // The day list holds the day's documents of its kind only, by code.
    const QList<DocumentHeader> day = out.dayList(kDay);
    QCOMPARE(day.size(), 2);
    QCOMPARE(day.at(0).code, a.code);
    QCOMPARE(day.at(1).code, c.code);
    QCOMPARE(day.at(0).maker, Administrator().name);
    QCOMPARE(day.at(0).madeOn, kDay);
    // Nothing was made on the following day, so its list is empty.
    QVERIFY(out.dayList(kDay.addDays(1)).isEmpty());
}

void TestDocumentStore::renumberWhenTaken()
{
    // Two workstations are shown the same code; the one that saves second gets the next one.
    DocumentStore out(TestDb::db(), documentKind(DocKind::SalesOut));
    // Both documents carry the code shown before either save, as two windows opened at once would.
    const QString shown = out.nextCode();
    Document first = salesDoc({goodsLine("G1", 1, "1")});
    first.header.code = shown;
    Document second = salesDoc({goodsLine("G2", 2, "1"), goodsLine("G3", 3, "1")});
    second.header.code = shown;
    const DocResult a = out.save(first, Administrator());
    // The first save keeps the shown code. The second finds it taken, takes 002 and sets
    // renumbered.
    const DocResult b = out.save(second, Administrator());
    QVERIFY(a.ok && b.ok);
    QCOMPARE(a.code, shown);
    QVERIFY(!a.renumbered);
    QCOMPARE(b.code, QStringLiteral("XSD") + kDayCode + QStringLiteral("002"));
    QVERIFY(b.renumbered);
    // Each document's lines are stored under its own final code: one line under 001 and two under
    // 002.
    QCOMPARE(linesOf(QStringLiteral("depotD"), a.code), 1);
    QCOMPARE(linesOf(QStringLiteral("depotD"), b.code), 2);
}

void TestDocumentStore::editedDocumentKeepsCode()
{
    DocumentStore out(TestDb::db(), documentKind(DocKind::SalesOut));
    const DocResult a = out.save(salesDoc({goodsLine("G1", 1, "1")}), Administrator());
    QVERIFY(a.ok);
    std::optional<Document> doc = out.load(a.code);
    QVERIFY(doc);
    // A changed code on a loaded document is ignored. The save writes under the stored code, so
    // e.code equals a.code and no header for 777 appears.
    doc->header.code = QStringLiteral("XSD") + kDayCode + QStringLiteral("777");
    doc->header.mem = QStringLiteral("改过");
    doc->lines.append(goodsLine("G2", 4, "2.5"));
    const DocResult e = out.save(*doc, clerk());
    QVERIFY2(e.ok, qPrintable(e.message + e.detail));
    QCOMPARE(e.code, a.code);
    // The total is recomputed from the lines: 1 × 1 plus 4 × 2.5 gives 11. The header stores the
    // same 11.
    QCOMPARE(e.total, Money::fromString("11"));
    const std::optional<Document> again = out.load(a.code);
    QVERIFY(again);
    QCOMPARE(again->header.mem, QStringLiteral("改过"));
    QCOMPARE(again->header.total, Money::fromString("11"));
    // The maker becomes the operator who saved the edit, not the one who made the document.
    QCOMPARE(again->header.maker, clerk().name);
    QCOMPARE(again->lines.size(), 2);
    // An edit replaces the stored header and adds no second row.
    QCOMPARE(count(Sql("select count(*) from depotM")), 1);
    // The stored line keeps its F_ID, the added one comes after it; a copy within the document is new.
    QCOMPARE(again->lines.at(0).id, doc->lines.at(0).id);
    QVERIFY(again->lines.at(1).id > again->lines.at(0).id);
    Document copied = *again;
    copied.lines.append(copied.lines.at(0));
    QVERIFY(out.save(copied, clerk()).ok);
    // Three lines after the copy: the duplicated id gives a new row beside the first instead of
    // overwriting it.
    QCOMPARE(out.load(a.code)->lines.size(), 3);

    // Saving an older document again does not make its prices the last ones.
    appState().UseLastPrice = true;
    QVERIFY(out.save(salesDoc({goodsLine("G1", 1, "11")}), Administrator()).ok);
    QCOMPARE(TestDb::dm()->LastSalePrice(QStringLiteral("G1"), QString(), -2), Money::fromString("11"));
    // Saving the older document again, with G1 still at price 1, leaves the last price at 11.
    QVERIFY(out.save(*out.load(a.code), Administrator()).ok);
    QCOMPARE(TestDb::dm()->LastSalePrice(QStringLiteral("G1"), QString(), -2), Money::fromString("11"));
    // appState is shared, so tracking is switched off again for the tests after this one.
    appState().UseLastPrice = false;
}

void TestDocumentStore::thousandthOfDayRefused()
{
    // A header already numbered 999 on kDay leaves no three-digit number for the next sales out.
    Build::DocHeader(DocKind::SalesOut, QStringLiteral("XSD") + kDayCode + QStringLiteral("999")).operFlag(1).dated(kDay).insert();
    DocumentStore out(TestDb::db(), documentKind(DocKind::SalesOut));
    // The save is refused with the used-up text and writes nothing: the one header is the inserted
    // one and there are no lines.
    const DocResult r = out.save(salesDoc({goodsLine("G1", 1, "1")}), Administrator());
    QVERIFY(!r.ok);
    QCOMPARE(r.message, DataDmText::CodesUsedUp);
    QCOMPARE(count(Sql("select count(*) from depotM")), 1);
    QCOMPARE(count(Sql("select count(*) from depotD")), 0);
}

void TestDocumentStore::saveLines_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<DocumentLine>>("lines");
    QTest::addColumn<QStringList>("stored"); // goods code and amount of each stored line
    QTest::addColumn<QString>("total");
    const int out = int(DocKind::SalesOut), order = int(DocKind::Order);
    // A default line counts as blank and is dropped wherever it stands.
    const DocumentLine blank;
    // A typed total of 25.5, instead of the 3 × 10 = 30 LineAmount gave, must be stored as typed.
    DocumentLine typed = goodsLine("G2", 3, "10");
    typed.total = Money::fromString("25.5");
    // A total cleared to zero on a line with goods, quantity and price must stay zero.
    DocumentLine free = goodsLine("G3", 2, "10");
    free.total = Money();
    // 2 × 10 gives 20, stored with four decimals as 20.0000; the blank after it leaves no row.
    QTest::newRow("blank-last-line-dropped") << out << QList<DocumentLine>{goodsLine("G1", 2, "10"), blank}
                                             << QStringList{"G1 20.0000"} << "20";
    QTest::newRow("blank-lines-anywhere-dropped")
        << out << QList<DocumentLine>{blank, goodsLine("G1", 2, "10"), blank, blank, goodsLine("G2", 1, "5"), blank}
        << QStringList{"G1 20.0000", "G2 5.0000"} << "25";
    QTest::newRow("order-blank-lines-dropped") << order << QList<DocumentLine>{goodsLine("G1", 2, "10"), blank, blank}
                                               << QStringList{"G1 20.0000"} << "20";
    QTest::newRow("typed-amount-kept") << out << QList<DocumentLine>{goodsLine("G1", 1, "1"), typed}
                                       << QStringList{"G1 1.0000", "G2 25.5000"} << "26.5";
    // Orders keep a zero line total too. G3 is stored at 0, not at 2 × 10.
    QTest::newRow("typed-zero-amount-kept") << order << QList<DocumentLine>{free} << QStringList{"G3 0.0000"} << "0";
    // With no lines at all, the save still succeeds with total 0.
    QTest::newRow("no-lines-total-zero") << out << QList<DocumentLine>{} << QStringList{} << "0";
    // A negative quantity gives −1 × 10 = −10, so the total is 30 − 10 = 20.
    QTest::newRow("negative-quantity-counts-negatively")
        << out << QList<DocumentLine>{goodsLine("G1", 3, "10"), goodsLine("G2", -1, "10")}
        << QStringList{"G1 30.0000", "G2 -10.0000"} << "20";
    // Each line is 0.5 × 0.0001 = 0.00005, which rounds half away from zero to 0.0001. The total
    // adds the rounded lines to 0.0002, not the raw 0.0001.
    QTest::newRow("half-away-from-zero")
        << out << QList<DocumentLine>{goodsLine("G1", 0.5, "0.0001"), goodsLine("G1", 0.5, "0.0001")}
        << QStringList{"G1 0.0001", "G1 0.0001"} << "0.0002";
}

void TestDocumentStore::saveLines()
{
    QFETCH(int, kind);
    QFETCH(QList<DocumentLine>, lines);
    QFETCH(QStringList, stored);
    QFETCH(QString, total);
    const DocumentKind& k = documentKind(DocKind(kind));
    DocumentStore store(TestDb::db(), k);
    // Each row saves under its own kind, read back with load.
    const DocResult r = store.save(salesDoc(lines), Administrator());
    QVERIFY2(r.ok, qPrintable(r.message + r.detail));
    QCOMPARE(r.total, Money::fromString(total));
    const std::optional<Document> doc = store.load(r.code);
    QVERIFY(doc);
    QCOMPARE(doc->header.total, Money::fromString(total));
    QStringList got;
    for (const DocumentLine& l : doc->lines)
        got << l.goodCode + u' ' + l.total.toString(4);
    QCOMPARE(got, stored);
}

void TestDocumentStore::lineRefusals_data()
{
    QTest::addColumn<QList<DocumentLine>>("lines");
    QTest::addColumn<QString>("message"); // empty: saved
    // The refused line's 1-based position as given, or 0 when the save goes through.
    QTest::addColumn<int>("line");
    DocumentLine noCode = goodsLine("", 3, "1");
    QTest::newRow("unknown-goods-named-by-line")
        << QList<DocumentLine>{goodsLine("G1", 1, "1"), DocumentLine(), goodsLine("XX999", 1, "1")}
        << DocText::UnknownGoodsLine(3, "XX999") << 3;
    // Only the first unknown line is named, though XX1 comes later and XX2 appears twice.
    QTest::newRow("first-unknown-named")
        << QList<DocumentLine>{goodsLine("XX2", 1, "1"), goodsLine("G1", 1, "1"), goodsLine("XX1", 1, "1"),
                               goodsLine("XX2", 1, "1")}
        << DocText::UnknownGoodsLine(1, "XX2") << 1;
    // A line with a quantity but an empty goods code is refused by its position.
    QTest::newRow("quantity-without-goods") << QList<DocumentLine>{goodsLine("G1", 1, "1"), noCode}
                                            << DocText::NoGoodsCodeLine(2) << 2;
    // A goods code in other letter case matches G1 and the save goes through.
    QTest::newRow("goods-code-in-other-case") << QList<DocumentLine>{goodsLine("g1", 1, "1")} << QString() << 0;
}

void TestDocumentStore::lineRefusals()
{
    QFETCH(QList<DocumentLine>, lines);
    QFETCH(QString, message);
    QFETCH(int, line);
    // Every row runs for sales outs and for orders, each with its own kind's tables.
    for (DocKind kind : {DocKind::SalesOut, DocKind::Order}) {
        DocumentStore store(TestDb::db(), documentKind(kind));
        const DocResult r = store.save(salesDoc(lines), Administrator());
        QCOMPARE(r.message, message);
        QCOMPARE(r.line, line);
        QCOMPARE(r.ok, message.isEmpty());
        if (!r.ok) {
            // A refused line writes nothing: neither header nor line table of the kind holds a
            // row.
            QCOMPARE(r.failure, DocFailure::BadLine);
            QCOMPARE(count(Sql(QStringLiteral("select count(*) from ") + documentKind(kind).headerTable)), 0);
            QCOMPARE(count(Sql(QStringLiteral("select count(*) from ") + documentKind(kind).lineTable)), 0);
            // The same lines into a stored document: refused alike, the stored one left as it was.
            const DocResult kept = store.save(salesDoc({goodsLine("G1", 2, "3")}), Administrator());
            QVERIFY2(kept.ok, qPrintable(kept.message + kept.detail));
            std::optional<Document> edited = store.load(kept.code);
            QVERIFY(edited);
            edited->lines = lines;
            const DocResult e = store.save(*edited, Administrator());
            QCOMPARE(e.message, message);
            QCOMPARE(e.line, line);
            const std::optional<Document> after = store.load(kept.code);
            QVERIFY(after);
            // The stored document still has its single G1 line and its total of 2 × 3 = 6.
            QCOMPARE(after->lines.size(), 1);
            QCOMPARE(after->lines.first().goodCode, QStringLiteral("G1"));
            QCOMPARE(after->header.total, Money::fromString("6"));
        }
    }
}

void TestDocumentStore::valueRefusals_data()
{
    // What no column holds, refused before anything is written, naming the field and the line by its
    // position as given (a blank line, which the save drops, still counts).
    QTest::addColumn<int>("kind");
    QTest::addColumn<Document>("doc");
    QTest::addColumn<QString>("message"); // contained in the refusal
    QTest::addColumn<int>("line");
    const int sale = int(DocKind::SalesOut);
    auto withLine = [](const DocumentLine& l) { return salesDoc({goodsLine("G1", 1, "1"), DocumentLine(), l}); };
    DocumentLine nanAmount = goodsLine("G1", 1, "1");
    nanAmount.amount = std::numeric_limits<double>::quiet_NaN();
    DocumentLine infRate = goodsLine("G1", 1, "1");
    infRate.rate = std::numeric_limits<double>::infinity();
    DocumentLine hugeAmount = goodsLine("G1", 1, "1");
    hugeAmount.amount = 1e20;
    DocumentLine priceBeyond = goodsLine("G1", 1, "1");
    // One unit past Money::kMaxUnits.
    priceBeyond.price = Money::fromUnits(Money::kMaxUnits + 1);
    DocumentLine typedTotalBeyond = goodsLine("G1", 1, "1");
    typedTotalBeyond.total = Money::fromUnits(-Money::kMaxUnits - 1);
    // goodsLine computed the total with price 1 and the price is raised afterwards. Only the
    // product of quantity and the new price is beyond range, and the refusal names the amount
    // field.
    DocumentLine productBeyond = goodsLine("G1", 99999999999.0, "1");
    productBeyond.price = Money::fromString(QStringLiteral("99999999999"));
    DocumentLine longMemo = goodsLine("G1", 1, "1");
    // 256 characters in a line memo.
    longMemo.mem = QString(256, QLatin1Char('m'));
    DocumentLine nulName = goodsLine("G1", 1, "1");
    // A NUL character inside the goods name.
    nulName.goodName = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    QTest::newRow("nan-quantity") << sale << withLine(nanAmount) << QStringLiteral("第 3 行") << 3;
    QTest::newRow("infinite-rate") << sale << withLine(infRate) << QStringLiteral("折扣") << 3;
    QTest::newRow("quantity-1e20") << sale << withLine(hugeAmount) << QStringLiteral("数量") << 3;
    QTest::newRow("price-beyond") << sale << withLine(priceBeyond) << QStringLiteral("单价") << 3;
    QTest::newRow("typed-amount-beyond") << sale << withLine(typedTotalBeyond) << QStringLiteral("金额") << 3;
    QTest::newRow("product-beyond") << sale << withLine(productBeyond) << QStringLiteral("金额") << 3;
    QTest::newRow("line-memo-too-long") << sale << withLine(longMemo) << QStringLiteral("备注") << 3;
    QTest::newRow("nul-in-goods-name") << sale << withLine(nulName) << QStringLiteral("货品名称") << 3;
    DocumentLine half = goodsLine("G1", 1, "60000000000");
    QTest::newRow("total-beyond") << sale << salesDoc({half, half}) << QStringLiteral("合计金额") << 0;
    Document longClient = salesDoc({goodsLine("G1", 1, "1")});
    // 256 copies of one character in the client name.
    longClient.header.client = QString(256, QChar(0x7532));
    QTest::newRow("client-too-long") << sale << longClient << QStringLiteral("客户") << 0;
    Document farDate = salesDoc({goodsLine("G1", 1, "1")});
    farDate.header.makeDate = QDate(9999, 12, 31);
    // A make date of 9999-12-31 is refused, and the message contains 2999-12-31.
    QTest::newRow("make-date-9999") << sale << farDate << QStringLiteral("2999-12-31") << 0;
    Document receipt;
    receipt.header.client = QStringLiteral("甲公司");
    receipt.header.account = QStringLiteral("现金");
    DocumentLine received;
    received.cgdCode = QStringLiteral("XSD1");
    received.total = Money::fromUnits(Money::kMaxUnits + 1);
    receipt.lines = {received};
    QTest::newRow("receipt-line-beyond") << int(DocKind::Receipt) << receipt << QStringLiteral("第 1 行") << 1;
    Document prepayment;
    prepayment.header.client = QStringLiteral("甲公司");
    prepayment.header.empName = QStringLiteral("李四");
    prepayment.header.account = QStringLiteral("现金");
    prepayment.header.total = Money::fromUnits(Money::kMaxUnits + 1);
    QTest::newRow("prepayment-beyond") << int(DocKind::Prepayment) << prepayment << QStringLiteral("金额") << 0;
}

void TestDocumentStore::valueRefusals()
{
    QFETCH(int, kind);
    QFETCH(Document, doc);
    QFETCH(QString, message);
    QFETCH(int, line);
    const DocumentKind& k = documentKind(DocKind(kind));
    DocumentStore store(TestDb::db(), k);
    const DocResult r = store.save(doc, Administrator());
    QVERIFY(!r.ok);
    // BadValue with failed false and no detail: the value check refused the save before anything
    // reached the database.
    QCOMPARE(r.failure, DocFailure::BadValue);
    QVERIFY2(r.message.contains(message), qPrintable(r.message));
    QVERIFY2(!r.failed && r.detail.isEmpty(), qPrintable(r.detail));
    QCOMPARE(r.line, line);
    // No header row of the kind was written.
    QCOMPARE(count(Sql(QStringLiteral("select count(*) from ") + k.headerTable)), 0);
}

void TestDocumentStore::invoiceValuesRefused_data()
{
    QTest::addColumn<InvoiceInfo>("invoice");
    QTest::addColumn<QString>("message");
    // Invoice type of 51 characters.
    QTest::newRow("type-too-long") << InvoiceInfo{kDay, QString(51, QLatin1Char('t')), QString()} << QStringLiteral("票据类型");
    // A NUL character in the invoice number.
    QTest::newRow("nul-in-number") << InvoiceInfo{kDay, QString(), QStringLiteral("N") + QChar(0)}
                                   << QStringLiteral("票据号码");
    // An invoice date in year 1.
    QTest::newRow("date-year-1") << InvoiceInfo{QDate(1, 1, 1), QString(), QString()} << QStringLiteral("开票日期");
}

void TestDocumentStore::invoiceValuesRefused()
{
    QFETCH(InvoiceInfo, invoice);
    QFETCH(QString, message);
    DocumentStore out(TestDb::db(), documentKind(DocKind::SalesOut));
    const DocResult a = out.save(salesDoc({goodsLine("G1", 1, "1")}), Administrator());
    QVERIFY(a.ok);
    // setInvoice on a stored document refuses each bad value, naming its field.
    const DocResult r = out.setInvoice(a.code, invoice, Administrator());
    QCOMPARE(r.failure, DocFailure::BadValue);
    QVERIFY2(r.message.contains(message), qPrintable(r.message));
    // The refused invoice leaves the document not invoiced.
    QVERIFY(!out.load(a.code)->header.invoiced);
}

void TestDocumentStore::requiredBoxes_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("boxes"); // department, client, account, handler, amount
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("focus");
    const int out = int(DocKind::SalesOut), ret = int(DocKind::SalesReturn), sk = int(DocKind::Receipt),
              yf = int(DocKind::Prepayment);
    // A department of spaces counts as empty.
    QTest::newRow("sales-out-no-department") << out << QStringList{" ", "甲", "", "", ""} << "销售部门不能为空！"
                                             << int(DocField::Depot);
    QTest::newRow("sales-out-no-client") << out << QStringList{"一部", "  ", "", "", ""} << "客户不能为空！"
                                         << int(DocField::Client);
    QTest::newRow("return-no-department") << ret << QStringList{"", "", "", "", ""} << "进货仓库不能为空！"
                                          << int(DocField::Depot);
    QTest::newRow("return-no-client") << ret << QStringList{"一部", "", "", "", ""} << "客户不能为空！"
                                      << int(DocField::Client);
    QTest::newRow("order-no-client") << int(DocKind::Order) << QStringList{"", "", "", "", ""} << "销售客户不能为空！"
                                     << int(DocField::Client);
    // All boxes are empty but the account holds a space, and the account is named. For receipts,
    // the account is checked before the client.
    QTest::newRow("receipt-account-first") << sk << QStringList{"", "", " ", "", ""} << "收款帐户不能为空！"
                                           << int(DocField::Account);
    QTest::newRow("receipt-no-client") << sk << QStringList{"", "", "工行", "", ""} << "客户不能为空！"
                                       << int(DocField::Client);
    // A prepayment with a handler and an amount but no client names the client.
    QTest::newRow("prepayment-no-client") << yf << QStringList{"", "", "", "李四", "5"} << "客户名称不能为空！"
                                          << int(DocField::Client);
    // A handler of spaces counts as missing.
    QTest::newRow("prepayment-no-handler") << yf << QStringList{"", "甲", "", " ", "5"} << "经手人不能为空，请填入经手人！"
                                           << int(DocField::EmpName);
    // A prepayment amount of 0 is refused under the total.
    QTest::newRow("prepayment-zero-amount") << yf << QStringList{"", "甲", "", "李四", "0"} << "发生金额不能为零！"
                                            << int(DocField::Total);
}

void TestDocumentStore::requiredBoxes()
{
    QFETCH(int, kind);
    QFETCH(QStringList, boxes);
    QFETCH(QString, message);
    QFETCH(int, focus);
    const DocumentKind& k = documentKind(DocKind(kind));
    DocumentStore store(TestDb::db(), k);
    // Kinds with goods lines get one valid line, so only the boxes decide the refusal; other kinds
    // get none.
    Document d = salesDoc(k.lines == DocLines::Goods ? QList<DocumentLine>{goodsLine("G1", 1, "1")} : QList<DocumentLine>{});
    d.header.depot = boxes[0];
    d.header.client = boxes[1];
    d.header.account = boxes[2];
    d.header.empName = boxes[3];
    // The fifth box is parsed as money into the header total.
    d.header.total = Money::fromString(boxes[4]);
    const DocResult r = store.save(d, Administrator());
    QVERIFY(!r.ok);
    // MissingBox names the field to focus; no header row is written.
    QCOMPARE(r.failure, DocFailure::MissingBox);
    QCOMPARE(r.message, message);
    QCOMPARE(int(r.focus), focus);
    QCOMPARE(count(Sql(QStringLiteral("select count(*) from ") + k.headerTable)), 0);
}

void TestDocumentStore::clientMustBeListed_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("before"); // the client of the stored document; "" a new document
    QTest::addColumn<QString>("change"); // done to the client `before` names once the document is stored:
                                         // "delete", "disable" or ""
    QTest::addColumn<QString>("client"); // the client saved
    QTest::addColumn<bool>("stamped");   // the edit carries the stamp of a load (the windows) or not
    QTest::addColumn<bool>("saved");
    // For every kind, an unlisted name is refused on a new document and a listed one is saved.
    for (const DocumentKind& k : documentKinds()) {
        const QByteArray kind = k.prefix.toLatin1();
        QTest::newRow((kind + "-new-unknown").constData()) << int(k.kind) << "" << "" << "bjjxs" << false << false;
        QTest::newRow((kind + "-new-listed").constData()) << int(k.kind) << "" << "" << "乙公司" << false << true;
    }
    const int out = int(DocKind::SalesOut);
    // A disabled client is refused on a new document.
    QTest::newRow("new-disabled") << out << "" << "" << "丙公司" << false << false;
    // Blanks around a listed name are dropped; the stored client is the trimmed name.
    QTest::newRow("new-blanks-around") << out << "" << "" << " 乙公司 " << false << true;
    // A name in other letter case matches the listed K4.
    QTest::newRow("new-other-letter-case") << out << "" << "" << "abc trading" << false << true;
    // Changing a stored document to an unknown client is refused, with or without the stamp of a
    // load.
    QTest::newRow("edit-to-unknown") << out << "乙公司" << "" << "bjjxs" << true << false;
    QTest::newRow("edit-to-unknown-unstamped") << out << "乙公司" << "" << "bjjxs" << false << false;
    QTest::newRow("edit-to-disabled") << out << "乙公司" << "" << "丙公司" << true << false;
    QTest::newRow("edit-to-listed") << out << "乙公司" << "" << "甲公司" << true << true;
    // A client deleted after the first save stays on an edit that keeps it, stamped or not.
    QTest::newRow("edit-keeps-deleted") << out << "乙公司" << "delete" << "乙公司" << true << true;
    QTest::newRow("edit-keeps-deleted-unstamped") << out << "乙公司" << "delete" << "乙公司" << false << true;
    // A client disabled after the first save also stays on an edit that keeps it.
    QTest::newRow("edit-keeps-disabled") << out << "乙公司" << "disable" << "乙公司" << true << true;
    QTest::newRow("order-edit-keeps-deleted") << int(DocKind::Order) << "乙公司" << "delete" << "乙公司" << true << true;
    QTest::newRow("receipt-edit-keeps-disabled") << int(DocKind::Receipt) << "乙公司" << "disable" << "乙公司" << true
                                                 << true;
    QTest::newRow("prepayment-edit-to-unknown") << int(DocKind::Prepayment) << "乙公司" << "" << "bjjxs" << true << false;
}

// A sale to nobody never reaches a receivable: a client the save gives (new, or changed from what is
// stored) must be an enabled client of the list; a stored document keeps a client deleted since.
void TestDocumentStore::clientMustBeListed()
{
    QFETCH(int, kind);
    QFETCH(QString, before);
    QFETCH(QString, change);
    QFETCH(QString, client);
    QFETCH(bool, stamped);
    QFETCH(bool, saved);
    // K2 is listed, K3 listed but disabled, and K4 listed with mixed letter case.
    Build::Client(QStringLiteral("K2"), QStringLiteral("乙公司")).insert();
    Build::Client(QStringLiteral("K3"), QStringLiteral("丙公司")).disabled().insert();
    Build::Client(QStringLiteral("K4"), QStringLiteral("ABC Trading")).insert();
    const DocumentKind& k = documentKind(DocKind(kind));
    DocumentStore store(TestDb::db(), k);
    Document d = salesDoc(k.lines == DocLines::Goods ? QList<DocumentLine>{goodsLine("G1", 1, "1")} : QList<DocumentLine>{});
    // Account and amount are filled so receipts and prepayments pass their required boxes and only
    // the client decides.
    d.header.account = QStringLiteral("工行");
    d.header.total = Money::fromString("5");
    // For an edit, the document is first saved with the `before` client. That client is then
    // deleted or disabled behind the store's back before the reload.
    if (!before.isEmpty()) {
        d.header.client = before;
        const DocResult first = store.save(d, Administrator());
        QVERIFY2(first.ok, qPrintable(first.message + first.detail));
        if (change == QLatin1String("delete"))
            TestDb::exec(Sql("delete from t_client where F_Name = ?", {before}));
        else if (change == QLatin1String("disable"))
            TestDb::exec(Sql("update t_client set F_useFlag = 1 where F_Name = ?", {before}));
        d = *store.load(first.code);
        // Clearing the stamp makes the edit look like one from a caller that never loaded the
        // document.
        if (!stamped)
            d.header.stamp.clear();
        // The memo marks the edit, so the count at the end can tell whether it was written.
        d.header.mem = QStringLiteral("改过");
    }
    d.header.client = client;
    const DocResult r = store.save(d, Administrator());
    QCOMPARE(r.ok, saved);
    // max(F_Client) over the kind's flag reads the one stored client. With nothing stored, the
    // null becomes an empty string, matching an empty `before`.
    const QString stored = TestDb::scalar(Sql(QStringLiteral("select max(F_Client) from ") + k.headerTable +
                                                  QStringLiteral(" where F_Flag = ?"),
                                              {k.flag}))
                               .toString();
    if (saved) {
        QCOMPARE(stored, client.trimmed());
        return;
    }
    QCOMPARE(r.failure, DocFailure::UnknownClient);
    // The refusal quotes the client exactly as given, blanks included.
    QCOMPARE(r.message, QStringLiteral("客户“%1”不存在，请检查输入！").arg(client));
    QCOMPARE(r.focus, DocField::Client);
    QCOMPARE(stored, before); // nothing written: no new document, the stored one as it was
    QCOMPARE(count(Sql(QStringLiteral("select count(*) from ") + k.headerTable + QStringLiteral(" where F_Mem = ?"),
                       {QStringLiteral("改过")})),
             0);
}

void TestDocumentStore::checkedDocumentRefusesChanges()
{
    DocumentStore out(TestDb::db(), documentKind(DocKind::SalesOut));
    const DocResult a = out.save(salesDoc({goodsLine("G1", 1, "3")}), Administrator());
    QVERIFY(a.ok);
    // Loaded before the check, this copy stands for a window still showing the unchecked document.
    std::optional<Document> loaded = out.load(a.code);
    QVERIFY(loaded);
    // The clock moves two days ahead, so the audit date shows it comes from the check and not from
    // the make date.
    setFixedNow(QDateTime(kDay.addDays(2), QTime(10, 0)));
    const DocResult c = out.check(a.code, clerk());
    QVERIFY2(c.ok, qPrintable(c.message + c.detail));
    const std::optional<Document> checked = out.load(a.code);
    QVERIFY(checked->header.checked);
    QCOMPARE(checked->header.auditer, clerk().name);
    QCOMPARE(checked->header.audDate, kDay.addDays(2));

    // A second check, even by the administrator, is refused as already checked.
    QCOMPARE(out.check(a.code, Administrator()).message, DocText::AlreadyChecked);
    // A window that still shows the unchecked document: editing, adding a line, deleting, the invoice.
    Document edited = *loaded;
    edited.header.mem = QStringLiteral("x");
    // The stale copy's save is refused with the checked text, both with a changed memo and with an
    // added line.
    QCOMPARE(out.save(edited, Administrator()).message, DocText::Checked);
    edited.lines.append(goodsLine("G2", 1, "1"));
    QCOMPARE(out.save(edited, Administrator()).message, DocText::Checked);
    QCOMPARE(out.remove(a.code, Administrator()).message, DocText::Checked);
    // Setting and clearing the invoice are refused the same way.
    QCOMPARE(out.setInvoice(a.code, InvoiceInfo{kDay, QStringLiteral("增值税"), QStringLiteral("1")}, Administrator()).message,
             DocText::Checked);
    QCOMPARE(out.setInvoice(a.code, std::nullopt, Administrator()).message, DocText::Checked);
    const std::optional<Document> after = out.load(a.code);
    // Nothing was written: the memo is empty, one line remains, and there is no invoice.
    QCOMPARE(after->header.mem, QString());
    QCOMPARE(after->lines.size(), 1);
    QVERIFY(!after->header.invoiced);

    // A checked receipt names the deletion in its refusal.
    DocumentStore sk(TestDb::db(), documentKind(DocKind::Receipt));
    Document receipt;
    receipt.header.client = QStringLiteral("甲公司");
    receipt.header.account = QStringLiteral("基本户");
    // A receipt with no lines saves and checks.
    const DocResult s = sk.save(receipt, Administrator());
    QVERIFY(s.ok && sk.check(s.code, Administrator()).ok);
    // Its deletion gets CheckedNoDelete rather than the plain checked text.
    QCOMPARE(sk.remove(s.code, Administrator()).message, DocText::CheckedNoDelete);
}

void TestDocumentStore::uncheckReopens()
{
    DocumentStore out(TestDb::db(), documentKind(DocKind::SalesOut));
    Document d = salesDoc({goodsLine("G1", 1, "3")});
    d.header.mem = QStringLiteral("急");
    const DocResult a = out.save(d, Administrator());
    QVERIFY(a.ok && out.check(a.code, clerk()).ok);
    // The clerk may check but not uncheck. The refusal leaves the document checked.
    QCOMPARE(out.uncheck(a.code, clerk()).message, DocText::UncheckSuperOnly);
    QVERIFY(out.load(a.code)->header.checked);
    const DocResult u = out.uncheck(a.code, Administrator());
    QVERIFY2(u.ok, qPrintable(u.message + u.detail));
    std::optional<Document> doc = out.load(a.code);
    QVERIFY(!doc->header.checked);
    // Uncheck appends a trace to the memo and writes the unchecking operator as auditer.
    QCOMPARE(doc->header.mem, QStringLiteral("急反审"));
    QCOMPARE(doc->header.auditer, Administrator().name);
    // Editable again; the save clears the checker's name.
    doc->lines.append(goodsLine("G2", 2, "1"));
    const DocResult e = out.save(*doc, clerk());
    QVERIFY2(e.ok, qPrintable(e.message + e.detail));
    // Editable again: 1 × 3 plus 2 × 1 gives 5.
    QCOMPARE(e.total, Money::fromString("5"));
    QCOMPARE(out.load(a.code)->header.auditer, QString());
    // A memo never written still gets its trace.
    TestDb::exec(Sql("update depotM set F_Mem = NULL"));
    QVERIFY(out.uncheck(a.code, Administrator()).ok);
    QCOMPARE(out.load(a.code)->header.mem, QStringLiteral("反审"));
}

void TestDocumentStore::operatorRights()
{
    DocumentStore out(TestDb::db(), documentKind(DocKind::SalesOut));
    // An operator with only a code and a name set; each right it asks for is refused with that
    // right's own text.
    DocOperator none;
    none.code = QStringLiteral("002");
    none.name = QStringLiteral("王五");
    QCOMPARE(out.save(salesDoc(), none).message, DocText::NoRightNew);
    const DocResult a = out.save(salesDoc({goodsLine("G1", 1, "1")}), Administrator());
    std::optional<Document> doc = out.load(a.code);
    QCOMPARE(out.save(*doc, none).message, DocText::NoRightEdit);
    QCOMPARE(out.remove(a.code, none).message, DocText::NoRightDelete);
    QCOMPARE(out.check(a.code, none).message, DocText::NoRightCheck);
    // Clearing an invoice asks for the edit right.
    QCOMPARE(out.setInvoice(a.code, std::nullopt, none).message, DocText::NoRightEdit);
    // Only the administrator's document was stored.
    QCOMPARE(count(Sql("select count(*) from depotM")), 1);

    // The rights come from the operator list; "000" holds them all.
    TestDb::exec(Sql("insert into OperList(F_Code, F_Name, F_new, F_edit, F_del, F_check, F_set, F_Flag) "
                     "values('005', '赵六', 1, 0, 0, 1, 0, 0), ('006', '停用', 1, 1, 1, 1, 1, 1)"));
    const std::optional<DocOperator> zhao = DocOperator::load(TestDb::db(), QStringLiteral("005"));
    QVERIFY(zhao);
    QCOMPARE(zhao->name, QStringLiteral("赵六"));
    QVERIFY(zhao->canNew && !zhao->canEdit && !zhao->canDelete && zhao->canCheck && !zhao->canSet);
    // 006, with F_Flag 1, is not loaded at all.
    QVERIFY(!DocOperator::load(TestDb::db(), QStringLiteral("006")));
    // 000 loads as the super user with the delete and set rights.
    const std::optional<DocOperator> admin = DocOperator::load(TestDb::db(), QStringLiteral("000"));
    QVERIFY(admin && admin->isSuperUser() && admin->canDelete && admin->canSet);
}

void TestDocumentStore::editOfDeletedDocumentRefused()
{
    DocumentStore out(TestDb::db(), documentKind(DocKind::SalesOut));
    const DocResult a = out.save(salesDoc({goodsLine("G1", 1, "1")}), Administrator());
    // Loaded before the deletion, as a window would still show it.
    std::optional<Document> doc = out.load(a.code);
    QVERIFY(out.remove(a.code, Administrator()).ok);
    doc->lines.append(goodsLine("G2", 1, "1"));
    // The stale copy is refused as gone and is not written back: both tables stay empty.
    const DocResult e = out.save(*doc, Administrator());
    QVERIFY(!e.ok);
    QCOMPARE(e.message, DocText::Gone);
    QCOMPARE(count(Sql("select count(*) from depotM")), 0);
    QCOMPARE(count(Sql("select count(*) from depotD")), 0);
    // Check and a second remove of the deleted code are refused as gone too.
    QCOMPARE(out.check(a.code, Administrator()).message, DocText::Gone);
    QCOMPARE(out.remove(a.code, Administrator()).message, DocText::Gone);
}

// What workstation A does to the document while B has it open.
enum class Meanwhile { Memo, Quantity, AddedLine, RemovedLine, Invoice, UncheckedAgain };

void TestDocumentStore::editedMeanwhileRefused_data()
{
    QTest::addColumn<int>("change");
    QTest::newRow("memo") << int(Meanwhile::Memo);
    QTest::newRow("one-quantity") << int(Meanwhile::Quantity);
    QTest::newRow("line-added") << int(Meanwhile::AddedLine);
    QTest::newRow("line-removed") << int(Meanwhile::RemovedLine);
    QTest::newRow("invoice-set") << int(Meanwhile::Invoice);
    QTest::newRow("checked-and-unchecked") << int(Meanwhile::UncheckedAgain);
}

void TestDocumentStore::editedMeanwhileRefused()
{
    QFETCH(int, change);
    // Two workstations, each on its own connection, open the same document for editing.
    Database other(TestDb::settings(), TestDb::baseDir(), QStringLiteral("workstation-a"));
    QVERIFY2(other.open(), qPrintable(other.lastError()));
    DocumentStore a(other, documentKind(DocKind::SalesOut));
    DocumentStore b(TestDb::db(), documentKind(DocKind::SalesOut));
    const DocResult made = b.save(salesDoc({goodsLine("G1", 1, "3"), goodsLine("G2", 2, "1.5")}), Administrator());
    QVERIFY(made.ok);
    // Both workstations load the same stored state, so their stamps are equal and not empty.
    std::optional<Document> docA = a.load(made.code), docB = b.load(made.code);
    QVERIFY(docA && docB);
    QVERIFY(!docB->header.stamp.isEmpty());
    QCOMPARE(docA->header.stamp, docB->header.stamp);

    // A changes the document meanwhile: by setting the invoice, by a check and uncheck, or by
    // saving an edited copy.
    const Meanwhile m = Meanwhile(change);
    if (m == Meanwhile::Invoice) {
        const InvoiceInfo invoice{kDay, QStringLiteral("普通发票"), QStringLiteral("7")};
        QVERIFY(a.setInvoice(made.code, invoice, clerk()).ok);
    } else if (m == Meanwhile::UncheckedAgain) {
        // After check then uncheck the document is open again, but the uncheck has appended its
        // trace to the memo.
        QVERIFY(a.check(made.code, clerk()).ok && a.uncheck(made.code, Administrator()).ok);
    } else {
        if (m == Meanwhile::Memo)
            docA->header.mem = QStringLiteral("A的备注");
        else if (m == Meanwhile::Quantity)
            docA->lines[1].amount = 3;
        else if (m == Meanwhile::AddedLine)
            docA->lines.append(goodsLine("G3", 1, "1"));
        else
            docA->lines.removeFirst();
        QVERIFY(a.save(*docA, clerk()).ok);
    }
    // What A left stored, for comparing B's result with.
    const std::optional<Document> afterA = a.load(made.code);
    QVERIFY(afterA);

    // B still shows the document as it was: its save is refused and writes nothing.
    Document edited = *docB;
    edited.header.mem = QStringLiteral("B的备注");
    edited.lines[0].amount = 9;
    edited.lines.append(goodsLine("G4", 4, "4"));
    // B's save carries the old stamp. It is refused with ChangedMeanwhile, and failed stays false
    // because no database error occurred.
    const DocResult refused = b.save(edited, Administrator());
    QVERIFY(!refused.ok);
    QVERIFY(!refused.failed);
    QCOMPARE(refused.message, DocText::ChangedMeanwhile);
    std::optional<Document> stored = b.load(made.code);
    QVERIFY(stored);
    // The stored document is A's in stamp, memo and line count, and depotD holds A's lines only.
    QCOMPARE(stored->header.stamp, afterA->header.stamp);
    QCOMPARE(stored->header.mem, afterA->header.mem);
    QCOMPARE(stored->lines.size(), afterA->lines.size());
    QCOMPARE(linesOf(QStringLiteral("depotD"), made.code), int(afterA->lines.size()));

    // Opened again, B's edit goes through, and goes on with the stamp of the next load.
    stored->header.mem = QStringLiteral("B的备注");
    stored->lines.append(goodsLine("G4", 4, "4"));
    const DocResult saved = b.save(*stored, Administrator());
    QVERIFY2(saved.ok, qPrintable(saved.message + saved.detail));
    // A reloads and sees B's memo and the added line.
    std::optional<Document> again = a.load(made.code);
    QCOMPARE(again->header.mem, QStringLiteral("B的备注"));
    QCOMPARE(again->lines.size(), afterA->lines.size() + 1);
    // A saves again from its fresh load, and this goes through.
    again->header.mem = QStringLiteral("再改");
    QVERIFY(a.save(*again, clerk()).ok);

    // A caller that never loaded the document (no stamp) replaces it, as before stamps.
    Document blind = *stored;
    blind.header.stamp.clear();
    QVERIFY(b.save(blind, Administrator()).ok);
    // The copy without a stamp carries B's memo and replaces A's later memo without refusal.
    QCOMPARE(b.load(made.code)->header.mem, QStringLiteral("B的备注"));
}

namespace {
// Workstation B saving its edit of a document, on its own connection.
class EditWorker : public QThread
{
public:
    // Keeps its own copy of the document to save in the thread.
    explicit EditWorker(Document doc) : m_doc(std::move(doc)) {}
    // Read by the test only after wait() returns, once run has finished.
    DocResult result;

protected:
    void run() override
    {
        // Opened inside the thread under its own name, so B's save uses its own connection.
        Database db(TestDb::settings(), TestDb::baseDir(), QStringLiteral("workstation-b"));
        if (!db.open()) {
            // A connection that fails to open is reported as failed, with the error as detail.
            result.failed = true;
            result.detail = db.lastError();
            return;
        }
        result = DocumentStore(db, documentKind(DocKind::SalesOut)).save(m_doc, Administrator());
    }

private:
    Document m_doc;
};
} // namespace

void TestDocumentStore::saveWaitsForASaveInProgress()
{
    // Only Postgres is tested, since the wait below is seen through pg_stat_activity.
    if (TestDb::engine() != Engine::Postgres)
        QSKIP("an SQLite save holds the whole file from its BEGIN IMMEDIATE");
    DocumentStore out(TestDb::db(), documentKind(DocKind::SalesOut));
    const DocResult made = out.save(salesDoc({goodsLine("G1", 1, "1")}), Administrator());
    QVERIFY(made.ok);
    std::optional<Document> doc = out.load(made.code);
    QVERIFY(doc);
    doc->header.mem = QStringLiteral("B的备注");
    // A's save is under way (its header row written, not yet committed) when B's begins: B must
    // wait for it and then see A's document, not compare with the one before and write over it.
    Database a(TestDb::settings(), TestDb::baseDir(), QStringLiteral("workstation-a"));
    QVERIFY2(a.open(), qPrintable(a.lastError()));
    // A's transaction updates the header memo and holds the row uncommitted while B starts.
    Transaction t(a);
    QVERIFY(t.started());
    QVERIFY(a.exec(Sql("update depotM set F_Mem = ? where F_Code = ?", {QStringLiteral("A的备注"), made.code})));
    EditWorker b(*doc);
    b.start();
    bool waiting = false;
    // Polls at most 200 times every 50 ms, about ten seconds, until some session of this database
    // waits on a lock.
    for (int i = 0; i < 200 && !waiting; ++i) {
        QThread::msleep(50);
        waiting = TestDb::scalar(Sql("select count(*) from pg_stat_activity "
                                           "where datname = current_database() and wait_event_type = 'Lock'"))
                      .toInt() > 0;
    }
    QVERIFY(waiting);
    // Committing A's update releases B.
    QVERIFY(t.commit());
    QVERIFY(b.wait(30000));
    // B then sees A's committed change: it is refused with ChangedMeanwhile, and A's memo stays.
    QCOMPARE(b.result.message, DocText::ChangedMeanwhile);
    QVERIFY(!b.result.ok);
    QCOMPARE(out.load(made.code)->header.mem, QStringLiteral("A的备注"));
}

void TestDocumentStore::stampStableAcrossSaves_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<DocumentLine>>("lines");
    const int out = int(DocKind::SalesOut);
    QTest::newRow("whole-numbers") << out << QList<DocumentLine>{goodsLine("G1", 2, "10"), goodsLine("G2", 1, "3")};
    // Fractional quantities, prices and rates, whose line totals are rounded to four decimals.
    QTest::newRow("fractions") << out << QList<DocumentLine>{goodsLine("G1", 1.1, "0.3333", 0.9),
                                                             goodsLine("G2", 0.1, "12.3456", 0.85)};
    QTest::newRow("negative-and-large")
        << out << QList<DocumentLine>{goodsLine("G1", -2.5, "99999.9999"), goodsLine("G2", 123456.789, "0.0001")};
    QTest::newRow("return") << int(DocKind::SalesReturn) << QList<DocumentLine>{goodsLine("G1", -1.3, "7.77", 0.95)};
    QTest::newRow("order") << int(DocKind::Order) << QList<DocumentLine>{goodsLine("G1", 3.3, "2.2")};
}

void TestDocumentStore::stampStableAcrossSaves()
{
    QFETCH(int, kind);
    QFETCH(QList<DocumentLine>, lines);
    const DocumentKind& k = documentKind(DocKind(kind));
    DocumentStore store(TestDb::db(), k);
    Document d = salesDoc(lines);
    // A memo with a quote and a backslash, so their round trip through storage is part of the
    // stamp.
    d.header.mem = QStringLiteral("引号' 反斜杠\\");
    const DocResult made = store.save(d, Administrator());
    QVERIFY2(made.ok, qPrintable(made.message + made.detail));
    const std::optional<Document> first = store.load(made.code);
    QVERIFY(first);
    // Two loads of the same stored document give the same stamp.
    QCOMPARE(store.load(made.code)->header.stamp, first->header.stamp);
    // Saved unchanged by the operator who made it: the values read back are the values written,
    // so the stamp stays; and every save in a row, each from the load after the last, goes through.
    for (int round = 0; round < 2; ++round) {
        const std::optional<Document> loaded = store.load(made.code);
        // Each round saves what it just loaded, by the operator who made it.
        const DocResult r = store.save(*loaded, Administrator());
        QVERIFY2(r.ok, qPrintable(r.message + r.detail));
        QCOMPARE(store.load(made.code)->header.stamp, first->header.stamp);
    }
}

void TestDocumentStore::deleteRemovesHeaderAndLines()
{
    DocumentStore out(TestDb::db(), documentKind(DocKind::SalesOut));
    DocumentStore ret(TestDb::db(), documentKind(DocKind::SalesReturn));
    const DocResult a = out.save(salesDoc({goodsLine("G1", 1, "1"), goodsLine("G2", 1, "1")}), Administrator());
    const DocResult b = out.save(salesDoc({goodsLine("G1", 1, "1")}), Administrator());
    // c is a return, stored in depotM beside the sales outs.
    const DocResult c = ret.save(salesDoc({goodsLine("G1", 1, "1")}), Administrator());
    // A store of one kind does not touch the other kind sharing its tables.
    QCOMPARE(ret.remove(a.code, Administrator()).message, DocText::Gone);
    QVERIFY(out.remove(a.code, Administrator()).ok);
    QCOMPARE(linesOf(QStringLiteral("depotD"), a.code), 0);
    QCOMPARE(linesOf(QStringLiteral("depotD"), b.code), 1);
    QCOMPARE(linesOf(QStringLiteral("depotD"), c.code), 1);
    // Two headers remain: the other sales out and the return, each with its line.
    QCOMPARE(count(Sql("select count(*) from depotM")), 2);
    QVERIFY(!out.load(a.code));
}

void TestDocumentStore::quotesAndBackslashes()
{
    // A client name with quotes, a backslash and a comment dash, bound into every statement that
    // writes it.
    const QString client = QStringLiteral("O'Brien \\ 贸易'--");
    const QString goods = QStringLiteral("螺丝'刀\\十字");
    TestDb::exec(Sql("insert into t_client(F_Code, F_Name) values('C1', ?)", {client}));
    // The goods code itself holds a quote and a backslash.
    Build::Goods(QStringLiteral("G'1\\"), goods).insert();
    DocumentStore out(TestDb::db(), documentKind(DocKind::SalesOut));
    Document d = salesDoc({goodsLine(QStringLiteral("G'1\\"), 2, "1.5")});
    d.header.client = client;
    d.header.mem = goods;
    d.lines[0].goodName = goods;
    const DocResult a = out.save(d, Administrator());
    QVERIFY2(a.ok, qPrintable(a.message + a.detail));
    const std::optional<Document> back = out.load(a.code);
    QCOMPARE(back->header.client, client);
    QCOMPARE(back->header.mem, goods);
    QCOMPARE(back->lines.at(0).goodName, goods);
    QCOMPARE(back->lines.at(0).goodCode, QStringLiteral("G'1\\"));
    QVERIFY(out.check(a.code, Administrator()).ok);
    QVERIFY(out.uncheck(a.code, Administrator()).ok);
    // The uncheck trace is appended after the stored memo text, which is unchanged.
    QCOMPARE(out.load(a.code)->header.mem, goods + QStringLiteral("反审"));
}

void TestDocumentStore::invoiceSetAndCleared()
{
    DocumentStore out(TestDb::db(), documentKind(DocKind::SalesOut));
    const DocResult a = out.save(salesDoc({goodsLine("G1", 1, "1")}), Administrator());
    // Before any invoice, F_KPdate read as text starts with DocText::AbsentDate.
    QCOMPARE(TestDb::scalar(Sql("select F_KPdate from depotM")).toString().left(10), DocText::AbsentDate);
    // setInvoice writes the date, type and a number with a quote, and makes the clerk the maker.
    QVERIFY(out.setInvoice(a.code, InvoiceInfo{kDay.addDays(1), QStringLiteral("增值税专用发票"), QStringLiteral("No'7")},
                           clerk())
                .ok);
    std::optional<Document> doc = out.load(a.code);
    QVERIFY(doc->header.invoiced);
    QCOMPARE(doc->header.invoiceDate, kDay.addDays(1));
    QCOMPARE(doc->header.invoiceType, QStringLiteral("增值税专用发票"));
    QCOMPARE(doc->header.invoiceNumber, QStringLiteral("No'7"));
    QCOMPARE(doc->header.maker, clerk().name);
    // Removed in the editor and saved: the absent date, empty kind and number.
    doc->header.invoiced = false;
    QVERIFY(out.save(*doc, Administrator()).ok);
    doc = out.load(a.code);
    QVERIFY(!doc->header.invoiced);
    // The save wrote the absent date back into F_KPdate.
    QCOMPARE(TestDb::scalar(Sql("select F_KPdate from depotM")).toString().left(10), DocText::AbsentDate);
    QCOMPARE(doc->header.invoiceType, QString());
    QCOMPARE(doc->header.invoiceNumber, QString());
    // Set through the editor, removed at once.
    doc->header.invoiced = true;
    doc->header.invoiceDate = kDay;
    doc->header.invoiceType = QStringLiteral("普通发票");
    QVERIFY(out.save(*doc, Administrator()).ok);
    QCOMPARE(out.load(a.code)->header.invoiceDate, kDay);
    // setInvoice with nullopt removes what the editor set.
    QVERIFY(out.setInvoice(a.code, std::nullopt, Administrator()).ok);
    doc = out.load(a.code);
    QVERIFY(!doc->header.invoiced);
    QCOMPARE(TestDb::scalar(Sql("select F_KPdate from depotM")).toString().left(10), DocText::AbsentDate);
    QCOMPARE(doc->header.invoiceType, QString());
    // Orders have no invoice.
    DocumentStore dd(TestDb::db(), documentKind(DocKind::Order));
    // An order store refuses setInvoice with NoInvoice.
    QCOMPARE(dd.setInvoice(a.code, std::nullopt, Administrator()).message, DocText::NoInvoice);
}

void TestDocumentStore::orders()
{
    // An order keeps its delivery date and salesman; the department box is hidden and stays as given.
    DocumentStore dd(TestDb::db(), documentKind(DocKind::Order));
    Document o = salesDoc({goodsLine("G1", 10, "5")});
    o.header.deliveryDate = kDay.addDays(14);
    // The department is cleared, yet the order saves.
    o.header.depot.clear();
    const DocResult r = dd.save(o, Administrator());
    QVERIFY2(r.ok, qPrintable(r.message + r.detail));
    // Orders number by their own prefix: the first is XDD plus the day and 001.
    QCOMPARE(r.code, QStringLiteral("XDD") + kDayCode + QStringLiteral("001"));
    const std::optional<Document> back = dd.load(r.code);
    QCOMPARE(back->header.deliveryDate, kDay.addDays(14));
    QCOMPARE(back->header.empName, QStringLiteral("李四"));
    // Orders are written with F_OperFlag −1.
    QCOMPARE(TestDb::scalar(Sql("select F_OperFlag from ddDepotM")).toInt(), -1);
    // No delivery date given: the absent date.
    o.header.deliveryDate = QDate();
    QVERIFY(dd.save(o, Administrator()).ok);
    // The second order ends in 002; with no delivery date, its F_JHdate holds the absent date.
    QCOMPARE(TestDb::scalar(Sql("select max(F_JHdate) from ddDepotM where F_Code like '%002'")).toString().left(10),
             DocText::AbsentDate);
}

void TestDocumentStore::receipts()
{
    // Receipt lines name sales outs; the handler is never written; a check writes no date; a checked
    // receipt refuses its deletion with its own words.
    DocumentStore xs(TestDb::db(), documentKind(DocKind::SalesOut));
    // Two sales outs, 001 and 002, for the receipt lines to name.
    for (int i = 0; i < 2; ++i)
        QVERIFY(xs.save(salesDoc({goodsLine("G1", 1, "1")}), Administrator()).ok);
    DocumentStore sk(TestDb::db(), documentKind(DocKind::Receipt));
    Document r;
    r.header.client = QStringLiteral("甲公司");
    r.header.account = QStringLiteral("基本户");
    r.header.payMode = QStringLiteral("现金");
    r.header.empName = QStringLiteral("李四");
    DocumentLine l1, l2;
    l1.cgdCode = QStringLiteral("XSD") + kDayCode + QStringLiteral("001");
    l1.total = Money::fromString("600");
    l2.cgdCode = QStringLiteral("XSD") + kDayCode + QStringLiteral("002");
    l2.total = Money::fromString("0.0001");
    // Blank lines around two named sales; the total is 600 + 0.0001 = 600.0001.
    r.lines = {DocumentLine(), l1, DocumentLine(), l2};
    const DocResult s = sk.save(r, Administrator());
    QVERIFY2(s.ok, qPrintable(s.message + s.detail));
    QCOMPARE(s.code, QStringLiteral("SKD") + kDayCode + QStringLiteral("001"));
    QCOMPARE(s.total, Money::fromString("600.0001"));
    QVERIFY(sk.check(s.code, Administrator()).ok);
    const std::optional<Document> back = sk.load(s.code);
    // The blanks were dropped, leaving two lines, the first naming 001.
    QCOMPARE(back->lines.size(), 2);
    QCOMPARE(back->lines.at(0).cgdCode, l1.cgdCode);
    QCOMPARE(back->header.payMode, QStringLiteral("现金"));
    // The handler is not stored, and checking left the audit date invalid.
    QCOMPARE(back->header.empName, QString());
    QVERIFY(back->header.checked);
    QVERIFY(!back->header.audDate.isValid());
    const DocResult del = sk.remove(s.code, Administrator());
    QCOMPARE(del.failure, DocFailure::Checked);
    QCOMPARE(del.message, DocText::CheckedNoDelete);
    // The refused deletion leaves both lines in cashPayD.
    QCOMPARE(linesOf(QStringLiteral("cashPayD"), s.code), 2);
    // An empty receipt is saved with total 0.
    r.lines.clear();
    // Same client and account, no lines: a new receipt saved with total 0.
    QCOMPARE(sk.save(r, Administrator()).total, Money());
}

void TestDocumentStore::prepayments()
{
    // No lines, the amount as given (negative too), no check state; codes of the day one after the
    // other, a code taken meanwhile replaced.
    DocumentStore yf(TestDb::db(), documentKind(DocKind::Prepayment));
    Document p;
    p.header.client = QStringLiteral("甲公司");
    p.header.empName = QStringLiteral("李四");
    p.header.total = Money::fromString("-300");
    p.header.oldCode = QStringLiteral("票-1");
    // The goods line given is not stored: the loaded prepayment has no lines.
    p.lines = {goodsLine("G1", 1, "1")};
    QStringList codes;
    for (int i = 0; i < 3; ++i) {
        // Each save takes its code from nextCode just before, so none is renumbered.
        p.header.code = yf.nextCode();
        const DocResult y = yf.save(p, Administrator());
        QVERIFY2(y.ok, qPrintable(y.message + y.detail));
        QVERIFY(!y.renumbered);
        codes << y.code;
    }
    QCOMPARE(codes, (QStringList{QStringLiteral("YFD") + kDayCode + QStringLiteral("001"),
                                 QStringLiteral("YFD") + kDayCode + QStringLiteral("002"),
                                 QStringLiteral("YFD") + kDayCode + QStringLiteral("003")}));
    // Saving with 002, already taken, renumbers to 004, the next free number.
    p.header.code = codes.at(1);
    const DocResult taken = yf.save(p, Administrator());
    QVERIFY(taken.renumbered);
    QCOMPARE(taken.code, QStringLiteral("YFD") + kDayCode + QStringLiteral("004"));
    const std::optional<Document> back = yf.load(codes.at(0));
    QCOMPARE(back->header.total, Money::fromString("-300"));
    QCOMPARE(back->header.oldCode, QStringLiteral("票-1"));
    QVERIFY(back->lines.isEmpty());
    // Prepayments are refused check with NotCheckable.
    QCOMPARE(yf.check(codes.at(0), Administrator()).failure, DocFailure::NotCheckable);
    // Receipts and prepayments share their table without seeing each other.
    QCOMPARE(yf.dayList(kDay).size(), 4);
    QVERIFY(DocumentStore(TestDb::db(), documentKind(DocKind::Receipt)).dayList(kDay).isEmpty());
}

namespace {
// One workstation: its own connection, saving `count` sales outs; line i of document k carries
// the mark "w<worker>-<k>" so each document's lines can be told from all others.
class SaveWorker : public QThread
{
public:
    SaveWorker(int worker, int count) : m_worker(worker), m_count(count) {}
    // The codes of the saved documents in order, read after wait() returns.
    QStringList codes;
    // The first failure, which stops the worker; empty when all saves went through.
    QString error;

protected:
    void run() override
    {
        // Each worker opens its own named connection inside its thread.
        Database db(TestDb::settings(), TestDb::baseDir(), QStringLiteral("worker-%1").arg(m_worker));
        if (!db.open()) {
            error = db.lastError();
            return;
        }
        DocumentStore store(db, documentKind(DocKind::SalesOut));
        for (int k = 0; k < m_count; ++k) {
            Document d = salesDoc();
            const QString mark = QStringLiteral("w%1-%2").arg(m_worker).arg(k);
            d.header.mem = mark;
            // Document k gets k % 4 + 1 lines, goods G0 upward, each marked like the header.
            for (int i = 0; i <= k % 4; ++i) {
                DocumentLine l = goodsLine(QStringLiteral("G%1").arg(i), 1, "1");
                l.mem = mark;
                d.lines.append(l);
            }
            const DocResult r = store.save(d, Administrator());
            // Stops at the first refused save, keeping its message and detail.
            if (!r.ok) {
                error = r.message + r.detail;
                return;
            }
            codes << r.code;
        }
    }

private:
    int m_worker;
    int m_count;
};
} // namespace

void TestDocumentStore::concurrentSaves()
{
    if (TestDb::engine() != Engine::Postgres)
        QSKIP("several workstations at once: the shared database server");
    // 8 workers each saving 50 sales outs: 400 documents at once.
    constexpr int kWorkers = 8, kEach = 50;
    std::vector<std::unique_ptr<SaveWorker>> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.push_back(std::make_unique<SaveWorker>(w, kEach));
    for (auto& w : workers)
        w->start();
    QSet<QString> codes;
    for (auto& w : workers) {
        // Each worker is given up to 300 seconds to finish.
        QVERIFY(w->wait(300000));
        QVERIFY2(w->error.isEmpty(), qPrintable(w->error));
        QCOMPARE(w->codes.size(), kEach);
        for (const QString& c : std::as_const(w->codes))
            codes.insert(c);
    }
    // 400 distinct codes means no two saves got the same number.
    QCOMPARE(codes.size(), kWorkers * kEach);
    QCOMPARE(count(Sql("select count(*) from depotM")), kWorkers * kEach);
    // Every document holds exactly its own lines: as many as it was saved with, all with its mark.
    QSqlQuery q;
    // Per header, counts all its lines and those whose memo equals the header's memo.
    QVERIFY(TestDb::db().query(Sql("select m.F_Code, m.F_Mem, count(d.F_ID), "
                                   "sum(case when d.F_Mem = m.F_Mem then 1 else 0 end) "
                                   "from depotM m left join depotD d on d.F_Code = m.F_Code "
                                   "group by m.F_Code, m.F_Mem"),
                               q));
    int docs = 0;
    while (q.next()) {
        ++docs;
        const QString mark = q.value(1).toString();
        // k is read back from the mark after the dash, so w3-17 gives 17.
        const int k = mark.section(u'-', 1).toInt();
        // Both counts must equal k % 4 + 1: no line is missing, extra or another document's.
        QCOMPARE(q.value(2).toInt(), k % 4 + 1);
        QCOMPARE(q.value(3).toInt(), k % 4 + 1);
    }
    QCOMPARE(docs, kWorkers * kEach);
    int lines = 0;
    // Per worker, k from 0 to 49 gives twelve cycles of 1+2+3+4 = 120, plus 1 and 2 for k = 48 and
    // 49: 123. Eight workers give 984 lines.
    for (int k = 0; k < kEach; ++k)
        lines += (k % 4 + 1) * kWorkers;
    QCOMPARE(count(Sql("select count(*) from depotD")), lines);
}

namespace {

QString dayCode(const char* prefix, int n)
{
    // dayCode("XSD", 1) gives XSD20260309001; the number is padded to three digits.
    return QLatin1String(prefix) + kDayCode + QString::number(n).rightJustified(3, u'0');
}

Document receiptFor(const QString& client, const QList<std::pair<QString, const char*>>& lines)
{
    // A receipt of the given client with its account filled; each pair becomes a line naming a
    // code with an amount.
    Document r;
    r.header.client = client;
    r.header.account = QStringLiteral("基本户");
    for (const auto& [code, amount] : lines) {
        DocumentLine l;
        l.cgdCode = code;
        l.total = Money::fromString(QLatin1String(amount));
        r.lines << l;
    }
    return r;
}

DocResult saveAs(DocKind kind, const Document& d, Database& db = TestDb::db())
{
    // Calls Build::ClientOf on the header's client before the save. The default database is the
    // test's own; another Database saves on its connection.
    Build::ClientOf(d.header.client);
    return DocumentStore(db, documentKind(kind)).save(d, Administrator());
}

} // namespace

void TestDocumentStore::namedDocumentsKept_data()
{
    // Two orders of Acme: XDD…001 delivered by the sales out XSD…001 (its G1), XDD…002 only named by
    // the return XTD…001. XSD…001 is on the receipt SKD…001, the return on a receipt line written
    // by another program, in other letters; XSD…002 is on no receipt; XDD…003 is named by nothing.
    QTest::addColumn<QString>("action");
    // The text of the Referenced refusal; empty when the action goes through.
    QTest::addColumn<QString>("refusal"); // empty: done
    const QString xsd1 = dayCode("XSD", 1), skd1 = dayCode("SKD", 1);
    // The sale on SKD…001 cannot be deleted, and the refusal names that receipt.
    QTest::newRow("settled-sale-not-deleted") << "delete XSD1" << DocText::SettledNoDelete(skd1);
    // The return is settled by the line inserted under SKD-OLD, whose code is in lower case.
    QTest::newRow("settled-return-not-deleted") << "delete XTD1" << DocText::SettledNoDelete(QStringLiteral("SKD-OLD"));
    QTest::newRow("settled-sale-keeps-client") << "client XSD1 Other" << DocText::SettledNoClientChange(skd1);
    // Changing the client only in letter case is allowed on a settled sale.
    QTest::newRow("settled-sale-client-letter-case") << "client XSD1 ACME" << QString();
    QTest::newRow("settled-sale-amounts-edited") << "amount XSD1" << QString();
    // Before the delete, another connection saves a receipt naming XSD…002. It becomes SKD…002,
    // which the refusal names.
    QTest::newRow("receipt-of-other-workstation-counts") << "delete XSD2 paid elsewhere" << DocText::SettledNoDelete(dayCode("SKD", 2));
    QTest::newRow("unsettled-sale-deleted") << "delete XSD2" << QString();
    QTest::newRow("unsettled-sale-other-client") << "client XSD2 Other" << QString();
    QTest::newRow("delivered-order-not-deleted") << "delete XDD1" << DocText::DeliveredNoDelete(xsd1);
    QTest::newRow("returned-order-not-deleted") << "delete XDD2" << DocText::ReturnedNoDelete(dayCode("XTD", 1));
    QTest::newRow("order-named-by-nothing-deleted") << "delete XDD3" << QString();
    // Dropping G1 from XDD…001 is refused, since XSD…001 delivered G1 from it.
    QTest::newRow("delivered-goods-kept") << "drop G1 XDD1" << DocText::DeliveredGoodsKept(QStringLiteral("G1"), xsd1);
    QTest::newRow("undelivered-goods-dropped") << "drop G2 XDD1" << QString();
    // A return naming the order does not keep its goods.
    QTest::newRow("returned-goods-dropped") << "drop G1 XDD2" << QString();
    QTest::newRow("delivered-quantity-lowered") << "amount XDD1" << QString();
    // A delivered order may still be checked and unchecked.
    QTest::newRow("delivered-order-unchecked") << "uncheck XDD1" << QString();
}

void TestDocumentStore::namedDocumentsKept()
{
    QFETCH(QString, action);
    QFETCH(QString, refusal);
    const QString acme = QStringLiteral("Acme");
    // A 2 × 10 line of the given goods whose jhCode names the order, saved for the test client.
    auto sale = [&](DocKind kind, const QString& order, const QString& goods) {
        Document d = salesDoc({goodsLine(goods, 2, "10")});
        d.header.client = acme;
        d.lines[0].jhCode = order;
        const DocResult r = saveAs(kind, d);
        QVERIFY2(r.ok, qPrintable(r.message + r.detail));
    };
    // Three orders XDD…001 to 003, each with G1 10 × 10 and G2 5 × 3.
    for (int i = 0; i < 3; ++i) {
        Document o = salesDoc({goodsLine("G1", 10, "10"), goodsLine("G2", 5, "3")});
        o.header.client = acme;
        QVERIFY(saveAs(DocKind::Order, o).ok);
    }
    // XSD…001 names XDD…001 for G1; XSD…002 names no order; the return XTD…001 names XDD…002.
    sale(DocKind::SalesOut, dayCode("XDD", 1), QStringLiteral("G1"));
    sale(DocKind::SalesOut, QString(), QStringLiteral("G2"));
    sale(DocKind::SalesReturn, dayCode("XDD", 2), QStringLiteral("G1"));
    // Receipt SKD…001 pays 5 on XSD…001.
    QVERIFY(saveAs(DocKind::Receipt, receiptFor(acme, {{dayCode("XSD", 1), "5"}})).ok);
    // A receipt line written directly into the table, naming xtd…001 in lower case.
    Build::DocLine(DocKind::Receipt, "SKD-OLD").saleCode(dayCode("xtd", 1)).total(1).insert();

    const QStringList words = action.split(u' ');
    // The second word gives prefix and number, so XSD1 gives XSD20260309001. For drop, the goods
    // word makes an unused code; the target comes from the third word.
    const QString code = dayCode(qPrintable(words.value(1).left(3)), words.value(1).right(1).toInt());
    const QString target = words.value(0) == QLatin1String("drop") ? dayCode("XDD", words.value(2).right(1).toInt()) : code;
    // The kind is found from the target's prefix, so the store matches the document acted on.
    const DocumentKind& kind = *documentKindOfCode(target);
    DocumentStore store(TestDb::db(), kind);
    DocResult r;
    if (words.value(0) == QLatin1String("delete")) {
        if (action.endsWith(QLatin1String("paid elsewhere"))) {
            // A receipt another workstation saved a moment before.
            Database other(TestDb::settings(), TestDb::baseDir(), QStringLiteral("workstation-b"));
            QVERIFY2(other.open(), qPrintable(other.lastError()));
            QVERIFY(saveAs(DocKind::Receipt, receiptFor(acme, {{target, "1"}}), other).ok);
        }
        r = store.remove(target, Administrator());
    } else if (words.value(0) == QLatin1String("uncheck")) {
        // The order is checked first, since only a checked document can be unchecked.
        QVERIFY(store.check(target, Administrator()).ok);
        r = store.uncheck(target, Administrator());
    } else {
        std::optional<Document> d = store.load(target);
        QVERIFY(d);
        if (words.value(0) == QLatin1String("client")) {
            d->header.client = words.value(2);
            Build::ClientOf(d->header.client); // a listed client: the refusal tested is the settlement's
        }
        else if (words.value(0) == QLatin1String("amount"))
            for (DocumentLine& l : d->lines) {
                l.amount = 1;
                l.total = LineAmount(l.amount, l.price, l.rate);
            }
        else
            d->lines.removeIf([&](const DocumentLine& l) { return l.goodCode == words.value(1); });
        r = store.save(*d, Administrator());
    }
    if (refusal.isEmpty()) {
        QVERIFY2(r.ok, qPrintable(r.message + r.detail));
        return;
    }
    QCOMPARE(r.failure, DocFailure::Referenced);
    QCOMPARE(r.message, refusal);
    // Nothing changed: the document is there as it was.
    const std::optional<Document> after = store.load(target);
    QVERIFY(after);
    QCOMPARE(after->header.client, acme);
    // Nothing was written: the client is still the test client, and orders keep their two lines,
    // others their one.
    QCOMPARE(after->lines.size(), kind.kind == DocKind::Order ? 2 : 1);
}

void TestDocumentStore::linesNameTheirClientsDocuments_data()
{
    // ABC's documents: the sales out XSD…001, the return XTD…001 and the order XDD…001; ABCD's sales
    // out XSD…002 and order XDD…002. A receipt of ABC and a sales out of ABC with these lines
    // ("code|amount"; "-" a blank line).
    QTest::addColumn<DocKind>("kind");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("refusal"); // empty: saved
    QTest::addColumn<int>("line");        // the line the refusal names
    const QString xsd1 = dayCode("XSD", 1), xsd2 = dayCode("XSD", 2), xdd1 = dayCode("XDD", 1),
                  xdd2 = dayCode("XDD", 2), abc = QStringLiteral("ABC");
    QTest::newRow("receipt-own-sale") << DocKind::Receipt << QStringList{xsd1 + "|40"} << QString() << 0;
    // The sale's code in lower case still matches.
    QTest::newRow("receipt-own-sale-letter-case") << DocKind::Receipt << QStringList{xsd1.toLower() + "|40"} << QString() << 0;
    // Paying more than the sale's amount is allowed.
    QTest::newRow("receipt-overpays") << DocKind::Receipt << QStringList{xsd1 + "|5000"} << QString() << 0;
    // ABCD's sale is refused for ABC: a client must match whole, not as the start of a longer
    // name.
    QTest::newRow("receipt-longer-clients-sale")
        << DocKind::Receipt << QStringList{xsd2 + "|40"} << DocText::NotClientsSale(1, xsd2, abc) << 1;
    QTest::newRow("receipt-missing-sale")
        << DocKind::Receipt << QStringList{dayCode("XSD", 9) + "|40"} << DocText::NotClientsSale(1, dayCode("XSD", 9), abc) << 1;
    QTest::newRow("receipt-order-code")
        << DocKind::Receipt << QStringList{xdd1 + "|40"} << DocText::NotClientsSale(1, xdd1, abc) << 1;
    QTest::newRow("receipt-return-code")
        << DocKind::Receipt << QStringList{dayCode("XTD", 1) + "|40"} << DocText::NotClientsSale(1, dayCode("XTD", 1), abc) << 1;
    // An amount without a sale code is refused, naming an empty code.
    QTest::newRow("receipt-amount-without-sale")
        << DocKind::Receipt << QStringList{"|40"} << DocText::NotClientsSale(1, QString(), abc) << 1;
    QTest::newRow("receipt-line-counted-past-blank")
        << DocKind::Receipt << QStringList{xsd1 + "|40", "-", xsd2 + "|1"} << DocText::NotClientsSale(3, xsd2, abc) << 3;
    QTest::newRow("sale-of-own-order") << DocKind::SalesOut << QStringList{xdd1 + "|1"} << QString() << 0;
    QTest::newRow("sale-of-longer-clients-order")
        << DocKind::SalesOut << QStringList{xdd1 + "|1", xdd2 + "|1"} << DocText::NotClientsOrder(2, xdd2, abc) << 2;
    // A code naming no order passes on a sales out, while a receipt refuses a missing sale.
    QTest::newRow("sale-naming-no-order") << DocKind::SalesOut << QStringList{"P-77|1"} << QString() << 0;
}

void TestDocumentStore::linesNameTheirClientsDocuments()
{
    QFETCH(DocKind, kind);
    QFETCH(QStringList, lines);
    QFETCH(QString, refusal);
    QFETCH(int, line);
    // ABC is saved first, so its order and sales out are 001 and ABCD's are 002.
    for (const char* client : {"ABC", "ABCD"}) {
        Document d = salesDoc({goodsLine("G1", 10, "10")});
        d.header.client = QLatin1String(client);
        QVERIFY(saveAs(DocKind::Order, d).ok);
        QVERIFY(saveAs(DocKind::SalesOut, d).ok);
    }
    // The return of ABC becomes XTD…001.
    Document ret = salesDoc({goodsLine("G1", 1, "10")});
    ret.header.client = QStringLiteral("ABC");
    QVERIFY(saveAs(DocKind::SalesReturn, ret).ok);

    Document d;
    if (kind == DocKind::Receipt) {
        d = receiptFor(QStringLiteral("ABC"), {});
    } else {
        d = salesDoc();
        d.header.client = QStringLiteral("ABC");
    }
    // Each entry splits on | into code and amount; "-" leaves a default, blank line.
    for (const QString& l : lines) {
        DocumentLine line;
        if (l != QLatin1String("-")) {
            if (kind == DocKind::Receipt) {
                line.cgdCode = l.section(u'|', 0, 0);
                line.total = Money::fromString(l.section(u'|', 1));
            } else {
                // On a sales out, the amount field is the quantity at price 10, and the code goes
                // to jhCode.
                line = goodsLine("G1", l.section(u'|', 1).toDouble(), "10");
                line.jhCode = l.section(u'|', 0, 0);
            }
        }
        d.lines << line;
    }
    const int before = count(Sql(QStringLiteral("select count(*) from ") + documentKind(kind).headerTable));
    const DocResult r = saveAs(kind, d);
    if (refusal.isEmpty()) {
        QVERIFY2(r.ok, qPrintable(r.message + r.detail));
        return;
    }
    QCOMPARE(r.failure, DocFailure::BadLine);
    QCOMPARE(r.message, refusal);
    QCOMPARE(r.line, line);
    // The refused save left the kind's header count as before.
    QCOMPARE(count(Sql(QStringLiteral("select count(*) from ") + documentKind(kind).headerTable)), before);
}

TARVO_DB_TEST_MAIN(TestDocumentStore)
#include "tst_documentstore.moc"
