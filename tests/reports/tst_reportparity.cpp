// Every report of the catalogue over one fixture on SQLite and on PostgreSQL, in one run: the same
// rows in the same order. The fixture holds names and codes that differ only in letter case
// ("Acme" / "ACME", "G5" / "g5"), '%', '_', '\' and ''' in names, documents without a handler, and
// documents on the first and the last day of the ranges asked for.

#include "ReportFixture.h"
#include "ReportPresentation.h"

#include "GridPageSource.h"
#include "Money.h"

#include "DatabaseSetup.h"
#include "TestDb.h"

#include <QtTest>
#include <memory>

using namespace ReportFixture;

class TestReportParity : public QObject
{
    Q_OBJECT

    std::unique_ptr<TdmData> m_sqlite;

    static QStringList rowsOf(Database& db, const ReportDef& def, const ReportFilter& f)
    {
        ReportRows rows;
        QString error;
        if (!runReport(db, def, f, &rows, &error))
            return {QStringLiteral("failed: ") + error};
        return project(rows, rows.fieldNames());
    }

private slots:
    void initTestCase()
    {
        // The test database is the PostgreSQL one; the SQLite one is made beside it.
        QCOMPARE(TestDb::engine(), Engine::Postgres);
        TestDb::fresh();
        ConnectionSettings s;
        s.engine = Engine::Sqlite;
        s.database = QStringLiteral("parity.db");
        QString error;
        QVERIFY2(DatabaseSetup::install(s, TestDb::baseDir(), true, &error), qPrintable(error));
        m_sqlite = std::make_unique<TdmData>();
        QVERIFY2(m_sqlite->connectTo(s, TestDb::baseDir()), qPrintable(m_sqlite->lastError()));
        for (Database* db : {&TestDb::db(), &m_sqlite->db()}) {
            write(*db);
            writeBooks(*db);
            // A sale whose lines lack what a line usually has: no goods code, name or category (a
            // line written by hand or by an older program); each report places such rows alike.
            QVERIFY(db->exec(Sql("insert into depotM(F_Code, F_Flag, F_OperFlag, F_MakeDate, F_date, F_Client, F_Depot, "
                                 "F_EmpName, F_TotalPrice) values ('XSD901', -2, -1, '2024-07-20', '2024-07-20', '辛公司', "
                                 "'三部', '张三', 7)")));
            QVERIFY(db->exec(Sql("insert into depotD(F_Code, F_GoodCode, F_GoodName, F_Type, F_Amount, F_Price, F_Rate, "
                                 "F_TotalPrice) values ('XSD901', NULL, NULL, NULL, 1, 3, 1, 3), "
                                 "('XSD901', '', '', '', 2, 2, 1, 4)")));
        }
    }

    void cleanupTestCase() { m_sqlite.reset(); }

    // Each report with the settings it is run with: the periods, the text filters it has, its
    // modes, toggles, buckets and kinds.
    static void addCases(bool pagedOnly)
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QStringList>("settings");
        // Ranges whose first and last days hold documents of both fixtures, and one that ends before
        // it starts.
        const QList<QStringList> periods{{},
                                         {"from=2024-01-10", "to=2024-02-20"},
                                         {"from=2024-04-02", "to=2024-04-20"},
                                         {"from=2024-09-01", "to=2024-10-03"},
                                         {"from=2024-04-20", "to=2024-02-10"}};
        // Texts that must match themselves (and letter case that must not matter), where a report
        // has the filter.
        const QList<QPair<FilterId, QString>> texts{
            {FilterId::Client, "client=乙's"},      {FilterId::Client, "client=acme"},
            {FilterId::GoodsName, "goods-name=%"}, {FilterId::GoodsCode, "goods-code=g5"},
            {FilterId::OldCode, "oldcode=%_a\\"},  {FilterId::Category, "category=\\\\礼"}};
        for (const ReportDef& d : reportCatalogue()) {
            if (pagedOnly && d.shape == ReportShape::OnePass)
                continue;
            QList<QStringList> cases;
            // The receivables detail asks for one client, named exactly.
            const QStringList base = d.hasRequired ? QStringList{"client=丙公司"} : QStringList{};
            for (const QStringList& p : periods)
                cases << base + p;
            if (d.hasRequired)
                cases << QStringList{"client=acme"} << QStringList{"client=己公司"};
            for (const auto& [id, setting] : texts)
                if (d.has(id) && !d.hasRequired)
                    cases << QStringList{setting};
            if (d.has(FilterId::Group))
                for (const char* g : {"group=client", "group=salesperson", "group=depot"})
                    cases << QStringList{g} << QStringList{g, "from=2024-01-10", "to=2024-04-20"};
            if (d.toggle)
                for (const QStringList& p : periods)
                    cases << p + QStringList{d.toggle->filter == FilterId::ShowZero ? "show-zero" : "show-completed"};
            if (d.has(FilterId::Bucket))
                for (const char* b : {"bucket=tenday", "bucket=month"})
                    cases << QStringList{b} << QStringList{b, "date-basis=date", "from=2024-07-10", "to=2024-08-15"};
            if (d.has(FilterId::Kind))
                cases << QStringList{"kind=return"} << QStringList{"kind=out", "date-basis=date"};
            for (const QStringList& c : cases)
                QTest::newRow(qPrintable(d.layoutKey + u' ' + c.join(u' '))) << d.layoutKey << c;
        }
    }

    void sameRows_data() { addCases(false); }

    void sameRows()
    {
        QFETCH(QString, report);
        QFETCH(QStringList, settings);
        const ReportDef& d = *findReport(report);
        const ReportFilter f = filter(settings);
        const QStringList pg = rowsOf(TestDb::db(), d, f);
        const QStringList sqlite = rowsOf(m_sqlite->db(), d, f);
        QCOMPARE(pg, sqlite);
    }

    // A report read by pages (a few rows at a time after the last row's keys, or the next values of
    // its leading key) shows the rows of its whole statement, in the same order, on both engines.
    void pagesReadTheWholeResult_data() { addCases(true); }
    void pagesReadTheWholeResult()
    {
        QFETCH(QString, report);
        QFETCH(QStringList, settings);
        const ReportDef& d = *findReport(report);
        const ReportFilter f = filter(settings);
        for (Database* db : {&TestDb::db(), &m_sqlite->db()})
            comparePagesWithWhole(*db, d, f);
    }

    // A line without a goods code is a goods of its own in the ledgers (the first one: a missing
    // code sorts first), the same on both engines and by pages. Written here and removed again, as
    // the other reports are not about it.
    void ledgerOfALineWithoutGoodsCode_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<QString>("first");
        for (const char* report : {"suppledetail", "empdetail"}) {
            QTest::newRow(report) << report << QStringList{} << "|-100||0";
            QTest::newRow(qPrintable(QLatin1String(report) + QLatin1String(" after the line")))
                << report << QStringList{"from=2024-02-11", "to=2024-02-20"} << "|-100||2";
            QTest::newRow(qPrintable(QLatin1String(report) + QLatin1String(" ends before it starts")))
                << report << QStringList{"from=2024-02-11", "to=2024-02-01"} << "|-100||2";
        }
    }
    void ledgerOfALineWithoutGoodsCode()
    {
        QFETCH(QString, report);
        QFETCH(QStringList, settings);
        QFETCH(QString, first);
        const ReportDef& d = *findReport(report);
        const ReportFilter f = filter(settings);
        for (Database* db : {&TestDb::db(), &m_sqlite->db()}) {
            QVERIFY(db->exec(Sql("insert into depotM(F_Code, F_Flag, F_OperFlag, F_MakeDate, F_date, F_Client, "
                                 "F_Depot, F_EmpName, F_TotalPrice) values ('XSD5', -2, 1, '2024-02-10', "
                                 "'2024-02-10', '甲公司', '一部', '张三', 6)")));
            QVERIFY(db->exec(Sql("insert into depotD(F_Code, F_GoodCode, F_GoodName, F_Amount, F_Price, F_Rate, "
                                 "F_TotalPrice) values ('XSD5', NULL, '散货', 2, 3, 1, 6)")));
        }
        auto cleanup = qScopeGuard([&] {
            for (Database* db : {&TestDb::db(), &m_sqlite->db()}) {
                db->exec(Sql("delete from depotD where F_Code = 'XSD5'"));
                db->exec(Sql("delete from depotM where F_Code = 'XSD5'"));
            }
        });
        const QStringList pg = rowsOf(TestDb::db(), d, f);
        QCOMPARE(pg, rowsOf(m_sqlite->db(), d, f));
        ReportRows rows;
        QString error;
        QVERIFY2(runReport(TestDb::db(), d, f, &rows, &error), qPrintable(error));
        QVERIFY(!rows.rows.isEmpty());
        QCOMPARE(project(rows, {"F_goodcode", "F_itype", "F_code", "F_amount"}).first(), first);
        for (Database* db : {&TestDb::db(), &m_sqlite->db()})
            comparePagesWithWhole(*db, d, f);
    }

    // The order execution reports by pages (the detail by the orders' dates, the summary by order
    // code where an index serves it) over orders whose codes the deliveries spell in another letter
    // case, an order delivered on several dates and returned to, two orders of one day, deliveries
    // naming no known order and an order without date (the first rows of the detail, with no date).
    // Written here and removed again, as the other reports are not about them.
    void orderExecutionByPages_data()
    {
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<QStringList>("expected"); // detail rows: date|order|goods|ordered|delivered|returned|outstanding
        QTest::addColumn<QString>("first");         // the detail's first row, where it is one of these
        QTest::newRow("all dates, completed hidden")
            << QStringList{} << QStringList{"2024-11-01|XDD501|G5|8|5|1|4"} << QString();
        QTest::newRow("all dates, completed shown")
            << QStringList{"show-completed"}
            << QStringList{"|XDD599|G5|0|2|0|-2", "2024-11-01|XDD501|G5|8|5|1|4", "2024-11-01|XDD502|G50|2|2|0|0"}
            << "|XDD503|G5|0|1|0|-1";
        // The order was made before the period: its deliveries and return alone, under its date.
        QTest::newRow("period after the order")
            << QStringList{"from=2024-11-02", "to=2024-11-30", "show-completed"}
            << QStringList{"2024-11-01|XDD501|G5|0|5|1|-4", "|XDD599|G5|0|2|0|-2"} << "|XDD503|G5|0|1|0|-1";
        QTest::newRow("period from its first day")
            << QStringList{"from=2024-11-01"} << QStringList{"2024-11-01|XDD501|G5|8|5|1|4"} << QString();
        QTest::newRow("client") << QStringList{"client=子公司", "show-completed"}
                                << QStringList{"2024-11-01|XDD501|G5|8|5|1|4", "|XDD599|G5|0|2|0|-2"}
                                << "|XDD503|G5|0|1|0|-1";
        // Completed orders hidden: the pages begin with values whose rows are all hidden (every
        // other order, then XDD500, delivered in full), or hold no row at all.
        QTest::newRow("completed orders before the open one")
            << QStringList{"oldcode=XDD50"} << QStringList{"2024-11-01|XDD501|G5|8|5|1|4"} << QString();
        QTest::newRow("every order completed") << QStringList{"oldcode=XDD50", "goods-code=G50"} << QStringList{}
                                               << QString();
    }
    void orderExecutionByPages()
    {
        QFETCH(QStringList, settings);
        QFETCH(QStringList, expected);
        QFETCH(QString, first);
        const ReportFilter f = filter(settings);
        auto cleanup = qScopeGuard([&] {
            for (Database* db : {&TestDb::db(), &m_sqlite->db()})
                for (const char* t : {"ddDepotD", "ddDepotM", "depotD", "depotM"})
                    db->exec(Sql(QStringLiteral("delete from %1 where F_Code in ('XDD500', 'xdd501', 'XDD502', 'XDD503', "
                                                "'XSD501', 'XSD502', 'XTD501', 'XSD503', 'XSD504', 'XSD505', "
                                                "'XSD506')")
                                     .arg(QLatin1String(t))));
        });
        for (Database* db : {&TestDb::db(), &m_sqlite->db()}) {
            auto order = [&](const char* code, const char* date) {
                return db->exec(Sql("insert into ddDepotM(F_Code, F_Flag, F_OperFlag, F_MakeDate, F_date, F_Client, "
                                    "F_Depot, F_EmpName, F_TotalPrice) values (?, -1, -1, ?, ?, '子公司', '一部', "
                                    "'张三', 0)",
                                    {code, QDate::fromString(date, Qt::ISODate), QDate::fromString(date, Qt::ISODate)}));
            };
            auto sale = [&](const char* code, int flag, const char* date) {
                return db->exec(Sql("insert into depotM(F_Code, F_Flag, F_OperFlag, F_MakeDate, F_date, F_Client, "
                                    "F_Depot, F_EmpName, F_TotalPrice) values (?, ?, ?, ?, ?, '子公司', '一部', "
                                    "'张三', 0)",
                                    {code, flag, flag == 2 ? -1 : 1, QDate::fromString(date, Qt::ISODate),
                                     QDate::fromString(date, Qt::ISODate)}));
            };
            // An order line (no order code of its own) or a sales line naming its order.
            auto line = [&](const char* doc, const char* jhCode, const char* goods, double qty) {
                Sql q(QStringLiteral("insert into %1(F_Code, F_GoodCode, F_GoodName, F_Type, F_Spec, F_Unit, "
                                     "F_Amount, F_Price, F_Rate, F_TotalPrice")
                          .arg(QLatin1String(jhCode ? "depotD" : "ddDepotD")));
                if (jhCode)
                    q.add(QStringLiteral(", F_JHcode) values (?, ?, '货', '类', '规格', '个', ?, 10, 1, ?, ?)"),
                          {doc, goods, qty, qty * 10, jhCode});
                else
                    q.add(QStringLiteral(") values (?, ?, '货', '类', '规格', '个', ?, 10, 1, ?)"),
                          {doc, goods, qty, qty * 10});
                return db->exec(q);
            };
            QVERIFY(order("xdd501", "2024-11-01") && line("xdd501", nullptr, "G5", 8));
            QVERIFY(order("XDD502", "2024-11-01") && line("XDD502", nullptr, "G50", 2));
            QVERIFY(order("XDD503", "") && line("XDD503", nullptr, "G5", 1));
            QVERIFY(sale("XSD501", -2, "2024-11-02") && line("XSD501", "XDD501", "G5", 3));
            QVERIFY(sale("XSD502", -2, "2024-11-10") && line("XSD502", "Xdd501", "G5", 2));
            QVERIFY(sale("XTD501", 2, "2024-11-12") && line("XTD501", "XDD501", "G5", 1));
            QVERIFY(line("XSD502", "xdd502", "G50", 2));
            QVERIFY(sale("XSD503", -2, "2024-11-03") && line("XSD503", "xdd599", "G5", 1));
            QVERIFY(sale("XSD505", -2, "2024-11-05") && line("XSD505", "XDD599", "G5", 1));
            QVERIFY(sale("XSD504", -2, "2024-11-04") && line("XSD504", "XDD503", "G5", 1));
            QVERIFY(order("XDD500", "2024-11-01") && line("XDD500", nullptr, "G50", 3));
            QVERIFY(sale("XSD506", -2, "2024-11-06") && line("XSD506", "XDD500", "G50", 3));
        }
        for (const char* key : {"xiaoshoudddetail", "xiaoshouddtotal"}) {
            const ReportDef& d = *findReport(QLatin1String(key));
            const QStringList pg = rowsOf(TestDb::db(), d, f);
            QCOMPARE(pg, rowsOf(m_sqlite->db(), d, f));
            for (Database* db : {&TestDb::db(), &m_sqlite->db()})
                comparePagesWithWhole(*db, d, f);
        }
        ReportRows rows;
        QString error;
        QVERIFY2(runReport(TestDb::db(), *findReport(QStringLiteral("xiaoshoudddetail")), f, &rows, &error),
                 qPrintable(error));
        const QStringList shown =
            project(rows, {"F_makedate", "F_oldcode", "F_code", "F_yinWG", "F_yiWg", "F_yiTh", "F_weiWg"});
        for (const QString& row : expected)
            QVERIFY2(shown.contains(row), qPrintable(row + QStringLiteral(" is not among\n") + shown.join(u'\n')));
        if (!first.isEmpty())
            QCOMPARE(shown.value(0), first);
        else if (expected.isEmpty())
            QVERIFY2(shown.isEmpty(), qPrintable(shown.join(u'\n')));
        else // completed and undelivered rows hidden: no row of the orders without date
            QVERIFY(!shown.isEmpty() && !shown.first().startsWith(u'|'));
    }

    // The invoicing summary and the period analysis sum their lines in two steps, the first by the
    // values as stored: one client written "acme", "ACME" and "Acme", one salesperson "BOB" and
    // "Bob", a blank and a missing client and salesperson must still come out as one row each, with
    // the same spelling on both engines; a day whose sales and returns cancel shows a quantity of 0.
    // Written in November, which the other cases leave alone, and removed again.
    void summariesOverSpellingsAndBlanks_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("expected");
        const QStringList november{"from=2024-11-01", "to=2024-11-30"};
        const QStringList periods{"F_MakeDate", "F_TempDate", "F_Sale", "F_amount"};
        QTest::newRow("invoicing")
            << "kpxiaoshoutotaltj" << november
            << QStringList{"F_depot", "F_spec", "F_enter", "F_enterPrice", "F_out", "F_outPrice", "F_end", "F_endPrice"}
            << QStringList{"|张三|2|20|1|10|1|10", "ACME||5|50|2|20|3|30", "ACME|BOB|2|20|1|10|1|10",
                           "辛公司|张三|0|-4|0|0|0|-4"};
        QTest::newRow("invoicing, one client") << "kpxiaoshoutotaltj" << (november + QStringList{"client=cm"})
                                               << QStringList{"F_depot", "F_spec", "F_enter", "F_outPrice"}
                                               << QStringList{"ACME||5|20", "ACME|BOB|2|10"};
        QTest::newRow("days") << "xiaoshoupricefx" << november << periods
                              << QStringList{"2024-11-03|2024-11-03|20|2", "2024-11-04|2024-11-04|30|3",
                                             "2024-11-14|2024-11-14|20|2", "2024-11-15|2024-11-15|10|1",
                                             "2024-11-20|2024-11-20|10|1", "2024-11-25|2024-11-25|-4|0"};
        QTest::newRow("ten days") << "xiaoshoupricefx" << (november + QStringList{"bucket=tenday"}) << periods
                                  << QStringList{"2024-11 上|2024-11-01|50|5", "2024-11 中|2024-11-11|40|4",
                                                 "2024-11 下|2024-11-21|-4|0"};
        QTest::newRow("returns by month") << "xiaoshoupricefx"
                                          << (november + QStringList{"bucket=month", "kind=return"}) << periods
                                          << QStringList{"2024-11|2024-11-01|24|-2"};
    }
    void summariesOverSpellingsAndBlanks()
    {
        QFETCH(QString, report);
        QFETCH(QStringList, settings);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, expected);
        const ReportDef& d = *findReport(report);
        const ReportFilter f = filter(settings);
        for (Database* db : {&TestDb::db(), &m_sqlite->db()}) {
            QVERIFY(db->exec(Sql(
                "insert into depotM(F_Code, F_Flag, F_OperFlag, F_MakeDate, F_date, F_Client, F_Depot, F_EmpName, "
                "F_KPflag, F_KPdate, F_TotalPrice) values "
                "('XSD601', -2, 1, '2024-11-03', '2024-11-03', 'acme', '一部', NULL, 1, '2024-11-05', 20), "
                "('XSD602', -2, 1, '2024-11-04', '2024-11-04', 'ACME', '一部', '', 0, '1900-08-14', 30), "
                "('XSD603', -2, 1, '2024-11-14', '2024-11-14', 'Acme', '一部', 'Bob', 1, '2024-11-16', 10), "
                "('XSD604', -2, 1, '2024-11-15', '2024-11-15', 'ACME', '一部', 'BOB', 0, '1900-08-14', 10), "
                "('XSD605', -2, 1, '2024-11-14', '2024-11-14', '', '一部', '张三', 0, '1900-08-14', 10), "
                "('XSD606', -2, 1, '2024-11-20', '2024-11-20', NULL, '一部', '张三', 1, '2024-11-21', 10), "
                "('XSD607', -2, 1, '2024-11-25', '2024-11-25', '辛公司', '一部', '张三', 0, '1900-08-14', 20), "
                "('XTD601', 2, -1, '2024-11-25', '2024-11-25', '辛公司', '一部', '张三', 0, '1900-08-14', 24)")));
            QVERIFY(db->exec(Sql("insert into depotD(F_Code, F_GoodCode, F_GoodName, F_Amount, F_Price, F_Rate, "
                                 "F_TotalPrice) values ('XSD601', 'G5', '五号货', 2, 10, 1, 20), "
                                 "('XSD602', 'G5', '五号货', 3, 10, 1, 30), ('XSD603', 'G5', '五号货', 1, 10, 1, 10), "
                                 "('XSD604', 'G5', '五号货', 1, 10, 1, 10), ('XSD605', 'G5', '五号货', 1, 10, 1, 10), "
                                 "('XSD606', 'G5', '五号货', 1, 10, 1, 10), ('XSD607', 'G5', '五号货', 2, 10, 1, 20), "
                                 "('XTD601', 'G5', '五号货', 2, 12, 1, 24)")));
        }
        auto cleanup = qScopeGuard([&] {
            for (Database* db : {&TestDb::db(), &m_sqlite->db()}) {
                db->exec(Sql("delete from depotD where F_Code in ('XSD601', 'XSD602', 'XSD603', 'XSD604', 'XSD605', "
                             "'XSD606', 'XSD607', 'XTD601')"));
                db->exec(Sql("delete from depotM where F_Code in ('XSD601', 'XSD602', 'XSD603', 'XSD604', 'XSD605', "
                             "'XSD606', 'XSD607', 'XTD601')"));
            }
        });
        for (Database* db : {&TestDb::db(), &m_sqlite->db()}) {
            ReportRows rows;
            QString error;
            QVERIFY2(runReport(*db, d, f, &rows, &error), qPrintable(error));
            QCOMPARE(project(rows, fields), expected);
        }
    }

private:
    // Reads the report 3 rows at a time, as its window's grid pages it, and compares the rows with
    // its whole statement's. A report computed once on this engine has no pages: nothing to compare.
    static void comparePagesWithWhole(Database& db, const ReportDef& d, const ReportFilter& f)
    {
        const QStringList whole = rowsOf(db, d, f);
        ReportStatement prepared;
        QString error;
        QVERIFY2(prepareReport(db, d, f, &prepared, &error), qPrintable(error));
        GridStatement st;
        st.sql = prepared.sql;
        // The toggle filters the open result, as the window's grid does.
        if (d.toggle && !d.showsEveryRow(f))
            st.filter = Sql(d.toggle->condition);
        st.options = reportReading(d, prepared);
        if (st.options.materialize)
            return;
        ReportRows paged;
        paged.fields = prepared.fields;
        QVariantList after;
        for (int page = 0;; ++page) {
            QVERIFY2(page <= whole.size(), "the pages do not end");
            const GridBlock b = GridPageSource::read(db, st, 3, after, false, paged.rows.size());
            QVERIFY2(b.ok, qPrintable(b.error));
            for (int r = 0; r < b.rows.rowCount(); ++r) {
                QVariantList row;
                for (int c = 0; c < paged.fields.size(); ++c) {
                    // The grid keeps a decimal the server sends as text as money, whatever the
                    // field holds (the grid's model converts it where it is shown).
                    QVariant v = b.rows.value(r, c);
                    if (v.metaType() == QMetaType::fromType<Money>() && paged.fields.at(c).kind != FieldKind::Money)
                        v = v.value<Money>().toDouble();
                    row << normalizeValue(v, paged.fields.at(c).kind);
                }
                paged.rows << row;
            }
            if (b.atEnd)
                break;
            after = b.lastKey;
        }
        QCOMPARE(project(paged, paged.fieldNames()), whole);
    }
};

TARVO_DB_TEST_MAIN(TestReportParity)
#include "tst_reportparity.moc"
