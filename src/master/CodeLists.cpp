/*
 * Keeps the flat name lists of t_code, told apart by F_type. CodeListBuffer holds one list: load
 * snapshots it into m_rows and m_loaded, the editing calls change m_rows and collect removed ids
 * in m_deleted, and save compares with the snapshot to write only deletions, inserts and changed
 * names in one transaction. The free functions read, test and add entries directly, without a
 * buffer.
 */
#include "CodeLists.h"

#include "Database.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

// type() drops the first character of the page name, so "tempduty" entries are stored under
// "empduty".
const QList<CodeListKind>& CodeListKinds()
{
    static const QList<CodeListKind> kinds = {
        {QStringLiteral("tempduty"), QStringLiteral(" 员工职务 ")},
        {QStringLiteral("tclttype"), QStringLiteral(" 单位类型 ")},
        {QStringLiteral("tgoodunit"), QStringLiteral(" 计量单位 ")},
        {QStringLiteral("tdepot"), QStringLiteral(" 部门资料 ")},
        {QStringLiteral("tpaymode"), QStringLiteral(" 支付方式 ")},
        {QStringLiteral("tAccount"), QStringLiteral(" 企业帐户 ")},
        {QStringLiteral("tkptype"), QStringLiteral(" 票据类型 ")},
        // Its kind is "abSheet1": the page name less its first character, like every other page.
        {QStringLiteral("TabSheet1"), QStringLiteral("特殊符号")},
    };
    return kinds;
}

bool CodeListBuffer::load(const QString& type)
{
    // The kind is set before the query, so after a failed load cancel() retries the same kind.
    m_type = type;
    m_rows.clear();
    m_loaded.clear();
    m_deleted.clear();
    m_error.clear();
    QSqlQuery q;
    if (!m_db.query(Sql(QStringLiteral("Select F_ID, F_Name From t_code where F_type = ? order by F_ID"), {type}), q)) {
        m_error = m_db.lastError();
        return false;
    }
    while (q.next())
        m_rows.append({q.value(0).toLongLong(), q.value(1).toString()});
    m_loaded = m_rows;
    return true;
}

bool CodeListBuffer::hasChanges() const
{
    // Rows are compared by position, so reordering counts as a change even with the same ids and
    // names.
    if (!m_deleted.isEmpty() || m_rows.size() != m_loaded.size())
        return true;
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).id != m_loaded.at(i).id || m_rows.at(i).name != m_loaded.at(i).name)
            return true;
    return false;
}

int CodeListBuffer::append(const QString& name)
{
    m_rows.append({-1, name});
    return int(m_rows.size()) - 1;
}

void CodeListBuffer::setName(int row, const QString& name)
{
    if (row >= 0 && row < m_rows.size())
        m_rows[row].name = name;
}

void CodeListBuffer::remove(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    // Only a stored row needs a delete statement; an unsaved row just disappears.
    if (m_rows.at(row).id >= 0)
        m_deleted.append(m_rows.at(row).id);
    m_rows.removeAt(row);
}

// Example: loaded ids 3, 4 and 5, and grid rows with ids 3, 5 and -1: id 4 is queued for deletion
// and the -1 row will be inserted; an id already queued is not queued twice.
void CodeListBuffer::setRows(const QList<CodeEntry>& rows)
{
    QList<qint64> kept;
    for (const CodeEntry& r : rows)
        if (r.id >= 0)
            kept << r.id;
    for (const CodeEntry& r : std::as_const(m_rows))
        if (r.id >= 0 && !kept.contains(r.id) && !m_deleted.contains(r.id))
            m_deleted << r.id;
    m_rows = rows;
}

bool CodeListBuffer::save()
{
    m_error.clear();
    // Each failure below returns before commit, leaving m_rows, m_loaded and m_deleted untouched,
    // so a later save repeats the same work.
    Transaction t(m_db);
    auto fail = [this] {
        m_error = m_db.lastError();
        return false;
    };
    if (!t.started())
        return fail();
    for (qint64 id : std::as_const(m_deleted))
        if (!m_db.exec(Sql(QStringLiteral("delete from t_code where F_ID = ?"), {id})))
            return fail();
    QList<CodeEntry> written;
    for (const CodeEntry& r : std::as_const(m_rows)) {
        if (r.id < 0) {
            // A blank new row is skipped and, once committed, gone from the rows; a non-blank name
            // is written untrimmed.
            if (r.name.trimmed().isEmpty())
                continue;
            const qint64 id = m_db.insertReturningId(
                Sql(QStringLiteral("insert into t_code(F_name, F_type) values(?, ?)"), {r.name, m_type}));
            if (id < 0)
                return fail();
            written.append({id, r.name});
            continue;
        }
        const auto old = std::find_if(m_loaded.cbegin(), m_loaded.cend(), [&](const CodeEntry& e) { return e.id == r.id; });
        // A stored row is updated only when its name differs from the snapshot, or when its id is
        // not in the snapshot.
        if (old == m_loaded.cend() || old->name != r.name) {
            if (!m_db.exec(Sql(QStringLiteral("update t_code set F_name = ?, F_type = ? where F_ID = ?"),
                               {r.name, m_type, r.id})))
                return fail();
        }
        written.append(r);
    }
    if (!t.commit())
        return fail();
    // Only after the commit do rows take their new ids: {5,"A"}, {-1,""}, {-1,"B"} with B inserted
    // as id 9 become {5,"A"}, {9,"B"}, which is also the new snapshot.
    m_rows = written;
    m_loaded = written;
    m_deleted.clear();
    return true;
}

QStringList CodeNames(Database& db, const QString& type, bool* ok)
{
    QStringList names;
    QSqlQuery q;
    bool good = db.query(Sql(QStringLiteral("select F_name from t_code where F_type = ? order by F_ID"), {type}), q);
    while (good && q.next()) {
        const QString name = q.value(0).toString(); // untrimmed, as stored
        // Names compare exactly, so "kg" and "kg " both appear; blank names are left out.
        if (!name.trimmed().isEmpty() && !names.contains(name))
            names << name;
    }
    // A fetch error ends q.next() as the last row would, so the query's error is checked
    // afterwards.
    if (good && q.lastError().isValid())
        good = false;
    if (ok)
        *ok = good;
    return good ? names : QStringList();
}

bool CodeExists(Database& db, const QString& type, const QString& name, bool* ok)
{
    bool good = false;
    const QVariant v = db.scalar(Sql(QStringLiteral("select count(*) from t_code where F_name = ? and F_type = ?"),
                                     {name, type}),
                                 &good);
    if (ok)
        *ok = good;
    // False both for a zero count and for a failed query; only ok tells them apart.
    return good && v.toInt() > 0;
}

bool AddCode(Database& db, const QString& type, const QString& name)
{
    return db.exec(Sql(QStringLiteral("insert into t_code(F_name, F_type) values(?, ?)"), {name, type}));
}

// The caption goes in double quotes with the name directly after it, both as given.
QString CodeDeleteQuestion(const QString& caption, const QString& name)
{
    return QStringLiteral("真的要删除 \"") + caption + QStringLiteral("\"") + name + QStringLiteral("吗？");
}
