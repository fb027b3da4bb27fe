/*
 * Offers the lines of sales outs for a return to take, through the work table tempDdGood. start()
 * empties the table and the set m_filled; fillLines() copies one sale's lines in, once per sale
 * code; lines() reads them back under the grid's filters; removeLine() takes one row out as the
 * operator adopts it. start() must come first, or rows from an earlier session stay in the table.
 * Separate builders give the sales-out headers and the active handler names.
 */
#include "ReturnPicker.h"

#include "CategoryTreeStore.h"
#include "Database.h"
#include "MasterList.h"
#include "StructRows.h"

#include <cmath>

namespace {

// The work-table columns the picker fills, in the order of the copy below.
const QStringList kColumns{QStringLiteral("F_oldcode"), QStringLiteral("F_JHcode"), QStringLiteral("F_code"),
                           QStringLiteral("F_name"),    QStringLiteral("F_type"),   QStringLiteral("F_spec"),
                           QStringLiteral("F_unit"),    QStringLiteral("F_amount"), QStringLiteral("F_totalprice"),
                           QStringLiteral("F_rate"),    QStringLiteral("F_flag"),   QStringLiteral("F_price")};

// Relative tolerance with a floor of 1: 1000 and 1000.0005 differ by 0.0005, within 1e-6 × 1000 =
// 0.001, so they are equal; near zero the bound is 1e-6 absolute.
bool nearlyEqual(double a, double b)
{
    return std::fabs(a - b) <= 1e-6 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

} // namespace

SalesLineOffer SalesLineOffer::fromFields(const std::function<QVariant(const QString&)>& value)
{
    SalesLineOffer l;
    l.saleCode = value(QStringLiteral("F_oldcode")).toString();
    l.jhCode = value(QStringLiteral("F_JHcode")).toString();
    l.goodCode = value(QStringLiteral("F_code")).toString();
    l.goodName = value(QStringLiteral("F_name")).toString();
    l.type = value(QStringLiteral("F_type")).toString();
    l.spec = value(QStringLiteral("F_spec")).toString();
    l.unit = value(QStringLiteral("F_unit")).toString();
    l.amount = value(QStringLiteral("F_amount")).toDouble();
    l.price = Money::fromVariant(value(QStringLiteral("F_price")));
    const QVariant rate = value(QStringLiteral("F_rate"));
    // A null factor reads as 1.
    l.rate = rate.isNull() ? 1 : rate.toDouble();
    l.total = Money::fromVariant(value(QStringLiteral("F_totalprice")));
    return l;
}

// The doubles (amount, factor) are compared within nearlyEqual; the Money fields and texts must
// match exactly.
bool SalesLineOffer::sameAs(const SalesLineOffer& o) const
{
    return saleCode == o.saleCode && jhCode == o.jhCode && goodCode == o.goodCode && goodName == o.goodName &&
           type == o.type && spec == o.spec && unit == o.unit && nearlyEqual(amount, o.amount) && price == o.price &&
           nearlyEqual(rate, o.rate) && total == o.total;
}

// The return line always has factor 1 and an amount recomputed from quantity and price, not the
// sale line's stored total. It keeps F_JHcode but not the sale's own code.
DocumentLine SalesLineOffer::toReturnLine() const
{
    DocumentLine d;
    d.goodCode = goodCode;
    d.goodName = goodName;
    d.type = type;
    d.spec = spec;
    d.unit = unit;
    d.amount = amount;
    d.price = price;
    d.rate = 1;
    d.total = LineAmount(amount, price, 1);
    d.jhCode = jhCode;
    return d;
}

// Takes the database's error text and returns false, so a call can be written as `exec(...) ||
// fail()`.
bool ReturnPicker::fail()
{
    m_error = m_db.lastError();
    return false;
}

bool ReturnPicker::start()
{
    m_filled.clear();
    m_error.clear();
    return m_db.exec(Sql(QStringLiteral("delete from tempDdGood"))) || fail();
}

// Sales outs only (F_flag -2). Each date bound is added only when set; the client is trimmed,
// while the salesperson and source number go as given.
Sql ReturnPicker::headersQuery(const ReturnHeaderFilter& f, const Dialect* dialect)
{
    Sql q(QStringLiteral("select * from depotM where F_flag = -2"));
    q.add(SearchCondition(QStringLiteral("F_EmpName"), SearchMatch::Prefix, f.empName, dialect));
    q.add(SearchCondition(QStringLiteral("F_OldCode"), SearchMatch::Contains, f.oldCode));
    if (f.from)
        q.add(QStringLiteral(" and F_MakeDate >= ?"), *f.from);
    if (f.to)
        q.add(QStringLiteral(" and F_MakeDate <= ?"), *f.to);
    q.add(SearchCondition(QStringLiteral("F_Client"), SearchMatch::Contains, f.client.trimmed()));
    q.add(QStringLiteral(" order by F_date, F_Code, F_ID"));
    return q;
}

bool ReturnPicker::fillLines(const QString& saleCode)
{
    // A sale already copied in this session is not copied again, so its rows are not doubled.
    if (m_filled.contains(saleCode))
        return true;
    // One document's lines, in the order they were entered; the header must be a sales out, so a
    // return's lines are never offered.
    const Sql copy(QStringLiteral("insert into tempDdGood(") + kColumns.join(u',') +
                       QStringLiteral(") select d.F_Code, d.F_JHcode, d.F_GoodCode, d.F_GoodName, d.F_Type, d.F_Spec, "
                                      "d.F_Unit, d.F_Amount, d.F_TotalPrice, d.F_Rate, 0, d.F_Price "
                                      "from depotD d join depotM m on m.F_Code = d.F_Code "
                                      "where m.F_Flag = -2 and d.F_Code = ? order by d.F_ID"),
                   {saleCode});
    // On failure the sale is not recorded in m_filled, so a later call tries again.
    if (!m_db.exec(copy))
        return fail();
    m_filled.insert(saleCode);
    return true;
}

Sql ReturnPicker::linesQuery(const QString& saleCode, const ReturnLineFilter& f, const Dialect* dialect)
{
    // The grid's 产地 and 备注 columns have no source in the work table: they stay empty.
    Sql q(QStringLiteral("select t.*, '' as F_Address, '' as F_Mem from tempDdGood t where t.F_oldcode = ?"), {saleCode});
    // Only the goods-code prefix receives the dialect.
    q.add(SearchCondition(QStringLiteral("t.F_code"), SearchMatch::Prefix, f.goodsCode, dialect));
    q.add(SearchCondition(QStringLiteral("t.F_name"), SearchMatch::Contains, f.goodsName));
    q.add(CategoryCondition(QStringLiteral("t.F_type"), f.category));
    q.add(SearchCondition(QStringLiteral("t.F_JHcode"), SearchMatch::Contains, f.jhCode.trimmed()));
    q.add(QStringLiteral(" order by t.F_code"));
    return q;
}

QList<SalesLineOffer> ReturnPicker::read(const Sql& sql, bool* ok)
{
    return ReadStructs<SalesLineOffer>(m_db, sql, ok, &m_error);
}

QList<SalesLineOffer> ReturnPicker::lines(const QString& saleCode, const ReturnLineFilter& filter, bool* ok)
{
    return read(linesQuery(saleCode, filter, &m_db.dialect()), ok);
}

bool ReturnPicker::removeLine(const SalesLineOffer& line)
{
    m_error.clear();
    // The work table has no key of its own: the rows of this goods in this sale are read, removed,
    // and written back without the first one equal to the line taken. Identical lines of one sale
    // thus leave one at a time, as the operator takes them.
    const Sql group(QStringLiteral(" from tempDdGood where F_oldcode = ? and F_code = ?"), {line.saleCode, line.goodCode});
    Transaction t(m_db);
    if (!t.started())
        return fail();
    bool ok = false;
    // Read errors are already in m_error from ReadStructs, so this path returns false without
    // fail().
    QList<SalesLineOffer> rows = read(Sql(QStringLiteral("select *")).add(group), &ok);
    if (!ok)
        return false;
    // Only the first equal row is removed, even when several identical rows exist.
    qsizetype found = -1;
    for (qsizetype i = 0; i < rows.size() && found < 0; ++i)
        if (rows.at(i).sameAs(line))
            found = i;
    // No equal row: returns false with m_error left empty, so the caller can tell a missing line
    // from a database failure.
    if (found < 0)
        return false;
    rows.removeAt(found);
    QList<QVariantList> keep;
    for (const SalesLineOffer& r : rows)
        keep.append({r.saleCode, r.jhCode, r.goodCode, r.goodName, r.type, r.spec, r.unit, r.amount,
                     r.total.toVariant(), r.rate, 0, r.price.toVariant()});
    // Delete and re-insert run in one transaction, so a failure partway does not leave the sale's
    // goods rows gone once it is committed.
    if (!m_db.exec(Sql(QStringLiteral("delete")).add(group)) || !m_db.insertRows(QStringLiteral("tempDdGood"), kColumns, keep) ||
        !t.commit())
        return fail();
    return true;
}

Sql ReturnPicker::handlerNamesQuery()
{
    // Active employees only, by code and then ID.
    return Sql(QStringLiteral("select F_Name from t_employee where ") + ActiveCondition(QStringLiteral("F_Flag")) +
               QStringLiteral(" order by F_Code, F_ID"));
}
