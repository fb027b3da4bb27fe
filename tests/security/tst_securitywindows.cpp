// The login dialog, the operator list and the operator / role editor, driven as an operator would.

#include "AppState.h"
#include "Builders.h"
#include "DataDm.h"
#include "IniFile.h"
#include "Messages.h"
#include "OperatorAdmin.h"
#include "OperatorLogin.h"
#include "Passwords.h"
#include "TestDb.h"
#include "WindowTests.h"
#include "uFrmLimitGl.h"
#include "uFrmOperGl.h"
#include "uFrmOperLogin.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using WindowTests::child;

// Drives the real login dialog, operator list and editor. The TestContext collects the messages
// shown (shown, texts(), lastText()) and supplies the answers queued in answers or set through
// defaultAnswer.
class TestSecurityWindows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void loginPresetsTheLastOperator();
    void nameLookedUpWhenTheFocusMovesOn();
    void loginCannotBeClosedFromOutside();
    void enterMovesToTheNextControl();
    void loginSucceedsAndSetsTheOperator();
    void changeOperatorRefusedAfterFourWrongPasswords();
    void operatorListProtectsTheSuperUser();
    void onlyTheSuperUserDeletes();
    void deletingARoleAsksFirst();
    void operatorEditorNeverShowsThePassword();
    void newRowsKeepTheEditorOpen();

private:
    TestContext* m_ctx = nullptr;
    // Holds Config.ini for the life of the test object, so no test touches a real configuration
    // file.
    QTemporaryDir m_dir;
    // The stored form of "pw", made once and given to u1 in every test.
    // operatorEditorNeverShowsThePassword compares the column to it exactly.
    QString m_pw;
};

void TestSecurityWindows::initTestCase()
{
    TestDb::fresh();
    m_pw = SavePass(QStringLiteral("pw"));
}

void TestSecurityWindows::init()
{
    TestDb::resetData();
    m_ctx = new TestContext;
    // A new IniFile on the same path each test. Removing the file means no saved value, such as
    // CurOperCode, carries over from an earlier test.
    appState().ConfigIni = std::make_unique<IniFile>(m_dir.filePath(QStringLiteral("Config.ini")));
    QFile::remove(appState().ConfigIni->path());
    // R1 grants only 302, and u1 belongs to R1 with the password "pw". newRowsKeepTheEditorOpen
    // relies on that single grant.
    Build::Role("R1", "销售员").granting({"302"}).insert();
    Build::Operator("u1", "张三").role("R1").storedPassword(m_pw).disabled(false).insert();
}

void TestSecurityWindows::cleanup()
{
    delete m_ctx;
    m_ctx = nullptr;
    // Resets the ini pointer so appState holds nothing from the finished test.
    appState().ConfigIni.reset();
}

void TestSecurityWindows::loginPresetsTheLastOperator()
{
    // The saved code is padded; the dialog shows it trimmed.
    appState().ConfigIni->writeString(QStringLiteral("Config"), QStringLiteral("CurOperCode"), QStringLiteral(" u1 "));
    TfrmOperLogin dlg(m_ctx->context(), OperatorLogin::FirstLogin);
    QCOMPARE(child<QLineEdit>(&dlg, "edtOperCode")->text(), QStringLiteral("u1")); // Config.ini values are read trimmed
    QCOMPARE(child<QLineEdit>(&dlg, "edtOperName")->text(), QStringLiteral("张三"));
    QVERIFY(child<QLineEdit>(&dlg, "edtOperName")->isReadOnly());
    QCOMPARE(child<QLineEdit>(&dlg, "edtPassWord")->echoMode(), QLineEdit::Password);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("登录窗口"));

    // Leaving the code box looks the name up with the code as typed.
    child<QLineEdit>(&dlg, "edtOperCode")->setText(QStringLiteral("000"));
    // Calls the same look-up that leaving the code box performs, without moving the focus.
    dlg.LookUpName();
    QCOMPARE(child<QLineEdit>(&dlg, "edtOperName")->text(), QStringLiteral("系统管理员"));
    child<QLineEdit>(&dlg, "edtOperCode")->setText(QStringLiteral("nobody"));
    // An unknown code clears the name instead of leaving the previous one there.
    dlg.LookUpName();
    QVERIFY(child<QLineEdit>(&dlg, "edtOperName")->text().isEmpty());

    // A code typed with blanks lets nobody in: "确定" reads the operator with the code as it
    // stands and finds none.
    TfrmOperLogin again(m_ctx->context(), OperatorLogin::FirstLogin);
    child<QLineEdit>(&again, "edtOperCode")->setText(QStringLiteral(" u1 "));
    child<QPushButton>(&again, "btnOk")->click();
    // Exactly one message is shown, the one for no such operator.
    QCOMPARE((*m_ctx)->texts(), QStringList{LoginText::NoOperator});
    QVERIFY(child<QLineEdit>(&again, "edtOperName")->text().isEmpty());
    // The dialog stays open with result 0, and no operator is set.
    QCOMPARE(again.result(), 0);
    QVERIFY(appState().CurOperCode.isEmpty());
}

void TestSecurityWindows::nameLookedUpWhenTheFocusMovesOn()
{
    TfrmOperLogin dlg(m_ctx->context(), OperatorLogin::FirstLogin);
    auto* code = child<QLineEdit>(&dlg, "edtOperCode");
    auto* name = child<QLineEdit>(&dlg, "edtOperName");
    code->setText(QStringLiteral("u1"));
    // Another window taking the focus (a message box, another program) does not leave the box.
    for (Qt::FocusReason away : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
        QFocusEvent e(QEvent::FocusOut, away);
        QCoreApplication::sendEvent(code, &e);
        QVERIFY(name->text().isEmpty());
    }
    // Tabbing out does count as leaving, and fills in the name.
    QFocusEvent tab(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(code, &tab);
    QCOMPARE(name->text(), QStringLiteral("张三"));
}

void TestSecurityWindows::loginCannotBeClosedFromOutside()
{
    TfrmOperLogin dlg(m_ctx->context(), OperatorLogin::FirstLogin);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // close() returning false shows the close request was turned down.
    QVERIFY(!dlg.close()); // Alt+F4 and the window frame
    QTest::keyClick(&dlg, Qt::Key_Escape);
    QVERIFY(dlg.isVisible());
    // The frame has no close button at all.
    QVERIFY(!(dlg.windowFlags() & Qt::WindowCloseButtonHint));
    // "取消" at the first login: the dialog closes without an operator, and the program ends.
    child<QPushButton>(&dlg, "btnCancel")->click();
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QVERIFY(appState().CurOperCode.isEmpty());
}

void TestSecurityWindows::enterMovesToTheNextControl()
{
    TfrmOperLogin dlg(m_ctx->context(), OperatorLogin::FirstLogin);
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    auto* code = child<QLineEdit>(&dlg, "edtOperCode");
    code->setFocus();
    QTest::keyClicks(code, QStringLiteral("u1"));
    // Return in the code box moves to the read-only name box, and a second Return moves on to the
    // password.
    QTest::keyClick(code, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(&dlg, "edtOperName"));
    QCOMPARE(child<QLineEdit>(&dlg, "edtOperName")->text(), QStringLiteral("张三")); // looked up on leaving
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    auto* pass = child<QLineEdit>(&dlg, "edtPassWord");
    QCOMPARE(QApplication::focusWidget(), pass);
    QTest::keyClicks(pass, QStringLiteral("pw"));
    // The keypad Enter key also only moves the focus.
    QTest::keyClick(pass, Qt::Key_Enter);
    // Enter moved to "确定" without pressing it.
    QCOMPARE(QApplication::focusWidget(), child<QPushButton>(&dlg, "btnOk"));
    QVERIFY(dlg.isVisible());
    // No message has been shown at this point, so the login was not tried yet.
    QVERIFY((*m_ctx)->shown.isEmpty());
    // On the focused button, Enter presses it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(appState().CurOperCode, QStringLiteral("u1"));
}

void TestSecurityWindows::loginSucceedsAndSetsTheOperator()
{
    TfrmOperLogin dlg(m_ctx->context(), OperatorLogin::ChangeOperator);
    child<QLineEdit>(&dlg, "edtOperCode")->setText(QStringLiteral("u1"));
    // The password is padded, and the login still accepts it.
    child<QLineEdit>(&dlg, "edtPassWord")->setText(QStringLiteral(" pw "));
    child<QPushButton>(&dlg, "btnOk")->click(); // the code changed: looked up first
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(appState().CurOperCode, QStringLiteral("u1"));
    QCOMPARE(appState().CurOperName, QStringLiteral("张三"));
}

void TestSecurityWindows::changeOperatorRefusedAfterFourWrongPasswords()
{
    // The super user is made the current operator, so the failed change below can be seen to leave
    // that operator in place.
    TestDb::dm()->ApplyLogin(QStringLiteral("000"), QStringLiteral("系统管理员"));
    TfrmOperLogin dlg(m_ctx->context(), OperatorLogin::ChangeOperator);
    dlg.show();
    child<QLineEdit>(&dlg, "edtOperCode")->setText(QStringLiteral("u1"));
    child<QLineEdit>(&dlg, "edtPassWord")->setText(QStringLiteral("wrong"));
    // Three wrong passwords each leave the dialog open with its fields as typed. The fourth closes
    // it rejected, with the change-failed message.
    for (int i = 0; i < 3; ++i) {
        child<QPushButton>(&dlg, "btnOk")->click();
        QVERIFY(dlg.isVisible());
        QCOMPARE(child<QLineEdit>(&dlg, "edtPassWord")->text(), QStringLiteral("wrong")); // fields unchanged
    }
    child<QPushButton>(&dlg, "btnOk")->click();
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QCOMPARE((*m_ctx)->texts(), (QStringList{LoginText::WrongPassword, LoginText::WrongPassword,
                                             LoginText::WrongPassword, LoginText::ChangeFailed}));
    // The current operator is still the super user.
    QCOMPARE(appState().CurOperCode, QStringLiteral("000"));
    // The LogRec row read here still names the super user.
    QCOMPARE(TestDb::scalar(Sql("select F_EmpName from LogRec")).toString(), QStringLiteral("系统管理员"));
}

void TestSecurityWindows::operatorListProtectsTheSuperUser()
{
    appState().CurOperCode = QStringLiteral("000");
    TFrmOperGl gl(m_ctx->context());
    // Fills the lists without showing the window.
    gl.LoadLists();
    auto* opers = child<QTreeWidget>(&gl, "lvOperList");
    QCOMPARE(opers->topLevelItemCount(), 2);
    // Column 1 holds the code and column 3 the role name.
    QCOMPARE(opers->topLevelItem(0)->text(1), QStringLiteral("000"));
    QCOMPARE(opers->topLevelItem(1)->text(3), QStringLiteral("销售员"));
    opers->setCurrentItem(opers->topLevelItem(0));
    // Edit and delete on the super user's row are both refused, and the refusal is shown as a
    // warning.
    gl.Action2Execute();
    QCOMPARE((*m_ctx)->lastText(), OperText::NoEditSuper);
    QCOMPARE((*m_ctx)->shown.last().kind, int(MessWarning));
    gl.Action3Execute();
    QCOMPARE((*m_ctx)->lastText(), OperText::NoDeleteSuper);
    QCOMPARE(TestDb::scalar(Sql("select count(*) from OperList where F_Code = '000'")).toInt(), 1);
}

void TestSecurityWindows::onlyTheSuperUserDeletes()
{
    appState().CurOperCode = QStringLiteral("u1");
    TFrmOperGl gl(m_ctx->context());
    gl.show();
    // A current operator other than "000" finds the delete button hidden and the delete action
    // disabled.
    QVERIFY(child<QPushButton>(&gl, "BitBtn3")->isHidden());
    QVERIFY(!child<QAction>(&gl, "Action3")->isEnabled());
    auto* opers = child<QTreeWidget>(&gl, "lvOperList");
    opers->setCurrentItem(opers->topLevelItem(1));
    (*m_ctx)->defaultAnswer = AnswerYes;
    gl.Action3Execute(); // the Delete key
    QCOMPARE(TestDb::scalar(Sql("select count(*) from OperList where F_Code = 'u1'")).toInt(), 1);
    QVERIFY((*m_ctx)->shown.isEmpty());
}

void TestSecurityWindows::deletingARoleAsksFirst()
{
    appState().CurOperCode = QStringLiteral("000");
    TFrmOperGl gl(m_ctx->context());
    gl.show();
    child<QTabWidget>(&gl, "PageControl1")->setCurrentIndex(1);
    // The tab widget counts from 0, but activePage reports 2 for the second tab.
    QCOMPARE(gl.activePage(), 2);
    auto* roles = child<QTreeWidget>(&gl, "lvPartList");
    roles->setCurrentItem(roles->topLevelItem(0));
    (*m_ctx)->answers.enqueue(AnswerNo);
    gl.Action3Execute();
    QCOMPARE((*m_ctx)->lastText(), QStringLiteral("真的要删除当前角色销售员吗？"));
    QCOMPARE(TestDb::scalar(Sql("select count(*) from PartList")).toInt(), 1);
    (*m_ctx)->answers.enqueue(AnswerYes);
    gl.Action3Execute();
    QCOMPARE(TestDb::scalar(Sql("select count(*) from PartList")).toInt(), 0);
    QCOMPARE(TestDb::scalar(Sql("select count(*) from PartLimit")).toInt(), 0);
    // After the delete the list is reloaded, not just left with the row removed.
    QCOMPARE(roles->topLevelItemCount(), 0); // reloaded
}

void TestSecurityWindows::operatorEditorNeverShowsThePassword()
{
    TFrmLimitGl ed(m_ctx->context());
    // Opens the editor on u1 as an existing operator.
    ed.prepareOperator(QStringLiteral("u1"), true);
    QCOMPARE(ed.windowTitle(), QStringLiteral("用户权限"));
    auto* code = child<QLineEdit>(&ed, "edtCode");
    auto* pass = child<QLineEdit>(&ed, "edtPassWord");
    QCOMPARE(code->text(), QStringLiteral("u1"));
    QVERIFY(code->isReadOnly());
    QVERIFY(pass->text().isEmpty());
    // For an existing operator the empty field carries a hint that the password will be kept.
    QCOMPARE(pass->placeholderText(), OperText::PasswordKeptHint);
    QCOMPARE(child<QComboBox>(&ed, "cbbPart")->currentText(), QStringLiteral("销售员"));
    // Tab 2 stays hidden while an operator is being edited.
    QVERIFY(!child<QTabWidget>(&ed, "PageControl1")->isTabVisible(2));

    // Saving an existing operator with the field left empty keeps the password and closes.
    child<QLineEdit>(&ed, "edtName")->setText(QStringLiteral("张三丰"));
    // Ticking CheckBox5 stores F_check as 1.
    child<QCheckBox>(&ed, "CheckBox5")->setChecked(true);
    child<QPushButton>(&ed, "BitBtn1")->click();
    QCOMPARE(ed.result(), int(QDialog::Accepted));
    QCOMPARE(ed.savedCode(), QStringLiteral("u1"));
    // The column still holds exactly the stored form made in initTestCase.
    QCOMPARE(TestDb::scalar(Sql("select F_PassWord from OperList where F_Code = 'u1'")).toString(), m_pw);
    QCOMPARE(TestDb::scalar(Sql("select F_check from OperList where F_Code = 'u1'")).toInt(), 1);
}

void TestSecurityWindows::newRowsKeepTheEditorOpen()
{
    TFrmLimitGl ed(m_ctx->context());
    QSignalSpy saved(&ed, &TFrmLimitGl::saved);
    // A new operator: there is no password to keep, so there is no hint.
    ed.prepareOperator(QString(), false);
    ed.show();
    QVERIFY(child<QLineEdit>(&ed, "edtPassWord")->placeholderText().isEmpty());
    // Saving with an empty code shows the missing-code message and the editor stays open.
    child<QPushButton>(&ed, "BitBtn1")->click();
    QCOMPARE((*m_ctx)->lastText(), OperText::NoOperCode);
    child<QLineEdit>(&ed, "edtCode")->setText(QStringLiteral("u2"));
    child<QLineEdit>(&ed, "edtName")->setText(QStringLiteral("李四"));
    // Index 0 is R1, the only role in the list.
    child<QComboBox>(&ed, "cbbPart")->setCurrentIndex(0);
    child<QPushButton>(&ed, "BitBtn1")->click();
    // One saved signal, and the editor stays open with its fields emptied and no role chosen,
    // ready for the next operator.
    QCOMPARE(saved.count(), 1);
    QVERIFY(ed.isVisible());
    QVERIFY(child<QLineEdit>(&ed, "edtCode")->text().isEmpty());
    QCOMPARE(child<QComboBox>(&ed, "cbbPart")->currentIndex(), -1);
    QCOMPARE(TestDb::scalar(Sql("select F_PartCode from OperList where F_Code = 'u2'")).toString(), QStringLiteral("R1"));

    // A new role with every permission ticked; the editor empties for the next one.
    TFrmLimitGl roles(m_ctx->context());
    roles.prepareRole(QString(), false);
    roles.show();
    QCOMPARE(roles.windowTitle(), QStringLiteral("角色权限"));
    QCOMPARE(child<QListWidget>(&roles, "clbPartLimit")->count(), 34);
    child<QLineEdit>(&roles, "edtPartCode")->setText(QStringLiteral("R7"));
    child<QLineEdit>(&roles, "edtPartName")->setText(QStringLiteral("经理"));
    // Button1 ticks every offered permission, which is why R7 ends up with 34 permission rows.
    child<QPushButton>(&roles, "Button1")->click();
    child<QPushButton>(&roles, "BitBtn1")->click();
    QVERIFY(roles.isVisible());
    QCOMPARE(TestDb::scalar(Sql("select count(*) from PartLimit where F_PartCode = 'R7'")).toInt(), 34);
    // After the save the list is cleared again.
    QCOMPARE(child<QListWidget>(&roles, "clbPartLimit")->item(0)->checkState(), Qt::Unchecked);

    // The existing role opens with its permissions ticked.
    TFrmLimitGl again(m_ctx->context());
    // R1 opens with only its one granted permission, 302, ticked and shown by name.
    again.prepareRole(QStringLiteral("R1"), true);
    auto* list = child<QListWidget>(&again, "clbPartLimit");
    QStringList ticked;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            ticked << list->item(i)->text();
    QCOMPARE(ticked, QStringList{"销售出货管理"});
    QVERIFY(child<QLineEdit>(&again, "edtPartCode")->isReadOnly());
}

TARVO_GUI_TEST_MAIN(TestSecurityWindows)
#include "tst_securitywindows.moc"
