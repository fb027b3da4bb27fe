#include "DemoData.h"

#include "Clock.h"
#include "Database.h"
#include "DemoDataBuilder.h"
#include "DerivedTables.h"
#include "Dialect.h"
#include "Schema.h"

#include <QSqlError>

using namespace DemoGen;

QDate demoLastDay(const DemoOptions& options)
{
    return options.endDate.isValid() ? options.endDate : Today();
}

bool checkDemoOptions(const DemoOptions& options, QString* error)
{
    Plan plan;
    return makePlan(options, &plan, error);
}

bool generateDemoData(Database& db, const DemoOptions& options, DemoSummary* summary, QString* error)
{
    Plan plan;
    if (!makePlan(options, &plan, error))
        return false;
    Transaction t(db);
    if (!t.started()) {
        if (error) *error = db.db().lastError().text();
        return false;
    }
    // The indexes of the tables filled here are built once after the load rather than kept up to date
    // row by row: on PostgreSQL, whose text keys are citext, that is several times faster.
    const QStringList filled = {QStringLiteral("t_client"), QStringLiteral("t_goods"), QStringLiteral("t_employee"),
                                QStringLiteral("t_begDept"), QStringLiteral("ddDepotM"), QStringLiteral("ddDepotD"),
                                QStringLiteral("depotM"), QStringLiteral("depotD"), QStringLiteral("cashPayM"),
                                QStringLiteral("cashPayD")};
    std::vector<IndexDef> rebuilt;
    for (const IndexDef& i : schemaIndexes())
        if (filled.contains(QLatin1String(i.table), Qt::CaseInsensitive)) {
            if (!db.exec(Sql(QStringLiteral("DROP INDEX IF EXISTS ") + QLatin1String(i.name)))) {
                if (error) *error = db.lastError();
                return false;
            }
            rebuilt.push_back(i);
        }
    // Nor are the months of the sales totals marked line by line: they are made once at the end.
    if (!stopDerivedMarks(db, error))
        return false;
    DemoSummary s;
    DemoBuilder builder(db, options, plan);
    if (!builder.run(&s, error))
        return false;
    if (options.progress)
        options.progress(94, QStringLiteral("正在建立索引 ..."));
    for (const IndexDef& i : rebuilt)
        if (!db.exec(Sql(createIndexSql(i)))) {
            if (error) *error = db.lastError();
            return false;
        }
    // The tables computed from the lines (the sales totals per month) follow the lines written.
    if (!restartDerivedMarks(db, error))
        return false;

    if (options.progress)
        options.progress(97, QStringLiteral("正在更新统计信息 ..."));
    // Rows were written with their ids: move every identity counter past them.
    static const char* const withIds[] = {"t_client", "t_goods", "t_employee", "t_begDept", "PartList", "PartLimit",
                                          "ddDepotM", "ddDepotD", "depotM", "depotD", "cashPayM", "cashPayD"};
    for (const char* table : withIds) {
        const QString reset = db.dialect().resetIdentitySql(QLatin1String(table));
        if (!reset.isEmpty() && !db.exec(Sql(reset))) {
            if (error) *error = db.lastError();
            return false;
        }
    }
    if (!db.exec(Sql(QStringLiteral("ANALYZE")))) {
        if (error) *error = db.lastError();
        return false;
    }
    if (!t.commit()) {
        if (error) *error = db.db().lastError().text();
        return false;
    }
    if (options.progress)
        options.progress(100, QStringLiteral("演示数据已生成。"));
    if (summary) *summary = s;
    return true;
}

