#pragma once

#include "ReportFilter.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class Database;
class Sql;

// The sales of each goods in a period (net quantity, average price, net amount; the goods grouped
// without regard to letter case, each group showing one spelling) read from the sales totals per
// month for the whole months of the period and from the lines for the days before and after them.
struct GoodsMonthTotals
{
    QStringList names; // the result's names of code, name, category, specification, unit
    // The goods filters, on the columns of `alias` ("d." a line, "t." a month row: the same names,
    // comparing alike).
    std::function<void(Sql& q, const QString& alias)> filters;
    std::optional<int> flag; // one document kind only
    bool nullsFirst = false; // a missing text sorts first (else as the engine sorts it)
};

// The statement in *out, after the months it reads that were marked since they were last summed
// are brought up to date. False (and nothing in *out) when the period (on the making date) holds no
// whole month, or a marked month could not be summed: the lines alone answer it then.
bool goodsFromMonthTotals(Database& db, const ReportFilter& f, const GoodsMonthTotals& totals, Sql* out);
