// Saving a sales out of 100 lines through the document store, against the bare inserts of the same
// 101 rows (100 lines written as the engine writes them fastest, and one header) in one
// transaction, timed alternately in the same run. The bare inserts go into copies of the two tables
// without the database's own marking of the sales months (its triggers), so whatever the marking
// costs is counted against the save; the same inserts into the tables themselves show that cost
// alone. Everything is removed again after each side (not timed), so every one starts from the
// same tables.
//
//   bench_docsave [--engine sqlite|postgres] [--rounds R] [--lines N]
// PostgreSQL is reached through TARVO_TEST_PG ("host=… port=… user=… password=…").

#include "AppState.h"
#include "BenchSupport.h"
#include "ConnectionSettings.h"
#include "Database.h"
#include "DatabaseSetup.h"
#include "Dialect.h"
#include "DocumentStore.h"
#include "Schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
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
        // And its client (a save refuses a client that is not in the client list).
        if (!db.insertRows(QStringLiteral("t_client"), {QStringLiteral("F_Code"), QStringLiteral("F_Name")},
                           {{QStringLiteral("K1"), doc.header.client}})) {
            std::fprintf(stderr, "client failed: %s\n", qPrintable(db.lastError()));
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
        auto header = [&](const QString& table) {
            return Sql(QStringLiteral("insert into %1(F_Code,F_Flag,F_OperFlag,F_CheckFlag,F_MakeDate,F_date,F_Maker,"
                                      "F_Auditer,F_Client,F_EmpName,F_OldCode,F_Mem,F_Depot,F_KPflag,F_KPdate,F_KPtype,"
                                      "F_KPcode,F_TotalPrice) values(?,-2,1,0,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
                           .arg(table),
                       {baseCode, Today(), Today(), op.name, QString(), doc.header.client, doc.header.empName, QString(),
                        doc.header.mem, doc.header.depot, false, QStringLiteral("1900-08-14"), QString(), QString(),
                        total});
        };
        // The bare inserts go into copies of the two tables with every index the tables have and none
        // of the database's triggers, so whatever the marking of the months costs is counted against
        // the save; the same inserts into the tables themselves show that cost alone.
        const QStringList tables{QStringLiteral("depotM"), QStringLiteral("depotD")};
        for (const QString& t : tables) {
            TableDef copy = *findTable(t);
            const QByteArray name = "bare_" + t.toLatin1();
            copy.name = name.constData();
            QStringList ddl{createTableSql(copy, db.dialect())};
            for (IndexDef i : schemaIndexes()) {
                if (t.compare(QLatin1String(i.table), Qt::CaseInsensitive) != 0)
                    continue;
                const QByteArray index = "bare_" + QByteArray(i.name);
                i.name = index.constData();
                i.table = name.constData();
                ddl << createIndexSql(i);
            }
            for (const EngineObject& o : db.dialect().engineObjects())
                if (o.kind == EngineObject::Kind::Index &&
                    o.sql.contains(QStringLiteral(" ON ") + t + QLatin1Char(' '), Qt::CaseInsensitive))
                    ddl << QString(o.sql)
                               .replace(QRegularExpression(QStringLiteral(" EXISTS (\\w+) ON ") + t + QLatin1Char(' '),
                                                           QRegularExpression::CaseInsensitiveOption),
                                        QStringLiteral(" EXISTS bare_\\1 ON bare_") + t + QLatin1Char(' '));
            for (const QString& statement : ddl)
                if (!db.exec(Sql(statement))) {
                    std::fprintf(stderr, "copy of %s failed: %s\n", qPrintable(t), qPrintable(db.lastError()));
                    return 1;
                }
        }
        auto bare = [&](const QString& prefix) {
            Transaction t(db);
            return t.started() && db.insertRows(prefix + QStringLiteral("depotD"), lineCols, rows) &&
                   db.exec(header(prefix + QStringLiteral("depotM"))) && t.commit();
        };
        // Emptied for the next round. On PostgreSQL truncated, not deleted: every round writes the
        // same document code again, and the dead rows of forty deleted copies left in the indexes
        // would be read by each look-up of that code (a shop never writes one code forty times).
        auto clear = [&] {
            Transaction t(db);
            bool ok = t.started();
            if (pg)
                ok = ok && db.exec(Sql("truncate depotD, depotM, bare_depotD, bare_depotM, salesMonthDirty"));
            for (const char* table : {"depotD", "depotM", "bare_depotD", "bare_depotM", "salesMonthDirty"})
                ok = ok && (pg || db.exec(Sql(QStringLiteral("delete from ") + QLatin1String(table))));
            return ok && t.commit();
        };

        // Each round times the three sides in a rotating order, so that none always follows the
        // same one.
        enum Side { Bare, BareMarked, Save };
        std::vector<double> ms[3];
        QElapsedTimer timer;
        for (int r = -3; r < rounds && rc == 0; ++r) { // three rounds to warm up, not counted
            double took[3] = {0, 0, 0};
            for (int k = 0; k < 3 && rc == 0; ++k) {
                const Side side = Side((k + r + 3) % 3);
                bool ok = true;
                DocResult saved;
                timer.start();
                if (side == Save)
                    saved = store.save(doc, op);
                else
                    ok = bare(side == Bare ? QStringLiteral("bare_") : QString());
                took[side] = double(timer.nsecsElapsed()) / 1e6;
                if (!ok) {
                    std::fprintf(stderr, "bare inserts failed: %s\n", qPrintable(db.lastError()));
                    rc = 1;
                } else if (side == Save && (!saved.ok || saved.total != total)) {
                    std::fprintf(stderr, "save failed: %s %s\n", qPrintable(saved.message), qPrintable(saved.detail));
                    rc = 1;
                } else if (!clear()) {
                    std::fprintf(stderr, "clean-up failed: %s\n", qPrintable(db.lastError()));
                    rc = 1;
                }
            }
            if (r >= 0 && rc == 0)
                for (int side = 0; side < 3; ++side)
                    ms[side].push_back(took[side]);
        }
        if (rc == 0) {
            const double b = median(ms[Bare]), m = median(ms[BareMarked]), v = median(ms[Save]);
            std::printf("engine %s, %d lines, %d rounds (medians)\n", pg ? "postgres" : "sqlite", lineCount, rounds);
            std::printf("bare inserts of %d rows in one transaction: %8.3f ms\n", lineCount + 1, b);
            std::printf("DocumentStore::save of the sales out:        %8.3f ms\n", v);
            std::printf("ratio: %.2f (goal <= 1.5)\n", v / b);
            std::printf("the same bare inserts with the database marking the months: %.3f ms (%.2f of the bare inserts)\n",
                        m, m / b);
        }
    }
    if (pg)
        Bench::dropPg(s);
    return rc;
}
