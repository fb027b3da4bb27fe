/*
 * Formats numbers through picture strings. parse splits a format into its prefix, digit counts and
 * suffix. roundDecimalText rounds the value as decimal text, and render pads, groups, trims and
 * signs that text. The double overload first fixes the value at fifteen significant digits, while
 * the Money overload starts from its four-place text. FormatDecimals and ExcelNumberFormat read
 * the same Picture, and a format with no picture character falls back to the value's plain text.
 */
#include "NumberFormat.h"

#include <cmath>

namespace {

struct Picture
{
    QString prefix;
    QString suffix;
    bool grouping = false;
    int minInt = 0;     // '0's before the point
    int mandatory = 0;  // '0's after the point
    int optional = 0;   // '#'s after the mandatory ones
    bool valid = false;
};

// The picture spans from the first to the last of '0', '#', ',' and '.', with the text around it
// as prefix and suffix; "￥,0.00" gives prefix "￥", grouping on, minInt 1 and mandatory 2, and a
// '#' before the point counts for nothing.
Picture parse(const QString& f)
{
    Picture p;
    const auto isPh = [](QChar c) { return c == u'0' || c == u'#' || c == u',' || c == u'.'; };
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < f.size(); ++i)
        if (isPh(f.at(i))) {
            if (first < 0) first = i;
            last = i;
        }
    // With no placeholder, valid stays false and each caller falls back to its own plain text.
    if (first < 0)
        return p;
    p.valid = true;
    p.prefix = f.left(first);
    p.suffix = f.mid(last + 1);
    bool afterPoint = false;
    for (qsizetype i = first; i <= last; ++i) {
        const QChar c = f.at(i);
        if (c == u'.') afterPoint = true;
        else if (c == u',') { if (!afterPoint) p.grouping = true; }
        else if (c == u'0') { if (afterPoint) { if (p.optional == 0) ++p.mandatory; else ++p.optional; } else ++p.minInt; }
        else if (c == u'#') { if (afterPoint) ++p.optional; }
    }
    return p;
}

// Rounds a plain decimal text "123.4567…" (no sign) half away from zero to `decimals` places.
QString roundDecimalText(QString s, int decimals)
{
    qsizetype dot = s.indexOf(u'.');
    if (dot < 0) { s += u'.'; dot = s.size() - 1; }
    QString intPart = s.left(dot);
    QString frac = s.mid(dot + 1);
    // Only the first dropped digit decides: "2.45" to one place sees '5' and rounds up.
    const bool up = frac.size() > decimals && frac.at(decimals) >= u'5';
    frac = frac.left(decimals).leftJustified(decimals, u'0');
    QString digits = intPart + frac;
    // The carry runs leftward through integer and fraction digits together: "9.96" to one place
    // makes "99" into "00", prepends '1', and the integer length 2 yields "10.0".
    if (up) {
        qsizetype i = digits.size() - 1;
        for (; i >= 0; --i) {
            if (digits.at(i) == u'9') digits[i] = u'0';
            else { digits[i] = QChar(digits.at(i).unicode() + 1); break; }
        }
        if (i < 0) digits.prepend(u'1');
    }
    const qsizetype intLen = digits.size() - decimals;
    return decimals > 0 ? digits.left(intLen) + u'.' + digits.mid(intLen) : digits.left(intLen);
}

QString render(const Picture& p, bool negative, const QString& plain /* rounded, no sign */)
{
    qsizetype dot = plain.indexOf(u'.');
    QString intPart = dot < 0 ? plain : plain.left(dot);
    QString frac = dot < 0 ? QString() : plain.mid(dot + 1);
    // Drop optional trailing zeros.
    while (frac.size() > p.mandatory && frac.endsWith(u'0'))
        frac.chop(1);
    // Integer digits: strip leading zeros, then pad to the minimum.
    while (intPart.size() > 1 && intPart.startsWith(u'0'))
        intPart.remove(0, 1);
    // Without a '0' before the point, a zero integer part prints nothing: 0.5 under ".00" gives
    // ".50".
    if (intPart == QLatin1String("0") && p.minInt == 0)
        intPart.clear();
    while (intPart.size() < p.minInt)
        intPart.prepend(u'0');
    if (p.grouping && intPart.size() > 3) {
        QString g;
        const qsizetype n = intPart.size();
        for (qsizetype i = 0; i < n; ++i) {
            // A comma precedes each digit with a multiple of three digits to its right: "1234567"
            // becomes "1,234,567".
            if (i > 0 && (n - i) % 3 == 0) g += u',';
            g += intPart.at(i);
        }
        intPart = g;
    }
    // The sign is judged on the rounded digits, so -0.004 under "0.00" shows "0.00" without '-'.
    bool allZero = true;
    for (QChar c : intPart + frac)
        if (c.isDigit() && c != u'0') { allZero = false; break; }
    QString out = p.prefix + intPart;
    if (!frac.isEmpty())
        out += u'.' + frac;
    out += p.suffix;
    if (negative && !allZero)
        out.prepend(u'-');
    return out;
}

} // namespace

QString FormatFloat(const QString& format, double value)
{
    if (!std::isfinite(value))
        return QString();
    const Picture p = parse(format);
    if (!p.valid)
        return QString::number(value, 'g', 15);
    const double a = std::fabs(value);
    // Fifteen significant digits first, so values like 1.005 (stored in binary just below) round as
    // the decimal they stand for.
    int intDigits = a < 1 ? 1 : int(std::floor(std::log10(a))) + 1;
    // For example, 1234.5 has four integer digits and gets 11 places; values of 1e15 and above get
    // none.
    const int places = std::max(0, 15 - intDigits);
    const QString plain = roundDecimalText(QString::number(a, 'f', places), p.mandatory + p.optional);
    return render(p, value < 0, plain);
}

// The magnitude comes from abs() and its four-place text, and the sign from units(), so no double
// rounding is involved.
QString FormatFloat(const QString& format, Money value)
{
    const Picture p = parse(format);
    if (!p.valid)
        return value.toString(4);
    const Money a = value.abs();
    const QString exact = a.toString(4);
    const QString plain = roundDecimalText(exact, p.mandatory + p.optional);
    return render(p, value.units() < 0, plain);
}

int FormatDecimals(const QString& format)
{
    const Picture p = parse(format);
    return p.valid ? p.mandatory + p.optional : 4;
}

QString ExcelNumberFormat(const QString& format)
{
    const Picture p = parse(format);
    if (!p.valid)
        return QString();
    // Double quotes inside the text are removed before it is wrapped in quotes; empty text adds
    // nothing.
    auto quoted = [](const QString& text) {
        if (text.isEmpty())
            return QString();
        QString t = text;
        return QLatin1Char('"') + t.replace(QLatin1Char('"'), QString()) + QLatin1Char('"');
    };
    // The integer part always shows at least one digit, as FormatFloat's "0" does.
    QString digits = p.grouping ? QStringLiteral("#,##0") : QString(qMax(1, p.minInt), u'0');
    if (p.mandatory + p.optional > 0)
        digits += u'.' + QString(p.mandatory, u'0') + QString(p.optional, u'#');
    return quoted(p.prefix) + digits + quoted(p.suffix);
}

NumberFormats BuildNumberFormats(int qtyDecimals, int priceDecimals, int totalDecimals)
{
    // Three decimals give "￥,0.00#"; zero give "￥,0.", which shows no decimals.
    auto money = [](int n) {
        QString f = QStringLiteral("￥,0.");
        for (int i = 0; i < n; ++i)
            f += i < 2 ? u'0' : u'#';
        return f;
    };
    NumberFormats r;
    r.qty = QStringLiteral("0.") + QString(qMax(0, qtyDecimals), u'#');
    r.price = money(priceDecimals);
    r.total = money(totalDecimals);
    return r;
}

bool IsNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        // Money has no built-in type id and is matched by its registered meta type.
        return v.typeId() == qMetaTypeId<Money>();
    }
}
