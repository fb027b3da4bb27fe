#include "GridPageSource.h"

#include "Database.h"
#include "GridFormat.h"
#include "SqliteRows.h"

#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <atomic>
#include <cmath>
#include <sqlite3.h>

namespace GridPageSource {

namespace {

// The result's table went with the session that made it: the server ended that session and a new
// one was made (see Database). Read now, the table would be missing or, worse, another's.
bool tableGone(const Database& db, const GridStatement& st)
{
    return !st.table.isEmpty() && st.tableSession != db.connectionSerial();
}

// A value of the statement's current row as the driver would give it (for the keys).
QVariant sqliteValue(sqlite3_stmt* stmt, int i)
{
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_column_int64(stmt, i)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(stmt, i));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                                          sqlite3_column_bytes(stmt, i)));
    case SQLITE_BLOB: {
        const char* p = static_cast<const char*>(sqlite3_column_blob(stmt, i));
        return QVariant(QByteArray(p, sqlite3_column_bytes(stmt, i)));
    }
    default: return QVariant();
    }
}

// On SQLite the rows after the first are read straight from the statement into the row store:
// texts stay the UTF-8 the database holds instead of going to UTF-16 in the driver and back, and no
// QVariant is made per cell. The driver has already stepped to the first row when the query ran and
// keeps it aside, so that row comes through the query, and every later one from the statement; the
// query is not asked for rows again. Values come out as the driver gives them (whole numbers as
// 64-bit integers, texts, blobs), and a text in a column of real numbers goes through the same
// conversion as on the other path.
bool readSqliteRows(QSqlQuery& q, sqlite3_stmt* stmt, int hidden, const QList<QMetaType>& metas,
                    const QList<int>& keyAt, GridBlock* b)
{
    if (!q.next()) {
        if (q.lastError().isValid()) {
            b->error = q.lastError().text();
            return false;
        }
        return true;
    }
    const int n = int(metas.size());
    QList<bool> realColumn(n);
    for (int i = 0; i < n; ++i)
        realColumn[i] = metas.at(i).id() == QMetaType::Double;
    auto keys = [&](QVariantList* into) {
        into->clear();
        for (int at : keyAt)
            into->append(sqliteValue(stmt, at));
    };
    if (!keyAt.isEmpty())
        keys(&b->firstKey);
    bool first = true;
    while (true) {
        GridRowStore& rows = b->rows;
        rows.beginRow();
        for (int i = 0; i < n; ++i) {
            const int c = i + hidden;
            if (first) {
                // The row the driver stepped to and keeps: through the query.
                QVariant v = q.value(c);
                if (v.typeId() == QMetaType::QString && realColumn.at(i) && !v.isNull())
                    v = GridFormat::numberFromText(v.toString());
                rows.putValue(v);
                continue;
            }
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER: rows.putInt64(sqlite3_column_int64(stmt, c)); break;
            case SQLITE_FLOAT: rows.putDouble(sqlite3_column_double(stmt, c)); break;
            case SQLITE_TEXT: {
                const char* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                const int size = sqlite3_column_bytes(stmt, c);
                if (realColumn.at(i))
                    rows.putValue(GridFormat::numberFromText(QString::fromUtf8(t, size)));
                else
                    rows.putText(t, size);
                break;
            }
            case SQLITE_BLOB:
                rows.putBytes(static_cast<const char*>(sqlite3_column_blob(stmt, c)), sqlite3_column_bytes(stmt, c));
                break;
            default: rows.putNull();
            }
        }
        if (!keyAt.isEmpty()) {
            if (first)
                b->lastKey = b->firstKey;
            else
                keys(&b->lastKey);
        }
        first = false;
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            return true;
        if (rc != SQLITE_ROW) {
            b->error = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(stmt)));
            return false;
        }
    }
}

// Appends every row of an executed query to b.rows; the fields and types come from its record (after
// the hidden ones), the keys of the last row from the fields named `keys`.
bool readRows(QSqlQuery& q, const GridStatement& st, const QStringList& keys, GridBlock* b)
{
    const QSqlRecord rec = q.record();
    const int hidden = st.hiddenFields();
    QStringList names;
    QList<QMetaType> metas;
    for (int i = hidden; i < rec.count(); ++i) {
        names << rec.fieldName(i);
        metas << rec.field(i).metaType();
    }
    const int n = int(names.size());
    QList<int> keyAt; // positions of the key fields in the record
    for (const QString& k : keys) {
        const int at = rec.indexOf(k);
        if (at < 0) {
            b->error = QStringLiteral("key field %1 is not in the result").arg(k);
            return false;
        }
        keyAt << at;
    }
    if (b->fields.isEmpty()) {
        b->fields = names;
        b->types = metas;
        b->rows.reset(n);
    }
    if (sqlite3_stmt* stmt = SqliteRows::statementOf(q))
        return readSqliteRows(q, stmt, hidden, metas, keyAt, b);
    QVariantList row;
    row.reserve(n);
    while (q.next()) {
        row.clear();
        for (int i = 0; i < n; ++i) {
            QVariant v = q.value(i + hidden);
            if (v.typeId() == QMetaType::QString && metas.at(i).id() == QMetaType::Double && !v.isNull())
                v = GridFormat::numberFromText(v.toString());
            row.append(std::move(v));
        }
        b->rows.append(row);
        if (!keyAt.isEmpty()) {
            if (b->rows.rowCount() == 1)
                for (int at : keyAt)
                    b->firstKey.append(q.value(at));
            b->lastKey.clear();
            for (int at : keyAt)
                b->lastKey.append(q.value(at));
        }
    }
    if (q.lastError().isValid()) {
        b->error = q.lastError().text();
        return false;
    }
    return true;
}

// How many leading values the next range of a block reads, after `read` values gave `rows` rows
// and `values` were asked for last: as many as the rows still missing need at the rate seen so far,
// with a quarter more, but never more than twice the last (a value can hold many rows: a goods of a
// ledger) nor fewer than one. Where most values give no row (a toggle hides most of a result) the
// doubling alone would read up to twice the values the block needs.
qint64 nextValues(qint64 values, qint64 read, qint64 rows, qint64 limit)
{
    if (limit < 0 || rows <= 0)
        return values * 2;
    const double missing = double(limit - rows);
    const double wanted = std::ceil(missing * double(read) / double(rows) * 1.25);
    return qBound<qint64>(1, qint64(std::min(wanted, double(values * 2))), values * 2);
}

// By a leading key: the rows of its next values, as many values at a time as the rows asked for
// need (one at first, then at most twice as many as long as too few rows came: nextValues), whole
// values only. The values are fetched four for every row asked at once, so that the leading
// statement runs about once a block, not once for every range read: it may be computed whole at
// each fetch (the order codes a period's lines name), and where a toggle hides most of a result a
// block reads several values for each row it shows.
GridBlock readLeading(Database& db, const GridStatement& st, qint64 limit, const QVariantList& after, bool reverse)
{
    GridBlock b;
    QVariant fetchedLast = after.value(0); // the last value fetched, read or not
    bool hasFetched = !after.isEmpty();
    bool exhausted = false;                // no value after the fetched ones
    QVariantList pending;                  // fetched, not read yet, in reading order
    qint64 values = 1;
    qint64 read = 0;                       // values read so far
    while (true) {
        if (pending.size() < values && !exhausted) {
            const qint64 ask = qMax<qint64>(values - pending.size(), limit < 0 ? 1024 : 4 * limit);
            QSqlQuery q;
            if (!db.query(st.leadingValues(ask, fetchedLast, hasFetched, reverse), q, true)) {
                b.error = db.lastError();
                return b;
            }
            qint64 got = 0;
            while (q.next()) {
                pending << q.value(0);
                ++got;
            }
            if (q.lastError().isValid()) {
                b.error = q.lastError().text();
                return b;
            }
            q = QSqlQuery();
            if (got > 0) {
                fetchedLast = pending.last();
                hasFetched = true;
            }
            exhausted = got < ask;
        }
        if (pending.isEmpty()) {
            b.atEnd = true;
            break;
        }
        const QVariantList keys = pending.mid(0, qMin<qsizetype>(values, pending.size()));
        pending.remove(0, keys.size());
        const QVariant first = reverse ? keys.last() : keys.first();
        const QVariant lastValue = reverse ? keys.first() : keys.last();
        QSqlQuery rows;
        if (!db.query(st.leadingRange(first, lastValue, reverse), rows, true)) {
            b.error = db.lastError();
            return b;
        }
        if (!readRows(rows, st, {}, &b))
            return b;
        b.lastLeading = keys.last();
        b.hasLeading = true;
        if (pending.isEmpty() && exhausted) {
            b.atEnd = true;
            break;
        }
        if (limit >= 0 && b.rows.rowCount() >= limit)
            break;
        read += keys.size();
        values = nextValues(values, read, b.rows.rowCount(), limit);
    }
    if (b.hasLeading)
        b.lastKey = {b.lastLeading};
    b.ok = true;
    return b;
}

} // namespace

GridBlock read(Database& db, const GridStatement& st, qint64 limit, const QVariantList& after, bool reverse,
               qint64 position, qint64 skip)
{
    if (st.byLeadingKey())
        return readLeading(db, st, limit, after, reverse);
    GridBlock b;
    QSqlQuery q;
    // Known gone before, or found gone by this statement (the session made again for it).
    if (tableGone(db, st) || !db.query(st.block(limit, after, reverse, position, skip), q, true)) {
        b.error = tableGone(db, st) ? DatabaseText::ResultGone : db.lastError();
        return b;
    }
    if (!readRows(q, st, st.keyed() ? st.orderKeys() : QStringList(), &b))
        return b;
    b.atEnd = limit < 0 || b.rows.rowCount() < limit;
    b.ok = true;
    return b;
}

bool materialize(Database& db, GridStatement& st, QString* error)
{
    // The columns first (the statement read for no rows), so the table can be typed without the
    // statement's bound values, which a CREATE TABLE … AS cannot take on every engine; then one
    // INSERT … SELECT, or one SELECT … INTO where the dialect prefers it, numbers the rows in the
    // order shown.
    static std::atomic<int> serial{0};
    const QString name = QStringLiteral("tarvo_grid_%1").arg(++serial);
    QSqlQuery q;
    if (!db.query(st.probe(), q, true)) {
        *error = db.lastError();
        return false;
    }
    const QSqlRecord rec = q.record();
    q = QSqlQuery();
    QStringList fields;
    QList<QMetaType> types;
    for (int i = 0; i < rec.count(); ++i) {
        if (!Sql::isIdentifier(rec.fieldName(i)) || rec.fieldName(i).compare(QLatin1String("grid_rn"), Qt::CaseInsensitive) == 0) {
            *error = QStringLiteral("result field \"%1\" cannot be kept in a table").arg(rec.fieldName(i));
            return false;
        }
        fields << rec.fieldName(i);
        types << rec.field(i).metaType();
    }
    // The whole result: a filter applies when the table is read, so it can change without a new run.
    GridStatement whole = st;
    whole.filter = Sql();
    whole.table.clear();
    if (whole.fields.isEmpty())
        whole.fields = fields;
    const QStringList make = GridStatement::tableStatements(name, fields, types, db.dialect());
    const bool filled = db.dialect().fillsWorkTableBySelectInto()
        ? db.exec(whole.fillInto(name, fields, types, db.dialect()))
        : db.exec(Sql(make.at(0))) && db.exec(whole.fill(name));
    if (!filled || !db.exec(Sql(make.at(1)))) {
        *error = db.lastError();
        db.exec(Sql(QStringLiteral("DROP TABLE IF EXISTS ") + name));
        return false;
    }
    st.table = name;
    st.tableSession = db.connectionSerial();
    return true;
}

void dropTable(const QString& connectionName, const QString& table)
{
    if (table.isEmpty())
        return;
    QSqlDatabase c = QSqlDatabase::database(connectionName, false);
    if (c.isValid() && c.isOpen())
        QSqlQuery(c).exec(QStringLiteral("DROP TABLE IF EXISTS ") + table);
}

void dropTable(Database& db, const QString& table)
{
    if (!table.isEmpty() && db.isOpen())
        db.exec(Sql(QStringLiteral("DROP TABLE IF EXISTS ") + table));
}

GridTotalsResult totals(Database& db, const GridStatement& st, const QStringList& summed)
{
    GridTotalsResult r;
    if (!tableGone(db, st))
        r = computeGridTotals(db, st.totals(summed));
    if (!r.ok && tableGone(db, st))
        r.error = DatabaseText::ResultGone;
    return r;
}

} // namespace GridPageSource
