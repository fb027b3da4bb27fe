/*
 * Runs the goods category tree dialog, used both to manage categories and to pick one. SetMode
 * stores the mode and loads the tree. In modes 2 and 4, which are picking modes, double-click,
 * Enter and OK accept the dialog; in the other modes a double-click on a leaf renames it. Add,
 * add-child, rename and delete are tree context-menu actions, mirrored by side buttons. Each asks
 * for a name or confirmation, calls CategoryTreeStore, and on success reloads the tree or drops
 * the node. SelectPath shows the OK/Cancel panel and runs the dialog modally to return the chosen
 * path.
 */
#include "uFrmTreeCodeMan.h"

#include "CategoryTreeStore.h"
#include "DataDm.h"
#include "Messages.h"
#include "UiServices.h"
#include "WidgetMessages.h"
#include "uDLGenterCaption.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {
// Counts ancestors, so the root is 0 and its children are 1. A null item also gives 0.
int levelOf(const QTreeWidgetItem* item)
{
    int level = 0;
    for (const QTreeWidgetItem* p = item ? item->parent() : nullptr; p; p = p->parent())
        ++level;
    return level;
}
} // namespace

TFrmTreeCodeMan::TFrmTreeCodeMan(const WindowContext& context, QWidget* parent) : QDialog(parent), m_context(context)
{
    setObjectName(QStringLiteral("FrmTreeCodeMan"));
    setWindowTitle(QStringLiteral("商品类型资料"));
    resize(420, 520);

    tvTree = new QTreeWidget(this);
    tvTree->setObjectName(QStringLiteral("tvTree"));
    tvTree->setHeaderHidden(true);
    tvTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvTree->setDragDropMode(QAbstractItemView::NoDragDrop);
    tvTree->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The filter lets Enter on the tree accept the dialog in picking modes.
    tvTree->installEventFilter(this);

    // Each action is added to the tree, so through ActionsContextMenu it appears in the tree's
    // right-click menu, and its trigger runs the given member.
    auto makeAction = [this](const char* name, const QString& text, void (TFrmTreeCodeMan::*slot)()) {
        auto* a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
        tvTree->addAction(a);
        return a;
    };
    acAdd = makeAction("acAdd", QStringLiteral("添加同类(&A)"), &TFrmTreeCodeMan::acAddExecute);
    acAddChild = makeAction("acAddChild", QStringLiteral("添加子类(&C)"), &TFrmTreeCodeMan::acAddChildExecute);
    acEdit = makeAction("acEdit", QStringLiteral("修    改"), &TFrmTreeCodeMan::acEditExecute);
    acDelete = makeAction("acDelete", QStringLiteral("删除(包含子类)"), &TFrmTreeCodeMan::acDeleteExecute);
    // Keys everywhere in the window: Ctrl+S renames, Del deletes (Esc closes with Cancel).
    acEdit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    acDelete->setShortcut(QKeySequence(Qt::Key_Delete));
    // Adding rename and delete to the dialog as well, with window context, keeps their shortcuts
    // working when focus is outside the tree.
    for (QAction* a : {acEdit, acDelete}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }

    auto makeButton = [this](const char* name, QAction* action) {
        auto* b = new QPushButton(action->text(), this);
        b->setObjectName(QLatin1String(name));
        // No button can become the default, so Enter never presses one. In picking modes the
        // tree's event filter handles Enter instead.
        b->setAutoDefault(false);
        // Buttons only trigger their actions, so a button and its menu item run the same code.
        connect(b, &QPushButton::clicked, action, &QAction::trigger);
        return b;
    };
    btnAdd = makeButton("btnAdd", acAdd);
    btnAddChild = makeButton("btnAddChild", acAddChild);
    Button1 = makeButton("Button1", acEdit);
    btnDelete = makeButton("btnDelete", acDelete);

    Panel4 = new QWidget(this);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("确定"), Panel4);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setAutoDefault(false);
    BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("取消"), Panel4);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setAutoDefault(false);
    auto* okRow = new QHBoxLayout(Panel4);
    okRow->setContentsMargins(0, 0, 0, 0);
    okRow->addStretch(1);
    okRow->addWidget(BitBtn1);
    okRow->addWidget(BitBtn2);
    // Hidden here; only SelectPath shows it.
    Panel4->hide();
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmTreeCodeMan::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(tvTree, &QTreeWidget::itemDoubleClicked, this, &TFrmTreeCodeMan::tvTreeDblClick);

    auto* side = new QVBoxLayout;
    for (QPushButton* b : {btnAdd, btnAddChild, Button1, btnDelete})
        side->addWidget(b);
    side->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(tvTree, 1);
    top->addLayout(side);
    auto* box = new QVBoxLayout(this);
    box->addLayout(top, 1);
    box->addWidget(Panel4);
}

void TFrmTreeCodeMan::SetMode(int mode)
{
    // Out-of-range modes return before anything changes, which leaves the tree unloaded if it was
    // never loaded. Every valid mode sets the same title and kind.
    if (mode < 1 || mode > 4)
        return;
    m_mode = mode;
    setWindowTitle(QStringLiteral("商品类型资料"));
    m_kind = CategoryText::Kind;
    reload(QString());
}

void TFrmTreeCodeMan::reload(const QString& code)
{
    LoadTree(m_context, tvTree, CategoryText::RootCaption, m_kind);
    if (QTreeWidgetItem* root = tvTree->topLevelItem(0))
        root->setExpanded(true);
    // Icons depend on level and child count, so they are set again after each load.
    decorate();
    // An empty code, or one that is not found, makes the root current.
    if (code.isEmpty() || !selectCode(code))
        tvTree->setCurrentItem(tvTree->topLevelItem(0));
}

void TFrmTreeCodeMan::decorate()
{
    // Images: the root; a top-level category with children; any other node (open when selected).
    QStyle* s = style();
    const QIcon root = s->standardIcon(QStyle::SP_ComputerIcon);
    const QIcon branch = s->standardIcon(QStyle::SP_DirOpenIcon);
    QIcon leaf = s->standardIcon(QStyle::SP_DirClosedIcon);
    // Gives the leaf icon an open-folder image for its Selected mode, so a selected node draws
    // open.
    leaf.addPixmap(s->standardIcon(QStyle::SP_DirOpenIcon).pixmap(16), QIcon::Selected);
    for (QTreeWidgetItemIterator it(tvTree); *it; ++it) {
        QTreeWidgetItem* item = *it;
        const int level = levelOf(item);
        // For example, a level-1 node with children gets the branch icon, while a childless
        // level-1 node and any deeper node get the leaf icon.
        item->setIcon(0, level == 0 ? root : (level == 1 && item->childCount() > 0 ? branch : leaf));
    }
}

bool TFrmTreeCodeMan::selectCode(const QString& code)
{
    for (QTreeWidgetItemIterator it(tvTree); *it; ++it) {
        // The first match in tree order wins. The root is skipped even if its code matches.
        if (NodeDataOf(*it).code == code && levelOf(*it) > 0) {
            for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent())
                p->setExpanded(true);
            tvTree->setCurrentItem(*it);
            tvTree->scrollToItem(*it);
            return true;
        }
    }
    return false;
}

QString TFrmTreeCodeMan::SelectPath(const QString& path)
{
    Panel4->show();
    for (QTreeWidgetItemIterator it(tvTree); *it; ++it) {
        // Matches by path rather than code and expands the node itself as well. With no match, the
        // current item stays as it was, which is the root after SetMode's reload.
        if (levelOf(*it) > 0 && NodeDataOf(*it).path == path) {
            for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent())
                p->setExpanded(true);
            (*it)->setExpanded(true);
            tvTree->setCurrentItem(*it);
            break;
        }
    }
    DispFormPos(this, 1);
    tvTree->setFocus();
    if (exec() != QDialog::Accepted)
        return path;
    // On accept, returns the current node's path. OK refuses the root but Enter does not, so the
    // root's path can come back from here.
    return NodeDataOf(tvTree->currentItem()).path;
}

// The preset text is placed in the edit before InputName runs. Callers treat a blank result as
// giving up.
QString TFrmTreeCodeMan::askName(const QString& caption, const QString& preset)
{
    TDLGenterCaption dlg(m_context, this);
    dlg.edtCurValue->setText(preset);
    return dlg.InputName(caption);
}

void TFrmTreeCodeMan::acAddExecute()
{
    QTreeWidgetItem* item = tvTree->currentItem();
    if (!item)
        return;
    const tNodeData node = NodeDataOf(item);
    // The root cannot have siblings.
    if (levelOf(item) == 0) {
        m_context.showMess(CategoryText::NoRootSibling, MessInfo);
        return;
    }
    const QString name =
        askName(QStringLiteral("添加 ") + node.code + QLatin1Char(' ') + node.name + QStringLiteral(" 同类"), QString());
    if (name.trimmed().isEmpty())
        return;
    CategoryTreeStore store(m_context.db(), m_kind);
    const CategoryResult r = store.addSibling(node, name);
    if (!r.ok) {
        m_context.showMess(r.message, r.messageKind);
        return;
    }
    // Reloads the tree and selects the code the store gave the new category.
    reload(r.code);
}

void TFrmTreeCodeMan::acAddChildExecute()
{
    QTreeWidgetItem* item = tvTree->currentItem();
    if (!item)
        return;
    // Unlike adding a sibling, adding a child is allowed on the root, which makes a new top-level
    // category.
    const tNodeData node = NodeDataOf(item);
    const QString name =
        askName(QStringLiteral("添加 ") + node.code + QLatin1Char(' ') + node.name + QStringLiteral(" 子类"), QString());
    if (name.trimmed().isEmpty())
        return;
    CategoryTreeStore store(m_context.db(), m_kind);
    const CategoryResult r = store.addChild(node, name);
    if (!r.ok) {
        m_context.showMess(r.message, r.messageKind);
        return;
    }
    reload(r.code);
}

void TFrmTreeCodeMan::acEditExecute()
{
    QTreeWidgetItem* item = tvTree->currentItem();
    // A rename on the root is ignored without a message.
    if (!item || levelOf(item) == 0)
        return;
    const tNodeData node = NodeDataOf(item);
    const QString name = askName(
        QStringLiteral("修改类别 ") + node.code + QLatin1Char(' ') + node.name + QStringLiteral(" 子类"), node.name);
    if (name.trimmed().isEmpty())
        return;
    CategoryTreeStore store(m_context.db(), m_kind);
    const CategoryResult r = store.rename(node, name);
    if (!r.ok) {
        // A failed result with an empty message returns silently.
        if (!r.message.isEmpty())
            m_context.showMess(r.message, r.messageKind);
        return;
    }
    // An empty path in the result skips the reload and leaves the tree as shown.
    if (!r.path.isEmpty())
        reload(node.code); // the descendants' paths changed as well
}

void TFrmTreeCodeMan::acDeleteExecute()
{
    QTreeWidgetItem* item = tvTree->currentItem();
    if (!item)
        return;
    const tNodeData node = NodeDataOf(item);
    if (levelOf(item) == 0) {
        m_context.showMess(CategoryText::NoRootDelete, MessInfo);
        return;
    }
    const QString question =
        item->childCount() > 0 ? CategoryText::HasChildren : CategoryText::DeleteQuestion(node.code, node.name);
    if (m_context.showMess(question, MessQuestion) == AnswerNo)
        return;
    CategoryTreeStore store(m_context.db(), m_kind);
    const CategoryResult r = store.remove(node);
    if (!r.ok) {
        m_context.showMess(r.message, r.messageKind);
        return;
    }
    // Only the removed node's item is deleted locally, taking its child items with it, rather than
    // reloading. The parent becomes current, and decorate runs again so a parent left with no
    // children gets the leaf icon.
    QTreeWidgetItem* parent = item->parent();
    delete item;
    tvTree->setCurrentItem(parent);
    decorate();
}

void TFrmTreeCodeMan::BitBtn1Click()
{
    QTreeWidgetItem* item = tvTree->currentItem();
    // OK with no node or with the root selected is refused with a message, and the dialog stays
    // open.
    if (!item || levelOf(item) == 0) {
        m_context.showMess(CategoryText::NoRootPick, MessInfo);
        return;
    }
    accept();
}

void TFrmTreeCodeMan::tvTreeDblClick(QTreeWidgetItem* item)
{
    if (!item)
        return;
    // In picking modes, any node except the root accepts. Otherwise only a childless non-root node
    // is renamed, and other double-clicks keep the tree's usual behaviour.
    if (picking()) {
        if (levelOf(item) > 0)
            accept();
    } else if (item->childCount() == 0 && levelOf(item) > 0) {
        acEditExecute();
    }
}

bool TFrmTreeCodeMan::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses on the tree are examined. Everything else, and Enter outside picking modes,
    // passes on to QDialog.
    if (watched == tvTree && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // In a picking mode Enter takes whatever node is selected, the root ("\\") included.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && picking()) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
