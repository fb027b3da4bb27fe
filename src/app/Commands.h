#pragma once

#include "ShowChildForm.h"
#include "WidgetMessages.h"
#include "uFrmMain.h"

#include <QList>
#include <QString>
#include <functional>

// The main window's whole command dispatch as data: one row per action, in the order of the
// action list. The menu tree (MainMenuTree) and the desktop window refer to actions by name.
//
// To put a new window behind a command, replace the row's handler, for example
//   {"Action203", "基本资料", "货品资料管理", "203", OpenHow::Child, OpenGoodsList},
// or, for a single-instance MDI child,             ... OpenHow::Child, &OpenChild<TFrmGoodGl>},
// or, for a modal dialog made with a context,      ... OpenHow::Modal, &OpenModal<TFrmDataBack>},
// and include the window's header in Commands.cpp. A report is named by its action alone:
//   report("Action401", "报表中心", "401"),
// its caption and its window come from its definition in the report catalogue.

enum class OpenHow {
    Child,     // an MDI child, one instance, through ShowChildForm
    Modal,     // created, placed with DispFormPos mode 1, shown modally, destroyed
    Statement, // runs a statement, no window
    Nothing,   // no handler and no menu entry (the action exists for its permission code only)
};

using CommandHandler = std::function<void()>;

struct CommandDef
{
    QString action;   // objectName of the QAction ("Action101")
    QString category; // "系统管理", "基本资料", "业务管理", "报表中心", "销售分析"
    QString caption;
    QString code;     // permission code; empty when no code governs the action
    OpenHow how;
    CommandHandler handler; // null: the action does nothing
};

const QList<CommandDef>& CommandTable();
const CommandDef* FindCommand(const QString& action);

// A top-level menu or a submenu of the main menu. Items name actions of the command table
// ("Action101"), separators ("-"), submenus ("nImport", defined in the same list) or entries without
// an action that the main window implements itself ("N43" 重新登录 ...).
struct MenuDef
{
    QString name;
    QString caption;
    QList<QString> items;
};
// Every menu of the main menu: the top menus and the submenu "nImport".
const QList<MenuDef>& MainMenuTree();
// The menu bar from left to right: top menus by name, and "N41" (导航图), an entry of its own.
const QList<QString>& MainMenuBar();

// The handler of commands whose window does not exist yet: a notice, nothing else.
void NotOpenYet();
inline const QString NotOpenYetText = QStringLiteral("尚未开放");

// A modal command: the window made with the shell's context, owned by the main window, placed,
// shown modally, destroyed.
template <class T>
void OpenModal()
{
    T dlg(ChildForms::context(), FrmMain);
    DispFormPos(&dlg, 1);
    dlg.exec();
}
