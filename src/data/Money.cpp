#include "Money.h"

#include <cmath>
#include <cstring>

namespace {
qint64 roundHalfAway(long double v)
{
    return qint64(v < 0 ? -std::floor(-v + 0.5L) : std::floor(v + 0.5L));
}
} // namespace

Money Money::fromDouble(double value)
{
    if (!std::isfinite(value))
        return Money();
    // Round the decimal representation, not the binary one: 1.005 must give 1.0050, and a REAL sum
    // such as 0.30000000000000004 must give 0.3000.
    return fromUnits(roundHalfAway(std::stold(QString::number(value, 'g', 15).toStdString()) * 10000.0L));
}

Money Money::fromString(const QString& text, bool* ok)
{
    QString t = text.trimmed();
    t.remove(QLatin1Char(','));
    t.remove(QChar(0xFFE5)); // the currency sign of the display formats
    bool neg = false;
    if (t.startsWith(QLatin1Char('-'))) { neg = true; t.remove(0, 1); }
    else if (t.startsWith(QLatin1Char('+'))) t.remove(0, 1);
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    QString intPart = dot < 0 ? t : t.left(dot);
    QString frac = dot < 0 ? QString() : t.mid(dot + 1);
    auto allDigits = [](const QString& s) {
        for (QChar c : s)
            if (!c.isDigit() || c.unicode() > 127) return false;
        return true;
    };
    const bool good = (!intPart.isEmpty() || !frac.isEmpty()) && allDigits(intPart) && allDigits(frac)
                      && intPart.size() <= 14;
    if (ok) *ok = good;
    if (!good) {
        // Scientific notation and the like: fall back to the double route.
        bool dOk = false;
        const double d = text.trimmed().toDouble(&dOk);
        if (dOk) { if (ok) *ok = true; return fromDouble(d); }
        return Money();
    }
    qint64 units = intPart.isEmpty() ? 0 : intPart.toLongLong() * 10000;
    QString f4 = frac.left(4).leftJustified(4, QLatin1Char('0'));
    units += f4.toLongLong();
    if (frac.size() > 4 && frac.at(4).digitValue() >= 5)
        units += 1;
    return fromUnits(neg ? -units : units);
}

Money Money::fromVariant(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return Money();
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return fromDouble(value.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return fromUnits(value.toLongLong() * 10000);
    default:
        if (value.canConvert<Money>() && value.typeId() == qMetaTypeId<Money>())
            return value.value<Money>();
        return fromString(value.toString());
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
    qint64 r = (a + step / 2) / step * step;
    return fromUnits(m_units < 0 ? -r : r);
}

Money Money::times(double factor) const
{
    return fromUnits(roundHalfAway((long double)m_units * (long double)factor));
}

char* toString(const Money& m)
{
    const QByteArray b = m.toString(4).toUtf8();
    char* out = new char[size_t(b.size()) + 1];
    std::memcpy(out, b.constData(), size_t(b.size()) + 1);
    return out;
}
