#pragma once

#include "Sql.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// The filter controls a report window may carry. Each report's definition lists those it has, in
// the order its panel shows them.
enum class FilterId {
    Dates, KpDates, Client, GoodsCode, GoodsName, Category, Depot, Salesperson, OldCode, Account, KpType, KpCode,
    Checked, Invoiced, Kind, Group, ShowZero, ShowCompleted, Bucket, DateBasis
};

// What the operator chose in a report window's filter panel (or on tarvo-cli's command line), as
// plain values. A window maps its controls into one of these; the query functions read only the
// members their definition lists, so an unused member is harmless.
struct ReportFilter
{
    enum class Choice { All, Yes, No };          // 全部 / 已… / 未…
    enum class Kind { All, Out, Return };         // ==全部== / 销售出库 / 销售退货
    enum class Group { Goods, Client, Salesperson, Depot }; // the sales-out summary's modes
    enum class Bucket { Day, TenDay, Month };
    enum class DateBasis { Make, Date };

    // The period: a date counts only when its picker is ticked.
    bool fromTicked = false;
    bool toTicked = false;
    QDate from;
    QDate to;
    // The invoice-date period of the invoicing filters.
    bool kpFromTicked = false;
    bool kpToTicked = false;
    QDate kpFrom;
    QDate kpTo;

    // Texts as typed; trimmed when used (a blank text adds no condition).
    QString client;
    QString goodsCode;
    QString goodsName;
    QString category;   // the category's match key (a path prefix)
    QString depot;
    QString salesperson;
    QString oldCode;
    QString account;
    QString kpType;
    QString kpCode;

    Choice checked = Choice::All;
    Choice invoiced = Choice::All;
    Kind kind = Kind::All;
    Group group = Group::Goods;
    bool showZero = false;
    bool showCompleted = false;
    Bucket bucket = Bucket::Day;
    DateBasis dateBasis = DateBasis::Make;

    // The text of a text filter as typed (empty for a filter that is not a text).
    QString text(FilterId id) const;
    // Whether a check-box filter (ShowZero, ShowCompleted) is ticked.
    bool ticked(FilterId id) const;
    // The item chosen in a choice (Checked … DateBasis), from 0 in the order of its enum.
    int choice(FilterId id) const;
};

// How a filter shows itself: the control's objectName, its label (empty where the control has none
// of its own or each window gives its own, ReportDef::label), and the tarvo-cli option that sets it
// (Dates and KpDates are two options each: "--from"/"--to", "--kp-from"/"--kp-to").
struct FilterInfo
{
    FilterId id;
    const char* control;
    const char* label;
    const char* option;
    // A text filter: the widest column it compares with ("t_client.F_Name"); a longer text can match
    // nothing and is refused (a very long pattern is refused by SQLite and slow on PostgreSQL).
    const char* column = nullptr;
};
const FilterInfo& filterInfo(FilterId id);
// Why the text of a text filter is refused ("“客户”不能超过 255 个字符！", caption as given); empty when
// it fits the column it filters.
QString filterTextProblem(FilterId id, const QString& text, const QString& caption);
const QList<FilterInfo>& allFilters();
// The items of a choice, in the order of its enum (radio groups and the kind list).
QStringList filterChoices(FilterId id);

// The names the salesperson list of a filter panel offers: the employees not disabled (a NULL flag
// counts as enabled), in name order.
Sql salespersonNamesQuery();

// The date-range convention of every report: an unticked from-picker is the open start 1900-08-14,
// an unticked to-picker the open end 3000-08-14; both bounds inclusive.
namespace ReportDates {
inline const QDate OpenStart(1900, 8, 14);
inline const QDate OpenEnd(3000, 8, 14);
inline const QDate LedgerSeparator(3001, 8, 14);
QDate from(bool ticked, const QDate& date);
QDate to(bool ticked, const QDate& date);
// The printed period: "统计日期：自 <from> 至 <to>", an unticked from-picker printing "启用系统" and an
// unticked to-picker "记帐最后一天".
QString fromText(bool ticked, const QDate& date);
QString toText(bool ticked, const QDate& date);
QString periodText(const ReportFilter& f);
} // namespace ReportDates

// The three forms a text filter takes. The value is trimmed; blank adds nothing. `column` is a
// fixed column expression of the program; NULL counts as ''. LIKE values are escaped,
// so a '%', '_' or '\' typed is matched as itself.
enum class Match { Exact, Contains, Prefix };
void addTextFilter(Sql& sql, const QString& column, const QString& value, Match form);
// As above with the value used as typed (a few windows do not trim one of their fields). A value
// that is blank after trimming still adds nothing.
void addUntrimmedFilter(Sql& sql, const QString& column, const QString& value, Match form);
// " and <column> >= ? and <column> <= ?" with the period of the filter.
void addPeriod(Sql& sql, const QString& column, const ReportFilter& f);
// A check-state or invoice-state choice on a 0/1 column that may be NULL (NULL counts as 0).
void addChoice(Sql& sql, const QString& column, ReportFilter::Choice choice);

// "Net" everywhere means multiplied by the header's F_OperFlag, so returns subtract: net("d.F_Amount")
// gives "(d.F_Amount * m.F_OperFlag)" for lines joined to their header as m.
QString net(const QString& expr, const QString& header = QStringLiteral("m"));
