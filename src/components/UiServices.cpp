/*
 * Fills combo boxes and tree widgets from the data module of a window's context, and reads tree
 * items back. FillTree turns a flat node list, where each node names its parent by index, into
 * items that carry their node data under kNodeRole. NodeDataOf and NodePath read those items back.
 */
#include "UiServices.h"

#include "CodeLists.h"
#include "DataDm.h"
#include "Messages.h"
#include "WindowContext.h"

#include <QComboBox>
#include <QTreeWidget>

namespace {
// Holds codeLength, code, name and path as a four-value list in that order; NodeDataOf relies on
// both the order and the count.
constexpr int kNodeRole = Qt::UserRole + 1;
constexpr int kLevelRole = Qt::UserRole + 2;
} // namespace

void FillCombo(const WindowContext& context, const Sql& sql, QComboBox* combo)
{
    // Saved before clear(), which would otherwise wipe the typed text.
    const QString typed = combo->isEditable() ? combo->currentText() : QString();
    const QStringList items = context.data().FillCombo(sql);
    combo->clear();
    combo->addItems(items);
    if (combo->isEditable())
        combo->setEditText(typed);
}

void FillCodeCombo(const WindowContext& context, QComboBox* combo, const QString& type)
{
    const QString typed = combo->isEditable() ? combo->currentText() : QString();
    bool ok = false;
    // Without a database the list stays empty and ok stays false, so the failure box is shown too.
    const QStringList items = context.hasDatabase() ? CodeNames(context.db(), type, &ok) : QStringList();
    if (!ok)
        context.messages().showMess(DataDmText::OperFailed, MessError);
    combo->clear();
    combo->addItems(items);
    if (combo->isEditable())
        combo->setEditText(typed);
}

void FillTree(QTreeWidget* tree, const CategoryNodes& nodes)
{
    tree->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(nodes.size());
    for (int i = 0; i < nodes.size(); ++i) {
        const CategoryNode& n = nodes.at(i);
        // A node's parent is an index into items already made, so a parent must come before its
        // children; a negative parent makes a top-level item.
        QTreeWidgetItem* item = n.parent < 0 ? new QTreeWidgetItem(tree) : new QTreeWidgetItem(items.at(n.parent));
        item->setText(0, n.data.name);
        item->setData(0, kNodeRole, QVariantList{n.data.codeLength, n.data.code, n.data.name, n.data.path});
        item->setData(0, kLevelRole, n.level);
        items.append(item);
    }
    // Runs after every item exists; levels 0 and 1 are expanded.
    for (int i = 0; i < nodes.size(); ++i)
        if (nodes.at(i).level <= 1)
            items.at(i)->setExpanded(true);
}

void LoadTree(const WindowContext& context, QTreeWidget* tree, const QString& rootCaption, const QString& kind)
{
    FillTree(tree, context.data().LoadTree(rootCaption, kind));
}

tNodeData NodeDataOf(const QTreeWidgetItem* item)
{
    tNodeData d;
    if (!item)
        return d;
    const QVariantList v = item->data(0, kNodeRole).toList();
    // An item without exactly four stored values gives a default tNodeData.
    if (v.size() == 4) {
        d.codeLength = v.at(0).toInt();
        d.code = v.at(1).toString();
        d.name = v.at(2).toString();
        d.path = v.at(3).toString();
    }
    return d;
}

QString NodePath(const QTreeWidgetItem* item, int mode)
{
    // Mode 2 starts from the parent, so a top-level item's parent path is the root's "\\\\".
    const QTreeWidgetItem* cur = item && mode == 2 ? item->parent() : item;
    if (!cur || !cur->parent())
        return QStringLiteral("\\\\");
    QString path;
    // For root > A > B in mode 1, the loop builds "\A\B" and the return gives "\\A\B"; the root's
    // own caption never appears.
    while (cur && cur->parent()) { // stop below the root
        path.prepend(QLatin1Char('\\') + cur->text(0));
        cur = cur->parent();
    }
    return QLatin1Char('\\') + path;
}
