#pragma once

#include "GridColumn.h"
#include "GridStatement.h"
#include "ReportFilter.h"
#include "ReportResult.h"

#include <QList>
#include <QPair>
#include <QString>
#include <functional>

class Database;

// Which display formats a report's columns get, by field name (lower-cased substring tests).
enum class FormatRule {
    PriceTotalAmount,   // "_price" price, "totalprice" total, "amount" quantity
    TotalOnly,          // "totalprice" total
    FieldFormats1,      // ApplyFieldFormats kind 1
    FieldFormats2,      // ApplyFieldFormats kind 2
    FieldFormats3,      // ApplyFieldFormats kind 3
    RateWgTh,           // "rate", "wg", "th" quantity
    BeginEnterOutEnd,   // "begin", "enter", "out", "end" total
    SaleAmount,         // "sale" total, "amount" quantity
};

// How a row is drawn; the window turns a tone into its colours.
enum class RowTone { Normal, Stripe, RedText, RedOnButtonFace, BlueOnButtonFace, BlueBackground };
enum class RowRule {
    None,
    Stripes,          // even record numbers (2, 4, …) on the stripe colour
    NegativeAmount,   // F_Amount rounded half-to-even below 0: red text on button face
    Ledger,           // closing blue text, return red text, separator blue background
    Custom,           // the window's own rule (those of the next reports)
};

// How a report's result is produced and read. Whatever the shape, a window runs the query on a
// worker with a connection of its own (the work tables are that connection's own), shows the first
// rows when they come and the count and footer sums when they are known, and a new query, 取消 or
// closing the window stops the one running; tarvo-cli reads ReportStatement::sql whole.
enum class ReportShape {
    // Small results (summaries from the pre-aggregated table, receivables, analyses, anything built
    // in work tables): the statement is computed once, whole, into a table of the worker's
    // connection, which the grid then pages, counts, sums, sorts and filters (the toggles on the
    // open result: GridModel::setFilter).
    OnePass,
    // Details and document lists: the statement is read a page at a time after the last row's
    // ReportStatement::keys, straight from the base tables, never computed whole; count and sums run
    // on a second connection. An index in the key order makes every page cost the same.
    KeyPages,
    // Large grouped results and ledgers: a page is the rows of the next values of the leading key
    // (ReportStatement::leading and range), computed from those values' lines only; count and sums
    // need the whole statement and follow on a second connection.
    LeadingPages,
};

// Double-click on a row of this document kind opens its window, if the operator holds the action.
struct DrillDown
{
    int flag;              // F_Flag of the row; 0 with anyFlag for "every row"
    bool anyFlag = false;
    const char* action;    // the guarding main-window action ("Action301")
    const char* window;    // the document window's class
};

// How a query-result value is shown beyond its display format.
struct FlagTexts
{
    QString field;                      // the field shown through texts ("F_flag", "F_itype")
    QList<QPair<int, QString>> texts;   // value → text; any other value shows blank
};

// One report window, described once: the window is configured from this, tarvo-cli reads the same.
struct ReportDef
{
    // Identity
    QString layoutKey;        // also the report's name on the command line
    QString windowClass;
    QString action;           // the main-window action (and permission) that opens it
    QString menuEntry;
    QString caption;

    // Filter panel, in order; `required` must not be blank (with its message).
    QList<FilterId> filters;
    FilterId required = FilterId::Dates;
    bool hasRequired = false;
    QString requiredMessage;
    bool datesTickedAtShow = false;
    QList<QPair<FilterId, QString>> labels; // where this window labels a control its own way

    // Grid
    GridColumns columns;      // as designed: field, title, footer (none / text / sum)
    FormatRule formats = FormatRule::PriceTotalAmount;
    bool footer = true;       // the two ledgers show none
    bool sortable = false;
    bool sortSkipsMem = false; // a "mem" column changes its marker but does not sort
    RowRule rowRule = RowRule::None;
    QList<FlagTexts> flagTexts;
    QStringList blankAbsentDates; // fields whose 1900-08-14 shows blank
    bool popupMenu = true;    // the analyses have no column chooser / layout saving
    bool exportable = true;

    // Printing
    QStringList templates;    // "\Qr\…frf"; more than one where a choice picks it
    QString dateTextObject;   // receives the period text
    QStringList otherObjects; // further objects the window sets (documentation of the template)
    bool outputDisabledUntilQuery = false;

    QList<DrillDown> drillDowns;
    QString drillKindField = QStringLiteral("F_flag"); // the row's document kind

    // The query (ReportQueries.h); null for a window whose query is not built yet. It runs on the
    // connection given (a window's worker, tarvo-cli's), work-table statements first, and gives the
    // statement of the result with what its shape needs.
    bool (*query)(Database& db, const ReportFilter& filter, ReportStatement* out, QString* error) = nullptr;
    ReportShape shape = ReportShape::OnePass;

    bool has(FilterId id) const { return filters.contains(id); }
    QString label(FilterId id) const;
};

// Every report window, in menu order.
const QList<ReportDef>& reportCatalogue();
// By layout key (without regard to case); nullptr when there is none.
const ReportDef* findReport(const QString& key);

// Why the report cannot run with this filter (the required filter's message, "尚未开放" for a report
// without its query); empty when it can. Asked before a query is started.
QString reportRefusal(const ReportDef& def, const ReportFilter& filter);
// Prepares the report: checks the required filter, then runs the query's work-table statements and
// gives the statement of the result. False with the operator's message in *error.
bool prepareReport(Database& db, const ReportDef& def, const ReportFilter& filter, ReportStatement* out, QString* error);
// How a grid reads the result of a prepared statement, by the report's shape (a shape whose
// statement lacks what it needs is computed once).
GridQueryOptions reportReading(const ReportDef& def, const ReportStatement& statement);
// Runs the report: prepareReport, then every row of its statement.
bool runReport(Database& db, const ReportDef& def, const ReportFilter& filter, ReportRows* out, QString* error);

// Printing: the template for the filter (the sales-out summary's modes pick one of two) and the
// texts of named objects the window sets before a preview ("Memo34" the company name, the period in
// the date-text object, the window's other objects).
QString reportTemplate(const ReportDef& def, const ReportFilter& filter);
QList<QPair<QString, QString>> reportPrintTexts(const ReportDef& def, const ReportFilter& filter, const QString& companyName);
// Designing: what the window sets before opening the designer.
QList<QPair<QString, QString>> reportDesignTexts(const ReportDef& def, const ReportFilter& filter);

// The columns the grid shows for this filter (the sales-out summary keeps only the grouping column
// and 金额 outside goods mode, and hides F_client in goods mode), with their display formats.
GridColumns reportColumns(const ReportDef& def, const ReportFilter& filter);
// The same shaping of a given column set (a stored layout takes the place of the designed columns).
GridColumns shapeColumns(const ReportDef& def, const ReportFilter& filter, GridColumns columns);
void applyFormatRule(GridColumns& columns, FormatRule rule);

// The footer of a result: static texts and sums of the footer columns (empty for a report without one).
QList<QPair<QString, QVariant>> reportFooter(const ReportDef& def, const GridColumns& columns, const ReportRows& rows);

// Row display rules.
RowTone rowTone(const ReportDef& def, const ReportRows& rows, int row);
// The same for a row read elsewhere (a window's grid): `row` is its record number from 0, `value`
// gives its values by field name, as the result's kinds make them (see normalizeValue).
using RowValue = std::function<QVariant(const QString& field)>;
RowTone rowTone(const ReportDef& def, int row, const RowValue& value);
// The text shown for a value beyond its format: flag texts, blank absent dates, the ledger's blank
// cells. Returns false when no rule applies (the caller formats the value itself).
bool specialCellText(const ReportDef& def, const ReportRows& rows, int row, const QString& field, QString* text);
bool specialCellText(const ReportDef& def, const RowValue& value, const QString& field, QString* text);
