/*
 * Builds a document's header panel from the kind's list of header boxes and moves data between
 * those boxes and a DocumentHeader. The constructor creates one widget per box through makeBox and
 * records it in m_boxes by field, so load, loadNew, collect and setText reach each box by field
 * and not by widget type. place() lays caption/box pairs into grid cells row by row, and the
 * optional invoice panel pKP takes a full row below them. The client box turns typed text into a
 * client through ResolveTypedClient or the picker. m_resolvedClient remembers the last text
 * accepted, so the same text is not looked up again.
 */
#include "DocumentHeaderForm.h"

#include "AppState.h"
#include "DataDm.h"
#include "FormKeys.h"
#include "GoodsEntry.h"
#include "KeyPreview.h"
#include "Messages.h"
#include "MoneyEdit.h"
#include "ReturnPicker.h"
#include "UiServices.h"
#include "uDlgCltXz.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>

namespace {

// Used both as the date boxes' display format and to write and parse the invoice date text, so
// setInvoice and invoice() must agree on it or a read-back date comes out invalid.
const QString kDay = QStringLiteral("yyyy-MM-dd");
// Dates before this one are the absent date of older rows.
const QDate kEarliestShown(1901, 8, 14);

// An invalid date, or one earlier than kEarliestShown, becomes Today(); a valid date from that day
// on is shown as stored.
QDate shownOrToday(const QDate& d)
{
    return d.isValid() && d >= kEarliestShown ? d : Today();
}

// Text of the three text-bearing box types; any other widget, such as a QDateEdit, yields an empty
// string.
QString boxText(const QWidget* w)
{
    if (auto* c = qobject_cast<const QComboBox*>(w))
        return c->currentText();
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    if (auto* m = qobject_cast<const QPlainTextEdit*>(w))
        return m->toPlainText();
    return QString();
}

// Counterpart of boxText: widgets of other types are left untouched, so a date box is never
// changed through here.
void setBoxText(QWidget* w, const QString& text)
{
    if (auto* c = qobject_cast<QComboBox*>(w))
        c->setCurrentText(text);
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(text);
    else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
        m->setPlainText(text);
}

} // namespace

// ClickFocus keeps the box out of the keyboard focus chain. Painting its base in the button colour
// makes it look unlike the editable boxes.
QLineEdit* ShadedBox(QWidget* parent, const QString& name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::ClickFocus); // Enter and Tab pass it by
    QPalette p = e->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    e->setPalette(p);
    return e;
}

// The code box takes the first cell. Hidden boxes are still created and kept in m_boxes so load
// and collect fill them, but they get no label, no cell and no place in the tab chain.
DocumentHeaderForm::DocumentHeaderForm(const WindowContext& context, const DocumentKind& kind, QWidget* parent,
                                       int pairsPerRow)
    : QGroupBox(parent), m_context(context), m_kind(kind), m_perRow(pairsPerRow)
{
    setObjectName(QStringLiteral("GroupBox1"));
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(8, 4, 8, 4);
    edtCode = ShadedBox(this, QStringLiteral("edtCode"));
    place(new QLabel(QStringLiteral("单据编号："), this), edtCode, 1);
    m_boxes.insert(int(DocField::Code), edtCode);
    // Made in the kind's order: the focus chain, and so Tab and Enter, follow it.
    QWidget* previous = nullptr;
    for (const HeaderBox& b : kind.headerBoxes) {
        QWidget* w = makeBox(b);
        m_boxes.insert(int(b.field), w);
        if (b.hidden) {
            w->setVisible(false);
            continue;
        }
        auto* label = new QLabel(b.caption, this);
        label->setBuddy(w);
        QWidget* placed = w;
        // With a credit rule, the client box and the balance label share one container cell. Tab
        // order still links the line edit itself, not the container.
        if (b.field == DocField::Client && kind.credit != CreditRule::None) {
            placed = new QWidget(this);
            auto* row = new QHBoxLayout(placed);
            row->setContentsMargins(0, 0, 0, 0);
            row->addWidget(w, 1);
            lblBalance = new QLabel(placed);
            lblBalance->setObjectName(QStringLiteral("lblBalance"));
            row->addWidget(lblBalance);
        }
        place(label, placed, b.span);
        // Chains each visible box after the previous one, so Tab follows the kind's order and not
        // the order of grid cells.
        if (previous)
            setTabOrder(previous, w);
        previous = w;
    }
    if (kind.has(HasInvoice)) {
        pKP = new QWidget(this);
        pKP->setObjectName(QStringLiteral("pKP"));
        auto* row = new QHBoxLayout(pKP);
        row->setContentsMargins(0, 0, 0, 0);
        edtKPtype = ShadedBox(pKP, QStringLiteral("edtKPtype"));
        edtKPdate = ShadedBox(pKP, QStringLiteral("edtKPdate"));
        edtKPcode = ShadedBox(pKP, QStringLiteral("edtKPcode"));
        const QList<QPair<QString, QLineEdit*>> boxes{{QStringLiteral("票据类型："), edtKPtype},
                                                       {QStringLiteral("开票日期："), edtKPdate},
                                                       {QStringLiteral("票据号码："), edtKPcode}};
        for (const auto& [caption, e] : boxes) {
            row->addWidget(new QLabel(caption, pKP));
            row->addWidget(e, 1);
        }
        // Rounds the cell counter up to the start of a row. With 4 pairs per row, cell 5 becomes
        // (5+3)/4*4 = 8, the start of row 2; cell 8 stays 8.
        m_cell = (m_cell + m_perRow - 1) / m_perRow * m_perRow;
        // The panel spans every column of its row: two grid columns per pair.
        m_grid->addWidget(pKP, m_cell / m_perRow, 0, 1, m_perRow * 2);
        pKP->setVisible(false);
    }
    // Only the box columns (1, 3, 5 …) stretch; the caption columns keep their natural width.
    for (int c = 0; c < m_perRow; ++c)
        m_grid->setColumnStretch(c * 2 + 1, 1);
}

// Picks the widget type from the field alone; everything else about the box comes from the kind's
// row.
QWidget* DocumentHeaderForm::makeBox(const HeaderBox& b)
{
    QWidget* w = nullptr;
    switch (b.field) {
    case DocField::MakeDate:
    case DocField::DeliveryDate: {
        auto* d = new QDateEdit(this);
        d->setCalendarPopup(true);
        d->setDisplayFormat(kDay);
        // A new date box starts on today until load gives it a date.
        d->setDate(Today());
        w = d;
        break;
    }
    case DocField::Depot:
    case DocField::EmpName:
    case DocField::Account:
    case DocField::PayMode: {
        auto* c = new QComboBox(this);
        c->setEditable(true);
        // Typed text is not added to the list, so the list stays what fillLists read.
        c->setInsertPolicy(QComboBox::NoInsert);
        w = c;
        break;
    }
    case DocField::Client: {
        cbeClient = new QLineEdit(this);
        // The client box is also stored in cbeClient; resolveClient and pickClient work on that
        // member, not on m_boxes.
        cbeClientButton = AddPickerButton(cbeClient, QStringLiteral("选择往来单位"));
        cbeClientButton->setObjectName(QStringLiteral("cbeClientButton"));
        connect(cbeClientButton, &QAction::triggered, this, &DocumentHeaderForm::pickClient);
        connect(cbeClient, &QLineEdit::editingFinished, this, &DocumentHeaderForm::resolveClient);
        w = cbeClient;
        break;
    }
    case DocField::Mem: {
        auto* m = new QPlainTextEdit(this);
        // Tab leaves the memo instead of inserting a tab character.
        m->setTabChangesFocus(true);
        // Caps the memo at about three lines plus a small margin.
        m->setMaximumHeight(m->fontMetrics().lineSpacing() * 3 + 12);
        w = m;
        break;
    }
    case DocField::Total: {
        auto* e = new MoneyEdit(this);
        e->setFormat(m_context.formats().total);
        w = e;
        break;
    }
    default:
        w = new QLineEdit(this);
        break;
    }
    w->setObjectName(b.objectName);
    return w;
}

// Counts cells in caption/box pairs. Example with 4 per row: cell 3, span 2 gives 3+2 > 4, so it
// moves to cell 4 (row 1, column 0). The box covers grid columns 1 to 3, and the counter becomes
// 6.
void DocumentHeaderForm::place(QWidget* label, QWidget* box, int span)
{
    // A span outside 1…pairs per row is clamped, so a box never covers more than one row.
    span = qBound(1, span, m_perRow);
    if (m_cell % m_perRow + span > m_perRow) // does not fit in what is left of the row
        m_cell = (m_cell / m_perRow + 1) * m_perRow;
    const int row = m_cell / m_perRow, col = m_cell % m_perRow * 2;
    m_grid->addWidget(label, row, col, Qt::AlignRight | Qt::AlignVCenter);
    m_grid->addWidget(box, row, col + 1, 1, span * 2 - 1);
    m_cell += span;
}

// Only editable drop-downs whose kind row names a list are refilled; other boxes are skipped.
void DocumentHeaderForm::fillLists(bool selectFirst)
{
    for (const HeaderBox& b : m_kind.headerBoxes) {
        auto* c = qobject_cast<QComboBox*>(box(b.field));
        if (!c || b.list.isEmpty())
            continue;
        // The text shown before refilling, written back afterwards, so a value not in the new list
        // survives.
        const QString shown = c->currentText();
        if (b.list == EmployeeList)
            FillCombo(m_context, ReturnPicker::handlerNamesQuery(), c);
        else
            FillCodeCombo(m_context, c, b.list);
        // The first entry is used only when asked for, only for boxes kept on new documents, and
        // only when the list is not empty. Otherwise no entry is selected and the old text
        // returns.
        if (selectFirst && b.keptOnNew && c->count() > 0) {
            c->setCurrentIndex(0);
        } else {
            c->setCurrentIndex(-1);
            c->setCurrentText(shown);
        }
    }
}

// Writes every header box of the kind. Fields of the header with no box in this kind are ignored.
void DocumentHeaderForm::load(const DocumentHeader& h)
{
    edtCode->setText(h.code);
    for (const HeaderBox& b : m_kind.headerBoxes) {
        QWidget* w = box(b.field);
        switch (b.field) {
        case DocField::MakeDate: static_cast<QDateEdit*>(w)->setDate(shownOrToday(h.makeDate)); break;
        case DocField::DeliveryDate: static_cast<QDateEdit*>(w)->setDate(shownOrToday(h.deliveryDate)); break;
        case DocField::Depot: setBoxText(w, h.depot); break;
        case DocField::EmpName: setBoxText(w, h.empName); break;
        case DocField::Account: setBoxText(w, h.account); break;
        case DocField::PayMode: setBoxText(w, h.payMode); break;
        case DocField::Client: setBoxText(w, h.client); break;
        case DocField::OldCode: setBoxText(w, h.oldCode); break;
        case DocField::Mem: setBoxText(w, h.mem); break;
        case DocField::Total: static_cast<MoneyEdit*>(w)->setValue(h.total); break;
        default: break;
        }
    }
    InvoiceInfo info;
    info.date = h.invoiceDate;
    info.type = h.invoiceType;
    info.number = h.invoiceNumber;
    // The panel shows only for kinds that have invoices and headers marked invoiced; otherwise its
    // fields are cleared.
    setInvoice(m_kind.has(HasInvoice) && h.invoiced, info);
    // A document's client as stored is no text typed: it stays as it is.
    if (cbeClient)
        m_resolvedClient = cbeClient->text();
}

// Reads the kept boxes' text before load overwrites them, then writes it back. Date boxes yield no
// text here, so they take the header's date.
void DocumentHeaderForm::loadNew(const DocumentHeader& h)
{
    QHash<int, QString> kept;
    for (const HeaderBox& b : m_kind.headerBoxes)
        if (b.keptOnNew)
            kept.insert(int(b.field), boxText(box(b.field)));
    load(h);
    for (auto it = kept.cbegin(); it != kept.cend(); ++it)
        setBoxText(box(DocField(it.key())), it.value());
}

// Only the code is trimmed; the other texts are stored as typed.
void DocumentHeaderForm::collect(DocumentHeader& h) const
{
    h.code = edtCode->text().trimmed();
    for (const HeaderBox& b : m_kind.headerBoxes) {
        const QWidget* w = box(b.field);
        switch (b.field) {
        case DocField::MakeDate: h.makeDate = static_cast<const QDateEdit*>(w)->date(); break;
        case DocField::DeliveryDate: h.deliveryDate = static_cast<const QDateEdit*>(w)->date(); break;
        case DocField::Depot: h.depot = boxText(w); break;
        case DocField::EmpName: h.empName = boxText(w); break;
        case DocField::Account: h.account = boxText(w); break;
        case DocField::PayMode: h.payMode = boxText(w); break;
        case DocField::Client: h.client = boxText(w); break;
        case DocField::OldCode: h.oldCode = boxText(w); break;
        case DocField::Mem: h.mem = boxText(w); break;
        case DocField::Total: h.total = static_cast<const MoneyEdit*>(w)->value(); break;
        default: break;
        }
    }
    // Invoice fields are written only for kinds with invoices; otherwise h keeps its own.
    if (m_kind.has(HasInvoice)) {
        const InvoiceInfo info = invoice();
        h.invoiced = m_invoiced;
        h.invoiceDate = info.date;
        h.invoiceType = info.type;
        h.invoiceNumber = info.number;
    }
}

void DocumentHeaderForm::setText(DocField field, const QString& text)
{
    if (QWidget* w = box(field))
        setBoxText(w, text);
    // Text set from code counts as resolved, so leaving the box does not look it up again.
    if (field == DocField::Client && cbeClient)
        m_resolvedClient = cbeClient->text();
}

// Returns the first box not marked hidden, in the kind's order; edtCode when every box is hidden.
QWidget* DocumentHeaderForm::firstBox() const
{
    for (const HeaderBox& b : m_kind.headerBoxes)
        if (!b.hidden)
            return box(b.field);
    return edtCode;
}

bool DocumentHeaderForm::focusBox(DocField field)
{
    QWidget* w = box(field);
    // isVisibleTo(this) is false for hidden boxes even while the form itself is not yet shown.
    if (!w || !w->isVisibleTo(this))
        return false;
    w->setFocus();
    return true;
}

bool DocumentHeaderForm::enterPressed(QWidget* target)
{
    // Boxes IsMemo accepts keep Enter for themselves; a target outside the form is not this form's
    // key.
    if (!target || !isAncestorOf(target) || IsMemo(target))
        return false;
    FocusNext(this, target);
    return true;
}

void DocumentHeaderForm::setInvoice(bool invoiced, const InvoiceInfo& info)
{
    // Never true without the panel, so isInvoiced stays false for kinds without invoices.
    m_invoiced = invoiced && pKP;
    if (!pKP)
        return;
    pKP->setVisible(m_invoiced);
    // An invalid date shows as an empty field; every field is cleared when not invoiced.
    edtKPdate->setText(m_invoiced && info.date.isValid() ? info.date.toString(kDay) : QString());
    edtKPtype->setText(m_invoiced ? info.type : QString());
    edtKPcode->setText(m_invoiced ? info.number : QString());
}

// Returns an empty InvoiceInfo when the kind has no panel. A date text not in kDay form parses to
// an invalid date.
InvoiceInfo DocumentHeaderForm::invoice() const
{
    InvoiceInfo info;
    if (!pKP)
        return info;
    info.date = QDate::fromString(edtKPdate->text().trimmed(), kDay);
    info.type = edtKPtype->text();
    info.number = edtKPcode->text();
    return info;
}

void DocumentHeaderForm::pickClient()
{
    TDlgCltXz dlg(m_context, this);
    dlg.TypeFilter.clear();
    // A blank or cancelled choice leaves the typed text as it was.
    const QString chosen = dlg.PickClient(cbeClient->text());
    if (!chosen.trimmed().isEmpty())
        cbeClient->setText(chosen);
    // Whatever the box now holds counts as resolved, and clientChosen is emitted even when nothing
    // was picked.
    m_resolvedClient = cbeClient->text();
    emit clientChosen();
}

void DocumentHeaderForm::resolveClient()
{
    // Skips work when the text is unchanged since the last resolve. m_resolving blocks a second
    // run while this one is in progress: a picker opened here takes the focus, which ends editing
    // and emits editingFinished again.
    if (!cbeClient || m_resolving || !isEnabled() || cbeClient->text() == m_resolvedClient)
        return;
    m_resolving = true;
    QString error;
    // The lookup goes to the context's database; on failure, error carries the message shown next.
    const TypedClient r = ResolveTypedClient(m_context.db(), cbeClient->text(), &error);
    if (r.failed) {
        m_context.showMess(DataDmText::OpenFailed, MessError, error);
    } else if (r.outcome == TypedClient::Name) {
        cbeClient->setText(r.name);
    } else if (r.outcome == TypedClient::Several) {
        TDlgCltXz dlg(m_context, this);
        dlg.TypeFilter.clear();
        cbeClient->setText(dlg.PickClientBy(cbeClient->text(), r.key));
    } else if (!cbeClient->text().trimmed().isEmpty()) {
        // No client of that name or those initials: the picker, searching for what was typed, so
        // the clerk chooses one instead of saving a sale to nobody (the save would refuse it).
        TDlgCltXz dlg(m_context, this);
        dlg.TypeFilter.clear();
        cbeClient->setText(dlg.PickClientBy(cbeClient->text(), cbeClient->text().trimmed()));
    }
    // The box's text after any choice, or the unchanged text after a failure, becomes the resolved
    // one, so the same text is not looked up again.
    m_resolvedClient = cbeClient->text();
    m_resolving = false;
    emit clientChosen();
}
