#include "DocumentEditorWindow.h"

#include "DocumentLineEntry.h"
#include "Messages.h"

#include <QLineEdit>

// The editor's side of its lines: 增行, 删行 and the pickers' lines; the rest is the line type's
// (DocumentLineEntry).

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
    if (context().showMess(DBGridEh1->deleteQuestion(row), MessQuestion) != AnswerYes)
        return;
    DBGridEh1->gridModel()->removeRows(row, 1);
}

void DocumentEditorWindow::pickLines()
{
    if (isBrowsing())
        return;
    m_lineEntry->pick();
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
    // What the line type adds (a goods line's amount follows from its quantity; a receipt line
    // brings its own).
    m_lineEntry->complete(l);
    DBGridEh1->putLine(l, CurrentCode());
}

void DocumentEditorWindow::gridEnter(int row, int column)
{
    if (isBrowsing() || row < 0)
        return;
    m_lineEntry->enter(row, column);
}
