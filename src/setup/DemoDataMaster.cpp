// The master data of the demo business: company, code lists, categories and goods with opening
// stock, employees, clients, roles and operators.

#include "DemoDataBuilder.h"

#include "Database.h"
#include "DatabaseSetup.h"
#include "DemoDataNames.h"
#include "Passwords.h"
#include "PinyinInitials.h"

#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <functional>

namespace DemoGen {

// Returns `count` decimal digits, each drawn on its own with r.below(10), so the text may start
// with zero; a count of zero or less gives an empty string.
QString digits(DemoRandom& r, int count)
{
    QString s;
    s.reserve(count);
    for (int i = 0; i < count; ++i)
        s += QLatin1Char(char('0' + r.below(10)));
    return s;
}

// Returns one flag per index 0..count-1, with up to `want` distinct indices from [from, count) set
// and none below `from`; when that range holds fewer than `want` indices, all of them are marked.
// For example, count 12, from 3, want 1 marks one index among 3..11.
std::vector<bool> DemoBuilder::pickFew(int count, int from, int want)
{
    // A few distinct indices from `from` on: the disabled goods, clients and employees.
    std::vector<bool> marked(size_t(qMax(0, count)), false);
    std::vector<int> pool;
    for (int i = from; i < count; ++i)
        pool.push_back(i);
    for (int n = 0; n < want && !pool.empty(); ++n) {
        // Each draw picks among the indices still left, so no index is marked twice.
        const int at = m_rng.below(int(pool.size()));
        marked[size_t(pool[size_t(at)])] = true;
        // Moving the last entry into the chosen slot keeps the pool dense without shifting it; the
        // draws therefore fix which indices come out, not the pool's order.
        pool[size_t(at)] = pool.back();
        pool.pop_back();
    }
    return marked;
}

// The steps run in this order and stop at the first failure. Later steps read what earlier ones
// fill: code lists and day texts, goods for the missing units, salespeople for the clients, and
// operator names for the documents. `summary` is written only on success and `error` only on
// failure.
bool DemoBuilder::run(DemoSummary* summary, QString* error)
{
    const bool ok = checkEmpty() && readCodeLists() && writeCompany() && writeCategoriesAndGoods() &&
                    writeMissingUnits() && writeEmployees() && writeClients() && writeRolesAndOperators() &&
                    writeDocuments();
    if (!ok) {
        if (error) *error = m_error;
        return false;
    }
    if (summary) *summary = m_sum;
    return true;
}

// Sums the row counts of every listed table into one scalar, so a single query answers whether any
// business data exists.
bool DemoBuilder::checkEmpty()
{
    static const char* const tables[] = {"t_client", "t_goods", "t_employee", "t_begDept", "t_treecode", "PartList",
                                         "PartLimit", "ddDepotM", "ddDepotD", "depotM", "depotD", "cashPayM",
                                         "cashPayD"};
    QStringList parts;
    for (const char* t : tables)
        parts << QStringLiteral("(SELECT COUNT(*) FROM %1)").arg(QLatin1String(t));
    // The operator with code '000' is left out of the count, so the administrator row alone still
    // counts as an empty database.
    parts << QStringLiteral("(SELECT COUNT(*) FROM OperList WHERE F_Code <> '000')");
    bool ok = false;
    const QVariant v = m_db.scalar(Sql(QStringLiteral("SELECT ") + parts.join(QStringLiteral(" + "))), &ok);
    if (!ok)
        return failDb();
    // Any nonzero total refuses the run. A query failure is reported through failDb instead.
    if (v.toLongLong() != 0)
        return fail(QStringLiteral("数据库中已有业务数据（客户、货品、操作员或单据），演示数据只能写入新建的数据库。"));
    return true;
}

// Returns the names of one kind from t_code in F_ID order, trimmed, with empty and duplicate names
// dropped. When the query fails, it returns an empty list after failDb; readCodeLists sees the
// failure through m_error.
QStringList DemoBuilder::codeList(const char* kind)
{
    QStringList out;
    QSqlQuery q;
    if (!m_db.query(Sql(QStringLiteral("SELECT F_name FROM t_code WHERE F_type = ? ORDER BY F_ID"), {kind}), q)) {
        failDb();
        return out;
    }
    while (q.next()) {
        const QString name = q.value(0).toString().trimmed();
        if (!name.isEmpty() && !out.contains(name))
            out << name;
    }
    // If at least one usable name is found, the stored list is kept as it is and the starter
    // entries are not written.
    if (!out.isEmpty())
        return out;
    // An emptied list gets its starter entries back, so every document can name one.
    auto w = writer(QStringLiteral("t_code"), {QStringLiteral("F_name"), QStringLiteral("F_type")});
    for (const char* name : DemoNames::defaultList(kind)) {
        *w << name << kind;
        if (!w->endRow()) {
            writerFailed(*w);
            // On a write failure the list comes back empty, as on a query failure.
            return {};
        }
        out << utf(name);
    }
    if (!w->finish()) {
        writerFailed(*w);
        return {};
    }
    return out;
}

// All seven lists are read before m_error is checked, so the first failure's message is the one
// left in m_error unless a later step overwrites it.
bool DemoBuilder::readCodeLists()
{
    m_units = codeList("goodunit");
    m_depots = codeList("depot");
    m_cltTypes = codeList("clttype");
    m_duties = codeList("empduty");
    m_payModes = codeList("paymode");
    m_accounts = codeList("Account");
    m_kpTypes = codeList("kptype");
    if (!m_error.isEmpty())
        return false;
    // No ok flag is passed, so both a failed query and a blank name fall back to the default
    // administrator name.
    m_adminName = m_db.scalar(Sql(QStringLiteral("SELECT F_Name FROM OperList WHERE F_Code = '000'"))).toString();
    if (m_adminName.isEmpty())
        m_adminName = QStringLiteral("系统管理员");

    // Day texts cover the two years and the month after them (delivery dates lie ahead).
    m_dayText.reserve(size_t(m_plan.days + 40));
    // Index d of both m_dayText and m_dayCode is m_plan.first plus d days, but only m_dayText
    // reaches 40 days past the plan.
    m_dayCode.reserve(size_t(m_plan.days));
    for (int d = 0; d < m_plan.days + 40; ++d) {
        const QDate day = m_plan.first.addDays(d);
        m_dayText.push_back(day.toString(QStringLiteral("yyyy-MM-dd")));
        if (d < m_plan.days)
            m_dayCode.push_back(day.toString(QStringLiteral("yyyyMMdd")));
    }
    return true;
}

bool DemoBuilder::writeCompany()
{
    say(1, QStringLiteral("正在写入公司资料 ..."));
    // The UPDATE has no WHERE clause, so every row of sysInfo gets the demo company's details.
    if (!m_db.exec(Sql(QStringLiteral("UPDATE sysInfo SET F_Code = ?, F_Name = ?, F_Manager = ?, F_Phone = ?, "
                                      "F_HandPhone = ?, F_Homepage = ?, F_Email = ?, F_Enroler = ?, F_Mem = ?"),
                       {QStringLiteral("恒信达商贸有限公司（演示）"), QStringLiteral("杭州市文三路88号"),
                        QStringLiteral("陈建国"), QStringLiteral("0571-88886666"), QStringLiteral("0571-88886667"),
                        QStringLiteral("www.hxd-demo.example"), QStringLiteral("sales@hxd-demo.example"),
                        QStringLiteral("陈建国"),
                        QStringLiteral("演示数据：一家经营办公用品、电脑数码、家用电器、五金工具和日用百货的"
                                       "小型贸易公司。")})))
        return failDb();
    return true;
}

bool DemoBuilder::writeCategoriesAndGoods()
{
    say(2, QStringLiteral("正在生成货品类别和货品资料 ..."));
    // Category codes as NextTreeCode numbers them: three digits per level, 001 upwards among siblings.
    struct Leaf
    {
        QString path;
        const DemoNames::GoodsKind* kind;
    };
    std::vector<Leaf> kinds;
    auto tree = writer(QStringLiteral("t_treecode"), {QStringLiteral("F_code"), QStringLiteral("F_name"),
                                                     QStringLiteral("F_likecode"), QStringLiteral("F_flag")});
    // Walks the category tree depth first, writing each category row before its children. Every
    // category that lists kinds adds one leaf per kind, all carrying that category's path.
    std::function<bool(const std::vector<DemoNames::CategoryDef>&, const QString&, const QString&)> walk =
        [&](const std::vector<DemoNames::CategoryDef>& level, const QString& code, const QString& path) {
            for (size_t i = 0; i < level.size(); ++i) {
                const DemoNames::CategoryDef& c = level[i];
                // The sibling number is padded to three digits and appended to the parent's code;
                // for example, the second child of "001" gets "001002".
                const QString myCode = code + QString::number(int(i) + 1).rightJustified(3, QLatin1Char('0'));
                // A top-level path is two backslashes followed by the name; each deeper level adds
                // one backslash and its own name.
                const QString myPath = (path.isEmpty() ? QStringLiteral("\\\\") : path + QLatin1Char('\\')) + utf(c.name);
                *tree << myCode << c.name << myPath << "goodtype";
                if (!tree->endRow())
                    return writerFailed(*tree);
                ++m_sum.categories;
                for (const DemoNames::GoodsKind& k : c.kinds)
                    kinds.push_back({myPath, &k});
                if (!walk(c.children, myCode, myPath))
                    return false;
            }
            return true;
        };
    if (!walk(DemoNames::categories(), QString(), QString()))
        return false;
    if (!tree->finish())
        return writerFailed(*tree);

    // Goods, grouped by category like a real catalogue: every kind once, the rest spread at random.
    const int count = qMax(100, m_o.documents / 50);
    std::vector<int> kindOf(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        kindOf[size_t(i)] = i < int(kinds.size()) ? i : m_rng.below(int(kinds.size()));
    // Sorting the kind indices groups goods of one kind together, so SP codes run in catalogue
    // order.
    std::sort(kindOf.begin(), kindOf.end());
    // The code number has at least five digits: 100 goods give SP00001..SP00100, and 123456 goods
    // give six-digit numbers.
    const int width = qMax(5, int(QString::number(count).size()));
    const auto& brands = DemoNames::brands();

    auto goods = writer(QStringLiteral("t_goods"),
                        {QStringLiteral("F_ID"), QStringLiteral("F_Code"), QStringLiteral("F_Name"),
                         QStringLiteral("F_Type"), QStringLiteral("F_Spec"), QStringLiteral("F_Unit"),
                         QStringLiteral("F_BarCode"), QStringLiteral("F_EnterPrice"), QStringLiteral("F_SalePrice"),
                         QStringLiteral("F_Depot"), QStringLiteral("F_begAmount"), QStringLiteral("F_Mem"),
                         QStringLiteral("F_Flag"), QStringLiteral("F_PyCode")});
    auto stock = writer(QStringLiteral("t_begDept"),
                        {QStringLiteral("F_ID"), QStringLiteral("F_Depot"), QStringLiteral("F_GoodCode"),
                         QStringLiteral("F_Amount"), QStringLiteral("F_Price"), QStringLiteral("F_totalPrice"),
                         QStringLiteral("F_EditDate")});
    qint64 stockId = 0;
    m_goods.reserve(size_t(count));
    // Goods with an index below kinds.size() are never disabled. At least two goods are disabled,
    // and about one in 33 for larger catalogues.
    const std::vector<bool> disabledGoods = pickFew(count, int(kinds.size()), qMax(2, count / 33));
    for (int i = 0; i < count; ++i) {
        const Leaf& leaf = kinds[size_t(kindOf[size_t(i)])];
        const DemoNames::GoodsKind& k = *leaf.kind;
        GoodsItem g;
        g.code = QStringLiteral("SP") + QString::number(i + 1).rightJustified(width, QLatin1Char('0'));
        g.name = utf(pickFrom(m_rng, brands)) + utf(k.noun);
        g.type = leaf.path;
        g.model = utf(pickFrom(m_rng, k.models));
        g.unit = utf(k.unit);
        g.halves = g.unit == QStringLiteral("千克") || g.unit == QStringLiteral("米");
        // Reference price between the kind's bounds, the cheaper end more common (in whole integers,
        // so every platform draws the same prices); cents below 10 yuan, half yuan below 100, whole
        // yuan above.
        const qint64 k2 = m_rng.below(1001);
        const qint64 units = qint64(k.minPrice) * 10000 + qint64(k.maxPrice - k.minPrice) * 10000 * k2 * k2 / 1000000;
        // A step of 100 units is one cent below 10 yuan, 5000 is half a yuan below 100 yuan, and
        // 10000 is one yuan above that. Rounding adds half a step and truncates, and qMax keeps
        // the price at least one step.
        const qint64 step = units < 100000 ? 100 : units < 1000000 ? 5000 : 10000;
        g.price = Money::fromUnits(qMax(step, (units + step / 2) / step * step));
        const bool disabled = disabledGoods[size_t(i)];
        if (disabled)
            g.until = m_rng.between(m_plan.days / 4, m_plan.days * 3 / 4);

        // A 13-digit bar code with its check digit.
        QString bar = QStringLiteral("69") + digits(m_rng, 10);
        int sum = 0;
        for (int p = 0; p < 12; ++p)
            sum += bar.at(p).digitValue() * (p % 2 ? 3 : 1);
        // The check digit tops the sum up to a multiple of ten: a sum of 87 gives 3, and a sum of
        // 90 gives 0.
        bar += QLatin1Char(char('0' + (10 - sum % 10) % 10));

        // Opening stock in about half of the departments, at a cost below the sale price.
        double opening = 0;
        for (const QString& dept : std::as_const(m_depots)) {
            if (!m_rng.chance(500))
                continue;
            double qty = pickQty(g);
            // The quantity from pickQty is multiplied by a draw of 2 to 6 from between(), so
            // opening stock comes in larger lots.
            qty *= m_rng.between(2, 6);
            // The cost is 55 to 80 percent of the price, cut down to whole cents. For example,
            // 123400 units at 57 percent give 70338, which becomes 70300, or 7.03 yuan.
            const Money cost = Money::fromUnits(g.price.units() * m_rng.between(55, 80) / 100 / 100 * 100);
            *stock << ++stockId << dept << g.code << qty << cost << cost.times(qty) << SqlNull{};
            if (!stock->endRow())
                return writerFailed(*stock);
            opening += qty;
        }
        *goods << qint64(i + 1) << g.code << g.name << g.type << g.model << g.unit << bar << g.price << g.price
               << pickFrom(m_rng, m_depots) << opening << QString() << disabled << PinyinInitials::of(g.name);
        if (!goods->endRow())
            return writerFailed(*goods);
        m_goods.push_back(g);
    }
    if (!goods->finish())
        return writerFailed(*goods);
    if (!stock->finish())
        return writerFailed(*stock);
    // m_goodsRank becomes a random permutation of the goods indices, shuffled Fisher–Yates style
    // with the same seeded generator.
    m_goodsRank.resize(m_goods.size());
    for (size_t i = 0; i < m_goodsRank.size(); ++i)
        m_goodsRank[i] = int(i);
    for (size_t i = m_goodsRank.size(); i > 1; --i)
        std::swap(m_goodsRank[i - 1], m_goodsRank[size_t(m_rng.below(int(i)))]);
    m_sum.goods = count;
    return true;
}

// Units used by goods but absent from m_units are written in the order first seen, then appended
// to m_units so later steps see the full list.
bool DemoBuilder::writeMissingUnits()
{
    // Units the catalogue uses join the unit list, as the goods editor adds a new unit.
    QStringList missing;
    for (const GoodsItem& g : m_goods)
        if (!m_units.contains(g.unit) && !missing.contains(g.unit))
            missing << g.unit;
    if (missing.isEmpty())
        return true;
    auto w = writer(QStringLiteral("t_code"), {QStringLiteral("F_name"), QStringLiteral("F_type")});
    for (const QString& u : std::as_const(missing)) {
        *w << u << "goodunit";
        if (!w->endRow())
            return writerFailed(*w);
    }
    m_units << missing;
    // On a failed finish, the result of writerFailed is returned.
    return w->finish() || writerFailed(*w);
}

bool DemoBuilder::writeEmployees()
{
    say(3, QStringLiteral("正在生成员工资料 ..."));
    // There are at least 12 employees, and otherwise one per 5000 documents.
    const int count = qMax(12, m_o.documents / 5000);
    auto has = [&](const char* duty) { return m_duties.contains(utf(duty)); };
    // A wanted duty missing from the code list is replaced by a random duty that the list does
    // hold.
    auto duty = [&](const char* wanted) { return has(wanted) ? utf(wanted) : pickFrom(m_rng, m_duties); };
    // When the list holds neither sales duty, every employee counts as a salesperson.
    const bool namedSales = has("业务员") || has("销售经理");
    // The first three (the manager and two salespeople) stay for the whole two years.
    const std::vector<bool> leaving = pickFew(count, 3, qMax(1, count / 12));
    QSet<QString> used;
    auto w = writer(QStringLiteral("t_employee"),
                    {QStringLiteral("F_ID"), QStringLiteral("F_Code"), QStringLiteral("F_Name"), QStringLiteral("F_Sex"),
                     QStringLiteral("F_duty"), QStringLiteral("F_dept"), QStringLiteral("F_type"),
                     QStringLiteral("F_phone"), QStringLiteral("F_Mem"), QStringLiteral("F_Flag"),
                     QStringLiteral("F_imagePath"), QStringLiteral("F_EmpImage"), QStringLiteral("F_PyCode")});
    for (int i = 0; i < count; ++i) {
        const bool male = m_rng.chance(550);
        QString name;
        // Draws until the name is unused. After the first nine attempts a two-piece given name is
        // forced, and after 31 the attempt number is appended, which makes the loop end.
        for (int attempt = 0; name.isEmpty() || used.contains(name); ++attempt) {
            const auto& given = male ? DemoNames::givenMale() : DemoNames::givenFemale();
            name = utf(pickFrom(m_rng, DemoNames::surnames()));
            name += utf(pickFrom(m_rng, given));
            if (m_rng.chance(500) || attempt > 8)
                name += utf(pickFrom(m_rng, given));
            if (attempt > 30)
                name += QString::number(attempt);
        }
        used.insert(name);
        QString d;
        if (i == 0)
            d = duty("总经理");
        else if (i <= 2)
            d = duty("业务员");
        else {
            // With r in 0..99, the split is 62 业务员, 10 销售经理, 12 仓管员, 9 会计 and 7 出纳.
            const int r = m_rng.below(100);
            d = duty(r < 62 ? "业务员" : r < 72 ? "销售经理" : r < 84 ? "仓管员" : r < 93 ? "会计" : "出纳");
        }
        EmployeeItem e;
        e.name = name;
        e.dept = pickFrom(m_rng, m_depots);
        e.sales = namedSales ? (d == QStringLiteral("业务员") || d == QStringLiteral("销售经理")) : true;
        const bool left = leaving[size_t(i)];
        if (left)
            e.until = m_rng.between(m_plan.days / 4, m_plan.days * 3 / 4);
        *w << qint64(i + 1) << QStringLiteral("YG") + QString::number(i + 1).rightJustified(3, QLatin1Char('0'))
           << name << (male ? "男" : "女") << d << e.dept << (m_rng.chance(900) ? "全职" : "兼职")
           << QStringLiteral("13") + digits(m_rng, 9) << (left ? QStringLiteral("已离职") : QString()) << left
           << QString() << SqlNull{} << PinyinInitials::of(name);
        if (!w->endRow())
            return writerFailed(*w);
        // m_salespeople holds indices into m_employees, in the order the employees are written.
        if (e.sales)
            m_salespeople.push_back(i);
        m_employees.push_back(e);
    }
    // When no employee counts as sales, employee 0 is used, so m_salespeople is never empty when
    // writeClients indexes it.
    if (m_salespeople.empty())
        m_salespeople.push_back(0);
    m_sum.employees = count;
    return w->finish() || writerFailed(*w);
}

bool DemoBuilder::writeClients()
{
    say(4, QStringLiteral("正在生成客户资料 ..."));
    // There are at least 30 clients, and otherwise one per 200 documents. The KH code number has
    // at least four digits.
    const int count = qMax(30, m_o.documents / 200);
    const int width = qMax(4, int(QString::number(count).size()));
    QSet<QString> used;
    auto w = writer(QStringLiteral("t_client"),
                    {QStringLiteral("F_ID"), QStringLiteral("F_Code"), QStringLiteral("F_Name"), QStringLiteral("F_Type"),
                     QStringLiteral("F_LinkMan"), QStringLiteral("F_Phone"), QStringLiteral("F_Address"),
                     QStringLiteral("F_Postcode"), QStringLiteral("F_fax"), QStringLiteral("F_handPhone"),
                     QStringLiteral("F_BegPrice"), QStringLiteral("F_Mem"), QStringLiteral("F_useFlag"),
                     QStringLiteral("F_bank"), QStringLiteral("F_account"), QStringLiteral("F_ratecode"),
                     QStringLiteral("F_homepage"), QStringLiteral("F_Email"), QStringLiteral("F_Enrol"),
                     QStringLiteral("F_PyCode")});
    auto person = [&]() {
        const auto& given = m_rng.chance(550) ? DemoNames::givenMale() : DemoNames::givenFemale();
        QString n = utf(pickFrom(m_rng, DemoNames::surnames()));
        n += utf(pickFrom(m_rng, given));
        if (m_rng.chance(500))
            n += utf(pickFrom(m_rng, given));
        return n;
    };
    // Client 0 is never stopped, and at least two clients are.
    const std::vector<bool> stopped = pickFew(count, 1, qMax(2, count / 20));
    // Both vectors get one entry per client; m_owingPos starts at -1 for each.
    m_unpaid.resize(size_t(count));
    m_owingPos.assign(size_t(count), -1);
    for (int i = 0; i < count; ++i) {
        const DemoNames::City& city = pickFrom(m_rng, DemoNames::cities());
        QString name;
        for (int attempt = 0; name.isEmpty() || used.contains(name); ++attempt) {
            // One draw per statement: the order of draws must not depend on the compiler.
            name = utf(city.name);
            name += utf(pickFrom(m_rng, DemoNames::companyCores()));
            // After 21 attempts the name becomes city, core word, attempt number and "号商行", and
            // `continue` skips the trade and legal-form draws. The number keeps each such name
            // distinct.
            if (attempt > 20) {
                name += QString::number(attempt) + QStringLiteral("号商行");
                continue;
            }
            name += utf(pickFrom(m_rng, DemoNames::trades()));
            name += utf(pickFrom(m_rng, DemoNames::companyForms()));
        }
        used.insert(name);
        ClientItem c;
        c.name = name;
        // c.salesman is an employee index taken from m_salespeople.
        c.salesman = m_salespeople[size_t(m_rng.below(int(m_salespeople.size())))];
        const bool disabled = stopped[size_t(i)];
        if (disabled)
            c.until = m_rng.between(m_plan.days / 4, m_plan.days * 3 / 4);
        Money opening;
        if (!m_rng.chance(400)) {
            // 1000000 units are 100 yuan, so the balance is 200 to 80000 yuan, plus 0 to 99 cents
            // from the next line. Otherwise `opening` stays default-constructed.
            opening = Money::fromUnits(qint64(m_rng.between(2, 800)) * 1000000);
            opening += Money::fromUnits(qint64(m_rng.below(100)) * 100);
        }
        const QString area = utf(city.areaCode);
        QString address = utf(city.name) + QStringLiteral("市");
        address += utf(pickFrom(m_rng, DemoNames::districts()));
        address += utf(pickFrom(m_rng, DemoNames::streets()));
        address += QString::number(m_rng.between(1, 399)) + QStringLiteral("号");
        *w << qint64(i + 1) << QStringLiteral("KH") + QString::number(i + 1).rightJustified(width, QLatin1Char('0'))
           << name << pickFrom(m_rng, m_cltTypes) << person() << area + QLatin1Char('-') + digits(m_rng, 8)
           << address
           << utf(city.postcode) + digits(m_rng, 3)
           << (m_rng.chance(600) ? area + QLatin1Char('-') + digits(m_rng, 8) : QString())
           << QStringLiteral("13") + digits(m_rng, 9) << opening << (disabled ? QStringLiteral("已停止往来") : QString())
           << disabled << utf(pickFrom(m_rng, DemoNames::banks())) + utf(city.name) + QStringLiteral("分行")
           << digits(m_rng, 19) << QStringLiteral("91") + digits(m_rng, 16) << QString() << QString() << person()
           << PinyinInitials::of(name);
        if (!w->endRow())
            return writerFailed(*w);
        m_clients.push_back(c);
    }
    // The client order is shuffled the same way as m_goodsRank.
    m_clientRank.resize(m_clients.size());
    for (size_t i = 0; i < m_clientRank.size(); ++i)
        m_clientRank[i] = int(i);
    for (size_t i = m_clientRank.size(); i > 1; --i)
        std::swap(m_clientRank[i - 1], m_clientRank[size_t(m_rng.below(int(i)))]);
    m_sum.clients = count;
    return w->finish() || writerFailed(*w);
}

bool DemoBuilder::writeRolesAndOperators()
{
    say(5, QStringLiteral("正在生成角色和操作员 ..."));
    struct Role
    {
        const char* code;
        const char* name;
        const char* mem;
        QStringList limits;
    };
    QStringList managerLimits;
    // The manager role gets every permission code except those starting with '1', though 101 and
    // 102 are kept.
    for (const auto& [code, caption] : DatabaseSetup::permissionCodes())
        if (!code.startsWith(QLatin1Char('1')) || code == QStringLiteral("101") || code == QStringLiteral("102"))
            managerLimits << code;
    // Role codes are what PartLimit rows and the operators' F_PartCode refer to.
    const std::vector<Role> roles = {
        {"01", "销售员", "录入订单、出库、退货和收款单",
         {"102", "201", "202", "203", "301", "302", "303", "305", "306", "307", "308"}},
        {"02", "财务", "收款、预付款和应收帐款",
         {"102", "202", "304", "305", "308", "405", "406", "407", "408"}},
        {"03", "销售经理", "审核单据，查看全部报表", managerLimits},
    };
    auto parts = writer(QStringLiteral("PartList"), {QStringLiteral("F_ID"), QStringLiteral("F_Code"),
                                                    QStringLiteral("F_Name"), QStringLiteral("F_Mem"),
                                                    QStringLiteral("F_Flag")});
    auto limits = writer(QStringLiteral("PartLimit"),
                         {QStringLiteral("F_ID"), QStringLiteral("F_PartCode"), QStringLiteral("F_LmtCode")});
    // Both id counters start at 1 and run across all roles.
    qint64 partId = 0, limitId = 0;
    for (const Role& r : roles) {
        *parts << ++partId << r.code << r.name << r.mem << false;
        if (!parts->endRow())
            return writerFailed(*parts);
        for (const QString& l : r.limits) {
            *limits << ++limitId << r.code << l;
            if (!limits->endRow())
                return writerFailed(*limits);
        }
    }
    if (!parts->finish())
        return writerFailed(*parts);
    if (!limits->finish())
        return writerFailed(*limits);

    // Operators sign in with an empty password, stored as every password is (one-way hash).
    struct Oper
    {
        const char* code;
        const char* name;
        const char* part;
        const char* mem;
        bool disabled, canNew, canEdit, canDel, canCheck, canSet;
    };
    // Operator 004 is disabled and keeps role 01. Only 003 has every right set.
    static const Oper opers[] = {
        {"001", "李娜", "01", "销售内勤", false, true, true, false, false, false},
        {"002", "王芳", "02", "财务", false, true, true, false, true, false},
        {"003", "张伟", "03", "销售经理", false, true, true, true, true, true},
        {"004", "刘洋", "01", "已离职", true, true, true, false, false, false},
    };
    auto ops = writer(QStringLiteral("OperList"),
                      {QStringLiteral("F_Code"), QStringLiteral("F_Name"), QStringLiteral("F_PassWord"),
                       QStringLiteral("F_PartCode"), QStringLiteral("F_Mem"), QStringLiteral("F_Flag"),
                       QStringLiteral("F_new"), QStringLiteral("F_edit"), QStringLiteral("F_del"),
                       QStringLiteral("F_check"), QStringLiteral("F_set")});
    for (const Oper& o : opers) {
        // The empty password is hashed once per operator, and an empty hash stops the run.
        const QString pass = SavePass(QString());
        if (pass.isEmpty())
            return fail(QStringLiteral("无法生成操作员密码。"));
        *ops << o.code << o.name << pass << o.part << o.mem << o.disabled << o.canNew << o.canEdit << o.canDel
             << o.canCheck << o.canSet;
        if (!ops->endRow())
            return writerFailed(*ops);
    }
    if (!ops->finish())
        return writerFailed(*ops);
    // Who saves and who checks: the sales clerk most goods documents, finance the money.
    m_goodsMakers = {utf("李娜"), utf("李娜"), utf("李娜"), utf("刘洋"), utf("张伟"), m_adminName};
    m_cashMakers = {utf("王芳"), utf("王芳"), utf("王芳"), m_adminName};
    m_goodsCheckers = {utf("张伟"), utf("张伟"), utf("张伟"), m_adminName};
    m_cashCheckers = {utf("王芳"), utf("王芳"), utf("张伟")};
    return true;
}


} // namespace DemoGen
