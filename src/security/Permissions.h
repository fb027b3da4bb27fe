#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class Database;

// Which main-window commands an operator sees. Each of the 34 permission codes shows one action;
// a top menu is shown when any of its governed actions is. Actions without a code (系统当前配置,
// the two clearing commands, the invoicing statistics) and the entries without an action are always
// there, as far as their top menu is shown.

struct PermissionAction
{
    QString code;   // "101"
    QString action; // "Action101"
};
// The 34 codes in order.
const QList<PermissionAction>& PermissionActions();

struct TopMenuRule
{
    QString menu;        // "mi100"
    QString caption;     // "系统管理"
    QStringList actions; // the governed actions that keep it visible
    QStringList free;    // the actions without a code in it, there whenever the menu is
};
// The five business top menus in menu-bar order.
const QList<TopMenuRule>& TopMenuRules();

// The outcome of a login for the main window.
struct LimitSet
{
    QSet<QString> actions; // the governed actions to show; the other governed ones are hidden
    QSet<QString> menus;   // the top menus to show; the other business menus are hidden

    bool showsAction(const QString& action) const { return actions.contains(action); }
    bool showsMenu(const QString& menu) const { return menus.contains(menu); }
};

// The super user ("000") sees everything, whatever its role.
inline const QString SuperUserCode = QStringLiteral("000");

// Whether the operator of these limits reaches an action: a governed one when it is shown, one
// without a code when its top menu is shown.
bool ActionAvailable(const LimitSet& limits, const QString& action);

// From the codes a role holds.
LimitSet ComputeLimits(const QSet<QString>& codesHeld, bool superUser);
// The permission codes of a role (PartLimit rows). A database failure gives no codes and sets
// *error to the text the operator reads.
QSet<QString> RoleCodes(Database& db, const QString& partCode, QString* error);
// For an operator: superUser when the trimmed operator code is "000", else the role's codes.
LimitSet LimitsForOperator(Database& db, const QString& operCode, const QString& partCode, QString* error);
