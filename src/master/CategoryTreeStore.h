#pragma once

#include "CategoryTree.h"
#include "Sql.h"

#include <QString>

class Database;

// The goods category tree in t_treecode: adding, renaming and deleting nodes. New codes come from
// NextTreeCode. Paths are
// "\\A\B\C" (see CategoryTree.h); goods and sales lines store a category by its path.
namespace CategoryText {
inline const QString RootCaption = QStringLiteral("商品类型");
inline const QString Kind = QStringLiteral("goodtype");
inline const QString NoRootSibling = QStringLiteral("不能增加根节点的同类节点，该节点只能增加子节点！");
inline const QString DbFailed = QStringLiteral("数据连接失败，请与作者联系... ");
inline const QString BlankName = QStringLiteral("部门名称不能为空！");
inline const QString NoRootPick = QStringLiteral("不能选择根节点！");
inline const QString HasChildren = QStringLiteral("此节点包含有子节点，真的要删除所有的子节点吗？");
// Our own rules for what the tree cannot hold.
inline const QString NoBackslash = QStringLiteral("类别名称中不能包含反斜杠“\\”！");
inline const QString LevelFull = QStringLiteral("此类别下已有999个类别，不能再增加！");
inline const QString NoRootDelete = QStringLiteral("不能删除根节点！");
QString DuplicateName(const QString& name);
QString DeleteQuestion(const QString& code, const QString& name);
} // namespace CategoryText

// The outcome of a tree command: ok, or the message the operator reads (kind 0 for a refusal,
// kind 3 for a database failure).
struct CategoryResult
{
    bool ok = false;
    QString message;
    int messageKind = 0;
    QString code; // the new node's code
    QString name; // its name as stored
    QString path; // its path
};

// The path a node with this name gets under a parent with the given path ("\\" for the root).
QString ChildPath(const QString& parentPath, const QString& name);
// The parent path of a path: "\\A\B" gives "\\A", "\\A" gives "\\".
QString ParentPath(const QString& path);

// The goods (or lines) of a category and all its subcategories: the path itself or any path below
// it. A sibling whose name merely begins with the same text is not included.
Sql CategoryCondition(const QString& column, const QString& path);

// The next free code for a new node of the tree `kind`: mode 1 a sibling of `code`, else a child of
// it (three digits a level, from 001). Empty when all 999 codes of that level are taken, or when the
// read failed (then *error is the text the operator reads).
QString NextTreeCode(Database& db, const QString& code, const QString& kind, int mode, QString* error);

class CategoryTreeStore
{
public:
    explicit CategoryTreeStore(Database& db, const QString& kind = CategoryText::Kind) : m_db(db), m_kind(kind) {}

    // A new sibling of the node (code, path). Refused for the root.
    CategoryResult addSibling(const tNodeData& node, const QString& name);
    // A new child of the node; the root (code length 0) gives a top-level category.
    CategoryResult addChild(const tNodeData& node, const QString& name);
    // Renames the node and rewrites, in one transaction, the path of the node and its descendants,
    // of the goods and of the sales lines filed under them. Order lines keep their paths. A change
    // of letter case only writes nothing (ok with an empty path).
    CategoryResult rename(const tNodeData& node, const QString& newName);
    // Deletes the node with its subtree. Refused for the root.
    CategoryResult remove(const tNodeData& node);

    // The message refusing a name, or empty when it may be used.
    static QString checkName(const QString& name);

private:
    CategoryResult insert(const QString& codeArg, int mode, const QString& path, const QString& name);
    bool pathTaken(const QString& path, const QString& exceptCode, bool* ok);

    Database& m_db;
    QString m_kind;
};
