#pragma once

#include "GridColumn.h"
#include "GridModel.h"
#include "Sql.h"
#include "WindowContext.h"

#include <QColor>
#include <QTableView>
#include <functional>
#include <optional>

class QMenu;
class GridHeader;
class GridFooter;

// The data grid of every list, document and report window: a table view over one GridModel, with
// column titles that carry sort markers, a footer row under the body, row colouring, the stock
// pop-up menu for column choice and stored layouts, and an editable mode for document lines.
//
// Typical list window:
//
//   grid = new DataGrid(context(), this);                     // the window's database and messages
//   grid->setObjectName("DBGridEh1");
//   grid->setColumns({{"F_Code", "货品编码"}, …});            // the designed columns
//   LoadGridLayout(grid, "goodgl");                            // the stored layout, if any
//   grid->setFieldFormat("price", context().formats().total);  // cells and footers
//   grid->setRowColors([grid](int row) -> DataGrid::RowColors {
//       if (grid->gridModel()->value(row, "F_Flag").toInt() != 0)
//           return {Qt::red, grid->palette().color(QPalette::Button)};
//       return {};
//   });
//   grid->setSortRule(DataGrid::SortRule::List);
//   grid->enableLayoutMenu("goodgl");                         // N1 显示字段列表, N2 保存当前设置
//   grid->openQuery(sql, {.keys = {"F_Code", "F_ID"}});      // reports its own failure
//   connect(grid->gridModel(), &GridModel::totalsReady, …);   // count and sums follow the first rows
//   grid->recordCount();                                      // "记录数：" (all rows; waits for the count)
//
// A report window runs its query on a worker of its own: gridModel()->setQueryOn(worker, …) prepares
// and reads the result there (computed once into a table, or read by pages; see GridQueryOptions),
// and the grid shows it when it comes; setFilter filters that result without running the query again.
//
// Document lines: setRows(fields, rows) with the line values, setEditable(true), per-column
// read-only state, setCellButton for the picker column, enterPressed for the Enter rules, and
// gridModel()->appendRow/removeRows/setValue/allRows for 增行, 删行, line amounts and saving.
// Display handlers (a marker date shown blank): gridModel()->setTextHook(…).
//
// Column numbers in this API are model columns (the index in the column set given to setColumns)
// unless a name says "position", which is the place the operator sees (columns can be dragged).
class DataGrid : public QTableView
{
    Q_OBJECT
public:
    // What a click on a column title does.
    //  None:   nothing.
    //  List:   the list windows' cycle: a column without marker or sorted descending becomes
    //          ascending, an ascending one descending (first click ascending).
    //  Report: the report windows' cycle: none → descending, descending → ascending,
    //          ascending → descending (first click descending).
    // In both, only the clicked column sorts; the other columns keep their markers. Nothing happens
    // while no result is open.
    enum class SortRule { None, List, Report };

    // Colours of one row; an invalid colour keeps the default.
    struct RowColors
    {
        QColor text;
        QColor background;
    };
    using RowColorFn = std::function<RowColors(int row)>;

    // A grid that opens statements and stores layouts works on the database of its window's context
    // and shows its failures through the context's message service.
    explicit DataGrid(const WindowContext& context, QWidget* parent = nullptr);
    // A grid of rows held in memory only: it has no database (openQuery fails) and shows through the
    // process's message service.
    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    GridModel* gridModel() const { return m_model; }
    // The window context the grid was made with; null for a grid without one.
    const WindowContext* context() const { return m_context ? &*m_context : nullptr; }
    // Shows a message through the context's service (the process's without one).
    int showMess(const QString& text, int kind) const;

    // --- columns --------------------------------------------------------------------------------
    // Replaces the column set: captions, title alignment, widths, visibility, alignment, formats,
    // footers. The rows stay; markers are cleared.
    void setColumns(const GridColumns& columns);
    // The column set as the operator sees it now: in visual order, with current widths and visibility.
    GridColumns columns() const;
    // Gives every column whose lower-cased field name contains part (lower case) this display format,
    // for its cells and its footer. Later calls override earlier ones.
    void setFieldFormat(const QString& part, const QString& format);
    void setColumnVisible(int column, bool visible);
    bool isColumnVisible(int column) const;
    void setColumnReadOnly(int column, bool readOnly);
    // The model column of a field (-1 when none), the field at a visual position.
    int columnOfField(const QString& field) const;
    int positionOfColumn(int column) const;
    int columnAtPosition(int position) const;

    // --- source ---------------------------------------------------------------------------------
    // Opens a statement on the context's connection, read as options say (GridQueryOptions: the
    // keys that order it, or computed once). The first rows show at once, the record count and the
    // footer sums when ready (gridModel()->totalsReady()). On failure shows "打开操作失败，请检查数据
    // 连接... " (kind 3), leaves the grid empty and returns false.
    bool openQuery(const Sql& sql, const GridQueryOptions& options = {});
    // Shows only the rows of the open result that meet condition (see GridModel::setFilter): the
    // client-side check boxes of the report windows. Failure is reported as for openQuery.
    bool setFilter(const Sql& condition);
    // Rows held in memory (document lines); see GridModel::setRows.
    void setRows(const QStringList& fields, const QList<QVariantList>& rows = {});
    // Empties the grid (no result open: title clicks and footers stay quiet).
    void closeQuery();
    bool isOpen() const { return m_model->isOpen(); }
    // Rows of the result (the server's count for a statement, not only the rows read so far). Waits
    // for a count still being computed; gridModel()->totalsKnown() says whether it would.
    int recordCount() const { return m_model->totalRows(); }

    // --- current row and selection ---------------------------------------------------------------
    int currentRow() const;
    // Moves to a row (reading further rows of a statement when needed); -1 clears.
    void setCurrentRow(int row);
    // The row/visual position of the cursor; setCurrentCell moves it.
    int currentPosition() const;
    void setCurrentCell(int row, int position);
    // A value of the current row by field name.
    QVariant currentValue(const QString& field) const;
    // The selected rows in ascending order (the current row when none is selected).
    QList<int> selectedRows() const;
    // Whole-row selection (default on) and several selected rows (default off).
    void setRowSelect(bool on);
    void setMultiSelect(bool on);
    // Moves to the last row: a statement read after its keys reads its last page (the rows between
    // follow when they are shown); any other reads every remaining row first, in one statement.
    // Ctrl+End and the scroll bar let go at its end do the same.
    void moveToLast();

    // --- appearance -----------------------------------------------------------------------------
    void setFooterVisible(bool on);
    bool isFooterVisible() const { return m_footerVisible; }
    // The text a footer cell shows (model column).
    QString footerText(int column) const { return m_model->footerText(column); }
    void setRowColors(RowColorFn fn);
    RowColors rowColors(int row) const;

    // --- sorting --------------------------------------------------------------------------------
    void setSortRule(SortRule rule) { m_sortRule = rule; }
    SortRule sortRule() const { return m_sortRule; }
    // Columns whose lower-cased field name contains part change their marker on a click but do not
    // sort (memo columns). Empty: every column sorts.
    void setSortSkipPart(const QString& part) { m_sortSkip = part.toLower(); }
    // The marker a column title carries: nullopt none, or the order it stands for. An ascending
    // marker is drawn pointing up (▲), a descending one pointing down (▼).
    std::optional<Qt::SortOrder> sortMarker(int column) const;
    // What a click on the title of a model column does (the header calls it; tests too).
    void clickTitle(int column);

    // --- keys and editing -----------------------------------------------------------------------
    // Enter moves to the next visible column, from the last one back to the first (same row); in an
    // editable grid to the next visible column that takes input (read-only ones are passed over).
    // Off: Enter is left to the window. enterPressed is emitted either way.
    void setEnterMovesToNextColumn(bool on) { m_enterNext = on; }
    // Editable cells: memory rows, columns not read-only. Typing on the current cell starts editing it
    // with the key typed (the cell's text is replaced); so do a double click and F2.
    void setEditable(bool on);
    bool isEditable() const { return m_model->isEditable(); }
    // Shows a small "…" button at the right of every cell of the column; a click emits
    // cellButtonClicked (pickers of document lines).
    void setCellButton(int column, bool shown);
    bool hasCellButton(int column) const { return m_buttonColumns.contains(column); }

    // --- pop-up menu ----------------------------------------------------------------------------
    // The grid's pop-up menu ("PopupMenu1"); windows add their own actions to it.
    QMenu* popupMenu();
    // While disabled, a right click shows nothing.
    void setPopupEnabled(bool on) { m_popupEnabled = on; }
    bool isPopupEnabled() const { return m_popupEnabled; }
    // Adds the stock entries N1 "显示字段列表" (ChooseColumns) and N2 "保存当前设置" (asks
    // "真的要保存当前网格设置吗？" and on yes stores the layout under key). With an empty key N2 is
    // shown but does nothing.
    void enableLayoutMenu(const QString& key);
    QString layoutKey() const { return m_layoutKey; }
    // What N2 does (the question, then the save): true when stored.
    bool saveLayoutAsked();

Q_SIGNALS:
    // Enter was pressed on a cell (an open editor has been committed first). column is the model column.
    void enterPressed(int row, int column);
    void rowDoubleClicked(int row);
    void currentRowChanged(int row);
    void cellButtonClicked(int row, int column);
    // Right before the pop-up menu shows (windows enable their actions here).
    void aboutToShowPopup();

protected:
    void updateGeometries() override;
    void keyPressEvent(QKeyEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    friend class GridFooter;
    friend class GridHeader;
    friend class GridDelegate;
    QRect cellButtonRect(const QRect& cell) const;
    void applyHeaderLayout();
    void clearMarkers();

    std::optional<WindowContext> m_context;
    GridModel* m_model;
    GridHeader* m_header;
    GridFooter* m_footer;
    bool m_footerVisible = true;
    RowColorFn m_rowColors;
    SortRule m_sortRule = SortRule::None;
    QString m_sortSkip;
    QList<std::optional<Qt::SortOrder>> m_markers; // per model column
    QList<int> m_widths;                          // per model column, last width while visible
    bool m_enterNext = false;
    QList<int> m_buttonColumns;
    QMenu* m_menu = nullptr;
    bool m_popupEnabled = true;
    QString m_layoutKey;
};

// --- grid services ------------------------------------------------------------------------------

// Applies the layout stored under key (see GridLayout.h); without stored rows the grid keeps its
// columns. True when a stored layout was applied.
bool LoadGridLayout(DataGrid* grid, const QString& key);
// Stores the grid's current columns (order, widths, visibility, captions, formats, footers) under key.
bool SaveGridLayout(DataGrid* grid, const QString& key);
// The column dialog: ticks the visible columns; "确定" applies the ticks, "取消" changes nothing.
// The new visibility is not stored until the layout is saved. True when applied.
bool ChooseColumns(DataGrid* grid);
// Every column, shown or hidden, in the order seen: titles in row 1, display texts from row 2, every
// row of the result (read again from the server for a statement, not from the view).
// With a file, the workbook is written there (see TdmData::ExportToExcel). The grid's context's
// data module writes it.
bool ExportToExcel(DataGrid* grid, const QString& title, const QString& file = QString());
