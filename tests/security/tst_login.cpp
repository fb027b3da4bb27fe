// The login rules and the permission matrix against a real database.

#include "AppState.h"
#include "DataDm.h"
#include "IniFile.h"
#include "Messages.h"
#include "OperatorLogin.h"
#include "Passwords.h"
#include "Permissions.h"
#include "TestDb.h"

#include <QTemporaryDir>
#include <QtTest>

// Checks operator login against a real database: the rights a role's rows grant, the refusals
// Confirm gives before and after reading a password, how passwords are compared, the end of an
// attempt after four wrong passwords, and what ApplyLogin writes into the application state and
// the config file. initTestCase makes a fresh database and hashes two passwords once for the whole
// run. init resets the data, installs scripted messages, points the config at an absent file in a
// temporary folder and fixes the clock; cleanup deletes the messages, drops the config and unfixes
// the clock. Tests add operators through addOperator and call OperatorLogin or the data module
// directly.
class TestLogin : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void permissionMatrix_data();
    void permissionMatrix();
    void confirmRefusesBeforeThePassword_data();
    void confirmRefusesBeforeThePassword();
    void staleNameLetsNobodyIn_data();
    void staleNameLetsNobodyIn();
    void failedPasswordReadLetsNobodyIn();
    void passwordComparedTrimmed_data();
    void passwordComparedTrimmed();
    void fourWrongPasswordsEndTheAttempt_data();
    void fourWrongPasswordsEndTheAttempt();
    void applyLoginFillsTheState();
    void superUserGetsEveryRight();

private:
    QString m_error; // what a failed look-up hands back
    void addOperator(const QString& code, const QString& name, const QString& hash, const QString& part,
                     bool disabled = false, bool rights = false);
    // Created in init and deleted in cleanup for each test; permissionMatrix reads its shown list
    // to prove that building the rights put up no message box.
    ScopedScriptedMessages* m_msg = nullptr;
    // Holds Config.ini for the whole run, so ApplyLogin can write the preset operator to a real
    // file.
    QTemporaryDir m_dir;
    QString m_pw;        // hash of "pw"
    QString m_blankPw;   // hash of " pw "
};

void TestLogin::initTestCase()
{
    TestDb::fresh();
    // Hashing is slow on purpose: two hashes for the whole run.
    m_pw = SavePass(QStringLiteral("pw"));
    // The padded hash lets passwordComparedTrimmed store a password with blanks around it.
    m_blankPw = SavePass(QStringLiteral(" pw "));
}

void TestLogin::init()
{
    TestDb::resetData();
    m_msg = new ScopedScriptedMessages;
    appState().ConfigIni = std::make_unique<IniFile>(m_dir.filePath(QStringLiteral("Config.ini")));
    // Removes the file an earlier test's ApplyLogin may have saved, so every test starts with no
    // preset operator.
    QFile::remove(appState().ConfigIni->path());
    // A fixed clock makes the LogRec date checked in fourWrongPasswordsEndTheAttempt read
    // 2024-03-04.
    setFixedNow(QDateTime(QDate(2024, 3, 4), QTime(8, 15, 0)));
}

void TestLogin::cleanup()
{
    delete m_msg;
    m_msg = nullptr;
    appState().ConfigIni.reset();
    setFixedNow(QDateTime());
}

void TestLogin::addOperator(const QString& code, const QString& name, const QString& hash, const QString& part,
                            bool disabled, bool rights)
{
    // F_Flag takes disabled; rights sets F_new, F_del and F_set, while F_edit and F_check are
    // written false in every case.
    TestDb::exec(Sql("insert into OperList (F_Code, F_Name, F_PassWord, F_PartCode, F_Mem, F_Flag, F_new, F_edit, "
                     "F_del, F_check, F_set) values (?, ?, ?, ?, '', ?, ?, ?, ?, ?, ?)",
                     {code, name, hash, part, disabled, rights, false, rights, false, rights}));
}

void TestLogin::permissionMatrix_data()
{
    QTest::addColumn<QString>("operCode");
    QTest::addColumn<QStringList>("granted"); // PartLimit rows of role "R1"
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QStringList>("menus");

    QStringList all;
    // The super user is expected to get every known action, whatever rows its role has.
    for (const PermissionAction& p : PermissionActions())
        all << p.action;
    const QStringList allMenus{"mi100", "mi200", "mi300", "mi400", "mi500"};
    QTest::newRow("super-user-without-rows") << "000" << QStringList{} << all << allMenus;
    QTest::newRow("super-user-with-a-small-role") << "000" << QStringList{"301"} << all << allMenus;
    // Here each expected menu follows the first digit of its code: 301 brings mi300, 403 brings
    // mi400, 501 brings mi500.
    QTest::newRow("some-codes") << "u1" << QStringList{"301", "403", "501"}
                                << QStringList{"Action301", "Action403", "Action501"}
                                << QStringList{"mi300", "mi400", "mi500"};
    // Code 109 brings its action, and its group menu mi100 is still expected.
    QTest::newRow("a-code-without-menu-entry-keeps-its-menu")
        << "u1" << QStringList{"109"} << QStringList{"Action109"} << QStringList{"mi100"};
    QTest::newRow("no-codes") << "u1" << QStringList{} << QStringList{} << QStringList{};
    // Codes of another role or unknown codes grant nothing.
    QTest::newRow("unknown-code") << "u1" << QStringList{"999"} << QStringList{} << QStringList{};
}

void TestLogin::permissionMatrix()
{
    QFETCH(QString, operCode);
    QFETCH(QStringList, granted);
    QFETCH(QStringList, actions);
    QFETCH(QStringList, menus);
    TestDb::exec(Sql("insert into PartList (F_Code, F_Name, F_Mem, F_Flag) values ('R1', '角色一', '', 0)"));
    TestDb::exec(Sql("insert into PartList (F_Code, F_Name, F_Mem, F_Flag) values ('R2', '角色二', '', 0)"));
    // Role R2's code 202 must not leak into R1's rights: every u1 row expects nothing of it.
    TestDb::exec(Sql("insert into PartLimit (F_PartCode, F_LmtCode) values ('R2', '202')"));
    for (const QString& c : granted)
        TestDb::exec(Sql("insert into PartLimit (F_PartCode, F_LmtCode) values ('R1', ?)", {c}));

    // Actions and menus come back unordered, so both sides are sorted before comparing.
    const LimitSet s = LimitsForOperator(TestDb::db(), operCode, QStringLiteral("R1"), &m_error);
    QStringList shown(s.actions.cbegin(), s.actions.cend());
    shown.sort();
    actions.sort();
    QCOMPARE(shown, actions);
    QStringList shownMenus(s.menus.cbegin(), s.menus.cend());
    shownMenus.sort();
    QCOMPARE(shownMenus, menus);
    QVERIFY((*m_msg)->shown.isEmpty());
}

void TestLogin::confirmRefusesBeforeThePassword_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expectedName"); // what the look-up finds
    QTest::addColumn<QString>("message");
    // A code of blanks only is refused as no code at all, and the look-up finds no name.
    QTest::newRow("empty-code") << "  " << "" << LoginText::NoCode;
    QTest::newRow("unknown-code") << "404" << "" << LoginText::NoOperator;
    QTest::newRow("disabled-operator") << "dis" << "" << LoginText::NoOperator;
    // Blanks are not trimmed here, so " u1" matches no operator.
    QTest::newRow("blanks-are-part-of-the-code") << " u1" << "" << LoginText::NoOperator;
    // "U1" finds the operator stored as "u1".
    QTest::newRow("code-case-is-ignored") << "U1" << "张三" << QString();
}

void TestLogin::confirmRefusesBeforeThePassword()
{
    QFETCH(QString, code);
    QFETCH(QString, expectedName);
    QFETCH(QString, message);
    addOperator(QStringLiteral("u1"), QStringLiteral("张三"), m_pw, QString());
    addOperator(QStringLiteral("dis"), QStringLiteral("停用"), m_pw, QString(), true);

    // The name from the look-up is handed to Confirm, as the dialog does, with the right password
    // and no current operator.
    const QString name = OperatorLogin::LookUpName(TestDb::db(), code, &m_error);
    QCOMPARE(name, expectedName);
    OperatorLogin login(OperatorLogin::FirstLogin);
    const OperatorLogin::Step step = login.Confirm(TestDb::db(), code, name, QStringLiteral("pw"), QString());
    if (message.isEmpty()) {
        QCOMPARE(step.result, OperatorLogin::Accepted);
    } else {
        QCOMPARE(step.result, OperatorLogin::Retry);
        QCOMPARE(step.message, message);
        QCOMPARE(step.kind, int(MessInfo));
        QVERIFY(step.focusCode);
        // A refusal before the password is read does not count toward the four wrong passwords.
        QCOMPARE(login.wrongCount(), 0); // not a wrong password
    }
}

void TestLogin::staleNameLetsNobodyIn_data()
{
    // The dialog shows a name that does not belong to the code as typed: the preset code is looked up
    // trimmed, and an operator may be disabled or removed after its name was shown.
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("shownName");
    QTest::addColumn<QString>("password");
    // The shown name comes from the trimmed preset, but the code as typed keeps its blank and
    // matches nobody, so even the super user's empty password does not get in.
    QTest::newRow("preset-super-user-with-blanks") << " 000" << "系统管理员" << "";
    QTest::newRow("preset-operator-with-blanks") << "u1 " << "张三" << "";
    // The right password does not help an operator disabled after its name was shown.
    QTest::newRow("disabled-after-look-up") << "dis" << "停用" << "pw";
    QTest::newRow("removed-after-look-up") << "gone" << "某人" << "";
}

void TestLogin::staleNameLetsNobodyIn()
{
    QFETCH(QString, code);
    QFETCH(QString, shownName);
    QFETCH(QString, password);
    addOperator(QStringLiteral("u1"), QStringLiteral("张三"), m_pw, QString());
    addOperator(QStringLiteral("dis"), QStringLiteral("停用"), m_pw, QString(), true);

    OperatorLogin login(OperatorLogin::FirstLogin);
    const OperatorLogin::Step step = login.Confirm(TestDb::db(), code, shownName, password, QString());
    QCOMPARE(step.result, OperatorLogin::Retry);
    QCOMPARE(step.message, LoginText::NoOperator);
    QVERIFY(step.focusCode);
    QCOMPARE(login.wrongCount(), 0);
}

void TestLogin::failedPasswordReadLetsNobodyIn()
{
    // "000" has the empty password: a read that fails must not pass for it.
    TestDb::exec(Sql("alter table OperList rename to OperList_away"));
    OperatorLogin login(OperatorLogin::FirstLogin);
    const OperatorLogin::Step step = login.Confirm(TestDb::db(), QStringLiteral("000"), QStringLiteral("系统管理员"), QString(), QString());
    // Renamed back before any check, since a failing QCOMPARE returns at once and would leave the
    // table away for later tests.
    TestDb::exec(Sql("alter table OperList_away rename to OperList"));
    QCOMPARE(step.result, OperatorLogin::Retry);
    QCOMPARE(login.wrongCount(), 0);
    // What the dialog shows: the read failed, not the password.
    QCOMPARE(step.message, DataDmText::OpenFailed);
    // A failed read is an error message, where the refusals before it are information.
    QCOMPARE(step.kind, int(MessError));
}

void TestLogin::passwordComparedTrimmed_data()
{
    QTest::addColumn<bool>("storedWithBlanks");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("exact") << false << "pw" << true;
    QTest::newRow("typed-with-blanks") << false << "  pw " << true;
    // The stored hash of " pw" padded matches "pw" typed: both sides are trimmed before comparing.
    QTest::newRow("stored-with-blanks") << true << "pw" << true;
    QTest::newRow("both-with-blanks") << true << " pw   " << true;
    QTest::newRow("case-counts") << false << "PW" << false;
    // Only the ends are trimmed: "p w" differs from " pw ".
    QTest::newRow("inner-blank-counts") << true << "p w" << false;
}

void TestLogin::passwordComparedTrimmed()
{
    QFETCH(bool, storedWithBlanks);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    addOperator(QStringLiteral("u1"), QStringLiteral("张三"), storedWithBlanks ? m_blankPw : m_pw, QString());
    OperatorLogin login(OperatorLogin::FirstLogin);
    const OperatorLogin::Step step = login.Confirm(TestDb::db(), QStringLiteral("u1"), QStringLiteral("张三"), typed, QString());
    QCOMPARE(step.result, accepted ? OperatorLogin::Accepted : OperatorLogin::Retry);
    // A wrong password adds one to the count; a right one leaves it at zero.
    QCOMPARE(login.wrongCount(), accepted ? 0 : 1);
}

void TestLogin::fourWrongPasswordsEndTheAttempt_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("currentName");
    QTest::addColumn<QString>("finalMessage");
    QTest::addColumn<QString>("logText");
    QTest::newRow("first-login") << int(OperatorLogin::FirstLogin) << "" << LoginText::IllegalOperator
                                 << LoginText::LogLoginFailed;
    QTest::newRow("change-operator") << int(OperatorLogin::ChangeOperator) << "李四" << LoginText::ChangeFailed
                                     << LoginText::LogChangeFailed;
}

void TestLogin::fourWrongPasswordsEndTheAttempt()
{
    QFETCH(int, mode);
    QFETCH(QString, currentName);
    QFETCH(QString, finalMessage);
    QFETCH(QString, logText);
    addOperator(QStringLiteral("u1"), QStringLiteral("张三"), m_pw, QString());
    // For a change of operator someone is already logged in; that name goes into the log row and
    // must survive the refusal.
    appState().CurOperName = currentName;

    OperatorLogin login(mode);
    // Three wrong passwords each ask again and count one more, writing nothing to LogRec.
    for (int i = 1; i <= 3; ++i) {
        const OperatorLogin::Step step = login.Confirm(TestDb::db(), QStringLiteral("u1"), QStringLiteral("张三"), QStringLiteral("x"), currentName);
        QCOMPARE(step.result, OperatorLogin::Retry);
        QCOMPARE(step.message, LoginText::WrongPassword);
        QCOMPARE(step.kind, int(MessInfo));
        QCOMPARE(login.wrongCount(), i);
    }
    QCOMPARE(TestDb::scalar(Sql("select count(*) from LogRec")).toInt(), 0);

    // The fourth ends the attempt: Refused, an error message, and one log row.
    const OperatorLogin::Step last = login.Confirm(TestDb::db(), QStringLiteral("u1"), QStringLiteral("张三"), QStringLiteral("x"), currentName);
    QCOMPARE(last.result, OperatorLogin::Refused);
    QCOMPARE(last.message, finalMessage);
    QCOMPARE(last.kind, int(MessError));
    QCOMPARE(TestDb::scalar(Sql("select count(*) from LogRec")).toInt(), 1);
    QCOMPARE(TestDb::scalar(Sql("select F_OperType from LogRec")).toString(), logText);
    // COALESCE lets a first login's missing employee name compare equal to the empty current name.
    QCOMPARE(TestDb::scalar(Sql("select COALESCE(F_EmpName, '') from LogRec")).toString(), currentName);
    QCOMPARE(TestDb::scalar(Sql("select F_OperDate from LogRec")).toString(), QStringLiteral("2024-03-04"));
    // The refused login changed nobody.
    QCOMPARE(appState().CurOperName, currentName);
    QVERIFY(appState().CurOperCode.isEmpty());
}

void TestLogin::applyLoginFillsTheState()
{
    // Rights true with role R1, so the flags below come from the row and the part code from R1.
    addOperator(QStringLiteral("u1"), QStringLiteral("张三"), m_pw, QStringLiteral("R1"), false, true);
    TestDb::exec(Sql("update sysInfo set F_Code = ?, F_Phone = '0571-1234', F_HandPhone = '0571-5678'",
                     {QStringLiteral("杭州某贸易公司")}));
    AppState& s = appState();
    // Set beforehand so the checks prove ApplyLogin writes false instead of leaving old values.
    s.OperCanEdit = s.OperCanDelete = true; // left over from a previous operator

    TestDb::dm()->ApplyLogin(QStringLiteral("u1"), QStringLiteral("张三"));
    QCOMPARE(s.CurOperCode, QStringLiteral("u1"));
    QCOMPARE(s.CurOperName, QStringLiteral("张三"));
    QCOMPARE(s.CurPartCode, QStringLiteral("R1"));
    // F_new, F_del and F_set are set, F_edit and F_check are not.
    QCOMPARE(s.OperCanNew, true);
    QCOMPARE(s.OperCanEdit, false);
    QCOMPARE(s.OperCanDelete, true);
    QCOMPARE(s.OperCanCheck, false);
    QCOMPARE(s.OperCanSet, true);
    QCOMPARE(s.CompanyName, QStringLiteral("杭州某贸易公司"));
    QCOMPARE(s.CompanyPhone, QStringLiteral("0571-1234"));
    // The company fax is read from F_HandPhone.
    QCOMPARE(s.CompanyFax, QStringLiteral("0571-5678"));

    // The next start presets this operator, also when the file is read again from disk.
    IniFile again(s.ConfigIni->path());
    QVERIFY(again.load());
    QCOMPARE(again.readString(QStringLiteral("config"), QStringLiteral("curopercode")), QStringLiteral("u1"));
    // PresetCode reads the same code from the config held in the application state.
    QCOMPARE(OperatorLogin::PresetCode(appState().ConfigIni.get()), QStringLiteral("u1"));
}

void TestLogin::superUserGetsEveryRight()
{
    // Every right of "000" is off or NULL in its row, yet all are expected on.
    TestDb::exec(Sql("update OperList set F_new = 0, F_edit = 0, F_del = 0, F_check = 0, F_set = NULL "
                     "where F_Code = '000'"));
    TestDb::exec(Sql("delete from sysInfo"));
    // An old company name is set so an empty sysInfo must clear it.
    appState().CompanyName = QStringLiteral("旧公司");
    TestDb::dm()->ApplyLogin(QStringLiteral("000"), QStringLiteral("系统管理员"));
    const AppState& s = appState();
    QVERIFY(s.OperCanNew && s.OperCanEdit && s.OperCanDelete && s.OperCanCheck && s.OperCanSet);
    QVERIFY(s.CompanyName.isEmpty()); // an empty sysInfo gives empty company texts
    // The set-up program's empty password lets "000" in, with or without blanks typed.
    OperatorLogin login(OperatorLogin::FirstLogin);
    // A single blank typed trims to the empty password of "000" and is accepted.
    QCOMPARE(login.Confirm(TestDb::db(), QStringLiteral("000"), OperatorLogin::LookUpName(TestDb::db(), QStringLiteral("000"), &m_error), QStringLiteral(" "), QString())
                 .result,
             OperatorLogin::Accepted);
}

TARVO_DB_TEST_MAIN(TestLogin)
#include "tst_login.moc"
