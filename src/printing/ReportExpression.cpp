/*
 * Evaluates the bracketed expressions inside report texts. A ReportText splits its source into
 * literal runs and [..] segments, and ParseExpr parses each segment, a lexer feeding a
 * recursive-descent parser, into a ReportExpr tree. EvaluateExpr walks that tree against a
 * ReportExprContext that resolves fields, variables and the rows an aggregate covers. Values
 * travel as ReportValue, which keeps a number as a double and also as exact Money when four
 * decimals hold it, so sums and differences of amounts stay exact. Aggregate results are cached in
 * the context, keyed by expression node, data set and rows.
 */
#include "ReportExpression.h"

#include "Clock.h"
#include "MoneyInWords.h"
#include "NumberFormat.h"

#include <QDateTime>
#include <cmath>

// ---------------------------------------------------------------------------------------------
// Values

namespace {

// A plain decimal number: optional sign, digits, optional point and digits. Nothing else (no
// grouping, no currency sign, no exponent), so codes such as "XSD001" and dates stay texts.
bool isPlainNumber(const QString& s)
{
    // For example, "-12.50" and "7." pass, "." and "+" fail because they have no digit, and
    // "1,000", "1e3" and "1.2.3" fail.
    const qsizetype n = s.size();
    qsizetype i = 0;
    if (i < n && (s.at(i) == u'-' || s.at(i) == u'+')) ++i;
    bool digits = false, point = false;
    for (; i < n; ++i) {
        const QChar c = s.at(i);
        if (c >= u'0' && c <= u'9') digits = true;
        else if (c == u'.' && !point) point = true;
        else return false;
    }
    return digits;
}

// Four decimals hold the value exactly (money, and quantities as the program keeps them).
bool fitsFourDecimals(double d, Money* m)
{
    // Values that are not finite, or whose magnitude is 9e13 or more, are never exact, and *m is
    // left unset for them. Otherwise the value is converted and read back, and it counts as exact
    // when the round trip differs by at most a billionth of its magnitude (or of 1 for small
    // values).
    if (!std::isfinite(d) || std::fabs(d) >= 9e13)
        return false;
    *m = Money::fromDouble(d);
    return std::fabs(m->toDouble() - d) <= 1e-9 * std::max(1.0, std::fabs(d));
}

bool isMarkerDate(const QString& s)
{
    return s.startsWith(QLatin1String("1900-08-14")) || s.startsWith(QLatin1String("3000-08-14"))
           || s.startsWith(QLatin1String("3001-08-14"));
}

QString plainMoney(Money m)
{
    // Only when there is a point are trailing zeros stripped and then a bare point. So "12.5000"
    // becomes "12.5", "3.0000" becomes "3", and "100" keeps its zeros.
    QString s = m.toString(4);
    if (s.contains(u'.')) {
        while (s.endsWith(u'0')) s.chop(1);
        if (s.endsWith(u'.')) s.chop(1);
    }
    return s;
}

bool looksLikeDatePicture(const QString& f)
{
    // Any of yy, MM or dd, matched case-sensitively, marks a date picture. A picture with only
    // lowercase "mm" does not count.
    return f.contains(QLatin1String("yy")) || f.contains(QLatin1String("MM")) || f.contains(QLatin1String("dd"));
}

} // namespace

ReportValue ReportValue::text(const QString& s)
{
    ReportValue v;
    v.m_type = Text;
    v.m_text = s;
    return v;
}

ReportValue ReportValue::number(double d)
{
    ReportValue v;
    v.m_type = Number;
    v.m_double = d;
    // m_money is meaningful only when m_exact is set; the arithmetic and formatting code test
    // m_exact before using it.
    v.m_exact = fitsFourDecimals(d, &v.m_money);
    return v;
}

ReportValue ReportValue::money(Money m)
{
    ReportValue v;
    v.m_type = Number;
    v.m_exact = true;
    v.m_money = m;
    // An exact value keeps a double copy as well, so callers that want an approximate number need
    // no conversion.
    v.m_double = m.toDouble();
    return v;
}

ReportValue ReportValue::date(const QDate& d)
{
    // An invalid date becomes Null, never a Date value.
    if (!d.isValid())
        return ReportValue();
    ReportValue v;
    v.m_type = Date;
    v.m_date = d;
    return v;
}

ReportValue ReportValue::boolean(bool b)
{
    ReportValue v;
    v.m_type = Bool;
    v.m_bool = b;
    return v;
}

ReportValue ReportValue::fromVariant(const QVariant& v)
{
    // Invalid variants and SQL nulls both become Null.
    if (!v.isValid() || v.isNull())
        return ReportValue();
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return number(v.toDouble());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        // Integers below 9e14 in magnitude become exact Money. Multiplying by 10000 (the units of
        // one, as the Bool case in numeric shows) then stays within a 64-bit integer. Larger
        // integers become doubles.
        if (std::llabs(v.toLongLong()) < 900000000000000LL)
            return money(Money::fromUnits(v.toLongLong() * 10000));
        return number(v.toDouble());
    case QMetaType::Bool:
        return boolean(v.toBool());
    case QMetaType::QDate:
        return date(v.toDate());
    case QMetaType::QDateTime:
        // A date-time keeps only its date.
        return date(v.toDateTime().date());
    default:
        // Money is a registered custom type, so it is tested by its id here. Any other type,
        // including a string that looks numeric, stays text.
        if (v.typeId() == qMetaTypeId<Money>())
            return money(v.value<Money>());
        return text(v.toString());
    }
}

bool ReportValue::numeric(Money* exact, double* approx, bool* isExact) const
{
    Money m;
    double d = 0;
    bool ex = false;
    // Returns false for Null, for Date and for text that is not a plain number; in that case no
    // output is written.
    if (m_type == Number) {
        m = m_money;
        d = m_double;
        ex = m_exact;
    } else if (m_type == Bool) {
        m = Money::fromUnits(m_bool ? 10000 : 0);
        d = m_bool ? 1 : 0;
        ex = true;
    } else if (m_type == Text) {
        const QString t = m_text.trimmed();
        if (!isPlainNumber(t))
            return false;
        const qsizetype dot = t.indexOf(u'.');
        const int decimals = dot < 0 ? 0 : int(t.size() - dot - 1);
        d = t.toDouble();
        // Text is exact when it has at most four decimals and at most 15 characters before the
        // point, a sign included. So "123.45" is exact and "0.12345" is only approximate.
        ex = decimals <= 4 && (dot < 0 ? t.size() : dot) <= 15;
        if (ex) m = Money::fromString(t);
    } else {
        return false;
    }
    if (exact) *exact = m;
    if (approx) *approx = d;
    if (isExact) *isExact = ex;
    return true;
}

double ReportValue::toDouble() const
{
    double d = 0;
    // A value that is not numeric counts as 0.
    return numeric(nullptr, &d) ? d : 0;
}

bool ReportValue::toBool() const
{
    switch (m_type) {
    case Null: return false;
    case Bool: return m_bool;
    // A number is true unless it is zero, tested exactly where possible; a date is always true.
    case Number: return m_exact ? !m_money.isZero() : m_double != 0;
    case Date: return true;
    case Text: {
        double d = 0;
        // Numeric text follows its value, so "0" and "0.00" are false. Any other text is true
        // unless it is empty or "false" in any letter case, so "no" is true.
        if (numeric(nullptr, &d)) return d != 0;
        const QString t = m_text.trimmed().toLower();
        return !t.isEmpty() && t != QLatin1String("false");
    }
    }
    return false;
}

QDate ReportValue::toDate() const
{
    if (m_type == Date) return m_date;
    // Only the first ten characters are read as yyyy-MM-dd, so a text with a time after the date
    // still gives its date. Shorter text, or text in another order, gives an invalid date.
    if (m_type == Text && m_text.size() >= 10)
        return QDate::fromString(m_text.left(10), QStringLiteral("yyyy-MM-dd"));
    return QDate();
}

QString ReportValue::toString() const
{
    switch (m_type) {
    case Null: return QString();
    // A text that starts with one of the marker dates and reads as a valid date prints as empty,
    // just like a Date of that value.
    case Text: return isMarkerDate(m_text) && toDate().isValid() ? QString() : m_text;
    // Exact numbers print without trailing zeros; approximate ones print with up to 15 significant
    // digits.
    case Number: return m_exact ? plainMoney(m_money) : QString::number(m_double, 'g', 15);
    case Date: {
        const QString s = m_date.toString(QStringLiteral("yyyy-MM-dd"));
        return isMarkerDate(s) ? QString() : s;
    }
    case Bool: return m_bool ? QStringLiteral("1") : QStringLiteral("0");
    }
    return QString();
}

QString ReportValue::toString(const QString& format) const
{
    if (format.isEmpty() || m_type == Null)
        return toString();
    // With a date picture, a value that is not a date falls back to its plain text and is never
    // formatted as a date.
    if (looksLikeDatePicture(format)) {
        const QDate d = toDate();
        if (d.isValid())
            return isMarkerDate(d.toString(QStringLiteral("yyyy-MM-dd"))) ? QString() : d.toString(format);
        return toString();
    }
    Money m;
    double d = 0;
    bool exact = false;
    // Booleans skip number formatting and print 1 or 0. Numbers and numeric text go to
    // FormatFloat, exact ones as Money so that the picture rounds the exact value; any other text
    // prints as it is.
    if (m_type != Bool && numeric(&m, &d, &exact))
        return exact ? FormatFloat(format, m) : FormatFloat(format, d);
    return toString();
}

// ---------------------------------------------------------------------------------------------
// Parsing

namespace {

struct Token
{
    // Number holds digits and points, String is a single-quoted literal, Quoted is a double-quoted
    // name that the parser reads as a field, and Op is an operator or a bracket.
    enum Kind { End, Number, String, Quoted, Ident, Op };
    Kind kind = End;
    QString text;
};

bool isIdentChar(QChar c)
{
    // '#' counts as an identifier character so that PAGE# and LINE# lex as one word.
    return c.isLetterOrNumber() || c == u'_' || c == u'#';
}

class Lexer
{
public:
    explicit Lexer(const QString& s) : m_s(s) {}

    // Yields one token per call, and End once the input is used up. It returns false with *error
    // on an unclosed quote or an unknown character.
    bool next(Token* t, QString* error)
    {
        while (m_pos < m_s.size() && m_s.at(m_pos).isSpace())
            ++m_pos;
        t->text.clear();
        if (m_pos >= m_s.size()) {
            t->kind = Token::End;
            return true;
        }
        const QChar c = m_s.at(m_pos);
        // A number starts with a digit and takes every following digit and point, so "1.2.3" lexes
        // as one Number that the parser then rejects. A leading point, as in ".5", is lexed as an
        // Op.
        if (c.isDigit()) {
            const qsizetype start = m_pos;
            while (m_pos < m_s.size() && (m_s.at(m_pos).isDigit() || m_s.at(m_pos) == u'.'))
                ++m_pos;
            t->kind = Token::Number;
            t->text = m_s.mid(start, m_pos - start);
            return true;
        }
        // A quote closes only on the same character, and a doubled quote inside stands for one, so
        // 'it''s' gives it's.
        if (c == u'\'' || c == u'"') {
            ++m_pos;
            QString v;
            for (;;) {
                if (m_pos >= m_s.size()) {
                    *error = QStringLiteral("引号没有结束");
                    return false;
                }
                const QChar d = m_s.at(m_pos++);
                if (d == c) {
                    if (m_pos < m_s.size() && m_s.at(m_pos) == c) {
                        v += c;
                        ++m_pos;
                        continue;
                    }
                    break;
                }
                v += d;
            }
            t->kind = c == u'\'' ? Token::String : Token::Quoted;
            t->text = v;
            return true;
        }
        if (isIdentChar(c)) {
            const qsizetype start = m_pos;
            while (m_pos < m_s.size() && isIdentChar(m_s.at(m_pos)))
                ++m_pos;
            t->kind = Token::Ident;
            t->text = m_s.mid(start, m_pos - start);
            return true;
        }
        // Two-character operators are tried first so that "<=" is not read as "<" followed by "=".
        static const QString twoChar[] = {QStringLiteral("<>"), QStringLiteral("<="), QStringLiteral(">=")};
        for (const QString& op : twoChar)
            if (m_s.mid(m_pos, 2) == op) {
                m_pos += 2;
                t->kind = Token::Op;
                t->text = op;
                return true;
            }
        if (QStringLiteral("+-*/()=<>,.[]").contains(c)) {
            ++m_pos;
            t->kind = Token::Op;
            t->text = c;
            return true;
        }
        *error = QStringLiteral("无法识别的字符“%1”").arg(c);
        return false;
    }

private:
    // m_s refers to the string given to the constructor, so that string must outlive the lexer.
    const QString& m_s;
    qsizetype m_pos = 0;
};

const QStringList& knownVariables()
{
    // The names are upper case; the parser upper-cases a word before looking it up, so page#
    // matches PAGE#.
    static const QStringList v = {QStringLiteral("PAGE#"), QStringLiteral("TOTALPAGES"), QStringLiteral("DATE"),
                                  QStringLiteral("TIME"), QStringLiteral("LINE#")};
    return v;
}

bool isAggregate(const QString& fn)
{
    return fn == QLatin1String("SUM") || fn == QLatin1String("COUNT") || fn == QLatin1String("AVG")
           || fn == QLatin1String("MIN") || fn == QLatin1String("MAX");
}

// Number of arguments a function takes: {min, max}.
bool functionArity(const QString& fn, int* min, int* max)
{
    // COUNT may take no argument, in which case it counts rows. Every other aggregate, MONEYWORDS,
    // STR and TRIM take one, IIF takes three and FORMATFLOAT two. For an unknown name the result
    // is false and min and max are left untouched.
    if (fn == QLatin1String("COUNT")) { *min = 0; *max = 1; }
    else if (isAggregate(fn) || fn == QLatin1String("MONEYWORDS") || fn == QLatin1String("STR")
             || fn == QLatin1String("TRIM")) { *min = *max = 1; }
    else if (fn == QLatin1String("IIF")) { *min = *max = 3; }
    else if (fn == QLatin1String("FORMATFLOAT")) { *min = *max = 2; }
    else return false;
    return true;
}

class Parser
{
public:
    explicit Parser(const QString& text) : m_lex(text) {}

    std::unique_ptr<ReportExpr> parseAll(QString* error)
    {
        // Reads the first token, parses one whole expression and requires End after it, so "1 2"
        // fails on the surplus token.
        if (!advance()) return fail(error);
        auto e = parseOr();
        if (!e) return fail(error);
        if (m_tok.kind != Token::End) {
            m_error = QStringLiteral("表达式后面有多余的内容“%1”").arg(m_tok.text);
            return fail(error);
        }
        return e;
    }

private:
    using Ptr = std::unique_ptr<ReportExpr>;

    Ptr fail(QString* error)
    {
        // When no step set a message, the generic incomplete-expression message is used.
        if (error) *error = m_error.isEmpty() ? QStringLiteral("表达式不完整") : m_error;
        return nullptr;
    }
    bool advance() { return m_lex.next(&m_tok, &m_error); }
    bool isOp(const char* op) const { return m_tok.kind == Token::Op && m_tok.text == QLatin1String(op); }
    // Keywords match in any letter case, so and, AND and And are the same.
    bool isWord(const char* w) const
    {
        return m_tok.kind == Token::Ident && m_tok.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    bool expect(const char* op)
    {
        if (!isOp(op)) {
            m_error = QStringLiteral("缺少“%1”").arg(QLatin1String(op));
            return false;
        }
        return advance();
    }
    static Ptr binary(const QString& op, Ptr a, Ptr b)
    {
        auto e = std::make_unique<ReportExpr>();
        e->kind = ReportExpr::Binary;
        e->name = op;
        e->args.push_back(std::move(a));
        e->args.push_back(std::move(b));
        return e;
    }

    // Precedence, from loosest to tightest: OR, AND, NOT, one comparison, + and -, * and /, the
    // unary sign, then primaries. Each loop makes its operators left-associative.
    Ptr parseOr()
    {
        Ptr l = parseAnd();
        while (l && isWord("or")) {
            if (!advance()) return nullptr;
            Ptr r = parseAnd();
            if (!r) return nullptr;
            l = binary(QStringLiteral("OR"), std::move(l), std::move(r));
        }
        return l;
    }
    Ptr parseAnd()
    {
        Ptr l = parseNot();
        while (l && isWord("and")) {
            if (!advance()) return nullptr;
            Ptr r = parseNot();
            if (!r) return nullptr;
            l = binary(QStringLiteral("AND"), std::move(l), std::move(r));
        }
        return l;
    }
    Ptr parseNot()
    {
        // NOT binds more loosely than comparisons, so "not a = b" negates the whole comparison.
        if (isWord("not")) {
            if (!advance()) return nullptr;
            Ptr a = parseNot();
            if (!a) return nullptr;
            auto e = std::make_unique<ReportExpr>();
            e->kind = ReportExpr::Unary;
            e->name = QStringLiteral("NOT");
            e->args.push_back(std::move(a));
            return e;
        }
        return parseCompare();
    }
    Ptr parseCompare()
    {
        Ptr l = parseAdd();
        // Only one comparison is taken, so in "a < b < c" the "< c" is left over and parseAll
        // reports it.
        if (l && m_tok.kind == Token::Op
            && (m_tok.text == QLatin1String("=") || m_tok.text == QLatin1String("<>") || m_tok.text == QLatin1String("<")
                || m_tok.text == QLatin1String(">") || m_tok.text == QLatin1String("<=") || m_tok.text == QLatin1String(">="))) {
            const QString op = m_tok.text;
            if (!advance()) return nullptr;
            Ptr r = parseAdd();
            if (!r) return nullptr;
            l = binary(op, std::move(l), std::move(r));
        }
        return l;
    }
    Ptr parseAdd()
    {
        Ptr l = parseMul();
        while (l && (isOp("+") || isOp("-"))) {
            const QString op = m_tok.text;
            if (!advance()) return nullptr;
            Ptr r = parseMul();
            if (!r) return nullptr;
            l = binary(op, std::move(l), std::move(r));
        }
        return l;
    }
    Ptr parseMul()
    {
        Ptr l = parseUnary();
        while (l && (isOp("*") || isOp("/"))) {
            const QString op = m_tok.text;
            if (!advance()) return nullptr;
            Ptr r = parseUnary();
            if (!r) return nullptr;
            l = binary(op, std::move(l), std::move(r));
        }
        return l;
    }
    Ptr parseUnary()
    {
        // A unary plus is dropped, and a minus wraps its operand; signs nest, so "--1" is 1.
        if (isOp("-") || isOp("+")) {
            const QString op = m_tok.text;
            if (!advance()) return nullptr;
            Ptr a = parseUnary();
            if (!a) return nullptr;
            if (op == QLatin1String("+")) return a;
            auto e = std::make_unique<ReportExpr>();
            e->kind = ReportExpr::Unary;
            e->name = op;
            e->args.push_back(std::move(a));
            return e;
        }
        return parsePrimary();
    }
    Ptr parsePrimary()
    {
        auto e = std::make_unique<ReportExpr>();
        switch (m_tok.kind) {
        case Token::End:
            m_error = QStringLiteral("表达式不完整");
            return nullptr;
        case Token::Number: {
            bool ok = false;
            // This check catches lexed numbers such as "1.2.3" that hold more than one point.
            m_tok.text.toDouble(&ok);
            if (!ok) {
                m_error = QStringLiteral("数字“%1”不正确").arg(m_tok.text);
                return nullptr;
            }
            e->kind = ReportExpr::Literal;
            Money m;
            bool exact = false;
            // A literal is exact where four decimals hold it: "0.1" becomes Money, while "0.12345"
            // becomes a double.
            ReportValue::text(m_tok.text).numeric(&m, nullptr, &exact);
            e->literal = exact ? ReportValue::money(m) : ReportValue::number(m_tok.text.toDouble());
            return advance() ? std::move(e) : nullptr;
        }
        case Token::String:
            e->kind = ReportExpr::Literal;
            e->literal = ReportValue::text(m_tok.text);
            return advance() ? std::move(e) : nullptr;
        case Token::Quoted:
            // A double-quoted name is a field of whichever data set the context finds for that
            // name.
            e->kind = ReportExpr::Field;
            e->name = m_tok.text;
            return advance() ? std::move(e) : nullptr;
        case Token::Op:
            // Square brackets group just like parentheses, so [[A]] and ([A]) read the same as A.
            // The closing character must match the opening kind.
            if (isOp("(") || isOp("[")) {
                const char* close = isOp("(") ? ")" : "]";
                if (!advance()) return nullptr;
                Ptr inner = parseOr();
                if (!inner || !expect(close)) return nullptr;
                return inner;
            }
            m_error = QStringLiteral("意外的“%1”").arg(m_tok.text);
            return nullptr;
        case Token::Ident:
            break;
        }
        // An identifier followed by '.' is a qualified field, and one followed by '(' is a
        // function call. Otherwise it is a known variable or, failing that, a bare field name.
        const QString word = m_tok.text;
        if (!advance()) return nullptr;
        if (isOp(".")) { // DataSet."Field" or DataSet.Field
            if (!advance()) return nullptr;
            if (m_tok.kind != Token::Quoted && m_tok.kind != Token::Ident) {
                m_error = QStringLiteral("“%1.”后面缺少字段名").arg(word);
                return nullptr;
            }
            e->kind = ReportExpr::Field;
            e->qualifier = word;
            e->name = m_tok.text;
            return advance() ? std::move(e) : nullptr;
        }
        const QString upper = word.toUpper();
        if (isOp("(")) {
            int min = 0, max = 0;
            // An unknown function name fails before its arguments are parsed.
            if (!functionArity(upper, &min, &max)) {
                m_error = QStringLiteral("未知的函数 %1").arg(word);
                return nullptr;
            }
            e->kind = ReportExpr::Call;
            e->name = upper;
            if (!advance()) return nullptr;
            if (!isOp(")")) {
                for (;;) {
                    Ptr a = parseOr();
                    if (!a) return nullptr;
                    e->args.push_back(std::move(a));
                    if (!isOp(",")) break;
                    if (!advance()) return nullptr;
                }
            }
            if (!expect(")")) return nullptr;
            // The argument count is checked only after the closing parenthesis, so FORMATFLOAT(x)
            // reports a wrong count, not a missing token.
            if (int(e->args.size()) < min || int(e->args.size()) > max) {
                m_error = QStringLiteral("函数 %1 的参数个数不对").arg(upper);
                return nullptr;
            }
            return e;
        }
        // Variables win over fields, so a column named DATE can be reached only as "DATE" or with
        // a qualifier.
        if (knownVariables().contains(upper)) {
            e->kind = ReportExpr::Variable;
            e->name = upper;
            return e;
        }
        e->kind = ReportExpr::Field; // a bare field name
        e->name = word;
        return e;
    }

    Lexer m_lex;
    Token m_tok;
    QString m_error;
};

} // namespace

std::unique_ptr<ReportExpr> ParseExpr(const QString& text, QString* error)
{
    // Returns nullptr on any error, with *error set when error is not null.
    Parser p(text);
    return p.parseAll(error);
}

// ---------------------------------------------------------------------------------------------
// Evaluation

size_t qHash(const ReportExprContext::AggregateKey& k, size_t seed)
{
    // Every key member is hashed, and the expression and the row list by address, so two equal
    // expressions at different nodes are cached separately.
    return qHashMulti(seed, quintptr(k.expr), k.dataSet, k.begin, k.end, quintptr(k.list));
}

namespace {

// The data set an aggregate walks: that of the first field its argument names.
const ReportExpr* firstField(const ReportExpr& e)
{
    // The search is depth-first and left to right, so SUM(A.Qty * B.Price) walks the data set
    // found for A.Qty.
    if (e.kind == ReportExpr::Field)
        return &e;
    for (const auto& a : e.args)
        if (const ReportExpr* f = firstField(*a))
            return f;
    return nullptr;
}

int compareValues(const ReportValue& a, const ReportValue& b)
{
    Money ma, mb;
    double da = 0, db = 0;
    bool ea = false, eb = false;
    // Two numeric values compare exactly when both are exact, and as doubles otherwise. If either
    // side is not numeric, both are compared as printed strings by code point. So "10" = 10 is
    // true, while Null = 0 compares "" with "0" and is false.
    if (a.numeric(&ma, &da, &ea) && b.numeric(&mb, &db, &eb)) {
        if (ea && eb) return ma < mb ? -1 : (mb < ma ? 1 : 0);
        return da < db ? -1 : (db < da ? 1 : 0);
    }
    return QString::compare(a.toString(), b.toString());
}

ReportValue arithmetic(const QString& op, const ReportValue& a, const ReportValue& b)
{
    Money ma, mb;
    double da = 0, db = 0;
    bool ea = false, eb = false;
    // Null counts as an exact zero on either side, so a missing value adds as 0.
    const bool na = a.numeric(&ma, &da, &ea) || a.isNull();
    const bool nb = b.numeric(&mb, &db, &eb) || b.isNull();
    if (a.isNull()) { ea = true; ma = Money(); da = 0; }
    if (b.isNull()) { eb = true; mb = Money(); db = 0; }
    // A + with a side that is not numeric joins the printed texts, so 'No.' + 5 gives "No.5". Any
    // other operator with such a side gives Null.
    if (op == QLatin1String("+") && !(na && nb))
        return ReportValue::text(a.toString() + b.toString()); // texts join
    if (!na || !nb)
        return ReportValue();
    if (op == QLatin1String("+")) return ea && eb ? ReportValue::money(ma + mb) : ReportValue::number(da + db);
    if (op == QLatin1String("-")) return ea && eb ? ReportValue::money(ma - mb) : ReportValue::number(da - db);
    // Products and quotients always go through doubles. number() makes a result exact again when
    // four decimals hold it, so 2.5 * 4 gives an exact 10.
    if (op == QLatin1String("*")) return ReportValue::number(da * db);
    if (db == 0) return ReportValue(); // a division by zero prints nothing
    return ReportValue::number(da / db);
}

ReportValue aggregate(const ReportExpr& e, ReportExprContext& ctx)
{
    const ReportExpr* arg = e.args.empty() ? nullptr : e.args.front().get();
    const ReportExpr* field = arg ? firstField(*arg) : nullptr;
    // With no argument, or no field inside it (COUNT(), SUM(1)), the context picks the data set
    // from an empty name.
    int ds = field ? ctx.dataSetOf(field->qualifier, field->name) : ctx.dataSetOf(QString(), QString());
    if (ds <= 0) {
        if (field)
            ctx.warn(QStringLiteral("找不到字段 %1").arg(field->qualifier.isEmpty() ? field->name
                                                                                : field->qualifier + u'.' + field->name));
        // Without a data set, COUNT and SUM give an exact zero, while AVG, MIN and MAX give Null.
        return e.name == QLatin1String("COUNT") || e.name == QLatin1String("SUM") ? ReportValue::money(Money())
                                                                                   : ReportValue();
    }
    // The rows are whatever the context reports for this data set in the current band: either a
    // list of row numbers or the range from begin up to but not including end.
    const ReportExprContext::RowSet rows = ctx.aggregateRows(ds);
    const ReportExprContext::AggregateKey key{&e, ds, rows.begin, rows.end, rows.list};
    const auto cached = ctx.aggregateCache.constFind(key);
    // A cached result is reused when the same expression node walks the same rows, so an aggregate
    // that is evaluated again over the same rows is not recomputed.
    if (cached != ctx.aggregateCache.constEnd())
        return *cached;

    Money exactSum;
    long double sum = 0;
    bool allExact = true;
    qint64 count = 0;
    ReportValue best;
    auto visit = [&](int row) {
        // Each row is made current for ds through the override, so the fields in the argument read
        // that row.
        ctx.setRowOverride(ds, row);
        if (!arg) { // COUNT()
            ++count;
            return;
        }
        const ReportValue v = EvaluateExpr(*arg, ctx);
        // Null values, and empty texts outside COUNT, are skipped. Every value that is kept raises
        // count, numeric or not.
        if (v.isNull() || (v.type() == ReportValue::Text && v.toString().isEmpty() && e.name != QLatin1String("COUNT")))
            return;
        ++count;
        if (e.name == QLatin1String("MIN") || e.name == QLatin1String("MAX")) {
            // MIN and MAX replace the best value only on a strict difference, so the first of
            // equal values is kept.
            const int c = best.isNull() ? 0 : compareValues(v, best);
            if (best.isNull() || (e.name == QLatin1String("MIN") ? c < 0 : c > 0))
                best = v;
            return;
        }
        Money m;
        double d = 0;
        bool exact = false;
        if (v.numeric(&m, &d, &exact)) {
            // The long double sum is always kept. The exact Money sum decides the result only
            // while every value was exact, so one approximate value turns SUM into a double.
            sum += d;
            if (exact) exactSum += m;
            else allExact = false;
        }
    };
    if (rows.list)
        for (int r : *rows.list) visit(r);
    else
        for (int r = rows.begin; r < rows.end; ++r) visit(r);
    // Clearing the override lets fields of ds read the band's own current row again.
    ctx.setRowOverride(ds, -1);

    ReportValue result;
    // COUNT is returned as exact Money of count times 10000 units, so it prints as a whole number.
    if (e.name == QLatin1String("COUNT")) result = ReportValue::money(Money::fromUnits(count * 10000));
    else if (e.name == QLatin1String("SUM")) result = allExact ? ReportValue::money(exactSum) : ReportValue::number(double(sum));
    else if (e.name == QLatin1String("AVG")) result = count ? ReportValue::number(double(sum / count)) : ReportValue();
    else result = best;
    ctx.aggregateCache.insert(key, result);
    return result;
}

} // namespace

ReportValue EvaluateExpr(const ReportExpr& e, ReportExprContext& ctx)
{
    switch (e.kind) {
    case ReportExpr::Literal:
        return e.literal;
    case ReportExpr::Field: {
        const int ds = ctx.dataSetOf(e.qualifier, e.name);
        // A field that no bound data set has raises a warning and evaluates to Null. Null prints
        // as empty and counts as 0 in arithmetic.
        if (ds <= 0) {
            ctx.warn(QStringLiteral("找不到字段 %1").arg(e.qualifier.isEmpty() ? e.name : e.qualifier + u'.' + e.name));
            return ReportValue();
        }
        return ctx.fieldValue(ds, e.name);
    }
    case ReportExpr::Variable: {
        ReportValue v;
        // An unknown variable raises a warning and yields Null.
        if (!ctx.variable(e.name, &v))
            ctx.warn(QStringLiteral("未知的变量 %1").arg(e.name));
        return v;
    }
    case ReportExpr::Unary: {
        const ReportValue a = EvaluateExpr(*e.args.at(0), ctx);
        // NOT works on truth values. A minus needs a numeric operand and keeps it exact; otherwise
        // it gives Null, so -'abc' prints nothing.
        if (e.name == QLatin1String("NOT")) return ReportValue::boolean(!a.toBool());
        Money m;
        double d = 0;
        bool exact = false;
        if (!a.numeric(&m, &d, &exact)) return ReportValue();
        return exact ? ReportValue::money(-m) : ReportValue::number(-d);
    }
    case ReportExpr::Binary: {
        // AND and OR evaluate their right side only when it is needed, and they always return
        // Bool.
        if (e.name == QLatin1String("AND")) {
            if (!EvaluateExpr(*e.args.at(0), ctx).toBool()) return ReportValue::boolean(false);
            return ReportValue::boolean(EvaluateExpr(*e.args.at(1), ctx).toBool());
        }
        if (e.name == QLatin1String("OR")) {
            if (EvaluateExpr(*e.args.at(0), ctx).toBool()) return ReportValue::boolean(true);
            return ReportValue::boolean(EvaluateExpr(*e.args.at(1), ctx).toBool());
        }
        const ReportValue a = EvaluateExpr(*e.args.at(0), ctx);
        const ReportValue b = EvaluateExpr(*e.args.at(1), ctx);
        const QString& op = e.name;
        if (op == QLatin1String("=")) return ReportValue::boolean(compareValues(a, b) == 0);
        if (op == QLatin1String("<>")) return ReportValue::boolean(compareValues(a, b) != 0);
        if (op == QLatin1String("<")) return ReportValue::boolean(compareValues(a, b) < 0);
        if (op == QLatin1String(">")) return ReportValue::boolean(compareValues(a, b) > 0);
        if (op == QLatin1String("<=")) return ReportValue::boolean(compareValues(a, b) <= 0);
        if (op == QLatin1String(">=")) return ReportValue::boolean(compareValues(a, b) >= 0);
        return arithmetic(op, a, b);
    }
    case ReportExpr::Call: {
        const QString& fn = e.name;
        if (isAggregate(fn))
            return aggregate(e, ctx);
        if (fn == QLatin1String("IIF"))
            return EvaluateExpr(*e.args.at(EvaluateExpr(*e.args.at(0), ctx).toBool() ? 1 : 2), ctx);
        const ReportValue a = EvaluateExpr(*e.args.at(0), ctx);
        if (fn == QLatin1String("FORMATFLOAT"))
            return ReportValue::text(EvaluateExpr(*e.args.at(1), ctx).toString(a.toString()));
        if (fn == QLatin1String("MONEYWORDS")) {
            Money m;
            double d = 0;
            bool exact = false;
            if (!a.numeric(&m, &d, &exact)) return ReportValue();
            // An inexact number is converted to Money before it is written out in words.
            return ReportValue::text(MoneyInWords(exact ? m : Money::fromDouble(d)));
        }
        if (fn == QLatin1String("STR")) return ReportValue::text(a.toString());
        if (fn == QLatin1String("TRIM")) return ReportValue::text(a.toString().trimmed());
        return ReportValue();
    }
    }
    return ReportValue();
}

// ---------------------------------------------------------------------------------------------
// Texts

namespace {

// The index of the ']' closing the '[' at `open`, skipping brackets inside quotes; -1 when none.
qsizetype matchingBracket(const QString& s, qsizetype open)
{
    // Quotes count only inside brackets, so an apostrophe in the literal text before '[' does not
    // hide the bracket. Nested brackets, as in [[A]], close at the outer ']'.
    int depth = 0;
    QChar quote;
    for (qsizetype i = open; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            continue;
        }
        if ((c == u'\'' || c == u'"') && depth > 0) quote = c;
        else if (c == u'[') ++depth;
        else if (c == u']' && --depth == 0) return i;
    }
    return -1;
}

bool usesVariable(const ReportExpr& e, const QString& name)
{
    if (e.kind == ReportExpr::Variable && e.name == name)
        return true;
    for (const auto& a : e.args)
        if (usesVariable(*a, name)) return true;
    return false;
}

} // namespace

ReportText::ReportText(const QString& text) : m_source(text)
{
    QString literal;
    qsizetype i = 0;
    // Each '[' whose matching ']' encloses an expression that parses becomes a segment holding the
    // literal before it, the parsed tree and its bracketed source. A '[' without a match, or with
    // text that does not parse, stays literal, and scanning goes on from the next character.
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c == u'[') {
            const qsizetype close = matchingBracket(text, i);
            if (close > i) {
                std::shared_ptr<const ReportExpr> expr = ParseExpr(text.mid(i + 1, close - i - 1));
                if (expr) {
                    m_segments.append({literal, std::move(expr), text.mid(i, close - i + 1)});
                    literal.clear();
                    m_hasConstant = false;
                    i = close + 1;
                    continue;
                }
            }
        }
        literal += c;
        ++i;
    }
    // A trailing literal, or the whole text when it holds no expression, becomes a last segment
    // without an expression. An empty text gets one empty segment.
    if (!literal.isEmpty() || m_segments.isEmpty())
        m_segments.append({literal, nullptr, QString()});
}

bool ReportText::usesVariable(const QString& name) const
{
    for (const Segment& s : m_segments)
        if (s.expr && ::usesVariable(*s.expr, name)) return true;
    return false;
}

QString ReportText::evaluate(ReportExprContext& ctx, const QString& format) const
{
    if (m_hasConstant)
        return m_source;
    QString out;
    for (const Segment& s : m_segments) {
        out += s.literal;
        if (!s.expr)
            continue;
        // A lone word that names no field is text that happens to stand in brackets ("[北京]公司").
        if (s.expr->kind == ReportExpr::Field && s.expr->qualifier.isEmpty() && s.source.size() > 2
            && s.source.at(1) != u'"' && ctx.dataSetOf(QString(), s.expr->name) == 0) {
            out += s.source;
            continue;
        }
        // Counters are counts, whatever picture the amounts beside them take.
        const bool counter = (s.expr->kind == ReportExpr::Variable && s.expr->name != QLatin1String("DATE")
                              && s.expr->name != QLatin1String("TIME"))
                             || (s.expr->kind == ReportExpr::Call && s.expr->name == QLatin1String("COUNT"));
        out += EvaluateExpr(*s.expr, ctx).toString(counter ? QString() : format);
    }
    return out;
}
