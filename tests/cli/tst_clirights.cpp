// tarvo-cli is no way around the login: every command that reads or writes business data logs an
// operator in as the login window does and applies the rights the windows would.

#include "CliRun.h"
#include "Passwords.h"
#include "TestDb.h"
#include "Worksheet.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <xlsxwriter.h>

class TestCliRights : public QObject
{
    Q_OBJECT

    QString m_ini;

    QString file(const QString& name) const { return QDir(TestDb::baseDir()).filePath(name); }
    int clients() { return TestDb::scalar(Sql("select count(*) from t_client")).toInt(); }

private slots:
    void initTestCase();
    void init();
    void rights_data();
    void rights();
    void restoreNeedsItsPassword_data();
    void restoreNeedsItsPassword();
};

void TestCliRights::initTestCase()
{
    TestDb::fresh();
    m_ini = writeTestConfig();
    // A goods sheet for the import rows.
    lxw_workbook* book = workbook_new(file(QStringLiteral("goods.xlsx")).toUtf8().constData());
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    // The headers of the stored goods mapping, one row.
    const char* headers[] = {"货品编码", "货品名称", "货品类型", "商品规格", "计量单位",
                             "货品条码", "参考售价", "销售单价", "默认仓库", "备注"};
    for (int c = 0; c < 10; ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), headers[c], nullptr);
    worksheet_write_string(sheet, 1, 0, "N1", nullptr);
    worksheet_write_string(sheet, 1, 1, "新货", nullptr);
    QCOMPARE(int(workbook_close(book)), int(LXW_NO_ERROR));
}

void TestCliRights::init()
{
    TestDb::resetData();
    TestDb::exec(Sql("insert into t_client(F_Code, F_Name) values('C1', '甲'), ('C2', '乙')"));
    // Roles: R1 may clear, back up and restore and import goods; R2 sees one report of 报表中心; R3 nothing.
    TestDb::exec(Sql("insert into PartList(F_Code, F_Name) values('R1', '管理'), ('R2', '统计'), ('R3', '无')"));
    TestDb::exec(Sql("insert into PartLimit(F_PartCode, F_LmtCode) values('R1', '104'), ('R1', '105'), ('R1', '106'), "
                     "('R2', '403')"));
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
    QTest::addColumn<int>("clientsAfter");
    const QString pw = QStringLiteral("pw10");
    const QStringList clear{QStringLiteral("clear"), QStringLiteral("--clients"), QStringLiteral("--yes")};
    auto as = [](const QString& op, QStringList args) { return args << QStringLiteral("--operator") << op; };

    QTest::newRow("clear-without-group") << QStringList{QStringLiteral("clear"), QStringLiteral("--yes")} << QString()
                                         << 2 << QStringLiteral("没有选择要清理的数据") << 2;
    QTest::newRow("clear-as-000") << clear << QString() << 0 << QStringLiteral("") << 0;
    QTest::newRow("clear-password-missing") << as(QStringLiteral("010"), clear) << QString() << 1
                                            << QStringLiteral("用户名或密码不正确") << 2;
    QTest::newRow("clear-password-wrong") << as(QStringLiteral("010"), clear) << QStringLiteral("pw1") << 1
                                          << QStringLiteral("用户名或密码不正确") << 2;
    QTest::newRow("clear-with-right") << as(QStringLiteral("010"), clear) << pw << 0 << QString() << 0;
    QTest::newRow("clear-without-right") << as(QStringLiteral("011"), clear) << QString() << 1
                                         << QStringLiteral("没有“系统数据清理”的权限") << 2;
    QTest::newRow("unknown-operator") << as(QStringLiteral("099"), clear) << QString() << 1
                                      << QStringLiteral("此操作员并不存在") << 2;
    QTest::newRow("operator-before-command")
        << (QStringList{QStringLiteral("--operator=012")} + clear) << QString() << 1
        << QStringLiteral("没有“系统数据清理”的权限") << 2;
    QTest::newRow("backup-without-right")
        << as(QStringLiteral("012"), {QStringLiteral("backup"), QStringLiteral("--dir"), TestDb::baseDir()}) << QString()
        << 1 << QStringLiteral("没有“数据备份恢复”的权限") << 2;
    const QStringList import{QStringLiteral("import"), QStringLiteral("goods"),
                             QDir(TestDb::baseDir()).filePath(QStringLiteral("goods.xlsx"))};
    QTest::newRow("import-goods-with-right") << as(QStringLiteral("010"), import) << pw << 0 << QString() << 2;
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
    QTest::newRow("report-free-in-hidden-menu")
        << as(QStringLiteral("012"), {QStringLiteral("report"), QStringLiteral("kpxiaoshoutotaltj")}) << QString() << 1
        << QStringLiteral("销售开票汇总统计") << 2;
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
    QHash<QString, QString> env;
    if (!password.isNull())
        env.insert(QStringLiteral("TARVO_OPERATOR_PASSWORD"), password);
    const CliRun r = runCli(m_ini, args, {}, env);
    if (exit < 0)
        QVERIFY2(r.exit >= 0 && !r.err.contains(QStringLiteral("的权限")), qPrintable(r.err));
    else
        QVERIFY2(r.exit == exit, qPrintable(QStringLiteral("exit %1: %2").arg(r.exit).arg(r.err)));
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QCOMPARE(clients(), clientsAfter);
    if (args.contains(QStringLiteral("import")))
        QCOMPARE(TestDb::scalar(Sql("select count(*) from t_goods where F_Code = 'N1'")).toInt(), exit == 0 ? 1 : 0);
}

void TestCliRights::restoreNeedsItsPassword_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("password"); // TARVO_RESTORE_PASSWORD; null: not set
    QTest::addColumn<int>("exit");
    QTest::addColumn<QString>("message");
    QTest::newRow("no-password-no-terminal") << "000" << QString() << 1 << QStringLiteral("TARVO_RESTORE_PASSWORD");
    QTest::newRow("wrong-password") << "000" << QStringLiteral("123456") << 1 << QStringLiteral("恢复密码错误");
    QTest::newRow("empty-password") << "000" << QStringLiteral("") << 1 << QStringLiteral("恢复密码错误");
    QTest::newRow("operator-without-right") << "011" << QStringLiteral("739264") << 1
                                            << QStringLiteral("没有“数据备份恢复”的权限");
    QTest::newRow("configured-password") << "000" << QStringLiteral("739264") << 0 << QString();
}

void TestCliRights::restoreNeedsItsPassword()
{
    QFETCH(QString, op);
    QFETCH(QString, password);
    QFETCH(int, exit);
    QFETCH(QString, message);
    QDir(file(QStringLiteral("bak"))).removeRecursively();
    const CliRun backup = runCli(m_ini, {QStringLiteral("backup"), QStringLiteral("--dir"), file(QStringLiteral("bak"))});
    QVERIFY2(backup.exit == 0, qPrintable(backup.err));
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
    QVERIFY2(info.out.contains(QStringLiteral("t_client\t%1\n").arg(exit == 0 ? 2 : 3)), qPrintable(info.out + info.err));
    TestDb::fresh();
    m_ini = writeTestConfig();
}

TARVO_DB_TEST_MAIN(TestCliRights)
#include "tst_clirights.moc"
