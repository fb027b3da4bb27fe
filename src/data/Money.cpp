#include "Money.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The 64-bit limit of the intermediate counts while parsing and multiplying; valid money stops at
// Money::kMaxUnits, far below it.
constexpr qint64 kMax = std::numeric_limits<qint64>::max();

Money bound(bool negative) { return negative ? Money::min() : Money::max(); }

#if !defined(__SIZEOF_INT128__)
// Without a 128-bit integer: digits of a magnitude in base 10^9, least significant limb first.
using Limbs = std::vector<quint64>;
constexpr quint64 kBase = 1000000000ULL;

Limbs toLimbs(quint64 v)
{
    Limbs l;
    do { l.push_back(v % kBase); v /= kBase; } while (v);
    return l;
}

Limbs multiply(const Limbs& a, const Limbs& b)
{
    Limbs r(a.size() + b.size(), 0);
    for (size_t i = 0; i < a.size(); ++i) {
        quint64 carry = 0;
        for (size_t j = 0; j < b.size(); ++j) {
            const quint64 cur = r[i + j] + a[i] * b[j] + carry; // < 2^64: each factor < 10^9
            r[i + j] = cur % kBase;
            carry = cur / kBase;
        }
        for (size_t k = i + b.size(); carry; ++k) {
            const quint64 cur = r[k] + carry;
            r[k] = cur % kBase;
            carry = cur / kBase;
        }
    }
    return r;
}

// The decimal digit at position `pos` (0 = units) of a limb number.
int digitAt(const Limbs& l, int pos)
{
    const size_t limb = size_t(pos / 9);
    if (limb >= l.size()) return 0;
    quint64 v = l[limb];
    for (int i = 0; i < pos % 9; ++i) v /= 10;
    return int(v % 10);
}

// The limb number divided by 10^shift, rounded half up (the sign is applied by the caller, so this
// is half away from zero); false when the result does not fit in a qint64.
bool shiftRound(const Limbs& l, int shift, qint64* out)
{
    // The result's digits from the most significant one down.
    int top = int(l.size()) * 9 - 1;
    while (top >= 0 && digitAt(l, top) == 0) --top;
    quint64 v = 0;
    for (int pos = top; pos >= shift; --pos) {
        const int d = digitAt(l, pos);
        if (v > (quint64(kMax) - quint64(d)) / 10) return false;
        v = v * 10 + quint64(d);
    }
    if (shift > 0 && shift - 1 <= top && digitAt(l, shift - 1) >= 5) {
        if (v == quint64(kMax)) return false;
        ++v;
    }
    *out = qint64(v);
    return true;
}
#endif

} // namespace

Money Money::fromDouble(double value, bool* ok)
{
    return fromDoubleWithin(value, kMaxUnits, ok);
}

Money Money::fromString(const QString& text, bool* ok)
{
    return parse(text, kMaxUnits, ok);
}

Money Money::fromVariant(const QVariant& value, bool* ok)
{
    return fromVariantWithin(value, kMaxUnits, ok);
}

Money Money::sumFromVariant(const QVariant& value, bool* ok)
{
    return fromVariantWithin(value, kMaxSumUnits, ok);
}

Money Money::fromDoubleWithin(double value, qint64 limit, bool* ok)
{
    if (!std::isfinite(value)) {
        if (ok) *ok = false;
        return Money();
    }
    // Round the decimal the double stands for, not its binary value: 1.005 must give 1.0050, a REAL
    // sum such as 0.30000000000000004 must give 0.3000, and 123456789012.3456 (kept by SQLite as the
    // nearest double) must come back as itself. The shortest text that reads back as the same double
    // is that decimal.
    // Nearly every value read is such a decimal of four places at most (what the engines keep):
    // then the double times 10,000 lies within a hair of that whole number of units, and the
    // number is taken from it directly (a million rows of a report read their money so), the same
    // number the text gives. Anything else goes through the text.
    const double scaled = value * 10000.0;
    const double whole = std::nearbyint(scaled);
    if (std::fabs(scaled - whole) < 1e-6 && std::fabs(whole) <= double(kMaxUnits)) {
        if (ok) *ok = true;
        return fromUnits(qint64(whole));
    }
    return parse(QString::number(value, 'f', QLocale::FloatingPointShortest), limit, ok);
}

Money Money::parse(const QString& text, qint64 limit, bool* ok)
{
    if (ok) *ok = false;
    // One pass over the text as it is, without copies (a report reads a million of these): blanks
    // around it are dropped, and so are the thousands separators and the currency sign of the
    // display formats wherever they stand; then an optional sign, digits, and one decimal point.
    const QStringView t = QStringView(text).trimmed();
    bool neg = false, anyDigit = false, inFraction = false;
    int fracDigits = 0;
    bool roundUp = false;
    quint64 units = 0;
    auto push = [&units](int d) {
        if (units > (quint64(kMax) - quint64(d)) / 10) return false;
        units = units * 10 + quint64(d);
        return true;
    };
    bool first = true;
    NumberText::Grouping grouping;
    for (const QChar c : t) {
        const char16_t u = c.unicode();
        if (u == 0xFFE5)
            continue;
        if (u == u',') {
            if (inFraction)
                return Money();
            grouping.comma();
            continue;
        }
        const bool wasFirst = first;
        first = false;
        if (wasFirst && (u == u'-' || u == u'+')) {
            neg = u == u'-';
            continue;
        }
        if (u == u'.' && !inFraction) {
            if (!grouping.end())
                return Money();
            inFraction = true;
            continue;
        }
        if (u < u'0' || u > u'9')
            return Money();
        anyDigit = true;
        const int d = int(u - u'0');
        if (!inFraction) {
            grouping.digit(u);
            if (!push(d)) return Money();
        } else if (fracDigits < 4) {
            if (!push(d)) return Money();
            ++fracDigits;
        } else if (fracDigits++ == 4) {
            roundUp = d >= 5; // the rounding digit; later ones change nothing
        }
    }
    if (!anyDigit || (!inFraction && !grouping.end()))
        return Money();
    // Four decimals in all, then the rounding; refuse rather than wrap.
    for (; fracDigits < 4; ++fracDigits)
        if (!push(0)) return Money();
    if (roundUp)
        ++units; // at most 2^63: the test below refuses it
    if (units > quint64(limit))
        return Money();
    if (ok) *ok = true;
    return fromUnits(neg ? -qint64(units) : qint64(units));
}

Money Money::fromVariantWithin(const QVariant& value, qint64 limit, bool* ok)
{
    if (ok) *ok = true;
    if (!value.isValid() || value.isNull())
        return Money();
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return fromDoubleWithin(value.toDouble(), limit, ok);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        // Through the text: a count too large for money is refused instead of a wrapped product.
        return parse(value.toString(), limit, ok);
    default:
        if (value.typeId() == qMetaTypeId<Money>()) {
            const Money m = value.value<Money>();
            if (m.m_units >= -limit && m.m_units <= limit)
                return m;
            if (ok) *ok = false;
            return Money();
        }
        return parse(value.toString(), limit, ok);
    }
}

QString Money::toString(int decimals) const
{
    if (decimals < 0) decimals = 0;
    if (decimals > 4) decimals = 4;
    const Money r = rounded(decimals);
    qint64 u = r.m_units < 0 ? -r.m_units : r.m_units;
    QString s = QString::number(u / 10000);
    if (decimals > 0) {
        QString frac = QString::number(u % 10000).rightJustified(4, QLatin1Char('0')).left(decimals);
        s += QLatin1Char('.') + frac;
    }
    if (r.m_units < 0)
        s.prepend(QLatin1Char('-'));
    return s;
}

Money Money::rounded(int decimals) const
{
    if (decimals >= 4) return *this;
    if (decimals < 0) decimals = 0;
    qint64 step = 1;
    for (int i = decimals; i < 4; ++i) step *= 10;
    const qint64 a = m_units < 0 ? -m_units : m_units;
    qint64 r = a / step * step;
    if (a % step >= step / 2 && r <= kMax - step) // at the very top the value stays rounded down
        r += step;
    return fromUnits(m_units < 0 ? -r : r);
}

Money Money::times(double factor, bool* ok) const
{
    if (ok) *ok = true;
    if (!std::isfinite(factor)) {
        if (ok) *ok = false;
        return Money();
    }
    if (!inRange()) {
        if (ok) *ok = false;
        return bound((m_units < 0) != (factor < 0));
    }
    if (m_units == 0 || factor == 0)
        return Money();
    // The factor as the decimal it stands for, mantissa × 10^exponent. Quantities and rates have a
    // few decimals: the fewest decimals whose value reads back as the same double are found directly;
    // anything else goes through the shortest text ("3.5e-01": 35 × 10^-2), which costs more.
    const double f = std::fabs(factor);
    quint64 mantissa = 0; // at most 17 digits
    int exponent = 0;
    bool found = false;
    static constexpr double kPow10[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    for (int k = 0; k < 10 && f * kPow10[k] < 9e15; ++k) {
        const double m = std::nearbyint(f * kPow10[k]);
        if (m / kPow10[k] == f) {
            mantissa = quint64(m);
            exponent = -k;
            found = true;
            break;
        }
    }
    if (!found) {
        char buf[40];
        const char* end = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::scientific).ptr;
        int digits = 0;
        const char* p = buf;
        for (; p < end && *p != 'e'; ++p)
            if (*p != '.') {
                mantissa = mantissa * 10 + quint64(*p - '0');
                ++digits;
            }
        // The text is not NUL-terminated: the exponent is read within [p, end) only.
        int e = 0;
        const char* q = p + 1;
        const bool minus = q < end && *q == '-';
        if (q < end && (*q == '-' || *q == '+'))
            ++q;
        std::from_chars(q, end, e);
        exponent = (minus ? -e : e) - (digits - 1);
    }
    const bool negative = (m_units < 0) != (factor < 0);
    const quint64 a = m_units < 0 ? quint64(-(m_units + 1)) + 1 : quint64(m_units);
    qint64 r = 0;
    bool fits;
#if defined(__SIZEOF_INT128__)
    // Below 2^63 × 10^17 < 2^120: the product fits; scaling and rounding stay in 128 bits.
    using U128 = unsigned __int128;
    U128 product = U128(a) * mantissa;
    fits = true;
    if (exponent >= 0) {
        for (int i = 0; i < exponent && fits; ++i) {
            fits = product <= U128(kMax) / 10;
            product *= 10;
        }
        fits = fits && product <= U128(kMax);
    } else if (-exponent > 38) {
        product = 0; // far below half a unit
    } else {
        U128 scale = 1;
        for (int i = 0; i < -exponent; ++i)
            scale *= 10;
        const U128 rest = product % scale;
        product /= scale;
        if (rest >= scale - rest) // half or more: away from zero
            ++product;
        fits = product <= U128(kMax);
    }
    if (fits)
        r = qint64(product);
#else
    const Limbs product = multiply(toLimbs(a), toLimbs(mantissa));
    if (exponent >= 0) {
        Limbs scale = toLimbs(1);
        for (int i = 0; i < exponent && i < 40; ++i)
            scale = multiply(scale, toLimbs(10));
        fits = exponent < 40 && shiftRound(multiply(product, scale), 0, &r);
    } else {
        fits = shiftRound(product, -exponent, &r);
    }
#endif
    if (!fits || r > kMaxUnits) {
        if (ok) *ok = false;
        return bound(negative);
    }
    return fromUnits(negative ? -r : r);
}

namespace {

// a + b within the valid range; false (and the nearest bound) otherwise. An operand beyond the range
// (made by fromUnits) counts as overflow too; two operands within it cannot wrap 64 bits.
Money checkedSum(qint64 a, qint64 b, bool* ok)
{
    const Money x = Money::fromUnits(a), y = Money::fromUnits(b);
    if (!x.inRange() || !y.inRange()) {
        if (ok) *ok = false;
        return bound(x.inRange() ? b < 0 : a < 0);
    }
    const Money sum = Money::fromUnits(a + b);
    if (ok) *ok = sum.inRange();
    return sum.inRange() ? sum : bound(a + b < 0);
}

} // namespace

Money Money::plus(Money o, bool* ok) const
{
    return checkedSum(m_units, o.m_units, ok);
}

Money Money::sumPlus(Money o, bool* ok) const
{
    // Both within ±kMaxSumUnits (the 64-bit count but its lowest value): the sum wraps only when
    // the signs agree and the magnitude passes the count.
    const qint64 a = m_units, b = o.m_units;
    const bool fits = a != std::numeric_limits<qint64>::min() && b != std::numeric_limits<qint64>::min() &&
                      !(b > 0 && a > kMaxSumUnits - b) && !(b < 0 && a < -kMaxSumUnits - b);
    if (ok) *ok = fits;
    if (!fits)
        return fromUnits((b < 0) ? -kMaxSumUnits : kMaxSumUnits);
    return fromUnits(a + b);
}

Money Money::sumMinus(Money o, bool* ok) const
{
    if (o.m_units == std::numeric_limits<qint64>::min()) {
        if (ok) *ok = false;
        return fromUnits(kMaxSumUnits);
    }
    return sumPlus(fromUnits(-o.m_units), ok);
}

Money Money::minus(Money o, bool* ok) const
{
    if (o.m_units == std::numeric_limits<qint64>::min()) {
        if (ok) *ok = false;
        return bound(false);
    }
    return checkedSum(m_units, -o.m_units, ok);
}

bool Quantity::inRange(double value)
{
    return std::isfinite(value) && std::fabs(value) <= kMax;
}

QString NumberText::withoutGrouping(const QString& text, bool* ok)
{
    *ok = true;
    if (!text.contains(QLatin1Char(',')))
        return text;
    Grouping grouping;
    bool whole = true; // still in the whole part
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u',') {
            if (!whole) {
                *ok = false;
                return text;
            }
            grouping.comma();
            continue;
        }
        if (whole && u >= u'0' && u <= u'9') {
            grouping.digit(u);
        } else if (whole && (u == u'.' || u == u'e' || u == u'E')) {
            if (!grouping.end()) {
                *ok = false;
                return text;
            }
            whole = false;
        }
        out += c;
    }
    if (whole && !grouping.end()) {
        *ok = false;
        return text;
    }
    return out;
}

double Quantity::fromString(const QString& text, bool* ok)
{
    bool grouped = false;
    const QString t = NumberText::withoutGrouping(text.trimmed(), &grouped);
    if (!grouped) {
        if (ok) *ok = false;
        return 0.0;
    }
    bool parsed = false;
    // The C locale: '.' is the decimal point whatever the workstation's language.
    const double v = QLocale::c().toDouble(t, &parsed);
    // toDouble takes "nan" and "inf" as numbers; neither is a quantity.
    const bool good = parsed && inRange(v);
    if (ok) *ok = good;
    return good ? v : 0.0;
}

char* toString(const Money& m)
{
    const QByteArray b = m.toString(4).toUtf8();
    char* out = new char[size_t(b.size()) + 1];
    std::memcpy(out, b.constData(), size_t(b.size()) + 1);
    return out;
}
