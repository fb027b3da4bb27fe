/*
 * Turns category rows in code order into a flat, parent-indexed tree, builds a node's path by
 * walking parent indices up to level 1, and increments fixed-width code counters.
 */
#include "CategoryTree.h"

CategoryNodes BuildCategoryTree(const QString& rootCaption, const QList<CategoryRow>& rows)
{
    CategoryNodes nodes;
    CategoryNode root;
    root.data = {0, QStringLiteral("000"), rootCaption, QStringLiteral("\\\\")};
    nodes.append(root);
    int last = 0;
    int prevLen = 0;
    for (const CategoryRow& r : rows) {
        const int n = int(r.code.size());
        int parent;
        // A longer code than the previous row becomes its child; the same length becomes its
        // sibling.
        if (n > prevLen) {
            parent = last;
        } else if (n == prevLen) {
            parent = nodes.at(last).parent;
        } else {
            // A shorter code climbs from the last node to the nearest one of its own length and
            // shares that node's parent. For example, after 001, 001001 and 001001001, the row 002
            // finds 001 and goes under the root.
            int cur = last;
            while (cur > 0 && nodes.at(cur).data.codeLength != n)
                cur = nodes.at(cur).parent;
            // No node of that length above: hang it under the root rather than lose it.
            parent = cur > 0 ? nodes.at(cur).parent : 0;
        }
        // Only the root has parent -1; this catches a row as short as the root's entry, such as a
        // first row with an empty code.
        if (parent < 0)
            parent = 0;
        CategoryNode node;
        node.data = {n, r.code, r.name, r.path};
        node.parent = parent;
        node.level = nodes.at(parent).level + 1;
        nodes.append(node);
        const int idx = int(nodes.size()) - 1;
        nodes[parent].children.append(idx);
        last = idx;
        prevLen = n;
    }
    return nodes;
}

QString NodePath(const CategoryNodes& nodes, int index, int mode)
{
    if (index < 0 || index >= nodes.size())
        return QStringLiteral("\\\\");
    // For B under A under the root, mode 1 gives \\A\B and mode 2 gives \\A; any mode but 2 acts
    // as mode 1.
    int cur = mode == 2 ? nodes.at(index).parent : index;
    if (cur <= 0)
        return QStringLiteral("\\\\");
    QString path = QLatin1Char('\\') + nodes.at(cur).data.name;
    while (nodes.at(cur).level > 1) {
        cur = nodes.at(cur).parent;
        path.prepend(QLatin1Char('\\') + nodes.at(cur).data.name);
    }
    return QLatin1Char('\\') + path;
}

bool IncrementCounter(const QString& counter, QString* next)
{
    bool ok = false;
    // Text that is not a number fails here; an empty counter becomes 2 and is rejected below, and
    // next is left untouched.
    const qint64 v = (QLatin1Char('1') + counter).toLongLong(&ok);
    if (!ok)
        return false;
    const QString s = QString::number(v + 1);
    // "1999" + 1 = "2000": the counter would wrap to zeros.
    if (s.size() != counter.size() + 1 || s.at(0) != QLatin1Char('1'))
        return false;
    *next = s.mid(1);
    return true;
}
