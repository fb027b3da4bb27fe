/*
 * Implements a Qt table model whose rows come either from a statement source (m_source) or from
 * rows held in memory (m_memory), with m_map deciding which source field each model column shows
 * and as what type. The constructor forwards the source's signals into the model's reset and
 * insert notifications, so views follow the usual begin/end protocol. Every structural change
 * holds a ChangeScope on m_changing while it brackets its state change with begin/end calls, then
 * emits footerChanged and often sourceReset. Footer sums are kept per model column in m_sums:
 * recomputed from cells for memory or fully held results, or placed by placeSums from server
 * totals.
 */
#include "GridModel.h"

#include "Database.h"
#include "GridFormat.h"
#include "GridModelChange.h"
#include "QueryWorker.h"

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent)
{
    GridFormat::registerMoneyConverters(); // Money values leave the model through QVariant
    // The statement source's changes, announced to the views around them.
    connect(&m_source, &GridStatementSource::opened, this, &GridModel::show);
    connect(&m_source, &GridStatementSource::rowsAboutToBeReset, this, &GridModel::beginResetModel);
    connect(&m_source, &GridStatementSource::rowsReset, this, &GridModel::endResetModel);
    connect(&m_source, &GridStatementSource::sorted, this, &GridModel::sourceReset);
    connect(&m_source, &GridStatementSource::rowsAboutToBeAppended, this,
            [this](int first, int last) { beginInsertRows(QModelIndex(), first, last); });
    connect(&m_source, &GridStatementSource::rowsAppended, this, &GridModel::endInsertRows);
    // Rows the source has just filled in are repainted across every column; the guard avoids
    // building index(last, -1) when there are no columns.
    connect(&m_source, &GridStatementSource::rowsRead, this, [this](int first, int last) {
        if (m_map.columnCount() > 0)
            emit dataChanged(index(first, 0), index(last, m_map.columnCount() - 1));
    });
    // Server sums arrive through placeSums; the footer is only announced afterwards, by the
    // totalsReady handler below.
    connect(&m_source, &GridStatementSource::sumsRead, this, &GridModel::placeSums);
    // footerChanged comes first so footer texts are current when totalsReady listeners read them.
    connect(&m_source, &GridStatementSource::totalsReady, this, [this] {
        emit footerChanged();
        emit totalsReady();
    });
    connect(&m_source, &GridStatementSource::fetchFailed, this, &GridModel::fetchFailed);
    connect(&m_source, &GridStatementSource::rowsArrived, this, &GridModel::rowsArrived);
    connect(&m_source, &GridStatementSource::queryFinished, this, &GridModel::queryFinished);
}

void GridModel::setColumns(const GridColumns& columns)
{
    // Nested under ChangeScope: fetchMore calls from views reacting to this reset are ignored
    // until the scope ends.
    ChangeScope changing(m_changing);
    beginResetModel();
    m_map.setColumns(columns);
    bool failed = false;
    // Three ways to get sums: from the rows themselves (memory, or a statement whose sums come
    // from rows), a new totals statement (other columns may sum other fields), or, with no source,
    // one null slot per column. Example: a closed model given 5 columns ends with five null sums.
    if (m_mode == Mode::Memory || (m_mode == Mode::Sql && m_source.sumsFromRows()))
        recomputeMemorySums();
    else if (m_mode == Mode::Sql && m_source.hasConnection())
        failed = !startTotals(); // other columns may sum other fields
    else
        m_sums = QList<QVariant>(m_map.columnCount());
    endResetModel();
    emit footerChanged();
    // Reported only after endResetModel, so listeners never see the failure inside an unfinished
    // reset.
    if (failed)
        emit fetchFailed(lastError());
}

void GridModel::setColumn(int column, const GridColumn& descriptor)
{
    if (column < 0 || column >= m_map.columnCount())
        return;
    // A true result means the change needs the whole model rebuilt; otherwise only this column's
    // cells, title and footer are announced.
    if (m_map.setColumn(column, descriptor)) {
        setColumns(m_map.columns()); // the field or the footer kind changed: rebuild as a whole
        return;
    }
    // With no rows, index(-1, column) would be invalid, so dataChanged is skipped.
    if (rowCount() > 0)
        emit dataChanged(index(0, column), index(rowCount() - 1, column));
    emit headerDataChanged(Qt::Horizontal, column, column);
    emit footerChanged();
}

// Columns are kept; clearing the fields leaves every column showing no field, and m_sums is
// resized to one null per column.
void GridModel::resetState()
{
    m_mode = Mode::Closed;
    m_memory.clear();
    m_sortField = -1;
    m_sortOrder = Qt::AscendingOrder;
    m_map.setFields({});
    m_sums = QList<QVariant>(m_map.columnCount());
}

void GridModel::clear()
{
    ChangeScope changing(m_changing);
    // A query still running is abandoned: it stops, and its answer will not be shown.
    const bool abandoned = m_source.abandonQuery();
    // The abandon is done before the reset; queryFinished(false, true) is emitted only after the
    // model is already empty, so the abandoned query's end is reported last.
    beginResetModel();
    m_source.close(true);
    resetState();
    endResetModel();
    emit footerChanged();
    emit sourceReset();
    if (abandoned)
        emit queryFinished(false, true);
}

void GridModel::setRows(const QStringList& fields, const QList<QVariantList>& rows)
{
    ChangeScope changing(m_changing);
    beginResetModel();
    // Any statement is closed before the memory rows replace it, so the source can no longer
    // announce rows into this model.
    m_source.close(true);
    resetState();
    m_mode = Mode::Memory;
    m_map.setFields(fields);
    // Rows are stored first and then converted to the types the map gives each field; sums are
    // computed from the converted values.
    m_memory.reset(fields, rows);
    m_memory.coerce(m_map);
    recomputeMemorySums();
    endResetModel();
    emit footerChanged();
    emit sourceReset();
}

// Opened on db with no workers. The result is decided by afterOpen: ok alone is not enough, since
// show() may already have closed the model again when its totals could not start.
bool GridModel::setQuery(const Sql& sql, Database& db, const GridQueryOptions& options)
{
    GridStatement st;
    st.sql = sql;
    st.options = options;
    return afterOpen(m_source.open(st, &db, nullptr, nullptr, {}, false));
}

// Returns nothing: the result reaches the model later through the source's opened signal (show)
// and queryFinished.
void GridModel::setQueryOn(QueryWorker* worker, QueryWorker* totals, Prepare prepare, const Sql& filter)
{
    GridStatement st;
    st.filter = filter;
    m_source.open(st, nullptr, worker, totals, std::move(prepare), false);
}

bool GridModel::setFilter(const Sql& condition)
{
    // Only a statement on the window's connection can be filtered here; memory rows and a closed
    // model give false.
    if (m_mode != Mode::Sql || !m_source.hasConnection())
        return false;
    return afterOpen(m_source.setFilter(condition));
}

bool GridModel::afterOpen(bool ok)
{
    // On success the mode decides the answer, so a statement that show() closed again still
    // returns false.
    if (ok)
        return m_mode == Mode::Sql;
    ChangeScope changing(m_changing);
    beginResetModel();
    m_source.close();
    resetState();
    endResetModel();
    emit footerChanged();
    emit sourceReset();
    return false;
}

// Runs on the source's opened signal, for both setQuery and setQueryOn.
void GridModel::show()
{
    ChangeScope changing(m_changing);
    beginResetModel();
    resetState();
    m_source.takeOpened();
    m_mode = Mode::Sql;
    // The fields come from the opened statement, so columns are mapped to its result.
    m_map.setFields(m_source.statement().fields);
    // The whole result read at once: its sums come from its rows, with no second statement.
    bool failed = false;
    if (m_source.holdsAll())
        recomputeMemorySums();
    else
        failed = !startTotals();
    // Totals that cannot start leave the model closed and empty instead of showing rows without a
    // count.
    if (failed) {
        m_source.close();
        resetState();
    }
    endResetModel();
    emit footerChanged();
    emit sourceReset();
    // Emitted only while the statement stays open, and only when its totals are already known at
    // this point.
    if (m_mode == Mode::Sql && m_source.totalsKnown())
        emit totalsReady();
}

bool GridModel::startTotals()
{
    QList<int> columns, fields;
    // sumColumns fills two parallel lists: the model columns with Sum footers and the fields they
    // sum.
    m_map.sumColumns(&columns, &fields);
    return m_source.startTotals(columns, fields);
}

// columns[i] is the model column of sums[i]; every other column stays null. Example: 5 columns,
// columns {2, 4}, sums {10.5, 3} give m_sums {null, null, 10.5, null, 3}.
void GridModel::placeSums(const QList<int>& columns, const QVariantList& sums)
{
    m_sums = QList<QVariant>(m_map.columnCount());
    for (qsizetype i = 0; i < sums.size(); ++i)
        m_sums[columns.at(i)] = sums.at(i);
}

void GridModel::recomputeMemorySums()
{
    m_sums = QList<QVariant>(m_map.columnCount());
    for (int c = 0; c < m_map.columnCount(); ++c) {
        const int f = m_map.fieldOfColumn(c);
        // Columns without a Sum footer, or showing no field, keep a null sum.
        if (m_map.column(c).footerType != FooterType::Sum || f < 0)
            continue;
        m_sums[c] = sumValues(rowCount(), [this, f](int r) { return cell(r, f); });
    }
}

QVariantList GridModel::rowValues(int row) const
{
    QVariantList r;
    if (row < 0 || row >= rowCount())
        return r;
    // Values in source field order, not column order; a row out of range gives an empty list.
    for (int f = 0; f < m_map.fields().size(); ++f)
        r.append(cell(row, f));
    return r;
}

QString GridModel::displayText(int row, int column) const
{
    if (column < 0 || column >= m_map.columnCount())
        return QString();
    return textOf(row, column, value(row, column));
}

QString GridModel::textOf(int row, int column, const QVariant& v) const
{
    // The hook sees the already formatted text and may overwrite it.
    QString text = GridFormat::formatValue(v, m_map.column(column).displayFormat);
    if (m_textHook)
        m_textHook(row, column, v, text);
    return text;
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    // Out-of-range indexes give null; a row still being read for Display or Edit also gives null
    // and is painted when its page arrives.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= m_map.columnCount())
        return QVariant();
    // A row between the pages held, painted on a worker: shown when its page comes.
    if ((role == Qt::DisplayRole || role == Qt::EditRole)
        && const_cast<GridStatementSource&>(m_source).askForRow(index.row()))
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return displayText(index.row(), index.column());
    case Qt::EditRole:
        return value(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(m_map.column(index.column()).alignment);
    default:
        return QVariant();
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers and out-of-range sections fall back to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_map.columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (role) {
    case Qt::DisplayRole:
        return m_map.column(section).caption;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(m_map.column(section).titleAlignment);
    case Qt::UserRole:
        return m_map.column(section).fieldName;
    default:
        return QVariant();
    }
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    // Editable only for memory rows with editing on, a column in range that is not read-only and
    // shows a field.
    if (m_mode == Mode::Memory && m_editable && index.column() < m_map.columnCount()
        && !m_map.column(index.column()).readOnly && m_map.fieldOfColumn(index.column()) >= 0)
        f |= Qt::ItemIsEditable;
    return f;
}

void GridModel::setEditable(bool editable)
{
    if (m_editable == editable)
        return;
    m_editable = editable;
    // Repaints every cell so views query flags again after the editable state changes.
    if (rowCount() > 0 && m_map.columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, m_map.columnCount() - 1));
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const int f = m_map.fieldOfColumn(index.column());
    // A display format marks the column as numeric for entered text.
    const bool number = !m_map.column(index.column()).displayFormat.isEmpty();
    QVariant v; // a value that is not of the column's type is refused: the cell keeps its value
    // entered converts the input into v and refuses a value of the wrong type; only then is it
    // written by field name through setValue.
    return m_memory.entered(index.row(), f, valueType(index.column()), number, value, &v)
        && setValue(index.row(), m_map.fields().at(f), v);
}

bool GridModel::setValue(int row, const QString& field, const QVariant& value)
{
    const int f = m_map.fieldIndex(field);
    if (m_mode != Mode::Memory || f < 0 || row < 0 || row >= rowCount())
        return false;
    bool changed = false;
    if (!m_memory.set(row, f, m_map.fieldType(f), value, &changed))
        return false;
    // An unchanged value counts as success but sends no notifications.
    if (!changed)
        return true;
    bool sums = false;
    // One field may be shown by several columns: each gets dataChanged, and sums are recomputed
    // only if one of them has a Sum footer.
    for (int col = 0; col < m_map.columnCount(); ++col)
        if (m_map.fieldOfColumn(col) == f) {
            emit dataChanged(index(row, col), index(row, col));
            sums = sums || m_map.column(col).footerType == FooterType::Sum;
        }
    emit valueChanged(row, m_map.fields().at(f));
    if (sums) {
        recomputeMemorySums();
        emit footerChanged();
    }
    return true;
}

int GridModel::appendRow(const QVariantMap& values)
{
    ChangeScope changing(m_changing);
    // A closed model turns into memory rows whose fields are the columns' fields for the given
    // keys; the nested ChangeScope raises m_changing to 2 meanwhile.
    if (m_mode == Mode::Closed) {
        // An empty line grid: the fields are the columns' own.
        setRows(m_map.columnFields(values.keys()));
    }
    // A statement source cannot take appended rows.
    if (m_mode != Mode::Memory)
        return -1;
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
    m_memory.append(values, m_map);
    endInsertRows();
    recomputeMemorySums();
    emit footerChanged();
    return row;
}

bool GridModel::removeRows(int row, int count, const QModelIndex& parent)
{
    ChangeScope changing(m_changing);
    // Example: with 5 rows, row 3 and count 2 remove rows 3–4, while row 4 and count 2 (4 + 2 > 5)
    // are refused.
    if (parent.isValid() || m_mode != Mode::Memory || row < 0 || count <= 0 || row + count > rowCount())
        return false;
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    m_memory.remove(row, count);
    endRemoveRows();
    recomputeMemorySums();
    emit footerChanged();
    return true;
}

QList<QVariantMap> GridModel::allRows() const
{
    if (m_mode == Mode::Memory)
        return m_memory.all();
    // For a statement, only the rows the model currently counts are returned.
    QList<QVariantMap> rows;
    rows.reserve(rowCount());
    for (int r = 0; r < rowCount(); ++r) {
        QVariantMap m;
        for (int f = 0; f < m_map.fields().size(); ++f)
            m.insert(m_map.fields().at(f), cell(r, f));
        rows.append(m);
    }
    return rows;
}

void GridModel::sort(int column, Qt::SortOrder order)
{
    ChangeScope changing(m_changing);
    if (m_mode == Mode::Closed || column < 0 || column >= m_map.columnCount() || m_map.fieldOfColumn(column) < 0)
        return;
    if (m_mode == Mode::Sql) {
        // A statement is sorted by the source; its sorted signal reaches views as sourceReset.
        m_source.sort(m_map.fieldOfColumn(column), order);
        return;
    }
    const int f = m_map.fieldOfColumn(column);
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    // newPos maps each old row to its new row. Example: {2, 0, 1} moves a persistent index from
    // row 0 to row 2.
    const QList<int> newPos = m_memory.sort(f, order);
    QModelIndexList after;
    for (const QModelIndex& i : before)
        after.append(index(newPos.at(i.row()), i.column()));
    changePersistentIndexList(before, after);
    m_sortField = f;
    m_sortOrder = order;
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int GridModel::sortColumn() const
{
    // The sort is kept as a field index and mapped back to a column by name; -1 when no column
    // shows that field.
    const int f = m_mode == Mode::Sql ? m_source.statement().sortField : m_sortField;
    if (f < 0 || f >= m_map.fields().size())
        return -1;
    return m_map.columnOfField(m_map.fields().at(f));
}

QString GridModel::footerText(int column, bool wait) const
{
    if (column < 0 || column >= m_map.columnCount())
        return QString();
    const GridColumn& c = m_map.column(column);
    switch (c.footerType) {
    case FooterType::Text:
        return c.footerValue;
    case FooterType::Sum:
        if (!isOpen() || (!wait && !totalsKnown()))
            return QString();
        // A sum with no value is shown as 0.0 in the column's format, so an empty result's footer
        // reads zero.
        return GridFormat::formatValue(footerValue(column).isValid() ? footerValue(column) : QVariant(0.0), c.displayFormat);
    default:
        return QString();
    }
}

bool GridModel::allDisplayRows(const QList<int>& columns, QList<QStringList>* rows, QList<QVariantList>* values)
{
    rows->clear();
    if (values)
        values->clear();
    // Totals and rows asked of a worker are waited for first, so held rows and the count are
    // current.
    waitForTotals();
    waitForRows();
    // A statement not held whole is read again, every row in one statement on the source's
    // connection; the model's own rows stay.
    const bool held = m_mode != Mode::Sql || m_source.holdsAll();
    GridRowStore read;
    if (!held && !m_source.readAll(&read))
        return false;
    // The rows come from the model itself when held whole, or from the separate read store
    // otherwise.
    const int count = held ? rowCount() : read.rowCount();
    rows->reserve(count);
    for (int r = 0; r < count; ++r) {
        QStringList texts;
        QVariantList cellValues;
        for (int c : columns) {
            const int f = m_map.fieldOfColumn(c);
            // Without the model's rows, values come from the read store by field; a column showing
            // no field gives null.
            const QVariant v = held ? value(r, c) : f < 0 ? QVariant() : read.value(r, f);
            cellValues << v;
            // A column out of range still adds an empty text, so each text list stays aligned with
            // columns.
            texts << (c < 0 || c >= m_map.columnCount() ? QString() : textOf(r, c, v));
        }
        rows->append(texts);
        if (values)
            values->append(cellValues);
    }
    return true;
}
