#include "ReportFixture.h"

#include "Builders.h"
#include "Database.h"
#include "Money.h"
#include "ReportCatalogue.h"
#include "SalesMonths.h"
#include "TestDb.h"

namespace {

// Where the fixture is written: the test database, or another one (the parity test's second engine).
Database* g_target = nullptr;

void exec(const Sql& sql)
{
    if (!g_target->exec(sql))
        QTest::qFail(qPrintable(QStringLiteral("fixture statement failed: %1\n%2").arg(sql.text(), g_target->lastError())),
                     __FILE__, __LINE__);
}

void goods(const char* code, const char* name, const QString& type)
{
    exec(Sql("insert into t_goods(F_Code, F_Name, F_Type, F_Spec, F_Unit, F_Flag) values (?, ?, ?, ?, ?, 0)",
                     {code, name, type, "规格", "个"}));
}

struct Head
{
    const char* code;
    int flag;
    const char* date;
    const char* client;
    const char* depot;
    const char* emp;
    const char* oldCode;
    QVariant checked; // null: never checked
    QVariant kpFlag;
    QVariant kpDate;  // null: no invoice date
    double total;
    const char* docDate = nullptr; // F_date (制单日期) where it differs from the making date
};

SqlValue v(const QVariant& x) { return x.isNull() ? SqlValue(SqlNull{}) : SqlValue::raw(x); }

void sale(const Head& h)
{
    Build::DocHeader(h.flag == DocFlag::SalesReturn ? DocKind::SalesReturn : DocKind::SalesOut, QLatin1String(h.code))
        .kindOperFlag()
        .made(QDate::fromString(h.date, Qt::ISODate))
        .dated(QDate::fromString(h.docDate ? h.docDate : h.date, Qt::ISODate))
        .client(h.client)
        .depot(h.depot)
        .set("F_EmpName", h.emp ? SqlValue(h.emp) : SqlValue(SqlNull{}))
        .oldCode(h.oldCode)
        .checked(v(h.checked))
        .set("F_KPflag", v(h.kpFlag))
        .set("F_KPdate", h.kpDate.isNull() ? SqlValue(SqlNull{}) : SqlValue(QDate::fromString(h.kpDate.toString(), Qt::ISODate)))
        .set("F_KPtype", "增值税")
        .set("F_KPcode", QStringLiteral("KP-") + QLatin1String(h.code))
        .total(Money::fromDouble(h.total))
        .insert(g_target);
}

// A line of a sales out or return (both keep theirs in one table).
void line(const char* doc, const char* goodsCode, const char* name, const QString& type, double qty, double price,
          double total)
{
    Build::DocLine(DocKind::SalesOut, QLatin1String(doc))
        .goods(goodsCode, name)
        .category(type)
        .spec("规格")
        .unit("个")
        .amount(qty)
        .price(Money::fromDouble(price))
        .rate(1)
        .total(Money::fromDouble(total))
        .insert(g_target);
}

// A sales order's header, and a line of goods G5 or G50 (of an order, or of a sales out or return
// that names its order in F_JHcode).
void order(const char* code, const char* date, const char* client, const char* jhDate)
{
    Build::DocHeader(DocKind::Order, QLatin1String(code))
        .kindOperFlag()
        .made(QDate::fromString(date, Qt::ISODate))
        .dated(QDate::fromString(date, Qt::ISODate))
        .set("F_JHdate", QDate::fromString(jhDate, Qt::ISODate))
        .client(client)
        .depot("一部")
        .empName("张三")
        .total(0)
        .insert(g_target);
}

void orderLine(const char* table, const char* doc, const char* jhCode, const char* goodsCode, double qty, double price)
{
    const QString name = QLatin1String(goodsCode) == QLatin1String("G50") ? QStringLiteral("五十号货") : QStringLiteral("五号货");
    Build::DocLine l(QLatin1String(table) == QLatin1String("ddDepotD") ? DocKind::Order : DocKind::SalesOut,
                     QLatin1String(doc));
    l.goods(goodsCode, name)
        .category(QStringLiteral("\\\\礼品"))
        .spec("规格")
        .unit("个")
        .amount(qty)
        .price(Money::fromDouble(price))
        .rate(1)
        .total(Money::fromDouble(qty * price));
    if (jhCode)
        l.orderCode(QLatin1String(jhCode));
    l.insert(g_target);
}

void client(const char* code, const char* name, double opening, const QVariant& useFlag)
{
    exec(Sql("insert into t_client(F_Code, F_Name, F_BegPrice, F_useFlag) values (?, ?, ?, ?)",
             {code, name, Money::fromDouble(opening), v(useFlag)}));
}

void cash(const char* code, int flag, const char* date, const char* client, double total)
{
    Build::DocHeader(flag == DocFlag::Prepayment ? DocKind::Prepayment : DocKind::Receipt, QLatin1String(code))
        .operFlag(1)
        .made(QDate::fromString(date, Qt::ISODate))
        .dated(QDate::fromString(date, Qt::ISODate))
        .client(client)
        .set("F_Account", "现金")
        .total(Money::fromDouble(total))
        .insert(g_target);
}

// Written past the document store, which would mark their months: the sales totals per month are
// made from the lines, as after a restore.
void monthsFromLines()
{
    QString error;
    if (!SalesMonths::rebuild(*g_target, &error))
        QTest::qFail(qPrintable(QStringLiteral("sales totals per month: %1").arg(error)), __FILE__, __LINE__);
}

// A document of one line of the goods G5 (whatever case its code is written in): the line's
// amount is the header's.
void oneLine(const Head& h, const char* goodsCode, double qty)
{
    sale(h);
    line(h.code, goodsCode, "五号货", QStringLiteral("\\\\礼品"), qty, qty ? h.total / qty : h.total, h.total);
}

} // namespace

namespace ReportFixture {

// Categories are paths: two backslashes, then the names joined by one.
const QString Apples = QStringLiteral("\\\\水果\\苹果");
const QString Pears = QStringLiteral("\\\\水果\\梨");
const QString Gifts = QStringLiteral("\\\\礼品");

void write(Database& db)
{
    g_target = &db;
    goods("G1", "苹果", Apples);
    goods("G2", "梨", Pears);
    // A name with every LIKE wildcard and the escape character in it.
    goods("G3", "50%折扣_卡\\", Gifts);
    // G9 is sold but has no goods row.

    // XSD3: before every period used below.
    sale({"XSD3", -2, "2023-12-01", "甲公司", "一部", "张三", "P-0", 0, 0, "1900-08-14", 26});
    line("XSD3", "G1", "苹果", Apples, 5, 5, 25);
    line("XSD3", "G9", "无主货", "", 1, 1, 1);
    // XSD1: January, checked, invoiced; two G1 lines at one price (one ledger row).
    sale({"XSD1", -2, "2024-01-10", "甲公司", "一部", "张三", "P-1", 1, 1, "2024-01-15", 72});
    line("XSD1", "G1", "苹果", Apples, 10, 5, 50);
    line("XSD1", "G1", "苹果", Apples, 2, 5, 10);
    line("XSD1", "G2", "梨", Pears, 3, 4, 12);
    // XSD4: no lines at all.
    sale({"XSD4", -2, "2024-01-20", "甲公司", "一部", "张三", "P-4", 1, 0, "1900-08-14", 0});
    // XSD2: February, a client with a quote, an old code full of wildcards; G1 at two prices, G3 at
    // quantity 0.
    sale({"XSD2", -2, "2024-02-05", "乙's 公司", "二部", "李四", "50%_a\\b", 0, 0, "1900-08-14", 40});
    line("XSD2", "G1", "苹果", Apples, 4, 6, 24);
    line("XSD2", "G1", "苹果", Apples, 1, 7, 7);
    line("XSD2", "G3", "50%折扣_卡\\", Gifts, 0, 0, 9);
    // XTD1: a return of all the G2 sold, at a higher price; never checked, no invoice data.
    sale({"XTD1", 2, "2024-02-20", "甲公司", "一部", "张三", "R-1", QVariant(), QVariant(), QVariant(), 15});
    line("XTD1", "G2", "梨", Pears, 3, 5, 15);
    // A line whose header is gone counts nowhere.
    line("XSD9", "G1", "苹果", Apples, 100, 1, 100);

    // Orders written with the sign of a sale (F_OperFlag 1), as an older program wrote them.
    auto orderHead = [](const char* code, QDate day, const char* client, const char* depot, const char* emp,
                        const char* oldCode, const SqlValue& checked, int total) {
        Build::DocHeader(DocKind::Order, QLatin1String(code))
            .operFlag(1)
            .made(day)
            .dated(day)
            .client(client)
            .depot(depot)
            .empName(emp)
            .oldCode(oldCode)
            .checked(checked)
            .total(total)
            .insert(g_target);
    };
    orderHead("XDD1", QDate(2024, 1, 5), "甲公司", "一部", "张三", "O-1", 1, 100);
    orderHead("XDD2", QDate(2024, 2, 1), "乙's 公司", "二部", "李四", "O-2", SqlNull{}, 50);
    auto cashHead = [](DocKind kind, const char* code, QDate day, const char* client, const char* account,
                       const SqlValue& checked, int total) {
        Build::DocHeader(kind, QLatin1String(code))
            .operFlag(1)
            .made(day)
            .dated(day)
            .client(client)
            .set("F_Account", account)
            .checked(checked)
            .total(total)
            .insert(g_target);
    };
    cashHead(DocKind::Receipt, "SKD1", QDate(2024, 1, 20), "甲公司", "工行", 1, 30);
    cashHead(DocKind::Receipt, "SKD2", QDate(2024, 2, 25), "乙's 公司", "现金", SqlNull{}, 20);
    cashHead(DocKind::Prepayment, "YFD1", QDate(2024, 1, 21), "甲公司", "现金", SqlNull{}, 500);
    monthsFromLines();
}

void writeBooks(Database& db)
{
    g_target = &db;
    goods("G5", "五号货", Gifts);
    goods("G50", "五十号货", Gifts);

    // Receivables, March and April 2024. 丙公司: opening 100 in the master, before April a sale of
    // 50 and a receipt of 30, in April a sale of 200, a return of 20 and a prepayment of 80.
    client("C01", "丙公司", 100, 0);
    client("C02", "丁公司", 500, 1);        // no longer in use: left out with its documents
    client("C03", "戊公司", 0, QVariant()); // nothing at all: shown only with 显示零库存
    client("C04", "Acme", 5, 0);           // its documents are written "ACME"
    client("C06", "己公司", 0, 0);
    oneLine({"XSD101", -2, "2024-03-05", "丙公司", "一部", "张三", "", 0, 0, "1900-08-14", 50}, "G5", 5);
    oneLine({"XSD102", -2, "2024-04-02", "丙公司", "一部", "张三", "", 0, 0, "1900-08-14", 200}, "G5", 20);
    oneLine({"XTD101", 2, "2024-04-10", "丙公司", "一部", "张三", "", 0, 0, "1900-08-14", 20}, "G5", 2);
    oneLine({"XSD103", -2, "2024-04-05", "丁公司", "一部", "张三", "", 0, 0, "1900-08-14", 10}, "G5", 1);
    oneLine({"XSD104", -2, "2024-04-15", "无名客户", "一部", "张三", "", 0, 0, "1900-08-14", 15}, "G5", 1);
    oneLine({"XSD105", -2, "2024-04-16", "ACME", "一部", nullptr, "", 0, 0, "1900-08-14", 7}, "g5", 1);
    // Two documents of one day, written in the other order than their codes.
    oneLine({"XSD106", -2, "2024-04-25", "己公司", "一部", "张三", "", 0, 0, "1900-08-14", 40}, "G5", 4);
    cash("SKD103", 1, "2024-04-25", "己公司", 10);
    cash("SKD101", 1, "2024-03-06", "丙公司", 30);
    cash("YFD101", 8, "2024-04-20", "丙公司", 80);

    // Invoicing, May 2024. 庚公司 with 王五: an invoiced sale of 10 for 100, a sale of 5 for 50
    // not invoiced, an invoiced return of 2 for 20 (invoiced in June); with 赵六 a sale without
    // any invoice date. 壬公司: only a return.
    oneLine({"XSD201", -2, "2024-05-03", "庚公司", "一部", "王五", "", 0, 1, "2024-05-10", 100}, "G5", 10);
    oneLine({"XSD202", -2, "2024-05-04", "庚公司", "一部", "王五", "", 0, 0, "1900-08-14", 50}, "G5", 5);
    oneLine({"XTD201", 2, "2024-05-06", "庚公司", "一部", "王五", "", 0, 1, "2024-06-15", 20}, "G5", 2);
    oneLine({"XSD203", -2, "2024-05-07", "庚公司", "一部", "赵六", "", 0, QVariant(), QVariant(), 10}, "G5", 1);
    oneLine({"XTD202", 2, "2024-05-08", "壬公司", "一部", "王五", "", 0, 0, "1900-08-14", 30}, "G5", 3);

    // Sales analyses, July and August 2024, 辛公司 of 三部; the document date (制单日期) differs
    // from the making date on two of them.
    oneLine({"XSD301", -2, "2024-07-10", "辛公司", "三部", "张三", "", 0, 0, "1900-08-14", 10, "2024-07-09"}, "G5", 1);
    oneLine({"XSD302", -2, "2024-07-11", "辛公司", "三部", "张三", "", 0, 0, "1900-08-14", 20}, "G5", 2);
    oneLine({"XSD303", -2, "2024-07-31", "辛公司", "三部", "张三", "", 0, 0, "1900-08-14", 30, "2024-08-01"}, "G5", 3);
    sale({"XSD304", -2, "2024-08-15", "辛公司", "三部", "张三", "", 0, 0, "1900-08-14", 45});
    line("XSD304", "G5", "五号货", Gifts, 4, 10, 40);
    line("XSD304", "G50", "五十号货", Gifts, 1, 5, 5);
    oneLine({"XTD301", 2, "2024-08-20", "辛公司", "三部", "张三", "", 0, 0, "1900-08-14", 12}, "G5", 1);

    // Order execution, September and October 2024, 癸公司. XDD301: G5 10 (6 delivered, 1 returned:
    // 5 outstanding) and G50 4 (delivered in full); in October 2 more of G5 against it. XDD302: G5 5
    // at 10, of which 2 delivered at 12 (a row of its own in the detail). XSD402 names no order.
    order("XDD301", "2024-09-01", "癸公司", "2024-09-30");
    orderLine("ddDepotD", "XDD301", nullptr, "G5", 10, 10);
    orderLine("ddDepotD", "XDD301", nullptr, "G50", 4, 5);
    order("XDD302", "2024-09-02", "癸公司", "2024-09-20");
    orderLine("ddDepotD", "XDD302", nullptr, "G5", 5, 10);
    sale({"XSD401", -2, "2024-09-05", "癸公司", "一部", "张三", "", 0, 0, "1900-08-14", 80});
    orderLine("depotD", "XSD401", "XDD301", "G5", 6, 10);
    orderLine("depotD", "XSD401", "XDD301", "G50", 4, 5);
    sale({"XTD401", 2, "2024-09-08", "癸公司", "一部", "张三", "", 0, 0, "1900-08-14", 10});
    orderLine("depotD", "XTD401", "XDD301", "G5", 1, 10);
    sale({"XSD402", -2, "2024-09-06", "癸公司", "一部", "张三", "", 0, 0, "1900-08-14", 30});
    orderLine("depotD", "XSD402", "", "G5", 3, 10);
    sale({"XSD404", -2, "2024-09-07", "癸公司", "一部", "张三", "", 0, 0, "1900-08-14", 24});
    orderLine("depotD", "XSD404", "XDD302", "G5", 2, 12);
    sale({"XSD403", -2, "2024-10-03", "癸公司", "一部", "张三", "", 0, 0, "1900-08-14", 20});
    orderLine("depotD", "XSD403", "XDD301", "G5", 2, 10);
    // XDD303: 1.4 ordered, 1 delivered: 0.4 outstanding, which rounds to nothing.
    order("XDD303", "2024-09-03", "癸公司", "2024-09-30");
    orderLine("ddDepotD", "XDD303", nullptr, "G50", 1.4, 5);
    sale({"XSD405", -2, "2024-09-04", "癸公司", "一部", "张三", "", 0, 0, "1900-08-14", 5});
    orderLine("depotD", "XSD405", "XDD303", "G50", 1, 5);
    monthsFromLines();
}

ReportFilter filter(const QStringList& settings)
{
    ReportFilter f;
    auto choice = [](const QString& v) {
        return v == QLatin1String("yes") ? ReportFilter::Choice::Yes
             : v == QLatin1String("no")  ? ReportFilter::Choice::No
                                         : ReportFilter::Choice::All;
    };
    for (const QString& s : settings) {
        const qsizetype eq = s.indexOf(u'=');
        const QString k = s.left(eq), v = s.mid(eq + 1);
        const QDate d = QDate::fromString(v, Qt::ISODate);
        if (k == QLatin1String("from")) { f.fromTicked = true; f.from = d; }
        else if (k == QLatin1String("to")) { f.toTicked = true; f.to = d; }
        else if (k == QLatin1String("kp-from")) { f.kpFromTicked = true; f.kpFrom = d; }
        else if (k == QLatin1String("kp-to")) { f.kpToTicked = true; f.kpTo = d; }
        else if (k == QLatin1String("client")) f.client = v;
        else if (k == QLatin1String("goods-code")) f.goodsCode = v;
        else if (k == QLatin1String("goods-name")) f.goodsName = v;
        else if (k == QLatin1String("category")) f.category = v;
        else if (k == QLatin1String("depot")) f.depot = v;
        else if (k == QLatin1String("salesperson")) f.salesperson = v;
        else if (k == QLatin1String("oldcode")) f.oldCode = v;
        else if (k == QLatin1String("account")) f.account = v;
        else if (k == QLatin1String("kp-type")) f.kpType = v;
        else if (k == QLatin1String("kp-code")) f.kpCode = v;
        else if (k == QLatin1String("checked")) f.checked = choice(v);
        else if (k == QLatin1String("invoiced")) f.invoiced = choice(v);
        else if (k == QLatin1String("kind"))
            f.kind = v == QLatin1String("out") ? ReportFilter::Kind::Out
                   : v == QLatin1String("return") ? ReportFilter::Kind::Return : ReportFilter::Kind::All;
        else if (k == QLatin1String("show-zero")) f.showZero = true;
        else if (k == QLatin1String("show-completed")) f.showCompleted = true;
        else if (k == QLatin1String("bucket"))
            f.bucket = v == QLatin1String("month") ? ReportFilter::Bucket::Month
                     : v == QLatin1String("tenday") ? ReportFilter::Bucket::TenDay : ReportFilter::Bucket::Day;
        else if (k == QLatin1String("date-basis"))
            f.dateBasis = v == QLatin1String("date") ? ReportFilter::DateBasis::Date : ReportFilter::DateBasis::Make;
        else if (k == QLatin1String("group"))
            f.group = v == QLatin1String("client") ? ReportFilter::Group::Client
                    : v == QLatin1String("salesperson") ? ReportFilter::Group::Salesperson
                    : v == QLatin1String("depot") ? ReportFilter::Group::Depot : ReportFilter::Group::Goods;
        else
            qFatal("unknown filter setting %s", qPrintable(k));
    }
    return f;
}

QStringList project(const ReportRows& rows, const QStringList& fields)
{
    QStringList out;
    for (int r = 0; r < rows.rows.size(); ++r) {
        QStringList cells;
        for (const QString& f : fields) {
            const int k = rows.column(f);
            if (k < 0)
                qFatal("no field %s in the result", qPrintable(f));
            const QVariant& v = rows.rows[r][k];
            switch (rows.fields[k].kind) {
            case FieldKind::Date: cells << (v.isNull() ? QString() : v.toDate().toString(Qt::ISODate)); break;
            case FieldKind::Money: cells << QString::number(v.value<Money>().toDouble(), 'g', 12); break;
            case FieldKind::Qty: cells << QString::number(v.toDouble(), 'g', 12); break;
            default: cells << v.toString();
            }
        }
        out << cells.join(u'|');
    }
    return out;
}

ReportRows run(const QString& key, const QStringList& settings)
{
    const ReportDef* def = findReport(key);
    if (!def)
        qFatal("no report %s", qPrintable(key));
    ReportRows rows;
    QString error;
    if (!runReport(TestDb::db(), *def, filter(settings), &rows, &error))
        qFatal("%s failed: %s", qPrintable(key), qPrintable(error));
    return rows;
}

void addRowsColumns()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("expected");
}

void compareRows()
{
    QFETCH(QString, report);
    QFETCH(QStringList, settings);
    QFETCH(QStringList, fields);
    QFETCH(QStringList, expected);
    QCOMPARE(project(run(report, settings), fields), expected);
}

} // namespace ReportFixture
