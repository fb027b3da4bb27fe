#include "DemoDataPlan.h"

#include "DemoDataRandom.h"

#include <algorithm>

namespace DemoGen {

// Most documents are sales outs.
const int kShare[KindCount] = {12, 55, 5, 22, 6};

namespace {

std::array<int, KindCount> splitKinds(int n)
{
    std::array<int, KindCount> count{};
    std::array<int, KindCount> rest{};
    int used = 0;
    for (int k = 0; k < KindCount; ++k) {
        count[k] = int(qint64(n) * kShare[k] / 100);
        rest[k] = int(qint64(n) * kShare[k] % 100);
        used += count[k];
    }
    while (used < n) { // largest remainder, the earlier kind first on a tie
        int best = 0;
        for (int k = 1; k < KindCount; ++k)
            if (rest[k] > rest[best])
                best = k;
        ++count[best];
        rest[best] = -1;
        ++used;
    }
    if (n >= KindCount) // a small demo still shows every kind once
        for (int k = 0; k < KindCount; ++k)
            if (count[k] == 0) {
                count[k] = 1;
                --count[KSales];
            }
    return count;
}

// Business by day: weekdays busier than weekends, the Spring Festival month quiet, the company
// growing over the two years, and some noise. Receipts gather towards the end of a month.
std::vector<qint64> dayWeights(const QDate& first, int days, quint64 seed, bool monthEnd)
{
    DemoRandom r(seed ^ 0xA0761D6478BD642FULL);
    std::vector<qint64> w(static_cast<size_t>(days));
    for (int d = 0; d < days; ++d) {
        const QDate day = first.addDays(d);
        qint64 x = day.dayOfWeek() <= 5 ? 100 : day.dayOfWeek() == 6 ? 60 : 30;
        x = x * (80 + 40 * d / qMax(1, days - 1));
        if (day.month() == 2)
            x = x * 6 / 10;
        x = x * r.between(85, 115) / 100;
        if (monthEnd && day.day() > day.daysInMonth() - 5)
            x = x * 3 / 2;
        w[size_t(d)] = qMax<qint64>(1, x);
    }
    return w;
}

// Spreads total documents over the days from `from` on in proportion to the weights, at most
// kMaxPerDay a day; false when they do not fit. The documents sit at evenly spaced points of the
// summed weights, the first point drawn at random: every day gets its share rounded down or up,
// and where documents are fewer than days, the days that get one are spread over the whole range.
bool allocate(DemoRandom& r, int total, const std::vector<qint64>& w, int from, std::vector<int>* out)
{
    const int days = int(w.size());
    out->assign(size_t(days), 0);
    if (total == 0)
        return true;
    if (from >= days || qint64(total) > qint64(kMaxPerDay) * (days - from))
        return false;
    qint64 sum = 0;
    for (int d = from; d < days; ++d)
        sum += w[size_t(d)];
    const qint64 offset = qint64(r.unit() * double(sum));
    int d = from;
    qint64 upTo = w[size_t(from)]; // summed weights of the days up to d
    for (qint64 k = 0; k < total; ++k) {
        const qint64 at = (k * sum + offset) / total;
        while (at >= upTo && d < days - 1)
            upTo += w[size_t(++d)];
        ++(*out)[size_t(d)];
    }
    int overflow = 0;
    for (int i = from; i < days; ++i)
        if ((*out)[size_t(i)] > kMaxPerDay) {
            overflow += (*out)[size_t(i)] - kMaxPerDay;
            (*out)[size_t(i)] = kMaxPerDay;
        }
    while (overflow > 0)
        for (int i = from; i < days && overflow > 0; ++i)
            if ((*out)[size_t(i)] < kMaxPerDay) {
                ++(*out)[size_t(i)];
                --overflow;
            }
    return true;
}

} // namespace

bool makePlan(const DemoOptions& o, Plan* p, QString* error)
{
    if (o.documents < 0) {
        if (error) *error = QStringLiteral("演示单据数量不能为负数。");
        return false;
    }
    const QDate last = demoLastDay(o);
    p->first = last.addYears(-2).addDays(1);
    p->days = int(p->first.daysTo(last)) + 1;
    p->totals = splitKinds(o.documents);
    const std::vector<qint64> w = dayWeights(p->first, p->days, o.seed, false);
    const std::vector<qint64> wReceipts = dayWeights(p->first, p->days, o.seed, true);
    DemoRandom r(o.seed ^ 0xE7037ED1A0B428DBULL);
    std::array<std::vector<int>, KindCount> byKind;
    auto tooMany = [&](int kind) {
        if (error)
            *error = QStringLiteral("演示单据数量 %1 太多：%2每天最多只能编号 %3 张（单号的流水号为三位），"
                                    "%4 天内最多约可生成 %5 张演示单据。")
                         .arg(o.documents)
                         .arg(kindOf(kind).name)
                         .arg(kMaxPerDay)
                         .arg(p->days)
                         .arg(qint64(kMaxPerDay) * p->days * 100 / kShare[KSales]);
        return false;
    };
    if (!allocate(r, p->totals[KOrder], w, 0, &byKind[KOrder]))
        return tooMany(KOrder);
    if (!allocate(r, p->totals[KSales], w, 0, &byKind[KSales]))
        return tooMany(KSales);
    // Returns and receipts need a sale before them.
    int firstSale = 0;
    while (firstSale < p->days - 1 && byKind[KSales][size_t(firstSale)] == 0)
        ++firstSale;
    if (!allocate(r, p->totals[KReturn], w, firstSale, &byKind[KReturn]))
        return tooMany(KReturn);
    if (!allocate(r, p->totals[KReceipt], wReceipts, firstSale, &byKind[KReceipt]))
        return tooMany(KReceipt);
    if (!allocate(r, p->totals[KPrepay], w, 0, &byKind[KPrepay]))
        return tooMany(KPrepay);
    p->perDay.assign(size_t(p->days), {});
    for (int d = 0; d < p->days; ++d)
        for (int k = 0; k < KindCount; ++k)
            p->perDay[size_t(d)][size_t(k)] = byKind[size_t(k)][size_t(d)];
    return true;
}


} // namespace DemoGen
