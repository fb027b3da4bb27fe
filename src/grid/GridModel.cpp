#include "GridModel.h"

#include "Database.h"
#include "GridFormat.h"
#include "GridModelChange.h"
#include "GridPageSource.h"
#include "QueryWorker.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <algorithm>
#include <limits>
#include <memory>

namespace {

// Rows read from the server at most per statement once the view scrolls on, by position. Reading
// grows with what was read already (each statement skips the rows before it), so a long scroll costs
// a handful of statements, while no single step reads so much that the window stalls.
constexpr int kMaxChunk = 32768;
// The same read after the last key: every block costs the same at any depth, so blocks stay small
// enough that no step of a scroll is felt.
constexpr int kMaxKeyedChunk = 1024;

} // namespace

// A result read on its connection (the first block, the table it was computed into), waiting to be
// shown.
struct GridModel::Opened
{
    int serial = 0;
    bool ok = false;
    QString error;
    GridStatement st;
    GridBlock block;
    QString tableConnection; // the connection that holds a table made for this result
};

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent)
{
    // Money values leave the model through QVariant (value(), the edit role); code that reads them
    // with toDouble() or toString(), as it would a value straight from a query, gets the amount.
    static const bool converters = [] {
        QMetaType::registerConverter<Money, double>(&Money::toDouble);
        QMetaType::registerConverter<Money, QString>([](const Money& m) { return m.toString(4); });
        return true;
    }();
    Q_UNUSED(converters);
}

GridModel::~GridModel()
{
    m_totals.stop();
    releaseTable();
}

// --- columns ------------------------------------------------------------------------------------------

void GridModel::setColumns(const GridColumns& columns)
{
    ChangeScope changing(m_changing);
    beginResetModel();
    m_columns = columns;
    m_columnField.clear();
    for (const GridColumn& c : m_columns) {
        m_columnField.append(fieldIndex(c.fieldName));
        if (c.valueType != GridValueType::Auto)
            m_declaredTypes.insert(c.fieldName.toLower(), c.valueType);
    }
    bool failed = false;
    const bool sqlSource = m_mode == Mode::Sql && (m_db || m_worker);
    if (m_mode == Mode::Memory || (m_mode == Mode::Sql && holdsAll() && m_rowCount == m_serverRows && m_totalsKnown))
        recomputeMemorySums();
    else if (sqlSource && (m_deferTotals || m_worker)) {
        // Other columns may sum other fields. The same sums already being computed on a worker (a
        // column merely shown otherwise, as a report aligns its numbers once its first rows are
        // in) are not asked again: over a large result they would take as long once more.
        QList<int> columns;
        const QStringList summed = summedFields(&columns);
        if (!(m_worker && m_totals.pending() && !m_totalsKnown && summed == m_totalsFields && columns == m_totalsColumns))
            startTotals();
    }
    else if (sqlSource)
        failed = !startTotals(true);
    else
        m_sums = QList<QVariant>(m_columns.size());
    endResetModel();
    emit footerChanged();
    if (failed)
        emit fetchFailed(m_lastError);
}

void GridModel::setColumn(int column, const GridColumn& descriptor)
{
    if (column < 0 || column >= m_columns.size())
        return;
    const GridColumn old = m_columns.at(column);
    m_columns[column] = descriptor;
    if (descriptor.valueType != GridValueType::Auto)
        m_declaredTypes.insert(descriptor.fieldName.toLower(), descriptor.valueType);
    if (old.fieldName.compare(descriptor.fieldName, Qt::CaseInsensitive) != 0 || old.footerType != descriptor.footerType) {
        setColumns(m_columns); // the field or the footer kind changed: rebuild as a whole
        return;
    }
    if (m_rowCount > 0)
        emit dataChanged(index(0, column), index(m_rowCount - 1, column));
    emit headerDataChanged(Qt::Horizontal, column, column);
    emit footerChanged();
}

int GridModel::columnOfField(const QString& field) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).fieldName.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int GridModel::fieldIndex(const QString& field) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int GridModel::fieldOfColumn(int column) const
{
    return column >= 0 && column < m_columnField.size() ? m_columnField.at(column) : -1;
}

GridValueType GridModel::valueType(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return GridValueType::Auto;
    const GridColumn& c = m_columns.at(column);
    return c.valueType != GridValueType::Auto ? c.valueType
                                              : m_declaredTypes.value(c.fieldName.toLower(), GridValueType::Auto);
}

GridValueType GridModel::fieldType(int field) const
{
    for (int c = 0; c < m_columnField.size(); ++c)
        if (m_columnField.at(c) == field) {
            const GridValueType t = valueType(c);
            if (t != GridValueType::Auto)
                return t;
        }
    if (field >= 0 && field < m_fields.size())
        return m_declaredTypes.value(m_fields.at(field).toLower(), GridValueType::Auto);
    return GridValueType::Auto;
}

// --- sources --------------------------------------------------------------------------------------------

void GridModel::resetState()
{
    m_mode = Mode::Closed;
    m_fields.clear();
    m_memory.clear();
    m_cache.reset(0);
    m_rowCount = 0;
    m_totals.stop(); // a count still running for the source before is stopped
    m_totalsKnown = true;
    m_countKnown = false;
    ++m_generation;
    m_st = GridStatement();
    m_db = nullptr;
    m_worker.clear();
    m_totalsWorker.clear();
    m_tableConnection.clear();
    m_types.clear();
    m_atEnd = true;
    m_fetching = false;
    m_sorting = false;
    m_serverRows = 0;
    m_sums = QList<QVariant>(m_columns.size());
    m_columnField = QList<int>(m_columns.size(), -1);
}

void GridModel::releaseTable()
{
    if (m_st.table.isEmpty())
        return;
    const QString table = m_st.table;
    if (m_worker)
        m_worker->post([table](Database& db, const QueryWorker::Run&) { GridPageSource::dropTable(db, table); });
    else
        GridPageSource::dropTable(m_tableConnection, table);
    m_st.table.clear();
}

void GridModel::submit(QueryWorker* on, std::function<void(Database&)> job, std::function<void(bool)> done)
{
    if (!on) {
        job(*m_db);
        done(false);
        return;
    }
    QPointer<GridModel> self(this);
    const quint64 ticket = on->post([job = std::move(job)](Database& db, const QueryWorker::Run&) { job(db); },
                                    [self, done = std::move(done)](bool cancelled) {
                                        if (self)
                                            done(cancelled);
                                    });
    if (on == m_worker)
        m_fetchTicket = ticket;
}

void GridModel::clear()
{
    ChangeScope changing(m_changing);
    // A query still running is abandoned: it stops, and its answer will not be shown.
    const bool abandoned = m_querying;
    if (abandoned && m_queryWorker)
        m_queryWorker->cancel();
    m_openSerial = 0;
    beginResetModel();
    releaseTable();
    resetState();
    m_querying = false;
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
    releaseTable();
    resetState();
    m_querying = false;
    m_mode = Mode::Memory;
    m_fields = fields;
    m_memory.reset(fields, rows);
    m_rowCount = int(rows.size());
    m_serverRows = m_rowCount;
    for (int c = 0; c < m_columns.size(); ++c)
        m_columnField[c] = fieldIndex(m_columns.at(c).fieldName);
    // Values of typed fields become their type (a price read as a double becomes Money); one that
    // cannot stays as it came.
    for (int f = 0; f < m_fields.size(); ++f) {
        const GridValueType t = fieldType(f);
        if (t == GridValueType::Auto)
            continue;
        for (int r = 0; r < m_rowCount; ++r) {
            QVariant v;
            if (GridFormat::coerce(t, m_memory.at(r, f), &v))
                m_memory.ref(r, f) = v;
        }
    }
    recomputeMemorySums();
    endResetModel();
    emit footerChanged();
    emit sourceReset();
}

bool GridModel::setQuery(const Sql& sql, Database& db, const GridQueryOptions& options)
{
    GridStatement st;
    st.sql = sql;
    st.options = options;
    return open(st, &db, nullptr, nullptr, {}, false);
}

void GridModel::setQueryOn(QueryWorker* worker, QueryWorker* totals, Prepare prepare, const Sql& filter)
{
    GridStatement st;
    st.filter = filter;
    open(st, nullptr, worker, totals, std::move(prepare), false);
}

bool GridModel::setFilter(const Sql& condition)
{
    if (m_mode != Mode::Sql || (!m_db && !m_worker))
        return false;
    // The same statement, read again with the condition; a result computed once is filtered where
    // it is kept.
    GridStatement st = m_st;
    st.filter = condition;
    return open(st, m_db, m_worker, m_totalsWorker, {}, true);
}

bool GridModel::open(GridStatement st, Database* db, QueryWorker* worker, QueryWorker* totals, Prepare prepare,
                     bool keepTable)
{
    static int serials = 0;
    auto o = std::make_shared<Opened>();
    o->serial = ++serials;
    o->st = std::move(st);
    if (keepTable)
        o->tableConnection = m_tableConnection;
    else
        o->st.table.clear();
    const int block = m_blockSize;
    const int knownFields = int(o->st.fields.size());
    // `stopped` tells a job on a worker that it was cancelled: it goes no further.
    auto job = [o, prepare = std::move(prepare), block, knownFields](Database& db, const std::function<bool()>& stopped) {
        if (prepare) {
            Sql sql;
            GridQueryOptions options;
            if (!prepare(db, &sql, &options, &o->error))
                return;
            o->st.sql = sql;
            o->st.options = options;
        }
        if (stopped())
            return;
        if (o->st.options.materialize && o->st.table.isEmpty()) {
            if (!GridPageSource::materialize(db, o->st, &o->error))
                return;
            o->tableConnection = db.db().connectionName();
        }
        if (stopped())
            return;
        o->block = GridPageSource::read(db, o->st, block, {}, false, 0);
        if (o->block.ok && !o->st.keyed() && !o->st.byLeadingKey() && !o->block.atEnd
            && knownFields != o->block.fields.size() && o->st.sortField < 0) {
            // Unkeyed, more rows follow, to be read by later statements: read the first block again
            // in the order they will use, now that the fields (the tie-breakers) are known.
            GridStatement withFields = o->st;
            withFields.fields = o->block.fields;
            if (withFields.base(true).text() != withFields.base(false).text())
                o->block = GridPageSource::read(db, withFields, block, {}, false, 0);
        }
        if (!o->block.ok) {
            o->error = o->block.error;
            return;
        }
        o->st.fields = o->block.fields;
        o->ok = true;
    };
    if (worker) {
        // Nothing changes until the answer comes: the rows shown stay.
        m_querying = !keepTable;
        if (!keepTable)
            m_queryWorker = worker;
        const bool reopen = keepTable;
        QPointer<QueryWorker> w(worker), t(totals);
        QPointer<GridModel> self(this);
        m_openSerial = o->serial;
        worker->post([job](Database& db, const QueryWorker::Run& run) { job(db, [&run] { return run.cancelled(); }); },
                     [self, o, w, t, reopen](bool cancelled) {
                         if (!self || o->serial != self->m_openSerial)
                             return; // a later query took its place
                         if (!reopen)
                             self->m_querying = false;
                         if (cancelled || !o->ok) {
                             // A table this result made is dropped; the rows shown stay.
                             if (!o->st.table.isEmpty() && o->st.table != self->m_st.table && w)
                                 w->post([table = o->st.table](Database& db, const QueryWorker::Run&) {
                                     GridPageSource::dropTable(db, table);
                                 });
                             if (!cancelled)
                                 self->m_lastError = o->error;
                             if (reopen && !cancelled)
                                 emit self->fetchFailed(o->error);
                             if (!reopen)
                                 emit self->queryFinished(false, cancelled);
                             return;
                         }
                         self->m_worker = w;
                         self->m_totalsWorker = t;
                         self->m_db = nullptr;
                         self->show(*o);
                         if (!reopen)
                             emit self->queryFinished(true, false);
                     });
        return true;
    }
    job(*db, [] { return false; });
    if (!o->ok) {
        // On the window's connection a failure leaves the model empty and closed.
        ChangeScope changing(m_changing);
        beginResetModel();
        if (!o->st.table.isEmpty() && o->st.table != m_st.table)
            GridPageSource::dropTable(o->tableConnection, o->st.table);
        releaseTable();
        resetState();
        m_lastError = o->error;
        endResetModel();
        emit footerChanged();
        emit sourceReset();
        return false;
    }
    m_db = db;
    m_worker.clear();
    m_totalsWorker.clear();
    show(*o);
    return m_mode == Mode::Sql;
}

void GridModel::show(Opened& o)
{
    ChangeScope changing(m_changing);
    beginResetModel();
    Database* db = m_db;
    QPointer<QueryWorker> worker = m_worker, totals = m_totalsWorker;
    if (m_st.table != o.st.table)
        releaseTable();
    resetState();
    m_db = db;
    m_worker = worker;
    m_totalsWorker = totals;
    m_lastError.clear();
    m_mode = Mode::Sql;
    m_st = o.st;
    m_tableConnection = o.tableConnection;
    m_fields = o.block.fields;
    m_types = o.block.types;
    m_cache.reset(int(m_fields.size()));
    m_cache.appendHead(std::move(o.block.rows), o.block.lastKey);
    m_rowCount = m_cache.headRows();
    m_atEnd = o.block.atEnd;
    for (int c = 0; c < m_columns.size(); ++c)
        m_columnField[c] = fieldIndex(m_columns.at(c).fieldName);
    bool failed = false;
    if (m_atEnd) {
        // The whole result is here: count and sums need no second statement.
        m_serverRows = m_rowCount;
        m_countKnown = true;
        recomputeMemorySums();
    } else if (m_deferTotals || m_worker) {
        startTotals();
    } else {
        failed = !startTotals(true);
        m_atEnd = m_rowCount >= m_serverRows;
    }
    if (failed) {
        const QString err = m_lastError;
        releaseTable();
        resetState();
        m_lastError = err;
    }
    endResetModel();
    emit footerChanged();
    emit sourceReset();
    if (m_mode == Mode::Sql && m_totalsKnown)
        emit totalsReady();
}

void GridModel::cancel()
{
    QList<QueryWorker*> workers;
    for (QueryWorker* w : {m_queryWorker.data(), m_worker.data(), m_totalsWorker.data()})
        if (w && !workers.contains(w))
            workers << w;
    for (QueryWorker* w : workers)
        w->cancel();
}

// --- totals ---------------------------------------------------------------------------------------------

QStringList GridModel::summedFields(QList<int>* columns) const
{
    columns->clear();
    QStringList summed;
    for (int c = 0; c < m_columns.size(); ++c) {
        const int f = fieldOfColumn(c);
        if (m_columns.at(c).footerType != FooterType::Sum || f < 0)
            continue;
        const QString& name = m_fields.at(f);
        // Only plain, unambiguous names become SQL text; they come from the result itself.
        if (!Sql::isIdentifier(name)
            || std::count_if(m_fields.cbegin(), m_fields.cend(),
                             [&](const QString& o) { return o.compare(name, Qt::CaseInsensitive) == 0; }) > 1)
            continue;
        if (f < m_types.size() && !GridFormat::summable(m_types.at(f)))
            continue;
        summed << name;
        *columns << c;
    }
    return summed;
}

void GridModel::applyTotals(const GridTotalsResult& r)
{
    m_totalsKnown = true;
    m_sums = QList<QVariant>(m_columns.size());
    if (!r.ok) {
        // No count: reading goes on until the rows end.
        m_lastError = r.error;
        return;
    }
    m_countKnown = true;
    m_serverRows = qMax<qint64>(r.values.value(0).toLongLong(), m_rowCount);
    if (m_rowCount >= m_serverRows)
        m_atEnd = true;
    for (int i = 0; i < m_totalsColumns.size() && i + 1 < r.values.size(); ++i) {
        QVariant v = r.values.at(i + 1);
        if (v.typeId() == QMetaType::QString && !v.isNull())
            v = GridFormat::numberFromText(v.toString());
        m_sums[m_totalsColumns.at(i)] = v;
    }
}

bool GridModel::startTotals(bool now)
{
    m_totalsKnown = false;
    m_totalsFields = summedFields(&m_totalsColumns);
    m_totals.setSource(m_db, m_worker, m_totalsWorker);
    auto ok = std::make_shared<bool>(true);
    m_totals.start([st = m_st, summed = m_totalsFields](Database& db) { return GridPageSource::totals(db, st, summed); },
                   m_st.sharedTablesOnly(),
                   [this, now, ok](const GridTotalsResult& result, bool cancelled) {
                       GridTotalsResult r = result;
                       if (cancelled) {
                           r.ok = false;
                           r.error.clear();
                       }
                       applyTotals(r);
                       if (now) {
                           *ok = r.ok; // the caller reports it
                           return;
                       }
                       emit footerChanged();
                       emit totalsReady();
                       if (!r.ok && !cancelled)
                           emit fetchFailed(r.error);
                   },
                   now);
    return *ok;
}

void GridModel::finishTotals()
{
    if (m_totalsKnown)
        return;
    m_totals.wait(); // the answer applies itself
    if (!m_totalsKnown) {
        applyTotals(GridTotalsResult{});
        emit footerChanged();
        emit totalsReady();
    }
}

bool GridModel::waitForTotals() const
{
    if (!m_totalsKnown)
        const_cast<GridModel*>(this)->finishTotals();
    return m_lastError.isEmpty();
}

void GridModel::recomputeMemorySums()
{
    m_sums = QList<QVariant>(m_columns.size());
    for (int c = 0; c < m_columns.size(); ++c) {
        const int f = fieldOfColumn(c);
        if (m_columns.at(c).footerType != FooterType::Sum || f < 0)
            continue;
        m_sums[c] = sumValues(m_rowCount, [this, f](int r) { return cell(r, f); });
    }
}

// --- rows ---------------------------------------------------------------------------------------------

int GridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

int GridModel::totalRows() const
{
    waitForTotals();
    return m_mode == Mode::Sql ? int(qMax<qint64>(m_serverRows, m_rowCount)) : m_rowCount;
}

bool GridModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_mode == Mode::Sql && !m_atEnd && !m_fetching && m_changing == 0;
}

void GridModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent) || (!m_db && !m_worker))
        return;
    readMore(qBound(m_blockSize, m_rowCount, qMax(m_blockSize, m_st.keyed() ? kMaxKeyedChunk : kMaxChunk)));
}

void GridModel::fetchAll()
{
    // One statement for everything left, rather than a chunk at a time.
    waitForRows();
    if (m_cache.sparse()) {
        readUnreadRows();
        return;
    }
    if (canFetchMore() && (m_db || m_worker))
        readMore(-1);
    waitForRows();
}

void GridModel::waitForRows()
{
    // Everything asked of the workers so far: a query, a block, a new order, a filter.
    if (m_queryWorker && (m_querying || m_queryWorker == m_worker))
        m_queryWorker->wait();
    if (m_worker && m_worker != m_queryWorker)
        m_worker->wait();
}

void GridModel::readMore(qint64 limit)
{
    auto b = std::make_shared<GridBlock>();
    const GridStatement st = m_st;
    const QVariantList after = m_cache.lastKey();
    const qint64 position = m_rowCount;
    const int generation = m_generation;
    m_fetching = true;
    submit(m_worker, [b, st, limit, after, position](Database& db) { *b = GridPageSource::read(db, st, limit, after, false, position); },
           [this, b, limit, generation](bool cancelled) {
               if (generation != m_generation)
                   return; // rows of a result no longer shown
               m_fetching = false;
               if (cancelled) {
                   emit rowsArrived();
                   return;
               }
               applyBlock(*b, limit);
           });
}

void GridModel::applyBlock(GridBlock& block, qint64 limit)
{
    ChangeScope changing(m_changing);
    if (!block.ok) {
        m_atEnd = true; // no retry loop from the view; a new query starts again
        m_lastError = block.error;
        emit fetchFailed(block.error);
        emit rowsArrived();
        return;
    }
    const int got = block.rows.rowCount();
    if (got > 0) {
        beginInsertRows(QModelIndex(), m_rowCount, m_rowCount + got - 1);
        m_cache.appendHead(std::move(block.rows), block.lastKey);
        m_rowCount += got;
        endInsertRows();
    }
    m_atEnd = limit < 0 || block.atEnd || (m_countKnown && m_rowCount >= m_serverRows);
    emit rowsArrived();
}

QVariant GridModel::value(int row, const QString& field) const
{
    const int f = fieldIndex(field);
    if (f < 0 || row < 0 || row >= m_rowCount)
        return QVariant();
    return cell(row, f);
}

QVariant GridModel::value(int row, int column) const
{
    const int f = fieldOfColumn(column);
    if (f < 0 || row < 0 || row >= m_rowCount)
        return QVariant();
    return cell(row, f);
}

QVariantList GridModel::rowValues(int row) const
{
    QVariantList r;
    if (row < 0 || row >= m_rowCount)
        return r;
    for (int f = 0; f < m_fields.size(); ++f)
        r.append(cell(row, f));
    return r;
}

QString GridModel::displayText(int row, int column) const
{
    if (column < 0 || column >= m_columns.size())
        return QString();
    const QVariant v = value(row, column);
    QString text = GridFormat::formatValue(v, m_columns.at(column).displayFormat);
    if (m_textHook)
        m_textHook(row, column, v, text);
    return text;
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rowCount || index.column() >= m_columns.size())
        return QVariant();
    if (m_cache.sparse() && m_worker && (role == Qt::DisplayRole || role == Qt::EditRole) && !isRowHeld(index.row())) {
        // A row between the pages held, painted: on a worker its page is asked for and shows when
        // it comes, so the window never waits on the worker while it paints.
        const_cast<GridModel*>(this)->askPageAt(index.row());
        return QVariant();
    }
    switch (role) {
    case Qt::DisplayRole:
        return displayText(index.row(), index.column());
    case Qt::EditRole:
        return value(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(m_columns.at(index.column()).alignment);
    default:
        return QVariant();
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (role) {
    case Qt::DisplayRole:
        return m_columns.at(section).caption;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(m_columns.at(section).titleAlignment);
    case Qt::UserRole:
        return m_columns.at(section).fieldName;
    default:
        return QVariant();
    }
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    if (m_mode == Mode::Memory && m_editable && index.column() < m_columns.size()
        && !m_columns.at(index.column()).readOnly && fieldOfColumn(index.column()) >= 0)
        f |= Qt::ItemIsEditable;
    return f;
}

// --- editing ------------------------------------------------------------------------------------------

void GridModel::setEditable(bool editable)
{
    if (m_editable == editable)
        return;
    m_editable = editable;
    if (m_rowCount > 0 && !m_columns.isEmpty())
        emit dataChanged(index(0, 0), index(m_rowCount - 1, int(m_columns.size()) - 1));
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const int f = fieldOfColumn(index.column());
    const GridValueType type = valueType(index.column());
    QVariant v = value;
    if (type != GridValueType::Auto) {
        if (!GridFormat::coerce(type, value, &v))
            return false; // not of the column's type: the cell keeps its value
        return setValue(index.row(), m_fields.at(f), v);
    }
    // No declared type: a typed number follows what the cell held.
    const QVariant old = cell(index.row(), f);
    const bool numeric = IsNumber(old) || !m_columns.at(index.column()).displayFormat.isEmpty();
    if (numeric && value.typeId() == QMetaType::QString) {
        const QString t = value.toString().trimmed();
        if (t.isEmpty()) {
            v = QVariant();
        } else {
            bool ok = false;
            const Money m = Money::fromString(t, &ok);
            if (!ok)
                return false; // not a number: the cell keeps its value
            if (GridFormat::isMoney(old)) {
                v = QVariant::fromValue(m);
            } else {
                QString plain = t;
                plain = NumberText::withoutGrouping(plain.remove(QChar(0xFFE5)), &ok); // grouping checked above
                const double d = plain.toDouble(&ok);
                v = ok ? QVariant(d) : QVariant(m.toDouble());
            }
        }
    }
    return setValue(index.row(), m_fields.at(f), v);
}

bool GridModel::setValue(int row, const QString& field, const QVariant& value)
{
    const int f = fieldIndex(field);
    if (m_mode != Mode::Memory || f < 0 || row < 0 || row >= m_rowCount)
        return false;
    QVariant typed;
    if (!GridFormat::coerce(fieldType(f), value, &typed))
        return false;
    QVariant& c = m_memory.ref(row, f);
    if (c == typed && c.typeId() == typed.typeId())
        return true;
    c = typed;
    bool sums = false;
    for (int col = 0; col < m_columns.size(); ++col)
        if (m_columnField.at(col) == f) {
            emit dataChanged(index(row, col), index(row, col));
            sums = sums || m_columns.at(col).footerType == FooterType::Sum;
        }
    emit valueChanged(row, m_fields.at(f));
    if (sums) {
        recomputeMemorySums();
        emit footerChanged();
    }
    return true;
}

int GridModel::appendRow(const QVariantMap& values)
{
    ChangeScope changing(m_changing);
    if (m_mode == Mode::Closed) {
        // An empty line grid: the fields are the columns' own.
        QStringList fields;
        for (const GridColumn& c : m_columns)
            fields << c.fieldName;
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            if (!fields.contains(it.key(), Qt::CaseInsensitive))
                fields << it.key();
        setRows(fields);
    }
    if (m_mode != Mode::Memory)
        return -1;
    const int row = m_rowCount;
    beginInsertRows(QModelIndex(), row, row);
    m_memory.appendEmpty();
    ++m_rowCount;
    ++m_serverRows;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const int f = fieldIndex(it.key());
        QVariant typed;
        if (f >= 0 && GridFormat::coerce(fieldType(f), it.value(), &typed))
            m_memory.ref(row, f) = typed;
    }
    endInsertRows();
    recomputeMemorySums();
    emit footerChanged();
    return row;
}

bool GridModel::removeRows(int row, int count, const QModelIndex& parent)
{
    ChangeScope changing(m_changing);
    if (parent.isValid() || m_mode != Mode::Memory || row < 0 || count <= 0 || row + count > m_rowCount)
        return false;
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    m_memory.remove(row, count);
    m_rowCount -= count;
    m_serverRows = m_rowCount;
    endRemoveRows();
    recomputeMemorySums();
    emit footerChanged();
    return true;
}

QList<QVariantMap> GridModel::allRows() const
{
    if (m_mode == Mode::Memory)
        return m_memory.all();
    QList<QVariantMap> rows;
    rows.reserve(m_rowCount);
    for (int r = 0; r < m_rowCount; ++r) {
        QVariantMap m;
        for (int f = 0; f < m_fields.size(); ++f)
            m.insert(m_fields.at(f), cell(r, f));
        rows.append(m);
    }
    return rows;
}

// --- sorting ------------------------------------------------------------------------------------------

void GridModel::sort(int column, Qt::SortOrder order)
{
    ChangeScope changing(m_changing);
    if (m_mode == Mode::Closed || column < 0 || column >= m_columns.size() || fieldOfColumn(column) < 0)
        return;
    if (m_mode == Mode::Sql) {
        GridStatement st = m_st;
        st.sortField = fieldOfColumn(column);
        st.sortOrder = order;
        // A result read by a leading key is sorted by another column only once computed whole.
        const bool compute = m_st.byLeadingKey();
        const int limit = qMax(m_blockSize, qMin(m_rowCount, st.keyed() || compute ? kMaxKeyedChunk : kMaxChunk));
        auto o = std::make_shared<Opened>();
        o->st = st;
        o->tableConnection = m_tableConnection;
        const int generation = m_generation;
        m_sorting = true;
        submit(m_worker,
               [o, limit, compute](Database& db) {
                   if (compute) {
                       if (!GridPageSource::materialize(db, o->st, &o->error))
                           return;
                       o->tableConnection = db.db().connectionName();
                   }
                   o->block = GridPageSource::read(db, o->st, limit, {}, false, 0);
                   o->ok = o->block.ok;
                   if (!o->ok)
                       o->error = o->block.error;
               },
               [this, o, generation](bool cancelled) {
                   if (generation != m_generation)
                       return;
                   m_sorting = false;
                   if (cancelled)
                       return;
                   if (!o->ok) {
                       m_lastError = o->error;
                       emit fetchFailed(o->error);
                       return;
                   }
                   ChangeScope changing(m_changing);
                   beginResetModel();
                   if (o->st.table != m_st.table)
                       releaseTable();
                   m_st = o->st;
                   m_tableConnection = o->tableConnection;
                   m_cache.reset(int(m_fields.size()));
                   m_cache.appendHead(std::move(o->block.rows), o->block.lastKey);
                   m_rowCount = m_cache.headRows();
                   m_atEnd = o->block.atEnd || (m_countKnown && m_rowCount >= m_serverRows);
                   m_fetching = false;
                   ++m_generation; // blocks asked in the old order no longer apply
                   endResetModel();
                   emit sourceReset();
               });
        return;
    }
    const int f = fieldOfColumn(column);
    const QList<int> perm = m_memory.sortedOrder(f, order);
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QList<int> newPos(m_rowCount);
    for (int i = 0; i < m_rowCount; ++i)
        newPos[perm.at(i)] = i;
    m_memory.reorder(perm);
    QModelIndexList after;
    for (const QModelIndex& i : before)
        after.append(index(newPos.at(i.row()), i.column()));
    changePersistentIndexList(before, after);
    m_st.sortField = f;
    m_st.sortOrder = order;
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int GridModel::sortColumn() const
{
    if (m_st.sortField < 0 || m_st.sortField >= m_fields.size())
        return -1;
    return columnOfField(m_fields.at(m_st.sortField));
}

// --- footer -------------------------------------------------------------------------------------------

QVariant GridModel::footerValue(int column) const
{
    waitForTotals();
    return column >= 0 && column < m_sums.size() ? m_sums.at(column) : QVariant();
}

QString GridModel::footerText(int column, bool wait) const
{
    if (column < 0 || column >= m_columns.size())
        return QString();
    const GridColumn& c = m_columns.at(column);
    switch (c.footerType) {
    case FooterType::Text:
        return c.footerValue;
    case FooterType::Sum:
        if (!isOpen() || (!wait && !m_totalsKnown))
            return QString();
        waitForTotals();
        return GridFormat::formatValue(footerValue(column).isValid() ? footerValue(column) : QVariant(0.0), c.displayFormat);
    default:
        return QString();
    }
}

// --- export -------------------------------------------------------------------------------------------

bool GridModel::allDisplayRows(const QList<int>& columns, QList<QStringList>* rows, QList<QVariantList>* values)
{
    rows->clear();
    if (values)
        values->clear();
    auto rowTexts = [&](int row, const std::function<QVariant(int)>& valueOf) {
        QStringList texts;
        texts.reserve(columns.size());
        QVariantList cellValues;
        for (int c : columns) {
            if (c < 0 || c >= m_columns.size()) {
                texts << QString();
                cellValues << QVariant();
                continue;
            }
            const QVariant v = valueOf(c);
            cellValues << v;
            QString t = GridFormat::formatValue(v, m_columns.at(c).displayFormat);
            if (m_textHook)
                m_textHook(row, c, v, t);
            texts << t;
        }
        if (values)
            values->append(cellValues);
        return texts;
    };
    waitForTotals();
    waitForRows();
    if (m_mode != Mode::Sql || holdsAll()) {
        rows->reserve(m_rowCount);
        for (int r = 0; r < m_rowCount; ++r)
            rows->append(rowTexts(r, [&](int c) { return value(r, c); }));
        return true;
    }
    // Every row again, in one statement on the source's connection; the model's own rows stay.
    auto all = std::make_shared<GridBlock>();
    const GridStatement st = m_st;
    bool done = false;
    submit(m_worker, [all, st](Database& db) { *all = GridPageSource::read(db, st, -1, {}, false, 0); },
           [&done](bool) { done = true; });
    if (m_worker)
        m_worker->wait(m_fetchTicket);
    if (!done || !all->ok) {
        m_lastError = done ? all->error : QStringLiteral("cancelled");
        rows->clear();
        if (values)
            values->clear();
        return false;
    }
    const GridRowStore& read = all->rows;
    rows->reserve(read.rowCount());
    for (int r = 0; r < read.rowCount(); ++r) {
        rows->append(rowTexts(r, [&](int c) {
            const int f = fieldOfColumn(c);
            return f < 0 ? QVariant() : read.value(r, f);
        }));
    }
    return true;
}
