// tarvo-cli is no way around the login: every command that reads or writes business data logs an
// operator in as the login window does and applies the rights the windows would.

#include "Builders.h"
#include "CliRun.h"
#include "DocumentStore.h"
#include "Passwords.h"
#include "TestDb.h"
#include "Worksheet.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <xlsxwriter.h>

// Each test runs tarvo-cli as its own process through runCli, with the config file that m_ini
// names. initTestCase writes that file once, and restoreNeedsItsPassword writes it again after
// each restore. init resets the business data before every row, so each row starts from the same
// clients, roles and operators.
class TestCliRights : public QObject
{
    Q_OBJECT

    QString m_ini;

    // Builds paths under the test database's base directory. The goods sheet and the backup folder
    // live there, so the CLI process and the test see the same files.
    QString file(const QString& name) const { return QDir(TestDb::baseDir()).filePath(name); }
    // Counts clients on the fixture's own connection. Every rights row ends by comparing it: 2
    // means the two clients from init were left alone, 0 means a clear ran.
    int clients() { return TestDb::scalar(Sql("select count(*) from t_client")).toInt(); }

private slots:
    void initTestCase();
    void init();
    void rights_data();
    void rights();
    void restoreNeedsItsPassword_data();
    void restoreNeedsItsPassword();
    void docNeedsTheWindowsRight_data();
    void docNeedsTheWindowsRight();
};

// Runs once for the whole class. The sheet written here survives every row, because init resets
// only table data, never files.
void TestCliRights::initTestCase()
{
    TestDb::fresh();
    m_ini = writeTestConfig();
    // A goods sheet for the import rows.
    lxw_workbook* book = workbook_new(file(QStringLiteral("goods.xlsx")).toUtf8().constData());
    // A null sheet name lets libxlsxwriter pick its default name; the import is only given the
    // file path.
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    // The headers of the stored goods mapping, one row.
    const char* headers[] = {"货品编码", "货品名称", "货品类型", "商品规格", "计量单位",
                             "货品条码", "参考售价", "销售单价", "默认仓库", "备注"};
    // The bound of 10 is the number of entries in headers; writing past it would read beyond the
    // array.
    for (int c = 0; c < 10; ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), headers[c], nullptr);
    // The one data row has only a code (N1) and a name; every other column is empty. rights() then
    // expects N1 in t_goods exactly when an import row exits 0.
    worksheet_write_string(sheet, 1, 0, "N1", nullptr);
    worksheet_write_string(sheet, 1, 1, "新货", nullptr);
    // The file is only written when the workbook is closed. Comparing the result to LXW_NO_ERROR
    // fails the setup here, before any import row reads a sheet that is missing or broken.
    QCOMPARE(int(workbook_close(book)), int(LXW_NO_ERROR));
}

void TestCliRights::init()
{
    TestDb::resetData();
    TestDb::exec(Sql("insert into t_client(F_Code, F_Name) values('C1', '甲'), ('C2', '乙')"));
    // Roles: R1 may clear, back up and restore and import goods; R2 sees one report of 报表中心; R3 nothing.
    TestDb::exec(Sql("insert into PartList(F_Code, F_Name) values('R1', '管理'), ('R2', '统计'), ('R3', '无')"));
    // Each PartLimit row grants one limit code to one role. R3 gets no row at all, so operator 012
    // has no rights.
    TestDb::exec(Sql("insert into PartLimit(F_PartCode, F_LmtCode) values('R1', '104'), ('R1', '105'), ('R1', '106'), "
                     "('R2', '403')"));
    // Only 010 has a stored password, made with SavePass from the same pw10 that rights_data uses.
    // The empty passwords of 011 and 012 let their rows run without TARVO_OPERATOR_PASSWORD.
    TestDb::exec(Sql("insert into OperList(F_Code, F_Name, F_PassWord, F_PartCode, F_Flag) values "
                     "('010', '管理员', ?, 'R1', 0), ('011', '统计员', '', 'R2', 0), ('012', '新人', '', 'R3', 0)",
                     {SavePass(QStringLiteral("pw10"))}));
}

void TestCliRights::rights_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("password"); // TARVO_OPERATOR_PASSWORD; null: not set
    QTest::addColumn<int>("exit"); // -1: any but a refused right
    QTest::addColumn<QString>("message");
    // The t_client count expected after the run, checked on every row, refused or not.
    QTest::addColumn<int>("clientsAfter");
    const QString pw = QStringLiteral("pw10");
    const QStringList clear{QStringLiteral("clear"), QStringLiteral("--clients"), QStringLiteral("--yes")};
    // Appends --operator after the command's own arguments. The operator-before-command row puts
    // it in front instead.
    auto as = [](const QString& op, QStringList args) { return args << QStringLiteral("--operator") << op; };

    // Without a data group, clear is refused as a usage error (exit 2) before any operator is
    // looked at, and both clients stay.
    QTest::newRow("clear-without-group") << QStringList{QStringLiteral("clear"), QStringLiteral("--yes")} << QString()
                                         << 2 << QStringLiteral("没有选择要清理的数据") << 2;
    // No --operator is given here; the row name ties this run to operator 000, which the clear
    // lets through (exit 0, clients 0). An empty message always matches in rights().
    QTest::newRow("clear-as-000") << clear << QString() << 0 << QStringLiteral("") << 0;
    // A missing password and a wrong one give the same exit 1 and the same text, and leave the
    // data as it was.
    QTest::newRow("clear-password-missing") << as(QStringLiteral("010"), clear) << QString() << 1
                                            << QStringLiteral("用户名或密码不正确") << 2;
    QTest::newRow("clear-password-wrong") << as(QStringLiteral("010"), clear) << QStringLiteral("pw1") << 1
                                          << QStringLiteral("用户名或密码不正确") << 2;
    QTest::newRow("clear-with-right") << as(QStringLiteral("010"), clear) << pw << 0 << QString() << 0;
    QTest::newRow("clear-without-right") << as(QStringLiteral("011"), clear) << QString() << 1
                                         << QStringLiteral("没有“系统数据清理”的权限") << 2;
    // 099 is not in OperList, so the lookup fails before any right is weighed.
    QTest::newRow("unknown-operator") << as(QStringLiteral("099"), clear) << QString() << 1
                                      << QStringLiteral("此操作员并不存在") << 2;
    // The --operator=012 form placed before the command is still read: the refusal names a right
    // of 012's empty role, not a default operator.
    QTest::newRow("operator-before-command")
        << (QStringList{QStringLiteral("--operator=012")} + clear) << QString() << 1
        << QStringLiteral("没有“系统数据清理”的权限") << 2;
    QTest::newRow("backup-without-right")
        << as(QStringLiteral("012"), {QStringLiteral("backup"), QStringLiteral("--dir"), TestDb::baseDir()}) << QString()
        << 1 << QStringLiteral("没有“数据备份恢复”的权限") << 2;
    const QStringList import{QStringLiteral("import"), QStringLiteral("goods"),
                             QDir(TestDb::baseDir()).filePath(QStringLiteral("goods.xlsx"))};
    // The same operator and password that may clear may also import goods. It exits 0, the clients
    // stay 2, and rights() then finds N1 stored once.
    QTest::newRow("import-goods-with-right") << as(QStringLiteral("010"), import) << pw << 0 << QString() << 2;
    // Importing clients needs a right R1 lacks. It is refused with exit 1 even though the file is
    // a valid sheet, and N1 is not stored.
    QTest::newRow("import-clients-without-right")
        << as(QStringLiteral("010"), {QStringLiteral("import"), QStringLiteral("clients"),
                                      QDir(TestDb::baseDir()).filePath(QStringLiteral("goods.xlsx"))})
        << pw << 1 << QStringLiteral("没有“导入客户资料”的权限") << 2;
    QTest::newRow("report-with-right") << as(QStringLiteral("011"), {QStringLiteral("report"), QStringLiteral("xiaoshoutotal")})
                                       << QString() << 0 << QString() << 2;
    QTest::newRow("report-without-right")
        << as(QStringLiteral("011"), {QStringLiteral("report"), QStringLiteral("xiaoshoudetail")}) << QString() << 1
        << QStringLiteral("没有“销售出货明细统计”的权限") << 2;
    // The invoicing statistics have no code: there while 报表中心 is (exit -1: past the right,
    // whatever the report answers).
    QTest::newRow("report-free-in-shown-menu")
        << as(QStringLiteral("011"), {QStringLiteral("report"), QStringLiteral("kpxiaoshoutotaltj")}) << QString() << -1
        << QString() << 2;
    // 012's role has no limits, so the free report is refused as well, and the message carries the
    // report's title.
    QTest::newRow("report-free-in-hidden-menu")
        << as(QStringLiteral("012"), {QStringLiteral("report"), QStringLiteral("kpxiaoshoutotaltj")}) << QString() << 1
        << QStringLiteral("销售开票汇总统计") << 2;
    // No operator is named and the dates are reversed. This is a usage error, exit 2, whose
    // message contains 晚于.
    QTest::newRow("report-from-after-to")
        << QStringList{QStringLiteral("report"), QStringLiteral("xiaoshoutotal"), QStringLiteral("--from"),
                       QStringLiteral("2024-02-01"), QStringLiteral("--to"), QStringLiteral("2024-01-31")}
        << QString() << 2 << QStringLiteral("晚于") << 2;
}

void TestCliRights::rights()
{
    QFETCH(QStringList, args);
    QFETCH(QString, password);
    QFETCH(int, exit);
    QFETCH(QString, message);
    QFETCH(int, clientsAfter);
    // The variable is set only for non-null passwords. A null QString therefore tests the variable
    // being absent, which is not the same as an empty one.
    QHash<QString, QString> env;
    if (!password.isNull())
        env.insert(QStringLiteral("TARVO_OPERATOR_PASSWORD"), password);
    const CliRun r = runCli(m_ini, args, {}, env);
    // A row with exit -1 accepts any non-negative exit code, as long as stderr names no refused
    // right.
    if (exit < 0)
        QVERIFY2(r.exit >= 0 && !r.err.contains(QStringLiteral("的权限")), qPrintable(r.err));
    else
        QVERIFY2(r.exit == exit, qPrintable(QStringLiteral("exit %1: %2").arg(r.exit).arg(r.err)));
    // An empty expected message matches any stderr, so allowed rows check only the exit code and
    // the counts.
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QCOMPARE(clients(), clientsAfter);
    // For import rows, N1 must exist exactly once when the run exited 0, and not at all otherwise.
    if (args.contains(QStringLiteral("import")))
        QCOMPARE(TestDb::scalar(Sql("select count(*) from t_goods where F_Code = 'N1'")).toInt(), exit == 0 ? 1 : 0);
}

void TestCliRights::restoreNeedsItsPassword_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("password"); // TARVO_RESTORE_PASSWORD; null: not set
    QTest::addColumn<int>("exit");
    QTest::addColumn<QString>("message");
    // With no variable and no terminal to ask on, restore stops and names TARVO_RESTORE_PASSWORD.
    QTest::newRow("no-password-no-terminal") << "000" << QString() << 1 << QStringLiteral("TARVO_RESTORE_PASSWORD");
    QTest::newRow("wrong-password") << "000" << QStringLiteral("123456") << 1 << QStringLiteral("恢复密码错误");
    // Unlike the first row, the variable is set here, but empty; it is taken as a wrong password,
    // not as a missing one.
    QTest::newRow("empty-password") << "000" << QStringLiteral("") << 1 << QStringLiteral("恢复密码错误");
    // Operator 011 gives the same password that lets 000 restore, and is still refused for the
    // missing right.
    QTest::newRow("operator-without-right") << "011" << QStringLiteral("739264") << 1
                                            << QStringLiteral("没有“数据备份恢复”的权限");
    // The only row that exits 0, so the only one whose info count drops to 2.
    QTest::newRow("configured-password") << "000" << QStringLiteral("739264") << 0 << QString();
}

void TestCliRights::restoreNeedsItsPassword()
{
    QFETCH(QString, op);
    QFETCH(QString, password);
    QFETCH(int, exit);
    QFETCH(QString, message);
    // Removes the last row's backup, so every row backs up into an empty folder.
    QDir(file(QStringLiteral("bak"))).removeRecursively();
    const CliRun backup = runCli(m_ini, {QStringLiteral("backup"), QStringLiteral("--dir"), file(QStringLiteral("bak"))});
    QVERIFY2(backup.exit == 0, qPrintable(backup.err));
    // The backup prints the saved path on stdout. Trimming drops the line end before the path is
    // passed to restore.
    const QString saved = backup.out.trimmed();
    // After the backup: a client the restore takes away when it runs.
    TestDb::exec(Sql("insert into t_client(F_Code, F_Name) values('C3', '丙')"));
    TestDb::db().close(); // the restore replaces the database: nobody else on it
    QHash<QString, QString> env;
    if (!password.isNull())
        env.insert(QStringLiteral("TARVO_RESTORE_PASSWORD"), password);
    const CliRun r = runCli(m_ini, {QStringLiteral("restore"), saved, QStringLiteral("--yes"), QStringLiteral("--operator"), op},
                            {}, env);
    QVERIFY2(r.exit == exit, qPrintable(QStringLiteral("exit %1: %2").arg(r.exit).arg(r.err)));
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // Counted by a new process: the restore replaced the database under the fixture's connection.
    const CliRun info = runCli(m_ini, {QStringLiteral("info")});
    // Checks info's tab-separated t_client line: 2 when the row exits 0, 3 otherwise.
    QVERIFY2(info.out.contains(QStringLiteral("t_client\t%1\n").arg(exit == 0 ? 2 : 3)), qPrintable(info.out + info.err));
    // Rebuilds the database and the config after every row, since a successful restore replaced
    // both under the fixture.
    TestDb::fresh();
    m_ini = writeTestConfig();
}

namespace {

// A document saved by the administrator; its code.
QString saved(DocKind kind, const QString& client, QList<DocumentLine> lines, bool checked = false)
{
    Document d;
    d.header.client = client;
    d.header.depot = QStringLiteral("一部");
    d.header.empName = QStringLiteral("李四");
    d.header.account = QStringLiteral("现金");
    d.header.makeDate = QDate(2026, 3, 2);
    // A prepayment has no lines, so its amount is put in the header total instead.
    if (kind == DocKind::Prepayment)
        d.header.total = Money::fromUnits(50000);
    d.lines = lines;
    // The store works on the fixture's connection, so the CLI process sees the document as soon as
    // it is saved.
    DocumentStore store(TestDb::db(), documentKind(kind));
    const DocResult r = store.save(d, Build::Administrator());
    // qFail marks the current data row failed with the store's message and detail.
    if (!r.ok)
        QTest::qFail(qPrintable(r.message + r.detail), __FILE__, __LINE__);
    // Only a saved document can be checked; the checked order is what from-order starts from.
    if (checked && !store.check(r.code, Build::Administrator()).ok)
        QTest::qFail("check failed", __FILE__, __LINE__);
    return r.code;
}

// The total is kept equal to amount × price: 2 × 100000 units = 200000 units.
DocumentLine goodsLine()
{
    DocumentLine l;
    l.goodCode = QStringLiteral("G1");
    l.amount = 2;
    l.price = Money::fromUnits(100000);
    l.total = Money::fromUnits(200000);
    return l;
}

} // namespace

void TestCliRights::docNeedsTheWindowsRight_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QStringList>("args");   // {XDD} … {YFD}: the fixture's documents; {OK}: its checked order
    QTest::addColumn<QByteArray>("json");    // doc new's input
    QTest::addColumn<QString>("refusal");    // the rights named when refused; empty: allowed
    // One operator per role, each with every document flag: only the window rights differ.
    //   o1: 销售订单管理  o2: 销售出货管理  o3: the three query windows  o4: 客户预付管理
    //   o5: 销售收款管理  o6: 销售订单管理 and 销售出货管理  o7: nothing
    const QByteArray order = "{\"client\":\"甲\",\"lines\":[{\"goodCode\":\"G1\",\"amount\":1}]}";
    const QByteArray sale = "{\"client\":\"甲\",\"depot\":\"一部\",\"lines\":[{\"goodCode\":\"G1\",\"amount\":1}]}";
    // {XSD} stays a placeholder until docNeedsTheWindowsRight swaps in the code of the stored
    // sales out.
    const QByteArray receipt = "{\"client\":\"甲\",\"account\":\"现金\",\"lines\":[{\"cgdCode\":\"{XSD}\",\"amount\":1}]}";
    const QByteArray prepay = "{\"client\":\"甲\",\"empName\":\"李四\",\"amount\":5}";
    const QString orders = QStringLiteral("“销售订单管理”"), sales = QStringLiteral("“销售出货管理”");
    auto row = [](const char* name, const char* op, const QStringList& args, const QByteArray& json, const QString& refusal) {
        QTest::newRow(name) << QString::fromLatin1(op) << args << json << refusal;
    };
    // "-" is given as the --json argument, while the JSON bytes go to runCli as the process input.
    const QString neu = QStringLiteral("new"), json = QStringLiteral("--json"), in = QStringLiteral("-");
    row("order-window-makes-order", "o1", {neu, "XDD", json, in}, order, {});
    row("order-window-lists-orders", "o1", {"list", "XDD", "--from", "2026-03-01"}, {}, {});
    row("order-window-checks-order", "o1", {"check", "{XDD}"}, {}, {});
    row("order-window-deletes-order", "o1", {"delete", "{XDD}"}, {}, {});
    row("order-window-makes-no-sale", "o1", {neu, "XSD", json, in}, sale, sales);
    // Two rights joined by 或 mean either one would allow the show, so the refusal names both.
    row("order-window-shows-no-sale", "o1", {"show", "{XSD}"}, {}, sales + QStringLiteral("或“销售单据查询”"));
    // from-order needs the sales right as well as the order one; o1 holds only the order right, so
    // only sales is named.
    row("order-window-lacks-sales-for-from-order", "o1", {"from-order", "{OK}"}, {}, sales);
    row("order-window-no-order-picker", "o1", {"open-orders", "--client", "甲"}, {}, sales);
    row("sales-window-makes-sale", "o2", {neu, "XSD", json, in}, sale, {});
    row("sales-window-deletes-sale", "o2", {"delete", "{XSD}"}, {}, {});
    row("sales-window-invoices-sale", "o2", {"invoice", "{XSD}", "--date", "2026-03-03", "--type", "普通", "--number", "1"}, {}, {});
    row("sales-window-has-order-picker", "o2", {"open-orders", "--client", "甲"}, {}, {});
    row("sales-window-lacks-orders-for-from-order", "o2", {"from-order", "{OK}"}, {}, orders);
    // Deleting a sales return needs the returns window's right, which the sales window does not
    // give.
    row("sales-window-no-return", "o2", {"delete", "{XTD}"}, {}, QStringLiteral("“销售退货管理”"));
    row("sales-window-shows-no-order", "o2", {"show", "{XDD}"}, {}, orders + QStringLiteral("或“销售订单查询”"));
    row("queries-show-order", "o3", {"show", "{XDD}"}, {}, {});
    row("queries-list-sales", "o3", {"list", "XSD", "--from", "2026-03-01"}, {}, {});
    row("queries-show-return", "o3", {"show", "{XTD}", "--format", "csv"}, {}, {});
    row("queries-list-receipts", "o3", {"list", "SKD", "--from", "2026-03-01"}, {}, {});
    row("queries-make-nothing", "o3", {neu, "XSD", json, in}, sale, sales);
    row("queries-check-nothing", "o3", {"check", "{XDD}"}, {}, orders);
    row("queries-delete-no-receipt", "o3", {"delete", "{SKD}"}, {}, QStringLiteral("“销售收款管理”"));
    row("queries-no-receipt-picker", "o3", {"receivables", "--client", "甲"}, {}, QStringLiteral("“销售收款管理”"));
    row("queries-show-no-prepayment", "o3", {"show", "{YFD}"}, {}, QStringLiteral("没有“客户预付管理”的权限"));
    row("prepayment-window-makes-prepayment", "o4", {neu, "YFD", json, in}, prepay, {});
    row("prepayment-window-shows-prepayment", "o4", {"show", "{YFD}"}, {}, {});
    row("prepayment-window-deletes-prepayment", "o4", {"delete", "{YFD}"}, {}, {});
    row("prepayment-window-makes-no-receipt", "o4", {neu, "SKD", json, in}, receipt, QStringLiteral("“销售收款管理”"));
    row("receipt-window-makes-receipt", "o5", {neu, "SKD", json, in}, receipt, {});
    row("receipt-window-checks-receipt", "o5", {"check", "{SKD}"}, {}, {});
    row("receipt-window-has-receipt-picker", "o5", {"receivables", "--client", "甲"}, {}, {});
    // The list is refused before any date filter matters, so no --from is given.
    row("receipt-window-lists-no-sale", "o5", {"list", "XSD"}, {}, sales);
    row("both-windows-from-order", "o6", {"from-order", "{OK}"}, {}, {});
    row("no-right-reads-nothing", "o7", {"show", "{XTD}"}, {}, QStringLiteral("“销售退货管理”或“销售单据查询”"));
    row("no-right-lists-nothing", "o7", {"list", "YFD"}, {}, QStringLiteral("“客户预付管理”"));
    // 和 joins two rights that are both needed, and o7 has neither.
    row("no-right-from-order", "o7", {"from-order", "{OK}"}, {}, orders + QStringLiteral("和") + sales);
    row("no-right-no-picker", "o7", {"open-orders", "--client", "甲"}, {}, sales);
    // The super user passes every window; the store still applies the document rights.
    row("super-user", "000", {"delete", "{XTD}"}, {}, {});
}

void TestCliRights::docNeedsTheWindowsRight()
{
    QFETCH(QString, op);
    QFETCH(QStringList, args);
    QFETCH(QByteArray, json);
    QFETCH(QString, refusal);
    // Role i + 1 goes to operator o(i + 1), so o1 to o7 follow the table in the data function. R7x
    // grants nothing.
    const QList<std::pair<const char*, QStringList>> roles = {
        {"R1x", {"301"}}, {"R2x", {"302"}}, {"R3x", {"306", "307", "308"}}, {"R4x", {"304"}},
        {"R5x", {"305"}}, {"R6x", {"301", "302"}}, {"R7x", {}}};
    for (int i = 0; i < roles.size(); ++i) {
        const QString role = QString::fromLatin1(roles.at(i).first);
        Build::Role(role, role).granting(roles.at(i).second).insert();
        // Every document flag is set to 1 for each operator, so only the granted window rights
        // tell them apart.
        TestDb::exec(Sql("insert into OperList(F_Code, F_Name, F_PassWord, F_PartCode, F_new, F_edit, F_del, F_check, "
                         "F_set, F_Flag) values(?, ?, '', ?, 1, 1, 1, 1, 1, 0)",
                         {QStringLiteral("o%1").arg(i + 1), QStringLiteral("操作员%1").arg(i + 1), role}));
    }
    Build::Goods(QStringLiteral("G1"), QStringLiteral("螺丝")).insert();
    QHash<QString, QString> codes;
    // Each placeholder is mapped to the code of a document the administrator saves before the CLI
    // runs.
    codes[QStringLiteral("{XDD}")] = saved(DocKind::Order, QStringLiteral("甲"), {goodsLine()});
    codes[QStringLiteral("{OK}")] = saved(DocKind::Order, QStringLiteral("甲"), {goodsLine()}, true);
    codes[QStringLiteral("{XSD}")] = saved(DocKind::SalesOut, QStringLiteral("甲"), {goodsLine()});
    codes[QStringLiteral("{XTD}")] = saved(DocKind::SalesReturn, QStringLiteral("甲"), {goodsLine()});
    // The receipt settles a sales out of its own, so that {XSD} stays free to be deleted.
    DocumentLine settles;
    // A second sales out is saved just for the receipt to settle. Deleting {XSD} is then not
    // blocked by a receipt pointing at it.
    settles.cgdCode = saved(DocKind::SalesOut, QStringLiteral("甲"), {goodsLine()});
    settles.total = Money::fromUnits(10000);
    codes[QStringLiteral("{SKD}")] = saved(DocKind::Receipt, QStringLiteral("甲"), {settles});
    codes[QStringLiteral("{YFD}")] = saved(DocKind::Prepayment, QStringLiteral("甲"), {});
    // Placeholders are replaced by their codes; any other argument is kept through value's
    // default.
    for (QString& a : args)
        a = codes.value(a, a);
    // Placeholders inside the JSON input, such as the receipt's {XSD}, are replaced in the same
    // way.
    for (auto it = codes.cbegin(); it != codes.cend(); ++it)
        json.replace(it.key().toUtf8(), it.value().toUtf8());
    // Adds up all header rows plus the checked and invoiced flags. Any save, delete, check or
    // invoice moves the sum, so a refused run must leave it unchanged.
    auto counts = [] {
        return TestDb::scalar(Sql("select (select count(*) from ddDepotM) + (select count(*) from depotM) + "
                                  "(select count(*) from cashPayM) + (select count(*) from depotM where F_CheckFlag = 1) + "
                                  "(select count(*) from ddDepotM where F_CheckFlag = 1) + "
                                  "(select count(*) from cashPayM where F_CheckFlag = 1) + "
                                  "(select count(*) from depotM where F_KPflag = 1)")).toInt();
    };
    const int before = counts();

    // The command starts with doc and ends with --operator, and json is fed as the process input.
    const CliRun r = runCli(m_ini, QStringList{QStringLiteral("doc")} + args + QStringList{QStringLiteral("--operator"), op}, json);
    if (refusal.isEmpty()) {
        QVERIFY2(r.exit == 0, qPrintable(QStringLiteral("exit %1: %2").arg(r.exit).arg(r.err)));
        QVERIFY2(!r.out.isEmpty(), "an allowed command writes its result");
    } else {
        QVERIFY2(r.exit == 1, qPrintable(QStringLiteral("exit %1: %2").arg(r.exit).arg(r.err)));
        // The refusal must name the operator as well as the expected rights text.
        QVERIFY2(r.err.contains(QStringLiteral("操作员 %1 没有").arg(op)) && r.err.contains(refusal), qPrintable(r.err));
        QVERIFY2(r.out.isEmpty(), qPrintable(r.out)); // nothing read
        QCOMPARE(counts(), before);                    // nothing changed
    }
}

TARVO_DB_TEST_MAIN(TestCliRights)
#include "tst_clirights.moc"
