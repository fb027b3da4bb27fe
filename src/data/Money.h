#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <compare>
#include <cstdint>
#include <limits>

// Numeric text as people and files write it. A comma is taken only as the thousands grouping of the
// whole part: one to three digits before the first comma (not starting with 0), exactly three after
// each, none in the decimals ("1,234.5", "12,345,678"). Any other comma makes the text no number
// ("1,5", "1.000,5", "1,2,3", ",5", "0,5"): a comma is never simply dropped, which made "1,5" 15.
namespace NumberText {

// The rule, fed the text's characters one by one: digits and commas of the whole part, then end()
// where the whole part ends (a decimal point, an exponent, the end of the text).
class Grouping
{
public:
    void digit(char16_t d)
    {
        if (!m_grouped && m_digits == 0 && d == u'0')
            m_leadingZero = true;
        ++m_digits;
    }
    void comma()
    {
        m_good = m_good && (m_grouped ? m_digits == 3 : m_digits >= 1 && m_digits <= 3 && !m_leadingZero);
        m_grouped = true;
        m_digits = 0;
    }
    // Whether the commas so far form a correct grouping, the whole part ending here.
    bool end() const { return m_good && (!m_grouped || m_digits == 3); }

private:
    int m_digits = 0; // since the last comma, or the start
    bool m_grouped = false;
    bool m_leadingZero = false;
    bool m_good = true;
};

// The text without its grouping commas; false in *ok (and the text as it is) when a comma is not
// part of a correct grouping. Nothing else is changed or checked.
QString withoutGrouping(const QString& text, bool* ok);

} // namespace NumberText

// An amount of money as the database keeps it: four decimal places, held as a 64-bit count of
// ten-thousandths. All money arithmetic in C++ goes through this type, never through double.
//
// Valid money lies within ±99,999,999,999.9999: at most 15 significant digits, so that SQLite's REAL
// keeps every such value exactly (the nearest double reads back as the same four-decimal text) and
// PostgreSQL's numeric(19,4) holds it as it stands. Everything that makes money from outside (text,
// a double, a database value) or computes it (products, sums) refuses a result beyond that range
// with ok = false; nothing silently becomes 0 or wraps.
class Money
{
public:
    constexpr Money() = default;

    // The largest valid magnitude, in ten-thousandths.
    static constexpr qint64 kMaxUnits = 999'999'999'999'999;

    // Unchecked: the count as it is (see inRange).
    static constexpr Money fromUnits(qint64 tenThousandths) { Money m; m.m_units = tenThousandths; return m; }
    static constexpr Money max() { return fromUnits(kMaxUnits); }
    static constexpr Money min() { return fromUnits(-kMaxUnits); }
    // Rounds the decimal the double stands for (its shortest round-trip text) half away from zero to
    // four decimals; 0 and false for a value beyond the range or not finite.
    static Money fromDouble(double value, bool* ok = nullptr);
    // Exact parse of a plain decimal text such as "12.3400", "-5", "1,234.5", "￥97.50"; a fifth and
    // further decimals round half away from zero. Anything else (exponents, words, "NaN", commas
    // that are no thousands grouping, see NumberText, a value beyond the range) is refused: 0 and
    // false.
    static Money fromString(const QString& text, bool* ok = nullptr);
    // A value read from the database: numeric text (PostgreSQL) or REAL (SQLite); null gives 0. A
    // value that is no valid money (beyond the range, NaN, infinite, not a number) gives false in
    // *ok: the caller reports it as an error, it must not be shown or used as 0.
    static Money fromVariant(const QVariant& value, bool* ok = nullptr);

    // A sum of valid amounts (a report's total, a client's receivable) may pass the range of valid
    // money: it is kept exact in the same 64-bit count, up to ±922,337,203,685,477.5807. Such a
    // value is shown and exported, never stored as an amount; nothing but a sum reads or makes one.
    static constexpr qint64 kMaxSumUnits = std::numeric_limits<qint64>::max();
    // A sum read from the database (a report's column, a receivable): as fromVariant, but anything
    // within ±kMaxSumUnits is taken exactly; false beyond that, for NaN, infinity and no number.
    static Money sumFromVariant(const QVariant& value, bool* ok = nullptr);
    // Checked sums of sums: false in *ok (and the nearest bound) beyond ±kMaxSumUnits only.
    Money sumPlus(Money o, bool* ok) const;
    Money sumMinus(Money o, bool* ok) const;

    // Within ±99,999,999,999.9999.
    constexpr bool inRange() const { return m_units >= -kMaxUnits && m_units <= kMaxUnits; }

    constexpr qint64 units() const { return m_units; }
    double toDouble() const { return double(m_units) / 10000.0; }
    // The value as a QVariant holding Money. Database binds it the way its engine keeps it exact
    // (see Dialect::moneyValue).
    QVariant toVariant() const { return QVariant::fromValue(*this); }
    // Plain decimal text with the given number of decimals (0 to 4), rounded half away from zero.
    QString toString(int decimals = 2) const;

    bool isZero() const { return m_units == 0; }
    Money rounded(int decimals) const;
    Money abs() const { return fromUnits(m_units < 0 ? -m_units : m_units); }

    // Price times quantity (times rate). The factor counts as the decimal it stands for (0.35, not the
    // binary 0.34999…); the product is exact and rounded once, half away from zero, to four decimals
    // (12.3410 × 0.35 = 4.3194). A product beyond the range, a factor that is not finite or a price
    // that is not valid money gives false in *ok and the nearest bound (0 for a factor not finite).
    Money times(double factor, bool* ok = nullptr) const;

    // Checked sums: false in *ok when the result (or an operand) is beyond the range; the value is
    // then the nearest bound.
    Money plus(Money o, bool* ok) const;
    Money minus(Money o, bool* ok) const;

    // The operators never wrap either: a result beyond the range stops at the bound. Where the values
    // come from a person or a file, use plus/minus and report the overflow.
    constexpr Money operator-() const { return fromUnits(m_units == std::numeric_limits<qint64>::min() ? std::numeric_limits<qint64>::max() : -m_units); }
    Money operator+(Money o) const { return plus(o, nullptr); }
    Money operator-(Money o) const { return minus(o, nullptr); }
    Money& operator+=(Money o) { return *this = plus(o, nullptr); }
    Money& operator-=(Money o) { return *this = minus(o, nullptr); }
    constexpr auto operator<=>(const Money&) const = default;

private:
    // The readers, up to a limit of the count: kMaxUnits for money, kMaxSumUnits for sums.
    static Money parse(const QString& text, qint64 limit, bool* ok);
    static Money fromDoubleWithin(double value, qint64 limit, bool* ok);
    static Money fromVariantWithin(const QVariant& value, qint64 limit, bool* ok);

    qint64 m_units = 0;
};

Q_DECLARE_METATYPE(Money)

// Quantities and rates (price factors) are doubles on both engines (REAL, double precision). They
// are valid when finite and within the same ±99,999,999,999.9999 as money: with four decimals that
// is 15 significant digits, which a double keeps exactly, and NaN or infinity never reaches a sum.
namespace Quantity {
inline constexpr double kMax = 99999999999.9999;
bool inRange(double value);
// A quantity or rate given as text: a decimal number ("12", "-0.5", "1,200.25", "1.5e-3"); false
// for anything else, "NaN", "inf", commas that are no thousands grouping and values beyond the range.
double fromString(const QString& text, bool* ok);
} // namespace Quantity

// Test output: QCOMPARE prints money as its decimal text.
char* toString(const Money& m);
