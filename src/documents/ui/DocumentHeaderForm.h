#pragma once

#include "DocumentStore.h"
#include "WindowContext.h"

#include <QGroupBox>
#include <QHash>

class QAction;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QLabel;
class QLineEdit;

// The header panel of a document (GroupBox1), built from the kind's header boxes: each box with its
// given objectName, caption and list, laid out in the kind's order, which is also the order Enter
// and Tab move in. The code box comes first, read only; kinds with invoices get the invoice panel
// pKP (shown only while invoiced). A new box is a row of the kind table, not a widget written here.
class DocumentHeaderForm : public QGroupBox
{
    Q_OBJECT
public:
    // pairsPerRow: caption/box pairs to a row. The context is the editor's: its lists, client
    // look-ups, formats and messages.
    DocumentHeaderForm(const WindowContext& context, const DocumentKind& kind, QWidget* parent, int pairsPerRow = 4);

    // Reads the lists of the drop-down boxes again; what a box shows stays. selectFirst: a box kept
    // for new documents starts on its first entry (when the window is made).
    void fillLists(bool selectFirst = false);

    // Shows a stored header. A date that reads earlier than 1901-08-14 (the absent date of older
    // rows) shows as today.
    void load(const DocumentHeader& h);
    // Shows a new document's header; the boxes the kind keeps for new documents keep their text.
    void loadNew(const DocumentHeader& h);
    // Writes what the boxes say into h; the fields the form has no box for stay as they are.
    void collect(DocumentHeader& h) const;

    // Writes a text into the box of a field (a client, a handler …); nothing when the kind has none.
    void setText(DocField field, const QString& text);
    // The box of a field; null when the kind has none.
    QWidget* box(DocField field) const { return m_boxes.value(int(field)); }
    // The first box Enter reaches (where the focus goes when editing begins).
    QWidget* firstBox() const;
    // Puts the focus on the box of a field; false when the kind has none.
    bool focusBox(DocField field);
    // Enter in a box: the focus moves to the next one in the kind's order. False for the memo and
    // for a target outside the form (the key is not the form's).
    bool enterPressed(QWidget* target);

    // Invoices (kinds that have them): the panel shows while invoiced.
    bool isInvoiced() const { return m_invoiced; }
    void setInvoice(bool invoiced, const InvoiceInfo& info = InvoiceInfo());
    InvoiceInfo invoice() const;

    // The client box by pinyin initials: a text that is no client's name and the initials of one
    // enabled client becomes its name; of several, the client picker opens filtered by them; of
    // none, the client picker opens searching for the text. Run
    // when the box is left or Enter pressed in it (and before a save); nothing for a text already
    // resolved. Emits clientChosen when the box's client may have changed.
    void resolveClient();

    QLineEdit* edtCode;
    QLineEdit* cbeClient = nullptr;
    QLabel* lblBalance = nullptr; // 应收余额 beside the client box (kinds that show it)
    QAction* cbeClientButton = nullptr; // opens the client picker
    QWidget* pKP = nullptr;
    QLineEdit* edtKPtype = nullptr;
    QLineEdit* edtKPdate = nullptr;
    QLineEdit* edtKPcode = nullptr;

Q_SIGNALS:
    // The client box holds a client chosen in the picker or typed and resolved.
    void clientChosen();

private:
    QWidget* makeBox(const HeaderBox& b);
    void place(QWidget* label, QWidget* box, int span);
    void pickClient();

    WindowContext m_context;
    const DocumentKind& m_kind;
    QGridLayout* m_grid;
    int m_perRow;
    int m_cell = 0;
    QHash<int, QWidget*> m_boxes; // by DocField
    bool m_invoiced = false;
    QString m_resolvedClient; // the client box's text last resolved
    bool m_resolving = false;
};

// A read-only box, shaded: shown, not for typing (codes, makers, dates of making).
QLineEdit* ShadedBox(QWidget* parent, const QString& name);
