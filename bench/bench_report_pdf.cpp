// Renders a 10,000-row list to PDF through the report engine, against a baseline in the same run:
// the same rows painted as plain text lines with QPainter on a QPdfWriter, without the engine.
//   bench_report_pdf [rows] [runs]

#include "BenchSupport.h"
#include "Report.h"
#include "ReportLayouts.h"
#include "ReportPainter.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

// Row i takes goods i % 5, belongs to document i / 8, and takes that document's client (i / 8) %
// 4. For example, row 17 gets goods 2, code XSD2024100002 and client 2.
std::shared_ptr<MemoryDataSet> salesLines(int rows)
{
    static const char* goods[][4] = {{"010203", "英雄牌钢笔 100型", "金尖 0.5mm", "支"},
                                     {"010301", "晨光中性笔 K35", "0.5mm 黑色", "盒"},
                                     {"020115", "得力胶水 7302", "50ml", "瓶"},
                                     {"030007", "A4 复印纸 金旗舰", "70g 500张/包", "包"},
                                     {"040021", "订书机 0414", "12号", "台"}};
    static const char* clients[] = {"上海华联商厦有限公司", "杭州文华书店", "南京金陵办公用品批发部", "苏州星海实业有限公司"};
    auto ds = std::make_shared<MemoryDataSet>(QStringList{"F_Code", "F_client", "F_GoodCode", "F_GoodName", "F_Spec",
                                                          "F_Unit", "F_Amount", "F_Price", "F_TotalPrice"});
    ds->reserve(rows);
    for (int i = 0; i < rows; ++i) {
        const auto& g = goods[i % 5];
        // The quantity runs from 1 to 300. For example, i = 50 gives 350 % 300 = 50, so the amount
        // is 51.
        const double amount = 1 + (i * 7) % 300;
        // The price follows the goods index, so i = 3 gives 2.35 + 3 × 4.1 = 14.65. The total is
        // amount times price.
        const double price = 2.35 + (i % 5) * 4.1;
        ds->addRow({QStringLiteral("XSD2024%1").arg(100000 + i / 8), QString::fromUtf8(clients[(i / 8) % 4]),
                    QString::fromUtf8(g[0]), QString::fromUtf8(g[1]), QString::fromUtf8(g[2]), QString::fromUtf8(g[3]),
                    amount, price, amount * price});
    }
    return ds;
}

// Turns the column table into a TableReportDef, builds the template from it, and binds the dataset
// under the name QryTable.
Report listReport(const std::shared_ptr<MemoryDataSet>& data)
{
    TableReportDef def;
    def.title = QStringLiteral("销售出库明细");
    def.namedTexts = {{QStringLiteral("Memo34"), QStringLiteral("上海兴达文化用品有限公司")}};
    const struct { const char* f; const char* c; double w; const char* fmt; bool sum; } cols[] = {
        {"F_Code", "单据编号", 26, "", false}, {"F_client", "客户", 34, "", false}, {"F_GoodCode", "货品编号", 16, "", false},
        {"F_GoodName", "货品名称", 34, "", false}, {"F_Spec", "规格", 22, "", false}, {"F_Unit", "单位", 8, "", false},
        {"F_Amount", "数量", 14, "0.##", true}, {"F_Price", "单价", 16, "￥,0.00", false},
        {"F_TotalPrice", "金额", 20, "￥,0.00", true}};
    for (const auto& c : cols) {
        TableColumnDef col;
        col.field = QLatin1String(c.f);
        col.caption = QString::fromUtf8(c.c);
        col.width = c.w;
        col.format = QString::fromUtf8(c.fmt);
        col.sum = c.sum;
        // Only summed or formatted columns are right-aligned: the amount, the price and the total.
        if (c.sum || !col.format.isEmpty())
            col.alignment = Qt::AlignRight | Qt::AlignVCenter;
        def.columns << col;
    }
    Report r;
    r.setTemplate(BuildTableReport(def));
    r.bind(1, data, QStringLiteral("QryTable"));
    return r;
}

// The baseline: each row as one line of text, 48 lines to an A4 page, no engine.
int plainLines(const MemoryDataSet& data, const QString& path)
{
    // The writer uses 600 dpi and zero margins, so drawing coordinates start at the page edge.
    QPdfWriter w(path);
    w.setResolution(600);
    w.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QPainter p(&w);
    QFont f;
    f.setFamilies({QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
    f.setPointSizeF(9);
    f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::PreferNoShaping));
    p.setFont(f);
    // Converts millimetres to device units: 600 / 25.4 ≈ 23.6 units per mm.
    const double mm = 600 / 25.4;
    const int perPage = 48;
    int pages = 1;
    for (int r = 0; r < data.rowCount(); ++r) {
        // Every 48th row starts a new page, so row 48 opens page 2. With 10000 rows this gives 209
        // pages, since 48 × 208 = 9984.
        if (r > 0 && r % perPage == 0) {
            w.newPage();
            ++pages;
        }
        QStringList cells;
        for (int c = 0; c < data.columnNames().size(); ++c)
            cells << data.value(r, c).toString();
        // Line r % 48 sits at 20 + n × 5.5 mm. The last line, n = 47, lands at 278.5 mm, inside
        // the 297 mm A4 height.
        p.drawText(QPointF(10 * mm, (20 + (r % perPage) * 5.5) * mm), cells.join(QLatin1String("  ")));
    }
    // Ending the painter finishes the file before main reads its size.
    p.end();
    return pages;
}

} // namespace

int main(int argc, char* argv[])
{
    // The offscreen platform must be set before QGuiApplication is constructed, so the benchmark
    // runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // A missing, zero or non-numeric argument becomes 1 through atoi and std::max, so the loops
    // always run at least once; with no arguments the run covers 10000 rows three times.
    const int rows = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    // Both PDFs are written into this directory and overwritten on every run. The directory is
    // removed when main returns.
    QTemporaryDir dir;
    const auto data = salesLines(rows);
    Report report = listReport(data);

    // Wall time and the process's processor time: on a shared machine the second is the steadier.
    QList<double> layoutMs, engineMs, baseMs, engineCpu, baseCpu;
    int pages = 0, basePages = 0;
    qint64 engineBytes = 0, baseBytes = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer t;
        t.start();
        std::clock_t cpu = std::clock();
        // The timer started before prepare() is never reset, so the engine time includes the
        // layout time that is recorded first.
        const RenderedReport rendered = report.prepare();
        layoutMs << t.nsecsElapsed() / 1e6;
        const QString pdf = dir.filePath(QStringLiteral("engine.pdf"));
        QString error;
        if (!ExportReportPdf(rendered, pdf, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        engineMs << t.nsecsElapsed() / 1e6;
        // std::clock() gives the processor time of the whole process, in units of CLOCKS_PER_SEC,
        // converted here to milliseconds.
        engineCpu << double(std::clock() - cpu) * 1000 / CLOCKS_PER_SEC;
        // Pages and bytes are kept from the last run only. Times are collected for every run.
        pages = rendered.pageCount();
        engineBytes = QFileInfo(pdf).size();

        t.restart();
        cpu = std::clock();
        const QString plain = dir.filePath(QStringLiteral("plain.pdf"));
        basePages = plainLines(*data, plain);
        baseMs << t.nsecsElapsed() / 1e6;
        baseCpu << double(std::clock() - cpu) * 1000 / CLOCKS_PER_SEC;
        baseBytes = QFileInfo(plain).size();
    }
    // Each figure is a median over the runs. The printed ratios divide medians, not per-run
    // ratios.
    const double engine = Bench::median(engineMs), base = Bench::median(baseMs);
    std::printf("rows %d, runs %d (median)\n", rows, runs);
    std::printf("engine:   %8.1f ms wall, %8.1f ms cpu (layout %.1f ms wall)  %d pages  %lld bytes\n", engine,
                Bench::median(engineCpu), Bench::median(layoutMs), pages, engineBytes);
    std::printf("baseline: %8.1f ms wall, %8.1f ms cpu (plain text lines)     %d pages  %lld bytes\n", base,
                Bench::median(baseCpu), basePages, baseBytes);
    std::printf("ratio engine/baseline: %.2f wall, %.2f cpu\n", engine / base, Bench::median(engineCpu) / Bench::median(baseCpu));
    return 0;
}
