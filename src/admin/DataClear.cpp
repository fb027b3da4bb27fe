#include "DataClear.h"

#include "Database.h"
#include "DerivedTables.h"

namespace DataClear {

namespace {

struct GroupDef
{
    const char* caption;
    QList<const char*> statements;
    bool salesLines = false; // removes sales lines: the sales totals per month are made again
};

const GroupDef& def(Group g)
{
    // Sales outs and returns share depotM/depotD: headers by flag, lines by their code's prefix.
    static const GroupDef defs[GroupCount] = {
        {"销售订货单", {"delete from ddDepotD", "delete from ddDepotM"}},
        {"销售出库单", {"delete from depotM where F_flag = -2", "delete from depotD where F_code Like 'XSD%' "}, true},
        {"销售退货单", {"delete from depotM where F_flag = 2", "delete from depotD where F_code Like 'XTD%' "}, true},
        {"销售收款单", {"delete from cashPayM ", "delete from cashPayD "}},
        // The names' initials (NameInitials) go with them.
        {"客户档案", {"delete from t_client ", "delete from nameInitials where F_Table = 't_client'"}},
        {"员工档案", {"delete from t_employee", "delete from nameInitials where F_Table = 't_employee'"}},
        {"货品资料", {"delete from t_goods ", "delete from t_begDept ", "delete from nameInitials where F_Table = 't_goods'"}},
        {"选项..", {"delete from t_code ", "delete from t_treecode "}},
    };
    return defs[g];
}

} // namespace

QString Caption(Group g)
{
    return QString::fromUtf8(def(g).caption);
}

bool Clear(Database& db, const QList<Group>& groups, QString* error)
{
    Transaction t(db);
    if (!t.started()) {
        if (error) *error = db.lastError();
        return false;
    }
    bool salesLines = false;
    for (int g = 0; g < GroupCount; ++g)
        salesLines = salesLines || (groups.contains(Group(g)) && def(Group(g)).salesLines);
    // Whole groups go at once: the months of the sales totals are not marked row by row meanwhile
    // but made again once at the end.
    if (salesLines && !stopDerivedMarks(db, error))
        return false;
    for (int g = 0; g < GroupCount; ++g) {
        if (!groups.contains(Group(g)))
            continue;
        for (const char* statement : def(Group(g)).statements) {
            if (!db.exec(Sql(QString::fromUtf8(statement)))) {
                if (error) *error = db.lastError();
                return false; // rolled back by t
            }
        }
    }
    // Made again from the lines that are left (clearing the sales outs keeps the returns).
    if (salesLines && !restartDerivedMarks(db, error))
        return false;
    if (!t.commit()) {
        if (error) *error = db.lastError();
        return false;
    }
    return true;
}

} // namespace DataClear
