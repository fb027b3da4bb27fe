/*
 * Reads and writes a grid's stored columns in cfg_Grid under one key, mapping stored numbers to
 * alignments, flags and footer kinds and back. Loading reads every row into a local list before
 * handing it back. Saving first builds one multi-row insert, then deletes the key's rows and
 * inserts inside one transaction.
 */
#include "GridLayout.h"

#include "DataTexts.h"
#include "Database.h"
#include "Sql.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

int intOf(const QVariant& v, int fallback)
{
    // A text such as "80.6" fails toInt and is read as a double, truncated toward zero to 80; a
    // text that is not a number gives 0.
    if (v.isNull())
        return fallback;
    bool ok = false;
    const int i = v.toInt(&ok);
    return ok ? i : int(v.toDouble());
}

bool flagOf(const QVariant& v, bool fallback)
{
    // Any non-zero number is true; NULL keeps the fallback.
    return v.isNull() ? fallback : intOf(v, 0) != 0;
}

} // namespace

int GridAlignmentCode(Qt::Alignment alignment)
{
    // Centre is checked before right, so an alignment with both flags is coded as 1; anything
    // else, including justify, gives 0.
    if (alignment & Qt::AlignHCenter)
        return 1;
    if (alignment & Qt::AlignRight)
        return 2;
    return 0;
}

Qt::Alignment GridAlignmentFromCode(int code, Qt::Alignment fallback)
{
    switch (code) {
    case 0: return Qt::AlignLeft | Qt::AlignVCenter;
    case 1: return Qt::AlignHCenter | Qt::AlignVCenter;
    case 2: return Qt::AlignRight | Qt::AlignVCenter;
    default: return fallback;
    }
}

std::optional<GridColumns> LoadGridLayout(Database& db, const QString& key, QString* error)
{
    // The error is cleared first, so a nullopt with an empty error means the key had no usable
    // rows, not that a read failed.
    error->clear();
    QSqlQuery q;
    if (!db.query(Sql(QStringLiteral("select F_FieldName, F_Caption, F_Width, F_Visible, F_ReadOnly, "
                                     "F_DisplayFormat, F_FooterValue, F_FooterType, F_Alignment "
                                     "from cfg_Grid where F_Name = ? and F_FieldName <> '' "
                                     "order by F_Order, F_ID"),
                      {key}),
                  q)) {
        *error = DataDmText::OperFailed;
        return std::nullopt;
    }
    // Every row is read before anything is handed back, so a failure half-way leaves the grid as it was.
    GridColumns columns;
    const GridColumn defaults;
    while (q.next()) {
        GridColumn c;
        c.fieldName = q.value(0).toString();
        if (c.fieldName.trimmed().isEmpty())
            continue; // a NULL field name passes "<> ''" on neither engine, but a blank one does
        c.caption = q.value(1).toString();
        c.titleAlignment = Qt::AlignCenter;
        c.width = intOf(q.value(2), defaults.width);
        c.visible = flagOf(q.value(3), defaults.visible);
        c.readOnly = flagOf(q.value(4), defaults.readOnly);
        c.displayFormat = q.value(5).toString();
        c.footerValue = q.value(6).toString();
        // Footer codes other than 1 and 2, NULL included, give no footer.
        switch (intOf(q.value(7), 0)) {
        case 1: c.footerType = FooterType::Text; break;
        case 2: c.footerType = FooterType::Sum; break;
        default: c.footerType = FooterType::None; break;
        }
        // NULL becomes -1, which is no code, so a missing alignment keeps the default left
        // alignment.
        c.alignment = GridAlignmentFromCode(intOf(q.value(8), -1), defaults.alignment);
        columns.append(c);
    }
    // next() returns false on an error just as at the end; lastError tells them apart, so a read
    // that fails part-way gives nullopt instead of a cut-short layout.
    if (q.lastError().isValid()) {
        *error = DataDmText::OperFailed;
        return std::nullopt;
    }
    if (columns.isEmpty())
        return std::nullopt;
    return columns;
}

bool SaveGridLayout(Database& db, const QString& key, const GridColumns& columns, QString* error)
{
    error->clear();
    // Every column in one statement: a layout is written in two round trips, whatever its width.
    Sql insert(QStringLiteral("insert into cfg_Grid(F_Name, F_Caption, F_FieldName, F_Width, F_ReadOnly, F_Visible, "
                              "F_Order, F_Alignment, F_DisplayFormat, F_FooterValue, F_FooterType) values "));
    // Each column adds one eleven-value tuple with its position as F_Order; for example, three
    // columns give three tuples with orders 0, 1 and 2.
    for (int i = 0; i < columns.size(); ++i) {
        const GridColumn& c = columns.at(i);
        const int footer = c.footerType == FooterType::Text ? 1 : c.footerType == FooterType::Sum ? 2 : 0;
        insert.add(i == 0 ? QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)") : QStringLiteral(", (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {key, c.caption, c.fieldName, c.width, c.readOnly, c.visible, i, GridAlignmentCode(c.alignment),
                    c.displayFormat, c.footerValue, footer});
    }
    Transaction t(db);
    bool ok = t.started() && db.exec(Sql(QStringLiteral("delete from cfg_Grid where F_Name = ?"), {key}));
    // An empty column set only deletes, leaving no layout stored under the key.
    if (ok && !columns.isEmpty())
        ok = db.exec(insert);
    // A failed commit also takes the rollback path, so the earlier layout stays.
    if (!ok || !t.commit()) {
        t.rollback();
        *error = DataDmText::OperFailed;
        return false;
    }
    return true;
}
