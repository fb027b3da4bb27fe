#pragma once

#include "Money.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

// Values and expressions of report texts.
//
// A text object's text is literal text with expressions in square brackets:
//   "客户：[QryMain."F_Client"]   第[PAGE#]页 共[TOTALPAGES]页"
// Inside the brackets:
//   QryTable."F_client", QryTable.F_client   a field of the data set of that name
//   "F_client", F_client                     a field of the band's data set (then data set 1, 2)
//   [ … ]                                    a nested expression, as in [SUM([QryTable."F_TotalPrice"])]
//   12, 3.5, '文字'                          numbers and texts ('' inside a text stands for ')
//   PAGE#, TOTALPAGES, DATE, TIME, LINE#     page number, page count, today, the time, row number
//   + - * /  = <> < > <= >=  and or not  ( )
//   SUM(x) COUNT() COUNT(x) AVG(x) MIN(x) MAX(x)
//                                            over the rows of the band's group, its master row's
//                                            detail rows, or the whole data set (see ReportRenderer)
//   IIF(condition, a, b), FORMATFLOAT('￥,0.00', x), MONEYWORDS(x), STR(x), TRIM(x)
// A bracket whose content is not an expression prints as written, brackets included, so a company
// name such as "[北京]公司" needs no escaping.

// One value: nothing, a text, a number (exact to four decimals where it came as one, as money does),
// a date or a truth value. Texts that are plain numbers ("12.50", "-3") count as numbers in
// arithmetic, sums and number formats, so CSV data and PostgreSQL's exact numeric texts work.
class ReportValue
{
public:
    enum Type { Null, Text, Number, Date, Bool };

    ReportValue() = default;
    static ReportValue text(const QString& s);
    static ReportValue number(double d);
    static ReportValue money(Money m);
    static ReportValue date(const QDate& d);
    static ReportValue boolean(bool b);
    static ReportValue fromVariant(const QVariant& v);

    Type type() const { return m_type; }
    bool isNull() const { return m_type == Null; }
    // True for numbers and numeric texts; *exact tells whether the value is held to four decimals.
    bool numeric(Money* exact = nullptr, double* approx = nullptr, bool* isExact = nullptr) const;
    double toDouble() const;
    bool toBool() const;
    // A date, or a text of the form yyyy-MM-dd; an invalid date otherwise.
    QDate toDate() const;
    // The value as printed without a format. The marker dates of the data (1900-08-14 for "none",
    // 3000-08-14 and 3001-08-14 for the open end and closing rows) print empty.
    QString toString() const;
    // As printed with a number picture ("￥,0.00") or a date picture ("yyyy年MM月dd日").
    QString toString(const QString& format) const;

private:
    Type m_type = Null;
    QString m_text;
    bool m_exact = false;
    Money m_money;
    double m_double = 0;
    QDate m_date;
    bool m_bool = false;
};

// A parsed expression.
struct ReportExpr
{
    enum Kind { Literal, Field, Variable, Unary, Binary, Call };
    Kind kind = Literal;
    ReportValue literal;
    QString qualifier; // Field: the data set name, may be empty
    QString name;      // Field: field; Variable: upper-case name; Unary/Binary: operator; Call: upper-case function
    std::vector<std::unique_ptr<ReportExpr>> args;
};

// What an expression sees where it is evaluated. The renderer implements it.
class ReportExprContext
{
public:
    virtual ~ReportExprContext() = default;

    // The data set slot (1 or 2) a field reference means; 0 when no bound data set has the field.
    virtual int dataSetOf(const QString& qualifier, const QString& field) const = 0;
    // The field at the row in view of that data set.
    virtual ReportValue fieldValue(int dataSet, const QString& field) const = 0;
    // PAGE#, TOTALPAGES, DATE, TIME, LINE#; false for an unknown name.
    virtual bool variable(const QString& name, ReportValue* value) const = 0;
    // The rows an aggregate over a data set covers here: rows[begin, end) or, when list is set,
    // the rows it lists.
    struct RowSet
    {
        int begin = 0;
        int end = 0;
        const QList<int>* list = nullptr;
    };
    virtual RowSet aggregateRows(int dataSet) const = 0;
    // The row in view of a data set while an aggregate walks its rows (-1 restores the normal one).
    virtual void setRowOverride(int dataSet, int row) = 0;
    // A field no data set has, and the like; the renderer collects them.
    virtual void warn(const QString& text) = 0;

    // Aggregates are cached per place and row set: a footer evaluating the same sum twice, or a sum
    // over a whole data set repeated on every page, walks the rows once.
    struct AggregateKey
    {
        const ReportExpr* expr;
        int dataSet, begin, end;
        const QList<int>* list;
        bool operator==(const AggregateKey&) const = default;
    };
    QHash<AggregateKey, ReportValue> aggregateCache;
};

size_t qHash(const ReportExprContext::AggregateKey& k, size_t seed = 0);

ReportValue EvaluateExpr(const ReportExpr& expr, ReportExprContext& ctx);
// Parses one expression (the content of a bracket); nullptr with *error when it is not one.
std::unique_ptr<ReportExpr> ParseExpr(const QString& text, QString* error = nullptr);

// A text with its expressions parsed once, evaluated many times.
class ReportText
{
public:
    ReportText() = default;
    explicit ReportText(const QString& text);

    bool isConstant() const { return m_hasConstant; }
    const QString& source() const { return m_source; }
    // True when any expression uses the variable (upper-case name, such as "TOTALPAGES").
    bool usesVariable(const QString& name) const;
    // Expressions are formatted with `format` when it is given and applies to the value; the counters
    // PAGE#, TOTALPAGES, LINE# and COUNT print as plain numbers.
    QString evaluate(ReportExprContext& ctx, const QString& format = QString()) const;

private:
    struct Segment
    {
        QString literal;
        std::shared_ptr<const ReportExpr> expr;
        QString source; // the bracket as written
    };
    QString m_source;
    QList<Segment> m_segments;
    bool m_hasConstant = true;
};
