// Pagination: bands onto pages, repeated headers and footers, master/detail, groups and sums.

#include "ReportDataSet.h"
#include "ReportRenderer.h"

#include <QtTest>

namespace {

// Every object is 5 mm tall. x and width default to 0 and 60.
ReportObject text(const QString& name, const QString& content, double x = 0, double w = 60)
{
    ReportObject o;
    o.name = name;
    o.text = content;
    o.x = x;
    o.width = w;
    o.height = 5;
    return o;
}

ReportBand band(BandType type, double height, QList<ReportObject> objects = {})
{
    ReportBand b;
    b.type = type;
    b.height = height;
    b.objects = objects;
    return b;
}

// F_No runs 1..n. Each row's F_TotalPrice is 1.25, so a sum over k rows is k * 1.25.
std::shared_ptr<MemoryDataSet> numberedRows(int n)
{
    auto ds = std::make_shared<MemoryDataSet>(QStringList{QStringLiteral("F_No"), QStringLiteral("F_TotalPrice")});
    for (int i = 1; i <= n; ++i)
        ds->addRow({i, 1.25});
    return ds;
}

// A4 portrait, margins 10 mm: title 10, page header 5, master header 6 (repeated), rows 5,
// page footer 8 with the page numbers.
std::shared_ptr<ReportTemplate> listTemplate()
{
    auto t = std::make_shared<ReportTemplate>();
    t->bands << band(BandType::ReportTitle, 10, {text(QStringLiteral("Title"), QStringLiteral("清单"))})
             << band(BandType::PageHeader, 5, {text(QStringLiteral("PageHead"), QStringLiteral("页眉"))})
             << band(BandType::MasterHeader, 6, {text(QStringLiteral("ColHead"), QStringLiteral("编号"))})
             << band(BandType::MasterData, 5, {text(QStringLiteral("Row"), QStringLiteral("[QryTable.\"F_No\"]"))})
             << band(BandType::PageFooter, 8,
                     {text(QStringLiteral("PageNo"), QStringLiteral("第[PAGE#]页 共[TOTALPAGES]页"))});
    // bands[2] is the master header. With repeatOnNewPage it is printed again under the page
    // header on each later page, which is why later pages lose only the title's 10 mm.
    t->bands[2].repeatOnNewPage = true;
    return t;
}

// Rows the first page of listTemplate() holds: the body runs from 10 + 10 + 5 + 6 mm down to the
// page footer at 297 - 10 - 8 mm.
constexpr int RowsOnFirstPage = int((297 - 10 - 8 - (10 + 10 + 5 + 6)) / 5);
// Later pages have no title: page header and repeated column header only.
constexpr int RowsOnLaterPages = int((297 - 10 - 8 - (10 + 5 + 6)) / 5);

// Collects, in the order itemsNamed returns them, the texts of every item with that name on one
// page.
QStringList namedTexts(const RenderedReport& r, int page, const QString& name)
{
    QStringList out;
    for (const RenderedItem& i : r.itemsNamed(page, name))
        out << i.text;
    return out;
}

} // namespace

class TestReportRender : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pagination_data();
    void pagination();
    void rowsArePlacedTopDownBelowTheHeaders();
    void masterDetailPrintsEachMastersLines();
    void groupsWithSums();
    void bandThatDoesNotFitMovesToNextPage();
    void bandTallerThanAPageDoesNotLoop();
    void documentHeaderShowsTheCurrentRow();
    void missingDataSetPrintsNoRows();
};

void TestReportRender::pagination_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pages");
    // With no rows the report still has one page, carrying the title, headers and footer.
    QTest::newRow("no-rows") << 0 << 1;
    QTest::newRow("one-row") << 1 << 1;
    QTest::newRow("exactly-one-page") << RowsOnFirstPage << 1;
    QTest::newRow("one-row-over") << RowsOnFirstPage + 1 << 2;
    // 250 rows take 49 on the first page (248 mm / 5, truncated), leaving 201. 51 fit on each
    // later page (258 mm / 5), so 201 rows need 4 more pages, 5 in all.
    QTest::newRow("many-pages") << 250 << 1 + (250 - RowsOnFirstPage + RowsOnLaterPages - 1) / RowsOnLaterPages;
}

void TestReportRender::pagination()
{
    QFETCH(int, rows);
    QFETCH(int, pages);
    auto ds = numberedRows(rows);
    const RenderedReport r = RenderReport(listTemplate(), ds.get(), nullptr);
    QCOMPARE(r.pageCount(), pages);

    QStringList printedRows;
    for (int p = 0; p < pages; ++p) {
        // Title on the first page only; page header, column header and footer on every page.
        QCOMPARE(namedTexts(r, p, QStringLiteral("Title")).size(), p == 0 ? 1 : 0);
        QCOMPARE(namedTexts(r, p, QStringLiteral("PageHead")), QStringList{QStringLiteral("页眉")});
        QCOMPARE(namedTexts(r, p, QStringLiteral("ColHead")), QStringList{QStringLiteral("编号")});
        // Every footer must show the final page count, including footers on pages printed before
        // the last page existed.
        QCOMPARE(namedTexts(r, p, QStringLiteral("PageNo")),
                 QStringList{QStringLiteral("第%1页 共%2页").arg(p + 1).arg(pages)});
        const QStringList onPage = namedTexts(r, p, QStringLiteral("Row"));
        // Each full page holds exactly its capacity, and the last page holds whatever rows remain.
        QCOMPARE(onPage.size(), p < pages - 1 ? (p == 0 ? RowsOnFirstPage : RowsOnLaterPages)
                                              : rows - int(printedRows.size()));
        printedRows << onPage;
    }
    // Every row once, in order.
    QStringList expected;
    for (int i = 1; i <= rows; ++i)
        expected << QString::number(i);
    QCOMPARE(printedRows, expected);
}

void TestReportRender::rowsArePlacedTopDownBelowTheHeaders()
{
    auto ds = numberedRows(RowsOnFirstPage + 2);
    const RenderedReport r = RenderReport(listTemplate(), ds.get(), nullptr);
    const QList<RenderedItem> first = r.itemsNamed(0, QStringLiteral("Row"));
    // The margin 10, title 10, page header 5 and column header 6 end at 31 mm. Each row then sits
    // 5 mm below the one before.
    QCOMPARE(first.first().rect.top(), 31.0); // below margin, title, page header and column header
    QCOMPARE(first.at(1).rect.top(), 36.0);
    // 297 - 10 - 8 = 279 mm, where the footer band starts.
    QVERIFY(first.last().rect.bottom() <= 297 - 10 - 8);
    QCOMPARE(r.itemsNamed(0, QStringLiteral("PageNo")).first().rect.top(), 297.0 - 10 - 8);
    // The next page starts under its page header and the repeated column header.
    QCOMPARE(r.itemsNamed(1, QStringLiteral("ColHead")).first().rect.top(), 15.0);
    QCOMPARE(r.itemsNamed(1, QStringLiteral("Row")).first().rect.top(), 21.0);
}

void TestReportRender::masterDetailPrintsEachMastersLines()
{
    // The third order has no lines. It checks that a master without details still prints its own
    // band.
    auto orders = std::make_shared<MemoryDataSet>(QStringList{QStringLiteral("F_Code"), QStringLiteral("F_Client")});
    orders->addRow({QStringLiteral("XSD001"), QStringLiteral("华联")});
    orders->addRow({QStringLiteral("XSD002"), QStringLiteral("百货")});
    orders->addRow({QStringLiteral("XSD003"), QStringLiteral("没有明细")});
    auto lines = std::make_shared<MemoryDataSet>(
        QStringList{QStringLiteral("F_Code"), QStringLiteral("F_GoodName"), QStringLiteral("F_TotalPrice")});
    // The lines are not sorted by F_Code. XSD001's lines printing first shows that detail rows are
    // picked by matching field values, not by their order in the data set.
    lines->addRow({QStringLiteral("XSD002"), QStringLiteral("墨水"), 5});
    lines->addRow({QStringLiteral("XSD001"), QStringLiteral("钢笔"), 10.5});
    lines->addRow({QStringLiteral("XSD001"), QStringLiteral("信封"), 0.25});

    auto t = std::make_shared<ReportTemplate>();
    // Indexes 1 and 2 name the first and second data sets passed to RenderReport.
    t->dataSetName[1] = QStringLiteral("QryMain");
    t->dataSetName[2] = QStringLiteral("QryDetail");
    // The master band prints a sum over its own detail lines before those lines are laid out: 10.5
    // + 0.25 = 10.75 for XSD001.
    t->bands << band(BandType::MasterData, 6,
                     {text(QStringLiteral("M"), QStringLiteral("[QryMain.\"F_Code\"] [QryMain.\"F_Client\"] 共[SUM([QryDetail.\"F_TotalPrice\"])]"))})
             << band(BandType::DetailHeader, 5, {text(QStringLiteral("DH"), QStringLiteral("货品"))})
             << band(BandType::DetailData, 5, {text(QStringLiteral("D"), QStringLiteral("[LINE#] [QryDetail.\"F_GoodName\"]"))})
             << band(BandType::DetailFooter, 5, {text(QStringLiteral("DF"), QStringLiteral("小计[SUM([QryDetail.\"F_TotalPrice\"])]"))})
             << band(BandType::ReportSummary, 5, {text(QStringLiteral("S"), QStringLiteral("总计[SUM([QryDetail.\"F_TotalPrice\"])]"))});
    // bands[2] is the DetailData band. The detail rows printed for a master are those whose F_Code
    // equals the master's F_Code.
    ReportBand& detail = t->bands[2];
    detail.masterField = QStringLiteral("F_Code");
    detail.detailField = QStringLiteral("F_Code");

    const RenderedReport r = RenderReport(t, orders.get(), lines.get());
    QCOMPARE(r.pageCount(), 1);
    // LINE# restarts at 1 for each master. XSD003 prints no detail header or footer, and its sum
    // is 0. The summary adds every detail line: 10.75 + 5 = 15.75.
    QCOMPARE(r.texts(0), (QStringList{QStringLiteral("XSD001 华联 共10.75"), QStringLiteral("货品"), QStringLiteral("1 钢笔"),
                                      QStringLiteral("2 信封"), QStringLiteral("小计10.75"), QStringLiteral("XSD002 百货 共5"),
                                      QStringLiteral("货品"), QStringLiteral("1 墨水"), QStringLiteral("小计5"),
                                      QStringLiteral("XSD003 没有明细 共0"), QStringLiteral("总计15.75")}));
}

void TestReportRender::groupsWithSums()
{
    auto ds = std::make_shared<MemoryDataSet>(QStringList{QStringLiteral("F_client"), QStringLiteral("F_GoodName"),
                                                          QStringLiteral("F_TotalPrice")});
    ds->addRow({QStringLiteral("华联"), QStringLiteral("钢笔"), 10});
    ds->addRow({QStringLiteral("华联"), QStringLiteral("墨水"), 2.5});
    ds->addRow({QStringLiteral("百货"), QStringLiteral("信封"), 1});
    auto t = std::make_shared<ReportTemplate>();
    ReportBand gh = band(BandType::GroupHeader, 5,
                         {text(QStringLiteral("GH"), QStringLiteral("客户：[QryTable.\"F_client\"]（[SUM([QryTable.\"F_TotalPrice\"])]）"))});
    // A new group starts each time this expression's value changes from one row to the next.
    gh.condition = QStringLiteral("QryTable.\"F_client\"");
    t->bands << gh << band(BandType::MasterData, 5, {text(QStringLiteral("D"), QStringLiteral("[QryTable.\"F_GoodName\"]"))})
             << band(BandType::GroupFooter, 5,
                     {text(QStringLiteral("GF"), QStringLiteral("[QryTable.\"F_client\"] [COUNT()]项 [SUM([QryTable.\"F_TotalPrice\"])]"))})
             << band(BandType::MasterFooter, 5, {text(QStringLiteral("MF"), QStringLiteral("合计[SUM([QryTable.\"F_TotalPrice\"])]"))});
    // Needed because the footer bands are appended in an order the renderer does not walk in.
    t->sortBands();
    const RenderedReport r = RenderReport(t, ds.get(), nullptr);
    // The group header already shows its group's total, 10 + 2.5 = 12.5. COUNT() and SUM in the
    // footer cover only that group's rows, while the master footer covers all three: 13.5.
    QCOMPARE(r.texts(0), (QStringList{QStringLiteral("客户：华联（12.5）"), QStringLiteral("钢笔"), QStringLiteral("墨水"),
                                      QStringLiteral("华联 2项 12.5"), QStringLiteral("客户：百货（1）"), QStringLiteral("信封"),
                                      QStringLiteral("百货 1项 1"), QStringLiteral("合计13.5")}));
}

void TestReportRender::bandThatDoesNotFitMovesToNextPage()
{
    auto t = listTemplate();
    t->bands << band(BandType::ReportSummary, 20, {text(QStringLiteral("Sum"), QStringLiteral("合计[SUM([QryTable.\"F_TotalPrice\"])]"))});
    t->sortBands();
    // The rows fill the first page but for 10 mm: too little for the 20 mm summary.
    auto ds = numberedRows(RowsOnFirstPage - 2);
    const RenderedReport r = RenderReport(t, ds.get(), nullptr);
    QCOMPARE(r.pageCount(), 2);
    QVERIFY(r.itemsNamed(0, QStringLiteral("Sum")).isEmpty());
    const QList<RenderedItem> sum = r.itemsNamed(1, QStringLiteral("Sum"));
    QCOMPARE(sum.size(), 1);
    // 47 * 1.25 = 58.75, printed by QString::number.
    QCOMPARE(sum.first().text, QStringLiteral("合计%1").arg(QString::number((RowsOnFirstPage - 2) * 1.25)));
    // 10 mm margin + 5 mm page header. The column header is not repeated after the data has ended.
    QCOMPARE(sum.first().rect.top(), 15.0); // under the next page's page header
    QCOMPARE(namedTexts(r, 1, QStringLiteral("ColHead")), QStringList()); // the table has ended
    QCOMPARE(namedTexts(r, 1, QStringLiteral("PageNo")), QStringList{QStringLiteral("第2页 共2页")});
}

void TestReportRender::bandTallerThanAPageDoesNotLoop()
{
    auto t = std::make_shared<ReportTemplate>();
    // 400 mm is more than the 277 mm between the margins. A band that cannot fit even on an empty
    // page must still be placed, one per page, rather than being moved forward without end.
    t->bands << band(BandType::MasterData, 400, {text(QStringLiteral("Row"), QStringLiteral("[QryTable.\"F_No\"]"))});
    auto ds = numberedRows(3);
    const RenderedReport r = RenderReport(t, ds.get(), nullptr);
    QCOMPARE(r.pageCount(), 3);
    for (int p = 0; p < 3; ++p)
        QCOMPARE(namedTexts(r, p, QStringLiteral("Row")), QStringList{QString::number(p + 1)});
}

void TestReportRender::documentHeaderShowsTheCurrentRow()
{
    // A document window binds the day's headers positioned on the shown document, and its lines.
    auto headers = std::make_shared<MemoryDataSet>(QStringList{QStringLiteral("F_Code"), QStringLiteral("F_Client")});
    headers->addRow({QStringLiteral("XSD001"), QStringLiteral("甲")});
    headers->addRow({QStringLiteral("XSD002"), QStringLiteral("乙")});
    // Row index 1 is the second header, XSD002. Title and footer fields print that row, not the
    // first.
    headers->setCurrentRow(1);
    auto lines = std::make_shared<MemoryDataSet>(QStringList{QStringLiteral("F_GoodName")});
    lines->addRow({QStringLiteral("钢笔")});
    auto t = std::make_shared<ReportTemplate>();
    t->dataSetName[1] = QStringLiteral("QryMain");
    t->dataSetName[2] = QStringLiteral("QryDetail");
    ReportBand rows = band(BandType::MasterData, 5, {text(QStringLiteral("L"), QStringLiteral("[QryDetail.\"F_GoodName\"]"))});
    // Makes the data band iterate the second data set (QryDetail) while the title and footer read
    // QryMain's current row.
    rows.dataSet = 2;
    t->bands << band(BandType::ReportTitle, 5, {text(QStringLiteral("H"), QStringLiteral("[QryMain.\"F_Code\"] [QryMain.\"F_Client\"]"))})
             << rows
             << band(BandType::PageFooter, 5, {text(QStringLiteral("F"), QStringLiteral("客户签收：[QryMain.\"F_Client\"]"))});
    const RenderedReport r = RenderReport(t, headers.get(), lines.get());
    QCOMPARE(r.texts(0), (QStringList{QStringLiteral("XSD002 乙"), QStringLiteral("钢笔"), QStringLiteral("客户签收：乙")}));
}

void TestReportRender::missingDataSetPrintsNoRows()
{
    // Without data sets the report still prints one page, carrying the title, headers and footer,
    // with no rows.
    const RenderedReport r = RenderReport(listTemplate(), nullptr, nullptr);
    QCOMPARE(r.pageCount(), 1);
    QVERIFY(r.itemsNamed(0, QStringLiteral("Row")).isEmpty());
    // The warning names data set 1, the one the master data band expects.
    QCOMPARE(r.warnings, QStringList{QStringLiteral("主项数据区没有绑定数据集 1")});
}

QTEST_GUILESS_MAIN(TestReportRender)
#include "tst_reportrender.moc"
