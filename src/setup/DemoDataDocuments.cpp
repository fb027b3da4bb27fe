// The documents of the demo business, day by day, and the choices behind them.

#include "DemoDataBuilder.h"

#include "DemoDataNames.h"

#include <algorithm>

namespace DemoGen {

namespace {
// Written as the invoice date of returns and of sales outs without an invoice, so F_KPdate is
// never left empty; the invoice type and number stay empty beside it.
const QString kAbsentDate = QStringLiteral("1900-08-14");
} // namespace

// ---- picking --------------------------------------------------------------------------------------

int DemoBuilder::madeEarlier(int d)
{
    // Most documents are entered on their business day; some a day or two later, from paper.
    const int lag = m_rng.chance(850) ? 0 : m_rng.chance(670) ? 1 : 2;
    // qMax keeps the result at 0 or above, so a document of day 0 is always made on day 0,
    // whatever the lag.
    return qMax(0, d - lag);
}

// Draws a rank with skewed(n) and maps it through m_clientRank, so the rank order decides which
// clients recur. Up to 24 draws look for a client still active on day d (until >= d). After that,
// a scan takes the lowest-indexed active client, and index 0 when none is active.
int DemoBuilder::pickClient(int d)
{
    const int n = int(m_clients.size());
    for (int attempt = 0; attempt < 24; ++attempt) {
        const int i = m_clientRank[size_t(m_rng.skewed(n))];
        if (m_clients[size_t(i)].until >= d)
            return i;
    }
    for (int i = 0; i < n; ++i)
        if (m_clients[size_t(i)].until >= d)
            return i;
    return 0;
}

// Works like pickClient over m_goodsRank, so goods disabled before day d are only returned when no
// goods at all is still offered, and then as index 0.
int DemoBuilder::pickGoods(int d)
{
    const int n = int(m_goods.size());
    for (int attempt = 0; attempt < 24; ++attempt) {
        const int i = m_goodsRank[size_t(m_rng.skewed(n))];
        if (m_goods[size_t(i)].until >= d)
            return i;
    }
    for (int i = 0; i < n; ++i)
        if (m_goods[size_t(i)].until >= d)
            return i;
    return 0;
}

// May return fewer than count goods: after count * 8 draws it stops. For example, when few goods
// are still active and repeats keep coming, a document simply gets fewer lines.
std::vector<int> DemoBuilder::pickGoodsSet(int d, int count)
{
    // Distinct goods: one line per goods in a document.
    std::vector<int> out;
    out.reserve(size_t(count));
    for (int attempt = 0; int(out.size()) < count && attempt < count * 8; ++attempt) {
        const int g = pickGoods(d);
        if (std::find(out.begin(), out.end(), g) == out.end())
            out.push_back(g);
    }
    return out;
}

// Keeps the client's own salesman while he is active. Otherwise it tries 16 random salespeople,
// and the first active one is stored on the client, so later documents keep him too. The fallback
// is the first salesperson, even if inactive, so m_salespeople must not be empty.
int DemoBuilder::salesmanFor(int client, int d)
{
    const int s = m_clients[size_t(client)].salesman;
    if (m_employees[size_t(s)].until >= d)
        return s;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const int e = m_salespeople[size_t(m_rng.below(int(m_salespeople.size())))];
        if (m_employees[size_t(e)].until >= d) {
            m_clients[size_t(client)].salesman = e; // the client passes to a colleague
            return e;
        }
    }
    return m_salespeople.front();
}

// Draws from all employees, not only salespeople, and falls back to employee 0 after 16 inactive
// draws.
int DemoBuilder::pickHandler(int d)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        const int e = m_rng.below(int(m_employees.size()));
        if (m_employees[size_t(e)].until >= d)
            return e;
    }
    return 0;
}

double DemoBuilder::pickQty(const GoodsItem& g)
{
    // Money units are ten-thousandths of a yuan here, so a price of 25 yuan gives yuan 25 and a
    // cap of 60.
    const qint64 yuan = g.price.units() / 10000;
    const int most = yuan < 10 ? 200 : yuan < 50 ? 60 : yuan < 300 ? 20 : yuan < 2000 ? 8 : 3;
    int q = 1 + m_rng.skewed(most);
    if (most >= 60 && m_rng.chance(500))
        q = (q + 4) / 5 * 5;
    if (g.halves && m_rng.chance(300))
        return q + 0.5;
    return q;
}

Money DemoBuilder::pickPrice(const GoodsItem& g)
{
    if (m_rng.chance(700))
        return g.price;
    // A negotiated price near the reference price, in cents.
    const qint64 cents = g.price.units() * m_rng.between(90, 105) / 100 / 100;
    return Money::fromUnits(qMax<qint64>(1, cents) * 100);
}

double DemoBuilder::pickRate()
{
    static const double rates[] = {0.98, 0.95, 0.92, 0.9, 0.88, 0.85};
    // 78% of lines are at full price; the rest take one of the six discount factors with equal
    // odds.
    return m_rng.chance(780) ? 1.0 : rates[m_rng.below(6)];
}

CheckState DemoBuilder::checkState(int d, bool withDate, const QStringList& checkers)
{
    CheckState s;
    const int age = lastDay() - d;
    // Older documents are more likely checked. For example, a document 100 days before the last
    // day is checked with 960 per mille, and one 2 days before with 150. An unchecked document
    // keeps a null flag and date.
    const int perMille = age > 60 ? 960 : age > 14 ? 800 : age > 3 ? 500 : 150;
    if (!m_rng.chance(perMille))
        return s;
    if (withDate)
        s.audDate = dayText(qMin(lastDay(), d + m_rng.between(0, 3)));
    // One check in a hundred is undone: flag 0, the admin as auditer, and a tail that callers
    // append to the memo.
    if (m_rng.chance(10)) {
        // Checked, then unchecked by the super user: the memo keeps the trace, the date stays.
        s.flag = 0;
        s.auditer = m_adminName;
        s.memoTail = QStringLiteral("反审");
    } else {
        s.flag = 1;
        s.auditer = pickFrom(m_rng, checkers);
    }
    return s;
}

QString DemoBuilder::memo(const std::vector<const char*>& texts, int perMille)
{
    // Returns an empty memo otherwise; callers append the check tail to either.
    return m_rng.chance(perMille) ? utf(pickFrom(m_rng, texts)) : QString();
}

bool DemoBuilder::nextCode(int kind, int d, QString* code)
{
    // m_dayCount is reset at the start of each day, so numbers restart at 001. A return that turns
    // into a sales out, or a receipt that turns into a prepayment, adds to another kind's count
    // beyond the plan, which is why this limit is tested again here.
    const int n = ++m_dayCount[size_t(kind)];
    if (n > kMaxPerDay)
        return fail(QStringLiteral("%1 %2 的单号已用完（每天最多 %3 张）。")
                        .arg(kindOf(kind).name, dayText(d))
                        .arg(kMaxPerDay));
    *code = kindOf(kind).prefix + m_dayCode[size_t(d)] + QString::number(n).rightJustified(3, QLatin1Char('0'));
    return true;
}

void DemoBuilder::owe(int client, const QString& code, Money amount)
{
    // Zero or negative totals never become receivables, so every queued balance is positive.
    if (amount <= Money())
        return;
    m_unpaid[size_t(client)].push_back({code, amount});
    // m_owingPos lets a client join m_owing only once, and lets makeReceipt remove him in constant
    // time.
    if (m_owingPos[size_t(client)] < 0) {
        m_owingPos[size_t(client)] = int(m_owing.size());
        m_owing.push_back(client);
    }
}

int DemoBuilder::takeOpenOrder(int d)
{
    // Orders are served oldest first, a few in parallel; one past its service time drops out.
    while (!m_openOrders.empty()) {
        OrderItem& o = m_orders[size_t(m_openOrders.front())];
        if (o.served && d - o.day <= kOrderServiceDays)
            break;
        o.served = false;
        // Swapping with an empty vector frees the lines of an order that is no longer served,
        // rather than only clearing them.
        std::vector<OrderLine>().swap(o.lines);
        m_openOrders.pop_front();
    }
    if (m_openOrders.empty())
        return -1;
    // The pick is among the 16 oldest open orders, so several orders are delivered in parallel. A
    // stale pick is erased and returns -1, and the caller then makes a sale without an order.
    const int span = qMin(16, int(m_openOrders.size()));
    const int at = m_rng.below(span);
    const int index = m_openOrders[size_t(at)];
    if (!m_orders[size_t(index)].served) {
        m_openOrders.erase(m_openOrders.begin() + at);
        return -1;
    }
    return index;
}

// ---- documents ------------------------------------------------------------------------------------

bool DemoBuilder::putGoodsLine(DemoTableWriter& w, qint64* id, const QString& code, const GoodsItem& g,
                               const Line& l, bool salesLine, const QString& orderCode)
{
    // The values must follow the column list `lines` in writeDocuments; the empty QString fills
    // F_Mem. Sales lines add the order code for F_JHcode and F_OldCode.
    w << ++*id << code << g.code << g.name << g.type << g.model << g.unit << l.qty << l.price << l.rate << l.amount
      << QString();
    if (salesLine)
        w << orderCode << orderCode;
    // writerFailed records the writer's error and returns false, so the result is false only when
    // endRow fails.
    return w.endRow() || writerFailed(w);
}

bool DemoBuilder::makeOrder(int d)
{
    QString code;
    if (!nextCode(KOrder, d, &code))
        return false;
    OrderItem o;
    o.code = code;
    o.client = pickClient(d);
    o.salesman = salesmanFor(o.client, d);
    o.day = d;
    o.makeDay = madeEarlier(d);
    // About four orders in ten carry a customer PO number, which their sales outs copy into
    // F_OldCode.
    o.oldCode = m_rng.chance(400) ? QStringLiteral("PO") + digits(m_rng, 8) : QString();
    Money total;
    for (int g : pickGoodsSet(d, lineCount())) {
        Line l;
        l.goods = g;
        l.qty = pickQty(m_goods[size_t(g)]);
        l.price = pickPrice(m_goods[size_t(g)]);
        l.rate = pickRate();
        l.amount = l.price.times(l.qty * l.rate);
        total += l.amount;
        if (!putGoodsLine(*m_ordD, &m_ordDId, code, m_goods[size_t(g)], l, false, QString()))
            return false;
        // The whole ordered quantity starts out open for delivery.
        o.lines.push_back({g, l.price, l.rate, l.qty});
    }
    const CheckState c = checkState(d, true, m_goodsCheckers);
    *m_ordM << ++m_ordMId << code << kindOf(KOrder).flag << kindOf(KOrder).operFlag << dayText(o.makeDay) << dayText(d)
            << dayText(o.makeDay + m_rng.between(3, 30)) << pickFrom(m_rng, m_goodsMakers) << c.auditer
            << SqlValue::raw(c.audDate) << SqlValue::raw(c.flag) << m_clients[size_t(o.client)].name << QString()
            << m_employees[size_t(o.salesman)].name << o.oldCode << memo(DemoNames::orderMemos(), 150) + c.memoTail
            << total;
    if (!m_ordM->endRow())
        return writerFailed(*m_ordM);
    // The index is taken before push_back, so it is the new order's index.
    m_openOrders.push_back(int(m_orders.size()));
    m_orders.push_back(std::move(o));
    ++m_sum.orders;
    return true;
}

bool DemoBuilder::makeSalesOut(int d)
{
    QString code;
    if (!nextCode(KSales, d, &code))
        return false;
    // About three sales outs in ten deliver an order: its outstanding lines, in full or in part.
    const int orderIndex = m_rng.chance(300) ? takeOpenOrder(d) : -1;
    int client = 0, salesman = 0, makeDay = madeEarlier(d);
    QString oldCode;
    std::vector<Line> lines;
    if (orderIndex >= 0) {
        OrderItem& o = m_orders[size_t(orderIndex)];
        client = o.client;
        // Keeps the order's salesman while he is active; otherwise the client's current salesman
        // is used.
        salesman = m_employees[size_t(o.salesman)].until >= d ? o.salesman : salesmanFor(client, d);
        oldCode = o.oldCode;
        // A delivery is never entered before its order.
        makeDay = qMax(makeDay, o.makeDay);
        for (OrderLine& ol : o.lines) {
            if (ol.open <= 0)
                continue;
            // r 90 to 99 skips the line (10%), 75 to 89 with more than one open delivers a part
            // (15%), and the rest deliver all that is open.
            const int r = m_rng.below(100);
            double qty = ol.open;
            if (r >= 90)
                continue; // not this time
            if (r >= 75 && ol.open > 1) {
                // A part: whole units (halves for measured goods) below what is open.
                const bool halves = m_goods[size_t(ol.goods)].halves;
                const int steps = int(ol.open * (halves ? 2 : 1));
                // Example: 5 metres open on halves goods gives steps 10, so between(1, 9) of 7
                // delivers 3.5.
                qty = m_rng.between(1, qMax(1, steps - 1)) / (halves ? 2.0 : 1.0);
            }
            lines.push_back({ol.goods, qty, ol.price, ol.rate, ol.price.times(qty * ol.rate), orderIndex});
            ol.open -= qty;
        }
        // When every line was skipped, the first open line is delivered in full, so a taken order
        // always yields at least one line.
        if (lines.empty()) {
            for (OrderLine& ol : o.lines)
                if (ol.open > 0) {
                    lines.push_back({ol.goods, ol.open, ol.price, ol.rate, ol.price.times(ol.open * ol.rate), orderIndex});
                    ol.open = 0;
                    break;
                }
        }
        // The order stops being served here but stays in m_openOrders until takeOpenOrder reaches
        // it.
        if (std::none_of(o.lines.begin(), o.lines.end(), [](const OrderLine& l) { return l.open > 0; })) {
            o.served = false; // delivered in full
            std::vector<OrderLine>().swap(o.lines);
        }
    }
    // Also reached when an order was taken but had nothing open: the client is then drawn afresh.
    if (lines.empty()) {
        client = pickClient(d);
        salesman = salesmanFor(client, d);
        for (int g : pickGoodsSet(d, lineCount())) {
            Line l;
            l.goods = g;
            l.qty = pickQty(m_goods[size_t(g)]);
            l.price = pickPrice(m_goods[size_t(g)]);
            l.rate = pickRate();
            l.amount = l.price.times(l.qty * l.rate);
            lines.push_back(l);
        }
    }
    RecentSale sale;
    sale.client = client;
    sale.salesman = salesman;
    // The depot is the salesman's department, and returns of this sale reuse it.
    sale.depot = m_employees[size_t(salesman)].dept;
    sale.day = d;
    Money total;
    for (const Line& l : lines) {
        total += l.amount;
        const QString orderCode = l.order >= 0 ? m_orders[size_t(l.order)].code : QString();
        if (!putGoodsLine(*m_depD, &m_depDId, code, m_goods[size_t(l.goods)], l, true, orderCode))
            return false;
        // returned starts at 0; makeReturn raises it and never lets it pass qty.
        sale.lines.push_back({l.goods, l.price, l.rate, l.qty, 0, l.order});
    }
    const CheckState c = checkState(d, true, m_goodsCheckers);
    // Invoices: about four sales outs in ten, entered while the document was still open.
    const bool invoiced = m_rng.chance(420);
    *m_depM << ++m_depMId << code << kindOf(KSales).flag << kindOf(KSales).operFlag << dayText(makeDay) << dayText(d) << pickFrom(m_rng, m_goodsMakers)
            << c.auditer << SqlValue::raw(c.audDate) << SqlValue::raw(c.flag) << m_clients[size_t(client)].name
            << sale.depot << m_employees[size_t(salesman)].name << oldCode
            << memo(DemoNames::salesMemos(), 120) + c.memoTail << total << invoiced;
    // The invoice date is up to 5 days after the make day, clipped to the last day. Its columns
    // follow F_KPflag in the order F_KPdate, F_KPtype, F_KPcode.
    if (invoiced)
        *m_depM << dayText(qMin(lastDay(), makeDay + m_rng.between(0, 5))) << pickFrom(m_rng, m_kpTypes)
                << digits(m_rng, 8);
    else
        *m_depM << kAbsentDate << QString() << QString();
    if (!m_depM->endRow())
        return writerFailed(*m_depM);
    // The whole total becomes a receivable, queued behind the client's older ones.
    owe(client, code, total);
    m_recentSales.push_back(std::move(sale));
    // Keeps at most kRecentSales sales and none older than kReturnDays. The deque is never empty
    // here, because a sale was just pushed.
    while (m_recentSales.size() > kRecentSales || d - m_recentSales.front().day > kReturnDays)
        m_recentSales.pop_front();
    ++m_sum.salesOut;
    return true;
}

bool DemoBuilder::makeReturn(int d)
{
    // Pruned again because makeReturn may run on a later day than the last sales out.
    while (!m_recentSales.empty() && d - m_recentSales.front().day > kReturnDays)
        m_recentSales.pop_front();
    auto returnable = [](const RecentSale& s) {
        return std::any_of(s.lines.begin(), s.lines.end(), [](const SoldLine& l) { return l.qty > l.returned; });
    };
    int at = -1;
    // Twelve random tries, then a scan from the newest sale back, so a return is found whenever
    // any recent line still has goods not returned.
    for (int attempt = 0; attempt < 12 && at < 0 && !m_recentSales.empty(); ++attempt) {
        const int i = m_rng.below(int(m_recentSales.size()));
        if (returnable(m_recentSales[size_t(i)]))
            at = i;
    }
    for (int i = int(m_recentSales.size()) - 1; at < 0 && i >= 0; --i)
        if (returnable(m_recentSales[size_t(i)]))
            at = i;
    if (at < 0)
        return makeSalesOut(d); // nothing sold lately that could come back: the day sells instead

    QString code;
    if (!nextCode(KReturn, d, &code))
        return false;
    // The reference stays valid: nothing is added to or removed from m_recentSales before the loop
    // ends.
    RecentSale& sale = m_recentSales[size_t(at)];
    std::vector<size_t> open;
    for (size_t i = 0; i < sale.lines.size(); ++i)
        if (sale.lines[i].qty > sale.lines[i].returned)
            open.push_back(i);
    const int r = m_rng.below(100);
    // One line in 70%, two in 20%, three in 10%, capped by the open lines. Erasing each pick keeps
    // the lines distinct.
    const int want = qMin(int(open.size()), r < 70 ? 1 : r < 90 ? 2 : 3);
    Money total;
    for (int n = 0; n < want; ++n) {
        const size_t k = size_t(m_rng.below(int(open.size())));
        SoldLine& s = sale.lines[open[k]];
        open.erase(open.begin() + qsizetype(k));
        // The goods, price, factor and order of the sales line; at most what was sold and not yet returned.
        const double left = s.qty - s.returned;
        const bool halves = m_goods[size_t(s.goods)].halves;
        const int q = m_rng.below(100);
        double qty = left;
        if (left > 1 && q < 90)
            qty = q < 60 ? 1 : m_rng.between(1, qMax(1, int(left * (halves ? 2 : 1)) - 1)) / (halves ? 2.0 : 1.0);
        s.returned += qty;
        // The sales line's price and factor are used, so the credit matches what was charged.
        Line l{s.goods, qty, s.price, s.rate, s.price.times(qty * s.rate), s.order};
        total += l.amount;
        const QString orderCode = s.order >= 0 ? m_orders[size_t(s.order)].code : QString();
        // Returned goods are open on their order again (while it is still served).
        if (s.order >= 0)
            for (OrderLine& ol : m_orders[size_t(s.order)].lines)
                if (ol.goods == s.goods && ol.price == s.price && ol.rate == s.rate)
                    ol.open += qty;
        // The line's own F_OldCode stays empty: the order code is kept in F_JHcode only.
        *m_depD << ++m_depDId << code << m_goods[size_t(l.goods)].code << m_goods[size_t(l.goods)].name
                << m_goods[size_t(l.goods)].type << m_goods[size_t(l.goods)].model << m_goods[size_t(l.goods)].unit
                << l.qty << l.price << l.rate << l.amount << QString() << orderCode << QString();
        if (!m_depD->endRow())
            return writerFailed(*m_depD);
    }
    const CheckState c = checkState(d, true, m_goodsCheckers);
    // The salesman of the sale is kept while he is active.
    const int salesman = m_employees[size_t(sale.salesman)].until >= d ? sale.salesman : salesmanFor(sale.client, d);
    *m_depM << ++m_depMId << code << kindOf(KReturn).flag << kindOf(KReturn).operFlag << dayText(d) << dayText(d) << pickFrom(m_rng, m_goodsMakers)
            << c.auditer << SqlValue::raw(c.audDate) << SqlValue::raw(c.flag) << m_clients[size_t(sale.client)].name
            << sale.depot << m_employees[size_t(salesman)].name << QString()
            << memo(DemoNames::returnMemos(), 600) + c.memoTail << total << false << kAbsentDate << QString()
            << QString();
    if (!m_depM->endRow())
        return writerFailed(*m_depM);
    ++m_sum.returns;
    return true;
}

bool DemoBuilder::makeReceipt(int d)
{
    if (m_owing.empty())
        return makePrepayment(d); // nobody owes anything: money received now is paid in advance
    QString code;
    if (!nextCode(KReceipt, d, &code))
        return false;
    // Any owing client is picked with equal odds; he has at least one unpaid entry, so want is at
    // least 1.
    const int client = m_owing[size_t(m_rng.below(int(m_owing.size())))];
    std::deque<Unpaid>& unpaid = m_unpaid[size_t(client)];
    const int r = m_rng.below(100);
    // One sales out in 45%, two in 25%, three in 15%, four in 10%, five in 5%, capped by how many
    // are unpaid.
    const int want = qMin(int(unpaid.size()), r < 45 ? 1 : r < 70 ? 2 : r < 85 ? 3 : r < 95 ? 4 : 5);
    Money total;
    // The oldest sales outs first; the last one now and then in part. Never more than a balance.
    for (int n = 0; n < want; ++n) {
        Unpaid& u = unpaid.front();
        Money amount = u.balance;
        if (n == want - 1 && m_rng.chance(150)) {
            // Only the last one paid may be partial. Example: a balance of 1234.56 yuan is
            // 12345600 units; at 50 this becomes 617 whole yuan. A part of 0, as from a balance
            // under about 2 yuan, falls back to paying in full.
            const Money part = Money::fromUnits(u.balance.units() * m_rng.between(20, 90) / 100 / 10000 * 10000);
            if (part > Money() && part < u.balance)
                amount = part;
        }
        *m_cashD << ++m_cashDId << code << u.code << amount << QString();
        if (!m_cashD->endRow())
            return writerFailed(*m_cashD);
        total += amount;
        u.balance -= amount;
        // A partial payment leaves the rest at the front for the next receipt. Only the last
        // iteration can be partial, so front() is always a live entry.
        if (u.balance.isZero())
            unpaid.pop_front();
    }
    if (unpaid.empty()) {
        const int pos = m_owingPos[size_t(client)];
        // Swap and pop. Example: m_owing [4, 9, 2] with client 4 at position 0: 2 moves to
        // position 0, m_owingPos[2] becomes 0, and 4 gets -1. When the client is last, the swap is
        // a no-op.
        m_owing[size_t(pos)] = m_owing.back();
        m_owingPos[size_t(m_owing.back())] = pos;
        m_owing.pop_back();
        m_owingPos[size_t(client)] = -1;
    }
    // The cash header has no F_AudDate column, so no date is drawn.
    const CheckState c = checkState(d, false, m_cashCheckers);
    const QString payMode = pickFrom(m_rng, m_payModes);
    // Pay modes containing the text tested here get a ZP number in F_OldCode.
    const QString oldCode = payMode.contains(QStringLiteral("支票")) ? QStringLiteral("ZP") + digits(m_rng, 8) : QString();
    *m_cashM << ++m_cashMId << code << kindOf(KReceipt).flag << kindOf(KReceipt).operFlag << dayText(d) << dayText(d) << pickFrom(m_rng, m_cashMakers)
             << c.auditer << SqlValue::raw(c.flag) << m_clients[size_t(client)].name << pickFrom(m_rng, m_accounts)
             << SqlNull{} << payMode << SqlNull{} << QString() << oldCode << c.memoTail << total;
    if (!m_cashM->endRow())
        return writerFailed(*m_cashM);
    ++m_sum.receipts;
    return true;
}

bool DemoBuilder::makePrepayment(int d)
{
    QString code;
    if (!nextCode(KPrepay, d, &code))
        return false;
    const int client = pickClient(d);
    // Whole hundreds; now and then a prepayment is paid back (a negative amount).
    const bool refund = m_rng.chance(30);
    // 1000000 units are 100 yuan, so a draw of 37 is 3700 yuan, negated for a refund.
    const Money amount = Money::fromUnits(qint64(m_rng.between(10, 500)) * 1000000 * (refund ? -1 : 1));
    *m_cashM << ++m_cashMId << code << kindOf(KPrepay).flag << kindOf(KPrepay).operFlag << dayText(d) << dayText(d) << pickFrom(m_rng, m_cashMakers)
             << QString() << SqlNull{} << m_clients[size_t(client)].name << pickFrom(m_rng, m_accounts) << SqlNull{}
             << pickFrom(m_rng, m_payModes) << SqlNull{} << m_employees[size_t(pickHandler(d))].name
             << QStringLiteral("SJ") + digits(m_rng, 7) << (refund ? QStringLiteral("退还预付款") : QString())
             << amount;
    if (!m_cashM->endRow())
        return writerFailed(*m_cashM);
    ++m_sum.prepayments;
    return true;
}

bool DemoBuilder::writeDocuments()
{
    const QStringList head = {QStringLiteral("F_ID"), QStringLiteral("F_Code"), QStringLiteral("F_Flag"),
                              QStringLiteral("F_OperFlag"), QStringLiteral("F_MakeDate"), QStringLiteral("F_date")};
    const QStringList check = {QStringLiteral("F_Maker"), QStringLiteral("F_Auditer"), QStringLiteral("F_AudDate"),
                               QStringLiteral("F_CheckFlag"), QStringLiteral("F_Client"), QStringLiteral("F_Depot"),
                               QStringLiteral("F_EmpName"), QStringLiteral("F_OldCode"), QStringLiteral("F_Mem"),
                               QStringLiteral("F_TotalPrice")};
    const QStringList lines = {QStringLiteral("F_ID"), QStringLiteral("F_Code"), QStringLiteral("F_GoodCode"),
                               QStringLiteral("F_GoodName"), QStringLiteral("F_Type"), QStringLiteral("F_Spec"),
                               QStringLiteral("F_Unit"), QStringLiteral("F_Amount"), QStringLiteral("F_Price"),
                               QStringLiteral("F_Rate"), QStringLiteral("F_TotalPrice"), QStringLiteral("F_Mem")};
    // The order of the << chains in the make* methods must match these column lists exactly. The
    // batch size is 4000 / columns, for example 235 rows for the 17 order header columns.
    m_ordM = writer(kindOf(KOrder).headerTable, head + QStringList{QStringLiteral("F_JHdate")} + check);
    m_ordD = writer(kindOf(KOrder).lineTable, lines);
    m_depM = writer(kindOf(KSales).headerTable, head + check +
                                                 QStringList{QStringLiteral("F_KPflag"), QStringLiteral("F_KPdate"),
                                                             QStringLiteral("F_KPtype"), QStringLiteral("F_KPcode")});
    // Returns write to the same header and line tables as sales outs.
    m_depD = writer(kindOf(KSales).lineTable, lines + QStringList{QStringLiteral("F_JHcode"), QStringLiteral("F_OldCode")});
    // Receipts and prepayments share these cash tables.
    m_cashM = writer(kindOf(KReceipt).headerTable,
                     head + QStringList{QStringLiteral("F_Maker"), QStringLiteral("F_Auditer"),
                                        QStringLiteral("F_CheckFlag"), QStringLiteral("F_Client"),
                                        QStringLiteral("F_Account"), QStringLiteral("F_OutAccount"),
                                        QStringLiteral("F_PayMode"), QStringLiteral("F_PayType"),
                                        QStringLiteral("F_EmpName"), QStringLiteral("F_OldCode"), QStringLiteral("F_Mem"),
                                        QStringLiteral("F_TotalPrice")});
    m_cashD = writer(kindOf(KReceipt).lineTable, {QStringLiteral("F_ID"), QStringLiteral("F_Code"),
                                                 QStringLiteral("F_CGDCode"), QStringLiteral("F_TotalPrice"),
                                                 QStringLiteral("F_Mem")});

    // qMax avoids dividing by zero when no documents are asked for.
    const qint64 total = qMax(1, m_o.documents);
    qint64 done = 0;
    int lastPercent = -1;
    for (int d = 0; d < m_plan.days; ++d) {
        // Resetting per day restarts every kind's code numbers at 001.
        m_dayCount.fill(0);
        const auto& plan = m_plan.perDay[size_t(d)];
        // Within a day: orders, then the sales that may deliver them, returns, and the money.
        for (int k = 0; k < KindCount; ++k)
            for (int i = 0; i < plan[size_t(k)]; ++i) {
                bool ok = false;
                switch (k) {
                case KOrder: ok = makeOrder(d); break;
                case KSales: ok = makeSalesOut(d); break;
                case KReturn: ok = makeReturn(d); break;
                case KReceipt: ok = makeReceipt(d); break;
                default: ok = makePrepayment(d); break;
                }
                if (!ok)
                    return false;
                // Progress runs from 5 to 93: with 1000 documents, 500 done gives 5 + 44000/1000 =
                // 49.
                const int percent = int(5 + 88 * ++done / total);
                if (percent != lastPercent) {
                    // Cancellation is asked only when the percent changes, at most about 89 times
                    // in a run.
                    if (m_o.cancelled && m_o.cancelled())
                        return fail(QStringLiteral("已取消。"));
                    lastPercent = percent;
                    say(percent, QStringLiteral("正在生成演示单据：%1 ...")
                                     .arg(m_plan.first.addDays(d).toString(QStringLiteral("yyyy年M月"))));
                }
            }
    }
    return finishDocuments();
}

bool DemoBuilder::finishDocuments()
{
    // Flushes the rows still buffered in each writer; the first failure stops and is reported.
    for (DemoTableWriter* w : {m_ordM.get(), m_ordD.get(), m_depM.get(), m_depD.get(), m_cashM.get(), m_cashD.get()})
        if (!w->finish())
            return writerFailed(*w);
    // Returns share the sales line table, so their lines are counted here too.
    m_sum.lines = m_ordD->rowsWritten() + m_depD->rowsWritten() + m_cashD->rowsWritten();
    return true;
}

} // namespace DemoGen
