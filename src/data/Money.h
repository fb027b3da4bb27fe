#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <compare>
#include <cstdint>
#include <limits>

// An amount of money as the database keeps it: four decimal places, held as a 64-bit count of
// ten-thousandths. All money arithmetic in C++ goes through this type, never through double.
class Money
{
public:
    constexpr Money() = default;

    static constexpr Money fromUnits(qint64 tenThousandths) { Money m; m.m_units = tenThousandths; return m; }
    static constexpr Money max() { return fromUnits(std::numeric_limits<qint64>::max()); }
    static constexpr Money min() { return fromUnits(std::numeric_limits<qint64>::min() + 1); }
    // Rounds the decimal the double stands for (its shortest round-trip text) half away from zero to
    // four decimals; 0 for a value out of range or not finite.
    static Money fromDouble(double value, bool* ok = nullptr);
    // Exact parse of a plain decimal text such as "12.3400", "-5", "1,234.5", "￥97.50"; a fifth and
    // further decimals round half away from zero. Anything else (exponents, words, a value beyond
    // the 64-bit range) is refused: 0 and false.
    static Money fromString(const QString& text, bool* ok = nullptr);
    // A value read from the database: numeric text (PostgreSQL) or REAL (SQLite); null gives 0.
    static Money fromVariant(const QVariant& value);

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
    // (12.3410 × 0.35 = 4.3194). A product beyond the range gives false in *ok and the nearest bound.
    Money times(double factor, bool* ok = nullptr) const;

    // Checked sums: false in *ok when the result does not fit (the value is then the nearest bound).
    Money plus(Money o, bool* ok) const;
    Money minus(Money o, bool* ok) const;

    // The operators never wrap either: a result beyond the range stops at the bound. Where the values
    // come from a person or a file, use plus/minus and report the overflow.
    constexpr Money operator-() const { return fromUnits(m_units == std::numeric_limits<qint64>::min() ? max().m_units : -m_units); }
    Money operator+(Money o) const { return plus(o, nullptr); }
    Money operator-(Money o) const { return minus(o, nullptr); }
    Money& operator+=(Money o) { return *this = plus(o, nullptr); }
    Money& operator-=(Money o) { return *this = minus(o, nullptr); }
    constexpr auto operator<=>(const Money&) const = default;

private:
    qint64 m_units = 0;
};

Q_DECLARE_METATYPE(Money)

// Test output: QCOMPARE prints money as its decimal text.
char* toString(const Money& m);
