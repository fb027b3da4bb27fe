#include "GridModel.h"

#include "Database.h"
#include "Dialect.h"
#include "NumberFormat.h"

#include <QDate>
#include <QDateTime>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

// Rows read from the server at most per statement once the view scrolls on, by position. Reading
// grows with what was read already (each statement skips the rows before it), so a long scroll costs
// a handful of statements, while no single step reads so much that the window stalls.
constexpr int kMaxChunk = 32768;
// The same read after the last key: every block costs the same at any depth, so blocks stay small
// enough that no step of a scroll is felt.
constexpr int kMaxKeyedChunk = 2048;

bool isMoney(const QVariant& v)
{
    return v.typeId() == qMetaTypeId<Money>();
}

bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return isMoney(v);
    }
}

// A field the server may sum: everything but texts, dates, flags and binaries (SQLite sums a text to
// 0; PostgreSQL refuses, so texts must stay out of the statement).
bool summableType(const QMetaType& t)
{
    switch (t.id()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    case QMetaType::QTime:
    case QMetaType::Bool:
        return false;
    default:
        return true;
    }
}

// A decimal text of the server (PostgreSQL numeric in high-precision mode) as an exact Money when it
// has at most four decimals that matter, otherwise as a double.
QVariant numberFromText(const QString& text)
{
    const QString t = text.trimmed();
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    bool extraDigits = false;
    if (dot >= 0)
        for (qsizetype i = dot + 5; i < t.size(); ++i)
            if (t.at(i) != QLatin1Char('0')) { extraDigits = true; break; }
    bool ok = false;
    if (!extraDigits) {
        const Money m = Money::fromString(t, &ok);
        if (ok)
            return QVariant::fromValue(m);
    }
    const double d = t.toDouble(&ok);
    return ok ? QVariant(d) : QVariant(text);
}

QString plainNumber(const QVariant& v)
{
    if (isMoney(v)) {
        QString s = v.value<Money>().toString(4);
        if (s.contains(QLatin1Char('.'))) {
            while (s.endsWith(QLatin1Char('0'))) s.chop(1);
            if (s.endsWith(QLatin1Char('.'))) s.chop(1);
        }
        return s;
    }
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

// Nulls first; numbers by value; dates by date; texts without regard to case, then exactly.
int compareValues(const QVariant& a, const QVariant& b)
{
    const bool an = a.isNull() || !a.isValid(), bn = b.isNull() || !b.isValid();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    if (isNumber(a) && isNumber(b)) {
        if (isMoney(a) || isMoney(b)) {
            const Money x = Money::fromVariant(a), y = Money::fromVariant(b);
            return x < y ? -1 : (y < x ? 1 : 0);
        }
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    if (a.typeId() == QMetaType::QDate && b.typeId() == QMetaType::QDate)
        return a.toDate() < b.toDate() ? -1 : (b.toDate() < a.toDate() ? 1 : 0);
    const QString x = a.toString(), y = b.toString();
    const int c = x.compare(y, Qt::CaseInsensitive);
    return c != 0 ? c : x.compare(y);
}

} // namespace

QString GridModel::editText(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return QString();
    if (isNumber(v))
        return plainNumber(v);
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    return v.toString();
}

namespace {

// Marks the model as changing its structure: a fetchMore arriving from a slot of one of the model's
// own notifications (a view or checker reacting to modelReset or rowsInserted) is ignored, so no
// listener ever sees rows inserted before it has seen the change that is still being announced.
struct ChangeScope
{
    explicit ChangeScope(int& depth) : m_depth(depth) { ++m_depth; }
    ~ChangeScope() { --m_depth; }
    int& m_depth;
};

} // namespace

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
    m_totalsFuture.cancel();
    dropMaterialized();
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
    QString err;
    if (m_mode == Mode::Memory || (m_mode == Mode::Sql && m_atEnd && m_rowCount == m_serverRows && m_totalsKnown))
        recomputeMemorySums();
    else if (m_mode == Mode::Sql && m_db && m_deferTotals)
        startTotals(); // other columns may sum other fields
    else if (m_mode == Mode::Sql && m_db)
        computeSqlAggregates(*m_db, &err);
    else
        m_sums = QList<QVariant>(m_columns.size());
    endResetModel();
    emit footerChanged();
    if (!err.isEmpty()) {
        m_lastError = err;
        emit fetchFailed(err);
    }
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

bool GridModel::coerce(GridValueType type, const QVariant& value, QVariant* out)
{
    if (type == GridValueType::Auto) {
        *out = value;
        return true;
    }
    const bool isText = value.typeId() == QMetaType::QString;
    const QString text = isText ? value.toString().trimmed() : QString();
    if (!value.isValid() || value.isNull() || (isText && text.isEmpty() && type != GridValueType::Text)) {
        *out = QVariant();
        return true;
    }
    // A typed number without its grouping and currency sign.
    auto plain = [&text] {
        QString t = text;
        return t.remove(QLatin1Char(',')).remove(QChar(0xFFE5));
    };
    bool ok = false;
    switch (type) {
    case GridValueType::Text:
        *out = isText ? value : QVariant(editText(value));
        return true;
    case GridValueType::Money: {
        Money m;
        if (isMoney(value)) { m = value.value<Money>(); ok = true; }
        else if (isText) m = Money::fromString(text, &ok);
        else if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
            m = Money::fromDouble(value.toDouble(), &ok);
        else if (isNumber(value)) m = Money::fromString(value.toString(), &ok);
        if (!ok)
            return false;
        *out = QVariant::fromValue(m);
        return true;
    }
    case GridValueType::Quantity: {
        const double d = isText ? plain().toDouble(&ok) : (isNumber(value) ? (ok = true, value.toDouble()) : 0.0);
        // Finite and within the range both engines keep exactly (typed "1e20" or "inf" is refused).
        if (!ok || !Quantity::inRange(d))
            return false;
        *out = QVariant(d);
        return true;
    }
    case GridValueType::Integer: {
        const qint64 i = isText ? plain().toLongLong(&ok) : value.toLongLong(&ok);
        if (!ok || (!isText && isNumber(value) && !isMoney(value) && double(i) != value.toDouble()))
            return false;
        *out = QVariant(i);
        return true;
    }
    case GridValueType::Date: {
        const QDate d = value.typeId() == QMetaType::QDate ? value.toDate()
                        : value.typeId() == QMetaType::QDateTime ? value.toDateTime().date()
                        : QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        if (!d.isValid())
            return false;
        *out = QVariant(d);
        return true;
    }
    case GridValueType::Flag: {
        if (value.typeId() == QMetaType::Bool) { *out = QVariant(value.toBool() ? 1 : 0); return true; }
        const qint64 i = isText ? text.toLongLong(&ok) : value.toLongLong(&ok);
        if (!ok || (i != 0 && i != 1))
            return false;
        *out = QVariant(int(i));
        return true;
    }
    case GridValueType::Auto:
        break;
    }
    *out = value;
    return true;
}

// --- sources --------------------------------------------------------------------------------------------

void GridModel::resetState()
{
    m_mode = Mode::Closed;
    m_fields.clear();
    m_values.clear();
    m_store.reset(0);
    m_rowCount = 0;
    m_options = GridQueryOptions();
    m_lastKey.clear();
    m_totalsFuture.cancel();
    m_totalsFuture = QFuture<GridTotalsResult>();
    m_totalsKnown = true;
    ++m_totalsGeneration;
    m_sql = Sql();
    m_filter = Sql();
    m_db = nullptr;
    m_types.clear();
    m_atEnd = true;
    m_serverRows = 0;
    m_sortField = -1;
    m_sortOrder = Qt::AscendingOrder;
    m_sums = QList<QVariant>(m_columns.size());
    m_columnField = QList<int>(m_columns.size(), -1);
}

void GridModel::clear()
{
    ChangeScope changing(m_changing);
    beginResetModel();
    dropMaterialized();
    resetState();
    endResetModel();
    emit footerChanged();
    emit sourceReset();
}

void GridModel::setRows(const QStringList& fields, const QList<QVariantList>& rows)
{
    ChangeScope changing(m_changing);
    beginResetModel();
    dropMaterialized();
    resetState();
    m_mode = Mode::Memory;
    m_fields = fields;
    m_values.reserve(qsizetype(rows.size()) * fields.size());
    for (const QVariantList& r : rows)
        for (int f = 0; f < fields.size(); ++f)
            m_values.append(f < r.size() ? r.at(f) : QVariant());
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
            if (coerce(t, cell(r, f), &v))
                cellRef(r, f) = v;
        }
    }
    recomputeMemorySums();
    endResetModel();
    emit footerChanged();
    emit sourceReset();
}

namespace {

// How a statement ends as far as its order goes.
enum class Ending {
    Unordered, // no ORDER BY (nor LIMIT and the like) at the top level
    Ordered,   // a final top-level ORDER BY at *orderAt, nothing after it that selects rows
    Fixed,     // the order decides which rows are selected (LIMIT/OFFSET/FETCH/FOR), or has placeholders
    Unknown,   // comments, unbalanced quotes or parentheses: left alone
};

Ending statementEnding(const QString& t, qsizetype* orderAt)
{
    // Walk the text outside quotes and parentheses; remember where the last "ORDER BY" at the top
    // level begins and which top-level words follow it.
    auto isWordChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    auto wordAt = [&](qsizetype i, QLatin1String w) {
        return t.mid(i, w.size()).compare(w, Qt::CaseInsensitive) == 0 && (i == 0 || !isWordChar(t.at(i - 1)))
               && (i + w.size() >= t.size() || !isWordChar(t.at(i + w.size())));
    };
    *orderAt = -1;
    int depth = 0;
    QChar quote;
    QList<qsizetype> topWords; // starts of top-level words after the last ORDER BY (all when none)
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (t.mid(i, 2) == QLatin1String("--") || t.mid(i, 2) == QLatin1String("/*")) {
            return Ending::Unknown;
        } else if (depth == 0 && isWordChar(c) && (i == 0 || !isWordChar(t.at(i - 1)))) {
            if (wordAt(i, QLatin1String("order"))) {
                qsizetype j = i + 5;
                while (j < t.size() && t.at(j).isSpace())
                    ++j;
                if (j > i + 5 && wordAt(j, QLatin1String("by"))) {
                    *orderAt = i;
                    topWords.clear();
                    continue;
                }
            }
            topWords << i;
        }
    }
    if (!quote.isNull() || depth != 0)
        return Ending::Unknown;
    for (qsizetype w : topWords)
        for (const char* stop : {"limit", "offset", "fetch", "for"})
            if (wordAt(w, QLatin1String(stop)))
                return Ending::Fixed;
    if (*orderAt < 0)
        return Ending::Unordered;
    if (t.mid(*orderAt).contains(QLatin1Char('?')))
        return Ending::Fixed;
    return Ending::Ordered;
}

} // namespace

QString GridModel::withTieBreakers(const QString& statement, int fieldCount)
{
    qsizetype orderAt = -1;
    const Ending ending = statementEnding(statement, &orderAt);
    if (fieldCount <= 0 || (ending != Ending::Ordered && ending != Ending::Unordered))
        return statement;
    QString text = statement.trimmed();
    for (int i = 1; i <= fieldCount; ++i)
        text += (i == 1 && ending == Ending::Unordered ? QStringLiteral(" ORDER BY %1") : QStringLiteral(", %1")).arg(i);
    return text;
}

Sql GridModel::baseStatement(bool tieBreak) const
{
    // The window's statement becomes a subquery: a closing semicolon would end it early.
    QString text = m_sql.text().trimmed();
    while (text.endsWith(QLatin1Char(';')))
        text = text.chopped(1).trimmed();
    // Rows are read block by block, each block a statement of its own. Rows that tie on the window's
    // ORDER BY may come in another order in each of them (PostgreSQL sorts a LIMIT with a bounded heap),
    // and a statement without ORDER BY may be planned anew for each LIMIT (an ordered index scan for
    // the first rows, a hash for the rest), so a row could show twice and another never: the result's
    // own fields, by position, settle ties or give the order.
    if (tieBreak)
        text = withTieBreakers(text, int(m_fields.size()));
    if (m_filter.isEmpty()) {
        Sql s(text);
        for (const QVariant& v : m_sql.values())
            s.bind(SqlValue::raw(v));
        return s;
    }
    Sql s(QStringLiteral("SELECT * FROM (") + text + QStringLiteral(") AS f WHERE ("));
    for (const QVariant& v : m_sql.values())
        s.bind(SqlValue::raw(v));
    s.add(m_filter);
    s.add(QStringLiteral(")"));
    return s;
}

Sql GridModel::orderedStatement() const
{
    // A title click sorts in the outer statement, with every field as a tie-breaker of its own.
    const Sql base = baseStatement(m_sortField < 0);
    Sql s(QStringLiteral("SELECT * FROM (") + base.text() + QStringLiteral(") AS t"));
    for (const QVariant& v : base.values())
        s.bind(SqlValue::raw(v));
    const int f = m_sortField;
    if (f >= 0 && f < m_fields.size()) {
        // By position, so no field name from a stored layout ever becomes SQL text. The other fields
        // follow as tie-breakers: rows are read in several statements and must come in the same order
        // every time.
        s.add(QStringLiteral(" ORDER BY %1 %2").arg(f + 1).arg(m_sortOrder == Qt::AscendingOrder
                                                                   ? QStringLiteral("ASC NULLS FIRST")
                                                                   : QStringLiteral("DESC NULLS LAST")));
        for (int i = 0; i < m_fields.size(); ++i)
            if (i != f)
                s.add(QStringLiteral(", %1").arg(i + 1));
    }
    return s;
}

namespace {

// The condition "this row comes after the row whose keys were last" for ORDER BY keys[0] dir0,
// keys[1] dir1, … (ascending with nulls first, descending with nulls last), the last key unique:
// (k0 after v0) OR (k0 = v0 AND k1 after v1) OR … A null key value is compared with IS NULL, so
// rows with null keys are neither skipped nor read twice. A leading k0 >= v0 lets an index on k0
// start at the right place.
Sql keysAfter(const QStringList& keys, const QList<bool>& descending, const QVariantList& last)
{
    // All ascending and no null value in the last row (a list by code and F_ID): one row comparison,
    // which an index on the keys serves as a range on both engines. A null key of a later row
    // makes the comparison null: such a row sorts first in its group, before the last row.
    if (std::none_of(descending.cbegin(), descending.cend(), [](bool d) { return d; })
        && std::none_of(last.cbegin(), last.cend(), [](const QVariant& v) { return v.isNull(); })) {
        Sql s(QStringLiteral("(") + keys.join(QStringLiteral(", ")) + QStringLiteral(") > ("));
        for (int i = 0; i < keys.size(); ++i)
            s.add(i == 0 ? QStringLiteral("?") : QStringLiteral(", ?"), {SqlValue::raw(last.at(i))});
        s.add(QStringLiteral(")"));
        return s;
    }
    Sql s(QStringLiteral("("));
    const bool firstKnown = !last.value(0).isNull() && !descending.value(0);
    if (firstKnown)
        s.add(keys.at(0) + QStringLiteral(" >= ? AND ("), {SqlValue::raw(last.at(0))});
    for (int i = 0; i < keys.size(); ++i) {
        s.add(i == 0 ? QStringLiteral("(") : QStringLiteral(" OR ("));
        for (int j = 0; j < i; ++j) {
            if (last.at(j).isNull())
                s.add(keys.at(j) + QStringLiteral(" IS NULL AND "));
            else
                s.add(keys.at(j) + QStringLiteral(" = ? AND "), {SqlValue::raw(last.at(j))});
        }
        const bool desc = descending.at(i);
        if (last.at(i).isNull())
            s.add(desc ? QStringLiteral("1 = 0") : keys.at(i) + QStringLiteral(" IS NOT NULL"));
        else if (desc)
            s.add(QStringLiteral("(") + keys.at(i) + QStringLiteral(" < ? OR ") + keys.at(i) + QStringLiteral(" IS NULL)"),
                  {SqlValue::raw(last.at(i))});
        else
            s.add(keys.at(i) + QStringLiteral(" > ?"), {SqlValue::raw(last.at(i))});
        s.add(QStringLiteral(")"));
    }
    s.add(firstKnown ? QStringLiteral("))") : QStringLiteral(")"));
    return s;
}

QString trimmedStatement(const Sql& sql)
{
    QString text = sql.text().trimmed();
    while (text.endsWith(QLatin1Char(';')))
        text = text.chopped(1).trimmed();
    return text;
}

} // namespace

QStringList GridModel::orderKeys() const
{
    QStringList keys;
    if (m_sortField >= 0 && m_sortField < m_fields.size())
        keys << m_fields.at(m_sortField);
    if (!m_tempTable.isEmpty())
        keys << QStringLiteral("grid_rn");
    else
        keys << m_options.keys;
    return keys;
}

bool GridModel::keyed() const
{
    if (m_tempTable.isEmpty() && m_options.keys.isEmpty())
        return false;
    // Key names become SQL text: only plain names of the result itself.
    const QStringList keys = orderKeys();
    return std::all_of(keys.cbegin(), keys.cend(), [](const QString& k) { return Sql::isIdentifier(k); });
}

Sql GridModel::blockStatement(qint64 limit, bool fromStart) const
{
    if (!keyed()) {
        // The statement's own order, completed by every field; blocks by position.
        Sql s = orderedStatement();
        s.add(QStringLiteral(" LIMIT ? OFFSET ?"), {qint64(limit < 0 ? std::numeric_limits<qint64>::max() : limit),
                                                   qint64(fromStart ? 0 : m_rowCount)});
        return s;
    }
    Sql s;
    if (!m_tempTable.isEmpty()) {
        s = Sql(QStringLiteral("SELECT * FROM ") + m_tempTable + QStringLiteral(" AS t WHERE (1=1)"));
    } else {
        // The statement's own final ORDER BY gives way to the keys; what it selects stays.
        s = Sql(QStringLiteral("SELECT * FROM (") + withoutFinalOrderBy(trimmedStatement(m_sql))
                + QStringLiteral(") AS t WHERE (1=1)"));
        for (const QVariant& v : m_sql.values())
            s.bind(SqlValue::raw(v));
    }
    if (!m_filter.isEmpty()) {
        s.add(QStringLiteral(" AND ("));
        s.add(m_filter);
        s.add(QStringLiteral(")"));
    }
    const QStringList keys = orderKeys();
    QList<bool> descending(keys.size(), false);
    if (m_sortField >= 0 && m_sortOrder == Qt::DescendingOrder)
        descending[0] = true;
    if (!fromStart && m_rowCount > 0 && m_lastKey.size() == keys.size()) {
        s.add(QStringLiteral(" AND "));
        s.add(keysAfter(keys, descending, m_lastKey));
    }
    QStringList order;
    for (int i = 0; i < keys.size(); ++i)
        order << keys.at(i) + (descending.at(i) ? QStringLiteral(" DESC NULLS LAST") : QStringLiteral(" ASC NULLS FIRST"));
    s.add(QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", ")));
    if (limit >= 0)
        s.add(QStringLiteral(" LIMIT ?"), {limit});
    return s;
}

bool GridModel::readBlock(qint64 limit, bool fromStart, GridRowStore* into, int* got, QVariantList* lastKey,
                          QString* error, QStringList* fields, QList<QMetaType>* types) const
{
    // The statement is read to its end before returning, so nothing stays pending on the shared
    // connection (PostgreSQL would drop a pending result as soon as any other statement runs, and
    // SQLite refuses a backup while one is open).
    QSqlQuery q;
    if (!m_db->query(blockStatement(limit, fromStart), q, true)) {
        *error = m_db->lastError();
        return false;
    }
    const QSqlRecord rec = q.record();
    QStringList names;
    QList<QMetaType> metas;
    for (int i = m_hiddenFields; i < rec.count(); ++i) {
        names << rec.fieldName(i);
        metas << rec.field(i).metaType();
    }
    const int n = int(names.size());
    QList<int> keyAt; // positions of the key fields in the read record
    if (keyed())
        for (const QString& k : orderKeys()) {
            const int at = rec.indexOf(k);
            if (at < 0) {
                *error = QStringLiteral("key field %1 is not in the result").arg(k);
                return false;
            }
            keyAt << at;
        }
    if (fromStart)
        into->reset(n);
    const int before = into->rowCount();
    *got = 0;
    QVariantList row;
    row.reserve(n);
    QVariantList keys; // the keys of the last row, as the server sent them (bound again as they came)
    while (q.next()) {
        row.clear();
        for (int i = 0; i < n; ++i) {
            QVariant v = q.value(i + m_hiddenFields);
            if (v.typeId() == QMetaType::QString && metas.at(i).id() == QMetaType::Double && !v.isNull())
                v = numberFromText(v.toString());
            row.append(std::move(v));
        }
        into->append(row);
        ++*got;
        if (!keyAt.isEmpty()) {
            keys.clear();
            for (int at : keyAt)
                keys.append(q.value(at));
        }
    }
    if (q.lastError().isValid()) {
        *error = q.lastError().text();
        into->truncate(before);
        return false;
    }
    if (*got > 0 && lastKey)
        *lastKey = keys;
    if (fields) *fields = names;
    if (types) *types = metas;
    return true;
}

bool GridModel::setQuery(const Sql& sql, Database& db, const GridQueryOptions& options)
{
    return open(sql, Sql(), db, -1, Qt::AscendingOrder, {}, options, false);
}

bool GridModel::setFilter(const Sql& condition)
{
    if (m_mode != Mode::Sql || !m_db)
        return false;
    // Copies: open() starts by clearing the members. A materialized result is filtered where it is.
    const Sql sql = m_sql;
    const QStringList fields = m_fields;
    const GridQueryOptions options = m_options;
    return open(sql, condition, *m_db, m_sortField, m_sortOrder, fields, options, true);
}

bool GridModel::materialize(Database& db, const Sql& sql)
{
    // The columns first (the statement read for no rows), so the table can be created without the
    // statement's bound values, which a CREATE TABLE … AS cannot take on every engine; then one
    // INSERT … SELECT numbers the rows in the statement's own order.
    static int serial = 0;
    const QString name = QStringLiteral("tarvo_grid_%1").arg(++serial);
    const QString text = trimmedStatement(sql);
    Sql probe(QStringLiteral("SELECT * FROM (") + text + QStringLiteral(") AS s WHERE 1 = 0"));
    for (const QVariant& v : sql.values())
        probe.bind(SqlValue::raw(v));
    QSqlQuery q;
    if (!db.query(probe, q, true)) {
        m_lastError = db.lastError();
        return false;
    }
    const QSqlRecord rec = q.record();
    q = QSqlQuery();
    QStringList columns{QStringLiteral("grid_rn ") + db.dialect().resultColumnType(QMetaType::LongLong)};
    for (int i = 0; i < rec.count(); ++i) {
        if (!Sql::isIdentifier(rec.fieldName(i)) || rec.fieldName(i).compare(QLatin1String("grid_rn"), Qt::CaseInsensitive) == 0) {
            m_lastError = QStringLiteral("result field \"%1\" cannot be kept in a table").arg(rec.fieldName(i));
            return false;
        }
        columns << rec.fieldName(i) + QLatin1Char(' ') + db.dialect().resultColumnType(rec.field(i).metaType().id());
    }
    Sql fill(QStringLiteral("INSERT INTO ") + name + QStringLiteral(" SELECT ROW_NUMBER() OVER (), s.* FROM (") + text
             + QStringLiteral(") AS s"));
    for (const QVariant& v : sql.values())
        fill.bind(SqlValue::raw(v));
    if (!db.exec(Sql(db.dialect().createWorkTablePrefix() + name + QStringLiteral(" (") + columns.join(QStringLiteral(", "))
                     + QStringLiteral(")")))
        || !db.exec(fill)
        || !db.exec(Sql(QStringLiteral("CREATE UNIQUE INDEX ") + name + QStringLiteral("_rn ON ") + name
                        + QStringLiteral(" (grid_rn)")))) {
        m_lastError = db.lastError();
        db.exec(Sql(QStringLiteral("DROP TABLE IF EXISTS ") + name));
        return false;
    }
    m_tempTable = name;
    m_tempConnection = db.db().connectionName();
    m_hiddenFields = 1;
    return true;
}

void GridModel::dropMaterialized()
{
    if (m_tempTable.isEmpty())
        return;
    // By connection name: the Database object may be gone already, its connection with it.
    QSqlDatabase c = QSqlDatabase::database(m_tempConnection, false);
    if (c.isValid() && c.isOpen())
        QSqlQuery(c).exec(QStringLiteral("DROP TABLE IF EXISTS ") + m_tempTable);
    m_tempTable.clear();
    m_tempConnection.clear();
    m_hiddenFields = 0;
}

bool GridModel::open(const Sql& sql, const Sql& filter, Database& db, int sortField, Qt::SortOrder sortOrder,
                     const QStringList& knownFields, const GridQueryOptions& options, bool keepTemp)
{
    ChangeScope changing(m_changing);
    beginResetModel();
    const QString temp = keepTemp ? m_tempTable : QString();
    const QString tempConnection = keepTemp ? m_tempConnection : QString();
    if (!keepTemp)
        dropMaterialized();
    resetState();
    m_lastError.clear();
    m_sql = sql;
    m_filter = filter;
    m_options = options;
    m_fields = knownFields; // the sort refers to them until the first read names them again
    m_sortField = sortField;
    m_sortOrder = sortOrder;
    m_db = &db;
    m_tempTable = temp;
    m_tempConnection = tempConnection;
    m_hiddenFields = temp.isEmpty() ? 0 : 1;
    QStringList fields;
    QList<QMetaType> types;
    int got = 0;
    bool ok = !options.materialize || !m_tempTable.isEmpty() || materialize(db, sql);
    if (ok)
        ok = readBlock(m_blockSize, true, &m_store, &got, &m_lastKey, &m_lastError, &fields, &types);
    if (ok) {
        m_mode = Mode::Sql;
        m_fields = fields;
        m_types = types;
        m_rowCount = got;
        for (int c = 0; c < m_columns.size(); ++c)
            m_columnField[c] = fieldIndex(m_columns.at(c).fieldName);
        // Unkeyed, more rows follow, to be read by later statements: read the first block again in
        // the order they will use, now that the fields (the tie-breakers) are known.
        if (!keyed() && got >= m_blockSize && knownFields.size() != fields.size() && sortField < 0
            && baseStatement(true).text() != baseStatement(false).text()) {
            ok = readBlock(m_blockSize, true, &m_store, &got, &m_lastKey, &m_lastError);
            m_rowCount = got;
        }
    }
    if (ok) {
        m_atEnd = got < m_blockSize;
        if (m_atEnd) {
            // The whole result is here: count and sums need no second statement.
            m_serverRows = got;
            recomputeMemorySums();
        } else if (m_deferTotals) {
            startTotals();
        } else {
            computeSqlAggregates(db, &m_lastError);
            ok = m_lastError.isEmpty();
            m_atEnd = m_rowCount >= m_serverRows;
        }
    }
    if (!ok) {
        const QString err = m_lastError;
        dropMaterialized();
        resetState();
        m_lastError = err;
    }
    endResetModel();
    emit footerChanged();
    emit sourceReset();
    if (ok && m_totalsKnown)
        emit totalsReady();
    return ok;
}

QString GridModel::withoutFinalOrderBy(const QString& statement)
{
    // The ordering stays where it is part of what the statement selects, or where in doubt.
    qsizetype orderAt = -1;
    if (statementEnding(statement, &orderAt) != Ending::Ordered)
        return statement;
    return statement.left(orderAt).trimmed();
}

Sql GridModel::totalsStatement(QList<int>* summed) const
{
    summed->clear();
    QString select = QStringLiteral("SELECT COUNT(*)");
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
        if (f < m_types.size() && !summableType(m_types.at(f)))
            continue;
        select += QStringLiteral(", SUM(") + name + QLatin1Char(')');
        *summed << c;
    }
    if (!m_tempTable.isEmpty()) {
        Sql s(select + QStringLiteral(" FROM ") + m_tempTable + QStringLiteral(" AS t"));
        if (!m_filter.isEmpty()) {
            s.add(QStringLiteral(" WHERE ("));
            s.add(m_filter);
            s.add(QStringLiteral(")"));
        }
        return s;
    }
    // The count and the sums do not depend on the order: without it the server skips the sort (or
    // the ordered walk of an index, three times slower than a plain scan on SQLite).
    const Sql base = baseStatement(false);
    Sql s(select + QStringLiteral(" FROM (") + withoutFinalOrderBy(base.text()) + QStringLiteral(") AS t"));
    for (const QVariant& v : base.values())
        s.bind(SqlValue::raw(v));
    return s;
}

void GridModel::applyTotals(const GridTotalsResult& r)
{
    m_totalsKnown = true;
    m_sums = QList<QVariant>(m_columns.size());
    if (!r.ok) {
        m_lastError = r.error;
        return;
    }
    m_serverRows = qMax<qint64>(r.values.value(0).toLongLong(), m_rowCount);
    if (m_rowCount >= m_serverRows)
        m_atEnd = true;
    for (int i = 0; i < m_totalsColumns.size() && i + 1 < r.values.size(); ++i) {
        QVariant v = r.values.at(i + 1);
        if (v.typeId() == QMetaType::QString && !v.isNull())
            v = numberFromText(v.toString());
        m_sums[m_totalsColumns.at(i)] = v;
    }
}

void GridModel::computeSqlAggregates(Database& db, QString* error)
{
    GridTotalsResult r;
    QSqlQuery q;
    if (!db.query(totalsStatement(&m_totalsColumns), q, true)) {
        r.error = db.lastError();
    } else if (!q.next()) {
        r.error = q.lastError().isValid() ? q.lastError().text() : QStringLiteral("no aggregate row");
    } else {
        for (int i = 0; i < q.record().count(); ++i)
            r.values << q.value(i);
        r.ok = true;
    }
    q.finish();
    applyTotals(r);
    if (!r.ok)
        *error = r.error;
}

void GridModel::startTotals()
{
    m_totalsKnown = false;
    const int generation = ++m_totalsGeneration;
    const Sql s = totalsStatement(&m_totalsColumns);
    if (m_tempTable.isEmpty() && !usesPrivateTables(s.text())) {
        m_totalsFuture = startGridTotals(m_db->settings(), m_db->baseDir(), s);
        if (!m_totalsWatcher) {
            m_totalsWatcher = new QFutureWatcher<GridTotalsResult>(this);
            connect(m_totalsWatcher, &QFutureWatcherBase::finished, this, [this] {
                if (!m_totalsKnown && m_totalsFuture.isValid() && m_totalsFuture.isFinished())
                    finishTotals();
            });
        }
        m_totalsWatcher->setFuture(m_totalsFuture);
        return;
    }
    // Tables of this connection: on this connection, once the window has shown the first rows.
    QTimer::singleShot(0, this, [this, generation] {
        if (generation == m_totalsGeneration && !m_totalsKnown)
            finishTotals();
    });
}

void GridModel::finishTotals()
{
    if (m_totalsKnown)
        return;
    if (m_totalsFuture.isValid() && !m_totalsFuture.isCanceled()) {
        m_totalsFuture.waitForFinished();
        applyTotals(m_totalsFuture.result());
        m_totalsFuture = QFuture<GridTotalsResult>();
    } else if (m_db) {
        QString err;
        computeSqlAggregates(*m_db, &err);
    }
    const bool failed = !m_lastError.isEmpty();
    emit footerChanged();
    emit totalsReady();
    if (failed)
        emit fetchFailed(m_lastError);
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
        Money money;
        double real = 0;
        bool exact = false, any = false, overflow = false;
        for (int r = 0; r < m_rowCount; ++r) {
            const QVariant& v = cell(r, f);
            if (v.isNull() || !v.isValid())
                continue;
            if (isMoney(v) || v.typeId() == QMetaType::QString) {
                bool ok = true;
                const Money m = isMoney(v) ? v.value<Money>() : Money::fromString(v.toString(), &ok);
                if (!ok)
                    continue;
                bool fits = true;
                money = money.plus(m, &fits);
                if (!fits)
                    overflow = true;
                real += m.toDouble();
                exact = true;
            } else if (isNumber(v)) {
                bool fits = true;
                money = money.plus(Money::fromDouble(v.toDouble()), &fits);
                if (!fits)
                    overflow = true;
                real += v.toDouble();
            } else {
                continue;
            }
            any = true;
        }
        // A money sum beyond the exact range shows as a double rather than a wrapped amount.
        if (any)
            m_sums[c] = exact && !overflow ? QVariant::fromValue(money) : QVariant(real);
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
    return !parent.isValid() && m_mode == Mode::Sql && !m_atEnd && m_changing == 0;
}

void GridModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent) || !m_db)
        return;
    readMore(qBound(m_blockSize, m_rowCount, qMax(m_blockSize, keyed() ? kMaxKeyedChunk : kMaxChunk)));
}

void GridModel::fetchAll()
{
    // One statement for everything left, rather than a chunk at a time.
    if (canFetchMore() && m_db)
        readMore(-1);
}

void GridModel::readMore(qint64 limit)
{
    ChangeScope changing(m_changing);
    int got = 0;
    QString err;
    QVariantList lastKey;
    // The rows go straight into the store, after those shown; they show once announced.
    if (!readBlock(limit, false, &m_store, &got, &lastKey, &err)) {
        m_atEnd = true; // no retry loop from the view; a new query starts again
        m_lastError = err;
        emit fetchFailed(err);
        return;
    }
    if (got > 0) {
        m_lastKey = lastKey;
        beginInsertRows(QModelIndex(), m_rowCount, m_rowCount + got - 1);
        m_rowCount += got;
        endInsertRows();
    }
    m_atEnd = limit < 0 || got < limit || (m_totalsKnown && m_rowCount >= m_serverRows);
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

QString GridModel::formatValue(const QVariant& value, const QString& format)
{
    if (!value.isValid() || value.isNull())
        return QString();
    if (isMoney(value))
        return format.isEmpty() ? plainNumber(value) : FormatFloat(format, value.value<Money>());
    if (isNumber(value)) {
        if (format.isEmpty())
            return plainNumber(value);
        if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::ULongLong
            || value.typeId() == QMetaType::Int || value.typeId() == QMetaType::UInt)
            return FormatFloat(format, Money::fromUnits(value.toLongLong() * 10000));
        return FormatFloat(format, value.toDouble());
    }
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QByteArray:
        return QString();
    default:
        return value.toString();
    }
}

QString GridModel::displayText(int row, int column) const
{
    if (column < 0 || column >= m_columns.size())
        return QString();
    const QVariant v = value(row, column);
    QString text = formatValue(v, m_columns.at(column).displayFormat);
    if (m_textHook)
        m_textHook(row, column, v, text);
    return text;
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rowCount || index.column() >= m_columns.size())
        return QVariant();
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
        if (!coerce(type, value, &v))
            return false; // not of the column's type: the cell keeps its value
        return setValue(index.row(), m_fields.at(f), v);
    }
    // No declared type: a typed number follows what the cell held.
    const QVariant old = cell(index.row(), f);
    const bool numeric = isNumber(old) || !m_columns.at(index.column()).displayFormat.isEmpty();
    if (numeric && value.typeId() == QMetaType::QString) {
        const QString t = value.toString().trimmed();
        if (t.isEmpty()) {
            v = QVariant();
        } else {
            bool ok = false;
            const Money m = Money::fromString(t, &ok);
            if (!ok)
                return false; // not a number: the cell keeps its value
            if (isMoney(old)) {
                v = QVariant::fromValue(m);
            } else {
                QString plain = t;
                plain.remove(QLatin1Char(',')).remove(QChar(0xFFE5));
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
    if (!coerce(fieldType(f), value, &typed))
        return false;
    QVariant& c = cellRef(row, f);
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
    for (int f = 0; f < m_fields.size(); ++f)
        m_values.append(QVariant());
    ++m_rowCount;
    ++m_serverRows;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const int f = fieldIndex(it.key());
        QVariant typed;
        if (f >= 0 && coerce(fieldType(f), it.value(), &typed))
            cellRef(row, f) = typed;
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
    const qsizetype n = m_fields.size();
    m_values.remove(qsizetype(row) * n, qsizetype(count) * n);
    m_rowCount -= count;
    m_serverRows = m_rowCount;
    endRemoveRows();
    recomputeMemorySums();
    emit footerChanged();
    return true;
}

QList<QVariantMap> GridModel::allRows() const
{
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
        const int oldField = m_sortField;
        const Qt::SortOrder oldOrder = m_sortOrder;
        m_sortField = fieldOfColumn(column);
        m_sortOrder = order;
        int got = 0;
        QString err;
        GridRowStore rows;
        QVariantList lastKey;
        const int limit = qMax(m_blockSize, qMin(m_rowCount, keyed() ? kMaxKeyedChunk : kMaxChunk));
        if (!readBlock(limit, true, &rows, &got, &lastKey, &err)) {
            m_sortField = oldField;
            m_sortOrder = oldOrder;
            m_lastError = err;
            emit fetchFailed(err);
            return;
        }
        beginResetModel();
        m_store = std::move(rows);
        m_lastKey = lastKey;
        m_rowCount = got;
        m_atEnd = got < limit || (m_totalsKnown && m_rowCount >= m_serverRows);
        endResetModel();
        emit sourceReset();
        return;
    }
    const int f = fieldOfColumn(column);
    QList<int> perm(m_rowCount);
    std::iota(perm.begin(), perm.end(), 0);
    std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) {
        const int c = compareValues(cell(a, f), cell(b, f));
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QList<int> newPos(m_rowCount);
    for (int i = 0; i < m_rowCount; ++i)
        newPos[perm.at(i)] = i;
    QList<QVariant> sorted;
    sorted.reserve(m_values.size());
    const qsizetype n = m_fields.size();
    for (int i = 0; i < m_rowCount; ++i)
        for (qsizetype k = 0; k < n; ++k)
            sorted.append(m_values.at(qsizetype(perm.at(i)) * n + k));
    m_values = std::move(sorted);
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
    if (m_sortField < 0 || m_sortField >= m_fields.size())
        return -1;
    return columnOfField(m_fields.at(m_sortField));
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
        return formatValue(footerValue(column).isValid() ? footerValue(column) : QVariant(0.0), c.displayFormat);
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
            QString t = formatValue(v, m_columns.at(c).displayFormat);
            if (m_textHook)
                m_textHook(row, c, v, t);
            texts << t;
        }
        if (values)
            values->append(cellValues);
        return texts;
    };
    waitForTotals();
    if (m_mode != Mode::Sql || (m_atEnd && m_rowCount >= m_serverRows)) {
        rows->reserve(m_rowCount);
        for (int r = 0; r < m_rowCount; ++r)
            rows->append(rowTexts(r, [&](int c) { return value(r, c); }));
        return true;
    }
    QSqlQuery q;
    if (!m_db->query(blockStatement(-1, true), q, true)) {
        m_lastError = m_db->lastError();
        return false;
    }
    rows->reserve(int(m_serverRows));
    int r = 0;
    while (q.next()) {
        rows->append(rowTexts(r++, [&](int c) {
            const int f = fieldOfColumn(c);
            if (f < 0)
                return QVariant();
            QVariant v = q.value(f + m_hiddenFields);
            if (v.typeId() == QMetaType::QString && f < m_types.size() && m_types.at(f).id() == QMetaType::Double
                && !v.isNull())
                v = numberFromText(v.toString());
            return v;
        }));
    }
    if (q.lastError().isValid()) {
        m_lastError = q.lastError().text();
        rows->clear();
        if (values)
            values->clear();
        return false;
    }
    return true;
}
