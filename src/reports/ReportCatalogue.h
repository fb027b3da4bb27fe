#pragma once

#include "GridColumn.h"
#include "GridStatement.h"
#include "ReportFilter.h"
#include "ReportResult.h"

#include <QList>
#include <QPair>
#include <QString>
#include <optional>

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
    Ledger,           // closing blue text, return red text, separator blue background
    Condition,        // ReportDef::toneWhen: a tone for the rows that meet a condition on one field
};

// A row drawn in a tone of its own when one of its numbers is below (or at most) a limit, compared
// as it stands or rounded to the nearest whole number first (a half to the even one).
struct RowCondition
{
    enum class Compare { Below, AtMost };
    QString field;
    Compare compare = Compare::Below;
    double limit = 0;
    bool rounded = false;
    RowTone tone = RowTone::RedOnButtonFace;
};

// How a report's result is produced and read. Whatever the shape, a window runs the query on a
// worker with a connection of its own (the work tables are that connection's own), shows the first
// rows when they come and the count and footer sums when they are known, and a new query, 取消 or
// closing the window stops the one running; tarvo-cli reads ReportStatement::sql whole.
enum class ReportShape {
    // Small results (summaries from the pre-aggregated tables, receivables, analyses, anything built
    // in work tables): the statement is computed once, whole, into a table of the worker's
    // connection, which the grid then pages, counts, sums, sorts and filters (the toggle on the
    // open result filters that table).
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

enum class DocKind; // DocumentKinds.h

// Double-click on a row of this document kind (its F_Flag) opens the document in the kind's window,
// if the operator holds the action of that window.
struct DrillDown
{
    DocKind kind;
    bool anyFlag = false; // every row, whatever its flag
};

// How a query-result value is shown beyond its display format.
struct FlagTexts
{
    QString field;                      // the field shown through texts ("F_flag", "F_itype")
    QList<QPair<int, QString>> texts;   // value → text; any other value shows blank
};

// How one window shows a filter where it differs from the filter's own look (FilterInfo): its
// label, its control's objectName, and for a choice its items and whether they are radio buttons.
struct FilterLook
{
    FilterId id;
    QString label = {};       // empty: the filter's own
    QString control = {};     // empty: the filter's own
    QStringList items = {};   // empty: the filter's own (filterChoices)
    bool radio = false;     // a choice shown as a radio group rather than a drop-down list
};

// A check box that filters the result already shown, without querying again: while it is not
// ticked only the rows meeting `condition` show. The condition is SQL over the result's own fields
// (the window's grid applies it where the result is kept; tarvo-cli around the report's statement).
struct ResultToggle
{
    FilterId filter;    // ShowZero or ShowCompleted
    QString condition;
};

// A choice that reshapes the grid (the sales-out summary's modes). In the first mode the designed
// columns stay and `partyColumn` is hidden; in the others only `partyColumn`, bound to the mode's
// field under its title, and `keptColumns` stay. Changing the choice closes the open result.
struct ReportMode
{
    QString field;    // the grouping field of the result (empty in the first mode)
    QString title;
    QList<QPair<QString, QString>> printTexts;  // template objects set before a preview
    QList<QPair<QString, QString>> designTexts; // … and before the designer
    int templateIndex = 0;                      // into ReportDef::templates
};
struct ModeShape
{
    FilterId choice = FilterId::Group;
    QString partyColumn;
    QStringList keptColumns;
    QList<ReportMode> modes; // one per item of the choice, in its order
};

// A template object whose printed text is a fixed text followed by a filter's trimmed text
// ("Memo5" = "购货客户：" + the client).
struct FilterPrintText
{
    QString object;
    QString prefix;
    FilterId filter;
};

// A bar chart of the result, shown on a page of its own beside the grid (the sales analyses): one
// bar series per value field, one category per row in the result's order.
struct ChartSeries
{
    QString title;   // legend text ("金额")
    QString field;   // the result field of the bar heights
    quint32 rgb;     // the bars' colour, 0xRRGGBB
};
struct ChartDef
{
    QString gridPage;       // tab texts: the grid's page, the chart's page
    QString chartPage;
    QString title;          // the chart's title
    QString categoryField;  // the result field naming each row's bars
    QList<ChartSeries> series;
    QString valueAxisTitle;   // the left axis
    QString categoryAxisTitle; // the bottom axis
    QString topAxisTitle;     // a title above the bars (empty: none)
    bool valueLabels = false; // each bar's value written on it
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
    QList<FilterLook> looks;  // where this window shows a filter its own way
    std::optional<ResultToggle> toggle;
    std::optional<ModeShape> modes;

    // Grid
    GridColumns columns;      // as designed: field, title, footer (none / text / sum)
    FormatRule formats = FormatRule::PriceTotalAmount;
    bool footer = true;       // the two ledgers show none
    bool sortable = false;
    bool sortSkipsMem = false; // a "mem" column changes its marker but does not sort
    RowRule rowRule = RowRule::None;
    RowCondition toneWhen;    // with RowRule::Condition
    QList<FlagTexts> flagTexts;
    QStringList blankAbsentDates; // fields whose 1900-08-14 shows blank
    bool popupMenu = true;    // the analyses have no column chooser / layout saving
    bool exportable = true;
    std::optional<ChartDef> chart;

    // Printing
    QStringList templates;    // "\Qr\…frf"; more than one where a mode picks it
    QString dateTextObject;   // receives the period text
    QList<FilterPrintText> filterTexts;
    bool outputDisabledUntilQuery = false;

    QList<DrillDown> drillDowns;
    QString drillKindField = QStringLiteral("F_flag"); // the row's document kind

    // The query (ReportQueries.h).
    // It runs on the connection given (a window's worker, tarvo-cli's), work-table statements first,
    // and gives the statement of the result with what its shape needs.
    bool (*query)(Database& db, const ReportFilter& filter, ReportStatement* out, QString* error) = nullptr;
    ReportShape shape = ReportShape::OnePass;

    bool has(FilterId id) const { return filters.contains(id); }
    QString label(FilterId id) const;
    QString control(FilterId id) const;
    QStringList items(FilterId id) const;
    bool radio(FilterId id) const;
    // The mode the filter chooses (null without modes).
    const ReportMode* mode(const ReportFilter& filter) const;
    // Whether the toggle is ticked in the filter (true without a toggle: every row shows).
    bool showsEveryRow(const ReportFilter& filter) const;
};

// Every report window, in menu order.
const QList<ReportDef>& reportCatalogue();
// By layout key (without regard to case); nullptr when there is none.
const ReportDef* findReport(const QString& key);
// By the main-window action that opens it; nullptr when no report has it.
const ReportDef* findReportByAction(const QString& action);

// Why the report cannot run with this filter (the required filter's message, a text longer than
// the column it filters); empty when it can. Asked before a query is started; *focus (when given)
// receives the filter at fault.
QString reportRefusal(const ReportDef& def, const ReportFilter& filter, FilterId* focus = nullptr);
// Prepares the report: checks the required filter, then runs the query's work-table statements and
// gives the statement of the result. False with the operator's message in *error.
bool prepareReport(Database& db, const ReportDef& def, const ReportFilter& filter, ReportStatement* out, QString* error);
// How a grid reads the result of a prepared statement, by the report's shape (a shape whose
// statement lacks what it needs is computed once).
GridQueryOptions reportReading(const ReportDef& def, const ReportStatement& statement);
// The statement's rows as the toggle leaves them: every row when it is ticked, else only those that
// meet its condition, in the statement's order.
Sql toggledStatement(const ReportDef& def, const ReportFilter& filter, const Sql& statement);
// Runs the report: prepareReport, then every row of its statement that the toggle shows.
bool runReport(Database& db, const ReportDef& def, const ReportFilter& filter, ReportRows* out, QString* error);
