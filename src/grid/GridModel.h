#pragma once

#include "GridColumn.h"
#include "GridFieldMap.h"
#include "GridMemoryRows.h"
#include "GridStatementSource.h"
#include "Money.h"
#include "Sql.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>
#include <QVariant>
#include <functional>

class Database;
class QueryWorker;

// The one table model behind every data grid. Its columns are the grid's column descriptors (model
// column i = descriptor i; the view decides visual order and visibility); its rows come from one of
// two sources:
//
//  - a statement (setQuery, setQueryOn): read lazily in blocks as the view scrolls, held compactly
//    (GridRowStore). Record count and footer sums are computed by the server in one aggregate
//    statement per query, never by walking rows. On a QueryWorker (setQueryOn: the report windows)
//    every block, the count and the sums are read on the worker's thread and shown when they
//    arrive, so no statement ever holds up the window.
//  - rows held in memory (setRows): document lines being edited, small results built in C++.
//    These can be edited, appended and removed; sums are computed in C++ (money exactly).
//
// The model composes the pieces that do the work and announces their changes to the views:
// GridStatementSource reads a statement and keeps the state of reading it (with GridStatement,
// GridPageSource, GridPageCache and GridTotalsRunner), GridMemoryRows holds rows being edited,
// GridFieldMap knows which field each column shows and as what type, GridFormat turns values into texts.
//
// A list window (a search per keystroke):
//   model->setQuery(listSql, db, {.keys = {"F_Code", "F_ID"}});
// A report window (its query prepared and read on a worker, first rows shown when they come):
//   model->setQueryOn(worker, totalsWorker, [=](Database& db, Sql* sql, GridQueryOptions* o, QString* e) {…});
//
// Roles: DisplayRole the display text (the column's display format, FormatFloat; exact for Money
// values and decimal texts), EditRole the value itself (decimal texts of the server arrive as Money
// when they have at most four decimals), TextAlignmentRole the column's alignment; on titles
// DisplayRole the caption and Qt::UserRole the field name. The model is part of the core (no
// widgets): tarvo-cli and the grid printer can use it too.
class GridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // Called for every display text; may change it (e.g. blank a marker date). column is the model column.
    using TextHook = std::function<void(int row, int column, const QVariant& value, QString& text)>;
    // Runs on a worker's connection before a result opens there: gives the statement of the result
    // (after any work-table statements it needs) and how its rows are read. False with the reason.
    using Prepare = std::function<bool(Database& db, Sql* sql, GridQueryOptions* options, QString* error)>;

    explicit GridModel(QObject* parent = nullptr);
    ~GridModel() override = default;

    // --- columns --------------------------------------------------------------------------------
    void setColumns(const GridColumns& columns);
    const GridColumns& columns() const { return m_map.columns(); }
    // Changes one descriptor without resetting the rows (widths, visibility, formats, footer).
    void setColumn(int column, const GridColumn& descriptor);
    // The model column showing field, or -1.
    int columnOfField(const QString& field) const { return m_map.columnOfField(field); }
    // The type the values of a model column are kept as (see GridFieldMap::valueType).
    GridValueType valueType(int column) const { return m_map.valueType(column); }

    // --- sources --------------------------------------------------------------------------------
    // Opens a statement on db. The first block of rows is read at once, the rest as the view asks.
    // False on failure (lastError()); the model is then empty and closed.
    bool setQuery(const Sql& sql, Database& db, const GridQueryOptions& options = {});
    // Opens a statement on a worker: prepare runs there, then the first block is read (or the result
    // computed once), and only then does the model show it: until then it goes on showing what it
    // showed, and a failed or cancelled query leaves that as it was. queryFinished() tells the end.
    // The count and the sums follow, on `totals` (a second worker) when the statement reads only
    // shared tables and totals is given, else on worker. Returns at once. Both workers must outlive
    // the model's use of them (clear() or a new source lets go of them). `filter` applies from the
    // first rows on, as setFilter would.
    void setQueryOn(QueryWorker* worker, QueryWorker* totals, Prepare prepare, const Sql& filter = Sql());
    // Stops what the model's workers are doing for it (a query, a block, the count); the rows shown
    // stay. A query stopped so reports queryFinished(false, true).
    void cancel() { m_source.cancel(); }
    // True from setQueryOn until its queryFinished.
    bool isQuerying() const { return m_source.isQuerying(); }
    const GridQueryOptions& queryOptions() const { return m_source.statement().options; }
    // Count and sums of a statement computed after the first rows are shown (on in every DataGrid),
    // totalsReady() telling when. Off by default: the model then computes them before setQuery returns.
    void setDeferredTotals(bool on) { m_source.setDeferredTotals(on); }
    // True once the count and sums of the current source are known (always for memory rows).
    bool totalsKnown() const { return m_source.totalsKnown(); }
    // True when totalRows() is the source's count (not when the count failed or was cancelled).
    bool countKnown() const { return m_mode == Mode::Memory || (m_mode == Mode::Sql && m_source.countKnown()); }
    // Waits for deferred totals; false when they failed (lastError()).
    bool waitForTotals() const { return m_source.waitForTotals(); }
    // Keeps only the rows of the open statement that meet condition, a boolean SQL expression over
    // the result's fields with its values bound ("F_Amount <> ?", {0}); an empty Sql shows every row
    // again. The order stays; count, footer sums and reading follow the filter (the server applies
    // it). The window's statement is not run again: a result computed once is filtered where it is
    // kept, a result read by pages reads its pages with the condition. False on failure or without an
    // open statement; a new setQuery drops the filter. On a worker the answer comes later: true means
    // asked, and a failure is reported through fetchFailed().
    bool setFilter(const Sql& condition);
    const Sql& filter() const { return m_source.statement().filter; }
    // In-memory rows: values[row][i] belongs to fields[i].
    void setRows(const QStringList& fields, const QList<QVariantList>& rows = {});
    // No source: an empty, closed model (the state before the first query).
    void clear();
    bool isOpen() const { return m_mode != Mode::Closed; }
    bool isSqlSource() const { return m_mode == Mode::Sql; }
    QString lastError() const { return m_source.lastError(); }

    // Fields of the source, as the source names them.
    QStringList fieldNames() const { return m_map.fields(); }
    int fieldIndex(const QString& field) const { return m_map.fieldIndex(field); }

    // --- rows -----------------------------------------------------------------------------------
    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_mode == Mode::Sql ? m_source.rows() : m_memory.rowCount();
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_map.columnCount();
    }
    // All rows of the result: for a statement the server's count, known before the rows are read
    // (waits for deferred totals).
    int totalRows() const
    {
        waitForTotals();
        return m_mode == Mode::Sql ? m_source.totalRows() : rowCount();
    }
    // Rows read so far from a statement (all rows for memory rows).
    int fetchedRows() const { return rowCount(); }
    bool canFetchMore(const QModelIndex& parent = QModelIndex()) const override
    {
        return !parent.isValid() && m_mode == Mode::Sql && m_source.canFetchMore();
    }
    // Reads the next block (on a worker: asks for it; the rows come later).
    void fetchMore(const QModelIndex& parent = QModelIndex()) override
    {
        if (canFetchMore(parent))
            m_source.fetchMore();
    }
    // Reads every remaining row in one statement (on a worker: and waits for them).
    void fetchAll() { m_source.fetchAll(); }
    // Makes the last rows of a statement read after its keys present without reading the ones before
    // them: the last page is read backwards; the rows between are read a page at a time when asked for
    // (from whichever side is nearer). Waits for the count. False when that cannot be done (no keys, a
    // leading key, the count unknown): fetchAll() is the way then.
    bool readLastRows() { return m_mode == Mode::Sql && m_source.readLastRows(); }
    // True while rows of the result between the pages read are still to be read (see readLastRows).
    bool hasUnreadRows() const { return m_source.hasUnreadRows(); }
    // True when the row's values are held (always, but for rows not read yet between pages).
    bool isRowHeld(int row) const
    {
        return row >= 0 && row < rowCount() && (m_mode != Mode::Sql || m_source.holds(row));
    }
    // Waits until what was asked of a worker (a query, a block, a new order, a filter) has come and
    // shows; nothing to wait for on the window's connection.
    void waitForRows() { m_source.waitForRows(); }
    void setFetchBlockSize(int rows) { m_source.setFetchBlockSize(rows); }
    int fetchBlockSize() const { return m_source.fetchBlockSize(); }

    QVariant value(int row, const QString& field) const { return fieldValue(row, m_map.fieldIndex(field)); }
    QVariant value(int row, int column) const { return fieldValue(row, m_map.fieldOfColumn(column)); } // model column
    QVariantList rowValues(int row) const;     // by source field
    QString displayText(int row, int column) const;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // --- editing (memory rows only) --------------------------------------------------------------
    // Editable cells: memory rows, the model editable and the column not read-only.
    void setEditable(bool editable);
    bool isEditable() const { return m_editable; }
    // Entered text is converted by the column's value type; a text that is not of that type is
    // refused (false) and the cell keeps its value.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // Sets a value by field (any source field, shown or not), converted by the type of a column
    // showing it. False for an unknown field, a statement, or a value not of the field's type.
    bool setValue(int row, const QString& field, const QVariant& value);
    // Appends a row (fields not given stay null; given values are converted by their columns' types,
    // one that cannot be stays null) and returns its index; -1 for a statement.
    int appendRow(const QVariantMap& values = {});
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    // Every row as field → value (what a save writes).
    QList<QVariantMap> allRows() const;

    // --- sorting ----------------------------------------------------------------------------------
    // Sorts by one model column: a statement is read again with ORDER BY (nothing is read in advance;
    // a result read by a leading key is computed whole first), memory rows are sorted in place
    // (stable; numbers by value, texts without regard to case, nulls first when ascending).
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // The model column the rows are sorted by (-1: the source's own order).
    int sortColumn() const;
    Qt::SortOrder sortOrder() const { return m_mode == Mode::Sql ? m_source.statement().sortOrder : m_sortOrder; }

    // --- footer ---------------------------------------------------------------------------------
    // The footer text of a model column: static text, or the column's sum in its display format
    // (waits for deferred totals unless wait is false; a sum not known yet is then empty).
    QString footerText(int column, bool wait = true) const;
    // The footer sum of a model column (null when the column has none). Money when exact.
    QVariant footerValue(int column) const
    {
        waitForTotals();
        return column >= 0 && column < m_sums.size() ? m_sums.at(column) : QVariant();
    }

    // --- export -----------------------------------------------------------------------------------
    // Display texts of every row of the result for the given model columns, in the current order.
    // For a statement the rows are read again from the server (the model's own rows stay as they are).
    // values, when given, receives the values behind the texts (row by row, column by column).
    bool allDisplayRows(const QList<int>& columns, QList<QStringList>* rows, QList<QVariantList>* values = nullptr);

    void setTextHook(TextHook hook) { m_textHook = std::move(hook); }

Q_SIGNALS:
    // Footer texts changed (new query, edits of memory rows, new columns).
    void footerChanged();
    // A value was changed by setData/setValue (row, source field name).
    void valueChanged(int row, const QString& field);
    // The source was replaced (new query, new rows, cleared, sorted).
    void sourceReset();
    // Reading further rows of a statement failed; the model keeps the rows it has.
    void fetchFailed(const QString& error);
    // The count and sums of the current source are known (totalRows(), footerValue()).
    void totalsReady();
    // A query of setQueryOn ended: shown (ok), failed (lastError()) or cancelled.
    void queryFinished(bool ok, bool cancelled);
    // Rows asked of a worker arrived (or nothing more can come).
    void rowsArrived();

private:
    enum class Mode { Closed, Sql, Memory };

    void resetState();
    // After the source opened a statement: one that failed on the window's connection leaves the model
    // empty and closed.
    bool afterOpen(bool ok);
    // Shows the result the source opened.
    void show();
    // Count and sums of the statement for the Sum footers (see GridStatementSource::startTotals).
    bool startTotals();
    void placeSums(const QList<int>& columns, const QVariantList& sums);
    void recomputeMemorySums();
    // A display text: value through the column's display format, then the text hook.
    QString textOf(int row, int column, const QVariant& value) const;
    QVariant cell(int row, int field) const
    {
        return m_mode == Mode::Sql ? m_source.value(row, field) : m_memory.at(row, field);
    }
    QVariant fieldValue(int row, int field) const
    {
        return field < 0 || row < 0 || row >= rowCount() ? QVariant() : cell(row, field);
    }

    GridFieldMap m_map; // columns, the source's fields and which field each column shows
    Mode m_mode = Mode::Closed;
    GridMemoryRows m_memory; // memory rows
    int m_sortField = -1;    // … and the field they are sorted by
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    int m_changing = 0;      // structure changes under way, the source's too (see ChangeScope)
    GridStatementSource m_source{m_changing};

    bool m_editable = false;
    QList<QVariant> m_sums; // per model column, for Sum footers
    TextHook m_textHook;
};
