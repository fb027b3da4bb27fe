#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <compare>
#include <cstdint>
#include <limits>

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
    // further decimals round half away from zero. Anything else (exponents, words, "NaN", a value
    // beyond the range) is refused: 0 and false.
    static Money fromString(const QString& text, bool* ok = nullptr);
    // A value read from the database: numeric text (PostgreSQL) or REAL (SQLite); null gives 0. A
    // value that is no valid money (beyond the range, NaN, infinite, not a number) gives false in
    // *ok: the caller reports it as an error, it must not be shown or used as 0.
    static Money fromVariant(const QVariant& value, bool* ok = nullptr);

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
// for anything else, "NaN", "inf" and values beyond the range.
double fromString(const QString& text, bool* ok);
} // namespace Quantity

// Test output: QCOMPARE prints money as its decimal text.
char* toString(const Money& m);
