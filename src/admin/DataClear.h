#pragma once

#include <QList>
#include <QString>

class Database;

// Emptying chosen groups of tables, all in one transaction.
namespace DataClear {

// The eight groups, in the order they are cleared (and the order of the window's boxes).
enum Group {
    Orders,     // 销售订货单: order lines and headers
    SalesOut,   // 销售出库单: sales-out headers and their lines (returns stay)
    Returns,    // 销售退货单: return headers and their lines (sales outs stay)
    Receipts,   // 销售收款单: receipts and prepayments
    Clients,    // 客户档案
    Employees,  // 员工档案
    Goods,      // 货品资料, with the opening stock
    Codes,      // 选项..: code lists and the category tree
    GroupCount
};

// Caption of a group's box.
QString Caption(Group g);

// Runs the statements of every group in groups, in the fixed order, in one transaction; nothing
// is deleted on failure. No group: an empty transaction, true.
bool Clear(Database& db, const QList<Group>& groups, QString* error);

} // namespace DataClear
