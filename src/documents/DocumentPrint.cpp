/*
 * Builds the name and text pairs that a report prints. The company's name, phone and fax and the
 * total in words always come first. The client's five contact fields follow, taken from the
 * t_client row whose F_Name equals the trimmed client name.
 */
#include "DocumentPrint.h"

#include "Database.h"
#include "MoneyInWords.h"
#include "Sql.h"

#include <QSqlQuery>

bool DocumentReportTexts(Database& db, const DocumentPrintInfo& info, QList<QPair<QString, QString>>* texts,
                         QString* error)
{
    texts->append({QStringLiteral("Memo34"), info.companyName});
    texts->append({QStringLiteral("Memo37"), MoneyInWords(info.total)});
    texts->append({QStringLiteral("BSphone"), info.companyPhone});
    texts->append({QStringLiteral("BSfax"), info.companyFax});
    const QString client = info.client.trimmed();
    // A document without a client still counts as a success and prints only the company texts.
    if (client.isEmpty())
        return true;
    QSqlQuery q;
    if (!db.query(Sql(QStringLiteral("select F_linkman, F_phone, F_fax, F_address, F_handPhone from t_client "
                                     "where F_Name = ?"),
                      {client}),
                  q)) {
        if (error)
            *error = db.lastError();
        return false;
    }
    // No client row by that exact name leaves out its five objects and still counts as a success.
    if (!q.next())
        return true;
    // These names pair by index with the select's columns, so i picks column i, e.g. "KHfax" takes
    // F_fax.
    const char* objects[] = {"KHlinker", "KHphone", "KHfax", "KHaddress", "KHhandPhone"};
    for (int i = 0; i < 5; ++i)
        texts->append({QLatin1String(objects[i]), q.value(i).toString()});
    return true;
}
