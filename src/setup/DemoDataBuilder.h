#pragma once

#include "Database.h"
#include "DemoData.h"
#include "DemoDataPlan.h"
#include "DemoDataRandom.h"
#include "DemoDataWriter.h"
#include "Money.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <climits>
#include <deque>
#include <memory>
#include <vector>


// The generator of the demo business: master data first, then the documents day by day, each
// kind drawing on what the earlier documents left open (orders to deliver, sales to return or to
// be paid). DemoDataMaster.cpp writes the master data, DemoDataDocuments.cpp the documents.
namespace DemoGen {

// An order is served by sales outs for this many days; what is still open then stays open for good
// (the order-execution statistics show it as not completed).
constexpr int kOrderServiceDays = 120;
// Goods come back within this many days of their sale, from one of the latest sales outs.
constexpr int kReturnDays = 60;
constexpr size_t kRecentSales = 3000;
// Values bound per INSERT: a few hundred rows of a table in each statement.
constexpr int kValuesPerStatement = 4000;

inline QString utf(const char* s)
{
    return QString::fromUtf8(s);
}

template <class T>
const T& pickFrom(DemoRandom& r, const std::vector<T>& v)
{
    return v[size_t(r.below(int(v.size())))];
}

inline const QString& pickFrom(DemoRandom& r, const QStringList& v)
{
    return v.at(r.below(int(v.size())));
}

// count random decimal digits
QString digits(DemoRandom& r, int count);

struct GoodsItem
{
    QString code, name, type, model, unit; // model: the F_Spec text
    Money price;
    bool halves = false; // sold by the half kilogram or metre
    int until = INT_MAX; // last day it is offered (disabled goods stop being sold)
};

struct ClientItem
{
    QString name;
    int salesman = 0;
    int until = INT_MAX;
};

struct EmployeeItem
{
    QString name;
    QString dept;
    bool sales = false;
    int until = INT_MAX;
};

struct Line
{
    int goods = 0;
    double qty = 0;
    Money price;
    double rate = 1;
    Money amount;
    int order = -1; // the order a sales line executes
};

struct OrderLine
{
    int goods = 0;
    Money price;
    double rate = 1;
    double open = 0; // ordered − delivered + returned, as far as this order is still served
};

struct OrderItem
{
    QString code;
    QString oldCode;
    int client = 0;
    int salesman = 0;
    int day = 0;
    int makeDay = 0;
    std::vector<OrderLine> lines; // emptied once the order is no longer served
    bool served = true;
};

struct SoldLine
{
    int goods = 0;
    Money price;
    double rate = 1;
    double qty = 0;
    double returned = 0;
    int order = -1;
};

struct RecentSale
{
    int client = 0;
    int salesman = 0;
    QString depot;
    int day = 0;
    std::vector<SoldLine> lines;
};

struct Unpaid
{
    QString code;
    Money balance;
};

struct CheckState
{
    QVariant flag;     // null: never checked (the editors' insert leaves it so)
    QString auditer;
    QVariant audDate;  // null when never checked
    QString memoTail;  // "反审" when the document was checked and unchecked again
};

class DemoBuilder
{
public:
    DemoBuilder(Database& db, const DemoOptions& o, const Plan& plan)
        : m_db(db), m_o(o), m_plan(plan), m_rng(quint64(o.seed) * 0x9E3779B97F4A7C15ULL + 0x632BE59BD9B4E019ULL)
    {
    }

    bool run(DemoSummary* summary, QString* error);

private:
    bool fail(const QString& e)
    {
        if (m_error.isEmpty())
            m_error = e;
        return false;
    }
    bool failDb() { return fail(m_db.lastError()); }
    bool writerFailed(const DemoTableWriter& w) { return fail(w.lastError()); }
    std::unique_ptr<DemoTableWriter> writer(const QString& table, const QStringList& columns)
    {
        return std::make_unique<DemoTableWriter>(m_db, table, columns,
                                                 qMax(1, kValuesPerStatement / int(columns.size())));
    }
    void say(int percent, const QString& text)
    {
        if (m_o.progress)
            m_o.progress(percent, text);
    }

    std::vector<bool> pickFew(int count, int from, int want);
    bool checkEmpty();
    bool readCodeLists();
    QStringList codeList(const char* kind);
    bool writeCompany();
    bool writeCategoriesAndGoods();
    bool writeMissingUnits();
    bool writeEmployees();
    bool writeClients();
    bool writeRolesAndOperators();
    bool writeDocuments();
    bool finishDocuments();

    bool makeOrder(int d);
    bool makeSalesOut(int d);
    bool makeReturn(int d);
    bool makeReceipt(int d);
    bool makePrepayment(int d);

    bool nextCode(int kind, int d, QString* code);
    const QString& dayText(int d) { return m_dayText[size_t(qBound(0, d, int(m_dayText.size()) - 1))]; }
    int lastDay() const { return m_plan.days - 1; }
    int madeEarlier(int d);
    int pickClient(int d);
    int pickGoods(int d);
    std::vector<int> pickGoodsSet(int d, int count);
    int salesmanFor(int client, int d);
    int pickHandler(int d);
    int lineCount() { return 1 + m_rng.skewed(20); }
    double pickQty(const GoodsItem& g);
    Money pickPrice(const GoodsItem& g);
    double pickRate();
    CheckState checkState(int d, bool withDate, const QStringList& checkers);
    QString memo(const std::vector<const char*>& texts, int perMille);
    int takeOpenOrder(int d);
    void owe(int client, const QString& code, Money amount);
    bool putGoodsLine(DemoTableWriter& w, qint64* id, const QString& code, const GoodsItem& g, const Line& l,
                      bool salesLine, const QString& orderCode);

    Database& m_db;
    const DemoOptions& m_o;
    const Plan& m_plan;
    DemoRandom m_rng;
    QString m_error;
    DemoSummary m_sum;

    QStringList m_units, m_depots, m_cltTypes, m_duties, m_payModes, m_accounts, m_kpTypes;
    std::vector<GoodsItem> m_goods;
    std::vector<int> m_goodsRank; // popularity rank → goods
    std::vector<ClientItem> m_clients;
    std::vector<int> m_clientRank;
    std::vector<EmployeeItem> m_employees;
    std::vector<int> m_salespeople;
    QString m_adminName;
    QStringList m_goodsMakers, m_cashMakers, m_goodsCheckers, m_cashCheckers;

    std::vector<QString> m_dayText;
    std::vector<QString> m_dayCode;
    std::array<int, KindCount> m_dayCount{};

    std::unique_ptr<DemoTableWriter> m_ordM, m_ordD, m_depM, m_depD, m_cashM, m_cashD;
    qint64 m_ordMId = 0, m_ordDId = 0, m_depMId = 0, m_depDId = 0, m_cashMId = 0, m_cashDId = 0;

    std::vector<OrderItem> m_orders;
    std::deque<int> m_openOrders;
    std::deque<RecentSale> m_recentSales;
    std::vector<std::deque<Unpaid>> m_unpaid; // per client, oldest first
    std::vector<int> m_owing;                 // clients with an unpaid sales out
    std::vector<int> m_owingPos;              // client → index in m_owing, -1 when paid up
};

} // namespace DemoGen
