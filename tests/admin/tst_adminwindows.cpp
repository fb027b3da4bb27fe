// Company information, options and password change windows, driven through their controls.

#include "AppState.h"
#include "CompanySettings.h"
#include "Messages.h"
#include "PasswordChange.h"
#include "Passwords.h"
#include "TestDb.h"
#include "WindowTests.h"
#include "uFrmUserInfo.h"
#include "ufrmAboutInfo.h"
#include "ufrmModPass.h"
#include "ufrmSysInfoGl.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

using WindowTests::child;

// Qt Test runs each private slot as a test: initTestCase once before all of them, then init and
// cleanup around every test function, including each data row of passwordWindowClosesInEveryCase.
class TestAdminWindows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void companyInfoWindow();
    void homePageAndMailOpenOnDoubleClick();
    void optionsWindow();
    void passwordWindowClosesInEveryCase_data();
    void passwordWindowClosesInEveryCase();
    void aboutBoxShowsTheVersion();

private:
    // Owned here: created in init and deleted in cleanup, so it is null between tests. Windows
    // receive its context(), and the tests read what was shown or opened through (*m_ctx)->.
    TestContext* m_ctx = nullptr;
    // Stored form of the password "old", made once for all tests; the password test gives it to
    // operator u1, so only the entry "old" matches it.
    QString m_pw;
};

void TestAdminWindows::initTestCase()
{
    TestDb::fresh();
    m_pw = SavePass(QStringLiteral("old"));
}

void TestAdminWindows::init()
{
    // Runs before every test, so the sysInfo update and the inserted operator of one test are not
    // the starting rows of the next.
    TestDb::resetData();
    m_ctx = new TestContext;
}

void TestAdminWindows::cleanup()
{
    delete m_ctx;
    m_ctx = nullptr;
}

void TestAdminWindows::companyInfoWindow()
{
    // Written straight into the table so the values the window shows on construction can only have
    // come from sysInfo.
    TestDb::exec(Sql("update sysInfo set F_Code = '甲公司', F_Mem = '简介'"));
    TFrmUserInfo w(m_ctx->context());
    QCOMPARE(child<QLineEdit>(&w, "edtCode")->text(), QStringLiteral("甲公司"));
    QCOMPARE(child<QPlainTextEdit>(&w, "Mem")->toPlainText(), QStringLiteral("简介"));
    child<QPushButton>(&w, "btnClear")->click(); // 重填 writes nothing
    // Only the controls were emptied; the check that follows shows the row still holds the earlier
    // name.
    QVERIFY(child<QLineEdit>(&w, "edtCode")->text().isEmpty());
    QCOMPARE(TestDb::scalar(Sql("select F_Code from sysInfo")).toString(), QStringLiteral("甲公司"));
    child<QPushButton>(&w, "btnReload")->click(); // 修改 reads the table again
    QCOMPARE(child<QLineEdit>(&w, "edtCode")->text(), QStringLiteral("甲公司"));
    // The trailing space is dropped on save: both the sysInfo row and appState().CompanyName are
    // expected to hold "乙公司" without it.
    child<QLineEdit>(&w, "edtCode")->setText(QStringLiteral("乙公司 "));
    // Typed into edtMovePhone, this text is expected in appState().CompanyFax after the save.
    child<QLineEdit>(&w, "edtMovePhone")->setText(QStringLiteral("传真1"));
    child<QPushButton>(&w, "btnSave")->click();
    // One save reports InfoSaved through the context and updates both the sysInfo row and the
    // values held in appState.
    QCOMPARE((*m_ctx)->lastText(), CompanyText::InfoSaved);
    QCOMPARE(TestDb::scalar(Sql("select F_Code from sysInfo")).toString(), QStringLiteral("乙公司"));
    QCOMPARE(appState().CompanyName, QStringLiteral("乙公司"));
    QCOMPARE(appState().CompanyFax, QStringLiteral("传真1"));
}

void TestAdminWindows::homePageAndMailOpenOnDoubleClick()
{
    TFrmUserInfo w(m_ctx->context());
    w.show();
    auto* home = child<QLineEdit>(&w, "edtHomepage");
    auto* mail = child<QLineEdit>(&w, "edtEmail");
    home->setText(QStringLiteral("www.example.cn"));
    QTest::mouseDClick(home, Qt::LeftButton);
    mail->setText(QStringLiteral("sales@c.cn")); // fails the address test
    QTest::mouseDClick(mail, Qt::LeftButton);
    // The spaces around the address are trimmed, and the mailto link gets an empty subject.
    mail->setText(QStringLiteral(" sales@example.com "));
    QTest::mouseDClick(mail, Qt::LeftButton);
    // With the field empty, the double click opens nothing: exactly two URLs are expected, so
    // neither the rejected address nor the empty homepage added one.
    home->clear();
    QTest::mouseDClick(home, Qt::LeftButton);
    QCOMPARE((*m_ctx)->openedUrls,
             (QStringList{"http://www.example.cn", "mailto:sales@example.com?subject="}));
}

void TestAdminWindows::optionsWindow()
{
    // Set before the window is built: the spin box and CheckBox3 are checked right after
    // construction, with no reload in between.
    appState().PriceDecimals = 3;
    appState().UseLastPrice = true;
    TfrmSysInfoGl w(m_ctx->context());
    w.show();
    auto* b3 = child<QCheckBox>(&w, "CheckBox3");
    auto* b4 = child<QCheckBox>(&w, "CheckBox4");
    QCOMPARE(child<QSpinBox>(&w, "rcePrice")->value(), 3);
    QVERIFY(b3->isChecked());
    // The quantity decimals spin box goes up to at most 10.
    QCOMPARE(child<QSpinBox>(&w, "rceAmount")->maximum(), 10);
    // CheckBox3 follows UseLastPrice and CheckBox4 sets UseClientLastPrice, as the checks after OK
    // show.
    b4->setChecked(true);
    QVERIFY(!b3->isChecked()); // one excludes the other
    b4->setChecked(false);
    QVERIFY(!b3->isChecked() && !b4->isChecked()); // both may be off
    b4->setChecked(true);
    // Zero total decimals give the format "￥,0." and two quantity decimals give "0.##", both
    // checked after OK.
    child<QSpinBox>(&w, "rceTotal")->setValue(0);
    child<QSpinBox>(&w, "rceAmount")->setValue(2);
    // OK both saves and closes the window.
    child<QPushButton>(&w, "btnOk")->click();
    QVERIFY(!w.isVisible());
    QCOMPARE((*m_ctx)->lastText(), CompanyText::OptionsSaved);
    QCOMPARE(appState().TotalFormat, QStringLiteral("￥,0."));
    QCOMPARE(appState().QtyFormat, QStringLiteral("0.##"));
    QVERIFY(!appState().UseLastPrice);
    QVERIFY(appState().UseClientLastPrice);
    // Both flags are packed into one number: b3 off and b4 on give 0 + 2 × 1 = 2; both on would
    // give 3.
    QCOMPARE(TestDb::scalar(Sql("select F_b3 + 2 * F_b4 from sysInfo")).toInt(), 2);
}

void TestAdminWindows::passwordWindowClosesInEveryCase_data()
{
    // Each row gives the old, new and repeated entries, the single message expected, and whether
    // edtNewPass is empty afterwards.
    QTest::addColumn<QString>("oldPass");
    QTest::addColumn<QString>("newPass");
    QTest::addColumn<QString>("repeat");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("newFieldsCleared");
    // "old " with a trailing space is refused, so the old password is compared as typed, without
    // trimming.
    QTest::newRow("wrong-old") << "old " << "n" << "n" << PassText::WrongOld << false;
    // Only this case empties the new password fields.
    QTest::newRow("repetition-differs") << "old" << "n1" << "n2" << PassText::Mismatch << true;
    // "n " and " n" are accepted as the same entry, and afterwards the stored password verifies
    // against "n ".
    QTest::newRow("changed") << "old" << "n " << " n" << PassText::Changed << false;
}

void TestAdminWindows::passwordWindowClosesInEveryCase()
{
    QFETCH(QString, oldPass);
    QFETCH(QString, newPass);
    QFETCH(QString, repeat);
    QFETCH(QString, message);
    QFETCH(bool, newFieldsCleared);
    // The operator's stored password is the one made in initTestCase from "old".
    TestDb::exec(Sql("insert into OperList (F_Code, F_Name, F_PassWord) values ('u1', '张三', ?)", {m_pw}));
    // The window finds its operator through CurOperCode and shows the name from OperList.
    appState().CurOperCode = QStringLiteral("u1");
    TfrmModPass w(m_ctx->context());
    w.show();
    QCOMPARE(child<QLabel>(&w, "lblOper")->text(), QStringLiteral("当前操作员：张三"));
    child<QLineEdit>(&w, "edtOldPass")->setText(oldPass);
    child<QLineEdit>(&w, "edtNewPass")->setText(newPass);
    child<QLineEdit>(&w, "edtAdjustPass")->setText(repeat);
    child<QPushButton>(&w, "btnOk")->click();
    QVERIFY(!w.isVisible());
    // texts() holds every message shown, so exactly one appears per attempt.
    QCOMPARE((*m_ctx)->texts(), QStringList{message});
    QCOMPARE(child<QLineEdit>(&w, "edtNewPass")->text().isEmpty(), newFieldsCleared);
    const QString stored = TestDb::scalar(Sql("select F_PassWord from OperList where F_Code = 'u1'")).toString();
    // Only the changed row leaves a stored value that verifies as "n "; in the others it does not.
    QCOMPARE(VerifyPass(QStringLiteral("n "), stored), message == PassText::Changed);
}

void TestAdminWindows::aboutBoxShowsTheVersion()
{
    TfrmAboutInfo about(m_ctx->context());
    about.show();
    // Compared exactly, including the space at the end.
    QCOMPARE(child<QLabel>(&about, "Label1")->text(), QStringLiteral("Tarvo销售管理软件 v2.38(SQL网络版) "));
    child<QPushButton>(&about, "btnOk")->click();
    QVERIFY(!about.isVisible());
}

TARVO_GUI_TEST_MAIN(TestAdminWindows)
#include "tst_adminwindows.moc"
