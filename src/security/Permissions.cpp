/*
 * Maps each permission code to one main-window action and groups the actions under the five top
 * menus by the code's first digit. It then turns the codes a role holds into the actions and menus
 * to show. Both tables are function-local statics built once on first use, and TopMenuRules is
 * built from PermissionActions. LimitsForOperator reads a role's codes through RoleCodes, which is
 * skipped for the super user, and hands them to ComputeLimits. ActionAvailable is then asked about
 * each action.
 */
#include "Permissions.h"

#include "DataTexts.h"
#include "Database.h"
#include "Sql.h"

#include <QSqlQuery>

const QList<PermissionAction>& PermissionActions()
{
    static const QList<PermissionAction> list = [] {
        QList<PermissionAction> l;
        // Each code names its action by prefix, so "205" becomes "Action205".
        const char* codes[] = {"101", "102", "103", "104", "105", "106", "107", "108", "109",
                               "201", "202", "203", "204", "205",
                               "301", "302", "303", "304", "305", "306", "307", "308",
                               "401", "402", "403", "404", "405", "406", "407", "408", "409", "410",
                               "501", "502"};
        for (const char* c : codes)
            l.append({QString::fromLatin1(c), QStringLiteral("Action") + QLatin1String(c)});
        return l;
    }();
    return list;
}

const QList<TopMenuRule>& TopMenuRules()
{
    static const QList<TopMenuRule> rules = [] {
        QList<TopMenuRule> r;
        const struct { const char* menu; const char* caption; char first; QStringList free; } menus[] = {
            {"mi100", "系统管理", '1', {QStringLiteral("Action110"), QStringLiteral("Action111"), QStringLiteral("Action112")}},
            {"mi200", "基本资料", '2', {}},
            {"mi300", "业务管理", '3', {}},
            {"mi400", "报表中心", '4', {QStringLiteral("Action411"), QStringLiteral("Action412")}},
            {"mi500", "销售分析", '5', {}},
        };
        for (const auto& m : menus) {
            TopMenuRule rule{QString::fromLatin1(m.menu), QString::fromUtf8(m.caption), {}, m.free};
            // A menu governs every action whose code starts with its digit, so '3' collects
            // Action301 to Action308.
            for (const PermissionAction& p : PermissionActions())
                if (p.code.at(0) == QLatin1Char(m.first))
                    rule.actions << p.action;
            r.append(rule);
        }
        return r;
    }();
    return rules;
}

LimitSet ComputeLimits(const QSet<QString>& codesHeld, bool superUser)
{
    LimitSet s;
    for (const PermissionAction& p : PermissionActions())
        if (superUser || codesHeld.contains(p.code))
            s.actions.insert(p.action);
    // A menu is shown as soon as one of its governed actions is; break skips the rest of its
    // actions.
    for (const TopMenuRule& m : TopMenuRules())
        for (const QString& a : m.actions)
            if (s.actions.contains(a)) {
                s.menus.insert(m.menu);
                break;
            }
    return s;
}

bool ActionAvailable(const LimitSet& limits, const QString& action)
{
    if (limits.showsAction(action))
        return true;
    // An action that is neither governed nor listed as free in any menu is refused.
    for (const TopMenuRule& m : TopMenuRules())
        if (m.free.contains(action))
            return limits.showsMenu(m.menu);
    return false;
}

QSet<QString> RoleCodes(Database& db, const QString& partCode, QString* error)
{
    QSet<QString> codes;
    QSqlQuery q;
    // On failure *error is overwritten and an empty set is returned, which ComputeLimits turns
    // into no actions and no menus.
    if (!db.query(Sql(QStringLiteral("Select F_LmtCode from PartLimit Where F_PartCode = ?"), {partCode}), q)) {
        *error = DataFailure(db, DataDmText::OpenFailed);
        return codes;
    }
    while (q.next())
        codes.insert(q.value(0).toString());
    return codes;
}

LimitSet LimitsForOperator(Database& db, const QString& operCode, const QString& partCode, QString* error)
{
    // The code is trimmed, so " 000" counts as the super user too, and partCode is then not read.
    if (operCode.trimmed() == SuperUserCode)
        return ComputeLimits({}, true);
    return ComputeLimits(RoleCodes(db, partCode, error), false);
}
