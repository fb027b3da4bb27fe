/*
 * Builds the next document code by reading the highest code the query finds and advancing its
 * trailing counter.
 */
#include "DocumentCodes.h"

#include "CategoryTree.h"
#include "Clock.h"
#include "DataTexts.h"

QString NextDocumentCode(Database& db, const Sql& maxCodeQuery, const QString& prefix, int width, QString* error)
{
    bool ok = false;
    const QVariant v = db.scalar(maxCodeQuery, &ok);
    if (!ok) {
        if (error) *error = db.connectionLost() ? DatabaseText::ConnectionLost : DataDmText::OperFailed;
        return QString();
    }
    const QString top = v.isNull() ? QString() : v.toString();
    QString head, counter;
    if (!top.isEmpty()) {
        // Only the last width characters are counted on; everything before them, prefix and date
        // included, is reused as it stands.
        head = top.left(top.size() - width);
        counter = top.right(width);
    } else {
        // When no code is found, the head takes today's date and the counter starts from width
        // zeros.
        head = prefix + Today().toString(QStringLiteral("yyyyMMdd"));
        counter = QString(width, QLatin1Char('0'));
    }
    QString next;
    if (!IncrementCounter(counter, &next)) {
        // The counter would wrap to zeros and give a code that already exists.
        if (error) *error = DataDmText::CodesUsedUp;
        return QString();
    }
    return head + next;
}
