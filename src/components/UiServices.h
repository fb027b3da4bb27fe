#pragma once

#include "CategoryTree.h"
#include "Sql.h"

class QComboBox;
class WindowContext;
class QTreeWidget;
class QTreeWidgetItem;

// Widget sides of the data module's services, on the data module of a window's context.

// The combo's items become the non-blank values of the query's first column (untrimmed). The text
// typed into an editable combo stays.
void FillCombo(const WindowContext& context, const Sql& sql, QComboBox* combo);

// The combo's items become the names of a code list (t_code kind `type`, see CodeNames); a failed
// read is reported. The text typed into an editable combo stays.
void FillCodeCombo(const WindowContext& context, QComboBox* combo, const QString& type);

// Fills a tree with the categories of one kind under a root with the given caption; every item
// carries its tNodeData (see NodeDataOf). Top-level categories are expanded.
void LoadTree(const WindowContext& context, QTreeWidget* tree, const QString& rootCaption, const QString& kind);
// Builds the tree from nodes already loaded.
void FillTree(QTreeWidget* tree, const CategoryNodes& nodes);
tNodeData NodeDataOf(const QTreeWidgetItem* item);
// The path of an item: mode 1 its own, mode 2 its parent's ("\\" for the root).
QString NodePath(const QTreeWidgetItem* item, int mode);
