// Operators and roles: saves all or nothing, the super user's protections, the password field.

#include "AppState.h"
#include "DataDm.h"
#include "Messages.h"
#include "OperatorAdmin.h"
#include "Passwords.h"
#include "Permissions.h"
#include "TestDb.h"

#include <QtTest>

// Each test calls OperatorAdmin directly against the test database. Before each test, init empties
// the data and adds one enabled role, R1, named 销售员. That name is also oper()'s default role, so a
// plain oper() record always resolves to R1.
class TestOperatorAdmin : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void newOperatorKeepsBlanksOfThePassword();
    void existingOperatorKeepsItsPasswordWhenLeftEmpty();
    void operatorValidation_data();
    void operatorValidation();
    void roleNameGivesTheFirstRoleOfThatName();
    void superUserCannotBeChanged();
    void roleSaveWritesOnlyOfferedPermissions();
    void roleSaveIsAllOrNothing_data();
    void roleSaveIsAllOrNothing();
    void operatorSaveFailureWritesNothing();
    void deletingARoleTakesItsPermissions();
    void listsAndEditorLoad();

private:
    // Every read call gets this as its error out-parameter. listsAndEditorLoad checks that it is
    // still empty at the end, which shows that a missing row is not reported as a failed read.
    QString m_error; // the text a failed read hands back
    // Writes PartList directly instead of going through SaveRole. This lets a test set up two
    // roles with the same name, or a disabled role. F_Mem is written as an empty string.
    void addRole(const QString& code, const QString& name, bool disabled = false);
    // The name has blanks on both sides so a save can be seen to trim it. Only canNew and canCheck
    // are set here, which is why the five flag columns of a saved row add up to 2.
    OperatorRecord oper(const QString& code, const QString& password, const QString& role = QStringLiteral("销售员"));
    QString storedPassword(const QString& code);
    int count(const char* sql);
    // A new scope is made in init and deleted in cleanup, so each test has its own scope.
    ScopedScriptedMessages* m_msg = nullptr;
};

void TestOperatorAdmin::initTestCase()
{
    // Builds the database once for the whole class. Each test then only resets the data in init.
    TestDb::fresh();
}

void TestOperatorAdmin::init()
{
    TestDb::resetData();
    // The message scope is made after resetData, and R1 is added last so that it sits in the
    // freshly reset PartList.
    m_msg = new ScopedScriptedMessages;
    addRole(QStringLiteral("R1"), QStringLiteral("销售员"));
}

void TestOperatorAdmin::cleanup()
{
    // QtTest calls cleanup after every test function, even one that failed, so the scope never
    // outlives its test.
    delete m_msg;
    m_msg = nullptr;
}

void TestOperatorAdmin::addRole(const QString& code, const QString& name, bool disabled)
{
    // The bool disabled is bound to F_Flag, so a disabled role is stored with a non-zero flag.
    TestDb::exec(Sql("insert into PartList (F_Code, F_Name, F_Mem, F_Flag) values (?, ?, '', ?)", {code, name, disabled}));
}

OperatorRecord TestOperatorAdmin::oper(const QString& code, const QString& password, const QString& role)
{
    OperatorRecord r;
    r.code = code;
    r.name = QStringLiteral(" 王五 ");
    r.password = password;
    r.roleName = role;
    r.mem = QStringLiteral("门市");
    r.canNew = r.canCheck = true;
    return r;
}

QString TestOperatorAdmin::storedPassword(const QString& code)
{
    return TestDb::scalar(Sql("select F_PassWord from OperList where F_Code = ?", {code})).toString();
}

int TestOperatorAdmin::count(const char* sql)
{
    // Takes raw SQL with its values written in, and no bound parameters.
    return TestDb::scalar(Sql(sql)).toInt();
}

void TestOperatorAdmin::newOperatorKeepsBlanksOfThePassword()
{
    // A new operator (existing is false, no original code) whose code and password both carry
    // blanks.
    const AdminResult r = OperatorAdmin::SaveOperator(TestDb::db(), oper(QStringLiteral(" 007 "), QStringLiteral(" a b ")), false, {});
    QVERIFY2(r.ok, qPrintable(r.message));
    // Only the trimmed code matches exactly, so this count of 1 shows the save stored "007" and
    // not " 007 ".
    QCOMPARE(count("select count(*) from OperList where F_Code = '007'"), 1); // the code is trimmed
    QCOMPARE(TestDb::scalar(Sql("select F_Name from OperList where F_Code = '007'")).toString(), QStringLiteral("王五"));
    // The record carries a role name, but the row stores the matching role code.
    QCOMPARE(TestDb::scalar(Sql("select F_PartCode from OperList where F_Code = '007'")).toString(), QStringLiteral("R1"));
    QCOMPARE(TestDb::scalar(Sql("select F_new + F_edit + F_del + F_check + F_set from OperList where F_Code = '007'"))
                 .toInt(),
             2);
    // The stored value is checked through the password helpers rather than compared with the text
    // typed.
    const QString stored = storedPassword(QStringLiteral("007"));
    // The plain text does not appear in the column, so what is stored is not the password itself.
    QVERIFY(!stored.contains(QStringLiteral("a b")));
    QVERIFY(VerifyPass(QStringLiteral(" a b "), stored)); // exactly as typed
    QVERIFY(!VerifyPass(QStringLiteral("a b"), stored));
    QVERIFY(VerifyLoginPass(QStringLiteral("a b"), stored)); // the login trims both sides

    // A new operator with an empty field gets an empty password (not the absence of a check).
    QVERIFY(OperatorAdmin::SaveOperator(TestDb::db(), oper(QStringLiteral("008"), QString()), false, {}).ok);
    // An empty field on a new operator is stored as the hash of an empty password. Only an empty
    // entry verifies, and "x" is rejected.
    QVERIFY(VerifyPass(QString(), storedPassword(QStringLiteral("008"))));
    QVERIFY(!VerifyPass(QStringLiteral("x"), storedPassword(QStringLiteral("008"))));
}

void TestOperatorAdmin::existingOperatorKeepsItsPasswordWhenLeftEmpty()
{
    QVERIFY(OperatorAdmin::SaveOperator(TestDb::db(), oper(QStringLiteral("007"), QStringLiteral("secret")), false, {}).ok);
    const QString before = storedPassword(QStringLiteral("007"));

    // Edits the same operator: existing is true, the original code is "007", and the password
    // field is empty.
    OperatorRecord edited = oper(QStringLiteral("007"), QString());
    edited.name = QStringLiteral("王五五");
    edited.disabled = true;
    QVERIFY(OperatorAdmin::SaveOperator(TestDb::db(), edited, true, QStringLiteral("007")).ok);
    // The stored hash is unchanged, while the name and the disabled flag in the same save do
    // change.
    QCOMPARE(storedPassword(QStringLiteral("007")), before);
    QCOMPARE(TestDb::scalar(Sql("select F_Name from OperList where F_Code = '007'")).toString(), QStringLiteral("王五五"));
    QCOMPARE(TestDb::scalar(Sql("select F_Flag from OperList where F_Code = '007'")).toInt(), 1);

    // A non-empty password on an existing operator replaces the hash. The count of 1 shows the
    // save updated the row rather than inserting a second one.
    QVERIFY(OperatorAdmin::SaveOperator(TestDb::db(), oper(QStringLiteral("007"), QStringLiteral("new")), true, QStringLiteral("007")).ok);
    QVERIFY(VerifyPass(QStringLiteral("new"), storedPassword(QStringLiteral("007"))));
    QCOMPARE(count("select count(*) from OperList where F_Code = '007'"), 1);
}

void TestOperatorAdmin::operatorValidation_data()
{
    // Each row names a save that must be refused: the code and role to use, whether it edits an
    // existing operator, the message expected, and the control the editor should focus.
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("existing");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("field");
    // A code of blanks only counts as empty after trimming.
    QTest::newRow("empty-code") << "  " << "销售员" << false << OperText::NoOperCode << "edtCode";
    QTest::newRow("no-role") << "009" << " " << false << OperText::NoRole << "cbbPart";
    QTest::newRow("duplicate-new") << "u1" << "销售员" << false << OperText::DuplicateOper << "edtCode";
    // "U1" clashes with the stored "u1", so the duplicate check ignores case.
    QTest::newRow("duplicate-other-case") << "U1" << "销售员" << false << OperText::DuplicateOper << "edtCode";
    // "000" already exists after resetData (the super user row that superUserCannotBeChanged
    // reads), so a new operator cannot take that code.
    QTest::newRow("new-super-user-code") << "000" << "销售员" << false << OperText::DuplicateOper << "edtCode";
}

void TestOperatorAdmin::operatorValidation()
{
    QFETCH(QString, code);
    QFETCH(QString, role);
    QFETCH(bool, existing);
    QFETCH(QString, message);
    QFETCH(QString, field);
    // Added for every row, so the two duplicate rows have a stored code to clash with.
    TestDb::exec(Sql("insert into OperList (F_Code, F_Name, F_PassWord, F_PartCode) values ('u1', '张三', '', 'R1')"));
    const int before = count("select count(*) from OperList");
    // Validation comes before hashing: the password here is never hashed.
    const AdminResult r = OperatorAdmin::SaveOperator(TestDb::db(), oper(code, QStringLiteral("pw"), role), existing, {});
    QVERIFY(!r.ok);
    QCOMPARE(r.message, message);
    // Every validation refusal is given the info kind, unlike the warning and error kinds checked
    // in later tests.
    QCOMPARE(r.kind, int(MessInfo));
    QCOMPARE(r.field, field);
    // The unchanged row count shows that a refused save writes nothing.
    QCOMPARE(count("select count(*) from OperList"), before);
}

void TestOperatorAdmin::roleNameGivesTheFirstRoleOfThatName()
{
    // A second role with the same name as R1. The operator's row must still get R1, the role that
    // was inserted first.
    addRole(QStringLiteral("R2"), QStringLiteral("销售员"));
    QVERIFY(OperatorAdmin::SaveOperator(TestDb::db(), oper(QStringLiteral("007"), QStringLiteral("p")), false, {}).ok);
    QCOMPARE(TestDb::scalar(Sql("select F_PartCode from OperList where F_Code = '007'")).toString(), QStringLiteral("R1"));
}

void TestOperatorAdmin::superUserCannotBeChanged()
{
    const QString before = storedPassword(QStringLiteral("000"));
    // The original code is passed with blanks around it and is still recognised as the super user.
    AdminResult r = OperatorAdmin::SaveOperator(TestDb::db(), oper(QStringLiteral("000"), QStringLiteral("x")), true, QStringLiteral(" 000 "));
    QVERIFY(!r.ok);
    QCOMPARE(r.message, OperText::NoEditSuper);
    // Delete is also refused when the code has a trailing blank.
    r = OperatorAdmin::DeleteOperator(TestDb::db(), QStringLiteral("000 "));
    QVERIFY(!r.ok);
    QCOMPARE(r.message, OperText::NoDeleteSuper);
    // Refusing to delete the super user is a warning, not an info message.
    QCOMPARE(r.kind, int(MessWarning));
    QCOMPARE(count("select count(*) from OperList where F_Code = '000'"), 1);
    QCOMPARE(storedPassword(QStringLiteral("000")), before);
    QCOMPARE(TestDb::scalar(Sql("select F_Name from OperList where F_Code = '000'")).toString(), QStringLiteral("系统管理员"));

    // Any other operator is deleted.
    TestDb::exec(Sql("insert into OperList (F_Code, F_Name, F_PassWord) values ('u1', '张三', '')"));
    QVERIFY(OperatorAdmin::DeleteOperator(TestDb::db(), QStringLiteral("u1")).ok);
    QCOMPARE(count("select count(*) from OperList where F_Code = 'u1'"), 0);
}

void TestOperatorAdmin::roleSaveWritesOnlyOfferedPermissions()
{
    // Turning F_Flag off for code 108 in Limits takes it out of the offered permissions. The save
    // then drops it, just as it drops "nonsense", which is not in Limits at all.
    TestDb::exec(Sql("update Limits set F_Flag = 0 where F_Code = '108'"));
    // Code and name are both padded; the name check below shows that the save trims them.
    RoleRecord role{QStringLiteral(" R9 "), QStringLiteral(" 仓库 "), QStringLiteral("说明"), false};
    QVERIFY(OperatorAdmin::SaveRole(TestDb::db(), role, false, {}, {"301", "108", "402", "nonsense"}).ok);
    QCOMPARE(TestDb::scalar(Sql("select F_Name from PartList where F_Code = 'R9'")).toString(), QStringLiteral("仓库"));
    QSqlQuery q;
    // Sorted by code, so the list compares in a fixed order.
    QVERIFY(TestDb::db().query(Sql("select F_LmtCode from PartLimit where F_PartCode = 'R9' order by F_LmtCode"), q));
    QStringList codes;
    while (q.next())
        codes << q.value(0).toString();
    QCOMPARE(codes, (QStringList{"301", "402"}));

    // Saving again replaces the set; the editor shows only offered permissions.
    QVERIFY(OperatorAdmin::SaveRole(TestDb::db(), role, true, QStringLiteral("R9"), {"501"}).ok);
    RoleRecord loaded;
    QStringList loadedCodes;
    // A row added outside SaveRole. LoadRole leaves it out because 108 is no longer offered.
    TestDb::exec(Sql("insert into PartLimit (F_PartCode, F_LmtCode) values ('R9', '108')")); // not offered
    QVERIFY(OperatorAdmin::LoadRole(TestDb::db(), QStringLiteral("R9"), &loaded, &loadedCodes, &m_error));
    QCOMPARE(loadedCodes, QStringList{"501"});
    QCOMPARE(loaded.name, QStringLiteral("仓库"));

    // A duplicate code is refused for a new role.
    const AdminResult dup = OperatorAdmin::SaveRole(TestDb::db(), {QStringLiteral("r9"), QStringLiteral("x"), {}, false}, false, {}, {});
    QCOMPARE(dup.message, OperText::DuplicateRole);
    QCOMPARE(dup.field, QStringLiteral("edtPartCode"));
    // A blank code is refused as missing before any duplicate check can apply.
    QCOMPARE(OperatorAdmin::SaveRole(TestDb::db(), {QStringLiteral(" "), {}, {}, false}, false, {}, {}).message, OperText::NoRoleCode);
}

void TestOperatorAdmin::roleSaveIsAllOrNothing_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<bool>("trigger"); // the permissions' insert refused by a trigger, not a table gone
    // Rows cross a new or an existing role with two ways the permission insert can fail: the table
    // renamed away, or a trigger refusing the insert.
    QTest::newRow("new-role") << false << false;
    QTest::newRow("existing-role") << true << false;
    QTest::newRow("new-role-insert-refused") << false << true;
    QTest::newRow("existing-role-insert-refused") << true << true;
}

void TestOperatorAdmin::roleSaveIsAllOrNothing()
{
    QFETCH(bool, existing);
    QFETCH(bool, trigger);
    // R1 is given permission 301 so that any delete of old permissions that is not rolled back
    // would show.
    TestDb::exec(Sql("insert into PartLimit (F_PartCode, F_LmtCode) values ('R1', '301')"));
    // The permission table is out of reach, or refuses the insert: the role row is written first
    // (and the old permissions deleted), the new permissions fail.
    const RoleRecord role{existing ? QStringLiteral("R1") : QStringLiteral("R5"), QStringLiteral("改名"), {}, true};
    AdminResult r;
    if (trigger) {
        // Declared inside the block, so it goes out of scope before the checks and before the
        // retry at the end.
        TestDb::RefusedWrites refuse(QStringLiteral("PartLimit"));
        r = OperatorAdmin::SaveRole(TestDb::db(), role, existing, existing ? QStringLiteral("R1") : QString(), {"302"});
        // The connection's last error carries the trigger's text, which shows the save failed at
        // the refused insert and not somewhere else.
        QVERIFY2(TestDb::db().lastError().contains(QStringLiteral("refused by test")), qPrintable(TestDb::db().lastError()));
    } else {
        TestDb::exec(Sql("alter table PartLimit rename to PartLimitAway"));
        r = OperatorAdmin::SaveRole(TestDb::db(), role, existing, existing ? QStringLiteral("R1") : QString(), {"302"});
        // The table is renamed back before any check reads it.
        TestDb::exec(Sql("alter table PartLimitAway rename to PartLimit"));
    }

    QVERIFY(!r.ok);
    QCOMPARE(r.message, OperText::SaveFailed);
    QCOMPARE(r.kind, int(MessError));
    // PartList still holds only R1, so a new R5 row was not left behind.
    QCOMPARE(count("select count(*) from PartList"), 1);
    QCOMPARE(TestDb::scalar(Sql("select F_Name from PartList where F_Code = 'R1'")).toString(), QStringLiteral("销售员"));
    QCOMPARE(TestDb::scalar(Sql("select F_Flag from PartList where F_Code = 'R1'")).toInt(), 0);
    // The original permission 301 is back, so deleting the old permissions was undone along with
    // the rest.
    QCOMPARE(TestDb::scalar(Sql("select F_LmtCode from PartLimit where F_PartCode = 'R1'")).toString(), QStringLiteral("301"));
    QCOMPARE(count("select count(*) from PartLimit"), 1);
    // Nothing was left open on the connection: the same save now goes through.
    QVERIFY(OperatorAdmin::SaveRole(TestDb::db(), role, existing, existing ? QStringLiteral("R1") : QString(), {"302"}).ok);
    QCOMPARE(TestDb::scalar(Sql("select F_Name from PartList where F_Code = ?", {role.code})).toString(),
             QStringLiteral("改名"));
}

void TestOperatorAdmin::operatorSaveFailureWritesNothing()
{
    QVERIFY(OperatorAdmin::SaveOperator(TestDb::db(), oper(QStringLiteral("007"), QStringLiteral("pw")), false, {}).ok);
    const QString before = storedPassword(QStringLiteral("007"));
    // The role look-up inside the save fails.
    TestDb::exec(Sql("alter table PartList rename to PartListAway"));
    OperatorRecord edited = oper(QStringLiteral("007"), QStringLiteral("other"), QStringLiteral("销售员"));
    edited.name = QStringLiteral("改名");
    const AdminResult r = OperatorAdmin::SaveOperator(TestDb::db(), edited, true, QStringLiteral("007"));
    // A new operator fails in the same way as the edit.
    const AdminResult added = OperatorAdmin::SaveOperator(TestDb::db(), oper(QStringLiteral("010"), QStringLiteral("p")), false, {});
    TestDb::exec(Sql("alter table PartListAway rename to PartList"));
    QVERIFY(!r.ok);
    QCOMPARE(r.message, OperText::SaveFailed);
    QVERIFY(!added.ok);
    // Both the hash and the name of 007 keep the values from the first save.
    QCOMPARE(storedPassword(QStringLiteral("007")), before);
    QCOMPARE(TestDb::scalar(Sql("select F_Name from OperList where F_Code = '007'")).toString(), QStringLiteral("王五"));
    QCOMPARE(count("select count(*) from OperList where F_Code = '010'"), 0);
}

void TestOperatorAdmin::deletingARoleTakesItsPermissions()
{
    TestDb::exec(Sql("insert into PartLimit (F_PartCode, F_LmtCode) values ('R1', '301')"));
    TestDb::exec(Sql("insert into PartLimit (F_PartCode, F_LmtCode) values ('R1', '302')"));
    TestDb::exec(Sql("insert into OperList (F_Code, F_Name, F_PassWord, F_PartCode) values ('u1', '张三', '', 'R1')"));
    // u1's role R1 holds 301 and 302, so two actions are expected before the role is deleted.
    QCOMPARE(LimitsForOperator(TestDb::db(), QStringLiteral("u1"), QStringLiteral("R1"), &m_error).actions.size(), 2);

    QVERIFY(OperatorAdmin::DeleteRole(TestDb::db(), QStringLiteral("R1")).ok);
    QCOMPARE(count("select count(*) from PartList"), 0);
    // Deleting the role also removes all of its PartLimit rows.
    QCOMPARE(count("select count(*) from PartLimit"), 0);
    // Its operators keep the code and see no governed command any more.
    QCOMPARE(TestDb::scalar(Sql("select F_PartCode from OperList where F_Code = 'u1'")).toString(), QStringLiteral("R1"));
    QVERIFY(LimitsForOperator(TestDb::db(), QStringLiteral("u1"), QStringLiteral("R1"), &m_error).actions.isEmpty());
}

void TestOperatorAdmin::listsAndEditorLoad()
{
    // R2 is disabled. The operator lists show it by name, but EnabledRoleNames leaves it out.
    addRole(QStringLiteral("R2"), QStringLiteral("停用角色"), true);
    // u1 is stored disabled (F_Flag 1) with only the delete right set (F_del 1).
    TestDb::exec(Sql("insert into OperList (F_Code, F_Name, F_PassWord, F_PartCode, F_Mem, F_Flag, F_del) "
                     "values ('u1', '张三', 'hash', 'R2', '备注', 1, 1)"));
    const QList<OperatorListRow> opers = OperatorAdmin::LoadOperators(TestDb::db(), &m_error);
    // The super user "000" and u1. The super user comes first, since u1 is at index 1.
    QCOMPARE(opers.size(), 2);
    QCOMPARE(opers.at(1).code, QStringLiteral("u1"));
    QCOMPARE(opers.at(1).roleName, QStringLiteral("停用角色"));
    QVERIFY(opers.at(1).disabled);
    QVERIFY(!opers.at(0).disabled);
    // LoadRoles counts the disabled R2 as well; the list of enabled names holds R1's name only.
    QCOMPARE(OperatorAdmin::LoadRoles(TestDb::db(), &m_error).size(), 2);
    QCOMPARE(OperatorAdmin::EnabledRoleNames(TestDb::db(), &m_error), QStringList{"销售员"});
    QCOMPARE(OperatorAdmin::OfferedLimits(TestDb::db(), &m_error).size(), 34);
    // The offered limits start with code 101.
    QCOMPARE(OperatorAdmin::OfferedLimits(TestDb::db(), &m_error).first().code, QStringLiteral("101"));

    OperatorRecord r;
    QVERIFY(OperatorAdmin::LoadOperator(TestDb::db(), QStringLiteral("u1"), &r, &m_error));
    QCOMPARE(r.roleName, QStringLiteral("停用角色"));
    QVERIFY(r.password.isEmpty()); // the stored password never reaches the editor
    // disabled comes from F_Flag and canDelete from F_del. canNew is false because F_new was not
    // set in the insert.
    QVERIFY(r.disabled && r.canDelete && !r.canNew);
    // An unknown code returns false without writing an error, as the check of m_error below
    // confirms.
    QVERIFY(!OperatorAdmin::LoadOperator(TestDb::db(), QStringLiteral("nobody"), &r, &m_error));
    QVERIFY(m_error.isEmpty()); // none of these reads failed
}

TARVO_DB_TEST_MAIN(TestOperatorAdmin)
#include "tst_operatoradmin.moc"
