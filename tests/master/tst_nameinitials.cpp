// The pinyin initials stored with goods, clients and employees: the searches that read them, the
// goods look-up by initials, and every path that writes a name keeping them (editors, import,
// upgrade of an older database), on both engines.

#include "Builders.h"
#include "Clients.h"
#include "DatabaseSetup.h"
#include "Dialect.h"
#include "Employees.h"
#include "ExcelImport.h"
#include "GoodsCatalogue.h"
#include "MasterList.h"
#include "NameInitials.h"
#include "PinyinInitials.h"
#include "Pickers.h"
#include "Schema.h"
#include "TestDb.h"
#include "GridModel.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

namespace {

// The plan of an initials search, asked as the server plans it on a table of real size: with the
// initials table's figures made (ANALYZE; on a few rows without them the server may read them
// through any index), and without bitmap scans, which on a few rows it may prefer for the leading
// column alone where the prefix index gives both.
QString initialsPlanOf(const Sql& q)
{
    if (TestDb::engine() != Engine::Postgres)
        return TestDb::planOf(q);
    TestDb::exec(Sql("analyze nameInitials"));
    TestDb::exec(Sql("set enable_bitmapscan = off"));
    const QString text = TestDb::planOf(q);
    TestDb::exec(Sql("set enable_bitmapscan = on"));
    return text;
}

QStringList codesOf(const Sql& sql)
{
    QSqlQuery q;
    if (!TestDb::db().query(sql, q))
        QTest::qFail(qPrintable(TestDb::db().lastError()), __FILE__, __LINE__);
    QStringList codes;
    while (q.next())
        codes << q.value(QStringLiteral("F_Code")).toString();
    codes.sort();
    return codes;
}

QString initialsOf(const QString& table, const QString& code)
{
    return TestDb::scalar(Sql(QStringLiteral("select F_PyCode from ") + table + QStringLiteral(" where F_Code = ?"), {code}))
        .toString();
}

void addEmployee(const QString& code, const QString& name)
{
    const qint64 id = TestDb::db().insertReturningId(Sql("insert into t_employee(F_Code, F_Name) values (?, ?)", {code, name}));
    QString error;
    if (id < 0 || !NameInitials::Store(TestDb::db(), QStringLiteral("t_employee"), {{id, name}}, &error))
        QTest::qFail(qPrintable(error + TestDb::db().lastError()), __FILE__, __LINE__);
}

// The rows of a table whose initials are written for them, by code.
QStringList codesWithInitials(const QString& table)
{
    return codesOf(Sql(QStringLiteral("select F_Code from ") + table +
                       QStringLiteral(" r where exists (select 1 from nameInitials s where s.F_RowID = r.F_ID and "
                                      "s.F_Table = ?)"),
                       {table}));
}

// The field of a master list's search box that searches names.
int nameField(const MasterListDef& def)
{
    for (int i = 0; i < def.searchFields.size(); ++i)
        if (!def.searchFields.at(i).initials.isEmpty())
            return i;
    return -1;
}

} // namespace

namespace {
Sql nameSearch(const QString& where, const QString& typed, NameSearchForm form);
} // namespace

class TestNameInitials : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TestDb::fresh(); }
    void init();

    void searches_data();
    void searches();
    void goodsByInitials_data();
    void goodsByInitials();
    void prefixSearchReadsTheIndex_data();
    void prefixSearchReadsTheIndex();
    void indexedFormFindsTheSameRows_data();
    void indexedFormFindsTheSameRows();
    void formChosenForTheText_data();
    void formChosenForTheText();
    void formScansWhenManyMatch();
    void indexedFormReadsTheLetterIndex_data();
    void indexedFormReadsTheLetterIndex();
    void editorsKeepInitials();
    void deletedRowsForgotten();
    void importFillsInitials();
    void upgradeFillsExistingRows();
    void upgradeAddsEveryReading();
};

void TestNameInitials::init()
{
    TestDb::resetData();
    Build::Goods("G1", QStringLiteral("笔记本")).insert();
    Build::Goods("G2", QStringLiteral("笔记本A4")).insert();
    Build::Goods("G3", QStringLiteral("A4纸")).insert();
    Build::Goods("G4", QStringLiteral("铅笔")).insert();
    Build::Goods("G5", QStringLiteral("白酒")).insert();
    Build::Goods("G6", QStringLiteral("BJB-100 打印机")).insert();
    Build::Goods("G7", QStringLiteral("铅笔盒")).disabled().insert();
    Build::Client("K1", QStringLiteral("北京百货")).insert();
    Build::Client("K2", QStringLiteral("白酒批发")).insert();
    Build::Client("K3", QStringLiteral("ABC商行")).insert();
    Build::Client("K4", QStringLiteral("宝鸡宾馆")).disabled().insert();
    addEmployee(QStringLiteral("E1"), QStringLiteral("张三"));
    addEmployee(QStringLiteral("E2"), QStringLiteral("赵 四"));
    addEmployee(QStringLiteral("E3"), QStringLiteral("李四"));
    // Names whose characters are read in more than one way (长 cháng/zhǎng, 重 zhòng/chóng, 厦
    // shà/xià, 行 xíng/háng).
    Build::Goods("P1", QStringLiteral("长沙臭豆腐")).insert();
    Build::Client("C1", QStringLiteral("长沙商行")).insert();
    Build::Client("C2", QStringLiteral("重庆火锅")).insert();
    Build::Client("C3", QStringLiteral("厦门茶庄")).insert();
    addEmployee(QStringLiteral("E4"), QStringLiteral("曾长青"));
}

void TestNameInitials::searches_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("codes");
    // The name as before (contained), or the initials by their beginning.
    QTest::newRow("goods-list-initials") << "goods-list" << "bjb" << QStringList{"G1", "G2", "G6"};
    QTest::newRow("goods-list-upper-case") << "goods-list" << "BJB" << QStringList{"G1", "G2", "G6"};
    QTest::newRow("goods-list-full-width") << "goods-list" << "ｂｊｂ" << QStringList{"G1", "G2", "G6"};
    QTest::newRow("goods-list-shorter-prefix") << "goods-list" << "bj" << QStringList{"G1", "G2", "G5", "G6"};
    QTest::newRow("goods-list-digits-in-initials") << "goods-list" << "a4z" << QStringList{"G3"};
    QTest::newRow("goods-list-name-or-initials") << "goods-list" << "a4" << QStringList{"G2", "G3"};
    QTest::newRow("goods-list-han-matches-names-only") << "goods-list" << "笔记" << QStringList{"G1", "G2"};
    QTest::newRow("goods-list-initials-not-inside") << "goods-list" << "jba4" << QStringList{};
    QTest::newRow("goods-list-sign-is-no-initials") << "goods-list" << "bj-" << QStringList{};
    QTest::newRow("goods-list-no-match") << "goods-list" << "xyz" << QStringList{};
    QTest::newRow("goods-list-disabled-hidden") << "goods-list" << "qb" << QStringList{"G4"};
    QTest::newRow("client-list") << "client-list" << "bj" << QStringList{"K1", "K2"};
    QTest::newRow("client-list-letters-of-the-name") << "client-list" << "abcs" << QStringList{"K3"};
    QTest::newRow("employee-list-blank-skipped") << "employee-list" << "zs" << QStringList{"E1", "E2"};
    // The goods picker leaves no disabled goods out once filtered; the client picker always does.
    QTest::newRow("goods-picker") << "goods-picker" << "bj" << QStringList{"G1", "G2", "G5", "G6"};
    QTest::newRow("goods-picker-disabled-shown") << "goods-picker" << "qb" << QStringList{"G4", "G7"};
    QTest::newRow("client-picker") << "client-picker" << "bj" << QStringList{"K1", "K2"};
    QTest::newRow("client-picker-upper-case") << "client-picker" << "BJBH" << QStringList{"K1"};
    // Every reading of a character counts, the first one still too.
    QTest::newRow("client-list-chang") << "client-list" << "cs" << QStringList{"C1"};
    QTest::newRow("client-list-zhang") << "client-list" << "zssh" << QStringList{"C1"};
    QTest::newRow("client-list-chong") << "client-list" << "cq" << QStringList{"C2"};
    QTest::newRow("client-list-zhong") << "client-list" << "zqhg" << QStringList{"C2"};
    QTest::newRow("client-picker-xia") << "client-picker" << "xm" << QStringList{"C3"};
    QTest::newRow("client-picker-sha") << "client-picker" << "SMCZ" << QStringList{"C3"};
    QTest::newRow("client-picker-hang-at-the-end") << "client-picker" << "cssh" << QStringList{"C1"};
    QTest::newRow("goods-list-chang") << "goods-list" << "csc" << QStringList{"P1"};
    QTest::newRow("goods-picker-zhang") << "goods-picker" << "zscdf" << QStringList{"P1"};
    QTest::newRow("employee-list-two-readings-at-once") << "employee-list" << "ccq" << QStringList{"E4"};
    QTest::newRow("employee-list-first-readings") << "employee-list" << "zzq" << QStringList{"E4"};
}

void TestNameInitials::searches()
{
    QFETCH(QString, where);
    QFETCH(QString, typed);
    QFETCH(QStringList, codes);
    const Dialect* d = &TestDb::db().dialect();
    Sql sql;
    if (where == QLatin1String("goods-picker")) {
        GoodsPickerFilter f;
        f.name = typed;
        sql = GoodsPickerQuery(f, d);
    } else if (where == QLatin1String("client-picker")) {
        sql = ClientPickerQuery({QString(), typed, QString()}, d);
    } else {
        const MasterListDef& def = where == QLatin1String("goods-list")    ? GoodsListDef()
                                   : where == QLatin1String("client-list") ? ClientListDef()
                                                                           : EmployeeListDef();
        MasterListFilter f;
        f.field = nameField(def);
        QVERIFY(f.field >= 0);
        f.value = typed;
        sql = BuildMasterListQuery(def, f, d);
    }
    QCOMPARE(codesOf(sql), codes);
}

void TestNameInitials::goodsByInitials_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("code");
    QTest::newRow("one") << "a4z" << int(GoodsByInitials::One) << "G3";
    // 铅笔盒 (qbh) is disabled: it is neither counted nor found.
    QTest::newRow("one-upper-case-disabled-not-counted") << " QB " << int(GoodsByInitials::One) << "G4";
    QTest::newRow("disabled-only") << "qbh" << int(GoodsByInitials::None) << "";
    QTest::newRow("one-by-a-longer-prefix") << "bjb1" << int(GoodsByInitials::One) << "G6";
    QTest::newRow("several") << "bjb" << int(GoodsByInitials::Several) << "";
    QTest::newRow("none") << "xyz" << int(GoodsByInitials::None) << "";
    QTest::newRow("sign-is-no-initials") << "bjb-" << int(GoodsByInitials::None) << "";
    QTest::newRow("han-is-no-initials") << "笔记本" << int(GoodsByInitials::None) << "";
    QTest::newRow("another-reading") << "cs" << int(GoodsByInitials::One) << "P1";
    // 长沙臭豆腐 reads "cscdf" and "csxdf" (臭 chòu/xiù), both beginning with "c": one goods all the same.
    QTest::newRow("one-goods-by-two-strings") << "c" << int(GoodsByInitials::One) << "P1";
}

void TestNameInitials::goodsByInitials()
{
    QFETCH(QString, typed);
    QFETCH(int, outcome);
    QFETCH(QString, code);
    GoodsCatalogue store(TestDb::db());
    const GoodsByInitials r = store.byInitials(typed);
    QVERIFY2(!r.failed, qPrintable(store.lastError()));
    QCOMPARE(int(r.outcome), outcome);
    QCOMPARE(r.code, code);
}

void TestNameInitials::prefixSearchReadsTheIndex_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("goods-look-up") << "goods-look-up";
    QTest::newRow("client-list-scanned") << "client-list";
    QTest::newRow("goods-picker-scanned") << "goods-picker";
}

void TestNameInitials::prefixSearchReadsTheIndex()
{
    // The initials of every reading are found through their index, not by reading them all.
    QFETCH(QString, where);
    const Sql q = where == QLatin1String("goods-look-up")
                      ? GoodsByInitialsQuery(QStringLiteral("bj"), TestDb::db().dialect())
                      : nameSearch(where, QStringLiteral("bj"), NameSearchForm::Scan);
    const QString text = initialsPlanOf(q);
    QVERIFY2(text.contains(QLatin1String("ix_nameinitials_pycode"), Qt::CaseInsensitive), qPrintable(text));
}

namespace {

// Names whose letters, signs and cases a name search must take as they are, beside the fixture's.
void addAwkwardNames()
{
    int n = 0;
    for (const char* name : {"O'Neil笔", "50%折扣", "a_b纸", "ab纸", "C:\\路径", "pen笔记本", "PEN盒", "Ａ４纸", "x%y_z\\w"}) {
        ++n;
        Build::Goods(QStringLiteral("W%1").arg(n), QString::fromUtf8(name)).insert();
        Build::Client(QStringLiteral("W%1").arg(n), QString::fromUtf8(name)).insert();
        addEmployee(QStringLiteral("W%1").arg(n), QString::fromUtf8(name));
    }
    // A name without initials.
    TestDb::exec(Sql("insert into t_goods(F_Code, F_Name, F_PyCode) values ('W0', 'pencil', NULL)"));
}

// The F_IDs a statement gives, in its order.
QList<qint64> idsOf(const Sql& sql)
{
    QSqlQuery q;
    if (!TestDb::db().query(sql, q))
        QTest::qFail(qPrintable(TestDb::db().lastError()), __FILE__, __LINE__);
    QList<qint64> ids;
    while (q.next())
        ids << q.value(QStringLiteral("F_ID")).toLongLong();
    return ids;
}

// The same, read by a grid in blocks of two rows after the last key, as the lists read it.
QList<qint64> gridIdsOf(const Sql& sql)
{
    GridModel m;
    m.setFetchBlockSize(2);
    m.setDeferredTotals(true);
    m.setColumns({GridColumn(QStringLiteral("F_ID"), QStringLiteral("ID"))});
    if (!m.setQuery(sql, TestDb::db(), {MasterListKeys, false, {}, {}}))
        QTest::qFail(qPrintable(m.lastError()), __FILE__, __LINE__);
    m.fetchAll();
    QList<qint64> ids;
    for (int r = 0; r < m.rowCount(); ++r)
        ids << m.value(r, 0).toLongLong();
    return ids;
}

// The statement of one name search box for a text, in a given form.
Sql nameSearch(const QString& where, const QString& typed, NameSearchForm form)
{
    const Dialect* d = &TestDb::db().dialect();
    if (where == QLatin1String("goods-picker")) {
        GoodsPickerFilter f;
        f.name = typed;
        f.nameForm = form;
        return GoodsPickerQuery(f, d);
    }
    if (where == QLatin1String("client-picker")) {
        ClientPickerFilter f{QString(), typed, QString()};
        f.nameForm = form;
        return ClientPickerQuery(f, d);
    }
    const MasterListDef& def = where == QLatin1String("goods-list")    ? GoodsListDef()
                               : where == QLatin1String("client-list") ? ClientListDef()
                                                                       : EmployeeListDef();
    MasterListFilter f;
    f.field = nameField(def);
    f.value = typed;
    f.includeInactive = true;
    f.nameForm = form;
    return BuildMasterListQuery(def, f, d);
}

} // namespace

void TestNameInitials::indexedFormFindsTheSameRows_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("goods"); // what the goods list finds, by code
    QTest::newRow("initials") << "bjb" << QStringList{"G1", "G2", "G6"};
    QTest::newRow("upper-case") << "PEN" << QStringList{"W0", "W6", "W7"};
    QTest::newRow("mixed-case-letters-and-digits") << "a4" << QStringList{"G2", "G3", "W8"};
    QTest::newRow("digits-only") << "4" << QStringList{"G2", "G3"};
    QTest::newRow("han") << "笔记" << QStringList{"G1", "G2", "W6"};
    QTest::newRow("full-width") << "Ａ４" << QStringList{"G3", "W8"};
    QTest::newRow("quote") << "o'n" << QStringList{"W1"};
    QTest::newRow("percent") << "%" << QStringList{"W2", "W9"};
    QTest::newRow("percent-with-letter") << "x%y" << QStringList{"W9"};
    QTest::newRow("underscore-is-no-wildcard") << "a_b" << QStringList{"W3"};
    QTest::newRow("backslash") << "c:\\" << QStringList{"W5"};
    QTest::newRow("backslash-with-letter") << "z\\w" << QStringList{"W9"};
    QTest::newRow("letters-and-sign") << "-100" << QStringList{"G6"};
    QTest::newRow("no-match") << "qz" << QStringList{};
}

void TestNameInitials::indexedFormFindsTheSameRows()
{
    // Whatever the form, every search box finds the same rows in the same order, read whole or by
    // a grid block after block.
    QFETCH(QString, typed);
    QFETCH(QStringList, goods);
    addAwkwardNames();
    for (const char* where : {"goods-list", "client-list", "employee-list", "goods-picker", "client-picker"}) {
        const QString w = QLatin1String(where);
        const QList<qint64> scan = idsOf(nameSearch(w, typed, NameSearchForm::Scan));
        for (NameSearchForm form : {NameSearchForm::Indexed, NameSearchForm::Probed}) {
            QCOMPARE(idsOf(nameSearch(w, typed, form)), scan);
            if (w.endsWith(QLatin1String("list")))
                QCOMPARE(gridIdsOf(nameSearch(w, typed, form)), scan);
        }
    }
    QStringList codes;
    QSqlQuery q;
    QVERIFY(TestDb::db().query(nameSearch(QStringLiteral("goods-list"), typed, NameSearchForm::Indexed), q));
    while (q.next())
        codes << q.value(QStringLiteral("F_Code")).toString();
    QCOMPARE(codes, goods);
}

void TestNameInitials::formChosenForTheText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("form");
    QTest::newRow("letters") << "bjb" << int(NameSearchForm::Indexed);
    QTest::newRow("letters-no-match") << "qz" << int(NameSearchForm::Indexed);
    QTest::newRow("letters-and-a-sign") << "o'n" << int(NameSearchForm::Indexed);
    // No letter: every name may hold the text, the indexes cannot narrow the search.
    QTest::newRow("digits") << "4" << int(NameSearchForm::Scan);
    QTest::newRow("han") << "笔记" << int(NameSearchForm::Scan);
    QTest::newRow("full-width-letters") << "ｂｊ" << int(NameSearchForm::Scan);
    QTest::newRow("blank") << "" << int(NameSearchForm::Scan);
}

void TestNameInitials::formChosenForTheText()
{
    QFETCH(QString, typed);
    QFETCH(int, form);
    QCOMPARE(int(ChooseNameSearchForm(TestDb::db(), QStringLiteral("t_goods"), QStringLiteral("F_Name"),
                                      NameInitials::Column, typed)),
             form);
    // A column without a letter index is always scanned.
    QCOMPARE(ChooseNameSearchForm(TestDb::db(), QStringLiteral("t_goods"), QStringLiteral("F_Mem"), QString(), typed),
             NameSearchForm::Scan);
}

void TestNameInitials::formScansWhenManyMatch()
{
    // As many goods as the engine gathers at most, all with initials beginning "zz": walking the
    // list's order finds a block of them sooner.
    const int many = TestDb::db().dialect().gatheredRowsLimit();
    Sql insert("insert into t_goods(F_Code, F_Name, F_PyCode) values ");
    for (int i = 0; i < many; ++i)
        insert.add(QLatin1String(i ? ", (?, ?, ?)" : "(?, ?, ?)"),
                   {QStringLiteral("Z%1").arg(i), QStringLiteral("在这%1").arg(i), QStringLiteral("zz%1").arg(i)});
    TestDb::exec(insert);
    QString error;
    QVERIFY2(NameInitials::FillMissing(TestDb::db(), QStringLiteral("t_goods"), &error), qPrintable(error));
    auto form = [](const QString& typed) {
        return ChooseNameSearchForm(TestDb::db(), QStringLiteral("t_goods"), QStringLiteral("F_Name"),
                                    NameInitials::Column, typed);
    };
    // PostgreSQL walks testing each row's F_ID against the gathered set; SQLite would gather and
    // sort the rows for that test, so it tests the names.
    QCOMPARE(form(QStringLiteral("zz")),
             TestDb::db().dialect().probesGatheredRows() ? NameSearchForm::Probed : NameSearchForm::Scan);
    QCOMPARE(form(QStringLiteral("zz1")), NameSearchForm::Indexed); // zz1, zz10…, zz100…: fewer
}

void TestNameInitials::indexedFormReadsTheLetterIndex_data()
{
    QTest::addColumn<int>("form");
    QTest::newRow("indexed") << int(NameSearchForm::Indexed);
    QTest::newRow("probed") << int(NameSearchForm::Probed);
}

void TestNameInitials::indexedFormReadsTheLetterIndex()
{
    // The condition the search repeats must be the index's own, or the engine reads every name.
    QFETCH(int, form);
    MasterListFilter f;
    f.field = nameField(GoodsListDef());
    f.value = QStringLiteral("bj");
    f.nameForm = NameSearchForm(form);
    const QString text = initialsPlanOf(BuildMasterListQuery(GoodsListDef(), f, &TestDb::db().dialect()));
    QVERIFY2(text.contains(QLatin1String("ix_goods_name_letters")), qPrintable(text));
    QVERIFY2(text.contains(QLatin1String("ix_nameinitials_pycode"), Qt::CaseInsensitive), qPrintable(text));
    if (NameSearchForm(form) == NameSearchForm::Probed && TestDb::db().dialect().probesGatheredRows()) {
        // Each gathered set is made once and looked up per row walked, not searched again per row;
        // the initials come from the index alone, without reading the rows.
        QVERIFY2(text.count(QLatin1String("hashed SubPlan")) == 2, qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("Index Only Scan using ix_nameinitials_pycode")), qPrintable(text));
    }
}

void TestNameInitials::editorsKeepInitials()
{
    Database& db = TestDb::db();
    GoodsRecord g;
    g.code = QStringLiteral("N1");
    g.name = QStringLiteral(" 订书机 ");
    g.depot = QStringLiteral("销售一部");
    GoodsSaveResult saved = GoodsCatalogue(db).save(g, false, QString(), {});
    QVERIFY2(saved.ok, qPrintable(saved.message));
    QCOMPARE(initialsOf(QStringLiteral("t_goods"), QStringLiteral("N1")), QStringLiteral("dsj"));
    g.id = saved.id;
    g.name = QStringLiteral("Ａ4订书机");
    saved = GoodsCatalogue(db).save(g, true, g.code, {});
    QVERIFY2(saved.ok, qPrintable(saved.message));
    QCOMPARE(initialsOf(QStringLiteral("t_goods"), QStringLiteral("N1")), QStringLiteral("a4dsj"));

    ClientRecord c;
    c.code = QStringLiteral("N2");
    c.name = QStringLiteral("上海商店");
    RecordSaveResult r = Clients(db).save(c, false);
    QVERIFY2(r.ok, qPrintable(r.message));
    QCOMPARE(initialsOf(QStringLiteral("t_client"), QStringLiteral("N2")), QStringLiteral("shsd"));
    c.id = r.id;
    c.name = QStringLiteral("广州商店");
    r = Clients(db).save(c, true);
    QVERIFY2(r.ok, qPrintable(r.message));
    QCOMPARE(initialsOf(QStringLiteral("t_client"), QStringLiteral("N2")), QStringLiteral("gzsd"));

    EmployeeRecord e;
    e.code = QStringLiteral("N3");
    e.name = QStringLiteral("王五");
    r = Employees(db).save(e, false);
    QVERIFY2(r.ok, qPrintable(r.message));
    QCOMPARE(initialsOf(QStringLiteral("t_employee"), QStringLiteral("N3")), QStringLiteral("ww"));
    e.id = r.id;
    e.name = QStringLiteral("钱六");
    r = Employees(db).save(e, true);
    QVERIFY2(r.ok, qPrintable(r.message));
    QCOMPARE(initialsOf(QStringLiteral("t_employee"), QStringLiteral("N3")), QStringLiteral("ql"));
}

void TestNameInitials::deletedRowsForgotten()
{
    // Deleted through its list, a row leaves no initials behind; a rename replaces them.
    Database& db = TestDb::db();
    const qint64 id = TestDb::scalar(Sql("select F_ID from t_client where F_Code = 'C1'")).toLongLong();
    QVERIFY(Clients(db).remove(id));
    QVERIFY(!codesWithInitials(QStringLiteral("t_client")).contains(QStringLiteral("C1")));
    QCOMPARE(TestDb::scalar(Sql("select count(*) from nameInitials where F_Table = 't_client' and F_RowID = ?", {id})).toInt(), 0);

    ClientRecord c = Clients(db).load(TestDb::scalar(Sql("select F_ID from t_client where F_Code = 'C2'")).toLongLong());
    c.name = QStringLiteral("成都火锅");
    const RecordSaveResult r = Clients(db).save(c, true);
    QVERIFY2(r.ok, qPrintable(r.message));
    QCOMPARE(codesOf(ClientPickerQuery({QString(), QStringLiteral("cq"), QString()}, &db.dialect())), QStringList{});
    QCOMPARE(codesOf(ClientPickerQuery({QString(), QStringLiteral("cdhg"), QString()}, &db.dialect())),
             QStringList{QStringLiteral("C2")});
}

void TestNameInitials::importFillsInitials()
{
    // A client written without initials (by a path that knows nothing of them) gets them with the
    // next import into its table.
    TestDb::exec(Sql("insert into t_client(F_Code, F_Name) values ('K9', '杭州茶庄')"));
    for (const char* table : {"t_goods", "t_client"}) {
        ImportPreview p;
        p.table = QLatin1String(table);
        p.mappings = {{"F_Code", "编码", "编码"}, {"F_Name", "名称", "名称"}};
        p.rows << QStringList{QStringLiteral("I1"), QStringLiteral("矿泉水 550ml")}
               << QStringList{QStringLiteral("I2"), QString()};
        int n = 0;
        QString error;
        QVERIFY2(ExcelImport::Import(TestDb::db(), p, &n, &error), qPrintable(error));
        QCOMPARE(n, 2);
        QCOMPARE(initialsOf(p.table, QStringLiteral("I1")), QStringLiteral("kqs550ml"));
        QCOMPARE(initialsOf(p.table, QStringLiteral("I2")), QString());
        QCOMPARE(TestDb::scalar(Sql(QStringLiteral("select count(*) from ") + p.table + QStringLiteral(" where F_PyCode is null"))).toInt(), 0);
        QVERIFY(codesWithInitials(p.table).contains(QStringLiteral("I1")));
    }
    QCOMPARE(initialsOf(QStringLiteral("t_client"), QStringLiteral("K9")), QStringLiteral("hzcz"));
    QVERIFY(codesWithInitials(QStringLiteral("t_client")).contains(QStringLiteral("K9")));
}

void TestNameInitials::upgradeFillsExistingRows()
{
    // The database as the version before: no initials column, no index.
    Database& db = TestDb::db();
    for (const PrefixIndexDef& i : prefixIndexes())
        TestDb::exec(Sql(QStringLiteral("drop index ") + QLatin1String(i.name)));
    for (const QString& table : NameInitials::Tables())
        TestDb::exec(Sql(QStringLiteral("alter table ") + table + QStringLiteral(" drop column F_PyCode")));
    TestDb::exec(Sql("delete from tarvo_schema"));
    TestDb::exec(Sql("insert into tarvo_schema(F_Version) values (?)", {kNameInitialsVersion - 1}));
    TestDb::exec(Sql("insert into t_goods(F_Code, F_Name) values ('U1', '圆珠笔'), ('U2', NULL)"));
    TestDb::exec(Sql("insert into t_client(F_Code, F_Name) values ('U3', '成都Ａ店')"));
    TestDb::exec(Sql("insert into t_employee(F_Code, F_Name) values ('U4', '孙七')"));

    QString error;
    QVERIFY2(DatabaseSetup::upgrade(db, &error), qPrintable(error));
    QCOMPARE(DatabaseSetup::schemaVersion(db), kSchemaVersion);
    QCOMPARE(initialsOf(QStringLiteral("t_goods"), QStringLiteral("U1")), QStringLiteral("yzb"));
    QCOMPARE(initialsOf(QStringLiteral("t_goods"), QStringLiteral("G1")), QStringLiteral("bjb"));
    QCOMPARE(initialsOf(QStringLiteral("t_goods"), QStringLiteral("U2")), QString());
    QCOMPARE(initialsOf(QStringLiteral("t_client"), QStringLiteral("U3")), QStringLiteral("cdad"));
    QCOMPARE(initialsOf(QStringLiteral("t_employee"), QStringLiteral("U4")), QStringLiteral("sq"));
    // The index is back: the search finds through it (prefixSearchReadsTheIndex checks the plan).
    const bool pg = TestDb::engine() == Engine::Postgres;
    for (const PrefixIndexDef& i : prefixIndexes()) {
        const Sql exists = pg ? Sql(QStringLiteral("select count(*) from pg_indexes where indexname = ?"),
                                    {QString::fromLatin1(i.name).toLower()})
                              : Sql(QStringLiteral("select count(*) from sqlite_master where type = 'index' and name = ?"),
                                    {QLatin1String(i.name)});
        QCOMPARE(TestDb::scalar(exists).toInt(), 1);
    }
    // Upgraded or made new, a database has the same columns: the column came back where it was.
    QCOMPARE(db.db().record(QStringLiteral("t_goods")).indexOf(QStringLiteral("F_PyCode")),
             int(findTable(QStringLiteral("t_goods"))->columns.size()) - 1);
}

void TestNameInitials::upgradeAddsEveryReading()
{
    // A database of the version before: the initials of first readings only, in the rows.
    Database& db = TestDb::db();
    TestDb::exec(Sql("drop table nameInitials"));
    TestDb::exec(Sql("delete from tarvo_schema"));
    TestDb::exec(Sql("insert into tarvo_schema(F_Version) values (?)", {kNameVariantsVersion - 1}));
    TestDb::exec(Sql("insert into t_client(F_Code, F_Name, F_PyCode) values ('U1', '重庆百货', 'zqbh')"));
    QString error;
    QVERIFY2(DatabaseSetup::upgrade(db, &error), qPrintable(error));
    QCOMPARE(DatabaseSetup::schemaVersion(db), kSchemaVersion);
    QCOMPARE(codesOf(ClientPickerQuery({QString(), QStringLiteral("cqbh"), QString()}, &db.dialect())),
             QStringList{QStringLiteral("U1")});
    QCOMPARE(codesOf(ClientPickerQuery(db, {QString(), QStringLiteral("cq"), QString()})),
             (QStringList{QStringLiteral("C2"), QStringLiteral("U1")}));
    QCOMPARE(codesWithInitials(QStringLiteral("t_goods")).size(),
             TestDb::scalar(Sql("select count(*) from t_goods")).toInt());
    QVERIFY2(initialsPlanOf(GoodsByInitialsQuery(QStringLiteral("cs"), db.dialect()))
                 .contains(QLatin1String("ix_nameinitials_pycode"), Qt::CaseInsensitive),
             "the upgrade made the index");
}

TARVO_DB_TEST_MAIN(TestNameInitials)
#include "tst_nameinitials.moc"
