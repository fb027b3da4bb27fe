#pragma once

#include "ReportFilter.h"
#include "ReportResult.h"
#include "Receivables.h"

class Database;

// One query function per report window. Each takes the filter and gives the window's result as one
// statement in *out (see ReportStatement), or returns false with the database's error text in
// *error. A work-table report runs its work-table statements first; its statement then reads the
// work table and must run on the same connection before the next report run.

// Document queries (SQL in DocumentQueries.cpp)
bool queryOrderList(Database& db, const ReportFilter& f, ReportStatement* out, QString* error);
bool querySalesDocumentList(Database& db, const ReportFilter& f, ReportStatement* out, QString* error);
bool queryReceiptList(Database& db, const ReportFilter& f, ReportStatement* out, QString* error);

// Sales statistics (SQL in SalesStatistics.cpp)
bool querySalesSummary(Database& db, const ReportFilter& f, ReportStatement* out, QString* error);
bool querySalesDetail(Database& db, const ReportFilter& f, ReportStatement* out, QString* error);
bool queryClientSummary(Database& db, const ReportFilter& f, ReportStatement* out, QString* error);
bool querySalespersonSummary(Database& db, const ReportFilter& f, ReportStatement* out, QString* error);
bool queryClientLedger(Database& db, const ReportFilter& f, ReportStatement* out, QString* error);
bool querySalespersonLedger(Database& db, const ReportFilter& f, ReportStatement* out, QString* error);

// Order execution (OrderExecution.cpp, on the order-quantity module)
bool queryOrderExecutionSummary(Database& db, const ReportFilter& f, ReportStatement* out, QString* error);
bool queryOrderExecutionDetail(Database& db, const ReportFilter& f, ReportStatement* out, QString* error);

// Invoicing (SQL in Invoicing.cpp)
bool queryInvoicingSummary(Database& db, const ReportFilter& f, ReportStatement* out, QString* error);
bool queryInvoicingDetail(Database& db, const ReportFilter& f, ReportStatement* out, QString* error);

// Sales analyses (SQL in SalesAnalyses.cpp)
bool querySalesByPeriod(Database& db, const ReportFilter& f, ReportStatement* out, QString* error);
bool querySalesOfGoods(Database& db, const ReportFilter& f, ReportStatement* out, QString* error);

// Ledger row kinds (F_itype); the statement writes them, with their marker dates 1900-08-14,
// 3000-08-14 and 3001-08-14, as literals.
namespace LedgerKind {
inline constexpr int Opening = -100;
inline constexpr int Closing = 100;
inline constexpr int Separator = 101;
} // namespace LedgerKind

// Runs a finished statement and reads its rows.
bool runRows(Database& db, const Sql& sql, const QList<ReportField>& fields, ReportRows* out, QString* error);
