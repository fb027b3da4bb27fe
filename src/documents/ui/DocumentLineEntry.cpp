#include "DocumentLineEntry.h"

#include "AppState.h"
#include "DataDm.h"
#include "DocumentEditorWindow.h"
#include "GoodsEntry.h"
#include "Messages.h"
#include "WindowContext.h"
#include "uDlgGoodXz.h"

namespace {

// Goods lines: a goods code (or barcode, or the initials of a name) typed into the code column is
// looked up and fills the line; Enter then moves on as the kind's EnterFlow says; the goods picker
// adds lines; a line's amount follows from its quantity, price and factor.
class GoodsLineEntry : public DocumentLineEntry
{
public:
    explicit GoodsLineEntry(DocumentEditorWindow& editor) : m_w(editor) {}

    void enter(int row, int column) override;
    void keyCellLeft(int row) override
    {
        if (m_w.kind().enterFlow != EnterFlow::NextColumn && row < grid()->gridModel()->rowCount())
            codeEntered(row, false);
    }
    void pick() override
    {
        if (m_w.kind().docMode == 0)
            return;
        TDlgGoodXz dlg(m_w.context(), &m_w);
        dlg.DocMode = m_w.kind().docMode;
        dlg.AddGoodsLines(m_w);
    }
    void complete(DocumentLine& line) const override { line.total = LineAmount(line.amount, line.price, line.rate); }

private:
    DocumentLineGrid* grid() const { return m_w.DBGridEh1; }
    // The goods-code column's Enter (moveOn) or the cursor leaving the cell: the text typed there
    // applied as GoodsCellEntry decides. Only Enter moves the cursor on (to the quantity, or to the
    // next blank line after a scan).
    void codeEntered(int row, bool moveOn = true);

    DocumentEditorWindow& m_w;
};

void GoodsLineEntry::enter(int row, int column)
{
    if (m_w.kind().enterFlow == EnterFlow::NextColumn)
        return;
    DocumentLineGrid* g = grid();
    GridModel* m = g->gridModel();
    const int codeColumn = g->columnOfField(QStringLiteral("F_GoodCode"));
    const int amountColumn = g->columnOfField(QStringLiteral("F_Amount"));
    if (column == codeColumn) {
        codeEntered(row);
        return;
    }
    if (m_w.kind().enterFlow != EnterFlow::LookUpAndMove || column != amountColumn ||
        m->value(row, QStringLiteral("F_GoodCode")).toString().trimmed().isEmpty())
        return;
    if (m->value(row, QStringLiteral("F_Amount")).toDouble() == 0) {
        m_w.context().showMess(DocText::ZeroQuantity, MessWarning);
        return;
    }
    const int added = g->appendBlank(m_w.CurrentCode());
    g->setCurrentCell(added, g->positionOfColumn(codeColumn));
}

void GoodsLineEntry::codeEntered(int row, bool moveOn)
{
    DocumentLineGrid* g = grid();
    GridModel* m = g->gridModel();
    const QString text = m->value(row, QStringLiteral("F_GoodCode")).toString().trimmed();
    if (text.isEmpty())
        return;
    // By field, not by place: the operator may have moved the columns.
    const int codeColumn = g->positionOfColumn(g->columnOfField(QStringLiteral("F_GoodCode")));
    const int amountColumn = g->positionOfColumn(g->columnOfField(QStringLiteral("F_Amount")));
    const QString docCode = m_w.CurrentCode();
    auto entry = [&](const QString& typed) {
        GoodsCellAction a = GoodsCellEntry(m_w.context().db(), m_w.context().state().linePrices(), m_w.kind().docMode,
                                           typed, m_w.clientText(), docCode, [g] { return g->lines(); }, row);
        m_w.context().showFailure(a.failure);
        return a;
    };
    GoodsCellAction a = entry(text);
    if (a.kind == GoodsCellAction::Pick) {
        TDlgGoodXz dlg(m_w.context(), &m_w);
        dlg.DocMode = m_w.kind().docMode;
        const bool byBarCode = a.typed.by == TypedGoods::ByBarCode;
        const QString chosen = dlg.PickGoodsBy(byBarCode ? a.typed.key : QString(), byBarCode ? QString() : a.typed.key);
        if (chosen.isEmpty()) { // none chosen: the text stays for correction
            if (moveOn)
                g->setCurrentCell(row, codeColumn);
            return;
        }
        a = entry(chosen); // as if its code had been typed
    }
    switch (a.kind) {
    case GoodsCellAction::Failed:
        if (!a.error.isEmpty())
            m_w.context().showMess(DataDmText::OpenFailed, MessError, a.error);
        if (moveOn)
            g->setCurrentCell(row, codeColumn);
        return;
    case GoodsCellAction::Unknown:
    case GoodsCellAction::Pick: // a goods deleted while the picker was open
        m_w.context().showMess(DocText::UnknownGoods(text), MessWarning);
        if (moveOn)
            g->setCurrentCell(row, codeColumn);
        return;
    case GoodsCellAction::Take:
    case GoodsCellAction::Scan: break;
    }
    const bool scanned = a.kind == GoodsCellAction::Scan;
    if (scanned && a.addTo >= 0) {
        // The goods is on the document already: one more of it; the typed line is blank again.
        m->setValue(a.addTo, QStringLiteral("F_Amount"), m->value(a.addTo, QStringLiteral("F_Amount")).toDouble() + 1);
        m->setValue(row, QStringLiteral("F_GoodCode"), QString());
        if (moveOn)
            g->setCurrentCell(row, codeColumn);
        return;
    }
    const GoodsLine& l = a.line;
    m->setValue(row, QStringLiteral("F_GoodCode"), l.goodCode);
    m->setValue(row, QStringLiteral("F_GoodName"), l.goodName);
    m->setValue(row, QStringLiteral("F_Type"), l.type);
    m->setValue(row, QStringLiteral("F_Spec"), l.specs);
    m->setValue(row, QStringLiteral("F_Unit"), l.unit);
    m->setValue(row, QStringLiteral("F_Price"), QVariant::fromValue(l.price));
    m->setValue(row, QStringLiteral("F_Rate"), 1.0);
    m->setValue(row, QStringLiteral("F_Code"), docCode);
    if (scanned) {
        // Quantity 1 and straight on to the next scan: the code cell of a blank line after it.
        m->setValue(row, QStringLiteral("F_Amount"), 1.0);
        if (!moveOn)
            return;
        int next = row + 1;
        if (next >= m->rowCount() || !g->isBlank(next))
            next = g->appendBlank(docCode);
        g->setCurrentCell(next, codeColumn);
        return;
    }
    if (moveOn && m_w.kind().enterFlow == EnterFlow::LookUpAndMove)
        g->setCurrentCell(row, amountColumn);
}

} // namespace

std::unique_ptr<DocumentLineEntry> makeLineEntry(DocumentEditorWindow& editor)
{
    // One entry per line type, as lineGridOf() keeps one grid per line type.
    switch (editor.kind().lines) {
    case DocLines::Goods: return std::make_unique<GoodsLineEntry>(editor);
    case DocLines::Receivable:
    case DocLines::None: break;
    }
    return std::make_unique<DocumentLineEntry>();
}
