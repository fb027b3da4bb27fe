#include "DocumentEditorWindow.h"

#include "DataDm.h"
#include "Messages.h"
#include "uDlgGoodXz.h"

#include <QLineEdit>

// The editor's side of its lines: 增行, 删行, the pickers' lines and the Enter rules of goods lines.

void DocumentEditorWindow::actAddClick()
{
    if (refuseIfChecked())
        return;
    const int row = DBGridEh1->appendBlank(CurrentCode());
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
    if (ShowMess(DBGridEh1->deleteQuestion(row), MessQuestion) != AnswerYes)
        return;
    DBGridEh1->gridModel()->removeRows(row, 1);
}

void DocumentEditorWindow::pickLines()
{
    if (isBrowsing() || kind().docMode == 0)
        return;
    TDlgGoodXz dlg(this);
    dlg.DocMode = kind().docMode;
    dlg.AddGoodsLines(*this);
}

QString DocumentEditorWindow::clientText() const
{
    return cbeClient ? cbeClient->text().trimmed() : QString();
}

QString DocumentEditorWindow::currentDocCode() const
{
    return CurrentCode();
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
    // A goods line's amount follows from its quantity; a receipt line brings its own.
    if (kind().lines == DocLines::Goods)
        l.total = LineAmount(l.amount, l.price, l.rate);
    DBGridEh1->putLine(l, CurrentCode());
}

void DocumentEditorWindow::gridEnter(int row, int column)
{
    if (isBrowsing() || row < 0 || kind().enterFlow == EnterFlow::NextColumn)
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
            GoodsLineAdder(*dmData).lineFor(code, kind().docMode, clientText(), CurrentCode(), &failed);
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
        m->setValue(row, QStringLiteral("F_Code"), CurrentCode());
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
        const int added = DBGridEh1->appendBlank(CurrentCode());
        DBGridEh1->setCurrentCell(added, DBGridEh1->positionOfColumn(codeColumn));
    }
}
