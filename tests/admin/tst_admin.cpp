// Company information, options and the password change.

#include "AppState.h"
#include "CompanySettings.h"
#include "DataDm.h"
#include "Messages.h"
#include "PasswordChange.h"
#include "Passwords.h"
#include "TestDb.h"

#include <QtTest>

// Each test starts from a reset database and a fresh set of scripted answers to message boxes,
// which init() creates and cleanup() deletes.
class TestAdmin : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void companyInfoRoundTrip();
    void companyInfoFailureKeepsTheGlobals();
    void optionsRebuildTheFormats_data();
    void optionsRebuildTheFormats();
    void numberSettingsAtStart();
    void passwordChange_data();
    void passwordChange();
    void passwordChangeWithoutOperator();
    void mailAddressTest_data();
    void mailAddressTest();
    void homePageUrl_data();
    void homePageUrl();

private:
    ScopedScriptedMessages* m_msg = nullptr;
    QString m_stored; // hash of "abc " (with its blank)
};

void TestAdmin::initTestCase()
{
    TestDb::fresh();
    // Hashed once for the whole class; passwordChange writes this same hash into its operator row.
    m_stored = SavePass(QStringLiteral("abc "));
}

void TestAdmin::init()
{
    TestDb::resetData();
    m_msg = new ScopedScriptedMessages;
}

void TestAdmin::cleanup()
{
    delete m_msg;
    m_msg = nullptr;
}

// The second sysInfo row must receive the data too, so the count of 2 proves the save has no
// condition. The blanks around code and phone, and the trailing blank of the memo, are stripped,
// while the inner line break stays. The apostrophe checks that the name survives quoting.
void TestAdmin::companyInfoRoundTrip()
{
    // The statement has no condition: every row of sysInfo takes the data.
    TestDb::exec(Sql("insert into sysInfo (F_Code, F_iAmount) values ('second', 2)"));
    CompanyInfo in{QStringLiteral(" O'Brien 贸易 "), QStringLiteral("杭州"), QStringLiteral("李经理"),
                   QStringLiteral(" 0571-1 "), QStringLiteral("0571-2"), QStringLiteral("www.example.cn"),
                   QStringLiteral("a@b.com"), QStringLiteral("王法人"), QStringLiteral("第一行\n第二行 ")};
    CompanyInfo stored;
    QString error;
    QVERIFY(CompanySettings::SaveCompanyInfo(TestDb::db(), in, &stored, &error));
    QCOMPARE(TestDb::scalar(Sql("select count(*) from sysInfo where F_Code = ?", {QStringLiteral("O'Brien 贸易")})).toInt(), 2);
    CompanyInfo out;
    QVERIFY(CompanySettings::LoadCompanyInfo(TestDb::db(), &out, &error));
    QCOMPARE(out.code, QStringLiteral("O'Brien 贸易"));
    QCOMPARE(out.phone, QStringLiteral("0571-1"));
    QCOMPARE(out.mem, QStringLiteral("第一行\n第二行"));
    QCOMPARE(out.enroler, QStringLiteral("王法人"));
    // What the program keeps for its printouts is what was stored.
    AppState s;
    s.setCompany(stored);
    QCOMPARE(s.CompanyName, QStringLiteral("O'Brien 贸易"));
    QCOMPARE(s.CompanyPhone, QStringLiteral("0571-1"));
    QCOMPARE(s.CompanyFax, QStringLiteral("0571-2"));
    QVERIFY(error.isEmpty());
}

void TestAdmin::companyInfoFailureKeepsTheGlobals()
{
    CompanyInfo stored{QStringLiteral("旧名"), {}, {}, {}, {}, {}, {}, {}, {}};
    QString error;
    // The renamed table makes the save fail. It is renamed back before QVERIFY, because a failing
    // check returns at once and would leave later tests without sysInfo.
    TestDb::exec(Sql("alter table sysInfo rename to sysInfoAway"));
    const bool ok = CompanySettings::SaveCompanyInfo(TestDb::db(), {QStringLiteral("新名"), {}, {}, {}, {}, {}, {}, {}, {}},
                                                     &stored, &error);
    TestDb::exec(Sql("alter table sysInfoAway rename to sysInfo"));
    QVERIFY(!ok);
    // A failed save leaves stored untouched, so the program keeps the old company name.
    QCOMPARE(stored.code, QStringLiteral("旧名"));
    QCOMPARE(error, DataDmText::OperFailed);
}

// Quantities show every decimal as optional ("0.##" for 2). Price and total fix up to two decimals
// and make the rest optional: 4 gives "0.00##" and 1 gives "0.0". Values are kept within 0 to 10:
// 12 gives ten "#", -1 gives "0.", and a total of 10 gives "0.00" plus eight "#".
void TestAdmin::optionsRebuildTheFormats_data()
{
    QTest::addColumn<int>("qty");
    QTest::addColumn<int>("price");
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("qtyFormat");
    QTest::addColumn<QString>("priceFormat");
    QTest::addColumn<QString>("totalFormat");
    QTest::newRow("none") << 0 << 0 << 0 << "0." << "￥,0." << "￥,0.";
    QTest::newRow("mixed") << 2 << 4 << 1 << "0.##" << "￥,0.00##" << "￥,0.0";
    QTest::newRow("kept-within-ten") << 12 << -1 << 10 << "0.##########" << "￥,0." << "￥,0.00########";
}

void TestAdmin::optionsRebuildTheFormats()
{
    QFETCH(int, qty);
    QFETCH(int, price);
    QFETCH(int, total);
    QFETCH(QString, qtyFormat);
    QFETCH(QString, priceFormat);
    QFETCH(QString, totalFormat);
    SystemOptions stored;
    QString error;
    // The last two values come back as UseLastPrice false and UseClientLastPrice true.
    QVERIFY(CompanySettings::SaveOptions(TestDb::db(), {qty, price, total, false, true}, &stored, &error));
    AppState s;
    s.setOptions(stored);
    QCOMPARE(s.QtyFormat, qtyFormat);
    QCOMPARE(s.PriceFormat, priceFormat);
    QCOMPARE(s.TotalFormat, totalFormat);
    QVERIFY(!s.UseLastPrice);
    QVERIFY(s.UseClientLastPrice);
    // The columns hold the decimals after limiting: 12 is stored as 10.
    QCOMPARE(TestDb::scalar(Sql("select F_iAmount from sysInfo")).toInt(), s.QtyDecimals);
    QCOMPARE(TestDb::scalar(Sql("select F_iTotal from sysInfo")).toInt(), s.TotalDecimals);
    QCOMPARE(TestDb::scalar(Sql("select F_b4 from sysInfo")).toInt(), 1);
    // What was stored comes back at the next start.
    AppState next;
    SystemOptions read;
    QVERIFY(CompanySettings::LoadOptions(TestDb::db(), &read, &error));
    next.setOptions(read);
    QCOMPARE(next.PriceFormat, priceFormat);
    QVERIFY(next.UseClientLastPrice);
}

void TestAdmin::numberSettingsAtStart()
{
    // F_b3 = 1 turns last-price use on, and a NULL F_b4 counts as off. Quantity 3 gives "0.###"
    // and total 2 gives "￥,0.00".
    TestDb::exec(Sql("update sysInfo set F_iAmount = 3, F_iPrice = 2, F_iTotal = 2, F_b3 = 1, F_b4 = NULL"));
    AppState s;
    SystemOptions read;
    QString error;
    QVERIFY(CompanySettings::LoadOptions(TestDb::db(), &read, &error));
    s.setOptions(read);
    QCOMPARE(s.QtyFormat, QStringLiteral("0.###"));
    QCOMPARE(s.TotalFormat, QStringLiteral("￥,0.00"));
    QVERIFY(s.UseLastPrice);
    QVERIFY(!s.UseClientLastPrice);
    // An empty sysInfo: no decimals, no options.
    TestDb::exec(Sql("delete from sysInfo"));
    // Loading from an empty table still succeeds and gives zero decimals with both options off.
    QVERIFY(CompanySettings::LoadOptions(TestDb::db(), &read, &error));
    s.setOptions(read);
    QCOMPARE(s.QtyDecimals, 0);
    QCOMPARE(s.PriceFormat, QStringLiteral("￥,0."));
    QVERIFY(!s.UseLastPrice);
}

void TestAdmin::passwordChange_data()
{
    QTest::addColumn<QString>("oldPass");
    QTest::addColumn<QString>("newPass");
    QTest::addColumn<QString>("repeat");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("nowValid"); // the password that opens the row afterwards (exact)
    const int changed = PasswordChangeResult::Changed;
    // The repetition "new" matches " new " and " " matches "", so the comparison ignores
    // surrounding blanks, yet the password stored is the new one exactly as typed. The old one is
    // not trimmed: "abc" fails against "abc ".
    QTest::newRow("changed-blanks-kept") << "abc " << " new " << "new" << changed << PassText::Changed << 0 << " new ";
    QTest::newRow("old-checked-exactly") << "abc" << "new" << "new" << int(PasswordChangeResult::WrongOld)
                                         << PassText::WrongOld << 2 << "abc ";
    QTest::newRow("repetition-differs") << "abc " << "new" << "neu" << int(PasswordChangeResult::Mismatch)
                                        << PassText::Mismatch << 0 << "abc ";
    QTest::newRow("empty-new-password") << "abc " << "" << " " << changed << PassText::Changed << 0 << "";
}

void TestAdmin::passwordChange()
{
    QFETCH(QString, oldPass);
    QFETCH(QString, newPass);
    QFETCH(QString, repeat);
    QFETCH(int, outcome);
    QFETCH(QString, message);
    QFETCH(int, kind);
    QFETCH(QString, nowValid);
    // Each data row inserts operator u1 with the hash of "abc ".
    TestDb::exec(Sql("insert into OperList (F_Code, F_Name, F_PassWord) values ('u1', '张三', ?)", {m_stored}));
    QString error;
    QCOMPARE(PasswordChange::OperatorCaption(TestDb::db(), QStringLiteral("u1"), &error), QStringLiteral("当前操作员：张三"));
    QVERIFY(error.isEmpty());

    const PasswordChangeResult r = PasswordChange::Change(TestDb::db(), QStringLiteral("u1"), oldPass, newPass, repeat);
    QCOMPARE(int(r.outcome), outcome);
    QCOMPARE(r.message, message);
    QCOMPARE(r.kind, kind);
    // The new fields are cleared only on a mismatch.
    QCOMPARE(r.clearNewFields, outcome == PasswordChangeResult::Mismatch);
    const QString stored = TestDb::scalar(Sql("select F_PassWord from OperList where F_Code = 'u1'")).toString();
    // VerifyPass with nowValid proves which password now opens the row. When nothing changed, the
    // stored hash must also be identical to the original.
    QVERIFY(VerifyPass(nowValid, stored));
    if (outcome != PasswordChangeResult::Changed)
        QCOMPARE(stored, m_stored);
}

void TestAdmin::passwordChangeWithoutOperator()
{
    // An unknown operator gives NoOperator with no message text and no message box.
    const PasswordChangeResult r = PasswordChange::Change(TestDb::db(), QStringLiteral("gone"), {}, {}, {});
    QCOMPARE(int(r.outcome), int(PasswordChangeResult::NoOperator));
    QVERIFY(r.message.isEmpty());
    QVERIFY((*m_msg)->shown.isEmpty());
}

void TestAdmin::mailAddressTest_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("valid");
    QTest::newRow("two-letter-name-three-letter-ending") << "ab@cd.com" << true;
    // The rows accept a two-letter part before a domain ending of two or three letters, and reject
    // a one-letter part there, as in "c.cn" and "b.c".
    QTest::newRow("one-letter-domain-two-letter-ending") << "ab@c.cn" << false;
    QTest::newRow("long-domain-two-letter-ending") << "li_si-1@mail.sina.cn" << true;
    QTest::newRow("no-at") << "abcd.com" << false;
    QTest::newRow("nothing-before-at") << "@abcd.com" << false;
    QTest::newRow("double-dot") << "a..b@cd.com" << false;
    QTest::newRow("no-dot-in-domain") << "a@abcdef" << false;
    QTest::newRow("short-domain") << "a@b.c" << false;
    QTest::newRow("non-ascii") << "张@cd.com" << false;
    QTest::newRow("blank-inside") << "a b@cd.com" << false;
}

void TestAdmin::mailAddressTest()
{
    QFETCH(QString, address);
    QFETCH(bool, valid);
    QCOMPARE(CompanySettings::IsMailAddress(address), valid);
    // MailUrl trims the surrounding blanks, then builds a mailto with an empty subject; an invalid
    // address gives an empty string.
    QCOMPARE(CompanySettings::MailUrl(QStringLiteral(" ") + address + QStringLiteral(" ")),
             valid ? QStringLiteral("mailto:") + address + QStringLiteral("?subject=") : QString());
}

void TestAdmin::homePageUrl_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("url");
    QTest::newRow("empty") << "  " << "";
    QTest::newRow("bare-host") << " www.example.cn " << "http://www.example.cn";
    QTest::newRow("with-scheme") << "http://www.example.cn/a" << "http://www.example.cn/a";
    QTest::newRow("secure-scheme-kept") << "https://example.cn" << "https://example.cn";
    QTest::newRow("scheme-upper-case") << "HTTP://EXAMPLE.CN" << "HTTP://EXAMPLE.CN";
    QTest::newRow("another-address-inside") << "www.example.cn/go?to=http://b.cn"
                                            << "http://www.example.cn/go?to=http://b.cn";
    QTest::newRow("other-scheme-mentioning-http") << "smb://host/http:" << "http://smb://host/http:";
}

void TestAdmin::homePageUrl()
{
    QFETCH(QString, text);
    QFETCH(QString, url);
    QCOMPARE(CompanySettings::HomePageUrl(text), url);
}

TARVO_DB_TEST_MAIN(TestAdmin)
#include "tst_admin.moc"
