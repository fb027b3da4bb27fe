#include "MoneyInWords.h"

#include <QFileInfo>

QString MoneyInWords(Money amount)
{
    static const QString numerals = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    // Units from the last digit (分) upwards, in the capital forms a financial document requires
    // (仟 and 拾, never 千 and 十, which are easy to alter). Amounts of a thousand billion and more
    // continue with the next group (万亿 …) rather than running off the end of the table.
    static const QStringList units = {
        QStringLiteral("分"), QStringLiteral("角"), QStringLiteral("元"), QStringLiteral("拾"),
        QStringLiteral("佰"), QStringLiteral("仟"), QStringLiteral("万"), QStringLiteral("拾"),
        QStringLiteral("佰"), QStringLiteral("仟"), QStringLiteral("亿"), QStringLiteral("拾"),
        QStringLiteral("佰"), QStringLiteral("仟"), QStringLiteral("万"), QStringLiteral("拾"),
        QStringLiteral("佰"), QStringLiteral("仟")};

    const bool negative = amount.rounded(2).units() < 0;
    const QString text = amount.abs().toString(2); // "0.00" form
    QString out;
    int pos = 0;
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const QChar c = text.at(i);
        if (c == u'.')
            continue;
        const QString unit = pos < units.size() ? units.at(pos) : QString();
        out.prepend(numerals.at(c.digitValue()) + unit);
        ++pos;
    }
    if (text.endsWith(QLatin1String("00"))) {
        out.chop(4);
        out += QStringLiteral("整");
    }
    if (negative)
        out.prepend(QStringLiteral("负"));
    return out;
}

int PictureKind(const QString& fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("bmp"))
        return 1;
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        return 2;
    if (ext == QLatin1String("gif"))
        return 3;
    return 0;
}
