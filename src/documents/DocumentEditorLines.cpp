/*
 * Carries the line-editing half of the document editor. It adds and removes grid rows, adds lines
 * chosen in the goods picker, and turns a typed goods code or a scanned bar code into a filled
 * line. goodsCodeEntered passes the typed text to GoodsCellEntry, whose action says whether to
 * take a goods, count a scan, open the picker or refuse. The window then writes the goods into
 * that row of the grid model and moves the current cell as the kind's enterFlow asks. Columns are
 * found by field name, so the cursor still lands right after the operator moves columns.
 */
#include "DocumentEditorWindow.h"

#include "WindowContext.h"
#include "AppState.h"
#include "DataDm.h"
#include "GoodsEntry.h"
#include "Messages.h"
#include "ShowMess.h"
#include "uDlgGoodXz.h"

#include <QLineEdit>

// The editor's side of its lines: 增行, 删行, the pickers' lines and the Enter rules of goods lines.

void DocumentEditorWindow::actAddClick()
{
    // A checked document is not changed; the refusal is shown and no row is added.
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
    // There is nothing to delete when there is no current row or the grid is empty.
    if (row < 0 || DBGridEh1->gridModel()->rowCount() == 0)
        return;
    if (ShowMess(DBGridEh1->deleteQuestion(row), MessQuestion) != AnswerYes)
        return;
    DBGridEh1->gridModel()->removeRows(row, 1);
}

void DocumentEditorWindow::pickLines()
{
    // The picker opens only while editing and only for a non-zero docMode, which it is given to
    // choose its goods.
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
    // An id of -1 makes the line new to the store, whatever id the source line carried.
    l.id = -1;
    // A goods line's amount follows from its quantity; a receipt line brings its own.
    if (kind().lines == DocLines::Goods)
        l.total = LineAmount(l.amount, l.price, l.rate);
    DBGridEh1->putLine(l, CurrentCode());
}

void DocumentEditorWindow::gridEnter(int row, int column)
{
    // Kinds whose Enter simply moves to the next column are left to the grid's own handling.
    if (isBrowsing() || row < 0 || kind().enterFlow == EnterFlow::NextColumn)
        return;
    GridModel* m = DBGridEh1->gridModel();
    const int codeColumn = DBGridEh1->columnOfField(QStringLiteral("F_GoodCode"));
    const int amountColumn = DBGridEh1->columnOfField(QStringLiteral("F_Amount"));
    // For every other enterFlow, Enter in the code cell looks the goods up.
    if (column == codeColumn) {
        goodsCodeEntered(row);
        return;
    }
    // Enter in the quantity cell of a line that has a goods code starts a new line, and only under
    // LookUpAndMove.
    if (kind().enterFlow != EnterFlow::LookUpAndMove || column != amountColumn ||
        m->value(row, QStringLiteral("F_GoodCode")).toString().trimmed().isEmpty())
        return;
    // A zero quantity keeps the cursor on the line and shows a warning instead of opening a new
    // line.
    if (m->value(row, QStringLiteral("F_Amount")).toDouble() == 0) {
        ShowMess(DocText::ZeroQuantity, MessWarning);
        return;
    }
    const int added = DBGridEh1->appendBlank(CurrentCode());
    // positionOfColumn turns the field's column into its shown position, which is what
    // setCurrentCell takes.
    DBGridEh1->setCurrentCell(added, DBGridEh1->positionOfColumn(codeColumn));
}

void DocumentEditorWindow::goodsCodeEntered(int row, bool moveOn)
{
    GridModel* m = DBGridEh1->gridModel();
    const QString text = m->value(row, QStringLiteral("F_GoodCode")).toString().trimmed();
    if (text.isEmpty())
        return;
    // By field, not by place: the operator may have moved the columns.
    const int codeColumn = DBGridEh1->positionOfColumn(DBGridEh1->columnOfField(QStringLiteral("F_GoodCode")));
    const int amountColumn = DBGridEh1->positionOfColumn(DBGridEh1->columnOfField(QStringLiteral("F_Amount")));
    // The same lookup is reused for the picker's choice, run exactly as if that code had been
    // typed. It is given the current lines as a function.
    auto entry = [&](const QString& typed) {
        GoodsCellAction a = GoodsCellEntry(context().db(), context().state().linePrices(), kind().docMode, typed, clientText(),
                                           CurrentCode(), [this] { return DBGridEh1->lines(); }, row);
        ShowFailure(a.failure);
        return a;
    };
    GoodsCellAction a = entry(text);
    if (a.kind == GoodsCellAction::Pick) {
        TDlgGoodXz dlg(this);
        dlg.DocMode = kind().docMode;
        const bool byBarCode = a.typed.by == TypedGoods::ByBarCode;
        // A bar-code entry passes the key as the picker's first argument; any other entry passes
        // it as the second.
        const QString chosen = dlg.PickGoodsBy(byBarCode ? a.typed.key : QString(), byBarCode ? QString() : a.typed.key);
        if (chosen.isEmpty()) { // none chosen: the text stays for correction
            if (moveOn)
                DBGridEh1->setCurrentCell(row, codeColumn);
            return;
        }
        a = entry(chosen); // as if its code had been typed
    }
    switch (a.kind) {
    case GoodsCellAction::Failed:
        if (!a.error.isEmpty())
            ShowMess(DataDmText::OpenFailed, MessError, a.error);
        if (moveOn)
            DBGridEh1->setCurrentCell(row, codeColumn);
        return;
    case GoodsCellAction::Unknown:
    // Pick returned for a code chosen in the picker means that code no longer matched anything.
    case GoodsCellAction::Pick: // a goods deleted while the picker was open
        ShowMess(DocText::UnknownGoods(text), MessWarning);
        if (moveOn)
            DBGridEh1->setCurrentCell(row, codeColumn);
        return;
    case GoodsCellAction::Take:
    case GoodsCellAction::Scan: break;
    }
    const bool scanned = a.kind == GoodsCellAction::Scan;
    // addTo is the row already holding the scanned goods, or negative when no row holds it. For
    // example, a second scan of a goods on row 2 whose quantity is 3 sets row 2 to 4 and empties
    // the typed row.
    if (scanned && a.addTo >= 0) {
        // The goods is on the document already: one more of it; the typed line is blank again.
        m->setValue(a.addTo, QStringLiteral("F_Amount"), m->value(a.addTo, QStringLiteral("F_Amount")).toDouble() + 1);
        m->setValue(row, QStringLiteral("F_GoodCode"), QString());
        if (moveOn)
            DBGridEh1->setCurrentCell(row, codeColumn);
        return;
    }
    const GoodsLine& g = a.line;
    m->setValue(row, QStringLiteral("F_GoodCode"), g.goodCode);
    m->setValue(row, QStringLiteral("F_GoodName"), g.goodName);
    m->setValue(row, QStringLiteral("F_Type"), g.type);
    m->setValue(row, QStringLiteral("F_Spec"), g.specs);
    m->setValue(row, QStringLiteral("F_Unit"), g.unit);
    m->setValue(row, QStringLiteral("F_Price"), QVariant::fromValue(g.price));
    // A goods that has been looked up always starts with a factor of 1, whatever rate the row held
    // before.
    m->setValue(row, QStringLiteral("F_Rate"), 1.0);
    m->setValue(row, QStringLiteral("F_Code"), CurrentCode());
    if (scanned) {
        // Quantity 1 and straight on to the next scan: the code cell of a blank line after it.
        m->setValue(row, QStringLiteral("F_Amount"), 1.0);
        if (!moveOn)
            return;
        int next = row + 1;
        // The next row is reused only when it is blank; otherwise a blank row is appended, so a
        // scan never lands on a filled line.
        if (next >= m->rowCount() || !DBGridEh1->isBlank(next))
            next = DBGridEh1->appendBlank(CurrentCode());
        DBGridEh1->setCurrentCell(next, codeColumn);
        return;
    }
    // For a typed code, quantity is not set; the cursor moves to the quantity cell only under
    // LookUpAndMove.
    if (moveOn && kind().enterFlow == EnterFlow::LookUpAndMove)
        DBGridEh1->setCurrentCell(row, amountColumn);
}
