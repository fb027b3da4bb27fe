#pragma once

#include "GridColumn.h"
#include "GridRowStore.h"
#include "GridTotals.h"
#include "Money.h"
#include "Sql.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QFutureWatcher>
#include <QList>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

class Database;

// How the rows of a statement are read (see GridModel::setQuery).
struct GridQueryOptions
{
    // Fields of the result that give its order, the last one unique ({"F_Code", "F_ID"}): they replace
    // the statement's own final ORDER BY (ascending, nulls first), and each block of rows is read
    // after the last row read (WHERE (key, F_ID) > (?, ?) … LIMIT n), so a block costs the same at
    // any depth. They must be plain, unambiguous names of the result. Empty: the statement keeps its
    // own order and further blocks are read by their position (OFFSET), which grows with depth.
    QStringList keys;
    // The statement is run once into a temporary table of the connection, numbered in its own
    // order; rows, count, sums, sorting and filters then read that table. For results that are
    // expensive to compute (the report windows): every other reading would run them again.
    bool materialize = false;
};

// The one table model behind every data grid. Its columns are the grid's column descriptors (model
// column i = descriptor i; the view decides visual order and visibility); its rows come from one of
// two sources:
//
//  - a statement (setQuery): read lazily in blocks as the view scrolls (canFetchMore/fetchMore),
//    held compactly (GridRowStore). Record count and footer sums are computed by the server in one
//    aggregate statement per query, never by walking rows; sorting runs the statement again under an
//    ORDER BY. With deferred totals (setDeferredTotals, on in every DataGrid) the first rows come
//    back at once and the count and sums follow: on a connection of their own in a background
//    thread, or, for a statement over connection-private tables, on the model's connection from
//    the event loop once the window has painted. totalsReady() says when; totalRows(),
//    footerText() and footerValue() wait for them, totalsKnown() does not.
//  - rows held in memory (setRows): document lines being edited, small results built in C++.
//    These can be edited, appended and removed; sums are computed in C++ (money exactly).
//
// A list window (a search per keystroke):
//   model->setQuery(listSql, db, {.keys = {"F_Code", "F_ID"}});
// A report window (its result computed once, then paged, counted, summed and sorted in place):
//   model->setQuery(reportSql, db, {.materialize = true});
//
// Values are looked up by field name without regard to case; a column whose field the source does
// not have shows nothing. Roles: DisplayRole the display text, EditRole the value itself (decimal
// texts of the server arrive as Money when they have at most four decimals), TextAlignmentRole the
// column's alignment; on titles DisplayRole the caption and Qt::UserRole the field name. Display texts go through the column's display format (FormatFloat; exact
// for Money values and decimal texts). The model is part of the core (no widgets): tarvo-cli and the
// grid printer can use it too.
class GridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // Called for every display text; may change it (e.g. blank a marker date). column is the model column.
    using TextHook = std::function<void(int row, int column, const QVariant& value, QString& text)>;

    explicit GridModel(QObject* parent = nullptr);
    ~GridModel() override;

    // --- columns --------------------------------------------------------------------------------
    void setColumns(const GridColumns& columns);
    const GridColumns& columns() const { return m_columns; }
    // Changes one descriptor without resetting the rows (widths, visibility, formats, footer).
    void setColumn(int column, const GridColumn& descriptor);
    // The model column showing field, or -1.
    int columnOfField(const QString& field) const;
    // The type the values of a model column are kept as (see GridValueType): its own, else the one
    // its field was declared with before. Auto when neither.
    GridValueType valueType(int column) const;
    // A value converted to a column type: text typed by a person ("￥1,234.50", "12.5") or a value of
    // another type. An empty text gives null. False (and *out untouched) when the value is not of
    // that type or out of its range.
    static bool coerce(GridValueType type, const QVariant& value, QVariant* out);

    // --- sources --------------------------------------------------------------------------------
    // Opens a statement on db. The first block of rows is read at once, the rest as the view asks.
    // False on failure (lastError()); the model is then empty and closed.
    bool setQuery(const Sql& sql, Database& db, const GridQueryOptions& options = {});
    const GridQueryOptions& queryOptions() const { return m_options; }
    // Count and sums of a statement computed after the first rows are shown (see above). Off by
    // default: the model then computes them before setQuery returns.
    void setDeferredTotals(bool on) { m_deferTotals = on; }
    // True once the count and sums of the current source are known (always for memory rows).
    bool totalsKnown() const { return m_totalsKnown; }
    // Waits for deferred totals; false when they failed (lastError()).
    bool waitForTotals() const;
    // Keeps only the rows of the open statement that meet condition, a boolean SQL expression over
    // the result's fields with its values bound ("F_Amount <> ?", {0}); an empty Sql shows every row
    // again. The order stays; count, footer sums and reading follow the filter (the server applies
    // it). False on failure or without an open statement; a new setQuery drops the filter.
    bool setFilter(const Sql& condition);
    const Sql& filter() const { return m_filter; }
    // In-memory rows: values[row][i] belongs to fields[i].
    void setRows(const QStringList& fields, const QList<QVariantList>& rows = {});
    // No source: an empty, closed model (the state before the first query).
    void clear();
    bool isOpen() const { return m_mode != Mode::Closed; }
    bool isSqlSource() const { return m_mode == Mode::Sql; }
    QString lastError() const { return m_lastError; }

    // Fields of the source, as the source names them.
    QStringList fieldNames() const { return m_fields; }
    int fieldIndex(const QString& field) const;

    // --- rows -----------------------------------------------------------------------------------
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    // All rows of the result: for a statement the server's count, known before the rows are read
    // (waits for deferred totals).
    int totalRows() const;
    // Rows read so far from a statement (all rows for memory rows).
    int fetchedRows() const { return m_rowCount; }
    bool canFetchMore(const QModelIndex& parent = QModelIndex()) const override;
    void fetchMore(const QModelIndex& parent = QModelIndex()) override;
    // Reads every remaining row in one statement (moving to the last row needs them).
    void fetchAll();
    void setFetchBlockSize(int rows) { m_blockSize = qMax(1, rows); }
    int fetchBlockSize() const { return m_blockSize; }

    QVariant value(int row, const QString& field) const;
    QVariant value(int row, int column) const; // model column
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
    // Sorts by one model column: a statement is run again with ORDER BY (nothing is read in advance),
    // memory rows are sorted in place (stable; numbers by value, texts without regard to case, nulls
    // first when ascending).
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // The model column the rows are sorted by (-1: the source's own order).
    int sortColumn() const;
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    // --- footer ---------------------------------------------------------------------------------
    // The footer text of a model column: static text, or the column's sum in its display format
    // (waits for deferred totals unless wait is false; a sum not known yet is then empty).
    QString footerText(int column, bool wait = true) const;
    // The footer sum of a model column (null when the column has none). Money when exact.
    QVariant footerValue(int column) const;

    // --- export -----------------------------------------------------------------------------------
    // Display texts of every row of the result for the given model columns, in the current order.
    // For a statement the rows are read again from the server (the model's own rows stay as they are).
    // values, when given, receives the values behind the texts (row by row, column by column).
    bool allDisplayRows(const QList<int>& columns, QList<QStringList>* rows, QList<QVariantList>* values = nullptr);

    void setTextHook(TextHook hook) { m_textHook = std::move(hook); }

    // The statement without its final top-level ORDER BY, for the count and the sums; unchanged when
    // that ordering might change which rows are selected (LIMIT/OFFSET after it) or when in doubt.
    static QString withoutFinalOrderBy(const QString& statement);
    // The statement in one fixed order: its final top-level ORDER BY completed by the positions
    // 1…fieldCount of its result (rows that tie on the given keys), or "ORDER BY 1, …" added when it has
    // none. Unchanged where the order decides the rows selected, or in doubt (see withoutFinalOrderBy).
    static QString withTieBreakers(const QString& statement, int fieldCount);
    // The text an editor starts from: numbers plain ("1234.5"), dates yyyy-MM-dd.
    static QString editText(const QVariant& value);
    // A value as a display text through a display format: numbers (double, Money, decimal text) are
    // formatted; an empty format gives the plain number; dates come as yyyy-MM-dd.
    static QString formatValue(const QVariant& value, const QString& format);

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

private:
    enum class Mode { Closed, Sql, Memory };

    void resetState();
    void readMore(qint64 limit); // -1: every remaining row
    // Reads up to limit rows (-1: all) into `into`: after the rows held, or from the first row when
    // fromStart (into is then emptied first). lastKey receives the order keys of the last row read.
    bool readBlock(qint64 limit, bool fromStart, GridRowStore* into, int* got, QVariantList* lastKey, QString* error,
                   QStringList* fields = nullptr, QList<QMetaType>* types = nullptr) const;
    // The statement of the next block: keyset or positional.
    Sql blockStatement(qint64 limit, bool fromStart) const;
    bool keyed() const; // blocks read after the last key, not by position
    QStringList orderKeys() const; // the key fields in order, the sort field first
    bool materialize(Database& db, const Sql& sql);
    void dropMaterialized();
    void startTotals();
    void finishTotals(); // waits for the totals being computed (or computes them here) and applies them
    void applyTotals(const GridTotalsResult& r);
    Sql totalsStatement(QList<int>* summed) const;
    // The window's statement (with the filter); tieBreak completes its final ORDER BY (see withTieBreakers).
    Sql baseStatement(bool tieBreak) const;
    Sql orderedStatement() const;
    void recomputeMemorySums();
    void computeSqlAggregates(Database& db, QString* error);
    bool open(const Sql& sql, const Sql& filter, Database& db, int sortField, Qt::SortOrder sortOrder,
              const QStringList& knownFields, const GridQueryOptions& options, bool keepTemp);
    int fieldOfColumn(int column) const;
    // The declared type of a source field (through a column showing it), Auto when none.
    GridValueType fieldType(int field) const;
    QVariant cell(int row, int field) const
    {
        return m_mode == Mode::Sql ? m_store.value(row, field) : m_values.at(qsizetype(row) * m_fields.size() + field);
    }
    QVariant& cellRef(int row, int field) { return m_values[qsizetype(row) * m_fields.size() + field]; }

    GridColumns m_columns;
    QHash<QString, GridValueType> m_declaredTypes; // lower-case field → type, kept across column sets
    QList<int> m_columnField; // model column → source field index, -1 when missing

    Mode m_mode = Mode::Closed;
    QStringList m_fields;
    QList<QVariant> m_values; // memory rows: row-major, m_fields.size() per row
    GridRowStore m_store;     // statement rows
    int m_rowCount = 0;

    // Statement source
    Sql m_sql;
    Sql m_filter;
    Database* m_db = nullptr;
    QList<QMetaType> m_types; // per source field, as the server describes it
    bool m_atEnd = true;
    qint64 m_serverRows = 0;
    int m_blockSize = 256;
    GridQueryOptions m_options;
    QVariantList m_lastKey;     // the key fields of the last row read, as the server sent them
    QString m_tempTable;        // the materialized result, on m_tempConnection
    QString m_tempConnection;
    int m_hiddenFields = 0;     // leading fields of the read that are not the result's (the row number)

    bool m_deferTotals = false;
    mutable bool m_totalsKnown = true;
    QFuture<GridTotalsResult> m_totalsFuture;
    QFutureWatcher<GridTotalsResult>* m_totalsWatcher = nullptr;
    QList<int> m_totalsColumns; // model columns of the sums being computed, in order
    int m_totalsGeneration = 0; // a same-connection job scheduled for an older source is dropped

    int m_sortField = -1; // source field the rows are sorted by
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_editable = false;
    int m_changing = 0; // structure changes under way (see fetchMore)

    QList<QVariant> m_sums; // per model column, for Sum footers
    QString m_lastError;
    TextHook m_textHook;
};
