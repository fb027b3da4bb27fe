/*
 * Converts grid values between their stored, shown and typed forms, and keeps Money exact wherever
 * a Money is on either side. formatValue and editText turn values into text. coerce and
 * numberFromText turn text or other types into typed values. compare orders two values for
 * sorting, and summable tells which field types the server may sum.
 */
#include "GridFormat.h"

#include "Money.h"
#include "NumberFormat.h"

#include <QDate>
#include <QDateTime>
#include <cmath>

namespace GridFormat {

bool isMoney(const QVariant& v)
{
    return v.typeId() == qMetaTypeId<Money>();
}

void registerMoneyConverters()
{
    // A function-local static set by a lambda, so the converters are registered on the first call
    // only; C++ makes this initialisation thread-safe.
    static const bool registered = [] {
        QMetaType::registerConverter<Money, double>(&Money::toDouble);
        QMetaType::registerConverter<Money, QString>([](const Money& m) { return m.toString(4); });
        return true;
    }();
    Q_UNUSED(registered);
}

bool summable(const QMetaType& t)
{
    switch (t.id()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    case QMetaType::QTime:
    case QMetaType::Bool:
        return false;
    default:
        return true;
    }
}

QVariant numberFromText(const QString& text)
{
    const QString t = text.trimmed();
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    bool extraDigits = false;
    // Any non-zero digit from the fifth decimal on marks a value Money cannot hold exactly. For
    // example, "1.23450" passes, while "1.23451" does not and becomes a double.
    if (dot >= 0)
        for (qsizetype i = dot + 5; i < t.size(); ++i)
            if (t.at(i) != QLatin1Char('0')) { extraDigits = true; break; }
    bool ok = false;
    if (!extraDigits) {
        // A sum (PostgreSQL's numeric text) may pass the range of one amount: exact all the same.
        const Money m = Money::sumFromVariant(QVariant(t), &ok);
        if (ok)
            return QVariant::fromValue(m);
    }
    // When Money does not take the text, it becomes a double if it is numeric; otherwise the
    // original, untrimmed text comes back unchanged.
    const double d = t.toDouble(&ok);
    return ok ? QVariant(d) : QVariant(text);
}

namespace {

QString plainNumber(const QVariant& v)
{
    if (isMoney(v)) {
        QString s = v.value<Money>().toString(4);
        // Trailing zeros are dropped only after a decimal point, so "12.5000" gives "12.5" and
        // "10.0000" gives "10", while "100" keeps its zeros.
        if (s.contains(QLatin1Char('.'))) {
            while (s.endsWith(QLatin1Char('0'))) s.chop(1);
            if (s.endsWith(QLatin1Char('.'))) s.chop(1);
        }
        return s;
    }
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

} // namespace

int compare(const QVariant& a, const QVariant& b)
{
    // Null and invalid values compare equal to each other and sort before any other value.
    const bool an = a.isNull() || !a.isValid(), bn = b.isNull() || !b.isValid();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    if (IsNumber(a) && IsNumber(b)) {
        // If either side is Money the comparison is exact, and the other side is converted through
        // Money::fromVariant.
        if (isMoney(a) || isMoney(b)) {
            const Money x = Money::fromVariant(a), y = Money::fromVariant(b);
            return x < y ? -1 : (y < x ? 1 : 0);
        }
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    if (a.typeId() == QMetaType::QDate && b.typeId() == QMetaType::QDate)
        return a.toDate() < b.toDate() ? -1 : (b.toDate() < a.toDate() ? 1 : 0);
    const QString x = a.toString(), y = b.toString();
    const int c = x.compare(y, Qt::CaseInsensitive);
    // Texts that are equal apart from case are then compared exactly, so they still get a fixed
    // order.
    return c != 0 ? c : x.compare(y);
}

QString editText(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return QString();
    if (IsNumber(v))
        return plainNumber(v);
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    return v.toString();
}

QString formatValue(const QVariant& value, const QString& format)
{
    if (!value.isValid() || value.isNull())
        return QString();
    if (isMoney(value))
        return format.isEmpty() ? plainNumber(value) : FormatFloat(format, value.value<Money>());
    if (IsNumber(value)) {
        if (format.isEmpty())
            return plainNumber(value);
        // Integer types go through Money at 10000 units each instead of through a double, so large
        // integers keep every digit; for example, 7 becomes 70000 units, that is 7.0000.
        if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::ULongLong
            || value.typeId() == QMetaType::Int || value.typeId() == QMetaType::UInt)
            return FormatFloat(format, Money::fromUnits(value.toLongLong() * 10000));
        return FormatFloat(format, value.toDouble());
    }
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case QMetaType::Bool:
        // Flags show as 1 and 0, the same texts the Flag type accepts in coerce.
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QByteArray:
        return QString();
    default:
        return value.toString();
    }
}

bool coerce(GridValueType type, const QVariant& value, QVariant* out)
{
    if (type == GridValueType::Auto) {
        *out = value;
        return true;
    }
    const bool isText = value.typeId() == QMetaType::QString;
    const QString text = isText ? value.toString().trimmed() : QString();
    // A blank text stands for null in every typed column except Text, where the untrimmed text is
    // kept.
    if (!value.isValid() || value.isNull() || (isText && text.isEmpty() && type != GridValueType::Text)) {
        *out = QVariant();
        return true;
    }
    // A typed number without its currency sign and its thousands grouping; commas that are no
    // grouping leave a text that is no number.
    auto plain = [&text] {
        QString t = text;
        bool grouped = false;
        t = NumberText::withoutGrouping(t.remove(QChar(0xFFE5)), &grouped);
        return grouped ? t : QString();
    };
    bool ok = false;
    switch (type) {
    case GridValueType::Text:
        *out = isText ? value : QVariant(editText(value));
        return true;
    case GridValueType::Money: {
        Money m;
        // Texts are parsed by Money::fromString directly, doubles go through fromDouble, and other
        // numbers go through their decimal text, so integers stay exact.
        if (isMoney(value)) { m = value.value<Money>(); ok = true; }
        else if (isText) m = Money::fromString(text, &ok);
        else if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
            m = Money::fromDouble(value.toDouble(), &ok);
        else if (IsNumber(value)) m = Money::fromString(value.toString(), &ok);
        if (!ok)
            return false;
        *out = QVariant::fromValue(m);
        return true;
    }
    case GridValueType::Quantity: {
        // The comma operator sets ok before the value is read; a value that is neither text nor a
        // number leaves ok false and is refused.
        const double d = isText ? plain().toDouble(&ok) : (IsNumber(value) ? (ok = true, value.toDouble()) : 0.0);
        // Finite and within the range both engines keep exactly (typed "1e20" or "inf" is refused).
        if (!ok || !Quantity::inRange(d))
            return false;
        *out = QVariant(d);
        return true;
    }
    case GridValueType::Integer: {
        const qint64 i = isText ? plain().toLongLong(&ok) : value.toLongLong(&ok);
        // A non-text number that differs from the integer it converted to, such as 2.5, is refused
        // instead of being stored as a nearby integer; Money values skip this check.
        if (!ok || (!isText && IsNumber(value) && !isMoney(value) && double(i) != value.toDouble()))
            return false;
        *out = QVariant(i);
        return true;
    }
    case GridValueType::Date: {
        const QDate d = value.typeId() == QMetaType::QDate ? value.toDate()
                        : value.typeId() == QMetaType::QDateTime ? value.toDateTime().date()
                        : QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        if (!d.isValid())
            return false;
        *out = QVariant(d);
        return true;
    }
    case GridValueType::Flag: {
        if (value.typeId() == QMetaType::Bool) { *out = QVariant(value.toBool() ? 1 : 0); return true; }
        const qint64 i = isText ? text.toLongLong(&ok) : value.toLongLong(&ok);
        // Only 0 and 1 are flags; for example, "2" or "-1" is refused.
        if (!ok || (i != 0 && i != 1))
            return false;
        *out = QVariant(int(i));
        return true;
    }
    case GridValueType::Auto:
        break;
    }
    *out = value;
    return true;
}

} // namespace GridFormat
