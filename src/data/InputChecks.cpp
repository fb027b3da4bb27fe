/*
 * Checks single input values against the schema's text lengths, the money and quantity ranges and
 * the date window. Each check returns the operator's message for the named field, or an empty text
 * when the value passes.
 */
#include "InputChecks.h"

#include "Schema.h"

namespace InputCheck {

qsizetype characterCount(const QString& text)
{
    qsizetype n = 0;
    // Each surrogate pair counts once: "a" followed by one emoji is 3 UTF-16 units but 2
    // characters.
    for (const QChar c : text)
        if (!c.isLowSurrogate())
            ++n;
    return n;
}

bool hasNul(const QString& text)
{
    return text.contains(QChar(0));
}

QString NulMessage(const QString& caption)
{
    return QStringLiteral("“%1”中含有空字符（NUL），请删除后再保存！").arg(caption);
}

QString TooLongMessage(const QString& caption, int length)
{
    return QStringLiteral("“%1”不能超过 %2 个字符！").arg(caption).arg(length);
}

QString MoneyRangeMessage(const QString& caption)
{
    return QStringLiteral("“%1”超出金额范围（-99,999,999,999.9999 至 99,999,999,999.9999）！").arg(caption);
}

QString QuantityRangeMessage(const QString& caption)
{
    return QStringLiteral("“%1”不是有效的数值（应在 -99,999,999,999.9999 至 99,999,999,999.9999 之间）！").arg(caption);
}

QString DateRangeMessage(const QString& caption)
{
    return QStringLiteral("“%1”应在 %2 至 %3 之间！")
        .arg(caption, FirstDate.toString(QStringLiteral("yyyy-MM-dd")), LastDate.toString(QStringLiteral("yyyy-MM-dd")));
}

bool textFits(const QString& value, int length)
{
    // A code point never takes fewer than one UTF-16 unit, so size() <= length already proves a
    // fit, and the slower count runs only for longer texts; a length of 0 or less means no limit.
    return !hasNul(value) && (length <= 0 || value.size() <= length || characterCount(value) <= length);
}

QString text(const QString& table, const QString& column, const QString& value, const QString& caption)
{
    const int length = columnLength(table, column);
    if (textFits(value, length))
        return QString();
    // A NUL is reported ahead of the length, since a text may fail both checks.
    return hasNul(value) ? NulMessage(caption) : TooLongMessage(caption, length);
}

QString money(Money value, const QString& caption)
{
    return value.inRange() ? QString() : MoneyRangeMessage(caption);
}

QString quantity(double value, const QString& caption)
{
    return Quantity::inRange(value) ? QString() : QuantityRangeMessage(caption);
}

QString date(const QDate& value, const QString& caption)
{
    if (!value.isValid() || (value >= FirstDate && value <= LastDate))
        return QString();
    return DateRangeMessage(caption);
}

} // namespace InputCheck
