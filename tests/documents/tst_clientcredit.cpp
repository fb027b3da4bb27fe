// The client's receivable and credit limit at entry: the figure the editors show and ask about,
// and the check the sales-out save makes again inside its transaction, on both engines.

#include "AppState.h"
#include "Builders.h"
#include "ClientCredit.h"
#include "Clients.h"
#include "Database.h"
#include "DatabaseSetup.h"
#include "DocumentStore.h"
#include "ExcelImport.h"
#include "Messages.h"
#include "ReportCatalogue.h"
#include "ReportOutput.h"
#include "Schema.h"
#include "TestDb.h"

#include <QSqlRecord>

#include <QtTest>

namespace {

using Build::Administrator;

const QString kClient = QStringLiteral("甲公司");

DocumentLine line(double amount, const char* price)
{
    DocumentLine l;
    l.goodCode = QStringLiteral("G1");
    l.amount = amount;
    l.price = Money::fromString(QLatin1String(price));
    l.total = LineAmount(amount, l.price, 1);
    return l;
}

Document doc(double amount, const char* price, const QString& client = kClient)
{
    Document d;
    d.header.client = client;
    d.header.depot = QStringLiteral("销售一部");
    d.header.empName = QStringLiteral("李四");
    d.header.makeDate = QDate(2026, 3, 9);
    d.lines = {line(amount, price)};
    return d;
}

Money money(const char* text)
{
    return Money::fromString(QLatin1String(text));
}

int salesOf(const QString& client)
{
    return TestDb::scalar(Sql("select count(*) from depotM where F_Client = ?", {client})).toInt();
}

void setLimit(const QString& client, const char* limit)
{
    TestDb::exec(Sql("update t_client set F_CreditLimit = ? where F_Name = ?", {money(limit), client}));
}

} // namespace

class TestClientCredit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TestDb::fresh(); }
    void init();

    void receivableIsTheSummaryClosing();
    void newSale_data();
    void newSale();
    void editAcrossTheLimitAsks();
    void movedPastWhatWasAcceptedRefused();
    void editorSaveAsksWithNoAsDefault();
    void ordersShowButAreNotStopped();
    void limitStoredByEditorAndImport();
    void upgradeAddsTheLimit();
    void sumsBeyondOneAmount();
    void unreadableStoredAmountIsNamed();
};

void TestClientCredit::init()
{
    TestDb::resetData();
    Build::Goods("G1", QStringLiteral("笔记本")).insert();
    // 甲公司 owes 100 from before; 甲公司二部 is another client whose name contains the first.
    Build::Client("K1", kClient).owing(money("100")).insert();
    Build::Client("K2", QStringLiteral("甲公司二部")).owing(money("5000")).insert();
}

void TestClientCredit::receivableIsTheSummaryClosing()
{
    DocumentStore out(TestDb::db(), documentKind(DocKind::SalesOut));
    DocumentStore back(TestDb::db(), documentKind(DocKind::SalesReturn));
    QVERIFY(out.save(doc(3, "10"), Administrator()).ok);   // +30
    QVERIFY(back.save(doc(1, "4"), Administrator()).ok);   // -4
    Build::DocHeader(DocKind::Receipt, QStringLiteral("SKD202603090001"))
        .operFlag(1)
        .client(kClient)
        .made(QDate(2026, 3, 9))
        .total(6)
        .insert(); // -6
    QString error;
    const std::optional<Money> r = ClientReceivable(TestDb::db(), kClient, &error);
    QVERIFY2(r, qPrintable(error));
    QCOMPARE(*r, money("120"));
    // The name as the operator typed it, in another case or with blanks, is the same client; a name
    // the summary has no row for owes nothing.
    QCOMPARE(*ClientReceivable(TestDb::db(), QStringLiteral(" 甲公司 ")), money("120"));
    QCOMPARE(*ClientReceivable(TestDb::db(), QStringLiteral("乙公司")), Money());
}

void TestClientCredit::newSale_data()
{
    QTest::addColumn<QString>("limit");
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("amount");
    QTest::addColumn<bool>("asks");
    QTest::addColumn<QString>("after"); // the receivable the save would leave
    const int out = int(DocKind::SalesOut), back = int(DocKind::SalesReturn);
    QTest::newRow("no-limit-never-asks") << "0" << out << 1000.0 << false << "10100";
    QTest::newRow("stays-under") << "200" << out << 9.0 << false << "190";
    QTest::newRow("reaches-exactly") << "200" << out << 10.0 << false << "200";
    QTest::newRow("crosses") << "200" << out << 11.0 << true << "210";
    // A return lowers what is owed: never asked, even for a client already above its limit (the
    // figure is what is owed now).
    QTest::newRow("return-never-asks") << "50" << back << 2.0 << false << "100";
}

void TestClientCredit::newSale()
{
    QFETCH(QString, limit);
    QFETCH(int, kind);
    QFETCH(double, amount);
    QFETCH(bool, asks);
    QFETCH(QString, after);
    setLimit(kClient, qPrintable(limit));
    const DocumentKind& k = documentKind(DocKind(kind));
    const Document d = doc(amount, "10");
    QString error;
    const std::optional<CreditFigure> f = CreditAfterSave(TestDb::db(), k, d, &error);
    QVERIFY2(f, qPrintable(error));
    QCOMPARE(f->balance, Money::fromString(after));
    QCOMPARE(f->over(), asks);

    DocumentStore store(TestDb::db(), k);
    DocResult r = store.save(d, Administrator());
    QCOMPARE(r.ok, !asks);
    if (asks) {
        // Not asked (or 否): nothing written, and the message is the question with its figures.
        QCOMPARE(r.failure, DocFailure::OverCredit);
        QCOMPARE(r.message, CreditText::OverLimit(kClient, f->balance, f->limit));
        QCOMPARE(r.creditBalance, f->balance);
        QCOMPARE(salesOf(kClient), 0);
        // 是: saved up to the figure asked about.
        r = store.save(d, Administrator(), CreditConsent::upTo(f->balance));
        QVERIFY2(r.ok, qPrintable(r.message + r.detail));
    }
    QCOMPARE(salesOf(kClient), 1);
    if (k.credit == CreditRule::Enforce)
        QCOMPARE(*ClientReceivable(TestDb::db(), kClient), f->balance);
}

void TestClientCredit::editAcrossTheLimitAsks()
{
    setLimit(kClient, "200");
    DocumentStore store(TestDb::db(), documentKind(DocKind::SalesOut));
    const DocResult made = store.save(doc(5, "10"), Administrator()); // 150: under
    QVERIFY(made.ok);
    std::optional<Document> d = store.load(made.code);
    QVERIFY(d);
    // The stored 50 is replaced by 120, not added to: 220.
    d->lines = {line(12, "10")};
    const std::optional<CreditFigure> f = CreditAfterSave(TestDb::db(), store.kind(), *d);
    QVERIFY(f);
    QCOMPARE(f->balance, money("220"));
    QVERIFY(f->over());
    const DocResult refused = store.save(*d, Administrator());
    QCOMPARE(refused.failure, DocFailure::OverCredit);
    QCOMPARE(store.load(made.code)->header.total, money("50"));
    // An edit that lowers the sale is no question.
    d->lines = {line(4, "10")};
    QVERIFY(!CreditAfterSave(TestDb::db(), store.kind(), *d)->over());
    QVERIFY(store.save(*d, Administrator()).ok);
    QCOMPARE(*ClientReceivable(TestDb::db(), kClient), money("140"));
}

void TestClientCredit::movedPastWhatWasAcceptedRefused()
{
    setLimit(kClient, "200");
    DocumentStore store(TestDb::db(), documentKind(DocKind::SalesOut));
    const Document d = doc(11, "10");
    const std::optional<CreditFigure> asked = CreditAfterSave(TestDb::db(), store.kind(), d);
    QVERIFY(asked && asked->over());
    // While the operator reads the question, another workstation sells 5 more to the client.
    QVERIFY(store.save(doc(1, "5"), Administrator(), CreditConsent::any()).ok);
    const DocResult r = store.save(d, Administrator(), CreditConsent::upTo(asked->balance));
    QVERIFY(!r.ok);
    QCOMPARE(r.failure, DocFailure::OverCredit);
    QCOMPARE(r.creditBalance, money("215"));
    QCOMPARE(r.message, CreditText::MovedPastAccepted(kClient, money("215"), money("210")));
    QCOMPARE(salesOf(kClient), 1);
    // Accepting the new figure saves it; --over-credit saves whatever it comes to.
    QVERIFY(store.save(d, Administrator(), CreditConsent::upTo(r.creditBalance)).ok);
    QVERIFY(store.save(doc(100, "10"), Administrator(), CreditConsent::any()).ok);
    QCOMPARE(salesOf(kClient), 3);
}

void TestClientCredit::editorSaveAsksWithNoAsDefault()
{
    setLimit(kClient, "200");
    DocumentStore store(TestDb::db(), documentKind(DocKind::SalesOut));
    const Document d = doc(11, "10");
    ScopedScriptedMessages mess;
    // The editor's question: 否 as the default.
    const CreditQuestion ask = [&mess](const QString& q) { return mess->showMess(q, MessQuestionNo) == AnswerYes; };
    // 否 (also what Enter gives): nothing saved, no other message.
    QVERIFY(!SaveAskingCredit(store, TestDb::db(), d, Administrator(), ask));
    QCOMPARE(mess->shown.size(), 1);
    QCOMPARE(mess->shown.at(0).kind, int(MessQuestionNo));
    QCOMPARE(mess->shown.at(0).text, CreditText::OverLimit(kClient, money("210"), money("200")));
    QCOMPARE(salesOf(kClient), 0);
    // 是: saved. Under the limit: saved without a question.
    mess->answers.enqueue(AnswerYes);
    std::optional<DocResult> r = SaveAskingCredit(store, TestDb::db(), d, Administrator(), ask);
    QVERIFY(r && r->ok);
    setLimit(kClient, "0");
    mess->clear();
    r = SaveAskingCredit(store, TestDb::db(), doc(50, "10"), Administrator(), ask);
    QVERIFY(r && r->ok);
    QVERIFY(mess->shown.isEmpty());
    QCOMPARE(salesOf(kClient), 2);
}

void TestClientCredit::ordersShowButAreNotStopped()
{
    setLimit(kClient, "50");
    const DocumentKind& order = documentKind(DocKind::Order);
    const Document d = doc(100, "10");
    const std::optional<CreditFigure> f = CreditAfterSave(TestDb::db(), order, d);
    QVERIFY(f);
    QCOMPARE(f->balance, money("100")); // what is owed now: an order owes nothing yet
    QVERIFY(!f->over());
    QVERIFY(DocumentStore(TestDb::db(), order).save(d, Administrator()).ok);
    QCOMPARE(order.credit, CreditRule::Show);
    QCOMPARE(documentKind(DocKind::SalesOut).credit, CreditRule::Enforce);
}

void TestClientCredit::limitStoredByEditorAndImport()
{
    Clients store(TestDb::db());
    ClientRecord c;
    c.code = QStringLiteral("K9");
    c.name = QStringLiteral("丙公司");
    c.creditLimit = money("-1");
    RecordSaveResult r = store.save(c, false);
    QVERIFY(!r.ok && !r.failed);
    QCOMPARE(r.message, ClientText::NegativeCreditLimit);
    c.creditLimit = money("5000.5");
    r = store.save(c, false);
    QVERIFY2(r.ok, qPrintable(r.message));
    QCOMPARE(store.load(r.id).creditLimit, money("5000.5"));
    QCOMPARE(*ClientCreditLimit(TestDb::db(), QStringLiteral("丙公司")), money("5000.5"));

    // The import offers the limit unmapped: a sheet without it imports as before (no limit); once
    // mapped, the column's figures are the limits.
    QList<ImportMapping> mappings;
    QString error;
    QVERIFY2(ExcelImport::LoadMappings(TestDb::db(), QStringLiteral("t_client"), &mappings, &error), qPrintable(error));
    const auto limitAt = std::find_if(mappings.begin(), mappings.end(),
                                      [](const ImportMapping& m) { return m.field == QLatin1String("F_CreditLimit"); });
    QVERIFY(limitAt != mappings.end());
    QCOMPARE(limitAt->title, QStringLiteral("信用额度"));
    QCOMPARE(limitAt->column, QString());
    // The sheet has a code, a name and a limit column; the other targets are left unmapped.
    for (ImportMapping& m : mappings)
        if (m.field == QLatin1String("F_Code"))
            m.column = QStringLiteral("单位编码");
        else if (m.field == QLatin1String("F_Name"))
            m.column = QStringLiteral("单位名称");
        else
            m.column.clear();
    WorksheetTable sheet;
    sheet.columns = {QStringLiteral("单位编码"), QStringLiteral("单位名称"), QStringLiteral("额度")};
    sheet.rows = {{QStringLiteral("I1"), QStringLiteral("丁公司"), QStringLiteral("800")}};
    for (const QString& column : {QString(), QStringLiteral("额度")}) {
        TestDb::exec(Sql("delete from t_client where F_Code = 'I1'"));
        limitAt->column = column;
        ImportPreview preview;
        QVERIFY2(ExcelImport::BuildPreview(sheet, QStringLiteral("t_client"), mappings, &preview, &error), qPrintable(error));
        int imported = 0;
        QVERIFY2(ExcelImport::Import(TestDb::db(), preview, &imported, &error), qPrintable(error));
        QCOMPARE(imported, 1);
        QCOMPARE(*ClientCreditLimit(TestDb::db(), QStringLiteral("丁公司")), column.isEmpty() ? Money() : money("800"));
    }
}

void TestClientCredit::upgradeAddsTheLimit()
{
    // A database of the version before: no limit column, no import target.
    Database& db = TestDb::db();
    TestDb::exec(Sql("alter table t_client drop column F_CreditLimit"));
    TestDb::exec(Sql("delete from cfg_import where S_Field = 'F_CreditLimit'"));
    TestDb::exec(Sql("delete from tarvo_schema"));
    TestDb::exec(Sql("insert into tarvo_schema(F_Version) values (?)", {kCreditLimitVersion - 1}));
    QString error;
    QVERIFY2(DatabaseSetup::upgrade(db, &error), qPrintable(error));
    QCOMPARE(DatabaseSetup::schemaVersion(db), kSchemaVersion);
    QVERIFY(db.db().record(QStringLiteral("t_client")).contains(QStringLiteral("F_CreditLimit")));
    QCOMPARE(TestDb::scalar(Sql("select count(*) from cfg_import where F_tablename = 't_client' and "
                                "S_Field = 'F_CreditLimit' and F_Field = ''")).toInt(), 1);
    // Existing clients have no limit: their sales are never asked about.
    QCOMPARE(*ClientCreditLimit(db, kClient), Money());
    QVERIFY(DocumentStore(db, documentKind(DocKind::SalesOut)).save(doc(1000, "10"), Administrator()).ok);
}

void TestClientCredit::sumsBeyondOneAmount()
{
    // Two receipts of the largest amount for one client: each is valid, their sum is beyond one
    // amount. The receivables summary, the receivable at entry and later sales of the client go on.
    DocumentStore out(TestDb::db(), documentKind(DocKind::SalesOut));
    const DocResult sale = out.save(doc(3, "10"), Administrator()); // +30
    QVERIFY(sale.ok);
    DocumentStore receipts(TestDb::db(), documentKind(DocKind::Receipt));
    for (int i = 0; i < 2; ++i) {
        Document r;
        r.header.client = kClient;
        r.header.account = QStringLiteral("现金");
        r.header.makeDate = QDate(2026, 3, 10);
        DocumentLine l;
        l.cgdCode = sale.code;
        l.total = Money::max();
        r.lines = {l};
        const DocResult saved = receipts.save(r, Administrator());
        QVERIFY2(saved.ok, qPrintable(saved.message + saved.detail));
    }
    // 100 + 30 - 2 × 99,999,999,999.9999, exactly.
    auto sum = [](const char* text) { return Money::sumFromVariant(QString::fromLatin1(text)); };
    const Money owed = sum("-199999999869.9998");
    QString error;
    const std::optional<Money> r = ClientReceivable(TestDb::db(), kClient, &error);
    QVERIFY2(r, qPrintable(error));
    QCOMPARE(*r, owed);

    // The report, for every client, shown and written out exactly.
    const ReportDef* def = findReport(QStringLiteral("outchangefx"));
    QVERIFY(def);
    ReportRows rows;
    QVERIFY2(runReport(TestDb::db(), *def, ReportFilter(), &rows, &error), qPrintable(error));
    QCOMPARE(rows.rows.size(), 2);
    int row = -1;
    for (int i = 0; i < rows.rows.size(); ++i)
        if (rows.value(i, QStringLiteral("F_Unit")).toString() == kClient)
            row = i;
    QVERIFY(row >= 0);
    QCOMPARE(rows.value(row, QStringLiteral("F_Out")).value<Money>(), sum("199999999999.9998"));
    QCOMPARE(rows.value(row, QStringLiteral("F_End")).value<Money>(), owed);
    const QByteArray csv = reportCsv(rows);
    QVERIFY2(csv.contains(",199999999999.9998,-199999999869.9998"), csv.constData());
    const QByteArray json = reportJson(*def, reportColumns(*def, ReportFilter(), BuildNumberFormats(0, 0, 0)), rows);
    QVERIFY2(json.contains("199999999999.9998"), json.constData());
    // The footer sums the clients: 5000 more owed by the other one.
    QVERIFY2(json.contains("-199999994869.9998"), json.constData());

    // A later sale of the client, checked against a limit: saved.
    setLimit(kClient, "1000");
    const DocResult later = out.save(doc(1, "10"), Administrator());
    QVERIFY2(later.ok, qPrintable(later.message + later.detail));
    const std::optional<CreditFigure> f = CreditAfterSave(TestDb::db(), documentKind(DocKind::SalesOut), doc(2, "5"));
    QVERIFY(f);
    QCOMPARE(f->balance, sum("-199999999849.9998"));
    QVERIFY(!f->over());
}

void TestClientCredit::unreadableStoredAmountIsNamed()
{
    // Amounts written by another program, beyond what a sum holds: the save says so, and does not
    // blame the connection.
    TestDb::exec(Sql("update t_client set F_BegPrice = 900000000000000 where F_Name = ?", {kClient}));
    Build::DocHeader(DocKind::SalesOut, QStringLiteral("XSD202603010001"))
        .operFlag(1)
        .client(kClient)
        .made(QDate(2026, 3, 1))
        .total(qint64(900000000000000))
        .insert();
    QString error;
    bool bad = false;
    QVERIFY(!ClientReceivable(TestDb::db(), kClient, &error, &bad));
    QVERIFY(bad);
    setLimit(kClient, "1000");
    DocumentStore out(TestDb::db(), documentKind(DocKind::SalesOut));
    const DocResult r = out.save(doc(1, "10"), Administrator());
    QVERIFY(!r.ok);
    QCOMPARE(r.failure, DocFailure::BadStoredValue);
    QVERIFY2(r.message.startsWith(QStringLiteral("客户“甲公司”的应收余额无法计算")), qPrintable(r.message));
    QVERIFY2(!r.message.contains(QStringLiteral("连接")), qPrintable(r.message));
    QCOMPARE(salesOf(kClient), 1);
    // A client whose amounts are sound is not touched by it.
    setLimit(QStringLiteral("甲公司二部"), "100000");
    QVERIFY(out.save(doc(1, "10", QStringLiteral("甲公司二部")), Administrator()).ok);
}

TARVO_DB_TEST_MAIN(TestClientCredit)
#include "tst_clientcredit.moc"
