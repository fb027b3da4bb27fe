// Expressions of report texts: fields, sums, variables, functions and number formats, evaluated
// through the renderer over a small data set.

#include "AppState.h"
#include "ReportDataSet.h"
#include "ReportExpression.h"
#include "ReportRenderer.h"

#include <QtTest>

namespace {

// Three sales lines as a data set named QryTable. F_TotalPrice mixes the forms drivers deliver:
// a double (SQLite REAL), an exact numeric text (PostgreSQL), an integer.
std::shared_ptr<MemoryDataSet> salesLines()
{
    // F_client and F_flag are spelled with a lower-case letter on purpose. The field-name-any-case
    // row looks F_client up as f_CLIENT.
    auto ds = std::make_shared<MemoryDataSet>(QStringList{QStringLiteral("F_client"), QStringLiteral("F_GoodName"),
                                                          QStringLiteral("F_Amount"), QStringLiteral("F_Price"),
                                                          QStringLiteral("F_TotalPrice"), QStringLiteral("F_flag"),
                                                          QStringLiteral("F_MakeDate"), QStringLiteral("F_KPdate")});
    // This first row is the current row that title-band fields read. Its F_KPdate, the text
    // 1900-08-14, is what absent-date-prints-empty expects to print as nothing.
    ds->addRow({QStringLiteral("华联商厦"), QStringLiteral("钢笔"), 0.1, 12.5, 0.1, -2, QDate(2024, 3, 5), QStringLiteral("1900-08-14")});
    // F_TotalPrice arrives here as exact numeric text and F_MakeDate as text. Formatting and sums
    // must treat both like their typed forms in the other rows.
    ds->addRow({QStringLiteral("百货大楼"), QStringLiteral("墨水"), 0.2, 3.35, QStringLiteral("1234567.7000"), 2,
                QStringLiteral("2024-03-06"), QStringLiteral("2024-03-10")});
    // F_Price is null in this row. COUNT of F_Price gives 2, and MIN/MAX range only over 12.5 and
    // 3.35.
    ds->addRow({QStringLiteral("华联商厦"), QStringLiteral("信封"), 3, QVariant(), 2, -2, QStringLiteral("2024-03-07"), QVariant()});
    return ds;
}

// A report with one text object in the given band; returns its text on the first page.
QString evaluateIn(BandType bandType, const QString& text, const QString& format = QString(),
                   QStringList* warnings = nullptr)
{
    // Besides the tested band, the template gets a MasterData band with no objects. It only makes
    // the renderer walk the rows, so summary aggregates have something to add up.
    auto t = std::make_shared<ReportTemplate>();
    ReportBand data;
    data.type = BandType::MasterData;
    data.height = 5;
    ReportBand b;
    b.type = bandType;
    b.height = 5;
    ReportObject o;
    o.name = QStringLiteral("Memo1");
    o.text = text;
    o.format = format;
    b.objects << o;
    t->bands << b;
    // When the tested band is itself MasterData, a second data band is not added.
    if (bandType != BandType::MasterData)
        t->bands << data;
    // Needed because the tested band is appended before the data band, whatever its type.
    t->sortBands();
    auto ds = salesLines();
    // The sales lines go in as the first data set; there is no second one.
    const RenderedReport r = RenderReport(t, ds.get(), nullptr);
    if (warnings) *warnings = r.warnings;
    const QList<RenderedItem> items = r.itemsNamed(0, QStringLiteral("Memo1"));
    return items.isEmpty() ? QStringLiteral("<none>") : items.first().text;
}

} // namespace

class TestReportExpr : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void evaluate_data();
    void evaluate();
    void dataBandSeesEachRow();
    void unknownFieldPrintsNothingAndIsReported();
    void parseErrors_data();
    void parseErrors();
};

void TestReportExpr::initTestCase()
{
    // Fixes the clock so the DATE and TIME rows give 2024-03-15 and 09:30:05.
    setFixedNow(QDateTime(QDate(2024, 3, 15), QTime(9, 30, 5)));
    appState().TotalFormat = QStringLiteral("￥,0.00");
}

void TestReportExpr::evaluate_data()
{
    QTest::addColumn<int>("band");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    // Bands travel through the data table as int and are cast back to BandType in evaluate().
    const int title = int(BandType::ReportTitle);
    const int summary = int(BandType::ReportSummary);

    QTest::newRow("plain-text") << title << "销售出库单" << "" << "销售出库单";
    QTest::newRow("field-quoted-current-row") << title << "客户：[QryTable.\"F_client\"]。" << "" << "客户：华联商厦。";
    QTest::newRow("field-unquoted") << title << "[QryTable.F_GoodName]" << "" << "钢笔";
    QTest::newRow("field-without-data-set") << title << "[\"F_GoodName\"]/[F_GoodName]" << "" << "钢笔/钢笔";
    QTest::newRow("field-name-any-case") << title << "[qrytable.\"f_CLIENT\"]" << "" << "华联商厦";
    QTest::newRow("unknown-data-set-name-finds-field") << title << "[QryMain.\"F_client\"]" << "" << "华联商厦";
    QTest::newRow("date-value") << title << "[QryTable.\"F_MakeDate\"]" << "" << "2024-03-05";
    QTest::newRow("date-picture") << title << "[QryTable.\"F_MakeDate\"]" << "yyyy年MM月dd日" << "2024年03月05日";
    QTest::newRow("absent-date-prints-empty") << title << "开票：[QryTable.\"F_KPdate\"]" << "" << "开票：";
    QTest::newRow("money-format") << title << "[QryTable.\"F_Price\"]" << "￥,0.00" << "￥12.50";
    QTest::newRow("number-as-is") << title << "[QryTable.\"F_Price\"]" << "" << "12.5";
    // 0.1 + 0.2 + 3 must print as 3.3, with no binary rounding tail.
    QTest::newRow("sum-exact-over-binary-fractions") << summary << "[SUM([QryTable.\"F_Amount\"])]" << "" << "3.3";
    // 0.1 + 1234567.7000 + 2 = 1234569.8. With thousands separators and two decimals this gives
    // ￥1,234,569.80.
    QTest::newRow("sum-mixed-driver-forms") << summary << "[SUM([QryTable.\"F_TotalPrice\"])]" << "￥,0.00" << "￥1,234,569.80";
    QTest::newRow("count-rows") << summary << "[COUNT()]" << "" << "3";
    QTest::newRow("count-skips-null") << summary << "[COUNT([QryTable.\"F_Price\"])]" << "" << "2";
    QTest::newRow("min-max") << summary << "[MIN([QryTable.\"F_Price\"])]~[MAX([QryTable.\"F_Price\"])]" << "" << "3.35~12.5";
    // 3.3 / 3 = 1.1, shown as 1.10 by the 0.00 picture.
    QTest::newRow("avg") << summary << "[AVG([QryTable.\"F_Amount\"])]" << "0.00" << "1.10";
    // Only bracketed parts are evaluated. The operators outside brackets stay literal text around
    // the substituted field values.
    QTest::newRow("arithmetic") << title << "[QryTable.\"F_Amount\"] * [QryTable.\"F_Price\"] + 1" << "" << "0.1 * 12.5 + 1";
    // 0.1 * 12.5 + 1 = 2.25.
    QTest::newRow("arithmetic-in-brackets") << title << "[[QryTable.\"F_Amount\"] * [QryTable.\"F_Price\"] + 1]" << "0.00" << "2.25";
    // Multiplication and division bind first: 2 + 12 - 2 / 2 = 13.
    QTest::newRow("precedence") << title << "[2 + 3 * 4 - (1 + 1) / 2]" << "" << "13";
    QTest::newRow("division-by-zero-prints-nothing") << title << "<[1 / 0]>" << "" << "<>";
    QTest::newRow("text-join") << title << "[QryTable.\"F_client\" + '-' + QryTable.\"F_GoodName\"]" << "" << "华联商厦-钢笔";
    QTest::newRow("iif-kind-text") << title << "[IIF([QryTable.\"F_flag\"] = -2, '销售出货', '销售退货')]" << "" << "销售出货";
    // F_flag is -2 < 0 and F_Price 12.5 > 100 is false, as is 1 = 2. So not(false) is true and the
    // result is y.
    QTest::newRow("iif-and-or") << title << "[IIF(QryTable.F_flag < 0 and not (QryTable.F_Price > 100 or 1 = 2), 'y', 'n')]" << "" << "y";
    // Spells out the sum 3.3 of F_Amount.
    QTest::newRow("money-in-words") << summary << "[MONEYWORDS(SUM([QryTable.\"F_Amount\"]))]" << "" << "叁元叁角零分";
    QTest::newRow("formatfloat") << title << "[FORMATFLOAT('0.000', QryTable.F_Price)]" << "" << "12.500";
    QTest::newRow("trim-str") << title << "[TRIM('  a ') + STR(5)]" << "" << "a5";
    QTest::newRow("quoted-bracket-in-text") << title << "['a]b']" << "" << "a]b";
    QTest::newRow("date-variable") << title << "[DATE]" << "yyyy年M月d日" << "2024年3月15日";
    QTest::newRow("time-variable") << title << "[TIME]" << "" << "09:30:05";
    QTest::newRow("page-variables") << title << "第[PAGE#]页 共[TOTALPAGES]页" << "" << "第1页 共1页";
    // A bracket that does not parse as an expression is printed unchanged, brackets included.
    QTest::newRow("bracketed-word-stays-text") << title << "[北京]贸易公司" << "" << "[北京]贸易公司";
    QTest::newRow("broken-bracket-stays-text") << title << "A[B + ]C [" << "" << "A[B + ]C [";
    QTest::newRow("format-leaves-text-alone") << title << "[QryTable.\"F_client\"]" << "￥,0.00" << "华联商厦";
}

void TestReportExpr::evaluate()
{
    QFETCH(int, band);
    QFETCH(QString, text);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    QCOMPARE(evaluateIn(BandType(band), text, format), expected);
}

void TestReportExpr::dataBandSeesEachRow()
{
    auto t = std::make_shared<ReportTemplate>();
    ReportBand b;
    b.type = BandType::MasterData;
    b.height = 5;
    ReportObject o;
    o.name = QStringLiteral("Memo1");
    // LINE# numbers the data rows from 1. The 0.00 format changes only numeric values, so the good
    // names pass through, while the text 1234567.7000 and the integer 2 both get two decimals.
    o.text = QStringLiteral("[LINE#]. [QryTable.\"F_GoodName\"] [QryTable.\"F_TotalPrice\"]");
    o.format = QStringLiteral("0.00");
    b.objects << o;
    t->bands << b;
    auto ds = salesLines();
    const RenderedReport r = RenderReport(t, ds.get(), nullptr);
    QCOMPARE(r.texts(0), (QStringList{QStringLiteral("1. 钢笔 0.10"), QStringLiteral("2. 墨水 1234567.70"),
                                      QStringLiteral("3. 信封 2.00")}));
}

void TestReportExpr::unknownFieldPrintsNothingAndIsReported()
{
    QStringList warnings;
    // An unknown field is replaced by nothing rather than failing the render. The text around it
    // still prints.
    QCOMPARE(evaluateIn(BandType::ReportTitle, QStringLiteral("<[QryTable.\"F_Nothing\"]>"), QString(), &warnings),
             QStringLiteral("<>"));
    // One warning names the data set and the field as written in the text, without quotes.
    QCOMPARE(warnings, QStringList{QStringLiteral("找不到字段 QryTable.F_Nothing")});
}

void TestReportExpr::parseErrors_data()
{
    QTest::addColumn<QString>("text");
    // Each row is a bare expression, without the surrounding brackets, that ParseExpr must reject.
    QTest::newRow("open-paren") << "SUM(1";
    QTest::newRow("unknown-function") << "FOO(1)";
    QTest::newRow("wrong-arity") << "IIF(1, 2)";
    QTest::newRow("dangling-operator") << "1 +";
    QTest::newRow("open-quote") << "'abc";
    QTest::newRow("trailing") << "1 2";
    QTest::newRow("missing-field-after-dot") << "QryTable.";
}

void TestReportExpr::parseErrors()
{
    QFETCH(QString, text);
    QString error;
    // A failed parse gives a false result and a non-empty message.
    QVERIFY(!ParseExpr(text, &error));
    QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(TestReportExpr)
#include "tst_reportexpr.moc"
