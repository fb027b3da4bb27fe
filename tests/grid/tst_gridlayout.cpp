// Stored grid layouts (cfg_Grid) against a real database, SQLite and PostgreSQL.

#include "DataDm.h"
#include "GridLayout.h"
#include "Messages.h"
#include "TestDb.h"

#include <QtTest>

// Each test starts from an emptied cfg_Grid table with a scripted message service installed in
// init and the previous one put back in cleanup. Layouts are written with SaveGridLayout and read
// with LoadGridLayout under a key that the stored rows carry in F_Name.
class TestGridLayout : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs once before all tests; init then resets the data before each one.
    void initTestCase();
    void init();
    void cleanup();

    void roundTripKeepsEveryProperty();
    void loadFollowsOrderAndSkipsBlankFields();
    void storedCodes_data();
    void storedCodes();
    void keyWithoutRowsGivesNothing();
    void saveReplacesOnlyItsOwnKey();
    void failingSaveKeepsThePreviousLayout();
    void failingLoadIsReported();

private:
    static GridColumns sample();
    static void addRow(const QString& key, const QString& field, int order, int align = 0, int footer = 0,
                       const QString& caption = QString());
    ScriptedMessages* m_msg = nullptr;
    // Never cleared by the tests themselves, so an empty value after a call shows that the call
    // reported nothing, including loads that find no rows.
    QString m_error; // what the last load or save handed back
    // Whatever service was installed before init; cleanup reinstalls it so the global never keeps
    // a pointer to the deleted m_msg.
    MessageService* m_prev = nullptr;
};

void TestGridLayout::initTestCase()
{
    TestDb::fresh();
}

void TestGridLayout::init()
{
    TestDb::resetData();
    // Empties the layout table after the data reset so each test sees only the rows it adds or
    // saves itself.
    TestDb::exec(Sql("delete from cfg_Grid"));
    m_msg = new ScriptedMessages;
    // setMessageService hands back the service it replaces, which cleanup needs.
    m_prev = setMessageService(m_msg);
}

void TestGridLayout::cleanup()
{
    // The old service goes back before m_msg is deleted, so the global never points at freed
    // memory, not even briefly.
    setMessageService(m_prev);
    delete m_msg;
    m_msg = nullptr;
}

// Four columns that between them set every stored property: a text footer with inner spaces, a
// caption with both quote kinds, a hidden column, centre and right alignment, a display format
// ending in a quote, and a sum footer.
GridColumns TestGridLayout::sample()
{
    GridColumn code{QStringLiteral("F_Code"), QStringLiteral("货品编码")};
    code.width = 90;
    code.footerType = FooterType::Text;
    code.footerValue = QStringLiteral("合    计");
    GridColumn name{QStringLiteral("F_Name"), QStringLiteral("O'Neil's \"名称\"")};
    name.width = 160;
    name.alignment = Qt::AlignHCenter | Qt::AlignVCenter;
    name.readOnly = false;
    GridColumn mem{QStringLiteral("F_Mem"), QStringLiteral("备注")};
    mem.visible = false;
    mem.width = 33;
    GridColumn amount{QStringLiteral("F_Amount"), QStringLiteral("数量")};
    amount.alignment = Qt::AlignRight | Qt::AlignVCenter;
    amount.displayFormat = QStringLiteral("￥,0.00'");
    amount.footerType = FooterType::Sum;
    return {code, name, mem, amount};
}

// Writes one stored row straight into cfg_Grid, bypassing SaveGridLayout: width 50, read-only and
// visible both 1, empty format and footer value. align and footer are the raw codes storedCodes
// checks, and a null caption falls back to the field name.
void TestGridLayout::addRow(const QString& key, const QString& field, int order, int align, int footer,
                            const QString& caption)
{
    TestDb::exec(Sql("insert into cfg_Grid(F_Name, F_Caption, F_FieldName, F_Width, F_ReadOnly, F_Visible, F_Order, "
                     "F_Alignment, F_DisplayFormat, F_FooterValue, F_FooterType) values (?, ?, ?, 50, 1, 1, ?, ?, '', "
                     "'', ?)",
                     {key, caption.isNull() ? field : caption, field, order, align, footer}));
}

void TestGridLayout::roundTripKeepsEveryProperty()
{
    const GridColumns saved = sample();
    QVERIFY(SaveGridLayout(TestDb::db(), QStringLiteral("goodgl"), saved, &m_error));
    QVERIFY(m_error.isEmpty());
    const std::optional<GridColumns> loaded = LoadGridLayout(TestDb::db(), QStringLiteral("goodgl"), &m_error);
    QVERIFY(loaded.has_value());
    QCOMPARE(loaded->size(), saved.size());
    for (int i = 0; i < saved.size(); ++i) {
        const GridColumn& a = saved.at(i);
        const GridColumn& b = loaded->at(i);
        QCOMPARE(b.fieldName, a.fieldName);
        QCOMPARE(b.caption, a.caption);
        QCOMPARE(b.width, a.width);
        QCOMPARE(b.visible, a.visible);
        QCOMPARE(b.readOnly, a.readOnly);
        QCOMPARE(b.alignment, a.alignment);
        QCOMPARE(b.displayFormat, a.displayFormat);
        QCOMPARE(b.footerValue, a.footerValue);
        QCOMPARE(b.footerType, a.footerType);
        // No column in sample() sets a title alignment, and each loaded column comes back centred.
        QCOMPARE(b.titleAlignment, Qt::AlignCenter);
    }
    // The hidden column is stored hidden, not left out.
    QCOMPARE(TestDb::scalar(Sql("select F_Visible from cfg_Grid where F_Name = 'goodgl' and F_FieldName = 'F_Mem'")).toInt(), 0);
    // F_Order counts from zero, so F_Amount, the fourth column saved, is stored as 3; init's
    // delete leaves only goodgl rows, so no key filter is needed here.
    QCOMPARE(TestDb::scalar(Sql("select F_Order from cfg_Grid where F_FieldName = 'F_Amount'")).toInt(), 3);
}

void TestGridLayout::loadFollowsOrderAndSkipsBlankFields()
{
    // Inserted out of order; one row without a field name (stored, never applied).
    addRow("empman", "F_Name", 2);
    // Shares order 0 with F_Phone; it must be dropped on load, not placed first.
    addRow("empman", "", 0);
    addRow("empman", "F_Code", 1);
    addRow("empman", "F_Phone", 0);
    const std::optional<GridColumns> loaded = LoadGridLayout(TestDb::db(), QStringLiteral("empman"), &m_error);
    QVERIFY(loaded.has_value());
    QStringList fields;
    for (const GridColumn& c : *loaded)
        fields << c.fieldName;
    QCOMPARE(fields, (QStringList{"F_Phone", "F_Code", "F_Name"}));
}

// Stored codes 0, 1 and 2 map to left, centre and right alignment and to no, text and sum footers;
// the unknown codes 7 and 5 fall back to left alignment and no footer.
void TestGridLayout::storedCodes_data()
{
    QTest::addColumn<int>("alignCode");
    QTest::addColumn<int>("footerCode");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<int>("footer");
    const int left = int(Qt::AlignLeft | Qt::AlignVCenter);
    QTest::newRow("left-none") << 0 << 0 << left << int(FooterType::None);
    QTest::newRow("centre-text") << 1 << 1 << int(Qt::AlignHCenter | Qt::AlignVCenter) << int(FooterType::Text);
    QTest::newRow("right-sum") << 2 << 2 << int(Qt::AlignRight | Qt::AlignVCenter) << int(FooterType::Sum);
    QTest::newRow("unknown-codes-keep-defaults") << 7 << 5 << left << int(FooterType::None);
}

void TestGridLayout::storedCodes()
{
    QFETCH(int, alignCode);
    QFETCH(int, footerCode);
    QFETCH(int, alignment);
    QFETCH(int, footer);
    // A single row at order 0, so loaded->at(0) is the row just written.
    addRow("k", "F_Amount", 0, alignCode, footerCode);
    const std::optional<GridColumns> loaded = LoadGridLayout(TestDb::db(), QStringLiteral("k"), &m_error);
    QVERIFY(loaded.has_value());
    QCOMPARE(int(loaded->at(0).alignment), alignment);
    QCOMPARE(int(loaded->at(0).footerType), footer);
}

// A key with no rows and a key whose only row has a blank field both load as nothing, and neither
// counts as an error.
void TestGridLayout::keyWithoutRowsGivesNothing()
{
    addRow("other", "F_Code", 0);
    addRow("blankonly", "", 0);
    QVERIFY(!LoadGridLayout(TestDb::db(), QStringLiteral("goodgl"), &m_error).has_value());
    QVERIFY(!LoadGridLayout(TestDb::db(), QStringLiteral("blankonly"), &m_error).has_value());
    QVERIFY(m_error.isEmpty());
}

void TestGridLayout::saveReplacesOnlyItsOwnKey()
{
    addRow("cltman", "F_Name", 0);
    QVERIFY(SaveGridLayout(TestDb::db(), QStringLiteral("goodgl"), sample(), &m_error));
    // Keeps the first two columns, so a second save that appended instead of replacing would leave
    // six rows.
    GridColumns fewer = sample().mid(0, 2);
    QVERIFY(SaveGridLayout(TestDb::db(), QStringLiteral("goodgl"), fewer, &m_error));
    QCOMPARE(TestDb::scalar(Sql("select count(*) from cfg_Grid where F_Name = 'goodgl'")).toInt(), 2);
    QCOMPARE(TestDb::scalar(Sql("select count(*) from cfg_Grid where F_Name = 'cltman'")).toInt(), 1);
}

void TestGridLayout::failingSaveKeepsThePreviousLayout()
{
    QVERIFY(SaveGridLayout(TestDb::db(), QStringLiteral("goodgl"), sample(), &m_error));
    // A trigger refuses one caption: the delete and the first inserts have run when it fires.
    if (TestDb::engine() == Engine::Sqlite) {
        TestDb::exec(Sql("create trigger tst_refuse before insert on cfg_Grid when NEW.F_Caption = 'boom' "
                         "begin select raise(abort, 'refused'); end"));
    } else {
        TestDb::exec(Sql("create function tst_refuse() returns trigger language plpgsql as $$ begin "
                         "if NEW.F_Caption = 'boom' then raise exception 'refused'; end if; return NEW; end $$"));
        TestDb::exec(Sql("create trigger tst_refuse before insert on cfg_Grid for each row execute function tst_refuse()"));
    }
    GridColumns bad = sample();
    // The third column is refused, so by then the old rows are deleted and two new rows are
    // written; finding the four old rows afterwards shows the whole save was undone together.
    bad[2].caption = QStringLiteral("boom");
    QVERIFY(!SaveGridLayout(TestDb::db(), QStringLiteral("goodgl"), bad, &m_error));
    // The caller gets the generic DataDmText::OperFailed text, not the engine's 'refused' message.
    QCOMPARE(m_error, DataDmText::OperFailed);

    const std::optional<GridColumns> loaded = LoadGridLayout(TestDb::db(), QStringLiteral("goodgl"), &m_error);
    QVERIFY(loaded.has_value());
    QCOMPARE(loaded->size(), 4);
    QCOMPARE(loaded->at(2).caption, QStringLiteral("备注"));

    // Removed so later tests can insert any caption; on PostgreSQL the trigger and its function
    // are dropped separately.
    if (TestDb::engine() == Engine::Sqlite) {
        TestDb::exec(Sql("drop trigger tst_refuse"));
    } else {
        TestDb::exec(Sql("drop trigger tst_refuse on cfg_Grid"));
        TestDb::exec(Sql("drop function tst_refuse()"));
    }
}

void TestGridLayout::failingLoadIsReported()
{
    addRow("goodgl", "F_Code", 0);
    // Renaming the table makes the load's statement fail while the stored row stays intact.
    TestDb::exec(Sql("alter table cfg_Grid rename to cfg_Grid_away"));
    const std::optional<GridColumns> loaded = LoadGridLayout(TestDb::db(), QStringLiteral("goodgl"), &m_error);
    // Renamed back before the checks, so a failing check does not leave the table missing for the
    // tests that follow.
    TestDb::exec(Sql("alter table cfg_Grid_away rename to cfg_Grid"));
    QVERIFY(!loaded.has_value());
    QCOMPARE(m_error, DataDmText::OperFailed);
}

TARVO_DB_TEST_MAIN(TestGridLayout)
#include "tst_gridlayout.moc"
