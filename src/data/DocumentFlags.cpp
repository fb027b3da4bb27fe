/*
 * Builds an SQL condition matching the sales-out and sales-return flags on the given alias.
 */
#include "DocumentFlags.h"

QString SalesDocumentCondition(const QString& alias)
{
    return QStringLiteral("%1.F_Flag IN (%2,%3)").arg(alias).arg(DocFlag::SalesOut).arg(DocFlag::SalesReturn);
}
