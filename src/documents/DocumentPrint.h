#pragma once

#include "Money.h"

#include <QList>
#include <QPair>
#include <QString>

class Database;

// What a printed document shows besides its rows: the company's name, phone and fax, the total in
// words and the client's contact details.
struct DocumentPrintInfo
{
    QString companyName;
    QString companyPhone;
    QString companyFax;
    QString client; // the document's client; its details come from the client list
    Money total;    // the shown document's total
};

// The texts of the named report objects: "Memo34" company, "Memo37" total in words, "BSphone",
// "BSfax", and "KHlinker", "KHphone", "KHfax", "KHaddress", "KHhandPhone" from the client list. A
// client that is not (any longer) in the list leaves its five objects out. False with *error when
// the client could not be read; the other texts are given all the same.
bool DocumentReportTexts(Database& db, const DocumentPrintInfo& info, QList<QPair<QString, QString>>* texts,
                         QString* error = nullptr);
