#pragma once

#include "ChildWindow.h"
#include "DataGrid.h"
#include "ReportPresentation.h"

#include <QHash>
#include <memory>

class GridPager;
class QLabel;
class QStatusBar;
class QToolBar;
class QTabWidget;
class QToolButton;
class ReportChartPage;
class ReportFilterPanel;

namespace ReportWindowText {
inline const QString Querying = QStringLiteral("正在查询，请稍候…");
} // namespace ReportWindowText

// The report window: every report of the catalogue is this window configured by its ReportDef —
// the filter panel from its filters, the grid from its columns (or the stored layout under its
// layout key), its formats, footers, row colours, modes, toggles, chart page, sorting and
// drill-down, printing and designing through its template. Its objectName is the given class name
// without the leading T ("FrmXiaoshouDdTotalTj"), by which ShowChildForm finds the open one.
//
// The query runs once into a table of the connection's own (the grid's materialized result), which
// the grid then pages, counts, sums and sorts: a result of a million lines is never held whole.
class TReportWindow : public ChildWindow
{
    Q_OBJECT
public:
    explicit TReportWindow(const ReportDef& def, QWidget* parent = nullptr);
    ~TReportWindow() override;

    // The objectName of a report's window.
    static QString windowName(const ReportDef& def);

    const ReportDef& def() const { return *m_def; }
    ReportFilterPanel* filterPanel() const { return m_panel; }
    // What the filter panel says now.
    ReportFilter currentFilter() const;

    // The query command: the required filter, then the report into the grid and the record count.
    // False when nothing was shown (a message said why).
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
    bool handleKey(QKeyEvent* event, QWidget* target) override;

private:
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
    bool m_shown = false;
};
