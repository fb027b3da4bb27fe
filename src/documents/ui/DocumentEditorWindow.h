#pragma once

#include "ChildWindow.h"
#include "DocumentHeaderForm.h"
#include "DocumentLineGrid.h"
#include "DocumentLineReceiver.h"
#include "DocumentSession.h"
#include "GoodsLines.h"
#include "Pickers.h"

#include <QDate>
#include <QList>
#include <functional>
#include <memory>

// Our own texts of the editors.
namespace DocEditorText {
inline const QString BusyEditing = QStringLiteral("单据窗口正在编辑单据，请先保存或取消！");
// %1 the code shown while editing, %2 the code the document was saved under.
inline const QString Renumbered = QStringLiteral("单据编号%1已被其他操作员使用，本单已保存为%2！");
inline const QString Unsaved = QStringLiteral("当前单据尚未保存，真的要放弃修改并关闭窗口吗？");
// 取消 (or Esc) with changes typed since editing began; 否 (Enter) keeps editing.
inline const QString CancelUnsaved = QStringLiteral("当前单据尚未保存，真的要放弃修改吗？");
} // namespace DocEditorText

class DocumentLineEntry;
class GridPager;
class QAction;
class QComboBox;
class QDateEdit;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// The editor of one kind of sales document: a toolbar, the header form, the line grid, the people
// panel and a status line over the documents of the kind made on one day (the list day). The
// operator pages through that list, begins a new document, edits an unchecked one, deletes, checks,
// unchecks (operator "000"), prints and designs the kind's templates.
//
// Everything that differs between the kinds is data: the header boxes, the line grid and the
// commands come from the kind table (DocumentKind, LineGrid); what is shown and changed is a
// DocumentSession over the kind's DocumentStore. A kind's window is this class plus the handlers of
// its own commands (onKindCommand) and, for lines that are not goods, its line picker (pickLines).
// The goods picker and the line pickers hand their lines to it (GoodsLineReceiver,
// DocumentLineReceiver).
class DocumentEditorWindow : public ChildWindow, public GoodsLineReceiver, public DocumentLineReceiver
{
    Q_OBJECT
public:
    // The window states the toolbar follows (ChildWindow::setState).
    enum State { Browsing = 0, Editing = 1 };

    ~DocumentEditorWindow() override;

    const DocumentKind& kind() const { return m_session.kind(); }
    bool isBrowsing() const { return m_session.isBrowsing(); }
    bool isEditingExisting() const { return m_session.mode() == DocumentSession::Mode::EditingExisting; }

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
    // Begins a new document (新增) and fills it from `source`: its client, source number, handler
    // and lines, unsaved. Work being edited here is dropped: the caller asks first. False when 新增
    // may not run (the operator's rights) or failed (then reported).
    bool beginNewFrom(const Document& source);

    // The shown document: its code ("" while none), the sum of its lines as stored, its invoice state.
    QString CurrentCode() const { return m_session.code(); }
    Money CurrentTotal() const { return m_currentTotal; }
    bool Invoiced() const { return GroupBox1->isInvoiced(); }
    bool isChecked() const { return m_session.isChecked(); }
    int listCount() const { return int(m_session.list().size()); }
    int listRow() const { return m_session.row(); }

    // The receivers: the goods picker and the line pickers append here while editing.
    QString clientText() const override;
    QString currentDocCode() const override;
    void appendGoodsLine(const GoodsLine& line) override;
    // Goods lines get their amount; the line is posted and shown.
    void appendDocumentLine(const DocumentLine& line) override;
    // The lines as the grid holds them now.
    QList<DocumentLine> currentLines() const override { return DBGridEh1->lines(); }

    QLabel* lblTitle;
    QDateEdit* dtpXzDate;
    QLabel* Label22; // 未审核 / 已审核
    DocumentHeaderForm* GroupBox1;
    // Boxes of the header form, for the kinds that have them (null otherwise).
    QLineEdit* edtCode;
    QDateEdit* dtpMakeDate = nullptr;
    QComboBox* cbbDepot = nullptr;
    QComboBox* cbbEmpName = nullptr;
    QLineEdit* cbeClient = nullptr;
    QAction* cbeClientButton = nullptr;
    QLineEdit* edtOLDcode = nullptr; // the source number, whatever its objectName
    QPlainTextEdit* Mem = nullptr;
    QWidget* pKP = nullptr;
    QLineEdit* edtKPtype = nullptr;
    QLineEdit* edtKPdate = nullptr;
    QLineEdit* edtKPcode = nullptr;
    QLineEdit* edtMaker;
    QLineEdit* edtDate;
    QLineEdit* edtAuditer;
    QLineEdit* edtAudDate = nullptr;   // kinds whose check keeps a date
    QLineEdit* ceTotalPrice = nullptr; // lines whose total shows in a box (receipts)
    DocumentLineGrid* DBGridEh1;
    QAction* actAdd;             // 增行 F9
    QAction* actDel;             // 删行 F10
    QAction* actGoods = nullptr; // 货品资料: the goods picker (goods lines)
    QAction* Action1 = nullptr;  // 销售开票 / 取消开票, kinds with invoices

protected:
    DocumentEditorWindow(const WindowContext& context, const DocumentKind& kind, QWidget* parent);

    // The action of one of the kind's own commands, with its handler (run only while enabled).
    QAction* onKindCommand(const QString& name, std::function<void()> handler);
    // Opens the picker of the line type (the button of a line cell, 货品资料): the line entry's
    // (the goods picker for goods lines); a window with other lines brings its own.
    virtual void pickLines();
    // True (after the notice) when the shown document is checked: no line may change.
    bool refuseIfChecked();
    // True (after the notice, with the focus on the client box) when the client box is empty.
    bool refuseWithoutClient(const QString& notice);
    DocumentSession& session() { return m_session; }
    const DocOperator currentOperator() const;

    bool handleKey(QKeyEvent* event, QWidget* target) override;
    bool canClose() override;
    void showEvent(QShowEvent* event) override;

private:
    QAction* addLineAction(const QString& name, const QString& caption, const QKeySequence& key, bool button,
                           bool menu);
    void buildPeoplePanel(QWidget* panel);
    void bindCommands();

    // Follows the session: toolbar, boxes and grid for browsing or editing (the rights apply while
    // browsing), the commands by their conditions, and the focus on a widget of the window.
    void SetBrowseMode(bool browsing);
    void updateCommands();
    // Shows the session's document: header, people, check state, lines.
    void showDocument();
    void showTotal();
    // 应收余额 beside the client box: the receivable of the client the box names.
    void showBalance();
    Document collectDocument() const;
    // What the operator has typed, as one value: the document as collected, blank lines left out.
    // Equal to the value taken when editing began while nothing was changed.
    QByteArray typedState() const;

    void tbNewClick();
    void tbEditClick();
    void tbSaveClick();
    void tbCancelClick();
    void tbDelClick();
    void tbCheckClick();
    void tbFcheckClick();
    void print(int templateIndex);
    void design(int templateIndex);
    void actAddClick();
    void actDelClick();
    void Action1Click();
    void gridEnter(int row, int column);
    // After a change of the list (load, save, delete, check): the document shown and the count.
    void afterListChange();
    // Shows a refusal or failure, with the focus on the box it names.
    void showResult(const DocResult& r);

    DocumentSession m_session;
    std::unique_ptr<DocumentLineEntry> m_lineEntry; // the input rules of the kind's line type
    std::unique_ptr<GridPager> m_pager;
    Money m_currentTotal;
    bool m_shown = false;
    QByteArray m_stateAtBegin; // typedState() when 新增 or 修改 began
    QList<QAction*> m_editActions;               // enabled while editing, run by their keys
    QList<QPair<QAction*, CommandWhen>> m_kindActions;
    QHash<QString, std::function<void()>> m_kindHandlers;
    QHBoxLayout* m_commandRow;
};
