/*
 * Implements the code-list dialog: one tab per CodeListKinds entry, a shared one-column grid, a
 * toolbar and a status bar. The grid never writes to the database directly. showRows copies rows
 * from the CodeListBuffer into the grid, gridRows reads them back, and only the buffer's save
 * writes them. setEditing switches the toolbar between browse buttons and save/cancel and disables
 * the tabs, so the page cannot change while edits are pending. Keys pass through KeyPreview into
 * handleKey for shortcuts.
 */
#include "uFrmCodeMan.h"

#include "AppState.h"
#include "DataDm.h"
#include "DataGrid.h"
#include "KeyPreview.h"
#include "MasterListWindow.h"
#include "MasterPrinting.h"
#include "Messages.h"

#include <QKeyEvent>
#include <QLabel>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The field order shared by showRows and gridRows: the id, null for entries not yet saved, then
// the name.
const QStringList kFields = {QStringLiteral("F_ID"), QStringLiteral("F_Name")};
}

TFrmCodeMan::TFrmCodeMan(const WindowContext& context, QWidget* parent)
    : QDialog(parent), m_context(context), m_buffer(context.db())
{
    setObjectName(QStringLiteral("FrmCodeMan"));
    setWindowTitle(QStringLiteral("选项设置"));
    resize(720, 460);

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    auto button = [this, bar](const char* name, const QString& text, QStyle::StandardPixmap icon) {
        auto* b = new QToolButton(bar);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setIcon(style()->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(true);
        bar->addWidget(b);
        return b;
    };
    tbNew = button("tbNew", QStringLiteral("新增"), QStyle::SP_FileIcon);
    tbEdit = button("tbEdit", QStringLiteral("修改"), QStyle::SP_FileDialogDetailedView);
    tbSave = button("tbSave", QStringLiteral("保存"), QStyle::SP_DialogSaveButton);
    tbCancel = button("tbCancel", QStringLiteral("取消"), QStyle::SP_DialogCancelButton);
    tbDel = button("tbDel", QStringLiteral("删除"), QStyle::SP_TrashIcon);
    bar->addSeparator();
    tbRefresh = button("tbRefresh", QStringLiteral("刷新"), QStyle::SP_BrowserReload);
    tbPrint = button("tbPrint", QStringLiteral("打印"), QStyle::SP_FileDialogListView);
    tbExit = button("tbExit", QStringLiteral("退出"), QStyle::SP_DialogCloseButton);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    for (const CodeListKind& k : CodeListKinds()) {
        auto* page = new QWidget;
        page->setObjectName(k.page);
        PageControl1->addTab(page, k.caption);
    }
    PageControl1->setDocumentMode(true);
    // Only the tab bar is shown: the pages are empty widgets, and the grid below shows the current
    // kind.
    PageControl1->setMaximumHeight(PageControl1->tabBar()->sizeHint().height());

    DBGridEh1 = new DataGrid(m_context, this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setFooterVisible(false);
    DBGridEh1->setEnterMovesToNextColumn(true);
    DBGridEh1->setMultiSelect(false);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    // Of the four status panels, only panel 1 stretches. Panel 2 shows the record count and panel
    // 3 the brand text.
    for (int i = 0; i < 4; ++i) {
        m_panels[i] = new QLabel(StatusBar1);
        m_panels[i]->setMinimumWidth(i == 3 ? 160 : 100);
        StatusBar1->addWidget(m_panels[i], i == 1 ? 1 : 0);
    }

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(bar);
    box->addWidget(PageControl1);
    box->addWidget(DBGridEh1, 1);
    box->addWidget(StatusBar1);

    connect(tbNew, &QToolButton::clicked, this, &TFrmCodeMan::tbNewClick);
    connect(tbEdit, &QToolButton::clicked, this, &TFrmCodeMan::tbEditClick);
    connect(tbSave, &QToolButton::clicked, this, &TFrmCodeMan::tbSaveClick);
    connect(tbCancel, &QToolButton::clicked, this, &TFrmCodeMan::tbCancelClick);
    connect(tbDel, &QToolButton::clicked, this, &TFrmCodeMan::tbDelClick);
    connect(tbRefresh, &QToolButton::clicked, this, &TFrmCodeMan::tbRefreshClick);
    connect(tbPrint, &QToolButton::clicked, this, [this] { PrintMasterGrid(DBGridEh1, QStringLiteral("基本代码列表")); });
    connect(tbExit, &QToolButton::clicked, this, &QDialog::reject);
    connect(PageControl1, &QTabWidget::currentChanged, this, &TFrmCodeMan::openKind);
    connect(DBGridEh1, &DataGrid::rowDoubleClicked, this, [this] {
        // A double click starts editing only in browse mode, when "修改" is enabled.
        if (tbEdit->isEnabled())
            tbEditClick();
    });
    m_keys = new KeyPreview(this, [this](QKeyEvent* e, QWidget* target) { return handleKey(e, target); });
    setEditing(false);
}

void TFrmCodeMan::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The current page loads on the first show only; later shows keep the grid as it is.
    if (m_shown)
        return;
    m_shown = true;
    m_panels[3]->setText(m_context.state().BrandText + QStringLiteral("  "));
    openKind();
}

QString TFrmCodeMan::currentType() const
{
    // qMax turns index -1 (no current tab) into the first kind.
    return CodeListKinds().at(qMax(0, PageControl1->currentIndex())).type();
}

void TFrmCodeMan::openKind()
{
    const CodeListKind& kind = CodeListKinds().at(qMax(0, PageControl1->currentIndex()));
    GridColumn name = Column(QStringLiteral("F_Name"), kind.caption, 300);
    // Only the name column is shown, and it is made writable. The id travels in the rows without a
    // column.
    name.readOnly = false;
    DBGridEh1->setColumns({name});
    // On a load failure the message is shown, and the grid is filled from whatever the buffer then
    // holds.
    if (!m_buffer.load(kind.type()))
        m_context.showMess(DataDmText::OpenFailed, MessError);
    showRows();
}

void TFrmCodeMan::showRows()
{
    QList<QVariantList> values;
    for (const CodeEntry& e : m_buffer.rows())
        values.append({e.id >= 0 ? QVariant(e.id) : QVariant(), e.name});
    DBGridEh1->setRows(kFields, values);
    // Editability is applied again after the rows are set, to match m_editing.
    DBGridEh1->setEditable(m_editing);
    m_panels[2]->setText(QStringLiteral("记录数：") + QString::number(values.size()));
}

QList<CodeEntry> TFrmCodeMan::gridRows() const
{
    QList<CodeEntry> rows;
    GridModel* m = DBGridEh1->gridModel();
    for (int r = 0; r < m->rowCount(); ++r) {
        const QVariant id = m->value(r, QStringLiteral("F_ID"));
        rows.append({id.isNull() ? qint64(-1) : id.toLongLong(), m->value(r, QStringLiteral("F_Name")).toString()});
    }
    return rows;
}

void TFrmCodeMan::setEditing(bool on)
{
    m_editing = on;
    for (QToolButton* b : {tbNew, tbEdit, tbDel, tbExit, tbRefresh, tbPrint})
        b->setEnabled(!on);
    tbSave->setEnabled(on);
    tbCancel->setEnabled(on);
    PageControl1->setEnabled(!on);
    DBGridEh1->setEditable(on);
}

void TFrmCodeMan::commitCellEdit()
{
    // Clearing focus from a cell editor inside the grid's viewport ends the edit, so the typed
    // text reaches the model before gridRows reads it.
    if (QWidget* f = focusWidget(); f && DBGridEh1->viewport()->isAncestorOf(f))
        f->clearFocus();
}

void TFrmCodeMan::tbNewClick()
{
    setEditing(true);
    // The appended row is made current, and its name cell is opened for typing at once.
    const int row = DBGridEh1->gridModel()->appendRow();
    DBGridEh1->setCurrentCell(row, 0);
    DBGridEh1->setFocus();
    DBGridEh1->edit(DBGridEh1->currentIndex());
}

void TFrmCodeMan::tbEditClick()
{
    if (DBGridEh1->gridModel()->rowCount() == 0) {
        m_context.showMess(QStringLiteral("此表为空，没有记录需要修改！"), MessError);
        return;
    }
    setEditing(true);
    DBGridEh1->setFocus();
}

void TFrmCodeMan::tbSaveClick()
{
    commitCellEdit();
    // Editing ends before the save, so the dialog returns to browse mode even when the save fails.
    setEditing(false);
    m_buffer.setRows(gridRows());
    if (!m_buffer.save()) {
        // The changes stay held: the next save writes them, cancel or refresh drops them.
        m_context.showMess(DataDmText::OperFailed, MessError);
        return;
    }
    showRows();
}

void TFrmCodeMan::tbCancelClick()
{
    commitCellEdit();
    setEditing(false);
    // A failed cancel is reported, and the grid is still redrawn from the buffer's current rows.
    if (!m_buffer.cancel())
        m_context.showMess(DataDmText::OpenFailed, MessError);
    showRows();
}

void TFrmCodeMan::tbRefreshClick()
{
    // Refresh reloads the current kind from the database, dropping any held changes.
    if (!m_buffer.load(currentType()))
        m_context.showMess(DataDmText::OpenFailed, MessError);
    showRows();
}

void TFrmCodeMan::tbDelClick()
{
    const int row = DBGridEh1->currentRow();
    if (DBGridEh1->gridModel()->rowCount() == 0 || row < 0) {
        m_context.showMess(QStringLiteral("此表是空表，不需要删除！"), MessInfo);
        return;
    }
    const CodeListKind& kind = CodeListKinds().at(qMax(0, PageControl1->currentIndex()));
    const QString name = DBGridEh1->gridModel()->value(row, QStringLiteral("F_Name")).toString();
    if (m_context.showMess(CodeDeleteQuestion(kind.caption, name), MessQuestion) == AnswerNo)
        return;
    // The row is removed from the grid's own rows, and the rest are saved at once, without
    // entering edit mode.
    QList<CodeEntry> rows = gridRows();
    rows.removeAt(row);
    m_buffer.setRows(rows);
    if (!m_buffer.save()) {
        m_context.showMess(DataDmText::OperFailed, MessError);
        return;
    }
    showRows();
    // The same index stays selected, clamped to the new last row. Deleting row 2 of 3 selects row
    // 1, while deleting row 0 leaves the default selection.
    if (row > 0)
        DBGridEh1->setCurrentRow(qMin(row, DBGridEh1->gridModel()->rowCount() - 1));
}

bool TFrmCodeMan::handleKey(QKeyEvent* e, QWidget* target)
{
    const int key = e->key();
    // Only Ctrl, Alt and Shift are counted, so keypad Enter, which carries the keypad modifier, is
    // handled like Return.
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    auto press = [](QToolButton* b) {
        if (b->isEnabled())
            b->click();
        // A shortcut is consumed even when its button is disabled, so the key never reaches the
        // focused widget.
        return true;
    };
    if (mods == Qt::ControlModifier) {
        if (key == Qt::Key_A)
            return press(tbNew);
        if (key == Qt::Key_E)
            return press(tbEdit);
        if (key == Qt::Key_S)
            return press(tbSave);
        // Other Ctrl combinations are passed on to the target.
        return false;
    }
    if (mods != Qt::NoModifier)
        return false;
    const bool inGrid = target == DBGridEh1 || DBGridEh1->isAncestorOf(target);
    switch (key) {
    case Qt::Key_Escape:
        // Escape cancels pending edits in edit mode and closes the dialog in browse mode. Either
        // way the key is consumed.
        if (tbCancel->isEnabled())
            tbCancelClick();
        else
            reject();
        return true;
    case Qt::Key_Delete:
        // While a name is typed in the grid, Del edits the text.
        if (!tbDel->isEnabled() || IsTextInput(target))
            return false;
        return press(tbDel);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (inGrid || IsMemo(target))
            return false; // the grid moves to its next column
        // Outside the grid and memo boxes, Enter moves the focus to the next control.
        FocusNext(this, target);
        return true;
    default:
        return false;
    }
}
