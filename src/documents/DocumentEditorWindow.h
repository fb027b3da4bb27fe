#pragma once

#include "ChildWindow.h"
#include "DocumentLineReceiver.h"
#include "DocumentStore.h"
#include "Pickers.h"

#include <QDate>
#include <QList>
#include <optional>

// Our own texts of the editors.
namespace DocEditorText {
inline const QString BusyEditing = QStringLiteral("单据窗口正在编辑单据，请先保存或取消！");
// %1 the code shown while editing, %2 the code the document was saved under.
inline const QString Renumbered = QStringLiteral("单据编号%1已被其他操作员使用，本单已保存为%2！");
inline const QString Unsaved = QStringLiteral("当前单据尚未保存，真的要放弃修改并关闭窗口吗？");
} // namespace DocEditorText

class DataGrid;
class QAction;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

// The editor of one kind of sales document: a toolbar, the header panel, the line grid, the
// people panel and a status line over the list of the kind's documents made on one day (the list
// day). The operator pages through that list, begins a new document, edits an unchecked one,
// deletes, checks, unchecks (operator "000"), prints and designs the kind's templates. Everything
// read and written goes through the kind's DocumentStore; refusals and failures are shown with the
// store's message and put the focus on the box it names.
//
// A kind's window is this class configured by its DocumentKind, plus the commands only it has
// (addLineCommand). The goods picker and the line pickers hand their lines to it (GoodsLineReceiver,
// DocumentLineReceiver).
class DocumentEditorWindow : public ChildWindow, public GoodsLineReceiver, public DocumentLineReceiver
{
    Q_OBJECT
public:
    // The window states the toolbar follows (ChildWindow::setState).
    enum State { Browsing = 0, Editing = 1 };

    ~DocumentEditorWindow() override;

    const DocumentKind& kind() const { return m_store.kind(); }
    bool isBrowsing() const { return state() != Editing; }
    bool isEditingExisting() const { return m_editingExisting; }

    // The list day; changing it loads that day's list (the window must be browsing).
    QDate listDay() const;
    void setListDay(const QDate& day);
    // The code of the document to show when the day's list is next loaded.
    QString LocateCode;
    // Loads the day's headers and shows LocateCode's document, else the last one, else a blank form.
    void LoadDayList();
    // Shows the document with this code from the list of `day` (the drill-down of other windows).
    // False when the window is editing (it stays as it is) or the document is not in that list.
    bool openAt(const QString& code, const QDate& day);

    // The shown document: its code ("" while none), the sum of its lines, its invoice state.
    QString CurrentCode() const { return m_currentCode; }
    Money CurrentTotal() const { return m_currentTotal; }
    bool Invoiced() const { return m_invoiced; }
    int listCount() const { return int(m_list.size()); }
    int listRow() const { return m_row; }

    // The receivers: the goods picker and the line pickers append here while editing.
    QString clientText() const override;
    QString currentDocCode() const override;
    void appendGoodsLine(const GoodsLine& line) override;
    // Computes the line amount, posts the line and shows it.
    void appendDocumentLine(const DocumentLine& line) override;

    QLabel* lblTitle;
    QDateEdit* dtpXzDate;
    QLabel* Label22; // 未审核 / 已审核
    QGroupBox* GroupBox1;
    QLineEdit* edtCode;
    QDateEdit* dtpMakeDate;
    QComboBox* cbbDepot = nullptr;
    QComboBox* cbbEmpName = nullptr;
    QLineEdit* cbeClient;
    QAction* cbeClientButton;
    QLineEdit* edtOLDcode;
    QPlainTextEdit* Mem;
    QWidget* pKP = nullptr;
    QLineEdit* edtKPtype = nullptr;
    QLineEdit* edtKPdate = nullptr;
    QLineEdit* edtKPcode = nullptr;
    QLineEdit* edtMaker;
    QLineEdit* edtDate;
    QLineEdit* edtAuditer;
    QLineEdit* edtAudDate;
    DataGrid* DBGridEh1;
    QAction* actAdd;            // 增行 F9
    QAction* actDel;            // 删行 F10
    QAction* actGoods;          // 货品资料: the goods picker
    QAction* Action1 = nullptr; // 销售开票 / 取消开票, kinds with invoices

protected:
    DocumentEditorWindow(const DocumentKind& kind, QWidget* parent);

    // A command of the editing state: a button on the header panel and an entry of the grid's
    // pop-up menu, enabled only while editing, run by its key (empty: none).
    QAction* addLineCommand(const QString& name, const QString& caption, const QKeySequence& key);
    // True (after the notice) when the shown document is checked: no line may change.
    bool refuseIfChecked();
    // True (after the notice, with the focus on the client box) when the client box is empty.
    bool refuseWithoutClient(const QString& notice);
    DocumentStore& store() { return m_store; }

    bool handleKey(QKeyEvent* event, QWidget* target) override;
    bool canClose() override;
    void showEvent(QShowEvent* event) override;

private:
    void buildHeader(QHBoxLayout* lineButtons);
    void buildGrid();
    void bindCommands();

    // The toolbar, the boxes and the grid for browsing or editing; the rights apply while browsing.
    void SetBrowseMode(bool browsing);
    // The list's current row (loaded) or a blank new document. False when the row's document could
    // not be read (deleted meanwhile, or the database failed: then reported).
    bool ShowDocument(bool loaded);
    void showHeader(const DocumentHeader& h, bool stored);
    void ShowInvoiceInfo(bool invoiced);
    void setLines(const QList<DocumentLine>& lines);
    QList<DocumentLine> collectLines() const;
    Document collectDocument() const;
    void makeGridEditable(bool editable);

    void tbNewClick();
    void tbEditClick();
    void tbSaveClick();
    void tbCancelClick();
    void tbDelClick();
    void tbCheckClick();
    void tbFcheckClick();
    void page(int step); // -2 first, -1 prior, 1 next, 2 last
    void print(int templateIndex);
    void design(int templateIndex);
    void actAddClick();
    void actDelClick();
    void Action1Click();
    void pickGoods();
    void pickClient();
    void gridEnter(int row, int column);
    void lineValueChanged(int row, const QString& field);
    // Reloads the list and shows the document with this code (after save, check, uncheck, delete).
    void reloadAt(const QString& code);
    // Shows a refusal or failure of the store, with the focus on the box it names.
    void showResult(const DocResult& r);
    DocOperator currentOperator() const;
    int nextLineRow();

    DocumentStore m_store;
    QList<DocumentHeader> m_list; // the list day's headers
    int m_row = -1;
    QString m_currentCode;
    Money m_currentTotal;
    bool m_invoiced = false;
    bool m_checked = false;
    bool m_editingExisting = false;
    qint64 m_editId = -1;
    QByteArray m_editStamp; // of the shown document as loaded: save refuses it if changed since
    bool m_shown = false;
    QList<QAction*> m_lineCommands; // enabled while editing, run by their keys
};
