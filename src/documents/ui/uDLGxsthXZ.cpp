/*
 * Builds the return picker and drives it. RunQuery turns the filter boxes into a
 * ReturnPicker::headersQuery and lists the matching sales outs in the upper grid. Each change of
 * the upper grid's current row calls showLines, which has m_picker fill its work table with that
 * sales out's lines and opens the lower grid on them, narrowed by the goods boxes. TakeSalesLine
 * and TakeWholeDocument turn the offered lines into return lines and hand them to the
 * DocumentLineReceiver stored by Prepare, which must run first: taking needs m_receiver and a
 * started picker.
 */
#include "uDLGxsthXZ.h"

#include "AppState.h"
#include "ChildWindow.h"
#include "DataDm.h"
#include "DataGrid.h"
#include "DocumentLineReceiver.h"
#include "FormKeys.h"
#include "Messages.h"
#include "ReturnPicker.h"
#include "UiServices.h"
#include "WidgetMessages.h"
#include "uDlgCltXz.h"
#include "uFrmTreeCodeMan.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Keys under which each grid's column layout is loaded; each key is also handed to that grid's
// layout menu.
const QString kHeadersLayout = QStringLiteral("dlgxsthxz1");
const QString kLinesLayout = QStringLiteral("dlgxsthxz2");

// right aligns the cell text right and vertically centred; footer picks what the column's footer
// shows, none by default.
GridColumn column(const char* field, const char* title, int width, bool right = false, FooterType footer = FooterType::None)
{
    GridColumn c(QString::fromUtf8(field), QString::fromUtf8(title), width);
    if (right)
        c.alignment = Qt::AlignRight | Qt::AlignVCenter;
    c.footerType = footer;
    return c;
}

// The designed columns, then the stored layout, then the number formats of the kind.
void setUpGrid(DataGrid* grid, const GridColumns& designed, const QString& layoutKey, int formatKind)
{
    grid->setColumns(designed);
    LoadGridLayout(grid, layoutKey);
    // The number formats are applied to the columns as they stand after LoadGridLayout, not to the
    // designed list.
    GridColumns c = grid->gridModel()->columns();
    ApplyFieldFormats(c, formatKind, grid->context()->formats());
    grid->setColumns(c);
    grid->setRowSelect(true);
    grid->enableLayoutMenu(layoutKey);
}

} // namespace

TDLGxsthXZ::TDLGxsthXZ(const WindowContext& context, QWidget* parent)
    : QDialog(parent), m_context(context), m_picker(std::make_unique<ReturnPicker>(context.db()))
{
    setObjectName(QStringLiteral("DLGxsthXZ"));
    setWindowTitle(QStringLiteral("销售退货 - 销售出库单选择"));
    resize(940, 620);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    // Buttons appear in the order added: 查询, 单选, 整单, the four paging buttons, then 退出; the third
    // argument names the icon ToolIcon loads.
    tbQuery = addButton(QStringLiteral("tbQuery"), QStringLiteral("查询"), QStringLiteral("query"));
    tbDanXuan = addButton(QStringLiteral("tbDanXuan"), QStringLiteral("单选"), QStringLiteral("edit"));
    tbQuanXuan = addButton(QStringLiteral("tbQuanXuan"), QStringLiteral("整单"), QStringLiteral("new"));
    ToolBar1->addSeparator();
    tbFirst = addButton(QStringLiteral("tbFirst"), QStringLiteral("首项"), QStringLiteral("first"));
    tbPrior = addButton(QStringLiteral("tbPrior"), QStringLiteral("前项"), QStringLiteral("prior"));
    tbNext = addButton(QStringLiteral("tbNext"), QStringLiteral("后项"), QStringLiteral("next"));
    tbLast = addButton(QStringLiteral("tbLast"), QStringLiteral("末项"), QStringLiteral("last"));
    ToolBar1->addSeparator();
    tbExit = addButton(QStringLiteral("tbExit"), QStringLiteral("退出"), QStringLiteral("exit"));

    auto line = [this](const char* name, int width = 120) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setMinimumWidth(width);
        return e;
    };
    // The … buttons take no focus, so keyboard navigation skips them and they act only when
    // clicked.
    auto button = [this](const char* name) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(QStringLiteral("…"));
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    // Builds a tick box with its date edit; the edit follows the tick, and RunQuery reads a date
    // only while its box is ticked, so an unticked bound leaves that side of the range open.
    auto date = [this](const char* tick, const char* text, const char* name, QCheckBox** box) {
        *box = new QCheckBox(QString::fromUtf8(text), this);
        (*box)->setObjectName(QLatin1String(tick));
        auto* d = new QDateEdit(this);
        d->setObjectName(QLatin1String(name));
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setMinimumWidth(110);
        d->setEnabled(false); // counts only while ticked
        connect(*box, &QCheckBox::toggled, d, &QWidget::setEnabled);
        return d;
    };
    edtClient = line("edtClient", 160);
    sbClient = button("sbClient");
    edtoldcode = line("edtoldcode");
    cbbEmpName = new QComboBox(this);
    cbbEmpName->setObjectName(QStringLiteral("cbbEmpName"));
    cbbEmpName->setEditable(true); // a handler may be searched by the first characters of the name
    cbbEmpName->setMinimumWidth(110);
    dtpFromDate = date("cbFromDate", "自", "dtpFromDate", &cbFromDate);
    dtpToDate = date("cbToDate", "至", "dtpToDate", &cbToDate);
    edtCode = line("edtCode");
    edtName = line("edtName", 160);
    edttype = line("edttype");
    edttype->setReadOnly(true); // chosen from the category tree
    sbType = button("sbType");
    edtJHcode = line("edtJHcode", 100);

    auto* filters = new QGridLayout;
    auto label = [this](const char* text) { return new QLabel(QString::fromUtf8(text), this); };
    // Puts an edit and its … button side by side, the edit taking all the spare width.
    auto pair = [this](QWidget* a, QWidget* b) {
        auto* h = new QHBoxLayout;
        h->setSpacing(2);
        h->addWidget(a, 1);
        h->addWidget(b);
        return h;
    };
    filters->addWidget(label("客户："), 0, 0);
    filters->addLayout(pair(edtClient, sbClient), 0, 1);
    filters->addWidget(label("原始单号："), 0, 2);
    filters->addWidget(edtoldcode, 0, 3);
    filters->addWidget(label("经手人："), 0, 4);
    filters->addWidget(cbbEmpName, 0, 5);
    auto* dates = new QHBoxLayout;
    dates->addWidget(label("到货日期"));
    dates->addWidget(cbFromDate);
    dates->addWidget(dtpFromDate);
    dates->addWidget(cbToDate);
    dates->addWidget(dtpToDate);
    // The date row spans columns 6 and 7 of the first row, above the plan-number label and box.
    filters->addLayout(dates, 0, 6, 1, 2);
    filters->addWidget(label("货品编码："), 1, 0);
    filters->addWidget(edtCode, 1, 1);
    filters->addWidget(label("货品名称："), 1, 2);
    filters->addWidget(edtName, 1, 3);
    filters->addWidget(label("货品类型："), 1, 4);
    filters->addLayout(pair(edttype, sbType), 1, 5);
    filters->addWidget(label("计划单号："), 1, 6);
    filters->addWidget(edtJHcode, 1, 7);

    // Upper grid, one row per sales out; its footer is hidden since none of its columns sums.
    DBGridEh1 = new DataGrid(m_context, this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setFooterVisible(false);
    setUpGrid(DBGridEh1,
              {column("F_Code", "单据编号", 130), column("F_Depot", "仓库", 90), column("F_Client", "客户", 160),
               column("F_MakeDate", "开单日期", 90), column("F_EmpName", "经手人", 70),
               column("F_TotalPrice", "金额", 100, true), column("F_OldCode", "原始单号", 100),
               column("F_Mem", "备注", 160)},
              kHeadersLayout, 2);
    DBGridEh2 = new DataGrid(m_context, this);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    // The first line column carries the 合计 caption in its footer, next to the quantity and amount
    // sums.
    GridColumn sumTitle = column("F_code", "货品编号", 90, false, FooterType::Text);
    sumTitle.footerValue = QStringLiteral("合计");
    setUpGrid(DBGridEh2,
              {sumTitle, column("F_name", "货品名称", 140), column("F_Type", "类型", 110), column("F_spec", "规格", 80),
               column("F_Unit", "单位", 50), column("F_Address", "产地", 80),
               column("F_Amount", "数量", 70, true, FooterType::Sum), column("F_Price", "单价", 80, true),
               column("F_Rate", "折扣", 60, true), column("F_TotalPrice", "金额", 100, true, FooterType::Sum),
               column("F_JHcode", "计划单号", 120), column("F_Mem", "备注", 120)},
              kLinesLayout, 1);
    // Both context menus get the same two entries, so choosing from the upper list still acts on
    // the lower list's current line or on the shown sales out.
    addChoiceEntries(DBGridEh1);
    addChoiceEntries(DBGridEh2);

    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(DBGridEh1);
    split->addWidget(DBGridEh2);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(4, 0, 4, 4);
    box->addWidget(ToolBar1);
    box->addLayout(filters);
    box->addWidget(split, 1);

    // The handler names are loaded, then the selection and text cleared so the handler filter
    // starts empty.
    FillCombo(m_context, ReturnPicker::handlerNamesQuery(), cbbEmpName);
    cbbEmpName->setCurrentIndex(-1);
    cbbEmpName->setEditText(QString());
    const QDate today = Today();
    // Presets the range to the first of this month through today, e.g. the 1st to the 20th when
    // today is the 20th; it only counts once ticked.
    dtpFromDate->setDate(QDate(today.year(), today.month(), 1));
    dtpToDate->setDate(today);
    InstallEnterNavigation(this);

    connect(tbQuery, &QToolButton::clicked, this, &TDLGxsthXZ::RunQuery);
    connect(tbDanXuan, &QToolButton::clicked, this, &TDLGxsthXZ::TakeSalesLine);
    connect(tbQuanXuan, &QToolButton::clicked, this, &TDLGxsthXZ::TakeWholeDocument);
    connect(tbFirst, &QToolButton::clicked, this, [this] { moveTo(0); });
    // From row 0 Prior asks for row -1, which moveTo ignores; updatePaging also keeps the button
    // disabled there.
    connect(tbPrior, &QToolButton::clicked, this, [this] { moveTo(DBGridEh1->currentRow() - 1); });
    connect(tbNext, &QToolButton::clicked, this, [this] { moveTo(DBGridEh1->currentRow() + 1); });
    connect(tbLast, &QToolButton::clicked, this, [this] {
        if (DBGridEh1->isOpen() && DBGridEh1->recordCount() > 0)
            DBGridEh1->moveToLast();
    });
    connect(tbExit, &QToolButton::clicked, this, &QDialog::reject);
    connect(sbClient, &QToolButton::clicked, this, &TDLGxsthXZ::pickClient);
    connect(sbType, &QToolButton::clicked, this, &TDLGxsthXZ::pickCategory);
    // Every move in the upper list shows that sales out's lines and refreshes the paging buttons;
    // showLines skips the reload when the code is already shown.
    connect(DBGridEh1, &DataGrid::currentRowChanged, this, [this] {
        showLines();
        updatePaging();
    });
    // A double click in either grid takes whatever line is current in the lower list.
    connect(DBGridEh1, &DataGrid::rowDoubleClicked, this, &TDLGxsthXZ::TakeSalesLine);
    connect(DBGridEh2, &DataGrid::rowDoubleClicked, this, &TDLGxsthXZ::TakeSalesLine);
    // No list is open yet: rows is 0, so all four paging buttons start disabled.
    updatePaging();
}

TDLGxsthXZ::~TDLGxsthXZ() = default;

QToolButton* TDLGxsthXZ::addButton(const QString& name, const QString& caption, const QString& icon)
{
    auto* b = new QToolButton(ToolBar1);
    b->setObjectName(name);
    b->setText(caption);
    b->setIcon(ToolIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    ToolBar1->addWidget(b);
    return b;
}

void TDLGxsthXZ::addChoiceEntries(DataGrid* grid)
{
    QMenu* menu = grid->popupMenu();
    QAction* one = menu->addAction(QStringLiteral("当前货品选择"));
    one->setObjectName(QStringLiteral("N3"));
    connect(one, &QAction::triggered, this, &TDLGxsthXZ::TakeSalesLine);
    QAction* whole = menu->addAction(QStringLiteral("当前整单选择"));
    whole->setObjectName(QStringLiteral("N4"));
    connect(whole, &QAction::triggered, this, &TDLGxsthXZ::TakeWholeDocument);
}

bool TDLGxsthXZ::Prepare(const QString& client, const QString& oldCode, DocumentLineReceiver& receiver)
{
    m_receiver = &receiver;
    edtClient->setText(client);
    edtoldcode->setText(oldCode);
    // Closing both lists and clearing m_shownCode drops what an earlier use showed, so the next
    // showLines opens fresh lines.
    DBGridEh1->closeQuery();
    DBGridEh2->closeQuery();
    m_shownCode.clear();
    updatePaging();
    // The picker must be started before fillLines or removeLine are used; on failure the message
    // carries the picker's own error text.
    if (!m_picker->start()) {
        m_context.showMess(DataDmText::OperFailed, MessError, m_picker->lastError());
        return false;
    }
    return true;
}

void TDLGxsthXZ::PickLines(const QString& client, const QString& oldCode, DocumentLineReceiver& receiver)
{
    if (!Prepare(client, oldCode, receiver))
        return;
    DispFormPos(this, 1);
    edtClient->setFocus();
    exec();
    // The receiver is forgotten once exec returns, so TakeSalesLine and TakeWholeDocument do
    // nothing outside PickLines.
    m_receiver = nullptr;
}

void TDLGxsthXZ::RunQuery()
{
    ReturnHeaderFilter f;
    f.client = edtClient->text();
    f.oldCode = edtoldcode->text();
    // The handler box is editable, so currentText is whatever was typed, a partial name included.
    f.empName = cbbEmpName->currentText();
    if (cbFromDate->isChecked())
        f.from = dtpFromDate->date();
    if (cbToDate->isChecked())
        f.to = dtpToDate->date();
    // Reset so the lower list is rebuilt for whichever row is current after the new query.
    m_shownCode.clear();
    DBGridEh1->openQuery(ReturnPicker::headersQuery(f, &m_context.db().dialect()));
    showLines(true);
    updatePaging();
}

void TDLGxsthXZ::showLines(bool force)
{
    // Empty when the upper list is closed or has no current row.
    const QString code =
        DBGridEh1->isOpen() && DBGridEh1->currentRow() >= 0 ? DBGridEh1->currentValue(QStringLiteral("F_Code")).toString() : QString();
    // The reload is skipped only when the code is unchanged, not forced, and either empty or
    // already open below; a closed lower list with the same code is reopened.
    if (code == m_shownCode && !force && (code.isEmpty() || DBGridEh2->isOpen()))
        return;
    m_shownCode = code;
    // No sales out: the lower list closes and m_shownCode stays empty, which TakeWholeDocument
    // treats as nothing to take.
    if (code.isEmpty()) {
        DBGridEh2->closeQuery();
        return;
    }
    // fillLines loads this sales out's lines into the picker's work table before the lower list
    // queries it; on failure m_shownCode already holds the code, but the closed lower list makes
    // the next showLines try again.
    if (!m_picker->fillLines(code)) {
        DBGridEh2->closeQuery();
        m_context.showMess(DataDmText::OperFailed, MessError, m_picker->lastError());
        return;
    }
    // The goods boxes narrow only the lower list; TakeWholeDocument builds the same filter, so 整单
    // hands over the lines the list shows.
    const ReturnLineFilter f{edtCode->text(), edtName->text(), edttype->text(), edtJHcode->text()};
    // Lines of the connection's own work table: the count runs there too.
    DBGridEh2->openQuery(ReturnPicker::linesQuery(code, f, &m_context.db().dialect()), {.privateTables = true});
}

void TDLGxsthXZ::TakeSalesLine()
{
    // Needs a receiver and a current line in the lower list; otherwise the press does nothing.
    if (!m_receiver || !DBGridEh2->isOpen() || DBGridEh2->recordCount() == 0 || DBGridEh2->currentRow() < 0)
        return;
    const int row = DBGridEh2->currentRow();
    const GridModel* model = DBGridEh2->gridModel();
    // The offer is built field by field from the current row of the lower grid's model.
    const SalesLineOffer line =
        SalesLineOffer::fromFields([model, row](const QString& field) { return model->value(row, field); });
    m_receiver->appendDocumentLine(line.toReturnLine());
    // A failed removal is reported only when the picker gives an error text; a false without one
    // passes silently.
    if (!m_picker->removeLine(line) && !m_picker->lastError().isEmpty())
        m_context.showMess(DataDmText::OperFailed, MessError, m_picker->lastError());
    // A forced reload, because the shown code has not changed.
    showLines(true);
    if (DBGridEh2->recordCount() > 0)
        DBGridEh2->setCurrentRow(qMin(row, DBGridEh2->recordCount() - 1));
}

void TDLGxsthXZ::TakeWholeDocument()
{
    // Needs a receiver, a shown sales out and at least one listed line.
    if (!m_receiver || m_shownCode.isEmpty() || !DBGridEh2->isOpen() || DBGridEh2->recordCount() == 0)
        return;
    bool ok = false;
    const ReturnLineFilter f{edtCode->text(), edtName->text(), edttype->text(), edtJHcode->text()};
    // Asks the picker again with the same filter instead of reading the grid's rows.
    const QList<SalesLineOffer> lines = m_picker->lines(m_shownCode, f, &ok);
    // On failure nothing is handed over and the dialog stays open.
    if (!ok) {
        m_context.showMess(DataDmText::OperFailed, MessError, m_picker->lastError());
        return;
    }
    for (const SalesLineOffer& l : lines)
        m_receiver->appendDocumentLine(l.toReturnLine());
    // accept ends the exec of PickLines; these lines are not removed from the work table.
    accept();
}

void TDLGxsthXZ::updatePaging()
{
    const int rows = DBGridEh1->isOpen() ? DBGridEh1->gridModel()->rowCount() : 0;
    const int row = DBGridEh1->currentRow();
    // The last row is known only once every row has been read (the list reads block by block).
    const bool atLast = rows == 0 || (row >= rows - 1 && !DBGridEh1->gridModel()->canFetchMore());
    // First and Prior need a row before the current one; Next and Last stay enabled on the last
    // loaded row while rows remain to fetch. Example: 3 rows loaded, index 2 current, more to
    // fetch: Next is enabled.
    tbFirst->setEnabled(rows > 0 && row > 0);
    tbPrior->setEnabled(rows > 0 && row > 0);
    tbNext->setEnabled(!atLast);
    tbLast->setEnabled(!atLast);
}

void TDLGxsthXZ::moveTo(int row)
{
    // A closed list or a negative row is ignored; any other row goes to setCurrentRow as given.
    if (!DBGridEh1->isOpen() || row < 0)
        return;
    DBGridEh1->setCurrentRow(row);
}

void TDLGxsthXZ::pickClient()
{
    // The chooser is limited to the 客户 type and starts from the typed text; the box takes whatever
    // PickClient returns.
    TDlgCltXz picker(m_context, this);
    picker.TypeFilter = QStringLiteral("客户");
    edtClient->setText(picker.PickClient(edtClient->text()));
}

void TDLGxsthXZ::pickCategory()
{
    TFrmTreeCodeMan picker(m_context, this);
    picker.SetMode(2);
    // The box is read-only, so SelectPath's result is the only way its category path changes.
    edttype->setText(picker.SelectPath(edttype->text()));
}
