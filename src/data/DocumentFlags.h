#pragma once

#include <QString>

// The flags that tell the kinds of sales document apart in their shared tables, below every subject
// that reads those tables (the kind table, the totals the database keeps, the reports).

// The header's F_Flag of each kind. The kind table (DocumentKinds) is made from these; they exist
// as constants for the places that need a flag at compile time (case labels, fixed SQL pieces).
namespace DocFlag {
inline constexpr int Order = -1;
inline constexpr int SalesOut = -2;
inline constexpr int SalesReturn = 2;
inline constexpr int Receipt = 1;
inline constexpr int Prepayment = 8;
} // namespace DocFlag

// The condition "a sales out or a sales return" on a depotM alias. F_Flag IN (…) rather than
// COALESCE(F_Flag,0) = …: the same rows (a NULL flag is neither kind) and an estimate the planner
// gets right.
QString SalesDocumentCondition(const QString& alias);
