#include "SetupRunner.h"

#include "Database.h"
#include "DatabaseSetup.h"

#include <QUuid>

bool RunSetup(const SetupRequest& request, const std::function<void(int, const QString&)>& progress,
              QString* message, DemoSummary* summary)
{
    auto say = [&](int p, const QString& t) { if (progress) progress(p, t); };
    QString error;
    if (request.demoDocuments > 0) {
        // A demo request that cannot be met is refused before the database is touched.
        DemoOptions check;
        check.documents = request.demoDocuments;
        check.seed = request.seed;
        check.endDate = request.demoEndDate;
        if (!checkDemoOptions(check, &error)) {
            if (message) *message = QStringLiteral("生成演示数据失败：") + error;
            return false;
        }
    }
    say(0, QStringLiteral("正在建立数据库 ..."));
    if (!DatabaseSetup::install(request.settings, request.baseDir, request.replace, &error)) {
        if (message) *message = QStringLiteral("建立数据库失败：") + error;
        return false;
    }
    DemoSummary local;
    DemoSummary* s = summary ? summary : &local;
    if (request.demoDocuments > 0) {
        Database db(request.settings, request.baseDir,
                    QStringLiteral("tarvo-demo-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
        if (!db.open()) {
            if (message) *message = QStringLiteral("连接新数据库失败：") + db.lastError();
            return false;
        }
        DemoOptions o;
        o.documents = request.demoDocuments;
        o.seed = request.seed;
        o.endDate = request.demoEndDate;
        o.progress = [&](int p, const QString& t) { say(5 + p * 95 / 100, t); };
        if (!generateDemoData(db, o, s, &error)) {
            if (message) *message = QStringLiteral("生成演示数据失败：") + error;
            return false;
        }
    }
    say(100, QStringLiteral("完成"));
    if (message) {
        *message = QStringLiteral("数据库“%1”已建立（%2）。").arg(request.settings.database, request.settings.describe());
        if (request.demoDocuments > 0)
            *message += QStringLiteral("\n演示数据：客户 %1，货品 %2，员工 %3，订单 %4，出货单 %5，退货单 %6，收款单 %7，预付款 %8，明细 %9 行。")
                            .arg(s->clients).arg(s->goods).arg(s->employees).arg(s->orders).arg(s->salesOut)
                            .arg(s->returns).arg(s->receipts).arg(s->prepayments).arg(s->lines);
    }
    return true;
}
