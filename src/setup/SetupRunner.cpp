#include "SetupRunner.h"

#include "Database.h"
#include "DatabaseSetup.h"

#include <QUuid>

#include <optional>

bool RunSetup(const SetupRequest& request, const std::function<void(int, const QString&)>& progress,
              QString* message, DemoSummary* summary, ConnectionSettings* connection)
{
    auto say = [&](int p, const QString& t) { if (progress) progress(p, t); };
    auto cancelled = [&] { return request.cancelled && request.cancelled(); };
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
    ConnectionSettings program = request.settings;
    QString role;
    if (request.programRole && request.settings.engine == Engine::Postgres) {
        bool superuser = false;
        if (!DatabaseSetup::isSuperuser(request.settings, &superuser, &error)) {
            if (message) *message = QStringLiteral("建立数据库失败：") + error;
            return false;
        }
        if (superuser) {
            program.password = DatabaseSetup::newRolePassword();
            if (!DatabaseSetup::ensureProgramRole(request.settings, &role, program.password, &error)) {
                if (message) *message = QStringLiteral("建立数据库的登录角色失败：") + error;
                return false;
            }
            program.user = role;
        }
    }
    DatabaseSetup::Build build;
    if (!DatabaseSetup::beginBuild(request.settings, request.baseDir, request.replace, &build, &error, role)) {
        if (message) *message = QStringLiteral("建立数据库失败：") + error;
        return false;
    }
    auto abandon = [&](const QString& text) {
        DatabaseSetup::abandonBuild(build);
        if (message) *message = cancelled() ? QStringLiteral("已取消安装，未建立数据库。") : text;
        return false;
    };
    DemoSummary local;
    DemoSummary* s = summary ? summary : &local;
    // The work on the database, on a connection closed before anything is removed: removed under an
    // open connection, the rollback at its close could leave a journal of the file behind.
    // A failure gives its text (empty when cancelled).
    auto fail = [](const QString& text) { return std::optional<QString>(text); };
    const std::optional<QString> failure = [&]() -> std::optional<QString> {
        // SQLite: one connection to the file under its temporary name for schema and demo data.
        // PostgreSQL: the schema with its initial rows and version commit together; the demo data
        // follow in a transaction of their own, so a run killed during them leaves a complete
        // database without demo data.
        Database db(build.work, request.baseDir,
                    QStringLiteral("tarvo-setup-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
        if (!db.open(Database::OpenMode::Setup))
            return fail(QStringLiteral("建立数据库失败：") + db.lastError());
        // Everything is made as the program's role, so that it owns what it will use.
        if (!role.isEmpty() && !db.exec(Sql(QStringLiteral("SET ROLE \"%1\"").arg(role)))) // a name of [a-z0-9_]
            return fail(QStringLiteral("建立数据库失败：") + db.lastError());
        if (cancelled())
            return fail(QString());
        if (!DatabaseSetup::createSchema(db, &error))
            return fail(QStringLiteral("建立数据库失败：") + error);
        if (request.demoDocuments > 0) {
            if (cancelled())
                return fail(QString());
            DemoOptions o;
            o.documents = request.demoDocuments;
            o.seed = request.seed;
            o.endDate = request.demoEndDate;
            o.progress = [&](int p, const QString& t) { say(5 + p * 95 / 100, t); };
            o.cancelled = request.cancelled;
            if (!generateDemoData(db, o, s, &error))
                return fail(QStringLiteral("生成演示数据失败：") + error);
        }
        return std::nullopt;
    }();
    if (failure)
        return abandon(*failure);
    if (cancelled())
        return abandon(QString());
    if (!DatabaseSetup::finishBuild(build, request.replace, &error))
        return abandon(QStringLiteral("建立数据库失败：") + error);
    say(100, QStringLiteral("完成"));
    if (connection)
        *connection = program;
    if (message) {
        *message = QStringLiteral("数据库“%1”已建立（%2）。").arg(request.settings.database, request.settings.describe());
        if (!role.isEmpty())
            *message += QStringLiteral("\n程序的登录角色：%1（数据库的所有者，非超级用户）。").arg(role);
        if (request.demoDocuments > 0)
            *message += QStringLiteral("\n演示数据：客户 %1，货品 %2，员工 %3，订单 %4，出货单 %5，退货单 %6，收款单 %7，预付款 %8，明细 %9 行。")
                            .arg(s->clients).arg(s->goods).arg(s->employees).arg(s->orders).arg(s->salesOut)
                            .arg(s->returns).arg(s->receipts).arg(s->prepayments).arg(s->lines);
    }
    return true;
}
