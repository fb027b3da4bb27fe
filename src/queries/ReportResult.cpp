#include "ReportResult.h"

#include "Money.h"
#include "SqliteRows.h"

#include <QSqlError>
#include <QSqlQuery>
#include <cmath>
#include <sqlite3.h>

int ReportRows::column(const QString& name) const
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QStringList ReportRows::fieldNames() const
{
    QStringList r;
    for (const ReportField& f : fields)
        r << f.name;
    return r;
}

QVariant ReportRows::value(int row, const QString& name) const
{
    const int c = column(name);
    return c < 0 || row < 0 || row >= rows.size() ? QVariant() : rows[row][c];
}

QVariant normalizeValue(const QVariant& v, FieldKind kind)
{
    switch (kind) {
    case FieldKind::Text:
        return v.isNull() ? QString(QLatin1String("")) : v.toString();
    case FieldKind::Int:
    case FieldKind::Bool:
        return v.isNull() ? 0 : int(std::lround(v.toDouble()));
    case FieldKind::Date: {
        if (v.isNull())
            return QVariant();
        if (v.typeId() == QMetaType::QDate)
            return v;
        // SQLite keeps dates as 'yyyy-MM-dd' text; anything after the day is ignored. Read digit by
        // digit: a report of a million lines reads a million dates.
        const QString text = v.toString();
        if (text.size() < 10 || text.at(4) != u'-' || text.at(7) != u'-')
            return QVariant();
        int parts[3] = {0, 0, 0};
        const int from[3] = {0, 5, 8}, to[3] = {4, 7, 10};
        for (int p = 0; p < 3; ++p)
            for (int i = from[p]; i < to[p]; ++i) {
                const char16_t c = text.at(i).unicode();
                if (c < u'0' || c > u'9')
                    return QVariant();
                parts[p] = parts[p] * 10 + (c - u'0');
            }
        const QDate d(parts[0], parts[1], parts[2]);
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case FieldKind::Qty: {
        // Quantities are floating; summed on SQLite they pick up binary noise beyond the fourth
        // decimal, which no format shows: cut it so both engines give the same number.
        const double d = v.toDouble();
        return std::round(d * 10000.0) / 10000.0 + 0.0;
    }
    case FieldKind::Money: {
        // A column of money may be a sum beyond the range of one amount: read exactly, as a sum.
        // One that no sum holds is no amount to show: empty, never 0.
        bool ok = true;
        const Money m = Money::sumFromVariant(v, &ok);
        return ok ? QVariant::fromValue(m) : QVariant();
    }
    }
    return v;
}

bool readRows(QSqlQuery& q, const QList<ReportField>& fields, ReportRows* out, QString* error)
{
    out->fields = fields;
    out->rows.clear();
    const int n = int(fields.size());
    // SQLite, a result read once from start to end: every row after the first straight from the
    // statement (a detail of a million lines is read without the driver's copy of each row).
    sqlite3_stmt* stmt = q.isForwardOnly() ? SqliteRows::statementOf(q) : nullptr;
    bool more = q.next();
    while (more) {
        const bool first = out->rows.isEmpty();
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i) {
            const QVariant v = stmt && !first ? SqliteRows::driverValue(stmt, i) : q.value(i);
            if (fields[i].kind == FieldKind::Money) {
                bool ok = true;
                const Money m = Money::sumFromVariant(v, &ok);
                if (!ok) {
                    if (error)
                        *error = QStringLiteral("第 %1 行“%2”的金额 %3 无法表示（超出 -922,337,203,685,477.5807 至 "
                                                "922,337,203,685,477.5807 或不是数字）")
                                     .arg(out->rows.size() + 1)
                                     .arg(fields[i].name, v.toString());
                    out->rows.clear();
                    return false;
                }
                row << QVariant::fromValue(m); // as normalizeValue gives it, read once
                continue;
            }
            row << normalizeValue(v, fields[i].kind);
        }
        out->rows << row;
        if (!stmt) {
            more = q.next();
            continue;
        }
        const int rc = sqlite3_step(stmt);
        more = rc == SQLITE_ROW;
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            if (error)
                *error = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(stmt)));
            out->rows.clear();
            return false;
        }
    }
    if (q.lastError().isValid()) {
        if (error)
            *error = q.lastError().text();
        out->rows.clear();
        return false;
    }
    return true;
}

void addLeadingRange(Sql& sql, const QString& key, const QVariant& first, const QVariant& last)
{
    if (first.isNull() && last.isNull())
        sql.add(QStringLiteral(" and ") + key + QStringLiteral(" is null"));
    else if (first.isNull())
        sql.add(QStringLiteral(" and (") + key + QStringLiteral(" is null or ") + key + QStringLiteral(" <= ?)"),
                {SqlValue::raw(last)});
    else
        sql.add(QStringLiteral(" and ") + key + QStringLiteral(" >= ? and ") + key + QStringLiteral(" <= ?"),
                {SqlValue::raw(first), SqlValue::raw(last)});
}
