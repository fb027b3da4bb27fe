/*
 * Runs a modal picker over one client's order lines, showing each line's ordered, completed,
 * returned and outstanding quantity. The list can be narrowed by goods code, goods name, category
 * (with the categories below it), plan order code, and the sign of the outstanding quantity.
 * PickOrderLines stores the client and the receiver, fills the list and blocks in exec(). While
 * the dialog is open, RunQuery rebuilds the statement from the boxes and reopens the grid, and
 * TakeOrderLine hands the current row to the receiver and queries again. m_receiver is set only
 * while exec() runs, so outside PickOrderLines no taken lines are left out and no row can be
 * handed over.
 */
#include "uDlgXsddXz.h"

#include "AppState.h"
#include "DataDm.h"
#include "DataGrid.h"
#include "DocumentLineReceiver.h"
#include "FormKeys.h"
#include "MasterListWindow.h"
#include "OrderQuantities.h"
#include "WidgetMessages.h"
#include "uFrmTreeCodeMan.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kLayout = QStringLiteral("dlgxsddxz");

// Quantity columns are right-aligned and get the Quantity value type; every other column keeps the
// defaults of the GridColumn constructor.
GridColumn column(const char* field, const char* title, int width, bool quantity = false)
{
    GridColumn c(QLatin1String(field), QString::fromUtf8(title), width);
    if (quantity) {
        c.alignment = Qt::AlignRight | Qt::AlignVCenter;
        c.valueType = GridValueType::Quantity;
    }
    return c;
}

} // namespace

TDlgXsddXz::TDlgXsddXz(const WindowContext& context, QWidget* parent) : QDialog(parent), m_context(context)
{
    setObjectName(QStringLiteral("DlgXsddXz"));
    setWindowTitle(QStringLiteral("销售出库 - 销售订单选择"));
    resize(900, 540);

    // Width defaults to 110; among the boxes made here only edtName asks for more.
    auto line = [this](const char* name, int width = 110) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setMinimumWidth(width);
        return e;
    };
    edtCode = line("edtCode");
    edtName = line("edtName", 140);
    edttype = line("edttype");
    edttype->setReadOnly(true); // chosen from the category tree
    sbType = new QToolButton(this);
    sbType->setObjectName(QStringLiteral("sbType"));
    sbType->setText(QStringLiteral("…"));
    // NoFocus keeps the button out of the focus chain, so Tab moves straight from the category box
    // to the next filter.
    sbType->setFocusPolicy(Qt::NoFocus);
    edtJHcode = line("edtJHcode");
    BitBtn3 = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogContentsView), QStringLiteral("查询"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));

    auto* ticks = new QGroupBox(QStringLiteral("待发数量：(包含)"), this);
    ticks->setObjectName(QStringLiteral("GroupBox2"));
    auto* tickRow = new QHBoxLayout(ticks);
    tickRow->setContentsMargins(6, 0, 6, 0);
    auto tick = [ticks, tickRow](const char* name, const char* text) {
        auto* c = new QCheckBox(QString::fromUtf8(text), ticks);
        c->setObjectName(QLatin1String(name));
        tickRow->addWidget(c);
        return c;
    };
    CheckBox3 = tick("CheckBox3", "大于零");
    CheckBox1 = tick("CheckBox1", "等于零");
    CheckBox2 = tick("CheckBox2", "小于零");
    // Only 大于零 starts ticked, so the first list's outstanding filter is OutstandingPositive alone.
    CheckBox3->setChecked(true);

    auto* filters = new QGridLayout;
    auto label = [this](const char* text) { return new QLabel(QString::fromUtf8(text), this); };
    auto* type = new QHBoxLayout;
    type->setSpacing(2);
    type->addWidget(edttype, 1);
    type->addWidget(sbType);
    filters->addWidget(label("货品编码："), 0, 0);
    filters->addWidget(edtCode, 0, 1);
    filters->addWidget(label("货品名称："), 0, 2);
    filters->addWidget(edtName, 0, 3);
    filters->addWidget(label("货品类型："), 0, 4);
    filters->addLayout(type, 0, 5);
    filters->addWidget(label("计划单号："), 1, 0);
    filters->addWidget(edtJHcode, 1, 1);
    filters->addWidget(ticks, 1, 2, 1, 3);
    filters->addWidget(BitBtn3, 1, 5, Qt::AlignLeft);

    DBGridEh1 = new DataGrid(m_context, this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setFooterVisible(false);
    DBGridEh1->setColumns({column("F_oldcode", "计划单号", 120), column("F_code", "货品编码", 80),
                           column("F_name", "货品名称", 130), column("F_type", "货品类型", 90),
                           column("F_spec", "规格", 60), column("F_yinWg", "订货数量", 70, true),
                           column("F_yiWg", "已完成数", 70, true), column("F_yiTH", "已退货数", 70, true),
                           column("F_weiWg", "未完成数", 70, true)});
    // Comes after setColumns, so the layout kept under kLayout is loaded onto the columns just
    // defined.
    LoadGridLayout(DBGridEh1, kLayout);
    // The context's quantity format goes to the fields matched by each of these two parts.
    for (const char* part : {"wg", "th"})
        DBGridEh1->setFieldFormat(QLatin1String(part), m_context.formats().qty);
    DBGridEh1->setRowSelect(true);
    DBGridEh1->setSortRule(DataGrid::SortRule::Report); // descending at the first click
    DBGridEh1->enableLayoutMenu(kLayout);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("确定"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("关闭"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // With no auto-default button the dialog has no default button, so Enter in a filter box or
    // the grid presses nothing and is left to the search keys and enterPressed.
    for (QPushButton* b : {BitBtn3, BitBtn1, BitBtn2})
        b->setAutoDefault(false);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Label1);
    bottom->addStretch(1);
    bottom->addWidget(BitBtn1);
    bottom->addWidget(BitBtn2);

    auto* box = new QVBoxLayout(this);
    box->addLayout(filters);
    box->addWidget(DBGridEh1, 1);
    box->addLayout(bottom);

    // The text boxes filter once typing pauses; the tick boxes at once.
    m_typing = new QTimer(this);
    // Each textChanged restarts this single-shot timer, so RunQuery runs once, TypingPause after
    // the last change.
    m_typing->setSingleShot(true);
    m_typing->setInterval(TMasterListWindow::TypingPause);
    connect(m_typing, &QTimer::timeout, this, &TDlgXsddXz::RunQuery);
    for (QLineEdit* e : {edtCode, edtName, edtJHcode})
        connect(e, &QLineEdit::textChanged, m_typing, qOverload<>(&QTimer::start));
    for (QCheckBox* c : {CheckBox3, CheckBox1, CheckBox2})
        connect(c, &QCheckBox::clicked, this, &TDlgXsddXz::RunQuery);
    connect(BitBtn3, &QPushButton::clicked, this, &TDlgXsddXz::RunQuery);
    connect(sbType, &QToolButton::clicked, this, &TDlgXsddXz::pickCategory);
    // When the helper calls back, a query still waiting for the typing pause is run at once, so
    // the grid matches the boxes before the keys act on it.
    InstallPickerSearchKeys({edtCode, edtName, edtJHcode}, DBGridEh1, [this] {
        if (m_typing->isActive())
            RunQuery();
    });
    // Both a double click and Enter take the row; TakeOrderLine's result is not used here.
    connect(DBGridEh1, &DataGrid::rowDoubleClicked, this, &TDlgXsddXz::TakeOrderLine);
    connect(DBGridEh1, &DataGrid::enterPressed, this, &TDlgXsddXz::TakeOrderLine);
    // Lines were already handed over as they were taken, so 确定 and 关闭 both only close the dialog.
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TDlgXsddXz::~TDlgXsddXz() = default;

void TDlgXsddXz::PickOrderLines(const QString& client, DocumentLineReceiver& receiver)
{
    m_receiver = &receiver;
    m_client = client;
    // Runs after m_receiver is set, so the first list already leaves out the lines the receiver
    // holds.
    RunQuery();
    DispFormPos(this, 1);
    edtCode->setFocus(); // the search box; Down goes into the list
    exec();
    // Cleared once the dialog closes, so later TakeOrderLine calls return false and RunQuery no
    // longer has taken keys to exclude.
    m_receiver = nullptr;
}

void TDlgXsddXz::RunQuery()
{
    // A query started by the button or a tick box cancels any pending typing query, so the same
    // filters are not run twice.
    m_typing->stop();
    OrderQuantityFilter f;
    f.client = m_client;
    f.goodsCode = edtCode->text();
    f.goodsName = edtName->text();
    f.category = edttype->text();
    f.categoryAndBelow = true;
    f.orderCode = edtJHcode->text();
    // The ticked boxes are OR-ed into a mask: 大于零 and 小于零 ticked give OutstandingPositive |
    // OutstandingNegative.
    f.outstanding = (CheckBox3->isChecked() ? OutstandingPositive : 0) | (CheckBox1->isChecked() ? OutstandingZero : 0) |
                    (CheckBox2->isChecked() ? OutstandingNegative : 0);
    if (m_receiver)
        f.taken = OrderQuantities::takenKeys(m_receiver->currentLines());
    // The row is read before reopening so the cursor can go back near it: row 7 with 5 rows left
    // becomes row 4, and row -1 becomes row 0.
    const int row = DBGridEh1->currentRow();
    DBGridEh1->openQuery(OrderQuantities::statement(f, &m_context.db().dialect()).sql);
    const int rows = DBGridEh1->isOpen() ? DBGridEh1->recordCount() : 0;
    if (rows > 0)
        DBGridEh1->setCurrentRow(qBound(0, row, rows - 1));
    // Shows 0 when the grid failed to open as well as when it opened empty.
    Label1->setText(QStringLiteral("记录数：%1").arg(rows));
}

bool TDlgXsddXz::TakeOrderLine()
{
    const int row = DBGridEh1->currentRow();
    // Refuses without a receiver, on a closed or empty grid, or with no current row, and hands
    // nothing over.
    if (!m_receiver || !DBGridEh1->isOpen() || DBGridEh1->recordCount() == 0 || row < 0)
        return false;
    const GridModel* m = DBGridEh1->gridModel();
    auto v = [m, row](const char* field) { return m->value(row, QLatin1String(field)); };
    OrderLineQuantity q;
    q.orderCode = v("F_oldcode").toString();
    q.goodCode = v("F_code").toString();
    q.goodName = v("F_name").toString();
    q.type = v("F_type").toString();
    q.spec = v("F_spec").toString();
    q.unit = v("F_unit").toString();
    // A row whose F_rate is null is handed over with a factor of 1.0.
    q.rate = v("F_rate").isNull() ? 1.0 : v("F_rate").toDouble();
    q.price = Money::fromVariant(v("F_price"));
    // The quantity handed over is the row's 未完成数, not the ordered quantity.
    q.outstanding = v("F_weiWg").toDouble();
    m_receiver->appendDocumentLine(q.toSalesLine());
    RunQuery(); // the line just taken leaves the list
    return true;
}

void TDlgXsddXz::pickCategory()
{
    // The tree picker lives on the stack and is gone when this method returns.
    TFrmTreeCodeMan picker(m_context, this);
    picker.SetMode(2);
    // SelectPath starts from the path in the box, and whatever it returns replaces the box text.
    edttype->setText(picker.SelectPath(edttype->text()));
    // edttype is not wired to the typing timer, so the new category needs this explicit query.
    RunQuery();
}
