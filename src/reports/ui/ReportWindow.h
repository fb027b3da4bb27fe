#pragma once

#include "ChildWindow.h"
#include "DataGrid.h"
#include "ReportPresentation.h"

#include <QElapsedTimer>
#include <QHash>
#include <memory>

class GridPager;
class QTimer;
class QueryWorker;
class QLabel;
class QStatusBar;
class QToolBar;
class QTabWidget;
class QToolButton;
class ReportChartPage;
class ReportFilterPanel;

namespace ReportWindowText {
// While the query (or the count) runs, with the seconds it has run.
inline QString running(qint64 ms) { return QStringLiteral("查询中 %1 秒").arg(double(ms) / 1000.0, 0, 'f', 1); }
inline const QString CountCancelled = QStringLiteral("记录数/已取消");
} // namespace ReportWindowText

// The report window: every report of the catalogue is this window configured by its ReportDef —
// the filter panel from its filters, the grid from its columns (or the stored layout under its
// layout key), its formats, footers, row colours, modes, toggles, chart page, sorting and
// drill-down, printing and designing through its template. Its objectName is the given class name
// without the leading T ("FrmXiaoshouDdTotalTj"), by which ShowChildForm finds the open one.
//
// The query runs on a worker of the window's own (a thread with its own connection), in the way the
// report's shape says (ReportShape): the window stays usable while it runs, 取消 (or a new 查询, or
// closing the window) stops it, and the rows shown stay those of the earlier query until the new
// ones come. A result of a million lines is never held whole.
class TReportWindow : public ChildWindow
{
    Q_OBJECT
public:
    TReportWindow(const WindowContext& context, const ReportDef& def, QWidget* parent = nullptr);
    explicit TReportWindow(const ReportDef& def, QWidget* parent = nullptr);
    ~TReportWindow() override;

    // The objectName of a report's window.
    static QString windowName(const ReportDef& def);

    const ReportDef& def() const { return *m_def; }
    ReportFilterPanel* filterPanel() const { return m_panel; }
    // What the filter panel says now.
    ReportFilter currentFilter() const;

    // The query command: the required filter, then the report started on the worker; the rows and
    // the record count follow when they come. False when refused (a message said why).
    bool startQuery();
    // 取消: stops the query (or the count) running; the rows shown stay.
    void cancelQuery();
    bool isQuerying() const;
    // startQuery, then waits for the rows (tools, tests, benchmarks): true when they are shown.
    bool RunQuery();
    // Rows of the open result (0 before the first query).
    int recordCount() const;

    void moveFirst();
    void movePrior();
    void moveNext();
    void moveLast();
    // Print preview through the window's template; nothing happens without rows.
    void printReport();
    // The template in the designer.
    void designReport();
    // The grid into a workbook where the operator chooses (named by the caption and the day), then
    // opened with the desktop's program for it, or its place said when there is none.
    void exportGrid();
    // A double click on a row: the row's document in its editor, where the operator may open it.
    void drillDown(int row);

    // A value of a row of the result as the report's field kinds make it (see normalizeValue).
    QVariant rowValue(int row, const QString& field) const;

    QToolBar* ToolBar1;
    QToolButton* tbQuery;
    QToolButton* tbCancel;
    QToolButton* tbFirst;
    QToolButton* tbPrior;
    QToolButton* tbNext;
    QToolButton* tbLast;
    QToolButton* tbPrint;
    QToolButton* tbSet;
    QToolButton* tbExpert;
    QToolButton* tbExit;
    DataGrid* DBGridEh1;
    QStatusBar* StatusBar;
    QLabel* StatusPanels[4];
    // The analyses' pages: the grid and the chart (null in the other reports).
    QTabWidget* PageControl1 = nullptr;
    ReportChartPage* chartPage = nullptr;

protected:
    // The grid's columns for the current filter: the stored layout (else the designed columns),
    // shaped for the filter, with the display formats and footers of the report.
    void SetupGrid();
    // The output commands together: navigation, print, design, export.
    void EnableOutputButtons(bool on);

    void showEvent(QShowEvent* event) override;
    // Closing (退出, Esc, the close box) stops what the window's workers run.
    void closeEvent(QCloseEvent* event) override;
    bool handleKey(QKeyEvent* event, QWidget* target) override;

Q_SIGNALS:
    // A query started by startQuery ended: shown, failed (reported) or cancelled.
    void queryEnded(bool shown);

private:
    void queryFinished(bool ok, bool cancelled);
    void showProgress();
    // A choice of the panel changed: a mode reshapes the grid, a toggle filters the open result.
    void choiceChanged(FilterId id);
    // Shows the rows of the open result the toggle lets through, and their count.
    void applyToggle();
    void fillChart();

    std::unique_ptr<GridPager> m_pager;
    DataGrid::RowColors colorsOf(RowTone tone) const;
    void showCount();
    // Whether the operator sees the main-window action that guards a drill-down.
    bool holdsAction(const QString& action) const;

    const ReportDef* m_def;
    ReportFilterPanel* m_panel;
    ReportFilter m_queried;                  // the filter of the open result
    QHash<QString, FieldKind> m_kinds;       // lower-case field → kind, of the open result
    // The fields of the query running, filled on the worker when its statement is known.
    std::shared_ptr<QList<ReportField>> m_queryFields;
    bool m_shown = false;
    // The connection the report runs on, and a second one for the count and sums over shared tables.
    std::unique_ptr<QueryWorker> m_worker;
    std::unique_ptr<QueryWorker> m_totalsWorker;
    QTimer* m_progress = nullptr;            // the running time in the count panel
    QElapsedTimer m_running;
    QString m_shownCount;                    // the count panel before the query started
};
