#include "DerivedTables.h"

// No derived table exists yet: nothing to rebuild.
bool rebuildDerivedTables(Database&, QString*)
{
    return true;
}
