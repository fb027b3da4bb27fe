#include "DerivedTables.h"

#include "NameInitials.h"
#include "SalesMonths.h"

bool rebuildDerivedTables(Database& db, QString* error)
{
    return SalesMonths::rebuild(db, error) && NameInitials::Rebuild(db, error);
}
