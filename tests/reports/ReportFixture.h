#pragma once

#include "ReportFilter.h"
#include "ReportResult.h"
#include "TestDb.h"

#include <QStringList>

// A small set of documents of every kind that the report tests read (see ReportFixture.cpp for the
// rows and what each one is there to show).
namespace ReportFixture {

// The documents the reports of sales statistics and document queries read.
void write(Database& db = TestDb::db());
// The documents of the receivables, invoicing and sales-analysis cases (other clients, goods and
// months than write()'s; see ReportFixture.cpp).
void writeBooks(Database& db = TestDb::db());

// A filter from "name=value" settings: from, to, kp-from, kp-to (yyyy-MM-dd), client, goods-code,
// goods-name, category, depot, salesperson, oldcode, account, kp-type, kp-code, checked / invoiced
// (all|yes|no), kind (all|out|return), group (goods|client|salesperson|depot), show-zero and
// show-completed (no value), bucket (day|tenday|month), date-basis (make|date).
ReportFilter filter(const QStringList& settings);

// The rows projected on the given fields, each row one "a|b|c" line of the values as CSV writes them.
QStringList project(const ReportRows& rows, const QStringList& fields);

// A catalogue report run on the test database with the filter of these settings. A report that is
// not in the catalogue or that fails ends the program: the case naming it is wrong, not the figures.
ReportRows run(const QString& key, const QStringList& settings);

// The body of a table of report cases. addRowsColumns() adds its columns (report, settings,
// fields, expected); compareRows() checks one row: the report's rows projected on the fields are
// the expected lines.
void addRowsColumns();
void compareRows();

} // namespace ReportFixture
