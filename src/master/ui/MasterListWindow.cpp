/*
 * Builds the shared master list window and runs its queries. The constructor assembles toolbar
 * commands, a search panel, the grid with its pager and a status bar, then wires commands and
 * signals to handlers. A query goes from the search boxes through currentFilter() and
 * MasterListFilterProblem into listQuery(); the resulting statement is kept in m_lastSql and
 * opened in the grid. reopen and reopenAndLocate re-run that kept statement, and fall back to
 * RunQuery when there is none yet. Subclasses supply the editor and the delete question, and may
 * override the optional hooks. On the first show the window loads the saved grid layout and field
 * formats, then runs the optional first query.
 */
#include "MasterListWindow.h"

#include "WindowContext.h"
#include "AppState.h"
#include "DataDm.h"
#include "GridPager.h"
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

// Fills a GridColumn with the four given values; every other member keeps whatever GridColumn
// initialises it to.
GridColumn Column(const QString& field, const QString& caption, int width, Qt::Alignment alignment)
{
    GridColumn c;
    c.fieldName = field;
    c.caption = caption;
    c.width = width;
    c.alignment = alignment;
    return c;
}

TMasterListWindow::TMasterListWindow(const WindowContext& context, const MasterListConfig& config, QWidget* parent)
    : ChildWindow(context, parent), m_config(config)
{
    setObjectName(config.objectName);
    setWindowTitle(config.caption);
    resize(900, 560);

    // buildToolBar reads the command table in order, and command() and onCommand() below look
    // buttons up by these object names, so renaming one here means renaming it at each lookup.
    ToolCommands commands{
        {"tbNew", QStringLiteral("新增"), "new", QKeySequence(Qt::CTRL | Qt::Key_A)},
        {"tbEdit", QStringLiteral("修改"), "edit", QKeySequence(Qt::CTRL | Qt::Key_E)},
        {"tbDel", QStringLiteral("删除"), "delete", QKeySequence(Qt::Key_Delete)},
        ToolSeparator(),
    };
    // GridPagerCommands supplies the navigation buttons fetched below as tbFirst, tbPrior, tbNext
    // and tbLast, which the pager then drives.
    commands << GridPagerCommands() << ToolSeparator()
             << ToolCommand("tbQuery", QStringLiteral("查询"), "query", {}, {}, ~0u, true) // exists hidden, without a command
             << ToolCommand("tbPrint", QStringLiteral("打印"), "print");
    // The export button is added only when the configuration names one; that name is then the key
    // for both command() and onCommand().
    if (!config.exportButton.isEmpty())
        commands.append({config.exportButton, QStringLiteral("导出"), "export"});
    commands.append({"tbExit", QStringLiteral("退出"), "exit", QKeySequence(Qt::Key_Escape)});
    ToolBar1 = buildToolBar(commands);
    tbNew = command(QStringLiteral("tbNew"));
    tbEdit = command(QStringLiteral("tbEdit"));
    tbDel = command(QStringLiteral("tbDel"));
    tbFirst = command(QStringLiteral("tbFirst"));
    tbPrior = command(QStringLiteral("tbPrior"));
    tbNext = command(QStringLiteral("tbNext"));
    tbLast = command(QStringLiteral("tbLast"));
    tbQuery = command(QStringLiteral("tbQuery"));
    tbPrint = command(QStringLiteral("tbPrint"));
    // Left null without an export button, so the export wiring further down is skipped.
    tbExport = config.exportButton.isEmpty() ? nullptr : command(config.exportButton);
    tbExit = command(QStringLiteral("tbExit"));

    // Search panel
    auto* search = new QWidget(this);
    search->setObjectName(QStringLiteral("Panel1"));
    auto* searchRow = new QHBoxLayout(search);
    searchRow->setContentsMargins(6, 2, 6, 2);
    ComboBox1 = new QComboBox(search);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // There is one combo entry per search field, in the same order, so the combo index doubles as
    // the index into searchFields in ComboBox1Change and currentFilter.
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
    // Hidden until a search field that uses choices is picked; ComboBox1Change swaps it with
    // Edit1.
    ComboBox2->setVisible(false);
    SpeedButton1 = new QToolButton(search);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("查询"));
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    SpeedButton1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    CheckBox2 = new QCheckBox(config.inactiveCaption, search);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    // An empty inactiveCaption hides the box; nothing here checks it, so currentFilter then
    // reports includeInactive as false.
    CheckBox2->setVisible(!config.inactiveCaption.isEmpty());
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
    // Kept so subclasses can add widgets to the search row through searchLayout().
    m_search = searchRow;

    // Grid
    DBGridEh1 = new DataGrid(context, this);
    // The pager gets the grid and the four navigation buttons; the move methods only forward to
    // it.
    m_pager = std::make_unique<GridPager>(DBGridEh1, tbFirst, tbPrior, tbNext, tbLast);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setColumns(config.columns);
    DBGridEh1->setRowSelect(true);
    DBGridEh1->setMultiSelect(true);
    DBGridEh1->setSortRule(config.sortRule);
    DBGridEh1->setSortSkipPart(config.sortSkipPart);
    // The layout key is passed only when layoutSaves is set; otherwise an empty string is passed.
    DBGridEh1->enableLayoutMenu(config.layoutSaves ? config.layoutKey : QString());
    // A row for which isRedRow is true gets red paired with the palette's button colour; the empty
    // RowColors leaves every other row at the grid's default colours.
    DBGridEh1->setRowColors([this](int row) -> DataGrid::RowColors {
        if (isRedRow(row))
            return {Qt::red, palette().color(QPalette::Button)};
        return {};
    });

    // Four panels with widths 120, 120, 120 and 160; StatusPanels[2] is the one showCount writes.
    StatusBar1 = addStatusBar({120, 120, 120, 160}, 1);
    for (int i = 0; i < 4; ++i)
        StatusPanels[i] = statusPanel(i);

    // The body row holds only the grid; a subclass can insert widgets to its left through
    // bodyLayout().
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

    onCommand(QStringLiteral("tbNew"), [this] { tbNewClick(); });
    onCommand(QStringLiteral("tbEdit"), [this] { tbEditClick(); });
    onCommand(QStringLiteral("tbDel"), [this] { tbDelClick(); });
    onCommand(QStringLiteral("tbFirst"), [this] { moveFirst(); });
    onCommand(QStringLiteral("tbPrior"), [this] { movePrior(); });
    onCommand(QStringLiteral("tbNext"), [this] { moveNext(); });
    onCommand(QStringLiteral("tbLast"), [this] { moveLast(); });
    onCommand(QStringLiteral("tbPrint"), [this] { printList(); });
    if (tbExport)
        onCommand(config.exportButton, [this] { ExportToExcel(DBGridEh1, m_config.exportTitle); });
    onCommand(QStringLiteral("tbExit"), [this] { closeWindow(); });
    // Picking a search field only swaps the value editors and clears them; it does not query.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TMasterListWindow::ComboBox1Change);
    connect(SpeedButton1, &QToolButton::clicked, this, &TMasterListWindow::RunQuery);
    // Toggling the inactive box re-queries at once, with whatever the search boxes currently hold.
    connect(CheckBox2, &QCheckBox::clicked, this, &TMasterListWindow::RunQuery);
    connect(DBGridEh1, &DataGrid::rowDoubleClicked, this, [this] { tbEditClick(); });
    // The count follows the first rows.
    connect(DBGridEh1->gridModel(), &GridModel::totalsReady, this, &TMasterListWindow::showCount);
    // A single-shot timer of TypingPause ms. Each scheduleQuery restarts it, and RunQuery stops
    // it, so a pending pause never fires a second query after an explicit one.
    m_typing = new QTimer(this);
    m_typing->setSingleShot(true);
    m_typing->setInterval(TypingPause);
    connect(m_typing, &QTimer::timeout, this, &TMasterListWindow::RunQuery);

}

TMasterListWindow::~TMasterListWindow() = default;

void TMasterListWindow::showEvent(QShowEvent* event)
{
    // The base show handling runs on every show, but the work below runs only on the first,
    // guarded by m_shown, so a re-shown window keeps its rows and layout.
    ChildWindow::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    LoadGridLayout(DBGridEh1, m_config.layoutKey);
    // fieldFormats is optional; each (part, format) pair it builds from the context's number
    // formats is applied to the grid.
    if (m_config.fieldFormats)
        for (const auto& [part, format] : m_config.fieldFormats(context().formats()))
            DBGridEh1->setFieldFormat(part, format);
    // When configured, the query comes last, after the layout and formats are in place.
    if (m_config.queryOnShow)
        RunQuery();
}

void TMasterListWindow::ComboBox1Change()
{
    const int i = ComboBox1->currentIndex();
    // Index -1 (no field chosen) counts as a free-text field, so Edit1 stays shown.
    const bool choices = i >= 0 && m_config.list->searchFields.at(i).usesChoices();
    // The choices are rebuilt on every change, so entries from an earlier field never remain.
    ComboBox2->clear();
    if (choices) {
        const SearchField& f = m_config.list->searchFields.at(i);
        // Fixed items from the definition win; the list is filled from the field's itemsQuery only
        // when there are none.
        if (!f.items.isEmpty())
            ComboBox2->addItems(f.items);
        else
            FillCombo(context(), f.itemsQuery, ComboBox2);
        // No choice is preselected, so the filter value stays empty until the user picks one.
        ComboBox2->setCurrentIndex(-1);
    }
    Edit1->setVisible(!choices);
    ComboBox2->setVisible(choices);
    // The typed text is cleared on every field change, so a value meant for one field is not
    // applied to another.
    Edit1->clear();
}

MasterListFilter TMasterListWindow::currentFilter() const
{
    MasterListFilter f;
    // The combo index is the search-field index; at -1 the value is left unset.
    f.field = ComboBox1->currentIndex();
    if (f.field >= 0)
        f.value = m_config.list->searchFields.at(f.field).usesChoices() ? ComboBox2->currentText() : Edit1->text();
    f.includeInactive = CheckBox2->isChecked();
    // The subclass's condition, empty by default.
    f.extra = extraCondition();
    return f;
}

void TMasterListWindow::scheduleQuery()
{
    m_typing->start();
}

void TMasterListWindow::RunQuery()
{
    // Stopping the timer first cancels a pending typed query, so this run is the only one.
    m_typing->stop();
    // When the subclass says no, nothing changes: m_lastSql, m_hasQuery and the grid keep their
    // earlier state.
    if (!canQuery())
        return;
    const MasterListFilter filter = currentFilter();
    // A non-empty problem text is shown, and the statement is neither built nor run.
    if (const QString why = MasterListFilterProblem(*m_config.list, filter); !why.isEmpty()) {
        context().showMess(why, MessWarning); // the list stays as it was
        return;
    }
    // The statement is stored before it is opened so reopen and reopenAndLocate can run it again;
    // m_hasQuery marks that one exists.
    m_lastSql = listQuery(filter);
    m_hasQuery = true;
    DBGridEh1->openQuery(m_lastSql, {MasterListKeys});
    // The total may not be known yet; showCount then leaves the number blank until totalsReady
    // arrives.
    showCount();
    emit queried();
}

bool TMasterListWindow::isRedRow(int row) const
{
    const QString field = inactiveField();
    // Without an inactive field no row is red. Otherwise any non-zero integer in that column marks
    // the row: 1 is red, while 0 or a null value is not.
    return !field.isEmpty() && DBGridEh1->gridModel()->value(row, field).toInt() != 0;
}

Sql TMasterListWindow::listQuery(const MasterListFilter& filter) const
{
    return BuildMasterListQuery(context().db(), *m_config.list, filter);
}

void TMasterListWindow::reopen()
{
    // With no stored statement, the full query path runs instead, including the canQuery and
    // filter checks.
    if (!m_hasQuery) {
        RunQuery();
        return;
    }
    // The row index is taken before reopening and then clamped to the new count. For example, if
    // row 12 was current and the list now has 10 rows, the cursor lands on row 9.
    const int row = DBGridEh1->currentRow();
    DBGridEh1->openQuery(m_lastSql, {MasterListKeys});
    // A row of -1 or an empty list leaves the position to the grid.
    if (row >= 0 && recordCount() > 0)
        DBGridEh1->setCurrentRow(qMin(row, recordCount() - 1));
    showCount();
}

void TMasterListWindow::reopenAndLocate(const QString& code)
{
    if (m_hasQuery) {
        // Unlike reopen, this does not keep the old position, because locateCode moves to the
        // wanted record right after.
        DBGridEh1->openQuery(m_lastSql, {MasterListKeys});
        showCount();
    } else {
        RunQuery();
    }
    // The locate result is not used; when the code is absent, the cursor stays wherever the reopen
    // left it.
    locateCode(code);
}

bool TMasterListWindow::locateCode(const QString& code)
{
    GridModel* m = DBGridEh1->gridModel();
    // Rows are scanned in order. At the end of the loaded rows, more are fetched from the model,
    // so a code far down a lazily loaded list is still found. The search gives false when nothing
    // more can be fetched or a fetch adds no rows.
    for (int row = 0;; ++row) {
        if (row >= m->rowCount()) {
            if (!m->canFetchMore())
                return false;
            m->fetchMore();
            if (row >= m->rowCount())
                return false;
        }
        // Codes compare case-insensitively, so abc matches ABC.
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
    // A closed grid counts as known and shows 0; an open grid whose totals are still pending shows
    // the label alone.
    StatusPanels[2]->setText(QStringLiteral("记录数：") + (known ? QString::number(recordCount()) : QString()));
}

int TMasterListWindow::recordCount() const
{
    // A closed grid has 0 records, which makes isEmpty true before the first query.
    return DBGridEh1->isOpen() ? DBGridEh1->recordCount() : 0;
}

qint64 TMasterListWindow::currentId() const
{
    // Gives -1 when there are no rows, no current row or a null F_ID; callers test for a negative
    // id.
    if (isEmpty() || DBGridEh1->currentRow() < 0)
        return -1;
    const QVariant id = DBGridEh1->currentValue(QStringLiteral("F_ID"));
    return id.isNull() ? -1 : id.toLongLong();
}

QVariant TMasterListWindow::currentValue(const QString& field) const
{
    return DBGridEh1->currentValue(field);
}

void TMasterListWindow::moveFirst()
{
    // All four moves forward to the pager built in the constructor.
    m_pager->first();
}

void TMasterListWindow::moveLast()
{
    m_pager->last();
}

void TMasterListWindow::movePrior()
{
    m_pager->prior();
}

void TMasterListWindow::moveNext()
{
    m_pager->next();
}

void TMasterListWindow::tbNewClick()
{
    // Does nothing while the button is disabled; mode 0 asks the subclass's editor for a new
    // record.
    if (tbNew->isEnabled())
        openEditor(0);
}

void TMasterListWindow::tbEditClick()
{
    // A row double-click also comes here, so a disabled edit button blocks it too.
    if (!tbEdit->isEnabled())
        return;
    // A list without a current record, or a row without an F_ID, reports an error instead of
    // opening the editor.
    if (isEmpty() || currentId() < 0) {
        context().showMess(QStringLiteral("此表为空，没有记录需要修改！"), MessError);
        return;
    }
    openEditor(1);
}

void TMasterListWindow::tbDelClick()
{
    // Ignored without a message when there is no current record.
    if (isEmpty() || currentId() < 0)
        return;
    // A subclass's refusal text is shown in place of the question.
    if (const QString why = deleteRefusal(); !why.isEmpty()) {
        context().showMess(why, MessWarning);
        return;
    }
    // Only the current row is deleted, however many rows are selected.
    if (!context().messages().confirm(deleteQuestion(), QStringLiteral("系统提示")))
        return;
    QString error;
    // On failure the fixed delete-failed text is shown and the list is not reopened.
    if (!removeRecord(currentId(), &error)) {
        context().showMess(DataDmText::DeleteFailed, MessError);
        return;
    }
    // Reopening keeps the row index, so if the order is unchanged the cursor lands on the
    // following record, or on the new last row when the last one was deleted.
    reopen();
}

bool TMasterListWindow::removeRecord(qint64 id, QString* error)
{
    return m_config.list->remove(context().db(), id, error);
}

void TMasterListWindow::printList()
{
    // Prints the grid under the subclass's title, which is empty unless overridden.
    PrintMasterGrid(DBGridEh1, printTitle());
}

bool TMasterListWindow::handleKey(QKeyEvent* e, QWidget* target)
{
    // Only Ctrl, Alt and Shift count. Other flags, such as the keypad one, are masked off, so
    // keypad Enter behaves like Return.
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    if (mods == Qt::NoModifier && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
        // For a control IsMemo accepts, Enter is not handled here and reaches the control.
        if (IsMemo(target))
            return false;
        // Enter never reaches a control: it moves to the next one (the search box does not query).
        FocusNext(this, target);
        return true;
    }
    // Every other key, and Enter with a modifier, goes to the base handling.
    return ChildWindow::handleKey(e, target);
}
