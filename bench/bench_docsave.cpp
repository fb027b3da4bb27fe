// Saving a sales out of 100 lines through the document store, against the bare inserts of the same
// 101 rows (100 lines written as the engine writes them fastest, and one header) in one
// transaction, timed alternately in the same run. Both are removed again after each round (not
// timed), so every round starts from the same tables.
//
//   bench_docsave [--engine sqlite|postgres] [--rounds R] [--lines N]
// PostgreSQL is reached through TARVO_TEST_PG ("host=… port=… user=… password=…").

#include "AppState.h"
#include "BenchSupport.h"
#include "ConnectionSettings.h"
#include "Database.h"
#include "DatabaseSetup.h"
#include "DocumentStore.h"
#include "SalesMonths.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    auto opt = [&](const char* name, const QString& def) {
        const qsizetype i = args.indexOf(QLatin1String(name));
        return i > 0 && i + 1 < args.size() ? args.at(i + 1) : def;
    };
    const bool pg = opt("--engine", QStringLiteral("sqlite")) == QLatin1String("postgres");
    const int rounds = opt("--rounds", QStringLiteral("40")).toInt();
    const int lineCount = opt("--lines", QStringLiteral("100")).toInt();

    QTemporaryDir dir;
    const std::optional<ConnectionSettings> scratch = Bench::scratchSettings(pg, QStringLiteral("tarvo_bench_doc_%1").arg(QCoreApplication::applicationPid()));
    if (!scratch)
        return 2;
    const ConnectionSettings s = *scratch;
    QString err;
    if (!DatabaseSetup::install(s, dir.path(), true, &err)) {
        std::fprintf(stderr, "set-up failed: %s\n", qPrintable(err));
        return 1;
    }
    int rc = 0;
    {
        Database db(s, dir.path(), QStringLiteral("bench"));
        if (!db.open()) {
            std::fprintf(stderr, "connect failed: %s\n", qPrintable(db.lastError()));
            return 1;
        }
        const DocumentKind& kind = documentKind(DocKind::SalesOut);
        DocumentStore store(db, kind);
        DocOperator op;
        op.code = QStringLiteral("000");
        op.name = QStringLiteral("系统管理员");
        op.canNew = op.canEdit = true;

        Document doc;
        doc.header.client = QStringLiteral("北京某某贸易有限公司");
        doc.header.depot = QStringLiteral("销售一部");
        doc.header.empName = QStringLiteral("李四");
        doc.header.mem = QStringLiteral("测试");
        for (int i = 0; i < lineCount; ++i) {
            DocumentLine l;
            l.goodCode = QStringLiteral("G%1").arg(i, 5, 10, QLatin1Char('0'));
            l.goodName = QStringLiteral("货品名称%1").arg(i);
            l.type = QStringLiteral("\\\\五金\\\\螺丝");
            l.spec = QStringLiteral("M%1").arg(i % 12);
            l.unit = QStringLiteral("个");
            l.amount = 1 + i % 7;
            l.price = Money::fromUnits(12345 + i * 17);
            l.rate = i % 5 ? 1.0 : 0.9;
            l.total = LineAmount(l.amount, l.price, l.rate);
            doc.lines.append(l);
        }
        // The goods the lines name (a save refuses lines of unknown goods).
        QList<QVariantList> goods;
        for (const DocumentLine& l : std::as_const(doc.lines))
            goods.append({l.goodCode, l.goodName, l.type, l.spec, l.unit});
        if (!db.insertRows(QStringLiteral("t_goods"),
                           {QStringLiteral("F_Code"), QStringLiteral("F_Name"), QStringLiteral("F_Type"),
                            QStringLiteral("F_Spec"), QStringLiteral("F_Unit")},
                           goods)) {
            std::fprintf(stderr, "goods failed: %s\n", qPrintable(db.lastError()));
            return 1;
        }

        // The baseline: the same rows, bound, with nothing around them.
        const QStringList lineCols = {QStringLiteral("F_Code"), QStringLiteral("F_GoodCode"), QStringLiteral("F_GoodName"),
                                      QStringLiteral("F_Type"), QStringLiteral("F_Spec"), QStringLiteral("F_Unit"),
                                      QStringLiteral("F_Amount"), QStringLiteral("F_Price"), QStringLiteral("F_Rate"),
                                      QStringLiteral("F_TotalPrice"), QStringLiteral("F_Mem"), QStringLiteral("F_JHcode"),
                                      QStringLiteral("F_OldCode")};
        const QString baseCode = QStringLiteral("BASE0001");
        QList<QVariantList> rows;
        Money total;
        for (const DocumentLine& l : std::as_const(doc.lines)) {
            const Money amount = LineAmount(l.amount, l.price, l.rate);
            total += amount;
            rows.append({baseCode, l.goodCode, l.goodName, l.type, l.spec, l.unit, l.amount, l.price.toVariant(), l.rate,
                         amount.toVariant(), QString(), QString(), QString()});
        }
        const Sql header(QStringLiteral("insert into depotM(F_Code,F_Flag,F_OperFlag,F_CheckFlag,F_MakeDate,F_date,F_Maker,"
                                        "F_Auditer,F_Client,F_EmpName,F_OldCode,F_Mem,F_Depot,F_KPflag,F_KPdate,F_KPtype,"
                                        "F_KPcode,F_TotalPrice) values(?,-2,1,0,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                         {baseCode, Today(), Today(), op.name, QString(), doc.header.client, doc.header.empName, QString(),
                          doc.header.mem, doc.header.depot, false, QStringLiteral("1900-08-14"), QString(), QString(),
                          total});
        auto bare = [&] {
            Transaction t(db);
            return t.started() && db.insertRows(QStringLiteral("depotD"), lineCols, rows) && db.exec(header) && t.commit();
        };
        // Emptied for the next round. On PostgreSQL truncated, not deleted: every round writes the
        // same document code again, and the dead rows of forty deleted copies left in the indexes
        // would be read by each look-up of that code (a shop never writes one code forty times).
        auto clear = [&] {
            Transaction t(db);
            return (pg ? db.exec(Sql("truncate depotD, depotM"))
                       : db.exec(Sql("delete from depotD")) && db.exec(Sql("delete from depotM"))) &&
                   t.commit();
        };

        std::vector<double> bareMs, saveMs;
        QElapsedTimer timer;
        for (int r = -3; r < rounds && rc == 0; ++r) { // three rounds to warm up, not counted
            // Every other round the save goes first, so that neither side always follows the clean-up.
            double b = 0, v = 0;
            DocResult saved;
            bool bareOk = true;
            for (int side = 0; side < 2; ++side) {
                timer.start();
                if ((side == 0) == (r % 2 == 0)) {
                    bareOk = bare();
                    b = double(timer.nsecsElapsed()) / 1e6;
                } else {
                    saved = store.save(doc, op);
                    v = double(timer.nsecsElapsed()) / 1e6;
                }
            }
            if (!bareOk) {
                std::fprintf(stderr, "bare inserts failed: %s\n", qPrintable(db.lastError()));
                rc = 1;
                break;
            }
            if (!saved.ok || saved.total != total) {
                std::fprintf(stderr, "save failed: %s %s\n", qPrintable(saved.message), qPrintable(saved.detail));
                rc = 1;
                break;
            }
            if (!clear()) {
                std::fprintf(stderr, "clean-up failed: %s\n", qPrintable(db.lastError()));
                rc = 1;
                break;
            }
            if (r >= 0) {
                bareMs.push_back(b);
                saveMs.push_back(v);
            }
        }
        // What a save pays for the sales totals per month: marking the month of the date it has
        // just written, inside its transaction (the statement alone).
        std::vector<double> markMs;
        if (rc == 0) {
            for (int r = 0; r < rounds; ++r) {
                Transaction t(db);
                timer.start();
                const bool marked = SalesMonths::markMonths(db, {SalesMonths::monthOf(Today())});
                markMs.push_back(double(timer.nsecsElapsed()) / 1e6);
                if (!marked || !t.commit()) {
                    std::fprintf(stderr, "marking failed: %s\n", qPrintable(db.lastError()));
                    rc = 1;
                    break;
                }
            }
        }
        if (rc == 0) {
            const double b = median(bareMs), v = median(saveMs);
            std::printf("engine %s, %d lines, %d rounds (medians)\n", pg ? "postgres" : "sqlite", lineCount, rounds);
            std::printf("bare inserts of %d rows in one transaction: %8.3f ms\n", lineCount + 1, b);
            std::printf("DocumentStore::save of the sales out:        %8.3f ms\n", v);
            std::printf("ratio: %.2f (goal <= 1.5)\n", v / b);
            std::printf("of which marking the month for the sales totals: %.3f ms (%.2f of the bare inserts)\n",
                        median(markMs), median(markMs) / b);
        }
    }
    if (pg)
        Bench::dropPg(s);
    return rc;
}
