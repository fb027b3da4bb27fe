#include "CategoryTreeStore.h"

#include "DataTexts.h"
#include "Database.h"
#include "Sql.h"

namespace {
const QString kRootPath = QStringLiteral("\\\\");

// Characters as the engines count them in LENGTH and SUBSTR (not UTF-16 units).
int charCount(const QString& s)
{
    return int(s.toUcs4().size());
}

CategoryResult refused(const QString& message)
{
    CategoryResult r;
    r.message = message;
    r.messageKind = 0; // a notice
    return r;
}

CategoryResult dbFailed()
{
    CategoryResult r;
    r.message = CategoryText::DbFailed;
    r.messageKind = 3;
    return r;
}

// "path itself or below it" for one column, as a WHERE piece.
Sql pathOrBelow(const QString& column, const QString& path)
{
    return Sql(QStringLiteral("(") + column + QStringLiteral(" = ? or ") + column + QStringLiteral(" like ?") +
                   Sql::LikeEscape + QStringLiteral(")"),
               {path, Sql::likeLiteral(path + QLatin1Char('\\')) + QLatin1Char('%')});
}

// Rewrites the leading old path of every path equal to it or below it.
Sql rewritePaths(const QString& table, const QString& column, const QString& oldPath, const QString& newPath)
{
    Sql q(QStringLiteral("update ") + table + QStringLiteral(" set ") + column + QStringLiteral(" = ? || substr(") +
              column + QStringLiteral(", ?) where "),
          {newPath, charCount(oldPath) + 1});
    q.add(pathOrBelow(column, oldPath));
    return q;
}
} // namespace

namespace CategoryText {
QString DuplicateName(const QString& name)
{
    return QStringLiteral("此类别下已有名为“") + name + QStringLiteral("”的类别！");
}
QString DeleteQuestion(const QString& code, const QString& name)
{
    return QStringLiteral("真的要删除当前节点 “") + code + name + QStringLiteral("” 吗？");
}
} // namespace CategoryText

QString ChildPath(const QString& parentPath, const QString& name)
{
    QString p = parentPath.trimmed() == kRootPath ? kRootPath + name : parentPath + QLatin1Char('\\') + name;
    p.replace(QStringLiteral("\\\\\\"), kRootPath);
    return p;
}

QString ParentPath(const QString& path)
{
    const qsizetype at = path.lastIndexOf(QLatin1Char('\\'));
    return at <= 1 ? kRootPath : path.left(at);
}

Sql CategoryCondition(const QString& column, const QString& path)
{
    if (path.isEmpty() || path == kRootPath)
        return Sql();
    Sql q(QStringLiteral(" and "));
    q.add(pathOrBelow(column, path));
    return q;
}

QString CategoryTreeStore::checkName(const QString& name)
{
    if (name.trimmed().isEmpty())
        return CategoryText::BlankName;
    // A backslash would read as a level of the path: the category would look like a subcategory
    // of another, and selecting or renaming by path would reach the wrong goods.
    if (name.contains(QLatin1Char('\\')))
        return CategoryText::NoBackslash;
    return QString();
}

bool CategoryTreeStore::pathTaken(const QString& path, const QString& exceptCode, bool* ok)
{
    const QVariant v = m_db.scalar(
        Sql(QStringLiteral("select count(*) from t_treecode where F_flag = ? and F_likecode = ? and F_code <> ?"),
            {m_kind, path, exceptCode}),
        ok);
    return v.toInt() > 0;
}

CategoryResult CategoryTreeStore::insert(const QString& codeArg, int mode, const QString& path, const QString& name)
{
    if (const QString why = checkName(name); !why.isEmpty())
        return refused(why);
    Database& db = m_db;
    // The name check, the next code and the insert in one transaction. Two workstations may still
    // compute the same code at once (PostgreSQL reads what is committed); the unique index on
    // (kind, code) refuses the second insert, which then takes the next code. Every refusal means
    // another insert succeeded, so the loop ends; the bound only guards against a fault.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        Transaction t(db);
        if (!t.started())
            return dbFailed();
        bool ok = false;
        if (pathTaken(path, QString(), &ok))
            return refused(CategoryText::DuplicateName(name));
        if (!ok)
            return dbFailed();
        QString error;
        const QString code = NextTreeCode(m_db, codeArg, m_kind, mode, &error);
        if (!error.isEmpty())
            return dbFailed();
        if (code.isEmpty())
            return refused(CategoryText::LevelFull);
        if (!db.exec(Sql(QStringLiteral("insert into t_treecode(F_code,F_name,F_likecode,F_flag) values(?,?,?,?)"),
                         {code, name, path, m_kind}))) {
            if (db.lastErrorIsUniqueViolation())
                continue; // rolled back; the next attempt sees the code taken
            return dbFailed();
        }
        if (!t.commit())
            return dbFailed();
        CategoryResult r;
        r.ok = true;
        r.code = code;
        r.name = name;
        r.path = path;
        return r;
    }
    return dbFailed();
}

CategoryResult CategoryTreeStore::addSibling(const tNodeData& node, const QString& name)
{
    if (node.codeLength == 0)
        return refused(CategoryText::NoRootSibling);
    return insert(node.code, 1, ChildPath(ParentPath(node.path), name), name);
}

CategoryResult CategoryTreeStore::addChild(const tNodeData& node, const QString& name)
{
    const bool root = node.codeLength == 0;
    return insert(root ? QString() : node.code, 2, ChildPath(root ? kRootPath : node.path, name), name);
}

CategoryResult CategoryTreeStore::rename(const tNodeData& node, const QString& newName)
{
    if (node.codeLength == 0)
        return refused(QString()); // the root has no name of its own: nothing happens
    if (const QString why = checkName(newName); !why.isEmpty())
        return refused(why);
    const QString oldPath = node.path;
    const QString newPath = ChildPath(ParentPath(oldPath), newName);
    CategoryResult r;
    r.ok = true;
    r.code = node.code;
    if (oldPath.trimmed().toLower() == newPath.trimmed().toLower())
        return r; // a change of letter case only
    Database& db = m_db;
    Transaction t(db);
    if (!t.started())
        return dbFailed();
    bool ok = false;
    if (pathTaken(newPath, node.code, &ok))
        return refused(CategoryText::DuplicateName(newName));
    if (!ok)
        return dbFailed();
    if (!db.exec(Sql(QStringLiteral("update t_treecode set F_name = ? where F_code = ? and F_flag = ?"),
                     {newName, node.code, m_kind})))
        return dbFailed();
    // The node and its descendants: by code (the subtree) and by path (only what lies under the
    // old path is rewritten).
    Sql tree = rewritePaths(QStringLiteral("t_treecode"), QStringLiteral("F_likecode"), oldPath, newPath);
    tree.add(QStringLiteral(" and F_flag = ? and F_code like ?") + Sql::LikeEscape,
             {m_kind, Sql::likeLiteral(node.code) + QLatin1Char('%')});
    if (!db.exec(tree))
        return dbFailed();
    // Goods and sales lines follow; order lines keep the path they were written with.
    if (!db.exec(rewritePaths(QStringLiteral("t_goods"), QStringLiteral("F_Type"), oldPath, newPath)) ||
        !db.exec(rewritePaths(QStringLiteral("depotD"), QStringLiteral("F_Type"), oldPath, newPath)))
        return dbFailed();
    if (!t.commit())
        return dbFailed();
    r.name = newName;
    r.path = newPath;
    return r;
}

CategoryResult CategoryTreeStore::remove(const tNodeData& node)
{
    if (node.codeLength == 0)
        return refused(CategoryText::NoRootDelete);
    if (!m_db.exec(Sql(QStringLiteral("delete from t_treecode where F_code like ?") + Sql::LikeEscape +
                                QStringLiteral(" and F_flag = ?"),
                            {Sql::likeLiteral(node.code) + QLatin1Char('%'), m_kind})))
        return dbFailed();
    CategoryResult r;
    r.ok = true;
    r.code = node.code;
    return r;
}

QString NextTreeCode(Database& db, const QString& code, const QString& kind, int mode, QString* error)
{
    const QString base = mode == 1 ? code.left(qMax<qsizetype>(0, code.size() - 3)) : code;
    bool ok = false;
    const QVariant top = db.scalar(Sql(QStringLiteral("select Max(F_code) from t_treecode where F_code like ? and "
                                                      "f_flag = ? and LENGTH(F_code) <= ?"),
                                       {base + QLatin1Char('%'), kind, int(base.size() + 3)}),
                                   &ok);
    if (!ok) {
        *error = DataFailure(db, DataDmText::OperFailed);
        return QString();
    }
    QString cand = top.isNull() ? QString() : top.toString();
    if (mode == 1) {
        if (cand.size() != code.size())
            cand = cand.left(code.size());
    } else if (cand.size() == code.size()) {
        cand += QStringLiteral("000");
    }
    QString head, tail;
    if (cand.size() >= 3) {
        head = cand.left(cand.size() - 3);
        tail = cand.right(3);
    }
    if (tail.isEmpty())
        return head + QStringLiteral("001");
    QString next;
    if (!IncrementCounter(tail, &next))
        return QString(); // all 999 codes of this level are taken
    return head + next;
}
