// tarvo-cli doc, run as scripts run it: the built executable against a test database named in a
// Config.ini, its stdout, stderr and exit status.

#include "AppState.h"
#include "Builders.h"
#include "CliRun.h"
#include "ClientCredit.h"
#include "DocumentKinds.h"
#include "OperatorLogin.h"
#include "Passwords.h"
#include "TestDb.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <limits>

namespace {

using Run = CliRun;

// Tests the doc subcommand of the command-line program as scripts run it: each call starts the
// built executable through runCli with the Config.ini in the test database's base directory, then
// checks its exit status, stdout and stderr, and what the document tables hold afterwards. Every
// call goes through cli, which puts "doc" before the arguments and passes stdin bytes and extra
// environment variables; showJson and runJson parse stdout as JSON and record a failure on a
// non-zero exit. initTestCase must write the config before any call, and init clears the data and
// inserts the goods, clients, role and operators the cases name. The data-driven tests (refusals,
// stored values, logins) run one body over many rows.
QString iniPath()
{
    // initTestCase compares writeTestConfig's result with this path, so the config the program
    // reads and the one the tests name are the same file.
    return QDir(TestDb::baseDir()).filePath(QStringLiteral("Config.ini"));
}

Run cli(const QStringList& args, const QByteArray& input = {}, const QHash<QString, QString>& env = {})
{
    // input becomes the program's stdin, which it reads as the JSON when "-" is given as the file;
    // env adds variables such as TARVO_OPERATOR_PASSWORD to the child's environment.
    return runCli(iniPath(), QStringList{QStringLiteral("doc")} + args, input, env);
}

QJsonObject showJson(const QString& code)
{
    const Run r = cli({QStringLiteral("show"), code});
    // The stderr text becomes the failure message, so a refused show reports the program's own
    // reason.
    if (r.exit != 0)
        QTest::qFail(qPrintable(r.err), __FILE__, __LINE__);
    return QJsonDocument::fromJson(r.out.toUtf8()).object();
}

const QByteArray kSale = "{\"client\":\"甲'公司\",\"depot\":\"销售一部\",\"makeDate\":\"2026-03-01\",\"empName\":\"李四\",\n"
    " \"oldCode\":\"Y-1\",\"mem\":\"备注\\\\\",\n"
    " \"lines\":[{\"goodCode\":\"G1\",\"amount\":2,\"rate\":0.9,\"jhCode\":\"XDD20260301001\"},\n"
    "          {\"goodCode\":\"G2\",\"amount\":-1,\"price\":\"3.3\",\"mem\":\"退一个\"}]}";

} // namespace

// Each slot runs the real executable, so the tests cover the argument parsing, stdout and exit
// codes as well as the document rules behind them.
class TestDocCli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void documentLifecycle();
    void orderToReceipt();
    void refusals_data();
    void refusals();
    void endlessInputIsRefused();
    void storedValuesNoMoneyCanHoldAreErrors_data();
    void storedValuesNoMoneyCanHoldAreErrors();
    void operatorLogin_data();
    void operatorLogin();
    void overCreditLimit();
};

void TestDocCli::initTestCase()
{
    // A new database once per run; writeTestConfig returns the path of the Config.ini it wrote,
    // and every later cli call depends on it.
    TestDb::fresh();
    QCOMPARE(writeTestConfig(), iniPath());
}

void TestDocCli::init()
{
    // Every test starts from empty tables, so document numbers and counts such as select count(*)
    // from depotM begin at zero.
    TestDb::resetData();
    // Raw SQL with a doubled quote and a backslash in the goods name; documentLifecycle expects
    // the name back as 螺丝'刀\, so neither character may be changed on the way through. G1's price
    // 12.5 is what a line without a price takes.
    TestDb::exec(Sql("insert into t_goods(F_Code, F_Name, F_Type, F_Spec, F_Unit, F_EnterPrice, F_Flag) values "
                     "('G1', '螺丝''刀\\', '\\\\五金', 'M3', '把', 12.5, 0), ('G2', '扳手', '\\\\五金', '', '个', 8, 0)"));
    // The clients the documents name (a document for a client not in the list is refused).
    Build::Client(QStringLiteral("K1"), QStringLiteral("甲'公司")).insert();
    // A client named just 甲, the beginning of 甲'公司: the pickers must not return 甲'公司's documents
    // when asked for 甲.
    Build::Client(QStringLiteral("K2"), QStringLiteral("甲")).insert();
    // Disabled, so a document for it is refused as if the client did not exist.
    Build::Client(QStringLiteral("K3"), QStringLiteral("丙公司")).disabled().insert();
    // A role that opens every sales window, as the commands need beside the document rights.
    Build::Role(QStringLiteral("S1"), QStringLiteral("销售")).granting({"301", "302", "303", "304", "305"}).insert();
    // Operator 005 may make, edit and delete but not check or set, which the check, uncheck and
    // invoice steps rely on.
    TestDb::exec(Sql("insert into OperList(F_Code, F_Name, F_new, F_edit, F_del, F_check, F_set, F_Flag, F_PartCode) "
                     "values('005', '赵六', 1, 1, 1, 0, 0, 0, 'S1')"));
    // With a password, and a disabled one.
    TestDb::exec(Sql("insert into OperList(F_Code, F_Name, F_PassWord, F_new, F_edit, F_del, F_check, F_set, F_Flag, "
                     "F_PartCode) values('007', '钱七', ?, 1, 1, 1, 1, 0, 0, 'S1'), ('008', '孙八', '', 1, 1, 1, 1, 0, 1, 'S1')",
                     {SavePass(QStringLiteral("s3cret"))}));
}

// Walks one sales out through new, show, list, check, uncheck, invoice and delete, checking each
// state through show.
void TestDocCli::documentLifecycle()
{
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    // With "-" the JSON is read from stdin; on success stdout holds only the new document's code.
    Run r = cli({QStringLiteral("new"), QStringLiteral("XSD"), QStringLiteral("--json"), QStringLiteral("-")}, kSale);
    QVERIFY2(r.exit == 0, qPrintable(r.err));
    const QString code = r.out.trimmed();
    // Three letters of kind, eight of date and three of sequence give the 14 characters.
    QVERIFY2(code.startsWith(QStringLiteral("XSD")) && code.size() == 14, qPrintable(code));
    // A return of the same day counts on its own.
    r = cli({QStringLiteral("new"), QStringLiteral("xtd"), QStringLiteral("--json"), QStringLiteral("-")}, kSale);
    QVERIFY2(r.exit == 0, qPrintable(r.err));
    QCOMPARE(r.out.trimmed().left(3), QStringLiteral("XTD"));
    QCOMPARE(r.out.trimmed().right(3), code.right(3));

    QJsonObject doc = showJson(code);
    QCOMPARE(doc.value("client").toString(), QStringLiteral("甲'公司"));
    QCOMPARE(doc.value("depot").toString(), QStringLiteral("销售一部"));
    QCOMPARE(doc.value("makeDate").toString(), QStringLiteral("2026-03-01"));
    // The backslash the JSON escaped comes back as one character.
    QCOMPARE(doc.value("mem").toString(), QStringLiteral("备注\\"));
    // Without --operator the command acts as operator 000, whose name is recorded as the maker.
    QCOMPARE(doc.value("maker").toString(), TestDb::scalar(Sql("select F_Name from OperList where F_Code = '000'")).toString());
    QCOMPARE(doc.value("checked").toBool(), false);
    // 2 × 12.5 (the goods' price, none given) × 0.9, and −1 × 3.3.
    QCOMPARE(doc.value("total").toString(), QStringLiteral("19.2000"));
    const QJsonArray lines = doc.value("lines").toArray();
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0].toObject().value("goodName").toString(), QStringLiteral("螺丝'刀\\"));
    QCOMPARE(lines[0].toObject().value("unit").toString(), QStringLiteral("把"));
    QCOMPARE(lines[0].toObject().value("price").toString(), QStringLiteral("12.5000"));
    // 2 × 12.5 × 0.9 = 22.5, the line's total after the rate.
    QCOMPARE(lines[0].toObject().value("total").toString(), QStringLiteral("22.5000"));
    QCOMPARE(lines[0].toObject().value("jhCode").toString(), QStringLiteral("XDD20260301001"));
    QCOMPARE(lines[1].toObject().value("amount").toDouble(), -1.0);
    QCOMPARE(lines[1].toObject().value("total").toString(), QStringLiteral("-3.3000"));

    // Lists: the day of making, or a period of document dates; JSON or CSV.
    r = cli({QStringLiteral("list"), QStringLiteral("XSD"), QStringLiteral("--day"),
             QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))});
    QCOMPARE(r.exit, 0);
    const QJsonArray day = QJsonDocument::fromJson(r.out.toUtf8()).array();
    QCOMPARE(day.size(), 1);
    QCOMPARE(day[0].toObject().value("code").toString(), code);
    // --from and --to filter on the document date, 2026-03-01 here; the CSV has a header row and
    // one row per document.
    r = cli({QStringLiteral("list"), QStringLiteral("XSD"), QStringLiteral("--from"), QStringLiteral("2026-03-01"),
             QStringLiteral("--to"), QStringLiteral("2026-03-01"), QStringLiteral("--format"), QStringLiteral("csv")});
    QCOMPARE(r.exit, 0);
    QStringList csv = r.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(csv.size(), 2);
    QVERIFY(csv[0].startsWith(QStringLiteral("code,kind,makeDate")));
    QVERIFY2(csv[1].startsWith(code + QStringLiteral(",XSD,2026-03-01,")), qPrintable(csv[1]));
    // A period starting after the document date lists nothing, as an empty JSON array.
    r = cli({QStringLiteral("list"), QStringLiteral("XSD"), QStringLiteral("--from"), QStringLiteral("2026-03-02")});
    QCOMPARE(QJsonDocument::fromJson(r.out.toUtf8()).array().size(), 0);
    r = cli({QStringLiteral("show"), code, QStringLiteral("--format"), QStringLiteral("csv")});
    // A header row plus one row per document line: two lines give three rows.
    csv = r.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(csv.size(), 3);
    QVERIFY(csv[0].contains(QStringLiteral(",line.goodCode,")));

    // Check: the operator's rights apply; a checked document refuses deletion and invoices.
    r = cli({QStringLiteral("check"), code, QStringLiteral("--operator"), QStringLiteral("005")});
    // 005 has no check right: refused with exit 1 and the right's message on stderr.
    QCOMPARE(r.exit, 1);
    QVERIFY2(r.err.contains(DocText::NoRightCheck), qPrintable(r.err));
    r = cli({QStringLiteral("check"), code});
    QVERIFY2(r.exit == 0, qPrintable(r.err));
    QCOMPARE(showJson(code).value("checked").toBool(), true);
    // Deleting and invoicing are both refused while the document is checked.
    r = cli({QStringLiteral("delete"), code});
    QCOMPARE(r.exit, 1);
    QVERIFY2(r.err.contains(DocText::Checked), qPrintable(r.err));
    r = cli({QStringLiteral("invoice"), code, QStringLiteral("--clear")});
    QCOMPARE(r.exit, 1);
    // Unchecking is left to the super user: 005 is refused even though it could edit.
    r = cli({QStringLiteral("uncheck"), code, QStringLiteral("--operator"), QStringLiteral("005")});
    QCOMPARE(r.exit, 1);
    QVERIFY2(r.err.contains(DocText::UncheckSuperOnly), qPrintable(r.err));
    r = cli({QStringLiteral("uncheck"), code});
    QVERIFY2(r.exit == 0, qPrintable(r.err));
    doc = showJson(code);
    QCOMPARE(doc.value("checked").toBool(), false);
    // Unchecking appends 反审 to the memo, after the backslash the memo already ended in.
    QCOMPARE(doc.value("mem").toString(), QStringLiteral("备注\\反审"));

    // Invoice set, then removed.
    r = cli({QStringLiteral("invoice"), code, QStringLiteral("--date"), QStringLiteral("2026-03-02"), QStringLiteral("--type"),
             QStringLiteral("普通发票"), QStringLiteral("--number"), QStringLiteral("N'1"), QStringLiteral("--operator"),
             QStringLiteral("005")});
    // Invoicing needs no check right: 005 may do it, and the document's maker becomes 赵六, the
    // operator who invoiced.
    QVERIFY2(r.exit == 0, qPrintable(r.err));
    doc = showJson(code);
    QCOMPARE(doc.value("invoiced").toBool(), true);
    QCOMPARE(doc.value("invoiceDate").toString(), QStringLiteral("2026-03-02"));
    QCOMPARE(doc.value("invoiceNumber").toString(), QStringLiteral("N'1"));
    QCOMPARE(doc.value("maker").toString(), QStringLiteral("赵六"));
    r = cli({QStringLiteral("invoice"), code, QStringLiteral("--clear")});
    QVERIFY2(r.exit == 0, qPrintable(r.err));
    doc = showJson(code);
    QCOMPARE(doc.value("invoiced").toBool(), false);
    // After --clear the date shows as DocText::AbsentDate and the type as empty text.
    QCOMPARE(doc.value("invoiceDate").toString(), DocText::AbsentDate);
    QCOMPARE(doc.value("invoiceType").toString(), QString());

    r = cli({QStringLiteral("delete"), code});
    QVERIFY2(r.exit == 0, qPrintable(r.err));
    // Deleting removes the header and its lines in depotD; show of the code then fails.
    QCOMPARE(cli({QStringLiteral("show"), code}).exit, 1);
    QCOMPARE(TestDb::scalar(Sql("select count(*) from depotD where F_Code = ?", {code})).toInt(), 0);
    Q_UNUSED(today);
}

QJsonValue runJson(const QStringList& args, const QByteArray& input = {})
{
    const Run r = cli(args, input);
    if (r.exit != 0)
        QTest::qFail(qPrintable(r.err), __FILE__, __LINE__);
    // Pickers print arrays and from-order prints an object, so the caller picks the form it
    // expects with toArray or toObject.
    return QJsonDocument::fromJson(r.out.toUtf8()).isArray()
               ? QJsonValue(QJsonDocument::fromJson(r.out.toUtf8()).array())
               : QJsonValue(QJsonDocument::fromJson(r.out.toUtf8()).object());
}

// Takes an order through the sales out begun from it, the pickers' rows and a receipt, then the
// refusals that keep the linked documents, and ends with a prepayment.
void TestDocCli::orderToReceipt()
{
    // An order, the sales out 销售出库 would begin from it, saved in part; the order picker's and the
    // receipt picker's rows; a receipt and a prepayment, each given as the documented JSON.
    const QStringList newDoc{QStringLiteral("new"), QStringLiteral("XDD"), QStringLiteral("--json"), QStringLiteral("-")};
    // jhDate is shown as deliveryDate, and "g2" is stored as G2. Total: 10 × 5 × 0.8 + 2 × 8 = 40
    // + 16 = 56.
    Run r = cli(newDoc, "{\"client\":\"甲'公司\",\"empName\":\"王五\",\"jhDate\":\"2026-03-20\",\"oldCode\":\"HT-7\","
                        "\"lines\":[{\"goodCode\":\"G1\",\"amount\":10,\"price\":\"5\",\"rate\":0.8},"
                        "{\"goodCode\":\"g2\",\"amount\":2,\"price\":\"8\"}]}");
    QVERIFY2(r.exit == 0, qPrintable(r.err));
    const QString order = r.out.trimmed();
    QJsonObject o = showJson(order);
    QCOMPARE(o.value("deliveryDate").toString(), QStringLiteral("2026-03-20"));
    QCOMPARE(o.value("empName").toString(), QStringLiteral("王五"));
    QCOMPARE(o.value("total").toString(), QStringLiteral("56.0000"));
    QCOMPARE(o.value("lines").toArray()[1].toObject().value("goodCode").toString(), QStringLiteral("G2"));

    // An order must be checked before a sales out can begin from it.
    r = cli({QStringLiteral("from-order"), order});
    QCOMPARE(r.exit, 1);
    QVERIFY2(r.err.contains(DocText::OrderNotChecked), qPrintable(r.err));
    QCOMPARE(cli({QStringLiteral("check"), order}).exit, 0);
    // from-order only prints the proposed sales out: no sales out is written until it is saved
    // with new.
    QJsonObject sale = runJson({QStringLiteral("from-order"), order}).toObject();
    QVERIFY(sale.value("code").toString().startsWith(QStringLiteral("XSD")));
    QCOMPARE(sale.value("client").toString(), QStringLiteral("甲'公司"));
    QCOMPARE(sale.value("oldCode").toString(), QStringLiteral("HT-7"));
    QCOMPARE(sale.value("empName").toString(), QStringLiteral("王五"));
    QJsonArray lines = sale.value("lines").toArray();
    QCOMPARE(lines.size(), 2);
    // Each proposed line points back at the order through jhCode and keeps the order's rate: 10 ×
    // 5 × 0.8 = 40.
    QCOMPARE(lines[0].toObject().value("jhCode").toString(), order);
    QCOMPARE(lines[0].toObject().value("rate").toDouble(), 0.8);
    QCOMPARE(lines[0].toObject().value("total").toString(), QStringLiteral("40.0000"));
    QCOMPARE(TestDb::scalar(Sql("select count(*) from depotM")).toInt(), 0);

    // Saved with a department and 4 of the 10.
    sale.insert(QStringLiteral("depot"), QStringLiteral("销售一部"));
    QJsonObject first = lines[0].toObject();
    first.insert(QStringLiteral("amount"), 4);
    first.remove(QStringLiteral("total"));
    sale.insert(QStringLiteral("lines"), QJsonArray{first});
    r = cli({QStringLiteral("new"), QStringLiteral("XSD"), QStringLiteral("--json"), QStringLiteral("-")},
            QJsonDocument(sale).toJson());
    QVERIFY2(r.exit == 0, qPrintable(r.err));
    const QString saleCode = r.out.trimmed();

    // The pickers take the client's name, letter case aside: no longer its beginning.
    const QString client = QStringLiteral("甲'公司");
    // 甲 is a client of its own with no orders, so asking for it must not return the rows of 甲'公司.
    QCOMPARE(runJson({QStringLiteral("open-orders"), QStringLiteral("--client"), QStringLiteral("甲")}).toArray().size(), 0);
    QCOMPARE(runJson({QStringLiteral("receivables"), QStringLiteral("--client"), QStringLiteral("甲")}).toArray().size(), 0);
    const QJsonArray open = runJson({QStringLiteral("open-orders"), QStringLiteral("--client"), client}).toArray();
    QCOMPARE(open.size(), 2);
    const QJsonObject g1 = open[0].toObject();
    // The open-orders row has twelve fields; for G1 10 were ordered, 4 delivered, none returned, 6
    // outstanding.
    QCOMPARE(g1.keys().size(), 12);
    QCOMPARE(g1.value("F_oldcode").toString(), order);
    QCOMPARE(g1.value("F_code").toString(), QStringLiteral("G1"));
    QCOMPARE(g1.value("F_price").toString(), QStringLiteral("5.0000"));
    QCOMPARE(g1.value("F_yinWg").toDouble(), 10.0);
    QCOMPARE(g1.value("F_yiWg").toDouble(), 4.0);
    QCOMPARE(g1.value("F_yiTH").toDouble(), 0.0);
    QCOMPARE(g1.value("F_weiWg").toDouble(), 6.0);
    // Both order lines still have a positive outstanding amount, so filtering on zero and negative
    // returns none.
    QCOMPARE(runJson({QStringLiteral("open-orders"), QStringLiteral("--client"), client,
                      QStringLiteral("--outstanding"), QStringLiteral("zero,negative")})
                 .toArray()
                 .size(),
             0);

    // 销售出库 again: the 6 still outstanding of G1 (its amount computed anew) and all of G2.
    lines = runJson({QStringLiteral("from-order"), order}).toObject().value("lines").toArray();
    QCOMPARE(lines.size(), 2);
    // G1's 6 outstanding × 5 × 0.8 = 24; G2 is proposed whole: 2 × 8 = 16.
    QCOMPARE(lines[0].toObject().value("amount").toDouble(), 6.0);
    QCOMPARE(lines[0].toObject().value("total").toString(), QStringLiteral("24.0000"));
    QCOMPARE(lines[1].toObject().value("amount").toDouble(), 2.0);
    QCOMPARE(lines[1].toObject().value("total").toString(), QStringLiteral("16.0000"));

    QJsonArray due = runJson({QStringLiteral("receivables"), QStringLiteral("--client"), client}).toArray();
    QCOMPARE(due.size(), 1);
    QCOMPARE(due[0].toObject().value("F_code").toString(), saleCode);
    // The saved sale is 4 × 5 × 0.8 = 16, all of it still due.
    QCOMPARE(due[0].toObject().value("F_TotalPrice").toString(), QStringLiteral("16.0000"));
    // The receipt's line names the sale by code and receives 10 of its 16.
    r = cli({QStringLiteral("new"), QStringLiteral("SKD"), QStringLiteral("--json"), QStringLiteral("-")},
            QStringLiteral("{\"client\":\"甲'公司\",\"account\":\"工行\",\"payMode\":\"转账\","
                           "\"lines\":[{\"cgdCode\":\"%1\",\"amount\":\"10\"}]}")
                .arg(saleCode)
                .toUtf8());
    QVERIFY2(r.exit == 0, qPrintable(r.err));
    const QString receipt = r.out.trimmed();
    QCOMPARE(showJson(receipt).value("payMode").toString(), QStringLiteral("转账"));
    r = cli({QStringLiteral("receivables"), QStringLiteral("--client"), client, QStringLiteral("--format"),
             QStringLiteral("csv")});
    // Total 16, received 10, still to receive 6.
    QCOMPARE(r.out.split(u'\n', Qt::SkipEmptyParts),
             (QStringList{QStringLiteral("F_code,F_TotalPrice,F_Yishou,F_Yinshou"),
                          saleCode + QStringLiteral(",16.0000,10.0000,6.0000")}));

    // What the receipt and the sales out point at stays: the settled sales out, the delivered order.
    r = cli({QStringLiteral("delete"), saleCode});
    QCOMPARE(r.exit, 1);
    // A sale a receipt has settled cannot be deleted; the message names the receipt.
    QVERIFY2(r.err.contains(DocText::SettledNoDelete(receipt)), qPrintable(r.err));
    r = cli({QStringLiteral("uncheck"), order});
    QVERIFY2(r.exit == 0, qPrintable(r.err));
    // Even unchecked, an order a sales out delivered from cannot be deleted; it is checked again
    // so from-order can be used once more.
    r = cli({QStringLiteral("delete"), order});
    QCOMPARE(r.exit, 1);
    QVERIFY2(r.err.contains(DocText::DeliveredNoDelete(saleCode)), qPrintable(r.err));
    QCOMPARE(cli({QStringLiteral("check"), order}).exit, 0);
    // The rest delivered: nothing left to begin a sales out from.
    sale.insert(QStringLiteral("lines"), lines);
    r = cli({QStringLiteral("new"), QStringLiteral("XSD"), QStringLiteral("--json"), QStringLiteral("-")},
            QJsonDocument(sale).toJson());
    QVERIFY2(r.exit == 0, qPrintable(r.err));
    r = cli({QStringLiteral("from-order"), order});
    QCOMPARE(r.exit, 1);
    // With nothing left, from-order fails with exit 1 and prints nothing on stdout.
    QCOMPARE(r.err.trimmed(), DocText::OrderAllDelivered);
    QCOMPARE(r.out, QString());

    // A prepayment has no lines: its amount is given in the header, and billNumber is stored as
    // oldCode.
    r = cli({QStringLiteral("new"), QStringLiteral("YFD"), QStringLiteral("--json"), QStringLiteral("-")},
            "{\"client\":\"甲'公司\",\"account\":\"现金\",\"payMode\":\"现金\",\"empName\":\"李四\","
            "\"amount\":\"-50\",\"billNumber\":\"B-1\"}");
    QVERIFY2(r.exit == 0, qPrintable(r.err));
    const QJsonObject pre = showJson(r.out.trimmed());
    QCOMPARE(pre.value("total").toString(), QStringLiteral("-50.0000"));
    QCOMPARE(pre.value("oldCode").toString(), QStringLiteral("B-1"));
    QCOMPARE(pre.value("account").toString(), QStringLiteral("现金"));
}

// Each row: the arguments, the stdin bytes, the expected exit status and text that stderr must
// contain. Exit 2 marks a command line the program cannot run; exit 1 marks data or an operation
// it refuses.
void TestDocCli::refusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exit");
    QTest::addColumn<QString>("message");
    const QStringList newOut{QStringLiteral("new"), QStringLiteral("XSD"), QStringLiteral("--json"), QStringLiteral("-")};
    // The unknown goods is named with its line number, 2.
    QTest::newRow("unknown-goods-named") << newOut
        << QByteArray("{\"client\":\"甲\",\"depot\":\"一部\",\"lines\":[{\"goodCode\":\"G1\",\"amount\":1},{\"goodCode\":\"NO'PE\",\"amount\":1}]}")
        << 1 << DocText::UnknownGoodsLine(2, QStringLiteral("NO'PE"));
    // A sale to nobody: a client not in the list (or disabled) is refused, whatever the kind.
    for (const char* kind : {"XDD", "XSD", "XTD", "SKD", "YFD"}) {
        const QStringList args{QStringLiteral("new"), QLatin1String(kind), QStringLiteral("--json"), QStringLiteral("-")};
        QTest::newRow((QByteArray("unknown-client-") + kind).constData())
            << args << QByteArray("{\"client\":\"bjjxs\",\"depot\":\"一部\",\"account\":\"现金\",\"empName\":\"李四\","
                                  "\"total\":5,\"lines\":[]}")
            << 1 << QStringLiteral("客户“bjjxs”不存在，请检查输入！");
    }
    QTest::newRow("disabled-client") << newOut << QByteArray("{\"client\":\"丙公司\",\"depot\":\"一部\",\"lines\":[]}") << 1
                                     << QStringLiteral("客户“丙公司”不存在，请检查输入！");
    QTest::newRow("no-department") << newOut << QByteArray("{\"client\":\"甲\",\"lines\":[{\"goodCode\":\"G1\",\"amount\":1}]}")
                                   << 1 << QStringLiteral("销售部门不能为空！");
    QTest::newRow("return-no-client")
        << QStringList{QStringLiteral("new"), QStringLiteral("XTD"), QStringLiteral("--json"), QStringLiteral("-")}
        << QByteArray("{\"depot\":\"一部\",\"lines\":[]}") << 1 << QStringLiteral("客户不能为空！");
    // An unknown --operator is refused and named before any document is read.
    QTest::newRow("unknown-operator")
        << (newOut + QStringList{QStringLiteral("--operator"), QStringLiteral("006")})
        << QByteArray("{\"client\":\"甲\",\"depot\":\"一部\"}") << 1 << QStringLiteral("006");
    QTest::newRow("bad-json") << newOut << QByteArray("{\"client\":") << 1 << QStringLiteral("JSON");
    // A receipt may only cite a sales out of its own client; one that does not exist is refused
    // the same way.
    QTest::newRow("receipt-of-no-sales-out")
        << QStringList{QStringLiteral("new"), QStringLiteral("SKD"), QStringLiteral("--json"), QStringLiteral("-")}
        << QByteArray("{\"client\":\"甲\",\"account\":\"工行\",\"lines\":[{\"cgdCode\":\"XSD20990101001\",\"amount\":5}]}")
        << 1 << DocText::NotClientsSale(1, QStringLiteral("XSD20990101001"), QStringLiteral("甲"));
    QTest::newRow("bad-amount") << newOut << QByteArray("{\"client\":\"甲\",\"depot\":\"一部\",\"lines\":[{\"goodCode\":\"G1\",\"amount\":\"x\"}]}")
                                << 1 << QStringLiteral("amount");
    // Usage errors: an unknown kind, action or format, an invoice with neither date nor --clear.
    QTest::newRow("unknown-kind") << QStringList{QStringLiteral("list"), QStringLiteral("ABC")} << QByteArray() << 2
                                  << QStringLiteral("ABC");
    QTest::newRow("unknown-action") << QStringList{QStringLiteral("print"), QStringLiteral("XSD1")} << QByteArray() << 2
                                    << QStringLiteral("用法");
    QTest::newRow("bad-format") << QStringList{QStringLiteral("list"), QStringLiteral("XSD"), QStringLiteral("--format"),
                                               QStringLiteral("xml")}
                                << QByteArray() << 2 << QStringLiteral("--format");
    QTest::newRow("invoice-needs-date-or-clear")
        << QStringList{QStringLiteral("invoice"), QStringLiteral("XSD20260301001")} << QByteArray() << 2
        << QStringLiteral("--clear");
    // A well-formed code with no document behind it is a refusal, exit 1, not a usage error.
    QTest::newRow("missing-document") << QStringList{QStringLiteral("check"), QStringLiteral("XSD20260301001")}
                                      << QByteArray() << 1 << DocText::Gone;

    // JSON types and dates the program cannot compare: refused, naming the field.
    const QByteArray head = "\"client\":\"甲\",\"depot\":\"一部\"";
    // sale builds a header with the given fields added; line builds a sale with one G1 line
    // holding the given fields.
    auto sale = [&](const QByteArray& rest) { return "{" + head + "," + rest + "}"; };
    auto line = [&](const QByteArray& fields) { return sale("\"lines\":[{\"goodCode\":\"G1\"," + fields + "}]"); };
    QTest::newRow("lines-not-an-array") << newOut << sale("\"lines\":\"nope\"") << 1 << QStringLiteral("lines");
    QTest::newRow("line-not-an-object") << newOut << sale("\"lines\":[5]") << 1 << QStringLiteral("第 1 行");
    // Dates must be text dates within the program's range; the upper end, 2999-12-31, is named in
    // the message.
    QTest::newRow("numeric-makeDate") << newOut << sale("\"makeDate\":20260301") << 1 << QStringLiteral("makeDate");
    QTest::newRow("makeDate-year-1") << newOut << sale("\"makeDate\":\"0001-01-01\"") << 1 << QStringLiteral("makeDate");
    QTest::newRow("makeDate-year-9999") << newOut << sale("\"makeDate\":\"9999-12-31\"") << 1
                                        << QStringLiteral("2999-12-31");
    QTest::newRow("numeric-client") << newOut << QByteArray("{\"client\":12,\"depot\":\"一部\"}") << 1
                                    << QStringLiteral("client");
    QTest::newRow("boolean-amount") << newOut << line("\"amount\":true") << 1 << QStringLiteral("第 1 行：amount");
    QTest::newRow("missing-amount") << newOut << line("\"price\":1") << 1 << QStringLiteral("amount");
    // Money and quantities beyond what both engines keep exactly, NaN and infinity: refused alike.
    QTest::newRow("price-1e20") << newOut << line("\"amount\":1,\"price\":1e20") << 1 << QStringLiteral("第 1 行：price");
    // Given as text, 100000000000 is one ten-thousandth more than the largest amount,
    // 99999999999.9999.
    QTest::newRow("price-beyond-as-text") << newOut << line("\"amount\":1,\"price\":\"100000000000\"") << 1
                                          << QStringLiteral("price");
    QTest::newRow("price-NaN") << newOut << line("\"amount\":1,\"price\":\"NaN\"") << 1 << QStringLiteral("price");
    QTest::newRow("price-Infinity") << newOut << line("\"amount\":1,\"price\":\"Infinity\"") << 1
                                    << QStringLiteral("price");
    QTest::newRow("amount-nan") << newOut << line("\"amount\":\"nan\"") << 1 << QStringLiteral("amount");
    QTest::newRow("amount-1e20") << newOut << line("\"amount\":1e20") << 1 << QStringLiteral("amount");
    QTest::newRow("rate-inf") << newOut << line("\"amount\":1,\"rate\":\"inf\"") << 1 << QStringLiteral("rate");
    // Commas only as a thousands grouping: "1,5" is no 15.
    QTest::newRow("price-decimal-comma") << newOut << line("\"amount\":1,\"price\":\"1,5\"") << 1
                                         << QStringLiteral("第 1 行：price不是有效的金额");
    QTest::newRow("amount-european") << newOut << line("\"amount\":\"1.000,5\"") << 1
                                     << QStringLiteral("第 1 行：amount不是有效的数值");
    QTest::newRow("rate-groups-of-one") << newOut << line("\"amount\":1,\"rate\":\"1,2,3\"") << 1
                                        << QStringLiteral("第 1 行：rate不是有效的数值");
    // Each factor is a valid number, but their product is beyond the largest amount.
    QTest::newRow("amount-times-price-beyond")
        << newOut << line("\"amount\":99999999999,\"price\":\"99999999999\"") << 1
        << QStringLiteral("第 1 行：“金额”超出金额范围");
    // Each line's 60000000000 is valid; the sum of the two, 120000000000, is not.
    QTest::newRow("total-beyond")
        << newOut
        << sale("\"lines\":[{\"goodCode\":\"G1\",\"amount\":1,\"price\":\"60000000000\"},"
                "{\"goodCode\":\"G2\",\"amount\":1,\"price\":\"60000000000\"}]")
        << 1 << QStringLiteral("“合计金额”超出金额范围");
    QTest::newRow("receipt-line-1e20")
        << QStringList{QStringLiteral("new"), QStringLiteral("SKD"), QStringLiteral("--json"), QStringLiteral("-")}
        << QByteArray("{\"client\":\"甲\",\"account\":\"现金\",\"lines\":[{\"cgdCode\":\"XSD1\",\"total\":1e20}]}")
        << 1 << QStringLiteral("第 1 行：total");
    QTest::newRow("prepayment-1e20")
        << QStringList{QStringLiteral("new"), QStringLiteral("YFD"), QStringLiteral("--json"), QStringLiteral("-")}
        << QByteArray("{\"client\":\"甲\",\"empName\":\"李四\",\"account\":\"现金\",\"total\":1e20}") << 1
        << QStringLiteral("total不是有效的金额");
    // NUL and texts longer than their columns: the same clear refusal on both engines.
    QTest::newRow("nul-in-memo") << newOut << sale("\"mem\":\"a\\u0000b\"") << 1 << QStringLiteral("“备注”中含有空字符");
    QTest::newRow("nul-in-line-memo") << newOut << line("\"amount\":1,\"mem\":\"\\u0000\"") << 1
                                      << QStringLiteral("第 1 行：“备注”中含有空字符");
    QTest::newRow("nul-in-goods-code")
        << newOut << sale("\"lines\":[{\"goodCode\":\"G\\u00001\",\"amount\":1}]") << 1
        << QStringLiteral("第 1 行：“goodCode”中含有空字符");
    // 256 characters against a column of 255.
    QTest::newRow("client-too-long") << newOut << QByteArray("{\"client\":\"" + QByteArray(256, 'x') + "\",\"depot\":\"一部\"}")
                                     << 1 << QStringLiteral("“客户”不能超过 255 个字符");
    // 51 Chinese characters are refused against a limit of 50: lengths count characters, not the
    // 153 bytes their UTF-8 takes.
    QTest::newRow("handler-too-long-in-chinese")
        << newOut << sale("\"empName\":\"" + QString(51, QChar(0x674E)).toUtf8() + "\"") << 1
        << QStringLiteral("“经手人”不能超过 50 个字符");
    QTest::newRow("goods-code-too-long")
        << newOut << sale("\"lines\":[{\"goodCode\":\"" + QByteArray(51, 'G') + "\",\"amount\":1}]") << 1
        << QStringLiteral("第 1 行：“goodCode”不能超过 50 个字符");
    QTest::newRow("line-memo-too-long") << newOut << line("\"amount\":1,\"mem\":\"" + QByteArray(256, 'm') + "\"") << 1
                                        << QStringLiteral("第 1 行：“备注”不能超过 255 个字符");
    // A picker's client longer than any name: refused, never sent as a pattern.
    QTest::newRow("picker-client-too-long")
        << QStringList{QStringLiteral("receivables"), QStringLiteral("--client"), QString(100000, QLatin1Char('x'))}
        << QByteArray() << 2 << QStringLiteral("“--client”不能超过 255 个字符");
    // Periods: a start after the end, a date past the program's range.
    QTest::newRow("list-from-after-to")
        << QStringList{QStringLiteral("list"), QStringLiteral("XSD"), QStringLiteral("--from"), QStringLiteral("2026-03-02"),
                       QStringLiteral("--to"), QStringLiteral("2026-03-01")}
        << QByteArray() << 2 << QStringLiteral("晚于");
    QTest::newRow("list-from-9999")
        << QStringList{QStringLiteral("list"), QStringLiteral("XSD"), QStringLiteral("--from"), QStringLiteral("9999-12-31")}
        << QByteArray() << 2 << QStringLiteral("2999-12-31");
    // A client of only blanks counts as none.
    QTest::newRow("picker-needs-client") << QStringList{QStringLiteral("open-orders"), QStringLiteral("--client"), QStringLiteral(" ")}
                                         << QByteArray() << 2 << DocText::PickerNoClient;
    QTest::newRow("bad-outstanding")
        << QStringList{QStringLiteral("open-orders"), QStringLiteral("--client"), QStringLiteral("甲"),
                       QStringLiteral("--outstanding"), QStringLiteral("positive,some")}
        << QByteArray() << 2 << QStringLiteral("some");
    // from-order takes an order's code; a sales out's code is a usage error naming the code.
    QTest::newRow("from-order-of-a-sales-out") << QStringList{QStringLiteral("from-order"), QStringLiteral("XSD20260301001")}
                                               << QByteArray() << 2 << QStringLiteral("XSD20260301001");
}

// Whatever the row, a refusal prints nothing on stdout and leaves all four document tables empty.
void TestDocCli::refusals()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(int, exit);
    QFETCH(QString, message);
    const Run r = cli(args, input);
    QCOMPARE(r.exit, exit);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QCOMPARE(r.out, QString());
    for (const char* table : {"depotM", "depotD", "ddDepotM", "cashPayM"})
        QCOMPARE(TestDb::scalar(Sql(QStringLiteral("select count(*) from ") + QLatin1String(table))).toInt(), 0);
}

// /dev/zero never ends, so the read must stop at the size limit and refuse with exit 1.
void TestDocCli::endlessInputIsRefused()
{
    // An endless input stops at the limit instead of growing until memory runs out.
    const Run r = cli({QStringLiteral("new"), QStringLiteral("XSD"), QStringLiteral("--json"), QStringLiteral("/dev/zero")});
    QCOMPARE(r.exit, 1);
    QVERIFY2(r.err.contains(QStringLiteral("JSON 超过")), qPrintable(r.err));
    QCOMPARE(TestDb::scalar(Sql("select count(*) from depotM")).toInt(), 0);
}

// Each row: the depotD column overwritten, the value written, and the caption the error must name.
void TestDocCli::storedValuesNoMoneyCanHoldAreErrors_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("caption");
    // Written before such values were refused, or by another program: read as an error, never as 0
    // (SQLite read a price of 922337203685477.5807 as 0.0000).
    QTest::newRow("price-beyond-money") << "F_Price" << QVariant(500000000000000.0) << "单价";
    QTest::newRow("amount-infinite") << "F_Amount" << QVariant(std::numeric_limits<double>::infinity()) << "数量";
    QTest::newRow("rate-beyond") << "F_Rate" << QVariant(1e13) << "折扣";
}

void TestDocCli::storedValuesNoMoneyCanHoldAreErrors()
{
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    QFETCH(QString, caption);
    // A sale with two G1 lines, both of which the update below changes.
    const Run saved = cli({QStringLiteral("new"), QStringLiteral("XSD"), QStringLiteral("--json"), QStringLiteral("-")},
                          "{\"client\":\"甲\",\"depot\":\"一部\",\"lines\":[{\"goodCode\":\"G1\",\"amount\":1},"
                          "{\"goodCode\":\"G1\",\"amount\":1}]}");
    QVERIFY2(saved.exit == 0, qPrintable(saved.err));
    const QString code = saved.out.trimmed();
    // The update has no where clause, so every depotD row gets the value.
    TestDb::exec(Sql(QStringLiteral("update depotD set ") + column + QStringLiteral(" = ?"), {value.toDouble()}));
    // tarvo-cli check names each such value by table, column and row.
    const CliRun check = runCli(iniPath(), {QStringLiteral("check")});
    QCOMPARE(check.exit, 1);
    QVERIFY2(check.out.contains(QStringLiteral("表 depotD 的列 %1（F_ID 为 ").arg(column)), qPrintable(check.out));
    const Run r = cli({QStringLiteral("show"), code});
    QCOMPARE(r.exit, 1);
    // show names the first bad line and the column's caption, and prints no partial document.
    QVERIFY2(r.err.contains(QStringLiteral("第 1 行的“%1”无法读取").arg(caption)), qPrintable(r.err));
    QCOMPARE(r.out, QString());
    // A header total beyond the range fails the list the same way.
    TestDb::exec(Sql("update depotM set F_TotalPrice = 500000000000000"));
    const Run list = cli({QStringLiteral("list"), QStringLiteral("XSD")});
    QCOMPARE(list.exit, 1);
    QVERIFY2(list.err.contains(QStringLiteral("“金额”无法读取")), qPrintable(list.err));
    // So does a report whose sum no sum holds (two lines of 5 × 10^14 gave a total of 0; two of
    // 9 × 10^14 pass even the 64-bit count a sum is kept in).
    TestDb::exec(Sql("update depotD set F_TotalPrice = 900000000000000"));
    // The report command is also run outside "doc"; it must fail instead of printing rows.
    const CliRun report = runCli(iniPath(), {QStringLiteral("report"), QStringLiteral("xiaoshoutotal")});
    QCOMPARE(report.exit, 1);
    QVERIFY2(report.err.contains(QStringLiteral("无法表示")), qPrintable(report.err));
    QVERIFY(!report.out.contains(QStringLiteral("\"rows\"")));
}

void TestDocCli::operatorLogin_data()
{
    QTest::addColumn<QString>("op");
    // Empty and null differ: an empty row value still sets the variable.
    QTest::addColumn<QString>("password"); // null: TARVO_OPERATOR_PASSWORD not set
    QTest::addColumn<int>("exit");
    QTest::addColumn<QString>("message");
    QTest::newRow("super-user-empty-password-needs-none") << "000" << QString() << 0 << QString();
    // 005 has no stored password, so whatever is given is ignored.
    QTest::newRow("empty-stored-password-ignores-given") << "005" << QStringLiteral(" ") << 0 << QString();
    QTest::newRow("password-right") << "007" << QStringLiteral("s3cret") << 0 << QString();
    // Blanks around the given password are trimmed; letter case is not ignored.
    QTest::newRow("password-right-with-blanks") << "007" << QStringLiteral(" s3cret ") << 0 << QString();
    QTest::newRow("password-wrong") << "007" << QStringLiteral("S3CRET") << 1 << LoginText::WrongPassword;
    QTest::newRow("password-not-given") << "007" << QString() << 1 << LoginText::WrongPassword;
    QTest::newRow("disabled-operator") << "008" << QString() << 1 << LoginText::NoOperator;
    QTest::newRow("unknown-operator") << "009" << QStringLiteral("x") << 1 << LoginText::NoOperator;
    // The quotes are only part of an operator code that does not exist.
    QTest::newRow("operator-code-with-quote") << "0' or '1'='1" << QString() << 1 << LoginText::NoOperator;
}

void TestDocCli::operatorLogin()
{
    QFETCH(QString, op);
    QFETCH(QString, password);
    QFETCH(int, exit);
    QFETCH(QString, message);
    QHash<QString, QString> env;
    // A null password leaves the variable out of the child's environment altogether.
    if (!password.isNull())
        env.insert(QStringLiteral("TARVO_OPERATOR_PASSWORD"), password);
    // Reading needs the login as much as writing.
    Run r = cli({QStringLiteral("list"), QStringLiteral("XSD"), QStringLiteral("--operator"), op}, {}, env);
    QCOMPARE(r.exit, exit);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // So do the pickers' rows.
    for (const char* picker : {"open-orders", "receivables"}) {
        r = cli({QLatin1String(picker), QStringLiteral("--client"), QStringLiteral("甲"), QStringLiteral("--operator"), op},
                {}, env);
        QCOMPARE(r.exit, exit);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
    }
    r = cli({QStringLiteral("new"), QStringLiteral("XSD"), QStringLiteral("--json"), QStringLiteral("-"), QStringLiteral("--operator"), op},
            "{\"client\":\"甲\",\"depot\":\"一部\",\"lines\":[{\"goodCode\":\"G1\",\"amount\":1}]}", env);
    QCOMPARE(r.exit, exit);
    // A failed login saves nothing; a successful one records the operator's name as the maker.
    QCOMPARE(TestDb::scalar(Sql("select count(*) from depotM")).toInt(), exit == 0 ? 1 : 0);
    if (exit == 0) {
        const QString maker = TestDb::scalar(Sql("select F_Name from OperList where F_Code = ?", {op})).toString();
        QCOMPARE(TestDb::scalar(Sql("select F_Maker from depotM")).toString(), maker);
    }
}

void TestDocCli::overCreditLimit()
{
    // The sale comes to 19.20 for a client allowed 10: refused with the editor's question, nothing
    // saved, unless --over-credit is given. A return is never refused for the limit.
    TestDb::exec(Sql("update t_client set F_CreditLimit = 10 where F_Name = ?", {QStringLiteral("甲'公司")}));
    const QStringList newSale{QStringLiteral("new"), QStringLiteral("XSD"), QStringLiteral("--json"), QStringLiteral("-")};
    Run r = cli(newSale, kSale);
    QCOMPARE(r.exit, 1);
    // The client owed nothing before, so the balance after the save is the sale's 19.20 (192000
    // units of 0.0001) against a limit of 10 (100000 units).
    QCOMPARE(r.err.trimmed(), CreditText::OverLimit(QStringLiteral("甲'公司"), Money::fromUnits(192000), Money::fromUnits(100000)));
    QCOMPARE(TestDb::scalar(Sql("select count(*) from depotM")).toInt(), 0);
    // Each run with --over-credit saves, leaving 2 × 19.20 = 38.40 owed.
    for (int i = 0; i < 2; ++i) {
        r = cli(newSale + QStringList{QStringLiteral("--over-credit")}, kSale);
        QVERIFY2(r.exit == 0, qPrintable(r.err));
        QVERIFY(r.out.trimmed().startsWith(QStringLiteral("XSD")));
    }
    // 38.40 owed; a return leaves 19.20, still above the limit, and is saved all the same.
    r = cli({QStringLiteral("new"), QStringLiteral("XTD"), QStringLiteral("--json"), QStringLiteral("-")}, kSale);
    QVERIFY2(r.exit == 0, qPrintable(r.err));
    // Two sales and the return: three headers in depotM.
    QCOMPARE(TestDb::scalar(Sql("select count(*) from depotM")).toInt(), 3);
}

// Supplies the test program's entry point for TestDocCli; the moc file included after it is needed
// because the Q_OBJECT class is declared in this .cpp.
TARVO_DB_TEST_MAIN(TestDocCli)
#include "tst_doccli.moc"
