// Every report of the catalogue over one fixture on SQLite and on PostgreSQL, in one run: the same
// rows in the same order. The fixture holds names and codes that differ only in letter case
// ("Acme" / "ACME", "G5" / "g5"), '%', '_', '\' and ''' in names, documents without a handler, and
// documents on the first and the last day of the ranges asked for.

#include "ReportFixture.h"
#include "ReportPresentation.h"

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
        }
    }

    void cleanupTestCase() { m_sqlite.reset(); }

    void sameRows_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QStringList>("settings");
        // Ranges whose first and last days hold documents of both fixtures.
        const QList<QStringList> periods{{},
                                         {"from=2024-01-10", "to=2024-02-20"},
                                         {"from=2024-04-02", "to=2024-04-20"},
                                         {"from=2024-09-01", "to=2024-10-03"}};
        // Texts that must match themselves (and letter case that must not matter), where a report
        // has the filter.
        const QList<QPair<FilterId, QString>> texts{
            {FilterId::Client, "client=乙's"},      {FilterId::Client, "client=acme"},
            {FilterId::GoodsName, "goods-name=%"}, {FilterId::GoodsCode, "goods-code=g5"},
            {FilterId::OldCode, "oldcode=%_a\\"},  {FilterId::Category, "category=\\\\礼"}};
        for (const ReportDef& d : reportCatalogue()) {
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
};

TARVO_DB_TEST_MAIN(TestReportParity)
#include "tst_reportparity.moc"
