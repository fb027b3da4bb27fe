#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The record every node of a category tree carries.
struct tNodeData
{
    int codeLength = 0; // 0 for the root
    QString code;       // t_treecode.F_code, "000" for the root
    QString name;       // the root caption for the root
    QString path;       // t_treecode.F_likecode, "\\" for the root
};

// A category tree as a flat list: node 0 is the root, every other node names its parent.
struct CategoryNode
{
    tNodeData data;
    int parent = -1;
    int level = 0;        // 0 root, 1 top-level category, …
    QList<int> children;  // in code order
};

using CategoryNodes = QList<CategoryNode>;

struct CategoryRow
{
    QString code;
    QString name;
    QString path;
};

// Builds the tree from rows in code order (codes of three digits per level). A row whose code is
// shorter than the previous one is hung beside the nearest earlier node of its own code length.
CategoryNodes BuildCategoryTree(const QString& rootCaption, const QList<CategoryRow>& rowsInCodeOrder);

// The path of a node ("\\A\B\C"): mode 1 the node's own, mode 2 its parent's. The root, and mode 2
// of a top-level node, give the root path "\\".
QString NodePath(const CategoryNodes& nodes, int index, int mode);

// Code arithmetic shared with document numbering: "1" is put in front of the counter, the number
// increased by one and the "1" dropped again ("004" → "005"). False when the counter is at its
// highest value ("999"), which would wrap to "000".
bool IncrementCounter(const QString& counter, QString* next);
