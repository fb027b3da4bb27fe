/*
 * Shows a document's lines in a DataGrid built from the kind's line grid description, and converts
 * between grid rows and DocumentLine values. Every row holds all of kFields whichever columns are
 * shown, and rowOf and lineOf translate by that fixed order. A change to quantity, price or factor
 * recomputes the row's amount. The amount's change, and any insert, remove or reset of rows, emits
 * linesChanged. While editing, leaving the goods-code cell with a code whose name is still empty
 * emits goodsCodeLeft.
 */
#include "DocumentLineGrid.h"

#include <QItemSelectionModel>
#include <QPalette>

namespace {

// Every field a line row holds, whichever of them the line type shows.
const QStringList kFields = {
    QStringLiteral("F_ID"),      QStringLiteral("F_Code"),     QStringLiteral("F_GoodCode"),
    QStringLiteral("F_GoodName"), QStringLiteral("F_Type"),     QStringLiteral("F_Spec"),
    QStringLiteral("F_Unit"),    QStringLiteral("F_Amount"),   QStringLiteral("F_Price"),
    QStringLiteral("F_Rate"),    QStringLiteral("F_TotalPrice"), QStringLiteral("F_JHcode"),
    QStringLiteral("F_OldCode"), QStringLiteral("F_CGDCode"),  QStringLiteral("F_Mem")};

// The values must stay in the same order as kFields. An id of 0 or less is stored as null, and the
// document's code goes into every row's F_Code.
QVariantList rowOf(const DocumentLine& l, const QString& code)
{
    return {l.id > 0 ? QVariant(l.id) : QVariant(), code, l.goodCode, l.goodName, l.type, l.spec, l.unit, l.amount,
            QVariant::fromValue(l.price), l.rate, QVariant::fromValue(l.total), l.jhCode, l.oldCode, l.cgdCode, l.mem};
}

// A null F_ID becomes -1 and a null F_Rate becomes 1.0. F_Code is not read back into the line.
DocumentLine lineOf(const QVariantMap& r)
{
    auto v = [&r](const char* f) { return r.value(QLatin1String(f)); };
    DocumentLine l;
    l.id = v("F_ID").isNull() ? -1 : v("F_ID").toLongLong();
    l.goodCode = v("F_GoodCode").toString();
    l.goodName = v("F_GoodName").toString();
    l.type = v("F_Type").toString();
    l.spec = v("F_Spec").toString();
    l.unit = v("F_Unit").toString();
    l.amount = v("F_Amount").toDouble();
    l.price = Money::fromVariant(v("F_Price"));
    l.rate = v("F_Rate").isNull() ? 1.0 : v("F_Rate").toDouble();
    l.total = Money::fromVariant(v("F_TotalPrice"));
    l.jhCode = v("F_JHcode").toString();
    l.oldCode = v("F_OldCode").toString();
    l.cgdCode = v("F_CGDCode").toString();
    l.mem = v("F_Mem").toString();
    return l;
}

} // namespace

// Columns for order codes are dropped when the kind's lines do not carry one. Every column starts
// read only, and setEditing later gives each its own setting.
DocumentLineGrid::DocumentLineGrid(const WindowContext& context, const DocumentKind& kind, QWidget* parent)
    : DataGrid(context, parent), m_lines(*kind.lineGrid()), m_enterMovesOn(kind.enterFlow == EnterFlow::NextColumn)
{
    setObjectName(QStringLiteral("DBGridEh1"));
    GridColumns columns;
    bool footers = false;
    for (const LineColumn& c : m_lines.columns) {
        if (c.orderCodeOnly && !kind.linesCarryOrderCode)
            continue;
        GridColumn g = c.column;
        g.readOnly = true; // until editing begins
        // The footer row shows only if at least one column has a footer type.
        footers = footers || g.footerType != FooterType::None;
        columns << g;
    }
    setColumns(columns);
    setFooterVisible(footers);
    setRowSelect(false);
    setRows(kFields);
    // Rows whose redField value is negative (for example a quantity of -2) are drawn red on the
    // button colour.
    setRowColors([this](int row) -> RowColors {
        if (gridModel()->value(row, m_lines.redField).toDouble() < 0)
            return {Qt::red, palette().color(QPalette::Button)};
        return {};
    });
    connect(gridModel(), &GridModel::valueChanged, this, &DocumentLineGrid::recompute);
    // Connected after the view's own handler, which has committed the cell's editor by now.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                // Reacts only while editing and only to a real move out of a valid cell.
                if (!isEditable() || !previous.isValid() || current == previous)
                    return;
                if (previous.column() != columnOfField(QStringLiteral("F_GoodCode")))
                    return;
                const int row = previous.row();
                // The row check covers a row removed since the move; an empty name means the typed
                // code has not been looked up yet.
                if (row < gridModel()->rowCount() && !isBlank(row) &&
                    gridModel()->value(row, QStringLiteral("F_GoodName")).toString().isEmpty())
                    emit goodsCodeLeft(row);
            });
    connect(gridModel(), &QAbstractItemModel::rowsInserted, this, &DocumentLineGrid::linesChanged);
    connect(gridModel(), &QAbstractItemModel::rowsRemoved, this, &DocumentLineGrid::linesChanged);
    connect(gridModel(), &QAbstractItemModel::modelReset, this, &DocumentLineGrid::linesChanged);
}

// Replaces all rows, stamping the given document code on each.
void DocumentLineGrid::setLines(const QList<DocumentLine>& lines, const QString& code)
{
    QList<QVariantList> rows;
    for (const DocumentLine& l : lines)
        rows << rowOf(l, code);
    setRows(kFields, rows);
}

QList<DocumentLine> DocumentLineGrid::lines() const
{
    QList<DocumentLine> lines;
    for (const QVariantMap& r : gridModel()->allRows())
        lines << lineOf(r);
    return lines;
}

// Restores each column's read-only flag from the kind's table, which the constructor forced on.
// Cell buttons show only while editing, and columns not shown in the grid are skipped.
void DocumentLineGrid::setEditing(bool on)
{
    for (const LineColumn& c : m_lines.columns) {
        const int column = columnOfField(c.column.fieldName);
        if (column < 0)
            continue;
        setColumnReadOnly(column, c.column.readOnly);
        setCellButton(column, on && c.button);
    }
    setEnterMovesToNextColumn(on && m_enterMovesOn);
    setEditable(on);
}

// Fills the last row if it is blank, otherwise appends one. Index 0 (F_ID) is not written.
int DocumentLineGrid::putLine(const DocumentLine& line, const QString& code)
{
    GridModel* m = gridModel();
    int row = m->rowCount() - 1;
    if (row < 0 || !isBlank(row))
        row = m->appendRow();
    const QVariantList values = rowOf(line, code);
    // The amount last: setting quantity, price and factor would compute it again.
    for (int i = 1; i < kFields.size(); ++i)
        if (kFields.at(i) != QLatin1String("F_TotalPrice"))
            m->setValue(row, kFields.at(i), values.at(i));
    // Written after quantity, price and factor, whose changes make recompute overwrite the amount;
    // this keeps the line's own amount.
    m->setValue(row, QStringLiteral("F_TotalPrice"), values.at(kFields.indexOf(QStringLiteral("F_TotalPrice"))));
    setCurrentRow(row);
    return row;
}

// A blank row carries only the document code.
int DocumentLineGrid::appendBlank(const QString& code)
{
    return gridModel()->appendRow({{QStringLiteral("F_Code"), code}});
}

// A row is blank when its key field, trimmed, is empty.
bool DocumentLineGrid::isBlank(int row) const
{
    return gridModel()->value(row, m_lines.keyField).toString().trimmed().isEmpty();
}

QString DocumentLineGrid::deleteQuestion(int row) const
{
    return m_lines.deleteQuestion(gridModel()->value(row, m_lines.deleteField).toString());
}

// Sums F_TotalPrice over all rows, blank ones included.
Money DocumentLineGrid::total() const
{
    Money sum;
    for (const QVariantMap& r : gridModel()->allRows())
        sum += Money::fromVariant(r.value(QStringLiteral("F_TotalPrice")));
    return sum;
}

// Field names are compared case-insensitively. A null factor counts as 1.0 when the amount is
// rebuilt with LineAmount.
void DocumentLineGrid::recompute(int row, const QString& field)
{
    const QString f = field.toLower();
    if (f == QLatin1String("f_amount") || f == QLatin1String("f_price") || f == QLatin1String("f_rate")) {
        GridModel* m = gridModel();
        const QVariant rate = m->value(row, QStringLiteral("F_Rate"));
        m->setValue(row, QStringLiteral("F_TotalPrice"),
                    QVariant::fromValue(LineAmount(m->value(row, QStringLiteral("F_Amount")).toDouble(),
                                                   Money::fromVariant(m->value(row, QStringLiteral("F_Price"))),
                                                   rate.isNull() ? 1.0 : rate.toDouble())));
        return; // the amount's own change tells
    }
    // Setting F_TotalPrice above re-enters here through valueChanged, so linesChanged is emitted
    // once per amount change.
    if (f == QLatin1String("f_totalprice"))
        emit linesChanged();
}
