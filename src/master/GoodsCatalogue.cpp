/*
 * Loads, saves, finds and re-files goods records and their opening stock per department. save
 * checks the code and the depot, then hands the goods columns, a code uniqueness rule and two
 * closures to SaveMasterRecord. The closures replace the t_begDept rows and refresh the goods
 * fields held in the sales line tables. Lookups by name initials and bar code are built as Sql
 * values, so GoodsByInitialsQuery can be used apart from byInitials. Each failing database call
 * leaves the database's last error in m_error for the caller.
 */
#include "GoodsCatalogue.h"

#include "Database.h"
#include "Dialect.h"
#include "MasterSave.h"
#include "NameInitials.h"
#include "PinyinInitials.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace GoodsText {
QString DeleteQuestion(const QString& name)
{
    return QStringLiteral("真的要删除商品") + name + QStringLiteral("吗？");
}
} // namespace GoodsText

// Reads columns by name from the record; any non-zero F_Flag counts as set, and F_EnterPrice goes
// through Money::fromVariant rather than a plain double.
GoodsRecord GoodsRecord::fromRecord(const QSqlRecord& r)
{
    GoodsRecord g;
    g.id = r.value(QStringLiteral("F_ID")).toLongLong();
    g.code = r.value(QStringLiteral("F_Code")).toString();
    g.name = r.value(QStringLiteral("F_Name")).toString();
    g.type = r.value(QStringLiteral("F_Type")).toString();
    g.specs = r.value(QStringLiteral("F_Spec")).toString();
    g.unit = r.value(QStringLiteral("F_Unit")).toString();
    g.barCode = r.value(QStringLiteral("F_BarCode")).toString();
    g.enterPrice = Money::fromVariant(r.value(QStringLiteral("F_EnterPrice")));
    g.depot = r.value(QStringLiteral("F_Depot")).toString();
    g.begAmount = r.value(QStringLiteral("F_begAmount")).toDouble();
    g.mem = r.value(QStringLiteral("F_Mem")).toString();
    g.flag = r.value(QStringLiteral("F_Flag")).toInt() != 0;
    return g;
}

// Built once on first call and returned by reference. Codes match from their start, names and
// specs anywhere in the text, and names also by their initials column.
const MasterListDef& GoodsListDef()
{
    static const MasterListDef def = {
        QStringLiteral("t_goods"),
        QStringLiteral("F_Flag"),
        {
            {QStringLiteral("编  号"), QStringLiteral("F_Code"), SearchMatch::Prefix, {}, {}},
            {QStringLiteral("名  称"), QStringLiteral("F_Name"), SearchMatch::Contains, {}, {}, NameInitials::Column},
            {QStringLiteral("规  格"), QStringLiteral("F_Spec"), SearchMatch::Contains, {}, {}},
        },
        &RemoveThroughStore<GoodsCatalogue>,
    };
    return def;
}

GoodsRecord GoodsCatalogue::load(qint64 id, bool* ok)
{
    return LoadMasterRecord<GoodsRecord>(m_db, QStringLiteral("t_goods"), id, ok, &m_error);
}

// Stored rows come first in F_ID order. Then every t_code depot without a stock row for this code
// is added with zero amount and money, so the editor lists each department. If the second query
// fails, the rows already read are still returned with *ok false.
QList<OpeningStockRow> GoodsCatalogue::openingStock(const QString& code, bool* ok)
{
    QList<OpeningStockRow> rows;
    QSqlQuery q;
    bool good = m_db.query(Sql(QStringLiteral("select F_Depot, F_Amount, F_Price, F_totalPrice from t_begDept "
                                              "where F_GoodCode = ? order by F_ID"),
                               {code}),
                           q);
    while (good && q.next())
        rows.append({q.value(0).toString(), q.value(1).toDouble(), Money::fromVariant(q.value(2)),
                     Money::fromVariant(q.value(3))});
    QStringList shown;
    for (const OpeningStockRow& r : std::as_const(rows))
        shown << r.depot.toLower();
    // NOT EXISTS rather than NOT IN: a stock row without a department must not hide every other one.
    good = good && m_db.query(Sql(QStringLiteral("select F_name from t_code c where F_type = 'depot' and not exists "
                                                 "(select 1 from t_begDept b where b.F_GoodCode = ? and "
                                                 "b.F_Depot = c.F_name) order by F_ID"),
                                  {code}),
                              q);
    while (good && q.next()) {
        const QString depot = q.value(0).toString();
        // SQL matches depot names exactly, so this second check compares them without regard to
        // case. Example: a stored row for "Main" hides a t_code entry "main". Blank names and
        // names repeated in t_code are also skipped.
        if (depot.trimmed().isEmpty() || shown.contains(depot.toLower()))
            continue;
        shown << depot.toLower();
        rows.append({depot, 0, Money(), Money()});
    }
    if (ok)
        *ok = good;
    if (!good)
        m_error = m_db.lastError();
    return rows;
}

// Kept rows are those with a non-zero amount; a row with no price takes the goods' entry price
// before recompute. Example: amount 3, price 0 and enterPrice 2.50 give a row priced 2.50. The
// code is checked before the depot, so a record lacking both gets focus on the code.
GoodsSaveResult GoodsCatalogue::save(GoodsRecord rec, bool editing, const QString& loadedCode,
                                     QList<OpeningStockRow> rows)
{
    GoodsSaveResult r;
    const QString code = rec.code.trimmed();
    if (code.isEmpty()) {
        r.message = GoodsText::EmptyCode;
        r.focus = GoodsField::Code;
        return r;
    }
    // Sum of the kept amounts, negatives included; it is stored as F_begAmount.
    double opening = 0;
    for (OpeningStockRow& row : rows) {
        if (row.amount == 0)
            continue;
        if (row.price.isZero())
            row.price = rec.enterPrice;
        row.recompute();
        opening += row.amount;
        r.rows.append(row);
    }
    if (rec.depot.trimmed().isEmpty()) {
        r.message = GoodsText::EmptyDepot;
        r.focus = GoodsField::Depot;
        return r;
    }
    const QString name = rec.name.trimmed(), type = rec.type.trimmed(), specs = rec.specs.trimmed(),
                  unit = rec.unit.trimmed();
    const QString initials = PinyinInitials::of(name);
    const QString oldCode = loadedCode.trimmed();
    // The goods' opening stock becomes exactly the rows kept: its earlier rows (under the loaded
    // code, and any left under the new code by a goods deleted before) are replaced.
    auto writeOpeningStock = [&] {
        // When the code changes from A to B while editing, one statement clears the rows under B
        // and under A before the kept rows are written under B.
        Sql clear(QStringLiteral("delete from t_begDept where F_GoodCode = ?"), {code});
        if (editing && !oldCode.isEmpty())
            clear.add(QStringLiteral(" or F_GoodCode = ?"), oldCode);
        if (!m_db.exec(clear))
            return false;
        if (r.rows.isEmpty())
            return true;
        Sql ins(QStringLiteral("insert into t_begDept(F_GoodCode, F_Depot, F_Amount, F_Price, F_totalPrice) values "));
        for (int i = 0; i < r.rows.size(); ++i) {
            const OpeningStockRow& row = r.rows.at(i);
            // One multi-row insert: only the first tuple has no leading comma. Two rows give
            // "(?,?,?,?,?),(?,?,?,?,?)" with ten bound values.
            ins.add(QLatin1String(i ? ",(?,?,?,?,?)" : "(?,?,?,?,?)"), {code, row.depot, row.amount, row.price, row.total});
        }
        return m_db.exec(ins);
    };
    // The sales lines written with the goods show it as it is now.
    auto renameInLines = [&](qint64) {
        // A new goods has no sales lines yet, so nothing is updated.
        if (!editing)
            return true;
        // A new code moves the sales lines first, so that they also take the new name below.
        if (!oldCode.isEmpty() && code != oldCode &&
            !m_db.exec(Sql(QStringLiteral("update depotD set F_GoodCode = ? where F_GoodCode = ?"), {code, oldCode})))
            return false;
        // Each line table gets the trimmed name, type, spec and unit, matched by the new code.
        for (const char* lines : {"depotD", "ddDepotD"}) {
            if (!m_db.exec(Sql(QStringLiteral("update ") + QLatin1String(lines) +
                                   QStringLiteral(" set F_GoodName = ?, F_Type = ?, F_Spec = ?, F_Unit = ? "
                                                  "where F_GoodCode = ?"),
                               {name, type, specs, unit, code})))
                return false;
        }
        return true;
    };
    // The unique entry makes SaveMasterRecord refuse a second goods with the same code, using
    // GoodsText::DuplicateCode.
    const MasterSaveDef def{
        .table = QStringLiteral("t_goods"),
        .columns = {{QStringLiteral("F_Code"), code},
                    {QStringLiteral("F_Name"), name},
                    {QStringLiteral("F_PyCode"), initials},
                    {QStringLiteral("F_Type"), type},
                    {QStringLiteral("F_Spec"), specs},
                    {QStringLiteral("F_Unit"), unit},
                    {QStringLiteral("F_BarCode"), rec.barCode.trimmed()},
                    {QStringLiteral("F_begAmount"), opening},
                    {QStringLiteral("F_EnterPrice"), rec.enterPrice},
                    {QStringLiteral("F_Depot"), rec.depot.trimmed()},
                    {QStringLiteral("F_Mem"), rec.mem},
                    {QStringLiteral("F_Flag"), rec.flag}},
        .unique = {{QStringLiteral("F_Code"), code, GoodsText::DuplicateCode}},
        .name = name,
        .failedText = GoodsText::SaveFailed,
        .goneText = GoodsText::RecordGone,
        .beforeWrite = writeOpeningStock,
        .afterWrite = renameInLines,
    };
    // A new goods passes id -1; an edit passes the loaded id.
    const MasterSaveOutcome saved = SaveMasterRecord(m_db, def, editing ? rec.id : qint64(-1), &m_error);
    r.message = saved.message;
    r.failed = saved.kind == MasterSaveOutcome::Failed;
    // Code is the only unique rule here, so a refusal puts focus on the code field. ok, id and
    // code are filled only when the save succeeded.
    r.focus = saved.kind == MasterSaveOutcome::Refused ? GoodsField::Code : GoodsField::None;
    if (saved.kind == MasterSaveOutcome::Saved) {
        r.ok = true;
        r.id = saved.id;
        r.code = code;
    }
    return r;
}

Sql GoodsByInitialsQuery(const QString& key, const Dialect& dialect)
{
    // Two rows tell none, one and several apart; with one, which row comes first does not matter. A
    // goods whose name reads two ways that both begin with the key is one goods: its rows are
    // gathered as a set.
    Sql q(QStringLiteral("select F_Code from t_goods where F_ID in ("));
    // The inner query selects row ids whose name initials begin with the key.
    q.add(NameInitials::RowsQuery(QStringLiteral("s.F_RowID"), QStringLiteral("t_goods"), key, dialect));
    // ActiveCondition on F_Flag keeps out inactive goods; with limit 2, at most two codes come
    // back.
    q.add(QStringLiteral(") and ") + ActiveCondition(QStringLiteral("F_Flag")) + QStringLiteral(" limit 2"));
    return q;
}

Sql GoodsByBarCodeQuery(const QString& barCode, int limit)
{
    // The F_BarCode <> '' test keeps an empty bar code from matching goods that have none; the
    // caller chooses the limit.
    return Sql(QStringLiteral("select F_Code from t_goods where F_BarCode = ? and F_BarCode <> '' limit ?"), {barCode, limit});
}

GoodsByInitials GoodsCatalogue::byInitials(const QString& typed)
{
    GoodsByInitials r;
    // A typed text that gives no search key returns None without querying.
    r.key = PinyinInitials::searchKey(typed);
    if (r.key.isEmpty())
        return r;
    QSqlQuery q;
    if (!m_db.query(GoodsByInitialsQuery(r.key, m_db.dialect()), q, true)) {
        m_error = m_db.lastError();
        r.failed = true;
        return r;
    }
    // The first row gives One with its code; a second row turns this into Several and clears the
    // code, so a code is returned only when it is unique.
    while (q.next()) {
        if (r.outcome == GoodsByInitials::None) {
            r.outcome = GoodsByInitials::One;
            r.code = q.value(0).toString();
        } else {
            r.outcome = GoodsByInitials::Several;
            r.code.clear();
        }
    }
    return r;
}

bool GoodsCatalogue::changeCategory(const QList<qint64>& ids, const QString& path)
{
    // An empty selection succeeds without opening a transaction.
    if (ids.isEmpty())
        return true;
    Transaction t(m_db);
    if (!t.started()) {
        m_error = m_db.lastError();
        return false;
    }
    // In slices, to stay below the engines' limits on bound values.
    constexpr int kSlice = 500;
    // Example: 1200 ids give three updates of 500, 500 and 200 ids. Each update also binds the
    // path, so it binds at most 501 values. All of them run in one transaction.
    for (int from = 0; from < ids.size(); from += kSlice) {
        Sql q(QStringLiteral("update t_goods set F_Type = ? where F_ID in ("), {path.trimmed()});
        const int to = qMin(int(ids.size()), from + kSlice);
        for (int i = from; i < to; ++i)
            q.add(QLatin1String(i > from ? ",?" : "?"), ids.at(i));
        q.add(QStringLiteral(")"));
        // A failing slice returns false before commit, so the transaction is not committed.
        if (!m_db.exec(q)) {
            m_error = m_db.lastError();
            return false;
        }
    }
    if (!t.commit()) {
        m_error = m_db.lastError();
        return false;
    }
    return true;
}

// Deletion is handed to DeleteMasterRecord, which sets m_error on failure.
bool GoodsCatalogue::remove(qint64 id)
{
    return DeleteMasterRecord(m_db, QStringLiteral("t_goods"), id, &m_error);
}
