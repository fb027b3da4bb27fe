// The data module's services against a real database (SQLite, and PostgreSQL when configured).

#include "AppState.h"
#include "Builders.h"
#include "DataDm.h"
#include "Database.h"
#include "DatabaseSetup.h"
#include "ReportResult.h"
#include "Messages.h"
#include "Schema.h"
#include "TestDb.h"

#include <QDir>
#include <QFileInfo>
#include <limits>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include "ZipEntry.h"

// Runs the data module against the test database. Before each test, init resets the rows, installs
// a scripted message service and fixes the clock at 2024-01-05 09:30:15; cleanup undoes all three.
class TestDataServices : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void schemaAndInitialRows();
    void mixedCaseColumnNamesRun();
    void nextCode_data();
    void nextCode();
    void nextCodeRefusesThe1000thOfADay();
    void uniqueDocumentCodes();
    void nextTreeCode_data();
    void nextTreeCode();
    void loadTree();
    void fillComboSkipsBlankRows();
    void lastSalePricePrecedence_data();
    void lastSalePricePrecedence();
    void lastOrderPriceReadsOrders();
    void priceLookUpFailuresAreReported_data();
    void priceLookUpFailuresAreReported();
    void failuresAreReportedWithTheirTexts();
    void deleteRecordRemovesOneRow();
    void hasLimitAndWriteLog();
    void singleQuoteGoesThroughEveryService();
    void moneyRoundTripsExactly();
    void failedCommitEndsTheTransaction();
    void insertedRowsReadBackAsOneStatementWritesThem();
    void statementsRunAgainWithTheirOwnValues();
    void reportRowsReadAlikeEitherWay();
    void whatNoEngineKeepsNeverReachesIt_data();
    void whatNoEngineKeepsNeverReachesIt();
    void backupOncePerDay();
    void backupAsksForAMissingFolder();
    void backgroundBackupShowsWhyItFailed();
    void exportWritesTitlesAndTextCells();
    void exportWithoutAProgramSaysSo();
    void connectionFailures();
    void dataModuleCreateReadsConfig();
    void setupRefusesAnExistingDatabase();

private:
    void addSale(const QString& code, int flag, const QString& client, const QString& goods, const char* price);
    // Installed before each test: it collects every shown message and replies to questions from
    // the `answers` queue.
    ScriptedMessages* m_msg = nullptr;
    // The service that was current before m_msg; cleanup restores it before deleting m_msg, so no
    // service pointer outlives its object.
    MessageService* m_prev = nullptr;
    bool m_schemaDamaged = false; // a test dropped a table: the next one starts from a new database
};

void TestDataServices::initTestCase()
{
    // The full schema is built once per run; tests that drop tables rebuild it through
    // m_schemaDamaged.
    TestDb::fresh();
}

void TestDataServices::init()
{
    TestDb::resetData();
    m_msg = new ScriptedMessages;
    m_prev = setMessageService(m_msg);
    // Every date-dependent result below follows from this instant: codes with 20240105, the log's
    // date and time, and the backup file dp20240105.back.
    setFixedNow(QDateTime(QDate(2024, 1, 5), QTime(9, 30, 15)));
}

void TestDataServices::cleanup()
{
    // Only a test that dropped a table pays for the rebuild; the others share one database.
    if (m_schemaDamaged) {
        TestDb::fresh();
        m_schemaDamaged = false;
    }
    setMessageService(m_prev);
    delete m_msg;
    m_msg = nullptr;
    // An invalid QDateTime releases the fixed clock.
    setFixedNow(QDateTime());
}

void TestDataServices::schemaAndInitialRows()
{
    // Every table exists on this engine.
    for (const TableDef& t : schemaTables())
        QVERIFY2(TestDb::scalar(Sql(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(t.name))).isValid(), t.name);
    QCOMPARE(TestDb::scalar(Sql("select count(*) from sysInfo")).toInt(), 1);
    // Pins the seeded sysInfo settings: their sum must be 6.
    QCOMPARE(TestDb::scalar(Sql("select F_iAmount + F_iPrice + F_iTotal from sysInfo")).toInt(), 6);
    QVERIFY(!TestDb::scalar(Sql("select F_BakPath from sysInfo")).toString().isEmpty());
    // The same 34 rows are counted again through a data module created from Config.ini in
    // dataModuleCreateReadsConfig.
    QCOMPARE(TestDb::scalar(Sql("select count(*) from Limits where F_Flag = 1")).toInt(), 34);
    QCOMPARE(TestDb::scalar(Sql("select F_Name from Limits where F_Code = '305'")).toString(), QStringLiteral("销售收款管理"));
    QCOMPARE(TestDb::scalar(Sql("select count(*) from OperList where F_Code = '000'")).toInt(), 1);
    // The seeded operator '000' stores its password as an Argon2id hash, never as plain text.
    QVERIFY(TestDb::scalar(Sql("select F_PassWord from OperList where F_Code = '000'")).toString().startsWith("$argon2id$"));
    QVERIFY(TestDb::scalar(Sql("select count(*) from cfg_import where F_tablename = 't_goods' and F_iFlag = 1")).toInt() >= 5);
    QVERIFY(TestDb::scalar(Sql("select count(*) from cfg_import where F_tablename = 't_client' and F_iFlag = 1")).toInt() >= 5);
    // The accounts list is stored as 'Account' and found as 'account'.
    QVERIFY(TestDb::scalar(Sql("select count(*) from t_code where F_type = 'account'")).toInt() > 0);
    // Each code kind needs at least one seeded row; QVERIFY2 reports the kind that has none.
    for (const char* kind : {"goodunit", "depot", "clttype", "empduty", "paymode", "kptype"})
        QVERIFY2(TestDb::scalar(Sql(QStringLiteral("select count(*) from t_code where F_type = ?"), {kind})).toInt() > 0, kind);
    QCOMPARE(DatabaseSetup::schemaVersion(TestDb::db()), kSchemaVersion);
    // An Argon2id string fits the password column on both engines.
    const QString longHash(128, QLatin1Char('x'));
    TestDb::exec(Sql("update OperList set F_PassWord = ? where F_Code = '000'", {longHash}));
    QCOMPARE(TestDb::scalar(Sql("select F_PassWord from OperList where F_Code = '000'")).toString(), longHash);
}

void TestDataServices::mixedCaseColumnNamesRun()
{
    // The table and column names are spelled in one case here and in other cases in the query
    // below.
    TestDb::exec(Sql("insert into t_goods (F_Code, f_name) values ('A1', 'x')"));
    QSqlQuery q;
    QVERIFY(TestDb::db().query(Sql("select f_code, F_NAME from T_GOODS where F_code = 'a1'"), q));
    QVERIFY(q.next()); // text comparisons ignore case too
    // The record is looked up under yet another spelling of the column name.
    QCOMPARE(q.record().value(QStringLiteral("F_Name")).toString(), QStringLiteral("x"));
}

void TestDataServices::nextCode_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("expected");
    // The expected code is the prefix, the fixed date and a three-digit serial.
    QTest::newRow("first-of-the-day") << QStringList{} << "XSD20240105001";
    // The highest serial counts, not the last one inserted: after 009 and 003 the next code is
    // 010.
    QTest::newRow("after-009") << QStringList{"XSD20240105009", "XSD20240105003"} << "XSD20240105010";
    QTest::newRow("other-days-and-kinds-ignored")
        << QStringList{"XSD20240104077", "XTD20240105005"} << "XSD20240105001";
}

void TestDataServices::nextCode()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, expected);
    // An XTD prefix makes a sales return, and anything else a sales-out header.
    for (const QString& c : existing)
        Build::DocHeader(c.startsWith("XTD") ? DocKind::SalesReturn : DocKind::SalesOut, c).kindOperFlag().insert();
    QString error;
    // Selects the highest depotM code with prefix XSD, flag -2 and today's date; NextCode adds one
    // and pads the serial to three digits.
    const Sql q = TdmData::MaxCodeQuery(QStringLiteral("depotM"), QStringLiteral("XSD"), -2, Today());
    QCOMPARE(dmData->NextCode(q, QStringLiteral("XSD"), 3, &error), expected);
    QVERIFY(error.isEmpty());
}

void TestDataServices::nextCodeRefusesThe1000thOfADay()
{
    // 999 is the last three-digit serial, so the next one would need four digits.
    Build::DocHeader(DocKind::Receipt, "SKD20240105999").kindOperFlag().insert();
    QString error;
    const QString code = dmData->NextCode(TdmData::MaxCodeQuery(QStringLiteral("cashPayM"), QStringLiteral("SKD"), 1, Today()),
                                          QStringLiteral("SKD"), 3, &error);
    QVERIFY(code.isEmpty()); // never "SKD20240105000", which could exist already
    QCOMPARE(error, DataDmText::CodesUsedUp);
}

void TestDataServices::uniqueDocumentCodes()
{
    TestDb::exec(Sql("insert into depotM (F_Code, F_Flag) values ('XSD20240105001', -2)"));
    // The duplicate differs only in letter case and is still refused, so depotM's unique index
    // compares F_Code without regard to case.
    QVERIFY(!TestDb::db().exec(Sql("insert into depotM (F_Code, F_Flag) values ('xsd20240105001', -2)")));
    TestDb::exec(Sql("insert into ddDepotM (F_Code, F_Flag) values ('XDD20240105001', -1)"));
    // The order table refuses an exact repeat of its code too.
    QVERIFY(!TestDb::db().exec(Sql("insert into ddDepotM (F_Code, F_Flag) values ('XDD20240105001', -1)")));
}

void TestDataServices::nextTreeCode_data()
{
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("expected");
    // In these rows, mode 1 yields the next sibling of `selected` and mode 2 its next child, or
    // the next top-level code when nothing is selected. Each level adds three digits.
    QTest::newRow("first-category") << QStringList{} << "" << 2 << "001";
    QTest::newRow("sibling-after-005") << QStringList{"001", "005"} << "001" << 1 << "006";
    QTest::newRow("top-level-from-root") << QStringList{"001", "002", "002001"} << "" << 2 << "003";
    QTest::newRow("first-child") << QStringList{"001", "002"} << "001" << 2 << "001001";
    // The grandchild 001002001 is ignored: only direct children of 001 count, so 001002 is
    // followed by 001003.
    QTest::newRow("next-child") << QStringList{"001", "001001", "001002", "001002001"} << "001" << 2 << "001003";
    QTest::newRow("sibling-of-a-child") << QStringList{"001", "001001", "001004"} << "001001" << 1 << "001005";
    QTest::newRow("other-kind-ignored") << QStringList{} << "" << 2 << "001";
}

void TestDataServices::nextTreeCode()
{
    QFETCH(QStringList, codes);
    QFETCH(QString, selected);
    QFETCH(int, mode);
    QFETCH(QString, expected);
    for (const QString& c : codes)
        TestDb::exec(Sql("insert into t_treecode (F_code, F_name, F_likecode, F_flag) values (?, ?, '', 'goodtype')",
                         {c, c}));
    // A row with another flag is always present; if it counted, top-level codes would continue
    // after 009.
    TestDb::exec(Sql("insert into t_treecode (F_code, F_name, F_likecode, F_flag) values ('009', 'x', '', 'other')"));
    QCOMPARE(dmData->NextTreeCode(selected, QStringLiteral("goodtype"), mode), expected);
}

void TestDataServices::loadTree()
{
    // The rows are inserted out of code order to show that LoadTree sorts them. Each "\\\\" in the
    // literal is two backslashes, and each "\\" between levels is one.
    const char* rows[][3] = {{"002", "日用", "\\\\日用"}, {"001", "食品", "\\\\食品"}, {"001001", "饮料", "\\\\食品\\饮料"}};
    for (auto& r : rows)
        TestDb::exec(Sql("insert into t_treecode (F_code, F_name, F_likecode, F_flag) values (?, ?, ?, 'goodtype')",
                         {r[0], r[1], r[2]}));
    const CategoryNodes t = dmData->LoadTree(QStringLiteral("商品类别"), QStringLiteral("goodtype"));
    // The root passed as the first argument, plus the three rows.
    QCOMPARE(t.size(), 4);
    QCOMPARE(t[0].data.name, QStringLiteral("商品类别"));
    QCOMPARE(t[1].data.code, QStringLiteral("001")); // code order
    // 001001 sits under the node at index 1, which is 001.
    QCOMPARE(t[2].parent, 1);
    QCOMPARE(NodePath(t, 2, 1), QStringLiteral("\\\\食品\\饮料"));
    // An unknown flag still yields the root alone.
    QVERIFY(dmData->LoadTree(QStringLiteral("r"), QStringLiteral("none")).size() == 1);
}

void TestDataServices::fillComboSkipsBlankRows()
{
    TestDb::exec(Sql("delete from t_code"));
    // Whitespace-only rows, an empty row and a NULL row must be skipped, while the surrounding
    // spaces of a real name are kept.
    for (const char* n : {"  箱 ", "", "   ", "个"})
        TestDb::exec(Sql("insert into t_code (F_name, F_type) values (?, 'goodunit')", {n}));
    TestDb::exec(Sql("insert into t_code (F_name, F_type) values (NULL, 'goodunit')"));
    const QStringList items = dmData->FillCombo(Sql("select F_name from t_code where F_type = ? order by F_ID", {"goodunit"}));
    // The names keep insertion order (by F_ID), untrimmed.
    QCOMPARE(items, (QStringList{QStringLiteral("  箱 "), QStringLiteral("个")}));
    QVERIFY(m_msg->shown.isEmpty());
}

void TestDataServices::addSale(const QString& code, int flag, const QString& client, const QString& goods,
                               const char* price)
{
    // Any flag other than DocFlag::SalesOut records a sales return.
    const DocKind kind = flag == DocFlag::SalesOut ? DocKind::SalesOut : DocKind::SalesReturn;
    Build::DocHeader(kind, code).kindOperFlag().client(client).insert();
    // One line of amount 1, so price and total are both the given price.
    Build::DocLine(kind, code).goods(goods).amount(1).price(Money::fromString(price)).rate(1).total(Money::fromString(price)).insert();
}

void TestDataServices::lastSalePricePrecedence_data()
{
    QTest::addColumn<bool>("useLast");
    QTest::addColumn<bool>("useClientLast");
    QTest::addColumn<QString>("goods");
    QTest::addColumn<QString>("client");
    QTest::addColumn<int>("flag");
    QTest::addColumn<QString>("price");
    // The setup in the test gives G1 a reference price of 9.5, a sale of 11 and a return of 8 to
    // the first client, and a later sale of 12 to the second. With no option set, the reference
    // price applies.
    QTest::newRow("no-option-reference-price") << false << false << "G1" << "甲" << -2 << "9.5000";
    // The latest sale to any client is 12, and this wins even when the client option is also on.
    QTest::newRow("last-price-any-client") << true << false << "G1" << "甲" << -2 << "12.0000";
    QTest::newRow("last-price-wins-over-client") << true << true << "G1" << "甲" << -2 << "12.0000";
    // The client option alone takes that client's last sale, 11.
    QTest::newRow("client-last-price") << false << true << "G1" << "甲" << -2 << "11.0000";
    // A client with no sales falls back to the reference price of 9.5.
    QTest::newRow("client-without-sales-falls-back") << false << true << "G1" << "丙" << -2 << "9.5000";
    // Flag 2 looks only at returns, so the price is 8.
    QTest::newRow("returns-looked-up-by-their-flag") << true << false << "G1" << "甲" << 2 << "8.0000";
    // Goods that do not exist give zero, with no fallback.
    QTest::newRow("unknown-goods-zero") << true << true << "NOPE" << "甲" << -2 << "0.0000";
}

void TestDataServices::lastSalePricePrecedence()
{
    QFETCH(bool, useLast);
    QFETCH(bool, useClientLast);
    QFETCH(QString, goods);
    QFETCH(QString, client);
    QFETCH(int, flag);
    QFETCH(QString, price);
    TestDb::exec(Sql("insert into t_goods (F_Code, F_Name, F_EnterPrice) values ('G1', '货', 9.5)"));
    addSale("XSD20240101001", -2, "甲", "G1", "11");
    addSale("XTD20240101001", 2, "甲", "G1", "8");
    addSale("XSD20240102001", -2, "乙", "G1", "12");
    appState().UseLastPrice = useLast;
    appState().UseClientLastPrice = useClientLast;
    QCOMPARE(dmData->LastSalePrice(goods, client, flag), Money::fromString(price));
}

void TestDataServices::lastOrderPriceReadsOrders()
{
    TestDb::exec(Sql("insert into t_goods (F_Code, F_Name, F_EnterPrice) values ('G1', '货', 9.5)"));
    addSale("XSD20240101001", -2, "甲", "G1", "11");
    Build::DocHeader(DocKind::Order, "XDD20240101001").client(QStringLiteral("甲")).insert();
    Build::DocLine(DocKind::Order, "XDD20240101001").goods("G1").price(7.25).insert();
    appState().UseLastPrice = true;
    // A sale at 11 exists, yet 7.25 comes back, so LastOrderPrice reads only the order tables.
    QCOMPARE(dmData->LastOrderPrice(QStringLiteral("G1"), QStringLiteral("甲"), -1), Money::fromString("7.25"));
}

void TestDataServices::priceLookUpFailuresAreReported_data()
{
    QTest::addColumn<bool>("useLast");
    QTest::addColumn<QString>("dropped");
    QTest::addColumn<bool>("order");
    // Each row drops the table its lookup reads: sale lines, order lines, or the goods table for
    // the reference price.
    QTest::newRow("last-sale-price") << true << "depotD" << false;
    QTest::newRow("last-order-price") << true << "ddDepotD" << true;
    QTest::newRow("reference-price") << false << "t_goods" << false;
}

void TestDataServices::priceLookUpFailuresAreReported()
{
    QFETCH(bool, useLast);
    QFETCH(QString, dropped);
    QFETCH(bool, order);
    TestDb::exec(Sql("insert into t_goods (F_Code, F_Name, F_EnterPrice) values ('G1', '货', 9.5)"));
    // Set before the drop, so cleanup rebuilds the schema even if a check below fails.
    m_schemaDamaged = true;
    TestDb::exec(Sql(QStringLiteral("drop table ") + dropped));
    appState().UseLastPrice = useLast;
    appState().UseClientLastPrice = false;
    const Money price = order ? dmData->LastOrderPrice(QStringLiteral("G1"), QStringLiteral("甲"), -1)
                              : dmData->LastSalePrice(QStringLiteral("G1"), QStringLiteral("甲"), -2);
    // A failed lookup yields a zero Money, never a partial value, and exactly one error message.
    QCOMPARE(price, Money());
    QCOMPARE(m_msg->texts(), QStringList{DataDmText::OperFailed});
    QCOMPARE(m_msg->shown.first().kind, int(MessError));
}

void TestDataServices::failuresAreReportedWithTheirTexts()
{
    // The column does not exist, so every read through it fails.
    const Sql bad("select F_Nope from t_goods");
    QVERIFY(!dmData->ExecSql(Sql("update t_nope set F_x = 1")));
    QCOMPARE(dmData->QueryString(bad), QString());
    QCOMPARE(dmData->QueryFloat(bad), 0.0);
    QCOMPARE(dmData->QueryInt(bad), 0);
    QSqlQuery q;
    QVERIFY(!dmData->OpenQuery(bad, q));
    QVERIFY(dmData->FillCombo(bad).isEmpty());
    QVERIFY(!dmData->DeleteRecord(QStringLiteral("t_nope"), 1));
    // A table name carrying extra SQL must fail rather than run as written.
    QVERIFY(!dmData->DeleteRecord(QStringLiteral("t_goods where 1=1 --"), 1));
    // One message per call, in call order. Only OpenQuery reports OpenFailed, and both deletes
    // report DeleteFailed.
    const QStringList expected = {DataDmText::OperFailed, DataDmText::OperFailed, DataDmText::OperFailed,
                                  DataDmText::OperFailed, DataDmText::OpenFailed, DataDmText::OperFailed,
                                  DataDmText::DeleteFailed, DataDmText::DeleteFailed};
    QCOMPARE(m_msg->texts(), expected);
    for (const auto& s : m_msg->shown)
        QCOMPARE(s.kind, int(MessError));
    // A failed log write stays silent.
    m_msg->clear();
    TestDb::exec(Sql("drop table LogRec"));
    dmData->WriteLog(QStringLiteral("登录失败！"));
    QVERIFY(m_msg->shown.isEmpty());
    // m_schemaDamaged is not set in this test, so the schema is rebuilt here.
    TestDb::fresh(); // the schema was damaged on purpose
}

void TestDataServices::deleteRecordRemovesOneRow()
{
    const qint64 a = TestDb::db().insertReturningId(Sql("insert into t_client (F_Code, F_Name) values ('C1', 'a')"));
    const qint64 b = TestDb::db().insertReturningId(Sql("insert into t_client (F_Code, F_Name) values ('C2', 'b')"));
    // Ids increase, so b was inserted after a.
    QVERIFY(a > 0 && b > a);
    QVERIFY(dmData->DeleteRecord(QStringLiteral("t_client"), a));
    QCOMPARE(TestDb::scalar(Sql("select count(*) from t_client")).toInt(), 1);
    // Only the row with id a was removed.
    QCOMPARE(TestDb::scalar(Sql("select F_ID from t_client")).toLongLong(), b);
}

void TestDataServices::hasLimitAndWriteLog()
{
    appState().CurPartCode = QStringLiteral("01");
    appState().CurOperName = QStringLiteral("张三");
    TestDb::exec(Sql("insert into PartLimit (F_PartCode, F_LmtCode) values ('01', '302')"));
    // HasLimit checks the current part code against PartLimit, so switching the part to 02 below
    // loses right 302.
    QVERIFY(dmData->HasLimit(QStringLiteral("302")));
    QVERIFY(!dmData->HasLimit(QStringLiteral("303")));
    appState().CurPartCode = QStringLiteral("02");
    QVERIFY(!dmData->HasLimit(QStringLiteral("302")));

    dmData->WriteLog(QStringLiteral("登录失败！"));
    QSqlQuery q;
    QVERIFY(TestDb::db().query(Sql("select F_EmpName, F_OperType, F_OperDate, F_OperTime from LogRec"), q));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("张三"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("登录失败！"));
    // Date and time come from the fixed clock and are stored as text.
    QCOMPARE(q.value(2).toString(), QStringLiteral("2024-01-05"));
    QCOMPARE(q.value(3).toString(), QStringLiteral("09:30:15"));
}

void TestDataServices::singleQuoteGoesThroughEveryService()
{
    // A quote, a backslash, a semicolon and a comment marker: every service must bind this as a
    // value, never splice it into the statement.
    const QString name = QStringLiteral("O'Brien \\ 商行'; --");
    TestDb::exec(Sql("insert into t_client (F_Code, F_Name) values (?, ?)", {name, name}));
    TestDb::exec(Sql("insert into t_goods (F_Code, F_Name, F_EnterPrice) values (?, ?, 3)", {name, name}));
    TestDb::exec(Sql("insert into t_code (F_name, F_type) values (?, 'depot')", {name}));
    QVERIFY(dmData->ExecSql(Sql("update t_client set F_Mem = ? where F_Name = ?", {name, name})));
    QCOMPARE(dmData->QueryString(Sql("select F_Mem from t_client where F_Code = ?", {name})), name);
    // A LIKE pattern built from the first three characters plus %.
    QCOMPARE(dmData->QueryInt(Sql("select count(*) from t_client where F_Name like ?", {name.left(3) + "%"})), 1);
    QVERIFY(dmData->FillCombo(Sql("select F_name from t_code where F_type = 'depot'")).contains(name));
    addSale(QStringLiteral("XSD20240105001"), -2, name, name, "4");
    appState().UseClientLastPrice = true;
    QCOMPARE(dmData->LastSalePrice(name, name, -2), Money::fromString("4"));
    appState().CurPartCode = name;
    TestDb::exec(Sql("insert into PartLimit (F_PartCode, F_LmtCode) values (?, '101')", {name}));
    QVERIFY(dmData->HasLimit(QStringLiteral("101")));
    appState().CurOperName = name;
    dmData->WriteLog(name);
    QCOMPARE(dmData->QueryString(Sql("select F_OperType from LogRec where F_EmpName = ?", {name})), name);
    TestDb::exec(Sql("insert into t_treecode (F_code, F_name, F_likecode, F_flag) values ('001', ?, ?, 'goodtype')",
                     {name, "\\\\" + name}));
    const CategoryNodes t = dmData->LoadTree(QStringLiteral("商品类别"), QStringLiteral("goodtype"));
    QCOMPARE(NodePath(t, 1, 1), "\\\\" + name);
    // The sibling of 001 is 002, regardless of the odd name.
    QCOMPARE(dmData->NextTreeCode(QStringLiteral("001"), QStringLiteral("goodtype"), 1), QStringLiteral("002"));
    QVERIFY(m_msg->shown.isEmpty());
    // Still one client, so no statement was split by the name's semicolon.
    QCOMPARE(TestDb::scalar(Sql("select count(*) from t_client")).toInt(), 1);
}

void TestDataServices::moneyRoundTripsExactly()
{
    const Money m = Money::fromString(QStringLiteral("1234567.8901"));
    // Three rows with code M: 1234567.8901, 0.1 and 0.2.
    TestDb::exec(Sql("insert into depotD (F_Code, F_TotalPrice) values ('M', ?)", {m}));
    TestDb::exec(Sql("insert into depotD (F_Code, F_TotalPrice) values ('M', ?)", {Money::fromString("0.1")}));
    TestDb::exec(Sql("insert into depotD (F_Code, F_TotalPrice) values ('M', ?)", {Money::fromString("0.2")}));
    QCOMPARE(dmData->QueryMoney(Sql("select F_TotalPrice from depotD where F_Code = 'M' order by F_ID")), m);
    // 1234567.8901 + 0.1 + 0.2 = 1234568.1901 exactly; a sum taken in doubles could differ in its
    // last digits.
    QCOMPARE(dmData->QueryMoney(Sql("select sum(F_TotalPrice) from depotD where F_Code = 'M'")),
             Money::fromString(QStringLiteral("1234568.1901")));
    // Balance tests compare the rounded value.
    QCOMPARE(TestDb::scalar(Sql("select count(*) from depotD where ROUND(CAST(F_TotalPrice - 0.1 AS NUMERIC), 4) = 0")).toInt(), 1);
    // The largest money (fifteen significant digits), in a column and in arithmetic.
    const Money big = Money::max();
    TestDb::exec(Sql("insert into depotD (F_Code, F_TotalPrice) values ('B', ?)", {big}));
    QCOMPARE(dmData->QueryMoney(Sql("select F_TotalPrice from depotD where F_Code = 'B'")), big);
    // One unit is 0.0001, so the maximum minus one unit is 99999999999.9998, computed by the
    // engine.
    QCOMPARE(dmData->QueryMoney(Sql("select F_TotalPrice - ? from depotD where F_Code = 'B'", {Money::fromUnits(1)})),
             Money::fromString(QStringLiteral("99999999999.9998")));
    QCOMPARE(TestDb::scalar(Sql("select count(*) from depotD where F_TotalPrice = ?", {big})).toInt(), 1);
    // The three M rows plus the B row are all above -1.
    QCOMPARE(TestDb::scalar(Sql("select count(*) from depotD where F_TotalPrice > ?", {Money::fromString("-1")})).toInt(), 4);
}

void TestDataServices::whatNoEngineKeepsNeverReachesIt_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("error");
    // PostgreSQL refused a NUL with its own error quoting the statement; SQLite stored it.
    QTest::newRow("nul-in-text") << QVariant(QStringLiteral("甲") + QChar(0) + QStringLiteral("乙")) << QStringLiteral("空字符");
    // One unit beyond the largest money is refused before any engine sees it.
    QTest::newRow("money-beyond-range") << QVariant::fromValue(Money::fromUnits(Money::kMaxUnits + 1))
                                        << QStringLiteral("超出金额范围");
    // The largest qint64 count of units: larger than a double can hold exactly, and refused with
    // the same range text.
    QTest::newRow("money-beyond-64-bit-double") << QVariant::fromValue(Money::fromUnits(std::numeric_limits<qint64>::max()))
                                                << QStringLiteral("超出金额范围");
}

void TestDataServices::whatNoEngineKeepsNeverReachesIt()
{
    QFETCH(QVariant, value);
    QFETCH(QString, error);
    Database& db = TestDb::db();
    const bool text = value.typeId() == QMetaType::QString;
    // A text value goes into the text column F_Mem, and a money value into F_TotalPrice.
    const QString column = text ? QStringLiteral("F_Mem") : QStringLiteral("F_TotalPrice");
    // One statement, and the batched insert of the import and the document lines.
    const SqlValue bound = text ? SqlValue(value.toString()) : SqlValue(value.value<Money>());
    // A statement with one bound value is refused, and lastError contains the expected text.
    QVERIFY(!db.exec(Sql(QStringLiteral("insert into depotD (F_Code, ") + column + QStringLiteral(") values ('N', ?)"), {bound})));
    QVERIFY2(db.lastError().contains(error), qPrintable(db.lastError()));
    // The first row of the batch is valid and the second is not; the whole batch is refused.
    QVERIFY(!db.insertRows(QStringLiteral("depotD"), {QStringLiteral("F_Code"), column},
                           {{QStringLiteral("N1"), QVariant()}, {QStringLiteral("N2"), value}}));
    QVERIFY2(db.lastError().contains(error), qPrintable(db.lastError()));
    // Zero rows, so the valid first row of the batch was not kept either.
    QCOMPARE(TestDb::scalar(Sql("select count(*) from depotD")).toInt(), 0);
}

void TestDataServices::insertedRowsReadBackAsOneStatementWritesThem()
{
    // The batched insert against the same row written by a statement of its own: the same values
    // come back, and a code the unique index refuses fails the same way, named the same way.
    Database& db = TestDb::db();
    const QStringList columns{"F_Code", "F_Name", "F_Spec", "F_EnterPrice", "F_begAmount", "F_Flag", "F_Mem"};
    // Non-Latin text with an emoji, an empty string that is not NULL, an exact Money, a double, an
    // int, and a NULL.
    const QVariantList values{QStringLiteral("B1"), QStringLiteral("矿泉水 ä😀"), QString(QLatin1String("")),
                              QVariant::fromValue(Money::fromString(QStringLiteral("12.3456"))), 2.5, 1, QVariant()};
    QVERIFY2(db.insertRows(QStringLiteral("t_goods"), columns, {values}), qPrintable(db.lastError()));
    // The same insert as a single statement with seven placeholders.
    Sql one(QStringLiteral("insert into t_goods (") + columns.join(u',') + QStringLiteral(") values (?,?,?,?,?,?,?)"));
    QVariantList second = values;
    second[0] = QStringLiteral("B2");
    for (const QVariant& v : second)
        one.bind(SqlValue::raw(v));
    QVERIFY2(db.exec(one), qPrintable(db.lastError()));
    auto readBack = [&](const char* code) {
        QSqlQuery q;
        // mid(1) leaves out F_Code, which differs between B1 and B2; six columns are read.
        db.query(Sql(QStringLiteral("select ") + columns.mid(1).join(u',') + QStringLiteral(" from t_goods where F_Code = ?"),
                     {QLatin1String(code)}),
                 q);
        QVariantList row;
        if (q.next())
            for (int i = 0; i < columns.size() - 1; ++i)
                row << q.value(i);
        return row;
    };
    const QVariantList a = readBack("B1"), b = readBack("B2");
    QCOMPARE(a.size(), columns.size() - 1);
    QCOMPARE(a, b);
    QCOMPARE(a.at(0).toString(), values.at(1).toString());
    // Index 5 is F_Mem, whose NULL must not come back as an empty string.
    QVERIFY(a.at(5).isNull());

    // 'b1' collides with 'B1' under the case-insensitive unique index.
    QVERIFY(!db.exec(Sql("insert into t_goods (F_Code, F_Name) values (?, ?)", {"b1", "again"})));
    const QString byStatement = db.lastError();
    QVERIFY(db.lastErrorIsUniqueViolation());
    QVERIFY(!db.insertRows(QStringLiteral("t_goods"), {"F_Code", "F_Name"}, {{QStringLiteral("B3"), QStringLiteral("x")},
                                                                             {QStringLiteral("b1"), QStringLiteral("again")}}));
    QVERIFY(db.lastErrorIsUniqueViolation());
    // The batch names its collision in exactly the text the single statement used.
    QCOMPARE(db.lastError(), byStatement);
}

void TestDataServices::statementsRunAgainWithTheirOwnValues()
{
    // Statements run again and again (on SQLite compiled once and kept): each run with its own
    // values, its own rows, nothing left open in between, whatever happened to the tables meanwhile.
    Database& db = TestDb::db();
    TestDb::exec(Sql("CREATE TEMP TABLE kept_t (id INTEGER, name VARCHAR(20))"));
    const Sql insert("insert into kept_t (id, name) values (?, ?)");
    for (int i = 1; i <= 5; ++i) {
        int changed = 0;
        // Row 3 gets a NULL name, so later runs must not inherit the text bound in the run before.
        QVERIFY2(db.exec(Sql(insert.text(), {i, i == 3 ? SqlValue(SqlNull{}) : SqlValue(QStringLiteral("名%1").arg(i))}), &changed),
                 qPrintable(db.lastError()));
        QCOMPARE(changed, 1);
    }
    // One text, other values: each run sees only its own, a NULL after a text included.
    const QString byId = QStringLiteral("select name from kept_t where id = ?");
    QCOMPARE(db.scalar(Sql(byId, {2})).toString(), QStringLiteral("名2"));
    QVERIFY(db.scalar(Sql(byId, {3})).isNull());
    QCOMPARE(db.scalar(Sql(byId, {4})).toString(), QStringLiteral("名4"));
    bool ok = true;
    // No row gives an invalid value while ok stays true: an empty result is not a failure.
    QVERIFY(!db.scalar(Sql(byId, {99}), &ok).isValid());
    QVERIFY(ok);
    QStringList seen;
    auto collect = [&seen](const QVariantList& row) { seen << row.value(0).toString() + u'=' + row.value(1).toString(); };
    QVERIFY(db.rows(Sql("select id, name from kept_t where id >= ? order by id", {4}), collect));
    QCOMPARE(seen, (QStringList{"4=名4", "5=名5"}));

    // A first row taken from many, then a write and its commit: nothing of the read is still open.
    QCOMPARE(db.scalar(Sql("select id from kept_t where id > ? order by id", {0})).toInt(), 1);
    {
        Transaction t(db);
        QVERIFY(t.started());
        QVERIFY(db.exec(Sql(insert.text(), {6, QStringLiteral("六")})));
        QVERIFY2(t.commit(), qPrintable(db.lastError()));
    }
    // The table made again with its columns in another order: the same texts still read it right.
    TestDb::exec(Sql("DROP TABLE kept_t"));
    // The columns swap order, so statements kept from before must not read by old column
    // positions.
    TestDb::exec(Sql("CREATE TEMP TABLE kept_t (name VARCHAR(20), id INTEGER)"));
    QVERIFY2(db.exec(Sql(insert.text(), {7, QStringLiteral("七")})), qPrintable(db.lastError()));
    QCOMPARE(db.scalar(Sql(byId, {7})).toString(), QStringLiteral("七"));
    seen.clear();
    QVERIFY(db.rows(Sql("select id, name from kept_t where id >= ? order by id", {0}), collect));
    QCOMPARE(seen, QStringList{"7=七"});
    // More texts than are kept, then the first again.
    for (int i = 0; i < 40; ++i)
        QCOMPARE(db.scalar(Sql(QStringLiteral("select id + %1 from kept_t where id = ?").arg(i), {7})).toInt(), 7 + i);
    QCOMPARE(db.scalar(Sql(byId, {7})).toString(), QStringLiteral("七"));
    // A failing run reports its own error, and the next run of the same text works.
    TestDb::exec(Sql("CREATE UNIQUE INDEX kept_t_id ON kept_t (id)"));
    // The new unique index makes a second id 7 fail. The run after it succeeds and clears
    // lastError.
    QVERIFY(!db.exec(Sql(insert.text(), {7, QStringLiteral("again")})));
    QVERIFY(db.lastErrorIsUniqueViolation());
    QVERIFY2(db.exec(Sql(insert.text(), {8, QStringLiteral("八")})), qPrintable(db.lastError()));
    QVERIFY(db.lastError().isEmpty());
    TestDb::exec(Sql("DROP TABLE kept_t"));

    // The connection closes with statements kept (a restore closes it to replace the file): on
    // SQLite it lets go of the file (a connection that still had compiled statements would stay
    // open behind the driver's back), and it opens again.
    QVERIFY(db.scalar(Sql("select count(*) from t_goods where F_Code <> ?", {QStringLiteral("x")})).isValid());
    // Counts the process's open descriptors that point at the SQLite file, read from
    // /proc/self/fd. Other engines count zero.
    auto filesOpen = [&db] {
        int n = 0;
        if (TestDb::engine() != Engine::Sqlite)
            return n;
        const QString file = QFileInfo(db.sqliteFile()).canonicalFilePath();
        for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files))
            if (fd.symLinkTarget() == file)
                ++n;
        return n;
    };
    // Before closing, SQLite must really hold the file, or the zero below would prove nothing.
    QVERIFY(TestDb::engine() != Engine::Sqlite || filesOpen() > 0);
    db.close();
    QVERIFY(!db.isOpen());
    QCOMPARE(filesOpen(), 0);
    QVERIFY2(db.open(), qPrintable(db.lastError()));
    QCOMPARE(db.scalar(Sql("select count(*) from t_goods where F_Code = ?", {QStringLiteral("none")})).toInt(), 0);
}

void TestDataServices::reportRowsReadAlikeEitherWay()
{
    // A report's rows read once from start to end (on SQLite straight from the engine after the
    // first row) are the rows the query gives row by row; a value no sum holds on a later row
    // fails the whole result and names that row.
    Database& db = TestDb::db();
    TestDb::exec(Sql("CREATE TEMP TABLE rr_t (id INTEGER, name VARCHAR(20), made VARCHAR(20), qty FLOAT, "
                     "money NUMERIC(19,4), n INTEGER)"));
    const Sql insert("insert into rr_t values (?, ?, ?, ?, ?, ?)");
    TestDb::exec(Sql(insert.text(), {1, QStringLiteral("甲'%\\"), QStringLiteral("2024-05-31"), 1.5, Money::fromString("12.3456"), 7}));
    TestDb::exec(Sql(insert.text(), {2, SqlNull{}, SqlNull{}, SqlNull{}, SqlNull{}, SqlNull{}}));
    // An empty string, an impossible date, a double sum, a negative single unit and a negative
    // int.
    TestDb::exec(Sql(insert.text(), {3, QString(), QStringLiteral("2024-02-30"), 0.1 + 0.2, Money::fromString("-0.0001"), -3}));
    const QList<ReportField> fields{{"id", FieldKind::Int},   {"name", FieldKind::Text}, {"made", FieldKind::Date},
                                    {"qty", FieldKind::Qty},  {"money", FieldKind::Money}, {"n", FieldKind::Int}};
    const Sql all("select id, name, made, qty, money, n from rr_t order by id");
    // forwardOnly picks between reading straight through and reading row by row; readRows converts
    // each column to its FieldKind.
    auto read = [&](bool forwardOnly, ReportRows* rows, QString* why) {
        QSqlQuery q;
        return db.query(all, q, forwardOnly) && readRows(q, fields, rows, why);
    };
    ReportRows once, stepwise;
    QString why;
    QVERIFY2(read(true, &once, &why), qPrintable(why));
    QVERIFY2(read(false, &stepwise, &why), qPrintable(why));
    QCOMPARE(once.rows.size(), 3);
    QCOMPARE(once.rows, stepwise.rows);
    QCOMPARE(once.rows.at(0).at(1).toString(), QStringLiteral("甲'%\\"));
    QCOMPARE(once.rows.at(0).at(2).toDate(), QDate(2024, 5, 31));
    // 0.1 + 0.2 is 0.30000000000000004 as a double; QCOMPARE on doubles compares fuzzily, so it
    // matches 0.3.
    QCOMPARE(once.rows.at(2).at(3).toDouble(), 0.3);
    QCOMPARE(once.rows.at(2).at(4).value<Money>(), Money::fromString("-0.0001"));
    // 2024-02-30 is no date, so it reads as null.
    QVERIFY(once.rows.at(2).at(2).isNull());

    // A sum beyond the range of one amount is read exactly (a report's total of many amounts)…
    TestDb::exec(Sql("update rr_t set money = 500000000000000 where id = 3"));
    QVERIFY2(read(true, &once, &why), qPrintable(why));
    QCOMPARE(once.rows.at(2).at(4).value<Money>(), Money::fromUnits(5000000000000000000));
    // …one that no sum holds is not.
    TestDb::exec(Sql(TestDb::engine() == Engine::Postgres ? "update rr_t set money = 'NaN' where id = 3"
                                                           : "update rr_t set money = 1e300 where id = 3"));
    QVERIFY(!read(true, &once, &why));
    QVERIFY2(why.contains(QStringLiteral("第 3 行")), qPrintable(why));
    // A failed read returns no rows at all, not the rows before the bad one.
    QVERIFY(once.rows.isEmpty());
    TestDb::exec(Sql("DROP TABLE rr_t"));
}

void TestDataServices::failedCommitEndsTheTransaction()
{
    // A constraint checked at COMMIT makes the commit fail. SQLite keeps the transaction open after
    // such a failure; it must be ended, or every later BEGIN on the connection fails.
    Database& db = TestDb::db();
    const bool sqlite = TestDb::engine() == Engine::Sqlite;
    if (sqlite)
        TestDb::exec(Sql("PRAGMA foreign_keys = ON"));
    TestDb::exec(Sql("CREATE TEMP TABLE fk_parent (id INTEGER PRIMARY KEY)"));
    // Deferred, so the missing parent is detected at COMMIT and not at the insert.
    TestDb::exec(Sql("CREATE TEMP TABLE fk_child (id INTEGER, parent INTEGER REFERENCES fk_parent(id) "
                     "DEFERRABLE INITIALLY DEFERRED)"));
    {
        Transaction t(db);
        QVERIFY(t.started());
        // Parent 99 never exists, so the commit must fail.
        QVERIFY(db.exec(Sql("insert into fk_child values (1, 99)")));
        QVERIFY(db.exec(Sql("insert into fk_parent values (5)")));
        QVERIFY(!t.commit());
        QVERIFY2(!db.lastError().isEmpty(), "the commit's reason is recorded");
    }
    {
        Transaction t(db);
        // This start succeeds only if the failed commit above ended its transaction.
        QVERIFY2(t.started(), qPrintable(db.lastError()));
        QVERIFY(db.exec(Sql("insert into fk_parent values (7)")));
        QVERIFY(t.commit());
        QVERIFY(db.lastError().isEmpty());
    }
    // The child and parent 5 were rolled back with the failed commit; only parent 7 remains.
    QCOMPARE(TestDb::scalar(Sql("select count(*) from fk_child")).toInt(), 0);
    QCOMPARE(TestDb::scalar(Sql("select count(*) from fk_parent")).toInt(), 1);
    if (sqlite) {
        TestDb::exec(Sql("PRAGMA foreign_keys = OFF"));
        // A transaction that cannot start says why.
        QVERIFY(db.db().transaction());
        {
            Transaction inner(db);
            QVERIFY(!inner.started());
            QVERIFY2(!db.lastError().isEmpty(), "the start's reason is recorded");
        }
        // Ends the transaction opened directly above.
        QVERIFY(db.db().rollback());
    }
    TestDb::exec(Sql("DROP TABLE fk_child"));
    TestDb::exec(Sql("DROP TABLE fk_parent"));
}

void TestDataServices::backupOncePerDay()
{
    QTemporaryDir dir;
    TestDb::exec(Sql("update sysInfo set F_BakPath = ?", {dir.path()}));
    // The name is dp followed by the fixed date and .back.
    const QString file = QDir(dir.path()).filePath(QStringLiteral("dp20240105.back"));
    QVERIFY(dmData->BackupDatabase());
    QVERIFY(QFileInfo(file).size() > 0);
    // A successful backup is silent.
    QVERIFY(m_msg->shown.isEmpty()); // no success message
    const QDateTime first = QFileInfo(file).lastModified();
    // Waits longer than a second, so a rewrite of the file would show in its modification time.
    QTest::qWait(1100);
    QVERIFY(dmData->BackupDatabase()); // same day: nothing happens
    QCOMPARE(QFileInfo(file).lastModified(), first);
    QVERIFY(m_msg->shown.isEmpty());
    // The next day gets a file of its own.
    setFixedNow(QDateTime(QDate(2024, 1, 6), QTime(8, 0)));
    QVERIFY(dmData->BackupDatabase());
    QVERIFY(QFileInfo::exists(QDir(dir.path()).filePath(QStringLiteral("dp20240106.back"))));
}

void TestDataServices::backupAsksForAMissingFolder()
{
    QTemporaryDir dir;
    // Two levels that do not exist yet, so the folder must be made with its parents.
    const QString target = QDir(dir.path()).filePath(QStringLiteral("bak/deeper"));
    TestDb::exec(Sql("update sysInfo set F_BakPath = ?", {target}));
    // Answering No to the question leaves the backup failed and nothing created.
    m_msg->answers.enqueue(AnswerNo);
    QVERIFY(!dmData->BackupDatabase());
    QCOMPARE(m_msg->lastText(), QStringLiteral("当前目录") + target + QStringLiteral(" 不存在，是否创建！"));
    QVERIFY(!QFileInfo::exists(target));
    m_msg->answers.enqueue(AnswerYes);
    QVERIFY(dmData->BackupDatabase());
    QVERIFY(QFileInfo::exists(QDir(target).filePath(QStringLiteral("dp20240105.back"))));
    // A folder that cannot be made.
    QFile blocker(QDir(dir.path()).filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A path beneath a regular file cannot become a folder, even after the operator answers Yes.
    const QString impossible = blocker.fileName() + QStringLiteral("/sub");
    TestDb::exec(Sql("update sysInfo set F_BakPath = ?", {impossible}));
    m_msg->answers.enqueue(AnswerYes);
    QVERIFY(!dmData->BackupDatabase());
    QCOMPARE(m_msg->lastText(), QStringLiteral("目录") + impossible + QStringLiteral(" 创建失败,请检测路径是否合法!"));
    // The folder cannot be read at all: the failure is shown, and no question about a folder follows.
    m_msg->clear();
    m_schemaDamaged = true;
    TestDb::exec(Sql("drop table sysInfo"));
    // The queued Yes stays unused: once sysInfo cannot be read, no question is asked, and the only
    // message is OperFailed.
    m_msg->answers.enqueue(AnswerYes);
    QVERIFY(!dmData->BackupDatabase());
    QCOMPARE(m_msg->texts(), QStringList{DataDmText::OperFailed});
}

void TestDataServices::backgroundBackupShowsWhyItFailed()
{
    QTemporaryDir dir;
    TestDb::exec(Sql("update sysInfo set F_BakPath = ?", {dir.path()}));
    const QString file = QDir(dir.path()).filePath(QStringLiteral("dp20240105.back"));
    // The copy cannot be written: a folder stands where it would go.
    QVERIFY(QDir().mkpath(file + QStringLiteral(".part")));
    QSignalSpy done(dmData, &TdmData::backgroundBackupFinished);
    QVERIFY(dmData->StartBackgroundBackup(60000));
    QVERIFY(done.wait(60000));
    // The signal's first argument reports failure.
    QCOMPARE(done.first().at(0).toBool(), false);
    QCOMPARE(m_msg->shown.size(), 1);
    QCOMPARE(m_msg->shown.first().kind, int(MessError));
    // The fixed text, then the reason.
    QVERIFY(m_msg->lastText().startsWith(DataDmText::BackupFailed + QLatin1Char('\n')));
    QVERIFY(m_msg->lastText().size() > DataDmText::BackupFailed.size() + 1);
    QVERIFY(!QFileInfo::exists(file));

    QVERIFY(QDir(file + QStringLiteral(".part")).removeRecursively());
    m_msg->clear();
    QVERIFY(dmData->StartBackgroundBackup(60000));
    // The second backup may still be running, may already have produced the file, or may already
    // have signalled, depending on timing.
    QVERIFY(dmData->BackgroundBackupRunning() || QFileInfo::exists(file) || done.size() == 2);
    QVERIFY(done.size() == 2 || done.wait(60000));
    QCOMPARE(done.last().at(0).toBool(), true);
    QVERIFY(QFileInfo(file).size() > 0);
    QVERIFY(m_msg->shown.isEmpty());
    // A second start on the same day is refused because today's file exists.
    QVERIFY(!dmData->StartBackgroundBackup(60000)); // today's file is there
}

void TestDataServices::exportWritesTitlesAndTextCells()
{
    const QStringList titles = {QStringLiteral("货品编码"), QStringLiteral("货品名称"), QStringLiteral("隐藏列")};
    const QList<QStringList> rows = {{"G'1", "O'Brien 商行", "x"}, {"G2", "", "12.50"}};
    QVERIFY(dmData->ExportToExcel(titles, rows, QStringLiteral("货品资料列表")));
    // The scripted service records the document it is asked to open instead of opening it.
    QCOMPARE(m_msg->openedDocuments.size(), 1);
    const QString file = m_msg->openedDocuments.first();
    QVERIFY(file.endsWith(QStringLiteral(".xlsx")));
    const QString sheet = QString::fromUtf8(readZipEntry(file, "xl/worksheets/sheet1.xml"));
    QVERIFY2(sheet.contains(QStringLiteral("货品名称")), qPrintable(sheet.left(400)));
    // The quote may be written either escaped or plain; both are valid in the sheet's XML.
    QVERIFY(sheet.contains(QStringLiteral("O&apos;Brien 商行")) || sheet.contains(QStringLiteral("O'Brien 商行")));
    QVERIFY(sheet.contains(QStringLiteral("12.50"))); // written as text, not as a number
    // A numeric cell would hold 12.5, with the trailing zero lost.
    QVERIFY(!sheet.contains(QStringLiteral("<v>12.5</v>")));
    QFile::remove(file);
}

void TestDataServices::exportWithoutAProgramSaysSo()
{
    // A workbook that cannot be written is reported as such, not as a missing program.
    const QByteArray tmp = qgetenv("TMPDIR");
    QTemporaryDir dir;
    QFile blocker(QDir(dir.path()).filePath(QStringLiteral("not-a-folder")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A regular file given as TMPDIR makes the temporary folder unusable, so the workbook cannot
    // be written.
    qputenv("TMPDIR", blocker.fileName().toLocal8Bit());
    const bool written = dmData->ExportToExcel({QStringLiteral("a")}, {{"1"}}, QStringLiteral("t"));
    qputenv("TMPDIR", tmp);
    QVERIFY(!written);
    QVERIFY(m_msg->lastText().startsWith(DataDmText::ExportFailed));
    QCOMPARE(m_msg->shown.last().kind, int(MessError));
    QVERIFY(m_msg->openedDocuments.isEmpty());
    m_msg->clear();

    // The workbook is written, but the service reports that it cannot open documents.
    m_msg->canOpenDocuments = false;
    QVERIFY(!dmData->ExportToExcel({QStringLiteral("a")}, {{"1"}}, QStringLiteral("t")));
    QCOMPARE(m_msg->shown.last().caption, QStringLiteral("错误"));
    // The operator learns where the workbook is, and it is there.
    const QStringList lines = m_msg->lastText().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0), DataDmText::NoExcel);
    QVERIFY(lines.at(1).startsWith(DataDmText::ExportWrittenTo));
    // The path follows the ExportWrittenTo prefix in native separators.
    const QString workbook = QDir::fromNativeSeparators(lines.at(1).mid(DataDmText::ExportWrittenTo.size()));
    QVERIFY2(QFileInfo(workbook).isFile() && workbook.endsWith(QStringLiteral(".xlsx")), qPrintable(workbook));
    QFile::remove(workbook);
    QFile::remove(m_msg->openedDocuments.value(0));

    // The desktop's opener started and then found no program for it: the same words, once it knows.
    m_msg->clear();
    m_msg->canOpenDocuments = true;
    // The opener accepts the file and reports later; the export therefore returns true, and the
    // error arrives afterwards with the same two lines.
    m_msg->openerFailsLater = true;
    QVERIFY(dmData->ExportToExcel({QStringLiteral("a")}, {{"1"}}, QStringLiteral("t")));
    m_msg->openerFailsLater = false;
    QCOMPARE(m_msg->shown.size(), 1);
    QCOMPARE(m_msg->shown.last().caption, QStringLiteral("错误"));
    QCOMPARE(m_msg->lastText(), DataDmText::NoExcel + QLatin1Char('\n') + DataDmText::ExportWrittenTo +
                                    QDir::toNativeSeparators(m_msg->openedDocuments.value(0)));
    QVERIFY(QFileInfo::exists(m_msg->openedDocuments.value(0)));
    QFile::remove(m_msg->openedDocuments.value(0));
}

void TestDataServices::connectionFailures()
{
    // Blank database name: fails before any connection attempt.
    ConnectionSettings s = TestDb::settings();
    // A name of spaces only counts as blank.
    s.database = QStringLiteral("   ");
    TdmData other;
    QVERIFY(!other.connectTo(s, TestDb::baseDir()));
    QVERIFY(!other.ConnectOk);
    // A database that does not exist: no empty database is created in its place.
    s.database = QStringLiteral("tarvo_missing_db");
    QVERIFY(!other.connectTo(s, TestDb::baseDir()));
    // Only SQLite could create a file on connection, so only there is the absence checked.
    if (s.engine == Engine::Sqlite)
        QVERIFY(!QFileInfo::exists(QDir(TestDb::baseDir()).filePath(QStringLiteral("tarvo_missing_db.db"))));
    // A wrong password never shows up in the error text.
    if (s.engine == Engine::Postgres) {
        s = TestDb::settings();
        s.password = QStringLiteral("wrong-secret-123");
        // The check applies only when the connection fails, and the wrong password must not appear
        // in the error text.
        if (!other.connectTo(s, TestDb::baseDir()))
            QVERIFY(!other.lastError().contains(QStringLiteral("wrong-secret-123")));
    }
    // Connection attempts on another TdmData leave the process's dmData as it was.
    QCOMPARE(dmData, TestDb::dm()); // the process's data module is untouched
}

void TestDataServices::dataModuleCreateReadsConfig()
{
    QTemporaryDir dir;
    QStringList said;
    auto progress = [&said](const QString& t) { said << t; };
    {
        // No Config.ini: the defaults, and no empty database appears.
        TdmData dm;
        // With no Config.ini, the data module falls back to the default database name and finds no
        // such database.
        QCOMPARE(dm.DataModuleCreate(dir.path(), progress), TdmData::ConnectFailed);
        QCOMPARE(appState().DbName, QStringLiteral("xsDepot"));
        QVERIFY(!dm.ConnectOk);
        QVERIFY(!QFileInfo::exists(QDir(dir.path()).filePath(QStringLiteral("xsDepot.db"))));
        QVERIFY(m_msg->shown.isEmpty()); // the start-up asks its own question after the splash is gone
    }
    auto writeIni = [&](const QByteArray& text) {
        QFile f(QDir(dir.path()).filePath(QStringLiteral("Config.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    {
        writeIni("[DBconn]\nDatabase=   \n");
        TdmData dm;
        QCOMPARE(dm.DataModuleCreate(dir.path()), TdmData::ConnectFailed);
        // A blank Database key gives an empty name rather than the default.
        QCOMPARE(appState().DbName, QString());
    }
    {
        // The test database, named in Config.ini with letter cases of our own.
        const ConnectionSettings s = TestDb::settings();
        // The section and key names are spelled in other letter cases, and are still read.
        QByteArray ini = "[dbCONN]\nDRIVER=" + engineName(s.engine).toUtf8() + "\nDATABASE=" + s.database.toUtf8() + "\n";
        if (s.engine == Engine::Sqlite) {
            // For SQLite, the test database's file is copied into the folder under the name given
            // in the ini.
            QVERIFY(QFile::copy(TestDb::db().sqliteFile(), QDir(dir.path()).filePath(s.database)));
        } else {
            ini += "server=" + s.server.toUtf8() + "\nport=" + QByteArray::number(s.pgPort()) + "\nuser=" +
                   s.user.toUtf8() + "\npassword=" + s.password.toUtf8() + "\n";
        }
        // ibak is read into AutoBackupMode.
        ini += "[Config]\nibak=3\n";
        writeIni(ini);
        said.clear();
        TdmData dm;
        QCOMPARE(dm.DataModuleCreate(dir.path(), progress), TdmData::Connected);
        QVERIFY(dm.ConnectOk);
        QCOMPARE(appState().AutoBackupMode, 3);
        QCOMPARE(said, (QStringList{QStringLiteral("正在连接数据库 ....."), QStringLiteral("连接成功，正在登录 ...")}));
        QCOMPARE(dm.db().scalar(Sql("select count(*) from Limits")).toInt(), 34);
    }
    {
        // A Config.ini that cannot be read ends the start with its message.
        QFile::remove(QDir(dir.path()).filePath(QStringLiteral("Config.ini")));
        // A folder named Config.ini cannot be read as a file.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Config.ini")));
        TdmData dm;
        QCOMPARE(dm.DataModuleCreate(dir.path()), TdmData::ConfigError);
        QCOMPARE(m_msg->lastText(), DataDmText::ConfigBroken);
        QCOMPARE(m_msg->shown.last().kind, int(MessWarning));
    }
    QCOMPARE(dmData, TestDb::dm());
    // Clears the settings read from this temporary folder, so later tests do not use them.
    appState().ConfigIni.reset();
}

void TestDataServices::setupRefusesAnExistingDatabase()
{
    TestDb::exec(Sql("insert into t_client (F_Code, F_Name) values ('KEEP', 'keep')"));
    QString error;
    // The database already exists, so setup refuses and writes the reason into `error`.
    QVERIFY(!DatabaseSetup::install(TestDb::settings(), TestDb::baseDir(), false, &error));
    QVERIFY2(error.contains(QStringLiteral("已经存在")), qPrintable(error));
    // The existing row survives the refusal.
    QCOMPARE(TestDb::scalar(Sql("select count(*) from t_client where F_Code = 'KEEP'")).toInt(), 1);
}

TARVO_DB_TEST_MAIN(TestDataServices)
#include "tst_dataservices.moc"
