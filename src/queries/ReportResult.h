#pragma once

#include "Sql.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class QSqlQuery;

// What a report's result column holds, so both engines give the same values: dates as QDate, money
// as Money rounded to four decimals (a sum possibly beyond the range of one amount), quantities as double, flags and kinds as int, texts as QString
// (NULL as an empty text).
enum class FieldKind { Text, Int, Bool, Date, Qty, Money };

struct ReportField
{
    QString name; // as the result names it (templates and layouts refer to it)
    FieldKind kind;
};

// The rows a report query returns.
struct ReportRows
{
    QList<ReportField> fields;
    QList<QVariantList> rows;

    int column(const QString& name) const; // -1 when absent; without regard to case
    QStringList fieldNames() const;
    QVariant value(int row, const QString& name) const;
};

// A report's result as one statement: what a window pages through and what runReport reads. Each
// column of the result has a plain name of its own, and `fields` names them in order with their
// kinds. What else it carries depends on the report's shape (ReportShape, ReportCatalogue.h).
struct ReportStatement
{
    Sql sql;
    QList<ReportField> fields;

    // KeyPages: the result fields sql is ordered by (ascending, its final ORDER BY), the last one
    // unique ({"F_Code", "F_ID"}); pages are read after the last row's values of them.
    QStringList keys;
    // LeadingPages: the values of the result's first order key, each once, in order (one column);
    // and the statement of the rows whose leading value lies between first and last (both included;
    // a null first value is the missing one, which comes first: see addLeadingRange),
    // in the result's order: sql restricted to those values, computed from their lines only.
    Sql leading;
    std::function<Sql(const QVariant& first, const QVariant& last)> range;
};

// Adds " and <key between first and last>" for a LeadingPages range: with a null first the missing
// values as well (they come first), with both null those alone.
void addLeadingRange(Sql& sql, const QString& key, const QVariant& first, const QVariant& last);

// Reads every row of an executed query into rows with the given fields (taken by position). Money
// columns are read as sums (Money::sumFromVariant): a sum of many amounts beyond the range of one is
// shown exactly, not refused. False, with *error naming the row and field, when a money value is
// none that a sum can hold (beyond ±922,337,203,685,477.5807, NaN, infinite, not a number): such a
// report is an error, never a sum shown as 0.
bool readRows(QSqlQuery& q, const QList<ReportField>& fields, ReportRows* out, QString* error = nullptr);
// One value made engine-neutral by its kind.
QVariant normalizeValue(const QVariant& v, FieldKind kind);

// A query function's result: the statement with the fields it selects, in order.
inline bool statement(const Sql& sql, const QList<ReportField>& fields, ReportStatement* out)
{
    out->sql = sql;
    out->fields = fields;
    return true;
}
