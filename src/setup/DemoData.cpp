#include "DemoData.h"

#include "Database.h"

bool generateDemoData(Database&, const DemoOptions&, DemoSummary*, QString* error)
{
    if (error) *error = QStringLiteral("demo data generator not built yet");
    return false;
}
