#include "DocumentEditorWindow.h"

#include "DataDm.h"
#include "DataGrid.h"
#include "Messages.h"
#include "uDlgGoodXz.h"

#include <QLineEdit>

// The line grid of the editor: its columns, the Enter flow, line amounts, the pickers' lines.

namespace {

// Fields of the line rows the grid holds, shown or not.
const QStringList kLineFields = {
    QStringLiteral("F_ID"),     QStringLiteral("F_Code"),   QStringLiteral("F_GoodCode"), QStringLiteral("F_GoodName"),
    QStringLiteral("F_Type"),   QStringLiteral("F_Spec"),   QStringLiteral("F_Unit"),     QStringLiteral("F_Amount"),
    QStringLiteral("F_Price"),  QStringLiteral("F_Rate"),   QStringLiteral("F_TotalPrice"), QStringLiteral("F_JHcode"),
    QStringLiteral("F_OldCode"), QStringLiteral("F_Mem")};

QVariantList lineRow(const DocumentLine& l, const QString& code)
{
    return {l.id > 0 ? QVariant(l.id) : QVariant(), code, l.goodCode, l.goodName, l.type, l.spec, l.unit, l.amount,
            QVariant::fromValue(l.price), l.rate, QVariant::fromValue(l.total), l.jhCode, l.oldCode, l.mem};
}

} // namespace

void DocumentEditorWindow::buildGrid()
{
    DBGridEh1 = new DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    auto col = [](const char* field, const QString& caption, int width, GridValueType type = GridValueType::Text) {
        GridColumn c(QLatin1String(field), caption, width);
        c.valueType = type;
        return c;
    };
    GridColumn code = col("F_GoodCode", QStringLiteral("货品编号"), 100);
    code.footerType = FooterType::Text;
    code.footerValue = QStringLiteral("合    计");
    GridColumn amount = col("F_Amount", QStringLiteral("数量"), 80, GridValueType::Quantity);
    amount.footerType = FooterType::Sum;
    GridColumn price = col("F_Price", QStringLiteral("单价"), 90, GridValueType::Money);
    GridColumn rate = col("F_Rate", QStringLiteral("折扣"), 60, GridValueType::Quantity);
    GridColumn total = col("F_TotalPrice", QStringLiteral("金额"), 110, GridValueType::Money);
    total.footerType = FooterType::Sum;
    for (GridColumn* c : {&amount, &price, &rate, &total})
        c->alignment = right;
    GridColumns columns{code,
                        col("F_GoodName", QStringLiteral("货品名称"), 150),
                        col("F_Type", QStringLiteral("类型"), 90),
                        col("F_Spec", QStringLiteral("规格"), 80),
                        col("F_Unit", QStringLiteral("单位"), 50),
                        amount,
                        price,
                        rate,
                        total};
    if (kind().linesCarryOrderCode)
        columns << col("F_JHcode", QStringLiteral("计划单号"), 110);
    columns << col("F_Mem", QStringLiteral("备注"), 120);
    DBGridEh1->setColumns(columns);
    DBGridEh1->setRowSelect(false);
    DBGridEh1->setEnterMovesToNextColumn(false);
    DBGridEh1->setRows(kLineFields);
    // A line of a negative quantity in red on the button face.
    DBGridEh1->setRowColors([this](int row) -> DataGrid::RowColors {
        if (DBGridEh1->gridModel()->value(row, QStringLiteral("F_Amount")).toDouble() < 0)
            return {Qt::red, palette().color(QPalette::Button)};
        return {};
    });
}

void DocumentEditorWindow::makeGridEditable(bool editable)
{
    // The goods code and the columns from the quantity on take input; the goods fields are read.
    GridModel* m = DBGridEh1->gridModel();
    for (int c = 0; c < m->columnCount(); ++c) {
        const QString f = m->columns().at(c).fieldName;
        const bool typed = f == QLatin1String("F_GoodCode") || f == QLatin1String("F_Amount") ||
                           f == QLatin1String("F_Price") || f == QLatin1String("F_Rate") ||
                           f == QLatin1String("F_JHcode") || f == QLatin1String("F_Mem");
        DBGridEh1->setColumnReadOnly(c, !typed);
    }
    DBGridEh1->setCellButton(DBGridEh1->columnOfField(QStringLiteral("F_GoodName")), editable);
    DBGridEh1->setEditable(editable);
}

void DocumentEditorWindow::setLines(const QList<DocumentLine>& lines)
{
    QList<QVariantList> rows;
    Money total;
    for (const DocumentLine& l : lines) {
        rows << lineRow(l, m_currentCode);
        total += l.total;
    }
    DBGridEh1->setRows(kLineFields, rows);
    m_currentTotal = total;
}

QList<DocumentLine> DocumentEditorWindow::collectLines() const
{
    QList<DocumentLine> lines;
    for (const QVariantMap& r : DBGridEh1->gridModel()->allRows()) {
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
        l.mem = v("F_Mem").toString();
        lines << l;
    }
    return lines;
}

void DocumentEditorWindow::actAddClick()
{
    if (refuseIfChecked())
        return;
    const int row = DBGridEh1->gridModel()->appendRow({{QStringLiteral("F_Code"), m_currentCode}});
    DBGridEh1->setCurrentCell(row, 0);
    DBGridEh1->setFocus();
}

void DocumentEditorWindow::actDelClick()
{
    if (refuseIfChecked())
        return;
    const int row = DBGridEh1->currentRow();
    if (row < 0 || DBGridEh1->gridModel()->rowCount() == 0)
        return;
    const QString name = DBGridEh1->gridModel()->value(row, QStringLiteral("F_GoodName")).toString();
    if (ShowMess(DocText::DeleteGoodsLine(name), MessQuestion) != AnswerYes)
        return;
    DBGridEh1->gridModel()->removeRows(row, 1);
}

void DocumentEditorWindow::pickGoods()
{
    if (isBrowsing() || kind().docMode == 0)
        return;
    TDlgGoodXz dlg(this);
    dlg.DocMode = kind().docMode;
    dlg.AddGoodsLines(*this);
}

QString DocumentEditorWindow::clientText() const
{
    return cbeClient->text().trimmed();
}

QString DocumentEditorWindow::currentDocCode() const
{
    return m_currentCode;
}

int DocumentEditorWindow::nextLineRow()
{
    // An empty line at the end (增行, or the Enter flow's new line) takes the line.
    GridModel* m = DBGridEh1->gridModel();
    const int last = m->rowCount() - 1;
    if (last >= 0 && m->value(last, QStringLiteral("F_GoodCode")).toString().trimmed().isEmpty())
        return last;
    return m->appendRow();
}

void DocumentEditorWindow::appendGoodsLine(const GoodsLine& g)
{
    DocumentLine l;
    l.goodCode = g.goodCode;
    l.goodName = g.goodName;
    l.type = g.type;
    l.spec = g.specs;
    l.unit = g.unit;
    l.price = g.price;
    l.rate = g.rate;
    appendDocumentLine(l);
}

void DocumentEditorWindow::appendDocumentLine(const DocumentLine& line)
{
    DocumentLine l = line;
    l.id = -1;
    l.total = LineAmount(l.amount, l.price, l.rate);
    const QVariantList values = lineRow(l, m_currentCode);
    GridModel* m = DBGridEh1->gridModel();
    const int row = nextLineRow();
    for (int i = 1; i < kLineFields.size(); ++i)
        m->setValue(row, kLineFields.at(i), values.at(i));
    DBGridEh1->setCurrentRow(row);
}

void DocumentEditorWindow::lineValueChanged(int row, const QString& field)
{
    const QString f = field.toLower();
    if (f != QLatin1String("f_amount") && f != QLatin1String("f_price") && f != QLatin1String("f_rate"))
        return;
    GridModel* m = DBGridEh1->gridModel();
    const QVariant rate = m->value(row, QStringLiteral("F_Rate"));
    m->setValue(row, QStringLiteral("F_TotalPrice"),
                QVariant::fromValue(LineAmount(m->value(row, QStringLiteral("F_Amount")).toDouble(),
                                               Money::fromVariant(m->value(row, QStringLiteral("F_Price"))),
                                               rate.isNull() ? 1.0 : rate.toDouble())));
}

void DocumentEditorWindow::gridEnter(int row, int column)
{
    if (isBrowsing() || row < 0)
        return;
    GridModel* m = DBGridEh1->gridModel();
    const QString code = m->value(row, QStringLiteral("F_GoodCode")).toString().trimmed();
    if (code.isEmpty())
        return;
    const int codeColumn = DBGridEh1->columnOfField(QStringLiteral("F_GoodCode"));
    const int amountColumn = DBGridEh1->columnOfField(QStringLiteral("F_Amount"));
    if (column == codeColumn) {
        bool failed = false;
        const std::optional<GoodsLine> g =
            GoodsLineAdder(*dmData).lineFor(code, kind().docMode, clientText(), m_currentCode, &failed);
        if (!g) {
            if (!failed)
                ShowMess(DocText::UnknownGoods(code), MessWarning);
            DBGridEh1->setCurrentCell(row, DBGridEh1->positionOfColumn(codeColumn));
            return;
        }
        m->setValue(row, QStringLiteral("F_GoodCode"), g->goodCode);
        m->setValue(row, QStringLiteral("F_GoodName"), g->goodName);
        m->setValue(row, QStringLiteral("F_Type"), g->type);
        m->setValue(row, QStringLiteral("F_Spec"), g->specs);
        m->setValue(row, QStringLiteral("F_Unit"), g->unit);
        m->setValue(row, QStringLiteral("F_Price"), QVariant::fromValue(g->price));
        m->setValue(row, QStringLiteral("F_Rate"), 1.0);
        m->setValue(row, QStringLiteral("F_Code"), m_currentCode);
    }
    if (kind().enterFlow != EnterFlow::LookUpAndMove)
        return;
    // By field, not by place: the operator may have moved the columns.
    if (column == codeColumn) {
        DBGridEh1->setCurrentCell(row, DBGridEh1->positionOfColumn(amountColumn));
    } else if (column == amountColumn) {
        if (m->value(row, QStringLiteral("F_Amount")).toDouble() == 0) {
            ShowMess(DocText::ZeroQuantity, MessWarning);
            return;
        }
        const int added = m->appendRow({{QStringLiteral("F_Code"), m_currentCode}});
        DBGridEh1->setCurrentCell(added, DBGridEh1->positionOfColumn(codeColumn));
    }
}
