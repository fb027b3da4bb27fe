/*
 * Shows operators and roles as two flat lists on tabs and runs 新增, 修改 and 删除 against the tab
 * shown. The three QActions carry the work; the buttons, the keyboard shortcuts, the shared
 * context menu and a double-click all reach them, so enabling or disabling an action covers every
 * route. activePage() chooses between the operator and the role path inside each action, and
 * selected() reads the code and name from the current row of that page's list. Editing happens in
 * a modal TFrmLimitGl whose saved signal reloads both lists, and deleting reloads them directly.
 */
#include "uFrmOperGl.h"

#include "ActionIcons.h"
#include "AppState.h"
#include "DataDm.h"
#include "FormKeys.h"
#include "Messages.h"
#include "OperatorAdmin.h"
#include "WidgetMessages.h"
#include "uFrmLimitGl.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Both lists share this setup: flat rows with no tree decoration, one selected row at a time, and
// a custom context menu so the constructor can attach its own popup; the last column stretches to
// the dialog's width.
QTreeWidget* makeList(const QString& name, const QStringList& headers, QWidget* parent)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAlternatingRowColors(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHeaderLabels(headers);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    list->header()->setStretchLastSection(true);
    return list;
}

} // namespace

// The window flags keep a title bar but, with CustomizeWindowHint and no close or system-menu
// hint, no title-bar buttons, so 关闭 is the visible way out.
TFrmOperGl::TFrmOperGl(const WindowContext& context, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_context(context)
{
    setObjectName(QStringLiteral("FrmOperGl"));
    setWindowTitle(QStringLiteral("操作员管理"));

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    lvOperList = makeList(QStringLiteral("lvOperList"),
                          {QStringLiteral("序"), QStringLiteral("编号"), QStringLiteral("用户名称"), QStringLiteral("角色"),
                           QStringLiteral("用户描述")},
                          this);
    lvPartList = makeList(QStringLiteral("lvPartList"),
                          {QStringLiteral("序"), QStringLiteral("编号"), QStringLiteral("角色名称"),
                           QStringLiteral("角色描述")},
                          this);
    PageControl1->addTab(lvOperList, QStringLiteral(" 用户列表 "));
    PageControl1->addTab(lvPartList, QStringLiteral(" 角色列表 "));

    auto* hint = new QLabel(OperText::Hint, this);
    hint->setObjectName(QStringLiteral("Label1"));
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: #1F3A68;"));

    Action1 = new QAction(QStringLiteral("新增"), this);
    Action1->setObjectName(QStringLiteral("Action1"));
    Action1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    Action2 = new QAction(QStringLiteral("修改"), this);
    Action2->setObjectName(QStringLiteral("Action2"));
    Action2->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    Action3 = new QAction(QStringLiteral("删除"), this);
    Action3->setObjectName(QStringLiteral("Action3"));
    Action3->setShortcut(QKeySequence(Qt::Key_Delete));
    // The shortcuts are added to the dialog itself so they work without opening the menu, and
    // WidgetWithChildrenShortcut limits them to times when the focus is inside this dialog.
    for (QAction* a : {Action1, Action2, Action3}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
    }
    connect(Action1, &QAction::triggered, this, &TFrmOperGl::Action1Execute);
    connect(Action2, &QAction::triggered, this, &TFrmOperGl::Action2Execute);
    connect(Action3, &QAction::triggered, this, &TFrmOperGl::Action3Execute);
    // Deleting is the super user's alone: the button, the Delete key and the menu entry.
    const bool super = OperatorAdmin::IsSuperUser(m_context.operCode());
    Action3->setEnabled(super);

    BitBtn1 = new QPushButton(QStringLiteral("新增"), this);
    BitBtn2 = new QPushButton(QStringLiteral("修改"), this);
    BitBtn3 = new QPushButton(QStringLiteral("删除"), this);
    BitBtn4 = new QPushButton(QStringLiteral("关闭"), this);
    int n = 1;
    for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3, BitBtn4}) {
        b->setObjectName(QStringLiteral("BitBtn%1").arg(n++));
        // No button becomes the default, so Enter does not press one; Enter is left to
        // InstallEnterNavigation.
        b->setAutoDefault(false);
    }
    // Hidden for everyone else; it could not delete anyway, since it only triggers Action3.
    BitBtn3->setVisible(super);
    connect(BitBtn1, &QPushButton::clicked, Action1, &QAction::trigger);
    connect(BitBtn2, &QPushButton::clicked, Action2, &QAction::trigger);
    connect(BitBtn3, &QPushButton::clicked, Action3, &QAction::trigger);
    connect(BitBtn4, &QPushButton::clicked, this, &QDialog::reject);

    auto* popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("PopupMenu1"));
    popup->addActions({Action1, Action2, Action3});
    for (QTreeWidget* list : {lvOperList, lvPartList}) {
        connect(list, &QTreeWidget::customContextMenuRequested, this,
                [popup, list](const QPoint& pos) { popup->popup(list->viewport()->mapToGlobal(pos)); });
        // A double-click edits, with the same selection and super-user checks as 修改.
        connect(list, &QTreeWidget::itemDoubleClicked, this, [this] { Action2Execute(); });
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3, BitBtn4})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addSpacing(4);
    layout->addWidget(hint);
    layout->addSpacing(4);
    layout->addLayout(buttons);
    resize(560, 420);
    InstallEnterNavigation(this);
}

// Reloads on every show, so reopening the dialog picks up rows changed elsewhere.
void TFrmOperGl::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    LoadLists();
}

int TFrmOperGl::activePage() const
{
    // Tab index 1 is the role page; index 0, and -1 when no tab is current, map to operators.
    return PageControl1->currentIndex() == 1 ? 2 : 1;
}

QTreeWidget* TFrmOperGl::currentList() const
{
    return activePage() == 1 ? lvOperList : lvPartList;
}

void TFrmOperGl::LoadLists()
{
    // Each row's first-column icon is chosen by that row's disabled flag.
    const QIcon enabled = ListStateIcon(false), disabled = ListStateIcon(true);
    lvOperList->clear();
    int n = 0;
    QString error;
    const QList<OperatorListRow> operators = OperatorAdmin::LoadOperators(m_context.db(), &error);
    m_context.showFailure(error);
    for (const OperatorListRow& r : operators) {
        auto* item = new QTreeWidgetItem(lvOperList, {QString::number(++n), r.code, r.name, r.roleName, r.mem});
        item->setIcon(0, r.disabled ? disabled : enabled);
    }
    lvPartList->clear();
    n = 0;
    // Cleared so that a failure of the operator load is not reported a second time with the roles.
    error.clear();
    const QList<RoleListRow> roles = OperatorAdmin::LoadRoles(m_context.db(), &error);
    m_context.showFailure(error);
    for (const RoleListRow& r : roles) {
        auto* item = new QTreeWidgetItem(lvPartList, {QString::number(++n), r.code, r.name, r.mem});
        item->setIcon(0, r.disabled ? disabled : enabled);
    }
    for (QTreeWidget* list : {lvOperList, lvPartList}) {
        // Fitted to the widest value plus a gap, so that a column's text never touches the next
        // one's (the last column takes the rest).
        for (int c = 0; c < list->columnCount() - 1; ++c) {
            list->resizeColumnToContents(c);
            // Example: a column fitted to 40 pixels ends at 56.
            list->header()->resizeSection(c, list->header()->sectionSize(c) + 16);
        }
        // clear() above leaves no current item, so after each load the first row becomes current
        // and 修改 and 删除 have a target without a click.
        if (list->topLevelItemCount() > 0 && !list->currentItem())
            list->setCurrentItem(list->topLevelItem(0));
    }
}

bool TFrmOperGl::selected(QString* code, QString* name) const
{
    // On both lists column 1 holds the code and column 2 the name; column 0 is only the running
    // number.
    const QTreeWidgetItem* item = currentList()->currentItem();
    if (!item)
        return false;
    *code = item->text(1);
    *name = item->text(2);
    return true;
}

void TFrmOperGl::Action1Execute()
{
    // The editor lives on the stack for the modal run; its saved signal reloads the lists after
    // each write, including the several new rows it can save before closing, so the returned code
    // is not needed here.
    TFrmLimitGl editor(m_context, this);
    connect(&editor, &TFrmLimitGl::saved, this, &TFrmOperGl::LoadLists);
    DispFormPos(&editor, 1);
    if (activePage() == 1)
        editor.EditOperator(QString(), false);
    else
        editor.EditRole(QString(), false);
}

void TFrmOperGl::Action2Execute()
{
    QString code, name;
    if (!selected(&code, &name)) {
        m_context.showMess(OperText::SelectRow, MessError);
        return;
    }
    // The super-user check applies only on the operator page; a role with the same code can still
    // be edited.
    if (activePage() == 1 && OperatorAdmin::IsSuperUser(code)) {
        m_context.showMess(OperText::NoEditSuper, MessWarning);
        return;
    }
    TFrmLimitGl editor(m_context, this);
    connect(&editor, &TFrmLimitGl::saved, this, &TFrmOperGl::LoadLists);
    DispFormPos(&editor, 1);
    if (activePage() == 1)
        editor.EditOperator(code, true);
    else
        editor.EditRole(code, true);
}

void TFrmOperGl::Action3Execute()
{
    // Guards direct calls as well: the public method keeps the super-user rule that the disabled
    // action enforces for the button, the key and the menu.
    if (!Action3->isEnabled())
        return;
    QString code, name;
    // Without a selection nothing happens and no message is shown, unlike 修改.
    if (!selected(&code, &name))
        return;
    AdminResult r;
    if (activePage() == 1) {
        if (OperatorAdmin::IsSuperUser(code)) {
            m_context.showMess(OperText::NoDeleteSuper, MessWarning);
            return;
        }
        // Only an explicit AnswerNo cancels; any other answer goes on to the delete.
        if (m_context.showMess(QStringLiteral("真的要删除当前用户") + name + QStringLiteral("吗？"), MessQuestion) == AnswerNo)
            return;
        r = OperatorAdmin::DeleteOperator(m_context.db(), code);
    } else {
        if (m_context.showMess(QStringLiteral("真的要删除当前角色") + name + QStringLiteral("吗？"), MessQuestion) == AnswerNo)
            return;
        r = OperatorAdmin::DeleteRole(m_context.db(), code);
    }
    // A failure is reported with the kind the admin layer chose; the lists reload whatever the
    // outcome.
    if (!r.ok && !r.message.isEmpty())
        m_context.showMess(r.message, r.kind);
    LoadLists();
}
