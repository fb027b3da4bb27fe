#include "GridFieldMap.h"

#include <QtTest>

Q_DECLARE_METATYPE(GridValueType)

// Which field a column shows and as what type, without a model: lookups ignore case, a type declared
// once stays with its field, and a column's own type comes before one declared earlier.
class TestGridFieldMap : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void types_data();
    void types();
    void lookupIgnoresCase();
    void setColumnTellsWhenToRebuild();
};

namespace {

GridColumn column(const QString& field, GridValueType type = GridValueType::Auto,
                  FooterType footer = FooterType::None)
{
    GridColumn c(field, field);
    c.valueType = type;
    c.footerType = footer;
    return c;
}

} // namespace

void TestGridFieldMap::types_data()
{
    QTest::addColumn<GridColumns>("before"); // a column set shown earlier (types declared there)
    QTest::addColumn<GridColumns>("now");
    QTest::addColumn<GridValueType>("columnType"); // of the first column of `now`
    QTest::addColumn<GridValueType>("fieldType");  // of source field F_Price

    const GridColumns none;
    QTest::newRow("undeclared") << none << GridColumns{column("F_Price")} << GridValueType::Auto
                                << GridValueType::Auto;
    QTest::newRow("declared by the column")
        << none << GridColumns{column("F_Price", GridValueType::Money)} << GridValueType::Money << GridValueType::Money;
    QTest::newRow("kept from an earlier column set, other case")
        << GridColumns{column("f_price", GridValueType::Money)} << GridColumns{column("F_Price")}
        << GridValueType::Money << GridValueType::Money;
    QTest::newRow("the column's own type first")
        << GridColumns{column("F_Price", GridValueType::Money)} << GridColumns{column("F_Price", GridValueType::Quantity)}
        << GridValueType::Quantity << GridValueType::Quantity;
    QTest::newRow("not shown now: the declared type")
        << GridColumns{column("F_Price", GridValueType::Money)} << GridColumns{column("F_Name")}
        << GridValueType::Auto << GridValueType::Money;
    QTest::newRow("a later column of the field declares it")
        << none << GridColumns{column("F_Price"), column("F_PRICE", GridValueType::Integer)} << GridValueType::Integer
        << GridValueType::Integer;
}

void TestGridFieldMap::types()
{
    QFETCH(GridColumns, before);
    QFETCH(GridColumns, now);
    QFETCH(GridValueType, columnType);
    QFETCH(GridValueType, fieldType);

    GridFieldMap map;
    map.setFields({"F_Name", "F_Price"});
    if (!before.isEmpty())
        map.setColumns(before);
    map.setColumns(now);
    QCOMPARE(map.valueType(0), columnType);
    QCOMPARE(map.fieldType(1), fieldType);
    QCOMPARE(map.valueType(-1), GridValueType::Auto);
    QCOMPARE(map.fieldType(7), GridValueType::Auto);
}

void TestGridFieldMap::lookupIgnoresCase()
{
    GridFieldMap map;
    map.setColumns({column("f_code"), column("F_Missing"), column("F_Amount", GridValueType::Money, FooterType::Sum)});
    QCOMPARE(map.fieldOfColumn(0), -1); // no source yet
    map.setFields({"F_Amount", "F_CODE"});
    QCOMPARE(map.fieldIndex("f_amount"), 0);
    QCOMPARE(map.fieldIndex("F_Other"), -1);
    QCOMPARE(map.columnOfField("F_Code"), 0);
    QCOMPARE(map.fieldOfColumn(0), 1);
    QCOMPARE(map.fieldOfColumn(1), -1); // a field the source does not have
    QCOMPARE(map.fieldOfColumn(3), -1);
    QList<int> columns, fields;
    map.sumColumns(&columns, &fields);
    QCOMPARE(columns, QList<int>{2});
    QCOMPARE(fields, QList<int>{0});
    // Rows made for the columns: their fields, then the others given, each once.
    QCOMPARE(map.columnFields({"F_AMOUNT", "F_Note"}), (QStringList{"f_code", "F_Missing", "F_Amount", "F_Note"}));
}

void TestGridFieldMap::setColumnTellsWhenToRebuild()
{
    GridFieldMap map;
    map.setFields({"F_Code", "F_Name"});
    map.setColumns({column("F_Code")});
    GridColumn c = column("F_CODE");
    c.width = 200;
    QVERIFY(!map.setColumn(0, c)); // same field in another case, same footer
    QCOMPARE(map.column(0).width, 200);
    c.footerType = FooterType::Sum;
    QVERIFY(map.setColumn(0, c));
    QVERIFY(map.setColumn(0, column("F_Name", GridValueType::Text)));
    QCOMPARE(map.fieldOfColumn(0), 1);
    // The type declared by the replaced column stays with its field.
    map.setColumns({column("F_Code"), column("F_Name")});
    QCOMPARE(map.valueType(1), GridValueType::Text);
}

QTEST_GUILESS_MAIN(TestGridFieldMap)
#include "tst_gridfieldmap.moc"
