#include "DerivedTables.h"

#include "SalesMonths.h"

bool rebuildDerivedTables(Database& db, QString* error)
{
    return SalesMonths::rebuild(db, error);
}
