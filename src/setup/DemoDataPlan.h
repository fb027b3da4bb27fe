#pragma once

#include "DemoData.h"
#include "DocumentKinds.h"

#include <QDate>
#include <QString>
#include <array>
#include <vector>

// The calendar of the demo business: how many documents of each kind are made on each day.
namespace DemoGen {

// A document code ends in a counter of three digits per kind and day.
constexpr int kMaxPerDay = 999;

enum Kind { KOrder, KSales, KReturn, KReceipt, KPrepay, KindCount };
static_assert(KOrder == int(DocKind::Order) && KSales == int(DocKind::SalesOut) &&
              KReturn == int(DocKind::SalesReturn) && KReceipt == int(DocKind::Receipt) &&
              KPrepay == int(DocKind::Prepayment));
// Tables, flags and prefix of a kind: the document-kind table.
inline const DocumentKind& kindOf(int kind) { return documentKind(DocKind(kind)); }
// Share of each kind among the documents, in percent.
extern const int kShare[KindCount];

struct Plan
{
    QDate first;  // the first of the two years
    int days = 0;
    std::array<int, KindCount> totals{};
    std::vector<std::array<int, KindCount>> perDay;
};

// False, with a message for the operator, when the request cannot be numbered.
bool makePlan(const DemoOptions& options, Plan* plan, QString* error);

} // namespace DemoGen
