#pragma once

#include "ReportFilter.h"
#include "ReportResult.h"

class Database;

// The receivables statements: the summary of what each client owes (the report window 应收帐款发生汇总,
// and one client's receivable when a document is entered and saved) and one client's detail.
bool queryReceivablesSummary(Database& db, const ReportFilter& f, ReportStatement* out, QString* error);
// The same with the client filter matched as clientMatch says: Exact gives one client's row (any
// letter case) through the headers' client indexes, for its receivable at entry.
bool queryReceivablesSummary(Database& db, const ReportFilter& f, Match clientMatch, ReportStatement* out,
                             QString* error);
bool queryReceivablesDetail(Database& db, const ReportFilter& f, ReportStatement* out, QString* error);
