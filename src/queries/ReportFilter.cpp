/*
 * Describes each report filter control in one table and turns a ReportFilter's values into SQL
 * conditions, appended to an Sql statement with bound parameters. filterInfo and allFilters read
 * the table. filterTextProblem uses an entry's column to check typed text against that column's
 * width before any query runs. The ReportFilter accessors map a FilterId to the member holding its
 * value. ReportDates swaps an unusable picker date for an open bound, and addTextFilter trims
 * before handing on to addUntrimmedFilter, which chooses equality or an escaped LIKE pattern.
 */
#include "ReportFilter.h"

#include "InputChecks.h"
#include "Schema.h"

namespace {

// Entries without a column are not text filters, so filterTextProblem accepts any text for them.
// Checked, Group and Bucket share the objectName RadioGroup1, and ShowZero and ShowCompleted share
// CheckBox1, so an entry is found by id, never by control name.
const QList<FilterInfo> kFilters = {
    {FilterId::Dates, "dtpFromDate", "", "from"},
    {FilterId::KpDates, "dtpFromDate1", "开票日期：", "kp-from"},
    {FilterId::Client, "cbeClient", "客    户：", "client", "t_client.F_Name"},
    {FilterId::GoodsCode, "cbeGoodCode", "货品编号：", "goods-code", "depotD.F_GoodCode"},
    {FilterId::GoodsName, "edtGoodName", "货品名称：", "goods-name", "depotD.F_GoodName"},
    {FilterId::Category, "cbeType", "货品类型：", "category", "depotD.F_Type"},
    {FilterId::Depot, "cbbDepot", "销售部门：", "depot", "depotM.F_Depot"},
    {FilterId::Salesperson, "cbbEmpName", "经 手 人：", "salesperson", "depotM.F_EmpName"},
    {FilterId::OldCode, "edtOldcode", "原始单号：", "oldcode", "cashPayM.F_OldCode"},
    {FilterId::Account, "cbbAccount", "帐户名称：", "account", "cashPayM.F_Account"},
    {FilterId::KpType, "cbbKPtype", "票据类型：", "kp-type", "depotM.F_KPtype"},
    {FilterId::KpCode, "edtKPcode", "票据号码：", "kp-code", "depotM.F_KPcode"},
    {FilterId::Checked, "RadioGroup1", "", "checked"},
    {FilterId::Invoiced, "RadioGroup2", "", "invoiced"},
    {FilterId::Kind, "cbbtype", "查询类型：", "kind"},
    {FilterId::Group, "RadioGroup1", "", "group"},
    {FilterId::ShowZero, "CheckBox1", "显示零库存", "show-zero"},
    {FilterId::ShowCompleted, "CheckBox1", "显示已完", "show-completed"},
    {FilterId::Bucket, "RadioGroup1", "", "bucket"},
    {FilterId::DateBasis, "RadioGroup3", "", "date-basis"},
};

QString likePattern(const QString& v, Match form)
{
    // Escaping comes before the wildcards are added, so only the added '%' act as wildcards:
    // Contains on "a%b" gives '%', the escaped "a%b", then '%'.
    const QString lit = Sql::likeLiteral(v);
    switch (form) {
    case Match::Contains: return QLatin1Char('%') + lit + QLatin1Char('%');
    case Match::Prefix: return lit + QLatin1Char('%');
    case Match::Exact: break;
    }
    // Only Exact ends here, and the value comes back unescaped; addUntrimmedFilter never asks for
    // an Exact pattern, since it binds that value with '='.
    return v;
}

} // namespace

const QList<FilterInfo>& allFilters() { return kFilters; }

QString filterTextProblem(FilterId id, const QString& text, const QString& caption)
{
    const char* column = filterInfo(id).column;
    if (!column)
        return QString();
    // Columns are written table.column; splitting at the dot turns "t_client.F_Name" into the
    // table "t_client" and the column "F_Name".
    const QString c = QLatin1String(column);
    const qsizetype dot = c.indexOf(QLatin1Char('.'));
    const int length = columnLength(c.left(dot), c.mid(dot + 1));
    const QString t = text.trimmed();
    // The NUL check comes first, so a text holding NUL is refused even when the column's width is
    // unknown.
    if (InputCheck::hasNul(t))
        return InputCheck::NulMessage(caption);
    // A width of zero or less means no limit is known, and any text is let through.
    if (length <= 0 || InputCheck::textFits(t, length))
        return QString();
    return InputCheck::TooLongMessage(caption, length);
}

QStringList filterChoices(FilterId id)
{
    // Item order follows each enum's order, so ReportFilter::choice gives the index into this
    // list; any other id gives an empty list.
    switch (id) {
    case FilterId::Checked: return {QStringLiteral("全部"), QStringLiteral("已审核"), QStringLiteral("未审核")};
    case FilterId::Invoiced: return {QStringLiteral("全部"), QStringLiteral("已开票"), QStringLiteral("未开票")};
    case FilterId::Kind: return {QStringLiteral("==全部=="), QStringLiteral("销售出库"), QStringLiteral("销售退货")};
    case FilterId::Group:
        return {QStringLiteral("货品编码"), QStringLiteral("购货客户"), QStringLiteral("经 手 人"), QStringLiteral("销售部门")};
    case FilterId::Bucket: return {QStringLiteral("日"), QStringLiteral("旬"), QStringLiteral("月")};
    case FilterId::DateBasis: return {QStringLiteral("发货日期"), QStringLiteral("制单日期")};
    default: return {};
    }
}

// Ids that are not text filters give an empty string, which addTextFilter treats as no condition.
QString ReportFilter::text(FilterId id) const
{
    switch (id) {
    case FilterId::Client: return client;
    case FilterId::GoodsCode: return goodsCode;
    case FilterId::GoodsName: return goodsName;
    case FilterId::Category: return category;
    case FilterId::Depot: return depot;
    case FilterId::Salesperson: return salesperson;
    case FilterId::OldCode: return oldCode;
    case FilterId::Account: return account;
    case FilterId::KpType: return kpType;
    case FilterId::KpCode: return kpCode;
    default: return QString();
    }
}

bool ReportFilter::ticked(FilterId id) const
{
    switch (id) {
    case FilterId::ShowZero: return showZero;
    case FilterId::ShowCompleted: return showCompleted;
    default: return false;
    }
}

// The enums count from 0 in the order of their choice lists, so Group::Depot gives 3, the fourth
// item "销售部门".
int ReportFilter::choice(FilterId id) const
{
    switch (id) {
    case FilterId::Checked: return int(checked);
    case FilterId::Invoiced: return int(invoiced);
    case FilterId::Kind: return int(kind);
    case FilterId::Group: return int(group);
    case FilterId::Bucket: return int(bucket);
    case FilterId::DateBasis: return int(dateBasis);
    default: return 0;
    }
}

Sql salespersonNamesQuery()
{
    return Sql(QStringLiteral("select F_Name from t_employee where (F_Flag = 0 or F_Flag is null) order by F_Name"));
}

// A linear search over the table. An id not found falls back to the first entry, Dates, which has
// no column, so filterTextProblem accepts any text for it.
const FilterInfo& filterInfo(FilterId id)
{
    for (const FilterInfo& f : kFilters)
        if (f.id == id)
            return f;
    return kFilters.first();
}

namespace ReportDates {

// A ticked picker holding an invalid date counts as unticked and gives the open bound.
QDate from(bool ticked, const QDate& date) { return ticked && date.isValid() ? date : OpenStart; }
QDate to(bool ticked, const QDate& date) { return ticked && date.isValid() ? date : OpenEnd; }

QString fromText(bool ticked, const QDate& date)
{
    return ticked && date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("启用系统");
}

QString toText(bool ticked, const QDate& date)
{
    return ticked && date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("记帐最后一天");
}

QString periodText(const ReportFilter& f)
{
    return QStringLiteral("统计日期：自 ") + fromText(f.fromTicked, f.from) + QStringLiteral(" 至 ")
        + toText(f.toTicked, f.to);
}

} // namespace ReportDates

void addUntrimmedFilter(Sql& sql, const QString& column, const QString& value, Match form)
{
    // Only the blank test trims; the value bound keeps its spaces, so Exact on " ab " matches " ab
    // " and not "ab".
    if (value.trimmed().isEmpty())
        return;
    // The value is never blank here, so a NULL column fails the test just as '' would: no
    // COALESCE, which would hide the column's index and its case-insensitive collation on SQLite.
    if (form == Match::Exact)
        sql.add(QStringLiteral(" and %1 = ?").arg(column), value);
    else
        sql.add(QStringLiteral(" and %1 like ?").arg(column) + Sql::LikeEscape, likePattern(value, form));
}

void addTextFilter(Sql& sql, const QString& column, const QString& value, Match form)
{
    addUntrimmedFilter(sql, column, value.trimmed(), form);
}

void addPeriod(Sql& sql, const QString& column, const ReportFilter& f)
{
    // An open end is a marker date (1900-08-14, 3000-08-14) that every date a document carries
    // passes and a NULL date fails. So an open end adds no bound: the same rows, and the planner is
    // free to scan rather than walk the whole date index for an "all dates" query.
    const bool from = f.fromTicked && f.from.isValid();
    const bool to = f.toTicked && f.to.isValid();
    if (from)
        sql.add(QStringLiteral(" and %1 >= ?").arg(column), f.from);
    if (to)
        sql.add(QStringLiteral(" and %1 <= ?").arg(column), f.to);
    // The null test is added only when both ends are open; a single bound's comparison already
    // drops NULL dates.
    if (!from && !to)
        sql.add(QStringLiteral(" and %1 is not null").arg(column));
}

void addChoice(Sql& sql, const QString& column, ReportFilter::Choice choice)
{
    // Choice::All adds no condition.
    if (choice == ReportFilter::Choice::Yes)
        sql.add(QStringLiteral(" and %1 = 1").arg(column));
    else if (choice == ReportFilter::Choice::No)
        sql.add(QStringLiteral(" and (%1 = 0 or %1 is null)").arg(column));
}

QString net(const QString& expr, const QString& header)
{
    return QStringLiteral("(%1 * %2.F_OperFlag)").arg(expr, header);
}
