// A text typed or scanned into a goods line's code column: a code first, then a barcode, then the
// pinyin initials of a name; and whether a goods taken again adds to its line or makes a new one.

#include "Builders.h"
#include "Database.h"
#include "GoodsCatalogue.h"
#include "GoodsEntry.h"
#include "TestDb.h"

#include <QtTest>

Q_DECLARE_METATYPE(DocumentLine)

namespace {

void addGoods(const QString& code, const QString& name, const QString& barCode, bool disabled = false)
{
    TestDb::exec(Sql("update t_goods set F_BarCode = ? where F_ID = ?",
                     {barCode, Build::Goods(code, name).disabled(disabled).insert()}));
}

DocumentLine lineOf(const QString& code, const char* price, double rate = 1, const QString& order = {})
{
    DocumentLine l;
    l.goodCode = code;
    l.amount = 1;
    l.price = Money::fromString(QLatin1String(price));
    l.rate = rate;
    l.jhCode = order;
    return l;
}

} // namespace

class TestGoodsEntry : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TestDb::fresh(); }
    void init();

    void resolve_data();
    void resolve();
    void lineToAddTo_data();
    void lineToAddTo();
    void barCodeLookUpReadsTheIndex();
};

void TestGoodsEntry::init()
{
    // No code here equals another goods' initials in any letter case: how a code compares with
    // case is each engine's own, and the code look-up keeps it.
    TestDb::resetData();
    addGoods(QStringLiteral("6901234567892"), QStringLiteral("订书机"), QStringLiteral("111"));
    addGoods(QStringLiteral("BJB1"), QStringLiteral("笔记本"), QStringLiteral("6901234567892"));
    addGoods(QStringLiteral("BJB2"), QStringLiteral("笔记本A4"), QStringLiteral("6920000000001"));
    addGoods(QStringLiteral("Z4"), QStringLiteral("A4纸"), QStringLiteral("6920000000002"));
    addGoods(QStringLiteral("P1"), QStringLiteral("铅笔"), QStringLiteral("6920000000003"), true);
    addGoods(QStringLiteral("X1"), QStringLiteral("胶水"), QStringLiteral("6930000000000"));
    addGoods(QStringLiteral("X2"), QStringLiteral("胶带"), QStringLiteral("6930000000000"));
}

void TestGoodsEntry::resolve_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("by");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("key");
    using T = TypedGoods;
    QTest::newRow("code") << "BJB2" << int(T::One) << int(T::ByCode) << "BJB2" << "BJB2";
    QTest::newRow("code-blanks-trimmed") << " Z4 " << int(T::One) << int(T::ByCode) << "Z4" << "Z4";
    // One goods' barcode is another's code: the code wins.
    QTest::newRow("code-wins-over-barcode") << "6901234567892" << int(T::One) << int(T::ByCode) << "6901234567892"
                                            << "6901234567892";
    QTest::newRow("barcode") << "6920000000002" << int(T::One) << int(T::ByBarCode) << "Z4" << "6920000000002";
    // A disabled goods is taken by its barcode as by its code.
    QTest::newRow("barcode-of-disabled") << "6920000000003" << int(T::One) << int(T::ByBarCode) << "P1"
                                         << "6920000000003";
    QTest::newRow("barcode-of-two") << "6930000000000" << int(T::Several) << int(T::ByBarCode) << "" << "6930000000000";
    QTest::newRow("initials-one") << "a4z" << int(T::One) << int(T::ByInitials) << "Z4" << "a4z";
    QTest::newRow("initials-several") << "BJB" << int(T::Several) << int(T::ByInitials) << "" << "bjb";
    QTest::newRow("initials-longer-one") << "bjba" << int(T::One) << int(T::ByInitials) << "BJB2" << "bjba";
    // 铅笔 is disabled: its initials find nothing.
    QTest::newRow("initials-of-disabled") << "qb" << int(T::Unknown) << int(T::ByCode) << "" << "qb";
    QTest::newRow("unknown") << "6999999999999" << int(T::Unknown) << int(T::ByCode) << "" << "6999999999999";
    QTest::newRow("unknown-han") << "笔记" << int(T::Unknown) << int(T::ByCode) << "" << "";
    QTest::newRow("empty") << "  " << int(T::Unknown) << int(T::ByCode) << "" << "";
}

void TestGoodsEntry::resolve()
{
    QFETCH(QString, typed);
    QFETCH(int, outcome);
    QFETCH(int, by);
    QFETCH(QString, code);
    QFETCH(QString, key);
    QString error;
    const TypedGoods r = ResolveTypedGoods(TestDb::db(), typed, &error);
    QVERIFY2(!r.failed, qPrintable(error));
    QCOMPARE(int(r.outcome), outcome);
    if (outcome != TypedGoods::Unknown)
        QCOMPARE(int(r.by), by);
    QCOMPARE(r.code, code);
    if (outcome != TypedGoods::Unknown)
        QCOMPARE(r.key, key);
}

void TestGoodsEntry::lineToAddTo_data()
{
    QTest::addColumn<QList<DocumentLine>>("lines");
    QTest::addColumn<int>("skip");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("price");
    QTest::addColumn<double>("rate");
    QTest::addColumn<int>("expected");
    const QList<DocumentLine> three = {lineOf("A", "5"), lineOf("B", "2"), lineOf("C", "1")};
    QTest::newRow("same-goods-adds") << three << -1 << "B" << "2" << 1.0 << 1;
    QTest::newRow("code-case-ignored") << QList<DocumentLine>{lineOf("b", "2")} << -1 << "B" << "2" << 1.0 << 0;
    QTest::newRow("not-on-document") << three << -1 << "D" << "1" << 1.0 << -1;
    // The blank line the code was typed into is no line to add to.
    QTest::newRow("typed-line-skipped") << QList<DocumentLine>{lineOf("B", "2")} << 0 << "B" << "2" << 1.0 << -1;
    QTest::newRow("repriced-line-new-line") << QList<DocumentLine>{lineOf("B", "1.5")} << -1 << "B" << "2" << 1.0 << -1;
    QTest::newRow("discounted-line-new-line") << QList<DocumentLine>{lineOf("B", "2", 0.9)} << -1 << "B" << "2" << 1.0 << -1;
    QTest::newRow("order-line-new-line") << QList<DocumentLine>{lineOf("B", "2", 1, "XDD202603090001")} << -1 << "B"
                                         << "2" << 1.0 << -1;
    QTest::newRow("first-of-two-matching") << QList<DocumentLine>{lineOf("B", "1"), lineOf("B", "2"), lineOf("B", "2")}
                                           << -1 << "B" << "2" << 1.0 << 1;
}

void TestGoodsEntry::lineToAddTo()
{
    QFETCH(QList<DocumentLine>, lines);
    QFETCH(int, skip);
    QFETCH(QString, code);
    QFETCH(QString, price);
    QFETCH(double, rate);
    QFETCH(int, expected);
    QCOMPARE(LineToAddTo(lines, skip, code, Money::fromString(price), rate), expected);
}

TARVO_DB_TEST_MAIN(TestGoodsEntry)
// A shop that does not scan has no barcodes at all. Once the engine has counted them (ANALYZE), a
// look-up through an index of the whole column is judged to find every goods, and the engine reads
// the table instead: on every text typed that is no code, and every keystroke in the picker's code box.
void TestGoodsEntry::barCodeLookUpReadsTheIndex()
{
    TestDb::exec(Sql("update t_goods set F_BarCode = ''"));
    {
        Transaction t(TestDb::db());
        for (int i = 0; i < 500; ++i)
            TestDb::exec(Sql("insert into t_goods(F_Code, F_Name, F_BarCode) values (?, ?, '')",
                             {QStringLiteral("NB%1").arg(i), QStringLiteral("无条码%1").arg(i)}));
        QVERIFY(t.commit());
    }
    TestDb::exec(Sql("analyze"));
    const QString plan = TestDb::planOf(GoodsByBarCodeQuery(QStringLiteral("6920000000002"), 2));
    QVERIFY2(plan.contains(QLatin1String("ix_goods_barcode")), qPrintable(plan));
    TestDb::exec(Sql("update t_goods set F_BarCode = ? where F_Code = ?", {QStringLiteral("6920000000002"), QStringLiteral("Z4")}));
    const TypedGoods r = ResolveTypedGoods(TestDb::db(), QStringLiteral("6920000000002"));
    QCOMPARE(int(r.by), int(TypedGoods::ByBarCode));
    QCOMPARE(r.code, QStringLiteral("Z4"));
}

#include "tst_goodsentry.moc"
