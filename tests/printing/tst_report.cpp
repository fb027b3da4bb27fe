// The report API as windows use it: template lookup, named texts, data sets, the default layout,
// the shipped templates, the grid printer's layout, PDF output and tarvo-cli print.

#include "AppState.h"
#include "GridReport.h"
#include "MoneyInWords.h"
#include "Report.h"
#include "ReportPainter.h"

#include <QProcess>
#include <QStringEncoder>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Wraps the rows, in the order given, into a shared MemoryDataSet with the given column names, so
// a test can bind it to a band number as a window would.
std::shared_ptr<MemoryDataSet> rowsOf(const QStringList& columns, const QList<QVariantList>& rows)
{
    auto ds = std::make_shared<MemoryDataSet>(columns);
    for (const QVariantList& r : rows)
        ds->addRow(r);
    return ds;
}

// Creates or overwrites the file. A failed open is reported through QVERIFY2 with the path as the
// message, which returns from this helper and marks the running test as failed.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(content);
}

// The text layer of a PDF, through pdftotext (poppler-utils).
QString pdfText(const QString& pdf)
{
    // The -layout option keeps text that sits on one line together. The "-" argument sends the
    // text to standard output instead of a file.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // Waits up to 30 seconds. On a timeout, a start failure or a non-zero exit, the marker string
    // is returned instead. It contains none of the expected texts, so the caller's check fails and
    // prints the reason.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed: %1>").arg(p.errorString());
    // The output is read as UTF-8 so the Chinese texts compare equal to the QString literals.
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Columns of the tables and queries the windows bind.
const QStringList depotM = {"F_ID", "F_Code", "F_Flag", "F_OperFlag", "F_MakeDate", "F_date", "F_Maker", "F_Auditer",
                            "F_AudDate", "F_CheckFlag", "F_Client", "F_Depot", "F_EmpName", "F_OldCode", "F_Mem",
                            "F_TotalPrice", "F_KPflag", "F_KPdate", "F_KPtype", "F_KPcode"};
const QStringList depotD = {"F_ID", "F_Code", "F_GoodCode", "F_GoodName", "F_Type", "F_Spec", "F_Unit", "F_Amount",
                            "F_Price", "F_Rate", "F_TotalPrice", "F_Mem", "F_JHcode", "F_OldCode"};
// The order document columns. The header adds F_JHdate and lacks the four F_KP* columns of depotM.
// The detail lacks F_JHcode and F_OldCode.
const QStringList ddDepotM = {"F_ID", "F_Code", "F_Flag", "F_OperFlag", "F_MakeDate", "F_date", "F_JHdate", "F_Maker",
                              "F_Auditer", "F_AudDate", "F_CheckFlag", "F_Client", "F_Depot", "F_EmpName", "F_OldCode",
                              "F_Mem", "F_TotalPrice"};
const QStringList ddDepotD = {"F_ID", "F_Code", "F_GoodCode", "F_GoodName", "F_Type", "F_Spec", "F_Unit", "F_Amount",
                              "F_Price", "F_Rate", "F_TotalPrice", "F_Mem"};
// Header and detail columns of the receipt document, bound as sets 1 and 2 for frXiaoshouSkDept.
const QStringList cashPayM = {"F_ID", "F_Code", "F_Flag", "F_OperFlag", "F_MakeDate", "F_date", "F_Maker", "F_Auditer",
                              "F_CheckFlag", "F_Client", "F_Account", "F_OutAccount", "F_PayMode", "F_PayType",
                              "F_EmpName", "F_OldCode", "F_Mem", "F_TotalPrice"};
const QStringList cashPayD = {"F_ID", "F_Code", "F_CGDCode", "F_TotalPrice", "F_Mem"};
// Object names that a document window fills with setText. shippedTemplates checks that each exists
// in the document templates, except Memo37 for the templates without prices.
const QStringList documentObjects = {"Memo34", "Memo37", "BSphone", "BSfax", "KHlinker", "KHphone", "KHfax",
                                     "KHaddress", "KHhandPhone"};

} // namespace

// QtTest runs the private slots in declaration order, initTestCase first. Each name_data slot
// supplies rows to the slot of the same name, which then runs once per row.
class TestReport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void namedObjectsAreSet();
    void templateLookupIgnoresCase_data();
    void templateLookupIgnoresCase();
    void missingTemplateFallsBackToDefaultLayout();
    void brokenTemplateIsReported();
    void shippedTemplates_data();
    void shippedTemplates();
    void csv_data();
    void csv();
    void gridLayoutFollowsTheGrid();
    void wideGridTurnsLandscapeAndFits();
    void chineseSalesOutPdf();
    void cliPrint_data();
    void cliPrint();

private:
    // One temporary folder serves the whole run, and most tests work in a subfolder of it: lookup,
    // missing, broken or cli. csv rewrites data.csv for every row. The folder is removed when the
    // test object is destroyed.
    QTemporaryDir m_dir;
};

void TestReport::initTestCase()
{
    // Every test writes under m_dir, so the run stops here if it could not be created.
    QVERIFY(m_dir.isValid());
    // These formats go into the shared application state. missingTemplateFallsBackToDefaultLayout
    // hands them to its report through appState().numberFormats(), which is why 12 and ￥58.50
    // appear among its expected texts.
    appState().QtyFormat = QStringLiteral("0.##");
    appState().PriceFormat = QStringLiteral("￥,0.00");
    appState().TotalFormat = QStringLiteral("￥,0.00");
}

void TestReport::namedObjectsAreSet()
{
    // A template built in memory: one report-title band whose three objects all hold the same
    // design text, so any object that setText reaches shows a different value.
    auto t = std::make_shared<ReportTemplate>();
    ReportBand title;
    title.type = BandType::ReportTitle;
    for (const char* name : {"Memo34", "Memo37", "Memo1"}) {
        ReportObject o;
        o.name = QLatin1String(name);
        o.text = QStringLiteral("设计文字");
        title.objects << o;
    }
    t->bands << title;
    Report r;
    r.setTemplate(t);
    r.setText(QStringLiteral("Memo34"), QStringLiteral("上海兴达文化用品有限公司"));
    r.setText(QStringLiteral("memo37"), QStringLiteral("壹佰元整")); // names in any case
    r.setText(QStringLiteral("KHlinker"), QStringLiteral("陈晓燕"));  // the template has none: ignored
    r.setText(QStringLiteral("Memo34"), QStringLiteral("兴达文化")); // set twice: the last wins
    // texts(0) lists the texts of the first page in template order. Memo34 shows the last value
    // set, Memo37 is matched despite the lower-case name, and Memo1 keeps its design text.
    const RenderedReport out = r.prepare();
    QCOMPARE(out.texts(0), (QStringList{QStringLiteral("兴达文化"), QStringLiteral("壹佰元整"), QStringLiteral("设计文字")}));
    // Setting a name the template lacks produces no warning either.
    QVERIFY(out.warnings.isEmpty());
    // The template keeps its own texts: a designer opened afterwards saves no window data.
    QCOMPARE(r.layout().object(QStringLiteral("Memo34"))->text, QStringLiteral("设计文字"));
}

void TestReport::templateLookupIgnoresCase_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("found");
    // Only the file name matters; it is matched without regard to case inside the given folder.
    // The folder part of the name, with backslashes or slashes, is not used.
    QTest::newRow("as-the-windows-write-it") << "\\Qr\\frXiaoshouOutDept.frf" << true;
    QTest::newRow("lower-case") << "frxiaoshououtdept.frf" << true;
    QTest::newRow("upper-case-with-slash") << "Qr/FRXIAOSHOUOUTDEPT.FRF" << true;
    QTest::newRow("other-folder-same-name") << "C:\\Program Files\\Tarvo\\Qr\\frXiaoshouOutDept.frf" << true;
    // A different file name fails even though it only adds one character.
    QTest::newRow("other-name") << "\\Qr\\frXiaoshouOutDept1.frf" << false;
    // outside.frf does exist, one level above Qr, yet a relative name must not reach it.
    QTest::newRow("no-way-out-of-the-folder") << "..\\outside.frf" << false;
    // An empty name finds nothing; templatePath is not checked for it below.
    QTest::newRow("empty") << "" << false;
}

void TestReport::templateLookupIgnoresCase()
{
    QFETCH(QString, name);
    QFETCH(bool, found);
    // mkpath also succeeds when the folder already exists, so each data row saves the same two
    // files again.
    const QString qr = m_dir.filePath(QStringLiteral("lookup/Qr"));
    QDir().mkpath(qr);
    ReportTemplate t;
    t.title = QStringLiteral("销售出库单");
    // The title makes the loaded file recognisable; the file is stored in mixed case.
    QVERIFY(t.save(qr + QStringLiteral("/frXiaoshouOutDept.frf"), nullptr));
    // The same template as XML, placed beside Qr as the target of the relative-path row.
    writeFile(m_dir.filePath(QStringLiteral("lookup/outside.frf")), t.toXml().toUtf8());

    Report r;
    // LoadFromFile returns whether a template was found and read, and hasTemplate must agree with
    // it.
    QCOMPARE(r.LoadFromFile(name, qr), found);
    QCOMPARE(r.hasTemplate(), found);
    if (found) {
        // On success the path names the file as stored on disk, whatever case the request used.
        QCOMPARE(QFileInfo(r.templatePath()).fileName(), QStringLiteral("frXiaoshouOutDept.frf"));
        QCOMPARE(r.layout().title, QStringLiteral("销售出库单"));
    } else if (!name.isEmpty()) {
        // On failure templatePath still points into the Qr folder, where the designer would save a
        // new template under the requested name.
        QCOMPARE(QFileInfo(r.templatePath()).absolutePath(), QFileInfo(qr).absoluteFilePath());
    }
}

void TestReport::missingTemplateFallsBackToDefaultLayout()
{
    const QString qr = m_dir.filePath(QStringLiteral("missing/Qr"));
    QDir().mkpath(qr);
    Report r;
    r.setNumberFormats(appState().numberFormats()); // as the window printing it hands them
    // The file does not exist, so LoadFromFile returns false. lastError stays empty: a missing
    // template is not an error, unlike the broken ones in the next test.
    QVERIFY(!r.LoadFromFile(QStringLiteral("\\Qr\\frNew.frf"), qr));
    QVERIFY(r.lastError().isEmpty());
    // The default layout is built from the bound data set; the field names serve as column
    // headings, as F_GoodName in the expected texts shows.
    r.bind(1, rowsOf({"F_GoodName", "F_Amount", "F_Price", "F_TotalPrice"},
                     {{QStringLiteral("钢笔"), 2, 12.5, 25}, {QStringLiteral("墨水"), 10, 3.35, 33.5}}),
           QStringLiteral("QryTable"));
    r.setText(QStringLiteral("MemCaption"), QStringLiteral("销售清单"));
    r.setText(QStringLiteral("Memo34"), QStringLiteral("兴达文化"));
    r.setText(QStringLiteral("Memo28"), QStringLiteral("统计日期：自 启用系统 至 记帐最后一天"));
    const QStringList texts = r.prepare().texts(0);
    // Worked numbers: the amounts 2 + 10 give 12 under the 0.## quantity format. The totals 25 +
    // 33.5 give ￥58.50 under the total format. The price 3.35 prints as ￥3.35, while the price sum
    // 12.5 + 3.35 = 15.85 must not appear.
    for (const QString& expected : {QStringLiteral("销售清单"), QStringLiteral("兴达文化"),
                                    QStringLiteral("统计日期：自 启用系统 至 记帐最后一天"), QStringLiteral("F_GoodName"),
                                    QStringLiteral("墨水"), QStringLiteral("￥3.35"), QStringLiteral("合计"),
                                    QStringLiteral("12"), QStringLiteral("￥58.50")})
        QVERIFY2(texts.contains(expected), qPrintable(expected + QStringLiteral(" missing from ") + texts.join(u'|')));
    QVERIFY(!texts.contains(QStringLiteral("￥15.85"))); // unit prices are not summed

    // The designer saves the default layout as the new file; printing then uses it.
    QString error;
    // saveTemplate writes the current layout, here the default one, to templatePath, which the
    // failed lookup set to Qr/frNew.frf.
    QVERIFY2(r.saveTemplate(&error), qPrintable(error));
    QVERIFY(QFileInfo::exists(qr + QStringLiteral("/frNew.frf")));
    Report again;
    // The saved file is reloaded by an upper-case name, with the same data set and every named
    // text copied from r. The first page must therefore match exactly.
    QVERIFY(again.LoadFromFile(QStringLiteral("FRNEW.FRF"), qr));
    again.bind(1, r.dataSet(1), QStringLiteral("QryTable"));
    for (const auto& t : r.texts())
        again.setText(t.first, t.second);
    QCOMPARE(again.prepare().texts(0), texts);
}

void TestReport::brokenTemplateIsReported()
{
    const QString qr = m_dir.filePath(QStringLiteral("broken"));
    QDir().mkpath(qr);
    // One file is well-formed but has a band type that is not recognised; the other is not XML at
    // all.
    writeFile(qr + QStringLiteral("/frBroken.frf"), "<report version=\"1\"><band type=\"Nothing\" height=\"5\"/></report>");
    writeFile(qr + QStringLiteral("/frNotXml.frf"), "\x01\x02 binary");
    for (const char* name : {"frBroken.frf", "frNotXml.frf"}) {
        Report r;
        QVERIFY(!r.LoadFromFile(QLatin1String(name), qr));
        // The error names the file, so the user can tell which template failed.
        QVERIFY2(r.lastError().contains(QLatin1String(name)), qPrintable(r.lastError()));
        QVERIFY(!r.hasTemplate());
        // Still printable, from the default layout; the designer would save over the broken file.
        r.bind(1, rowsOf({"F_Code"}, {{QStringLiteral("XSD001")}}));
        QVERIFY(r.prepare().texts(0).contains(QStringLiteral("XSD001")));
        // templatePath still names the broken file, so a save from the designer replaces it.
        QCOMPARE(QFileInfo(r.templatePath()).fileName(), QLatin1String(name));
    }
}

void TestReport::shippedTemplates_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("objects");
    QTest::addColumn<QStringList>("columns1");
    QTest::addColumn<QStringList>("columns2");

    // Column lists shared by several rows; each spelling is kept as the windows' queries give it.
    const QStringList goods = {"F_GoodCode", "F_GoodName", "F_Type", "F_Spec", "F_Unit", "F_Amount", "F_Price",
                               "F_TotalPrice"};
    const QStringList perParty = {"F_client", "F_goodcode", "F_goodName", "F_type", "F_spec", "F_unit", "F_amount",
                                  "F_price", "F_totalPrice"};
    const QStringList ledger = {"F_goodcode", "F_name", "F_type", "F_spec", "F_unit", "F_code", "F_itype",
                                "F_makeDate", "F_amount", "F_price", "F_totalPrice", "F_client"};
    const QStringList period = {"Memo34", "Memo28"};
    // outDocument is the full list. withoutPrices drops Memo37 for the two "2" templates.
    QStringList outDocument = documentObjects;
    QStringList withoutPrices = documentObjects;
    withoutPrices.removeAll(QStringLiteral("Memo37"));

    // Each row gives the template name, the objects a window sets and the columns of data set 1.
    // It also gives the columns of data set 2 for document templates with header and lines, and an
    // empty list otherwise.
    QTest::newRow("frCltMan") << "frCltMan.frf" << QStringList{"Memo34"}
                              << QStringList{"F_ID", "F_Code", "F_Name", "F_Type", "F_LinkMan", "F_Phone", "F_Address",
                                             "F_Postcode", "F_fax", "F_handPhone", "F_BegPrice", "F_Mem", "F_useFlag",
                                             "F_bank", "F_account", "F_ratecode", "F_homepage", "F_Email", "F_Enrol"}
                              << QStringList();
    // The out and in document templates share the stock-document columns and need every named
    // object.
    for (const char* n : {"frXiaoshouOutDept.frf", "frXiaoshouOutDept1.frf", "frXiaoshouInDept.frf", "frXiaoshouInDept1.frf"})
        QTest::newRow(n) << QString::fromLatin1(n) << outDocument << depotM << depotD;
    for (const char* n : {"frXiaoshouOutDept2.frf", "frXiaoshouInDept2.frf"})
        QTest::newRow(n) << QString::fromLatin1(n) << withoutPrices << depotM << depotD;
    QTest::newRow("frXiaoshouOutddDept") << "frXiaoshouOutddDept.frf" << documentObjects << ddDepotM << ddDepotD;
    QTest::newRow("frXiaoshouSkDept") << "frXiaoshouSkDept.frf" << QStringList{"Memo34", "Memo37"} << cashPayM << cashPayD;
    QTest::newRow("frXiaoshouOutTotal") << "frXiaoshouOutTotal.frf" << QStringList{"Memo34", "Memo28", "MemCaption"}
                                        << goods << QStringList();
    QTest::newRow("frXiaoshouOutTotal1") << "frXiaoshouOutTotal1.frf"
                                         << QStringList{"Memo34", "Memo28", "MemCaption", "Memo8", "Memo4"}
                                         << QStringList{"F_client", "F_TotalPrice"} << QStringList();
    QTest::newRow("frXiaoshouOutDetail") << "frXiaoshouOutDetail.frf" << period
                                         << QStringList{"F_ID", "F_Code", "F_GoodCode", "F_GoodName", "F_Type", "F_Spec",
                                                        "F_Unit", "F_Price", "F_rate", "F_Amount", "F_totalPrice",
                                                        "F_makeDate", "F_client", "F_Oldcode", "F_Mem"}
                                         << QStringList();
    QTest::newRow("frSuppletotalTj") << "frSuppletotalTj.frf" << period << perParty << QStringList();
    QTest::newRow("frEmptotalTj") << "frEmptotalTj.frf" << period << perParty << QStringList();
    QTest::newRow("frSuppleDetailTj") << "frSuppleDetailTj.frf" << period << ledger << QStringList();
    QTest::newRow("frEmpDetailTj") << "frEmpDetailTj.frf" << period << ledger << QStringList();
    QTest::newRow("frSkSuppletotal") << "frSkSuppletotal.frf" << period
                                     << QStringList{"f_Unit", "F_Begin", "F_Enter", "F_Out", "F_End"} << QStringList();
    QTest::newRow("frSkSuppleDetail") << "frSkSuppleDetail.frf" << QStringList{"Memo34", "Memo28", "Memo5"}
                                      << QStringList{"F_makedate", "F_goodcode", "F_beginPrice", "F_enterPrice",
                                                     "F_outPrice", "F_endPrice"}
                                      << QStringList();
    QTest::newRow("frDeptOutDdList") << "frDeptOutDdList.frf" << QStringList{"Memo34", "Memo7"}
                                     << QStringList{"F_checkFlag", "F_OldCode", "F_Code", "F_MakeDate", "F_client",
                                                    "F_depot", "F_date", "F_totalPrice", "F_flag"}
                                     << QStringList();
    QTest::newRow("frDeptOutList") << "frDeptOutList.frf" << QStringList{"Memo34", "MemoDate"}
                                   << QStringList{"F_checkFlag", "F_OLDcode", "F_code", "F_makeDate", "F_Client", "F_depot",
                                                  "F_date", "F_totalprice", "F_flag", "F_KPtype", "F_KPdate", "F_KPcode",
                                                  "F_KPflag"}
                                   << QStringList();
    QTest::newRow("frDeptSKList") << "frDeptSKList.frf" << QStringList{"Memo34", "Memo10"}
                                  << QStringList{"F_checkFlag", "F_code", "F_makeDate", "F_client", "F_account", "F_date",
                                                 "F_totalprice", "F_flag"}
                                  << QStringList();
    QTest::newRow("frXiaoshouDdtotal") << "frXiaoshouDdtotal.frf" << period
                                       << QStringList{"F_client", "F_OLDcode", "F_code", "F_name", "F_type", "F_spec",
                                                      "F_unit", "F_rate", "F_yinWG", "F_yiWG", "F_yiTH", "F_weiWG"}
                                       << QStringList();
    QTest::newRow("frXiaoshouDdDetail") << "frXiaoshouDdDetail.frf" << period
                                        << QStringList{"F_makedate", "F_JHdate", "F_oldcode", "F_client", "F_code", "F_name",
                                                       "F_type", "F_spec", "F_unit", "F_rate", "F_yinWG", "F_yiWg",
                                                       "F_yiTH", "F_weiWg"}
                                        << QStringList();
    QTest::newRow("frKPxiaoshouTotalTJ") << "frKPxiaoshouTotalTJ.frf" << period
                                         << QStringList{"F_depot", "F_goodcode", "F_goodname", "F_spec", "F_makeDate",
                                                        "F_beginPrice", "F_enter", "F_enterPrice", "F_out", "F_outPrice",
                                                        "F_end", "F_endPrice", "F_flag"}
                                         << QStringList();
    QTest::newRow("frKPxiaoshouDetailTJ") << "frKPxiaoshouDetailTJ.frf" << QStringList{"Memo34", "Memo19"}
                                          << QStringList{"F_ID", "F_Code", "F_GoodCode", "F_GoodName", "F_Type", "F_Spec",
                                                         "F_Unit", "F_Price", "F_Amount", "F_totalPrice", "F_makeDate",
                                                         "F_client", "F_Oldcode", "F_Mem", "F_depot", "m_flag", "F_JHcode",
                                                         "F_empName", "F_KPdate", "F_KPtype", "F_KPflag", "F_date",
                                                         "F_KPcode"}
                                          << QStringList();
    QTest::newRow("frXiaoshouPriceFx") << "frXiaoshouPriceFx.frf" << period
                                       << QStringList{"F_MakeDate", "F_TempDate", "F_Sale", "F_amount"} << QStringList();
    QTest::newRow("frXiaoshouGoodFx") << "frXiaoshouGoodFx.frf" << period << goods << QStringList();
}

void TestReport::shippedTemplates()
{
    QFETCH(QString, name);
    QFETCH(QStringList, objects);
    QFETCH(QStringList, columns1);
    QFETCH(QStringList, columns2);
    // Every template a window names is beside the executable and holds the objects the window sets.
    Report r;
    // The one-argument LoadFromFile uses the default folder. lastError is added to the message, so
    // a failed load says why.
    QVERIFY2(r.LoadFromFile(QStringLiteral("\\Qr\\") + name), qPrintable(name + u' ' + r.lastError()));
    // layout().object returns a pointer, which is null when the template has no object of that
    // name.
    for (const QString& o : objects)
        QVERIFY2(r.layout().object(o), qPrintable(o + QStringLiteral(" missing in ") + name));
    // Every field it refers to is a column of what the window binds.
    QVariantList row;
    // Every field holds an empty string, since only the column names matter here. The two master
    // rows must still fit on one page.
    for (int i = 0; i < columns1.size(); ++i)
        row << QVariant(QString());
    r.bind(1, rowsOf(columns1, {row, row}));
    if (!columns2.isEmpty()) {
        QVariantList line;
        for (int i = 0; i < columns2.size(); ++i)
            line << QVariant(QString());
        // Document templates get one detail line in set 2.
        r.bind(2, rowsOf(columns2, {line}));
    }
    const RenderedReport out = r.prepare();
    // No warning may be produced; all of them are joined into the failure message.
    QVERIFY2(out.warnings.isEmpty(), qPrintable(out.warnings.join(u'\n')));
    QCOMPARE(out.pageCount(), 1);
    // Nothing lies outside the page.
    const QSizeF page = out.pageSize();
    // Items are checked against the page size with 0.01 of slack for rounding; the top edge is not
    // checked.
    for (const RenderedItem& i : out.pages.first().items)
        QVERIFY2(i.rect.right() <= page.width() + 0.01 && i.rect.bottom() <= page.height() + 0.01 && i.rect.left() >= 0,
                 qPrintable(i.object->name));
}

void TestReport::csv_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<bool>("ok");
    // The leading bytes are the UTF-8 byte order mark, which must not end up in the first column
    // name.
    QTest::newRow("plain-utf8-with-bom")
        << QByteArray("\xEF\xBB\xBF" "F_Code,F_Name\nC1,华联\nC2,百货\n") << QStringList{"F_Code", "F_Name"}
        << QList<QStringList>{{"C1", "华联"}, {"C2", "百货"}} << true;
    // Quoted fields may hold commas, doubled quotes that read as one quote, and line breaks, kept
    // as CRLF inside the value. An empty last field reads as "".
    QTest::newRow("quotes-commas-line-breaks-crlf")
        << QByteArray("F_Name,F_Mem\r\n\"A,B\",\"说\"\"好\"\"的\"\r\n\"两\r\n行\",\r\n") << QStringList{"F_Name", "F_Mem"}
        << QList<QStringList>{{"A,B", "说\"好\"的"}, {"两\r\n行", ""}} << true;
    // A row with fewer fields than the header is padded with empty strings.
    QTest::newRow("short-row-padded") << QByteArray("a,b,c\n1\n") << QStringList{"a", "b", "c"}
                                      << QList<QStringList>{{"1", "", ""}} << true;
    QTest::newRow("last-line-without-break") << QByteArray("a\nx") << QStringList{"a"} << QList<QStringList>{{"x"}} << true;
    // An unclosed quote, a row with more fields than the header, and an empty file all fail with
    // an error message and no data set.
    QTest::newRow("quote-left-open") << QByteArray("a\n\"x\n") << QStringList() << QList<QStringList>() << false;
    QTest::newRow("too-many-fields") << QByteArray("a\n1,2\n") << QStringList() << QList<QStringList>() << false;
    QTest::newRow("empty-file") << QByteArray() << QStringList() << QList<QStringList>() << false;
}

void TestReport::csv()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, columns);
    QFETCH(QList<QStringList>, rows);
    QFETCH(bool, ok);
    const QString path = m_dir.filePath(QStringLiteral("data.csv"));
    writeFile(path, content);
    QString error;
    // DataSetFromCsv returns a null pointer on failure and fills error.
    auto ds = DataSetFromCsv(path, &error);
    QCOMPARE(bool(ds), ok);
    if (!ok) {
        QVERIFY(!error.isEmpty());
        return;
    }
    QCOMPARE(ds->columnNames(), columns);
    // rowCount returns int while QList::size is qsizetype, hence the cast for QCOMPARE.
    QCOMPARE(ds->rowCount(), int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < columns.size(); ++c)
            QCOMPARE(ds->value(r, c).toString(), rows.at(r).at(c));
}

void TestReport::gridLayoutFollowsTheGrid()
{
    // The model holds its columns in another order than the grid shows them, named by header data.
    QStandardItemModel model(2, 4);
    // The model's column order is F_Mem, F_TotalPrice, F_Code, F_Name, while the grid asks for
    // F_Code, F_Mem, F_TotalPrice. G001 printing first shows that fields are found through the
    // FieldNameRole header data, not by position.
    const QStringList fields = {"F_Mem", "F_TotalPrice", "F_Code", "F_Name"};
    for (int c = 0; c < fields.size(); ++c)
        model.setHeaderData(c, Qt::Horizontal, fields.at(c), ModelDataSet::FieldNameRole);
    const QList<QVariantList> rows = {{QStringLiteral("备注一"), 1234.5, QStringLiteral("G001"), QStringLiteral("钢笔")},
                                      {QString(), 0.25, QStringLiteral("G002"), QStringLiteral("墨水")}};
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < 4; ++c)
            model.setData(model.index(r, c), rows.at(r).at(c), Qt::EditRole);

    // F_Name is absent from the grid and F_Mem is hidden, so neither prints; only F_Code and
    // F_TotalPrice appear.
    GridColumns columns(3);
    columns[0].fieldName = QStringLiteral("F_Code");
    columns[0].caption = QStringLiteral("货品编号");
    columns[0].width = 80;
    columns[1].fieldName = QStringLiteral("F_Mem");
    columns[1].caption = QStringLiteral("备注");
    columns[1].visible = false;
    columns[2].fieldName = QStringLiteral("F_TotalPrice");
    columns[2].caption = QStringLiteral("金额");
    columns[2].width = 94;
    columns[2].alignment = Qt::AlignRight | Qt::AlignVCenter;
    columns[2].displayFormat = QStringLiteral("￥,0.00");

    Report report;
    // The title and the page-header text follow the model; nothing from the empty last text
    // appears in the expected list.
    SetupGridReport(report, columns, &model, QStringLiteral("商品资料列表"), QStringLiteral("页眉文字"), QString());
    const RenderedReport out = report.prepare();
    QCOMPARE(out.pageCount(), 1);
    // Expected order: title, page header, the two captions, the two rows of cells in grid order,
    // then the page footer. 1234.5 under "￥,0.00" prints as ￥1,234.50.
    QCOMPARE(out.texts(0), (QStringList{QStringLiteral("商品资料列表"), QStringLiteral("页眉文字"), QStringLiteral("货品编号"),
                                        QStringLiteral("金额"), QStringLiteral("G001"), QStringLiteral("￥1,234.50"),
                                        QStringLiteral("G002"), QStringLiteral("￥0.25"), QStringLiteral("第1页 共1页")}));
    // The captions take (80 + 2) + (94 + 2) = 178 px, about 47 mm, so the grid fits and A4
    // portrait, 210 by 297 mm, is kept.
    QVERIFY(!out.layout->page.landscape);
    QCOMPARE(out.layout->page.paperSize, QSizeF(210, 297));

    // Items are indexed by their position in the expected texts: 0 is the title, 1 the page
    // header, 3 the 金额 caption, 5 the ￥1,234.50 cell, and the last one the footer.
    const ReportObject* title = out.pages.first().items.at(0).object;
    QCOMPARE(title->fontFamily, QStringLiteral("宋体"));
    QCOMPARE(title->fontSize, 9.0); // 12 px
    QVERIFY(title->bold);
    const ReportObject* pageHeader = out.pages.first().items.at(1).object;
    QCOMPARE(pageHeader->fontFamily, QStringLiteral("Arial"));
    QCOMPARE(pageHeader->fontSize, 9.75); // 13 px
    QCOMPARE(pageHeader->alignment & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    const RenderedItem caption = out.pages.first().items.at(3);
    // Captions are white bold Arial on navy with a full frame. Cells use 宋体 and take the grid
    // column's right alignment.
    QCOMPARE(caption.object->fill, QColor(0, 0, 0x80));
    QCOMPARE(caption.object->textColor, QColor(Qt::white));
    QVERIFY(caption.object->bold);
    QCOMPARE(caption.object->fontFamily, QStringLiteral("Arial"));
    QCOMPARE(caption.object->frame, int(FrameAll));
    // Worked number: 96 px at 96 px per inch is one inch, 96 × 25.4 / 96 = 25.4 mm.
    QCOMPARE(caption.rect.width(), (94 + 2) * 25.4 / 96); // the grid's width plus 2 pixels
    const RenderedItem cell = out.pages.first().items.at(5);
    QCOMPARE(cell.object->fontFamily, QStringLiteral("宋体"));
    QCOMPARE(cell.object->frame, int(FrameAll));
    QCOMPARE(cell.object->alignment & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    const ReportObject* footer = out.pages.first().items.last().object;
    QCOMPARE(footer->fontFamily, QStringLiteral("宋体"));
    QCOMPARE(footer->alignment & Qt::AlignHorizontal_Mask, Qt::AlignRight);
}

void TestReport::wideGridTurnsLandscapeAndFits()
{
    // One model row with twelve columns, named only by header data in the default role, unlike the
    // FieldNameRole of the previous test.
    QStandardItemModel model(1, 12);
    GridColumns columns;
    for (int c = 0; c < 12; ++c) {
        GridColumn col;
        col.fieldName = QStringLiteral("F_%1").arg(c);
        col.caption = QStringLiteral("列%1").arg(c);
        col.width = 120; // 12 × 122 px ≈ 387 mm
        columns << col;
        model.setHeaderData(c, Qt::Horizontal, col.fieldName);
    }
    Report report;
    SetupGridReport(report, columns, &model, QStringLiteral("宽表"), QString(), QString());
    const RenderedReport out = report.prepare();
    // 12 × 122 px = 1464 px, about 387 mm, is wider than the 297 mm of landscape A4. Turning the
    // page alone is not enough, so every item must also end inside the right margin.
    QVERIFY(out.layout->page.landscape);
    double right = 0;
    for (const RenderedItem& i : out.pages.first().items)
        right = std::max(right, i.rect.right());
    QVERIFY2(right <= 297 - out.layout->page.marginRight + 0.01, qPrintable(QString::number(right)));
}

void TestReport::chineseSalesOutPdf()
{
    // Two headers are bound; the detail lines below belong to the second.
    auto headers = rowsOf({"F_Code", "F_MakeDate", "F_Client", "F_Depot", "F_EmpName", "F_OldCode", "F_Mem", "F_Maker",
                           "F_Auditer"},
                          {{QStringLiteral("XSD20240315001"), QStringLiteral("2024-03-15"), QStringLiteral("杭州文华书店"),
                            QStringLiteral("销售一部"), QStringLiteral("王建国"), QString(), QString(), QStringLiteral("张丽"), QString()},
                           {QStringLiteral("XSD20240315002"), QStringLiteral("2024-03-15"), QStringLiteral("上海华联商厦有限公司"),
                            QStringLiteral("销售二部"), QStringLiteral("王建国"), QStringLiteral("HT-2024-0087"),
                            QStringLiteral("货到付款"), QStringLiteral("张丽"), QStringLiteral("李明")}});
    headers->setCurrentRow(1); // the shown document
    // Line totals 200 × 2.35 = 470 and 80 × 27.8 = 2224 add up to 2694. That is the amount passed
    // to MoneyInWords and expected as 2,694.00 in the PDF.
    auto lines = rowsOf({"F_Code", "F_GoodCode", "F_GoodName", "F_Spec", "F_Unit", "F_Amount", "F_Price", "F_Rate",
                         "F_TotalPrice", "F_JHcode", "F_Mem"},
                        {{QStringLiteral("XSD20240315002"), QStringLiteral("020115"), QStringLiteral("得力胶水 7302"),
                          QStringLiteral("50ml"), QStringLiteral("瓶"), 200, 2.35, 1, 470, QString(), QString()},
                         {QStringLiteral("XSD20240315002"), QStringLiteral("030007"), QStringLiteral("A4 复印纸 金旗舰"),
                          QStringLiteral("70g"), QStringLiteral("包"), 80, 27.8, 1, 2224, QString(), QString()}});
    Report r;
    // The template is loaded from the default folder, as shippedTemplates does.
    QVERIFY(r.LoadFromFile(QStringLiteral("\\Qr\\frXiaoshouOutDept.frf")));
    // Header and lines are bound as sets 1 and 2 under the names QryMain and QryDetail.
    r.bind(1, headers, QStringLiteral("QryMain"));
    r.bind(2, lines, QStringLiteral("QryDetail"));
    r.setText(QStringLiteral("Memo34"), QStringLiteral("上海兴达文化用品有限公司"));
    const QString inWords = MoneyInWords(Money::fromString(QStringLiteral("2694")));
    r.setText(QStringLiteral("Memo37"), inWords);
    r.setText(QStringLiteral("KHlinker"), QStringLiteral("陈晓燕"));
    const QString pdf = m_dir.filePath(QStringLiteral("xsd.pdf"));
    QString error;
    // exportPdf fills error on failure; the PDF text is then read back through pdftotext.
    QVERIFY2(r.exportPdf(pdf, &error), qPrintable(error));
    const QString text = pdfText(pdf);
    for (const QString& expected :
         {QStringLiteral("上海华联商厦有限公司"), QStringLiteral("得力胶水 7302"), QStringLiteral("A4 复印纸 金旗舰"),
          inWords, QStringLiteral("上海兴达文化用品有限公司"), QStringLiteral("XSD20240315002"),
          QStringLiteral("陈晓燕"), QStringLiteral("金额"), QStringLiteral("2,694.00")})
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" not in:\n") + text));
    QVERIFY(!text.contains(QStringLiteral("杭州文华书店"))); // only the shown document prints
}

void TestReport::cliPrint_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("inPdf");
    QTest::addColumn<QString>("message");
    // Each row gives the arguments, with @ marking a file in the cli folder, the expected exit
    // code, a text the PDF must contain and a text standard error must contain. The rows use 0 for
    // success, 1 for input that cannot be loaded or read, and 2 for a wrong argument.
    QTest::newRow("document-two-data-sets")
        << QStringList{"--template", "FRXIAOSHOUOUTDEPT.frf", "--data", "@head.csv", "--data2", "@lines.csv", "--set",
                       "Memo34=上海兴达文化用品有限公司", "--set", "Memo37=贰佰叁拾伍元整"}
        << 0 << "贰佰叁拾伍元整" << "";
    QTest::newRow("template-by-path")
        << QStringList{"--template", "@own.frf", "--data", "@head.csv"} << 0 << "客户=上海华联商厦有限公司" << "";
    // With --default-layout, a missing template still prints from the default layout, and its file
    // name is still reported on standard error.
    QTest::newRow("missing-template-default-layout")
        << QStringList{"--template", "frNoSuch.frf", "--data", "@lines.csv", "--default-layout"} << 0 << "得力胶水" << "frNoSuch.frf";
    // Without that flag the same call exits with 1, and the message names --default-layout.
    QTest::newRow("missing-template-fails")
        << QStringList{"--template", "frNoSuch.frf", "--data", "@lines.csv"} << 1 << "" << "--default-layout";
    // The GB18030 file must be decoded, so that the product name reaches the PDF intact.
    QTest::newRow("gb18030-csv")
        << QStringList{"--template", "frNoSuch.frf", "--data", "@gbk.csv", "--default-layout"} << 0 << "晨光中性笔" << "";
    // UTF-16 and non-text input are refused with exit 1, and the message names the encoding or
    // says the file is binary.
    QTest::newRow("utf16-csv-refused")
        << QStringList{"--template", "frCltMan.frf", "--data", "@utf16.csv"} << 1 << "" << "UTF-16";
    QTest::newRow("binary-refused")
        << QStringList{"--template", "frCltMan.frf", "--data", "@binary.csv"} << 1 << "" << "二进制";
    QTest::newRow("missing-data-file") << QStringList{"--template", "frCltMan.frf", "--data", "@nothing.csv"} << 1 << ""
                                       << "nothing.csv";
    // --set without "=" and a missing --data are argument errors and exit with 2.
    QTest::newRow("bad-set") << QStringList{"--template", "frCltMan.frf", "--data", "@head.csv", "--set", "Memo34"} << 2
                             << "" << "--set";
    QTest::newRow("no-data") << QStringList{"--template", "frCltMan.frf"} << 2 << "" << "--data";
}

void TestReport::cliPrint()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, inPdf);
    QFETCH(QString, message);
    const QString dir = m_dir.filePath(QStringLiteral("cli"));
    QDir().mkpath(dir);
    // The input files are rewritten for every row: plain UTF-8 without a byte order mark, with LF
    // line ends.
    writeFile(dir + QStringLiteral("/head.csv"), "F_Code,F_Client,F_MakeDate\nXSD20240315002,上海华联商厦有限公司,2024-03-15\n");
    writeFile(dir + QStringLiteral("/lines.csv"), "F_GoodName,F_Amount,F_Price,F_TotalPrice\n得力胶水 7302,100,2.35,235\n");
    // As a Chinese Windows spreadsheet saves CSV: GB18030, CRLF.
    QStringEncoder gbk("GB18030");
    writeFile(dir + QStringLiteral("/gbk.csv"), gbk.encode(QStringLiteral("F_GoodName,F_Amount\r\n晨光中性笔,12\r\n")));
    QStringEncoder utf16(QStringEncoder::Utf16LE);
    // The FF FE byte order mark marks the file as UTF-16LE.
    writeFile(dir + QStringLiteral("/utf16.csv"), QByteArray("\xFF\xFE") + QByteArray(utf16.encode(QStringLiteral("F_GoodName\n笔\n"))));
    // The explicit length of 8 keeps the embedded zero bytes, which a plain C string would cut
    // off.
    writeFile(dir + QStringLiteral("/binary.csv"), QByteArray("PK\x03\x04\0\0\x14\0", 8));
    // A template with one master-data object mixing fixed text with the F_Client field of
    // QryTable. The template-by-path row expects 客户= followed by the client from head.csv, so
    // --data binds under that name.
    ReportTemplate own;
    ReportBand b;
    b.type = BandType::MasterData;
    ReportObject o;
    o.width = 100;
    o.text = QStringLiteral("客户=[QryTable.\"F_Client\"]");
    b.objects << o;
    own.bands << b;
    QVERIFY(own.save(dir + QStringLiteral("/own.frf"), nullptr));

    const QString pdf = dir + QStringLiteral("/out.pdf");
    // Removes any PDF left by an earlier row, so the existence check below reflects this run
    // alone.
    QFile::remove(pdf);
    QStringList full{QStringLiteral("print")};
    for (const QString& a : args)
        full << (a.startsWith(u'@') ? dir + u'/' + a.mid(1) : a);
    full << QStringLiteral("--pdf") << pdf;
    QProcess p;
    // The tool is looked up in the directory AppDir returns.
    p.setProgram(QDir(AppDir()).filePath(QStringLiteral("tarvo-cli")));
    p.setArguments(full);
    p.start();
    // Up to 60 seconds are allowed; on a start failure or timeout, errorString is shown.
    QVERIFY2(p.waitForFinished(60000), qPrintable(p.errorString()));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitCode(), exitCode);
    if (!message.isEmpty())
        QVERIFY2(err.contains(message), qPrintable(err));
    // A PDF must exist exactly when the tool exited with 0.
    QCOMPARE(QFileInfo::exists(pdf), exitCode == 0);
    if (exitCode == 0)
        QVERIFY2(pdfText(pdf).contains(inPdf), qPrintable(pdfText(pdf)));
}

QTEST_MAIN(TestReport)
#include "tst_report.moc"
