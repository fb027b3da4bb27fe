#include "GoodsCatalogue.h"

#include "Database.h"
#include "Dialect.h"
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
        [](Database& db, qint64 id, QString* error) {
            GoodsCatalogue store(db);
            const bool ok = store.remove(id);
            *error = store.lastError();
            return ok;
        },
    };
    return def;
}

GoodsRecord GoodsCatalogue::load(qint64 id, bool* ok)
{
    return LoadMasterRecord<GoodsRecord>(m_db, QStringLiteral("t_goods"), id, ok, &m_error);
}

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
    auto fail = [&] {
        m_error = m_db.lastError();
        r.message = GoodsText::SaveFailed;
        r.focus = GoodsField::None;
        r.failed = true;
        return r;
    };
    // The edited record was deleted by another workstation meanwhile: nothing is written.
    auto gone = [&] {
        m_error = GoodsText::RecordGone;
        r.message = GoodsText::RecordGone;
        r.focus = GoodsField::None;
        r.failed = true;
        return r;
    };
    auto duplicate = [&] {
        r.message = GoodsText::DuplicateCode;
        r.focus = GoodsField::Code;
        return r;
    };
    // The check runs inside the saving transaction; a goods saved by another workstation in between
    // is refused by the unique index on the code, with the same answer.
    Transaction t(m_db);
    if (!t.started())
        return fail();
    bool ok = false;
    const QVariant taken = m_db.scalar(Sql(QStringLiteral("select count(*) from t_goods where F_Code = ? and F_ID <> ?"),
                                           {code, editing ? rec.id : qint64(-1)}),
                                       &ok);
    if (!ok)
        return fail();
    if (taken.toInt() > 0)
        return duplicate();
    // The goods' opening stock becomes exactly the rows kept: its earlier rows (under the loaded
    // code, and any left under the new code by a goods deleted before) are replaced.
    Sql clear(QStringLiteral("delete from t_begDept where F_GoodCode = ?"), {code});
    if (editing && !oldCode.isEmpty())
        clear.add(QStringLiteral(" or F_GoodCode = ?"), oldCode);
    if (!m_db.exec(clear))
        return fail();
    if (!r.rows.isEmpty()) {
        Sql ins(QStringLiteral("insert into t_begDept(F_GoodCode, F_Depot, F_Amount, F_Price, F_totalPrice) values "));
        for (int i = 0; i < r.rows.size(); ++i) {
            const OpeningStockRow& row = r.rows.at(i);
            ins.add(QLatin1String(i ? ",(?,?,?,?,?)" : "(?,?,?,?,?)"), {code, row.depot, row.amount, row.price, row.total});
        }
        if (!m_db.exec(ins))
            return fail();
    }
    if (editing) {
        int updated = 0;
        if (!m_db.exec(Sql(QStringLiteral("update t_goods set F_Code = ?, F_Name = ?, F_PyCode = ?, F_Type = ?, "
                                          "F_Spec = ?, F_Unit = ?, F_BarCode = ?, F_begAmount = ?, F_EnterPrice = ?, "
                                          "F_Depot = ?, F_Mem = ?, F_Flag = ? where F_ID = ?"),
                           {code, name, initials, type, specs, unit, rec.barCode.trimmed(), opening, rec.enterPrice,
                            rec.depot.trimmed(), rec.mem, rec.flag, rec.id}),
                       &updated))
            return m_db.lastErrorIsUniqueViolation() ? duplicate() : fail();
        if (updated != 1)
            return gone(); // the stock rows written above are rolled back with it
        r.id = rec.id;
        // A new code moves the sales lines first, so that they also take the new name below.
        if (!oldCode.isEmpty() && code != oldCode &&
            !m_db.exec(Sql(QStringLiteral("update depotD set F_GoodCode = ? where F_GoodCode = ?"), {code, oldCode})))
            return fail();
        for (const char* lines : {"depotD", "ddDepotD"}) {
            if (!m_db.exec(Sql(QStringLiteral("update ") + QLatin1String(lines) +
                                   QStringLiteral(" set F_GoodName = ?, F_Type = ?, F_Spec = ?, F_Unit = ? "
                                                  "where F_GoodCode = ?"),
                               {name, type, specs, unit, code})))
                return fail();
        }
    } else {
        r.id = m_db.insertReturningId(
            Sql(QStringLiteral("insert into t_goods(F_Code, F_Name, F_PyCode, F_Type, F_Spec, F_Unit, F_BarCode, "
                               "F_EnterPrice, F_Depot, F_begAmount, F_Mem, F_Flag) values(?,?,?,?,?,?,?,?,?,?,?,?)"),
                {code, name, initials, type, specs, unit, rec.barCode.trimmed(), rec.enterPrice, rec.depot.trimmed(),
                 opening, rec.mem, rec.flag}));
        if (r.id < 0)
            return m_db.lastErrorIsUniqueViolation() ? duplicate() : fail();
    }
    // The initials the searches find the name by, with it in the same transaction.
    if (!NameInitials::Store(m_db, QStringLiteral("t_goods"), {{r.id, name}}, nullptr))
        return fail();
    if (!t.commit())
        return fail();
    r.ok = true;
    r.code = code;
    return r;
}

Sql GoodsByInitialsQuery(const QString& key, const Dialect& dialect)
{
    // Two rows tell none, one and several apart; with one, which row comes first does not matter. A
    // goods whose name reads two ways that both begin with the key is one goods: its rows are
    // gathered as a set.
    Sql q(QStringLiteral("select F_Code from t_goods where F_ID in ("));
    q.add(NameInitials::RowsQuery(QStringLiteral("s.F_RowID"), QStringLiteral("t_goods"), key, dialect));
    q.add(QStringLiteral(") and ") + ActiveCondition(QStringLiteral("F_Flag")) + QStringLiteral(" limit 2"));
    return q;
}

Sql GoodsByBarCodeQuery(const QString& barCode, int limit)
{
    return Sql(QStringLiteral("select F_Code from t_goods where F_BarCode = ? and F_BarCode <> '' limit ?"), {barCode, limit});
}

GoodsByInitials GoodsCatalogue::byInitials(const QString& typed)
{
    GoodsByInitials r;
    r.key = PinyinInitials::searchKey(typed);
    if (r.key.isEmpty())
        return r;
    QSqlQuery q;
    if (!m_db.query(GoodsByInitialsQuery(r.key, m_db.dialect()), q, true)) {
        m_error = m_db.lastError();
        r.failed = true;
        return r;
    }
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
    if (ids.isEmpty())
        return true;
    Transaction t(m_db);
    if (!t.started()) {
        m_error = m_db.lastError();
        return false;
    }
    // In slices, to stay below the engines' limits on bound values.
    constexpr int kSlice = 500;
    for (int from = 0; from < ids.size(); from += kSlice) {
        Sql q(QStringLiteral("update t_goods set F_Type = ? where F_ID in ("), {path.trimmed()});
        const int to = qMin(int(ids.size()), from + kSlice);
        for (int i = from; i < to; ++i)
            q.add(QLatin1String(i > from ? ",?" : "?"), ids.at(i));
        q.add(QStringLiteral(")"));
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

bool GoodsCatalogue::remove(qint64 id)
{
    return DeleteMasterRecord(m_db, QStringLiteral("t_goods"), id, &m_error);
}
