// The category tree (codes, paths, rename, delete) and the code lists, against a real database.

#include "Builders.h"
#include "CategoryTreeStore.h"
#include "CodeLists.h"
#include "DataDm.h"
#include "GoodsCatalogue.h"
#include "MasterList.h"
#include "Messages.h"
#include "TestDb.h"

#include <QSqlQuery>
#include <QtTest>

namespace {
// The root as a node: a first field of 0 and the code "000", though a real node carries its code's
// length there. Its path is the two-backslash prefix that every stored category path begins with.
tNodeData rootNode()
{
    return {0, QStringLiteral("000"), CategoryText::RootCaption, QStringLiteral("\\\\")};
}

// Turns what an add returned back into a node, so the next add can use it as a parent or sibling.
// The first field is the code's length: "002001" gives 6.
tNodeData node(const CategoryResult& r)
{
    return {int(r.code.size()), r.code, r.name, r.path};
}

// Reads one path column for a goods code. The table and column names are pasted into the statement
// text; only the code is bound as a parameter.
QString pathOf(const char* table, const char* column, const QString& code)
{
    return TestDb::scalar(Sql(QStringLiteral("select ") + QLatin1String(column) + QStringLiteral(" from ") +
                                  QLatin1String(table) + QStringLiteral(" where F_GoodCode = ?"),
                              {code}))
        .toString();
}
} // namespace

// Each test starts from rows reset by init(). That is why the first category added under the root
// always gets "001".
class TestCategoryTree : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Builds the test database once for the whole class.
    void initTestCase() { TestDb::fresh(); }
    // Resets the data before every test, so codes and counts do not carry over from one test to
    // the next.
    void init() { TestDb::resetData(); }

    void codesFollowTheLevels();
    void deletedCodesAreNotReused();
    void rootCommands();
    void namesRefused_data();
    void namesRefused();
    void aParentHoldsAtMost999Children();
    void renameRewritesOnlyTheSubtree();
    void renameOfLetterCaseWritesNothing();
    void quoteAndBackslashInPathsMatchOnBothEngines();
    void deleteTakesTheSubtree();

    void codeListKinds();
    void codeListBatchSave();
    void codeListCancelAndDelete();

private:
    // Adds a child through a store opened on the test database for this one call.
    CategoryResult add(const tNodeData& parent, const QString& name);
};

CategoryResult TestCategoryTree::add(const tNodeData& parent, const QString& name)
{
    CategoryTreeStore store(TestDb::db());
    return store.addChild(parent, name);
}

// Each level adds three digits to its parent's code: "001", then sibling "002", then child
// "002001". A path is the root's two backslashes plus names joined by single backslashes.
void TestCategoryTree::codesFollowTheLevels()
{
    CategoryTreeStore store(TestDb::db());
    const CategoryResult a = add(rootNode(), QStringLiteral("食品"));
    QCOMPARE(a.code, QStringLiteral("001"));
    QCOMPARE(a.path, QStringLiteral("\\\\食品"));
    const CategoryResult b = store.addSibling(node(a), QStringLiteral("日用"));
    QVERIFY(b.ok);
    QCOMPARE(b.code, QStringLiteral("002"));
    QCOMPARE(b.path, QStringLiteral("\\\\日用"));
    const CategoryResult c = add(node(b), QStringLiteral("洗涤"));
    QCOMPARE(c.code, QStringLiteral("002001"));
    QCOMPARE(c.path, QStringLiteral("\\\\日用\\洗涤"));
    const CategoryResult d = store.addSibling(node(c), QStringLiteral("纸品"));
    QCOMPARE(d.code, QStringLiteral("002002"));
    QCOMPARE(d.path, QStringLiteral("\\\\日用\\纸品"));
    const CategoryResult e = add(node(d), QStringLiteral("卷纸"));
    QCOMPARE(e.path, QStringLiteral("\\\\日用\\纸品\\卷纸"));
    // The goodtype row for the grandchild holds the same path in F_likecode as the add returned.
    QCOMPARE(TestDb::scalar(Sql("select F_likecode from t_treecode where F_code = '002002001' and F_flag = 'goodtype'")).toString(),
             e.path);

    const CategoryNodes tree = dmData->LoadTree(CategoryText::RootCaption, CategoryText::Kind);
    // Six nodes: the root plus the five categories added above.
    QCOMPARE(tree.size(), 6);
    QCOMPARE(NodePath(tree, 5, 1), e.path); // the tree's own paths agree with the stored ones
}

// A new code is one above the largest code now held, not the first free one. With 001 and 003
// left, D gets 004. After 003 is removed, the largest is 004, so E gets 005.
void TestCategoryTree::deletedCodesAreNotReused()
{
    CategoryTreeStore store(TestDb::db());
    add(rootNode(), QStringLiteral("A"));
    const CategoryResult b = add(rootNode(), QStringLiteral("B"));
    const CategoryResult c = add(rootNode(), QStringLiteral("C"));
    QVERIFY(store.remove(node(b)).ok);
    QCOMPARE(add(rootNode(), QStringLiteral("D")).code, QStringLiteral("004"));
    QVERIFY(store.remove(node(c)).ok);
    // "003" was the largest and is gone: the maximum is now "004".
    QCOMPARE(add(rootNode(), QStringLiteral("E")).code, QStringLiteral("005"));
}

// All three commands are refused on the root. Sibling and delete give a message; rename gives
// none.
void TestCategoryTree::rootCommands()
{
    CategoryTreeStore store(TestDb::db());
    const CategoryResult sib = store.addSibling(rootNode(), QStringLiteral("X"));
    QVERIFY(!sib.ok);
    QCOMPARE(sib.message, CategoryText::NoRootSibling);
    const CategoryResult a = add(rootNode(), QStringLiteral("A"));
    QCOMPARE(a.code, QStringLiteral("001"));
    const CategoryResult del = store.remove(rootNode());
    QVERIFY(!del.ok);
    QCOMPARE(del.message, CategoryText::NoRootDelete);
    const CategoryResult ren = store.rename(rootNode(), QStringLiteral("Y"));
    QVERIFY(!ren.ok);
    QVERIFY(ren.message.isEmpty()); // renaming the root does nothing, silently
    // The count of 1 shows that only A was written. The root itself has no row in t_treecode.
    QCOMPARE(TestDb::scalar(Sql("select count(*) from t_treecode")).toInt(), 1);
}

// A blank name, a backslash, and a sibling's name are each refused. The sibling check ignores
// letter case, so "TEA" clashes with "tea".
void TestCategoryTree::namesRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("blank") << QStringLiteral("   ") << CategoryText::BlankName;
    QTest::newRow("backslash") << QStringLiteral("A\\B") << CategoryText::NoBackslash;
    QTest::newRow("same-as-a-sibling") << QStringLiteral("饮料") << CategoryText::DuplicateName(QStringLiteral("饮料"));
    QTest::newRow("sibling-in-other-case") << QStringLiteral("TEA") << CategoryText::DuplicateName(QStringLiteral("TEA"));
}

// Every refused name leaves the row count and tea's own name as they were.
void TestCategoryTree::namesRefused()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    const CategoryResult food = add(rootNode(), QStringLiteral("食品"));
    add(node(food), QStringLiteral("饮料"));
    const CategoryResult tea = add(node(food), QStringLiteral("tea"));
    const int before = TestDb::scalar(Sql("select count(*) from t_treecode")).toInt();

    CategoryTreeStore store(TestDb::db());
    // Adding as a child of the parent and adding as a sibling of tea must give the same message.
    for (const CategoryResult& r : {store.addChild(node(food), name), store.addSibling(node(tea), name)}) {
        QVERIFY(!r.ok);
        QCOMPARE(r.message, message);
        QCOMPARE(r.messageKind, 0);
    }
    // Renaming "tea" to a sibling's name (or a forbidden one) is refused the same way; "TEA" is
    // only a change of letter case for itself, so that row is skipped here.
    if (name != QLatin1String("TEA")) {
        const CategoryResult r = store.rename(node(tea), name);
        QVERIFY(!r.ok);
        QCOMPARE(r.message, message);
    }
    QCOMPARE(TestDb::scalar(Sql("select count(*) from t_treecode")).toInt(), before);
    QCOMPARE(TestDb::scalar(Sql("select F_name from t_treecode where F_code = ?", {tea.code})).toString(), QStringLiteral("tea"));
}

// One parent has room for children 001 to 999 only.
void TestCategoryTree::aParentHoldsAtMost999Children()
{
    const CategoryResult a = add(rootNode(), QStringLiteral("A"));
    // Writes "001998" directly, so the next child lands on the last free code.
    TestDb::exec(Sql("insert into t_treecode(F_code, F_name, F_likecode, F_flag) values ('001998', 'x', '\\\\A\\x', 'goodtype')"));
    const CategoryResult last = add(node(a), QStringLiteral("y"));
    QVERIFY(last.ok);
    QCOMPARE(last.code, QStringLiteral("001999"));
    // After 001999 the next code would need four digits, so the add is refused with LevelFull and
    // nothing is written.
    const CategoryResult full = add(node(a), QStringLiteral("z"));
    QVERIFY(!full.ok);
    QCOMPARE(full.message, CategoryText::LevelFull);
    // "001999" + 1 must never wrap to "001000" or climb into "002".
    QCOMPARE(TestDb::scalar(Sql("select count(*) from t_treecode where F_name = 'z'")).toInt(), 0);
}

// Renaming A must change only paths under "\\A". AB starts with the same text, and G-ABCHILD has
// the same child name under AB, yet both must stay as they were.
void TestCategoryTree::renameRewritesOnlyTheSubtree()
{
    const CategoryResult a = add(rootNode(), QStringLiteral("A"));
    const CategoryResult ab = add(rootNode(), QStringLiteral("AB")); // begins with the same text
    const CategoryResult child = add(node(a), QStringLiteral("子"));
    const CategoryResult grand = add(node(child), QStringLiteral("孙"));
    const QString childPath = QStringLiteral("\\\\A\\子");
    struct Row { const char* code; QString path; };
    const QList<Row> goods = {{"G-A", a.path}, {"G-AB", ab.path}, {"G-CHILD", childPath}, {"G-GRAND", grand.path},
                              {"G-ABCHILD", QStringLiteral("\\\\AB\\子")}};
    for (const Row& g : goods) {
        TestDb::exec(Sql("insert into t_goods(F_Code, F_Name, F_Type) values (?, ?, ?)", {g.code, g.code, g.path}));
        // Each goods gets one sales-out line and one order line carrying its category path.
        Build::DocLine(DocKind::SalesOut, "XSD1").goods(g.code).category(g.path).insert();
        Build::DocLine(DocKind::Order, "XDD1").goods(g.code).category(g.path).insert();
    }

    CategoryTreeStore store(TestDb::db());
    const CategoryResult r = store.rename(node(a), QStringLiteral("B"));
    QVERIFY2(r.ok, qPrintable(r.message));
    QCOMPARE(r.path, QStringLiteral("\\\\B"));

    const QList<QPair<const char*, QString>> expected = {
        {"G-A", QStringLiteral("\\\\B")},
        {"G-AB", QStringLiteral("\\\\AB")},
        {"G-CHILD", QStringLiteral("\\\\B\\子")},
        {"G-GRAND", QStringLiteral("\\\\B\\子\\孙")},
        {"G-ABCHILD", QStringLiteral("\\\\AB\\子")},
    };
    // The rename reaches the goods table and the sales lines in depotD.
    for (const auto& [code, path] : expected) {
        QCOMPARE(TestDb::scalar(Sql("select F_Type from t_goods where F_Code = ?", {code})).toString(), path);
        QCOMPARE(pathOf("depotD", "F_Type", QLatin1String(code)), path);
    }
    // Order lines keep the paths they were written with.
    QCOMPARE(pathOf("ddDepotD", "F_Type", QStringLiteral("G-CHILD")), childPath);

    QCOMPARE(TestDb::scalar(Sql("select F_name from t_treecode where F_code = ?", {a.code})).toString(), QStringLiteral("B"));
    QCOMPARE(TestDb::scalar(Sql("select F_likecode from t_treecode where F_code = ?", {grand.code})).toString(),
             QStringLiteral("\\\\B\\子\\孙"));
    QCOMPARE(TestDb::scalar(Sql("select F_likecode from t_treecode where F_code = ?", {ab.code})).toString(),
             QStringLiteral("\\\\AB"));
}

// A rename that changes only letter case counts as done. It returns no path and writes nothing to
// the tree or to the goods.
void TestCategoryTree::renameOfLetterCaseWritesNothing()
{
    const CategoryResult a = add(rootNode(), QStringLiteral("A"));
    TestDb::exec(Sql("insert into t_goods(F_Code, F_Type) values ('G1', ?)", {a.path}));
    CategoryTreeStore store(TestDb::db());
    const CategoryResult r = store.rename(node(a), QStringLiteral("a"));
    QVERIFY(r.ok);
    QVERIFY(r.path.isEmpty());
    QCOMPARE(TestDb::scalar(Sql("select F_name from t_treecode where F_code = '001'")).toString(), QStringLiteral("A"));
    QCOMPARE(TestDb::scalar(Sql("select F_Type from t_goods where F_Code = 'G1'")).toString(), QStringLiteral("\\\\A"));
}

// The names hold characters that are special in SQL text and in LIKE patterns. They must match as
// plain text on both engines.
void TestCategoryTree::quoteAndBackslashInPathsMatchOnBothEngines()
{
    // A quote, a percent sign and an underscore in names; every path holds backslashes.
    const CategoryResult a = add(rootNode(), QStringLiteral("O'Brien 100%"));
    const CategoryResult b = add(node(a), QStringLiteral("x_y"));
    // This name differs from A's only after "100". Leaving G3 out of the result shows the percent
    // sign in A's name is matched as a character, not as a wildcard.
    const CategoryResult other = add(rootNode(), QStringLiteral("O'Brien 1000"));
    QVERIFY(a.ok && b.ok && other.ok);
    TestDb::exec(Sql("insert into t_goods(F_Code, F_Type) values ('G1', ?), ('G2', ?), ('G3', ?), ('G4', ?)",
                     {a.path, b.path, other.path, QStringLiteral("\\\\O'Brien 100%\\xzy")}));
    Sql q("select F_Code from t_goods where (1=1)");
    // The condition picks goods whose path is A's path or lies under it.
    q.add(CategoryCondition(QStringLiteral("F_Type"), a.path));
    q.add(QStringLiteral(" order by F_Code"));
    QSqlQuery r;
    QVERIFY(TestDb::db().query(q, r));
    QStringList codes;
    while (r.next())
        codes << r.value(0).toString();
    // G4 sits under a category "xzy" that is a child of the selected one: included.
    QCOMPARE(codes, (QStringList{"G1", "G2", "G4"}));

    CategoryTreeStore store(TestDb::db());
    // The rename must rewrite G2's path under A and leave G3 alone, even with a quote in both the
    // old and the new name.
    const CategoryResult renamed = store.rename(node(a), QStringLiteral("D'Arcy"));
    QVERIFY2(renamed.ok, qPrintable(renamed.message));
    QCOMPARE(TestDb::scalar(Sql("select F_Type from t_goods where F_Code = 'G2'")).toString(),
             QStringLiteral("\\\\D'Arcy\\x_y"));
    QCOMPARE(TestDb::scalar(Sql("select F_Type from t_goods where F_Code = 'G3'")).toString(), other.path);
}

// Removing A removes a1 and a11 beneath it. B and b1 stay.
void TestCategoryTree::deleteTakesTheSubtree()
{
    const CategoryResult a = add(rootNode(), QStringLiteral("A"));
    const CategoryResult b = add(rootNode(), QStringLiteral("B"));
    const CategoryResult a1 = add(node(a), QStringLiteral("a1"));
    add(node(a1), QStringLiteral("a11"));
    add(node(b), QStringLiteral("b1"));
    TestDb::exec(Sql("insert into t_goods(F_Code, F_Type) values ('G1', ?)", {a1.path}));

    CategoryTreeStore store(TestDb::db());
    QVERIFY(store.remove(node(a)).ok);
    QSqlQuery r;
    QVERIFY(TestDb::db().query(Sql("select F_name from t_treecode order by F_code"), r));
    QStringList left;
    while (r.next())
        left << r.value(0).toString();
    QCOMPARE(left, (QStringList{"B", "b1"}));
    // Goods keep the path of a deleted category.
    QCOMPARE(TestDb::scalar(Sql("select F_Type from t_goods where F_Code = 'G1'")).toString(), a1.path);
}

void TestCategoryTree::codeListKinds()
{
    // The kinds come in a fixed order: eight of them, "empduty" first, "abSheet1" last.
    const QList<CodeListKind>& kinds = CodeListKinds();
    QCOMPARE(kinds.size(), 8);
    QCOMPARE(kinds.first().type(), QStringLiteral("empduty"));
    QCOMPARE(kinds.at(5).type(), QStringLiteral("Account"));
    QCOMPARE(kinds.last().type(), QStringLiteral("abSheet1"));
    QCOMPARE(kinds.last().caption, QStringLiteral("特殊符号"));
    // The delete question is built from the kind's caption and the entry's name.
    QCOMPARE(CodeDeleteQuestion(kinds.at(2).caption, QStringLiteral("箱")),
             QStringLiteral("真的要删除 \" 计量单位 \"箱吗？"));
}

void TestCategoryTree::codeListBatchSave()
{
    // The same steps run on two kinds. One of them is the accounts kind, written as "Account".
    for (const char* type : {"abSheet1", "Account"}) {
        CodeListBuffer list(TestDb::db());
        QVERIFY(list.load(QLatin1String(type)));
        const int before = int(list.rows().size());
        list.append(QStringLiteral("O'Reilly \\ 符号"));
        // The blank name is not saved. With the named append and "第三", the list grows by exactly
        // two.
        list.append(QStringLiteral("   ")); // appended and left blank: not an entry
        const int third = list.append();
        list.setName(third, QStringLiteral("第三"));
        // The first existing row is renamed only when the kind already had rows.
        if (before > 0)
            list.setName(0, QStringLiteral("改名"));
        QVERIFY(list.hasChanges());
        QVERIFY2(list.save(), qPrintable(list.lastError()));
        QVERIFY(!list.hasChanges());
        QCOMPARE(list.rows().size(), before + 2);

        CodeListBuffer again(TestDb::db());
        QVERIFY(again.load(QLatin1String(type)));
        QCOMPARE(again.rows().size(), before + 2);
        // Appended rows come after the rows that were loaded, at index before.
        QCOMPARE(again.rows().at(before).name, QStringLiteral("O'Reilly \\ 符号"));
        QCOMPARE(TestDb::scalar(Sql("select F_type from t_code where F_name = '第三' and F_type = ?", {type})).toString(),
                 QLatin1String(type));
        if (before > 0)
            QCOMPARE(again.rows().first().name, QStringLiteral("改名"));
        // Removes "第三" again. The first appended name stays, and the check for the accounts kind
        // below depends on it.
        TestDb::exec(Sql("delete from t_code where F_name = '第三'"));
    }
    // The accounts kind is stored as written and found by the readers' 'account'.
    QVERIFY(CodeExists(TestDb::db(), QStringLiteral("account"), QStringLiteral("O'Reilly \\ 符号")));
}

// Cancel drops both the unsaved append and the rename. A later remove and save deletes the row by
// its id.
void TestCategoryTree::codeListCancelAndDelete()
{
    CodeListBuffer list(TestDb::db());
    QVERIFY(list.load(QStringLiteral("goodunit")));
    const auto before = list.rows();
    QVERIFY(before.size() >= 2);
    list.append(QStringLiteral("新单位"));
    list.setName(0, QStringLiteral("changed"));
    QVERIFY(list.cancel());
    QCOMPARE(list.rows().size(), before.size());
    QCOMPARE(list.rows().first().name, before.first().name);

    list.remove(1);
    QVERIFY(list.save());
    QCOMPARE(TestDb::scalar(Sql("select count(*) from t_code where F_ID = ?", {before.at(1).id})).toInt(), 0);
    // The count assumes the loaded list held every goodunit row, so one fewer row is left.
    QCOMPARE(TestDb::scalar(Sql("select count(*) from t_code where F_type = 'goodunit'")).toInt(), int(before.size()) - 1);
}

TARVO_DB_TEST_MAIN(TestCategoryTree)
#include "tst_categorytree.moc"
