#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <compare>
#include <cstdint>

// An amount of money as the database keeps it: four decimal places, held as a 64-bit count of
// ten-thousandths. All money arithmetic in C++ goes through this type, never through double.
class Money
{
public:
    constexpr Money() = default;

    static constexpr Money fromUnits(qint64 tenThousandths) { Money m; m.m_units = tenThousandths; return m; }
    // Rounds half away from zero to four decimals.
    static Money fromDouble(double value);
    // Exact parse of a decimal text such as "12.3400", "-5", "1,234.5"; false when it is not a number.
    static Money fromString(const QString& text, bool* ok = nullptr);
    // A value read from the database: numeric text (PostgreSQL) or REAL (SQLite); null gives 0.
    static Money fromVariant(const QVariant& value);

    constexpr qint64 units() const { return m_units; }
    double toDouble() const { return double(m_units) / 10000.0; }
    // The value bound into statements: a double that prints back as the exact four-decimal value.
    QVariant toVariant() const { return QVariant(toDouble()); }
    // Plain decimal text with the given number of decimals (0 to 4), rounded half away from zero.
    QString toString(int decimals = 2) const;

    bool isZero() const { return m_units == 0; }
    Money rounded(int decimals) const;
    Money abs() const { return fromUnits(m_units < 0 ? -m_units : m_units); }

    // Quantity times price (times rate): the product is computed exactly in long double and rounded to
    // four decimals once, as the database's money type does.
    Money times(double factor) const;

    constexpr Money operator-() const { return fromUnits(-m_units); }
    constexpr Money operator+(Money o) const { return fromUnits(m_units + o.m_units); }
    constexpr Money operator-(Money o) const { return fromUnits(m_units - o.m_units); }
    Money& operator+=(Money o) { m_units += o.m_units; return *this; }
    Money& operator-=(Money o) { m_units -= o.m_units; return *this; }
    constexpr auto operator<=>(const Money&) const = default;

private:
    qint64 m_units = 0;
};

Q_DECLARE_METATYPE(Money)

// Test output: QCOMPARE prints money as its decimal text.
char* toString(const Money& m);
