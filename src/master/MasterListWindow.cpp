/*
 * Builds the shared window of a master list from a MasterListConfig: a toolbar, a search row, a
 * data grid and a status bar. A search becomes a statement through BuildMasterListQuery, made from
 * the chosen field, the typed or chosen value, the inactive check box and extraCondition. The grid
 * opens that statement keyed by MasterListKeys, so it reads the list block by block. The last
 * statement is kept in m_lastSql, so reopen and reopenAndLocate can run it again after an edit or
 * a deletion without reading the search row. The navigation buttons enable and disable each other
 * as the current row moves, and a KeyPreview routes shortcut keys to the toolbar buttons.
 */
#include "MasterListWindow.h"

#include "AppState.h"
#include "DataDm.h"
#include "KeyPreview.h"
#include "MasterPrinting.h"
#include "Messages.h"
#include "UiServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Appends a text-under-icon button to the bar, so the order of the calls in the constructor is the
// order of the buttons on the toolbar.
QToolButton* toolButton(QToolBar* bar, const char* name, const QString& text, QStyle::StandardPixmap icon)
{
    auto* b = new QToolButton(bar);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setIcon(bar->style()->standardIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    bar->addWidget(b);
    return b;
}
} // namespace

// Fills a grid column description from its field name, caption, width and alignment; every other
// member of GridColumn keeps its default.
GridColumn Column(const QString& field, const QString& caption, int width, Qt::Alignment alignment)
{
    GridColumn c;
    c.fieldName = field;
    c.caption = caption;
    c.width = width;
    c.alignment = alignment;
    return c;
}

TMasterListWindow::TMasterListWindow(const MasterListConfig& config, QWidget* parent)
    : QWidget(parent), m_config(config)
{
    setObjectName(config.objectName);
    setWindowTitle(config.caption);
    resize(900, 560);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    tbNew = toolButton(ToolBar1, "tbNew", QStringLiteral("新增"), QStyle::SP_FileIcon);
    tbEdit = toolButton(ToolBar1, "tbEdit", QStringLiteral("修改"), QStyle::SP_FileDialogDetailedView);
    tbDel = toolButton(ToolBar1, "tbDel", QStringLiteral("删除"), QStyle::SP_TrashIcon);
    ToolBar1->addSeparator();
    tbFirst = toolButton(ToolBar1, "tbFirst", QStringLiteral("首项"), QStyle::SP_MediaSkipBackward);
    tbPrior = toolButton(ToolBar1, "tbPrior", QStringLiteral("前项"), QStyle::SP_MediaSeekBackward);
    tbNext = toolButton(ToolBar1, "tbNext", QStringLiteral("后项"), QStyle::SP_MediaSeekForward);
    tbLast = toolButton(ToolBar1, "tbLast", QStringLiteral("末项"), QStyle::SP_MediaSkipForward);
    ToolBar1->addSeparator();
    tbQuery = toolButton(ToolBar1, "tbQuery", QStringLiteral("查询"), QStyle::SP_FileDialogContentsView);
    // The query button is created but hidden, since searches run from the search row. In a
    // QToolBar a widget added by addWidget is hidden through its action, and the last action at
    // this point is the query button's.
    tbQuery->setVisible(false);
    ToolBar1->actions().last()->setVisible(false);
    tbPrint = toolButton(ToolBar1, "tbPrint", QStringLiteral("打印"), QStyle::SP_DialogSaveButton);
    // The export button exists only when the config names one; otherwise tbExport is not set here,
    // and the connect below tests it before use.
    if (!config.exportButton.isEmpty())
        tbExport = toolButton(ToolBar1, config.exportButton.toLatin1().constData(), QStringLiteral("导出"),
                              QStyle::SP_ArrowRight);
    tbExit = toolButton(ToolBar1, "tbExit", QStringLiteral("退出"), QStyle::SP_DialogCloseButton);

    // Search panel
    auto* search = new QWidget(this);
    search->setObjectName(QStringLiteral("Panel1"));
    auto* searchRow = new QHBoxLayout(search);
    searchRow->setContentsMargins(6, 2, 6, 2);
    ComboBox1 = new QComboBox(search);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    for (const SearchField& f : config.list->searchFields)
        ComboBox1->addItem(f.caption);
    ComboBox1->setCurrentIndex(-1); // no search field chosen: no condition
    ComboBox1->setMinimumWidth(110);
    Edit1 = new QLineEdit(search);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMinimumWidth(180);
    ComboBox2 = new QComboBox(search);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setMinimumWidth(180);
    // ComboBox2 takes Edit1's place for a field with fixed choices; ComboBox1Change swaps which of
    // the two is visible.
    ComboBox2->setVisible(false);
    SpeedButton1 = new QToolButton(search);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("查询"));
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    SpeedButton1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    CheckBox2 = new QCheckBox(config.inactiveCaption, search);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    searchRow->addWidget(new QLabel(QStringLiteral("查询类型："), search));
    searchRow->addWidget(ComboBox1);
    searchRow->addSpacing(8);
    searchRow->addWidget(new QLabel(QStringLiteral("查询内容："), search));
    searchRow->addWidget(Edit1);
    searchRow->addWidget(ComboBox2);
    searchRow->addWidget(SpeedButton1);
    searchRow->addSpacing(8);
    searchRow->addWidget(CheckBox2);
    searchRow->addStretch(1);
    m_search = searchRow;

    // Grid
    DBGridEh1 = new DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setColumns(config.columns);
    DBGridEh1->setRowSelect(true);
    DBGridEh1->setMultiSelect(true);
    DBGridEh1->setSortRule(config.sortRule);
    DBGridEh1->setSortSkipPart(config.sortSkipPart);
    DBGridEh1->enableLayoutMenu(config.layoutSaves ? config.layoutKey : QString());
    // A row whose inactive field (as inactiveField gives it) is nonzero is drawn red on the button
    // colour. When there is no inactive field, every row keeps the default colours.
    DBGridEh1->setRowColors([this](int row) -> DataGrid::RowColors {
        const QString field = inactiveField();
        if (!field.isEmpty() && DBGridEh1->gridModel()->value(row, field).toInt() != 0)
            return {Qt::red, palette().color(QPalette::Button)};
        return {};
    });

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    // Four panels: panel 1 stretches to fill the bar, panel 2 shows the record count (showCount),
    // and panel 3 shows the brand text set on the first show.
    for (int i = 0; i < 4; ++i) {
        StatusPanels[i] = new QLabel(StatusBar1);
        StatusPanels[i]->setMinimumWidth(i == 3 ? 160 : 120);
        StatusBar1->addWidget(StatusPanels[i], i == 1 ? 1 : 0);
    }

    m_body = new QHBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->addWidget(DBGridEh1, 1);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(ToolBar1);
    box->addWidget(search);
    box->addLayout(m_body, 1);
    box->addWidget(StatusBar1);

    connect(tbNew, &QToolButton::clicked, this, &TMasterListWindow::tbNewClick);
    connect(tbEdit, &QToolButton::clicked, this, &TMasterListWindow::tbEditClick);
    connect(tbDel, &QToolButton::clicked, this, &TMasterListWindow::tbDelClick);
    connect(tbFirst, &QToolButton::clicked, this, &TMasterListWindow::moveFirst);
    connect(tbPrior, &QToolButton::clicked, this, &TMasterListWindow::movePrior);
    connect(tbNext, &QToolButton::clicked, this, &TMasterListWindow::moveNext);
    connect(tbLast, &QToolButton::clicked, this, &TMasterListWindow::moveLast);
    connect(tbPrint, &QToolButton::clicked, this, &TMasterListWindow::printList);
    if (tbExport)
        connect(tbExport, &QToolButton::clicked, this, [this] { ExportToExcel(DBGridEh1, m_config.exportTitle); });
    // Exit closes the MDI subwindow that holds the list when there is one, so the frame goes with
    // it; a window shown on its own closes itself.
    connect(tbExit, &QToolButton::clicked, this, [this] {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->close();
        else
            close();
    });
    // Changing the search field only swaps and clears the input box. Nothing is queried until the
    // button, the check box or the typing timer runs RunQuery.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TMasterListWindow::ComboBox1Change);
    connect(SpeedButton1, &QToolButton::clicked, this, &TMasterListWindow::RunQuery);
    connect(CheckBox2, &QCheckBox::clicked, this, &TMasterListWindow::RunQuery);
    // A double click edits through tbEditClick, so the edit button's enabled state governs it as
    // well.
    connect(DBGridEh1, &DataGrid::rowDoubleClicked, this, [this] { tbEditClick(); });
    // The count follows the first rows.
    connect(DBGridEh1->gridModel(), &GridModel::totalsReady, this, &TMasterListWindow::showCount);
    // Single-shot pause timer: each call to scheduleQuery restarts it, so a burst of calls gives
    // one RunQuery, TypingPause after the last call.
    m_typing = new QTimer(this);
    m_typing->setSingleShot(true);
    m_typing->setInterval(TypingPause);
    connect(m_typing, &QTimer::timeout, this, &TMasterListWindow::RunQuery);

    // KeyPreview hands each key press to handleKey together with the widget it was meant for;
    // handleKey's result says whether the key is consumed.
    m_keys = new KeyPreview(this, [this](QKeyEvent* e, QWidget* target) { return handleKey(e, target); });
}

TMasterListWindow::~TMasterListWindow() = default;

// Inserts an extra button just before the button `before` by finding the toolbar action that holds
// that button. When before is null or not on the bar, `at` stays null and insertWidget appends the
// new button at the end.
QToolButton* TMasterListWindow::addToolButton(const char* name, const QString& text, const QIcon& icon,
                                              QToolButton* before)
{
    auto* b = new QToolButton(ToolBar1);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setIcon(icon);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    QAction* at = nullptr;
    for (QAction* a : ToolBar1->actions())
        if (ToolBar1->widgetForAction(a) == before)
            at = a;
    ToolBar1->insertWidget(at, b);
    return b;
}

// The set-up runs on the first show only (m_shown): the saved grid layout, the config's field
// formats and the brand text are applied then, and the first query runs when queryOnShow is set.
void TMasterListWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    LoadGridLayout(DBGridEh1, m_config.layoutKey);
    if (m_config.fieldFormats)
        for (const auto& [part, format] : m_config.fieldFormats())
            DBGridEh1->setFieldFormat(part, format);
    StatusPanels[3]->setText(appState().BrandText + QStringLiteral("  "));
    if (m_config.queryOnShow)
        RunQuery();
}

// Shows ComboBox2 when the field has choices, filled with the fixed items or with the first column
// of the field's query; otherwise it shows Edit1. Index -1 (no field) shows Edit1. Both boxes
// start empty, so a newly chosen field begins with no value.
void TMasterListWindow::ComboBox1Change()
{
    const int i = ComboBox1->currentIndex();
    const bool choices = i >= 0 && m_config.list->searchFields.at(i).usesChoices();
    ComboBox2->clear();
    if (choices) {
        const SearchField& f = m_config.list->searchFields.at(i);
        if (!f.items.isEmpty())
            ComboBox2->addItems(f.items);
        else
            FillCombo(f.itemsQuery, ComboBox2);
        // No item is chosen yet, so currentText stays empty until the user picks one.
        ComboBox2->setCurrentIndex(-1);
    }
    Edit1->setVisible(!choices);
    ComboBox2->setVisible(choices);
    Edit1->clear();
}

// Reads the value from whichever box the field uses. With no field chosen, field is -1 and the
// value stays empty, so the query gets no search condition. The value is passed untrimmed;
// BuildMasterListQuery trims it.
MasterListFilter TMasterListWindow::currentFilter() const
{
    MasterListFilter f;
    f.field = ComboBox1->currentIndex();
    if (f.field >= 0)
        f.value = m_config.list->searchFields.at(f.field).usesChoices() ? ComboBox2->currentText() : Edit1->text();
    f.includeInactive = CheckBox2->isChecked();
    f.extra = extraCondition();
    return f;
}

void TMasterListWindow::scheduleQuery()
{
    m_typing->start();
}

// Stops a pending typing timer first, so a query started by a click is not run a second time when
// the pause ends. Because currentFilter leaves nameForm at its default, and this overload takes
// only the dialect, a name search always uses the Scan form.
void TMasterListWindow::RunQuery()
{
    m_typing->stop();
    if (!canQuery())
        return;
    m_lastSql = BuildMasterListQuery(*m_config.list, currentFilter(), &dmData->db().dialect());
    m_hasQuery = true;
    // Keyed by F_Code and F_ID, the columns of MasterListOrder, so the grid can read each further
    // block after the last key.
    DBGridEh1->openQuery(m_lastSql, {MasterListKeys});
    // The count may not be known yet; showCount then leaves it blank until totalsReady arrives.
    showCount();
    emit queried();
}

// Runs the last statement again and keeps the current row index, clamped to the new last row. For
// example, row 9 of 10 becomes row 8 of 9 after one deletion. Without a previous query, it runs a
// fresh one from the search row.
void TMasterListWindow::reopen()
{
    if (!m_hasQuery) {
        RunQuery();
        return;
    }
    const int row = DBGridEh1->currentRow();
    DBGridEh1->openQuery(m_lastSql, {MasterListKeys});
    if (row >= 0 && recordCount() > 0)
        DBGridEh1->setCurrentRow(qMin(row, recordCount() - 1));
    showCount();
}

void TMasterListWindow::reopenAndLocate(const QString& code)
{
    if (m_hasQuery) {
        DBGridEh1->openQuery(m_lastSql, {MasterListKeys});
        showCount();
    } else {
        RunQuery();
    }
    locateCode(code);
}

// Walks the rows in order, fetching a further block whenever it reaches the end of those loaded,
// until a row's F_Code equals code ignoring case. It returns false when the data runs out or a
// fetch brings no new row; the current row is then left as it was.
bool TMasterListWindow::locateCode(const QString& code)
{
    GridModel* m = DBGridEh1->gridModel();
    for (int row = 0;; ++row) {
        if (row >= m->rowCount()) {
            if (!m->canFetchMore())
                return false;
            m->fetchMore();
            if (row >= m->rowCount())
                return false;
        }
        if (m->value(row, QStringLiteral("F_Code")).toString().compare(code, Qt::CaseInsensitive) == 0) {
            DBGridEh1->setCurrentRow(row);
            return true;
        }
    }
}

void TMasterListWindow::showCount()
{
    // Not known yet: the panel is filled when the count arrives (totalsReady).
    const bool known = !DBGridEh1->isOpen() || DBGridEh1->gridModel()->totalsKnown();
    StatusPanels[2]->setText(QStringLiteral("记录数：") + (known ? QString::number(recordCount()) : QString()));
}

// 0 while no query is open.
int TMasterListWindow::recordCount() const
{
    return DBGridEh1->isOpen() ? DBGridEh1->recordCount() : 0;
}

// -1 when the list is empty, no row is current, or the row's F_ID is null.
qint64 TMasterListWindow::currentId() const
{
    if (isEmpty() || DBGridEh1->currentRow() < 0)
        return -1;
    const QVariant id = DBGridEh1->currentValue(QStringLiteral("F_ID"));
    return id.isNull() ? -1 : id.toLongLong();
}

QVariant TMasterListWindow::currentValue(const QString& field) const
{
    return DBGridEh1->currentValue(field);
}

// Only disables: a false flag leaves that pair of buttons as it was. Callers enable the opposite
// pair themselves.
void TMasterListWindow::updateNavigation(bool atStart, bool atEnd)
{
    if (atStart) {
        tbFirst->setEnabled(false);
        tbPrior->setEnabled(false);
    }
    if (atEnd) {
        tbNext->setEnabled(false);
        tbLast->setEnabled(false);
    }
}

// The buttons are set as if at the first row even when the list is empty.
void TMasterListWindow::moveFirst()
{
    if (!isEmpty())
        DBGridEh1->setCurrentRow(0);
    tbFirst->setEnabled(false);
    tbPrior->setEnabled(false);
    tbNext->setEnabled(true);
    tbLast->setEnabled(true);
}

void TMasterListWindow::moveLast()
{
    if (!isEmpty())
        DBGridEh1->moveToLast();
    tbNext->setEnabled(false);
    tbLast->setEnabled(false);
    tbFirst->setEnabled(true);
    tbPrior->setEnabled(true);
}

// At the first row, or with no row current (-1), the row stays where it is and First/Prior are
// disabled. Next/Last are re-enabled in every case.
void TMasterListWindow::movePrior()
{
    const int row = DBGridEh1->currentRow();
    if (row <= 0)
        updateNavigation(true, false);
    else
        DBGridEh1->setCurrentRow(row - 1);
    tbNext->setEnabled(true);
    tbLast->setEnabled(true);
}

// The row is the last one when row >= recordCount() - 1; with 5 rows, row 4 stops there. With no
// row current, Next/Last are disabled.
void TMasterListWindow::moveNext()
{
    const int row = DBGridEh1->currentRow();
    if (row < 0 || row >= recordCount() - 1)
        updateNavigation(false, true);
    else
        DBGridEh1->setCurrentRow(row + 1);
    tbFirst->setEnabled(true);
    tbPrior->setEnabled(true);
}

void TMasterListWindow::tbNewClick()
{
    if (tbNew->isEnabled())
        openEditor(0);
}

void TMasterListWindow::tbEditClick()
{
    if (!tbEdit->isEnabled())
        return;
    // Refuses with a message when there is no current record to edit.
    if (isEmpty() || currentId() < 0) {
        ShowMess(QStringLiteral("此表为空，没有记录需要修改！"), MessError);
        return;
    }
    openEditor(1);
}

void TMasterListWindow::tbDelClick()
{
    // Returns silently on an empty list. Deletion goes through dmData->DeleteRecord with the
    // list's table; only a successful deletion reopens the grid, which keeps the row position.
    if (isEmpty() || currentId() < 0)
        return;
    // Only the current row is deleted, however many rows are selected.
    if (!messages().confirm(deleteQuestion(), QStringLiteral("系统提示")))
        return;
    if (dmData->DeleteRecord(m_config.list->table, currentId()))
        reopen();
}

void TMasterListWindow::printList()
{
    PrintMasterGrid(DBGridEh1, printTitle());
}

// Maps shortcuts to toolbar buttons: Ctrl+A new, Ctrl+E edit, Esc exit, PageUp/PageDown
// prior/next, and Home/End/Del first/last/delete. Only Shift, Ctrl and Alt are compared. A mapped
// key is consumed even when its button is disabled or hidden, so it never reaches the focused
// widget.
bool TMasterListWindow::handleKey(QKeyEvent* e, QWidget* target)
{
    const int key = e->key();
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    auto press = [](QToolButton* b) {
        if (b && b->isEnabled() && b->isVisible())
            b->click();
        return true;
    };
    if (mods == Qt::ControlModifier) {
        if (key == Qt::Key_A)
            return press(tbNew);
        if (key == Qt::Key_E)
            return press(tbEdit);
        return false;
    }
    if (mods != Qt::NoModifier)
        return false;
    switch (key) {
    case Qt::Key_Escape:
        return press(tbExit);
    case Qt::Key_PageUp:
        return press(tbPrior);
    case Qt::Key_PageDown:
        return press(tbNext);
    // In a text box Home, End and Del stay with the text.
    case Qt::Key_Home:
        return IsTextInput(target) ? false : press(tbFirst);
    case Qt::Key_End:
        return IsTextInput(target) ? false : press(tbLast);
    case Qt::Key_Delete:
        return IsTextInput(target) ? false : press(tbDel);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A memo box keeps Enter for itself.
        if (IsMemo(target))
            return false;
        // Enter never reaches a control: it moves to the next one (the search box does not query).
        FocusNext(this, target);
        return true;
    default:
        return false;
    }
}
