#pragma once

#include <QString>

// The facts about document kinds that the reports read: which table holds a kind, its F_Flag and
// its sign. Kept in this one place so they can later come from the document core's own table.
namespace ReportKinds {

struct Kind
{
    int flag;           // F_Flag of the header
    int operFlag;       // F_OperFlag: +1, or -1 for a return
    const char* table;  // header table
    const char* lines;  // line table
};

inline constexpr Kind Order{-1, 1, "ddDepotM", "ddDepotD"};
inline constexpr Kind SalesOut{-2, 1, "depotM", "depotD"};
inline constexpr Kind SalesReturn{2, -1, "depotM", "depotD"};
inline constexpr Kind Receipt{1, 1, "cashPayM", "cashPayD"};
inline constexpr Kind Prepayment{8, 1, "cashPayM", "cashPayD"};

// The condition "a sales out or a sales return" on a depotM alias. F_Flag IN (…) rather than
// COALESCE(F_Flag,0) = …: the same rows (a NULL flag is neither kind) and an estimate the planner
// gets right.
inline QString salesCondition(const QString& alias)
{
    return QStringLiteral("%1.F_Flag IN (%2,%3)").arg(alias).arg(SalesOut.flag).arg(SalesReturn.flag);
}

} // namespace ReportKinds
