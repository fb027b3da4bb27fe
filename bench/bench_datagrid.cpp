// Opening a large result in the data grid, on SQLite.
//
//   bench_datagrid [--rows N] [--runs R] [--shot FILE.png]
//
// Fills a fresh goods table with N rows (default 1,000,000) and times, median of R runs:
//   baseline  a bare QSqlQuery of the list statement reading its first block of rows;
//   open      the grid opening the same statement as a list does (read after its keys), first rows
//             painted; the record count and footer sum follow in the background;
//   repaint   one repaint of the open grid alone (what open adds to the bare read at the least);
//   totals    from open, until the count and sum are shown (the window stays responsive meanwhile);
//   scroll    the scroll bar dragged to the bottom step by step: each step reads one block after the
//             last key and paints; the slowest and the median step, and how many;
//   last      moving to the last row of an open grid whose count is shown (its last page read
//             backwards, the rows before it not read), painted;
//   last early the same right after opening: includes waiting for the count (what positions the rows);
//   back      from the last row, a page up (Page Up), painted: rows read before the last page;
//   sort      a title click re-sorting the open result, painted;
//   count+sum the server's record count and footer sum alone (what totals waits for);
//   report    the same statement computed once into a temporary table (a report window), first
//             rows painted;
//   bare all  a bare QSqlQuery reading every row into memory (what "last" cannot beat).
// Memory: the process's resident size before the grid opens and after it read every row. Figures are printed as milliseconds and as ratios against the baseline
// of the same run.
// --shot writes a picture of the opened grid (footer, disabled rows in red), and one at its last row.

#include "BenchSupport.h"
#include "AppStyle.h"
#include "DataDm.h"
#include "DataGrid.h"
#include "DatabaseSetup.h"
#include "Messages.h"

#include "MasterList.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QKeyEvent>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <numeric>
#include <cstdio>

namespace {

constexpr int kBlock = 256;

GridColumns listColumns()
{
    GridColumn code(QStringLiteral("F_Code"), QStringLiteral("货品编码"), 100);
    code.footerType = FooterType::Text;
    code.footerValue = QStringLiteral("合    计");
    GridColumn name(QStringLiteral("F_Name"), QStringLiteral("货品名称"), 150);
    GridColumn type(QStringLiteral("F_Type"), QStringLiteral("类型"), 110);
    GridColumn sizeCol(QStringLiteral("F_Spec"), QStringLiteral("规格"), 80);
    GridColumn unit(QStringLiteral("F_Unit"), QStringLiteral("计量单位"), 70);
    GridColumn price(QStringLiteral("F_EnterPrice"), QStringLiteral("销售单价"), 100);
    price.alignment = Qt::AlignRight | Qt::AlignVCenter;
    price.displayFormat = QStringLiteral("￥,0.00");
    GridColumn amount(QStringLiteral("F_begAmount"), QStringLiteral("期初总数量"), 100);
    amount.alignment = Qt::AlignRight | Qt::AlignVCenter;
    amount.displayFormat = QStringLiteral("0.##");
    amount.footerType = FooterType::Sum;
    GridColumn mem(QStringLiteral("F_Mem"), QStringLiteral("备注"), 120);
    return {code, name, type, sizeCol, unit, price, amount, mem};
}

void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ApplyAppStyle(app);
    int rows = 1000000, runs = 5;
    QString shot;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--rows") && i + 1 < args.size()) rows = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--runs") && i + 1 < args.size()) runs = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--shot") && i + 1 < args.size()) shot = args.at(++i);
    }
    ScriptedMessages messages;
    messages.echo = true;
    setMessageService(&messages);

    QTemporaryDir dir;
    ConnectionSettings s;
    s.engine = Engine::Sqlite;
    s.database = QStringLiteral("bench.db");
    QString error;
    if (!DatabaseSetup::install(s, dir.path(), true, &error)) {
        std::fprintf(stderr, "set-up failed: %s\n", qPrintable(error));
        return 1;
    }
    TdmData dm;
    dmData = &dm;
    if (!dm.connectTo(s, dir.path())) {
        std::fprintf(stderr, "connect failed: %s\n", qPrintable(dm.lastError()));
        return 1;
    }
    QElapsedTimer fill;
    fill.start();
    const bool filled = dm.db().exec(
        Sql("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < ?) "
            "INSERT INTO t_goods(F_Code, F_Name, F_Type, F_Spec, F_Unit, F_EnterPrice, F_begAmount, F_Mem, F_Flag) "
            "SELECT printf('G%07d', x), '商品' || x, '\\\\文具\\笔类', 'A' || (x % 50), '支', (x % 1000) * 0.25, "
            "x % 37, CASE WHEN x % 11 = 0 THEN '促销' ELSE '' END, CASE WHEN x % 7 = 0 THEN 1 ELSE 0 END FROM n",
            {rows}));
    if (!filled || !dm.db().exec(Sql("CREATE INDEX ix_bench_goods_code ON t_goods(F_Code)"))) {
        std::fprintf(stderr, "fill failed: %s\n", qPrintable(dm.db().lastError()));
        return 1;
    }
    std::printf("filled %d goods rows in %lld ms\n", rows, fill.elapsed());
    const Sql list("select * from t_goods where (1=1) order by F_Code, F_ID");
    const GridQueryOptions keyed{MasterListKeys};

    QList<double> baseline, open, repaint, totals, scrollMax, scrollMedian, last, lastEarly, back, sort, aggregate, report, bareAll;
    int scrollSteps = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer t;
        t.start();
        {
            QSqlQuery q;
            dm.db().query(list, q, true);
            int n = 0;
            while (n < kBlock && q.next()) {
                for (int f = 0; f < 14; ++f)
                    q.value(f);
                ++n;
            }
        }
        baseline << t.nsecsElapsed() / 1e6;

        DataGrid grid;
        grid.setColumns(listColumns());
        grid.setSortRule(DataGrid::SortRule::Report);
        grid.setRowColors([&grid](int row) -> DataGrid::RowColors {
            if (grid.gridModel()->value(row, QStringLiteral("F_Flag")).toInt() != 0)
                return {Qt::red, grid.palette().color(QPalette::Button)};
            return {};
        });
        grid.resize(900, 420);
        grid.show();
        settle();

        const QPair<double, double> before = Bench::residentMb();
        t.restart();
        grid.openQuery(list, keyed);
        grid.viewport()->repaint();
        open << t.nsecsElapsed() / 1e6;
        while (!grid.gridModel()->totalsKnown())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        grid.repaint();
        totals << t.nsecsElapsed() / 1e6;
        t.restart();
        grid.viewport()->repaint();
        repaint << t.nsecsElapsed() / 1e6;
        if (run == 0) {
            std::printf("open: %d rows read of %d; footer %s\n", grid.gridModel()->fetchedRows(), grid.recordCount(),
                        qPrintable(grid.footerText(6)));
            if (!shot.isEmpty()) {
                grid.grab().save(shot);
                // A narrow grid scrolled sideways, sorted by one title and marked on another.
                grid.resize(560, 300);
                grid.clickTitle(4);
                grid.clickTitle(6);
                settle();
                grid.horizontalScrollBar()->setValue(grid.horizontalScrollBar()->maximum());
                settle();
                QString second = shot;
                second.insert(second.lastIndexOf(QLatin1Char('.')), QStringLiteral("-scrolled"));
                grid.grab().save(second);
                grid.resize(900, 420);
                grid.openQuery(list, keyed);
                settle();
            }
        }

        // The scroll bar dragged to its end, again and again while rows follow.
        {
            QList<double> steps;
            QScrollBar* bar = grid.verticalScrollBar();
            while (true) {
                const int before = grid.gridModel()->rowCount();
                t.restart();
                bar->setValue(bar->maximum());
                QApplication::processEvents();
                grid.viewport()->repaint();
                steps << t.nsecsElapsed() / 1e6;
                if (grid.gridModel()->rowCount() == before && !grid.gridModel()->canFetchMore())
                    break;
            }
            scrollSteps = int(steps.size());
            if (run == 0) {
                // The slowest steps and where they came: a machine's load shows as scattered spikes,
                // the grid's own cost as steps that grow with depth.
                QList<int> order(steps.size());
                std::iota(order.begin(), order.end(), 0);
                std::sort(order.begin(), order.end(), [&](int a, int b) { return steps.at(a) > steps.at(b); });
                std::printf("slowest scroll steps:");
                for (int i = 0; i < qMin(5, int(order.size())); ++i)
                    std::printf(" #%d %.1f ms", order.at(i), steps.at(order.at(i)));
                std::printf("\n");
            }
            scrollMedian << Bench::median(steps);
            scrollMax << *std::max_element(steps.cbegin(), steps.cend());
        }
        if (run == 0) {
            const QPair<double, double> after = Bench::residentMb();
            std::printf("scroll: %d rows read in %d steps; memory: %.0f MB resident before, %.0f MB after reading "
                        "every row (peak %.0f MB)\n",
                        grid.gridModel()->rowCount(), scrollSteps, before.first, after.first, after.second);
        }

        grid.openQuery(list, keyed);
        settle();
        t.restart();
        grid.moveToLast();
        settle();
        lastEarly << t.nsecsElapsed() / 1e6;

        grid.openQuery(list, keyed);
        while (!grid.gridModel()->totalsKnown())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        settle();
        t.restart();
        grid.moveToLast();
        settle();
        last << t.nsecsElapsed() / 1e6;
        if (run == 0 && !shot.isEmpty()) {
            QString atLast = shot;
            atLast.insert(atLast.lastIndexOf(QLatin1Char('.')), QStringLiteral("-last"));
            grid.grab().save(atLast);
        }
        if (run == 0)
            std::printf("last: row %d, %s, rows before it %s; peak resident %.0f MB\n", grid.currentRow() + 1,
                        qPrintable(grid.currentValue(QStringLiteral("F_Code")).toString()),
                        grid.gridModel()->hasUnreadRows() ? "not read" : "read", Bench::residentMb().second);
        {
            QList<double> ups;
            for (int i = 0; i < 20; ++i) {
                t.restart();
                QKeyEvent up(QEvent::KeyPress, Qt::Key_PageUp, Qt::NoModifier);
                QApplication::sendEvent(&grid, &up);
                settle();
                ups << t.nsecsElapsed() / 1e6;
            }
            back << Bench::median(ups);
            if (run == 0)
                std::printf("back: 20 pages up to row %d, %s\n", grid.currentRow() + 1,
                            qPrintable(grid.currentValue(QStringLiteral("F_Code")).toString()));
        }

        grid.openQuery(list, keyed);
        settle();
        t.restart();
        grid.clickTitle(1);
        settle();
        sort << t.nsecsElapsed() / 1e6;
        if (run == 0)
            std::printf("sort: first row %s (%d rows read)\n",
                        qPrintable(grid.gridModel()->value(0, QStringLiteral("F_Name")).toString()),
                        grid.gridModel()->fetchedRows());

        {
            DataGrid reportGrid;
            reportGrid.setColumns(listColumns());
            reportGrid.resize(900, 420);
            reportGrid.show();
            settle();
            t.restart();
            reportGrid.openQuery(list, GridQueryOptions{{}, true});
            reportGrid.viewport()->repaint();
            report << t.nsecsElapsed() / 1e6;
            if (run == 0)
                std::printf("report: %d rows, footer %s\n", reportGrid.recordCount(), qPrintable(reportGrid.footerText(6)));
        }

        t.restart();
        {
            QSqlQuery q;
            dm.db().query(list, q, true);
            QList<QVariant> kept;
            while (q.next())
                for (int f = 0; f < 14; ++f)
                    kept.append(q.value(f));
        }
        bareAll << t.nsecsElapsed() / 1e6;

        t.restart();
        dm.db().scalar(Sql(QStringLiteral("select count(*), sum(F_begAmount) from (")
                           + GridStatement::withoutFinalOrderBy(list.text()) + QStringLiteral(") as t")));
        aggregate << t.nsecsElapsed() / 1e6;
    }
    const double b = Bench::median(baseline);
    std::printf("\n%-10s %12s %10s\n", "step", "median ms", "x base");
    auto line = [b](const char* name, double ms) { std::printf("%-10s %12.2f %10.1f\n", name, ms, b > 0 ? ms / b : 0); };
    line("baseline", b);
    line("open", Bench::median(open));
    line("repaint", Bench::median(repaint));
    line("totals", Bench::median(totals));
    line("scroll max", Bench::median(scrollMax));
    line("scroll med", Bench::median(scrollMedian));
    line("last", Bench::median(last));
    line("last early", Bench::median(lastEarly));
    line("page up", Bench::median(back));
    line("sort", Bench::median(sort));
    line("count+sum", Bench::median(aggregate));
    line("report", Bench::median(report));
    line("bare all", Bench::median(bareAll));
    std::printf("open against the bare read plus one repaint: %.2f x\n",
                Bench::median(open) / (b + Bench::median(repaint)));
    dmData = nullptr;
    setMessageService(nullptr);
    return 0;
}
