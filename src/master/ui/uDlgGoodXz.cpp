/*
 * Implements the goods picker: a category tree beside three search boxes and a result grid. It
 * serves either to pick one goods code or to add document lines one at a time. Every filtered
 * query goes through RunQuery, which builds a GoodsPickerFilter from the boxes and the current
 * tree node and hands the statement to open. open keeps the statement in m_sql so reopen can
 * repeat it after a line is added or a goods is created. m_receiver sets the mode: when it is null
 * a choice accepts the dialog, and when it is set each choice is passed to addGoodsLine and the
 * list is queried again.
 */
#include "uDlgGoodXz.h"

#include "AppState.h"
#include "DataDm.h"
#include "DataGrid.h"
#include "FormKeys.h"
#include "MasterListWindow.h"
#include "UiServices.h"
#include "WidgetMessages.h"
#include "uFrmGoodEdit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The picker's exclusion list emptied (each time it opens); a failure is shown.
void clearExclusions(const WindowContext& context)
{
    GoodsLineAdder adder(context.db(), context.state().linePrices());
    adder.clearExclusions();
    context.showFailure(adder.error());
}

// Uses a short-lived adder to add one line for code to receiver, priced by docMode, and shows any
// failure. The result tells the caller whether to query the list again.
bool addGoodsLine(const WindowContext& context, const QString& code, int docMode, GoodsLineReceiver& receiver)
{
    GoodsLineAdder adder(context.db(), context.state().linePrices());
    const bool added = adder.addLine(code, docMode, receiver);
    context.showFailure(adder.error());
    return added;
}

} // namespace

TDlgGoodXz::TDlgGoodXz(const WindowContext& context, QWidget* parent) : QDialog(parent), m_context(context)
{
    setObjectName(QStringLiteral("DlgGoodXz"));
    setWindowTitle(QStringLiteral("货品选择"));
    resize(860, 520);

    tvTree = new QTreeWidget(this);
    tvTree->setObjectName(QStringLiteral("tvTree"));
    tvTree->setHeaderHidden(true);
    tvTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvTree->setMinimumWidth(160);

    auto line = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    edtCode = line("edtCode");
    edtName = line("edtName");
    edtSpec = line("edtSpec");
    BitBtn3 = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogContentsView), QStringLiteral("查询"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn3->setAutoDefault(false);
    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("货品编码："), this));
    search->addWidget(edtCode);
    search->addWidget(new QLabel(QStringLiteral("货品名称："), this));
    search->addWidget(edtName);
    search->addWidget(new QLabel(QStringLiteral("货品规格："), this));
    search->addWidget(edtSpec);
    search->addWidget(BitBtn3);

    DBGridEh1 = new DataGrid(m_context, this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    DBGridEh1->setColumns({
        Column(QStringLiteral("F_Code"), QStringLiteral("货品编码")),
        Column(QStringLiteral("F_Name"), QStringLiteral("货品名称"), 160),
        Column(QStringLiteral("F_Type"), QStringLiteral("类型"), 120),
        Column(QStringLiteral("F_Spec"), QStringLiteral("规格")),
        Column(QStringLiteral("F_Unit"), QStringLiteral("单位"), 60),
        Column(QStringLiteral("F_SalePrice"), QStringLiteral("销售单价"), 90, right),
        Column(QStringLiteral("F_Mem"), QStringLiteral("备注"), 140),
    });
    DBGridEh1->setRowSelect(true);
    DBGridEh1->setFieldFormat(QStringLiteral("price"), m_context.formats().total);
    DBGridEh1->setFieldFormat(QStringLiteral("amount"), m_context.formats().qty);

    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    BitBtn4 = new QPushButton(style()->standardIcon(QStyle::SP_FileIcon), QStringLiteral("新增商品"), this);
    BitBtn4->setObjectName(QStringLiteral("BitBtn4"));
    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("确定"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("关闭"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // With auto-default off, no button becomes the dialog's default, so Enter is left to the grid
    // and search-box key handling instead of pressing a button.
    for (QPushButton* b : {BitBtn4, BitBtn1, BitBtn2})
        b->setAutoDefault(false);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Label2);
    bottom->addStretch(1);
    bottom->addWidget(BitBtn4);
    bottom->addWidget(BitBtn1);
    bottom->addWidget(BitBtn2);

    auto* right_ = new QWidget(this);
    auto* rightBox = new QVBoxLayout(right_);
    rightBox->setContentsMargins(0, 0, 0, 0);
    rightBox->addLayout(search);
    rightBox->addWidget(DBGridEh1, 1);
    auto* split = new QSplitter(this);
    split->addWidget(tvTree);
    split->addWidget(right_);
    split->setStretchFactor(1, 1);
    auto* box = new QVBoxLayout(this);
    box->addWidget(split, 1);
    box->addLayout(bottom);

    LoadTree(m_context, tvTree, QStringLiteral("商品类别"), QStringLiteral("goodtype"));
    if (QTreeWidgetItem* root = tvTree->topLevelItem(0)) {
        root->setExpanded(true);
        // The root stands for every category, so the code box filters from the first keystroke.
        tvTree->setCurrentItem(root);
    }

    connect(BitBtn3, &QPushButton::clicked, this, &TDlgGoodXz::RunQuery);
    // The code box filters while typing, once the typing pauses.
    m_typing = new QTimer(this);
    m_typing->setSingleShot(true);
    m_typing->setInterval(TMasterListWindow::TypingPause);
    connect(m_typing, &QTimer::timeout, this, &TDlgGoodXz::RunQuery);
    // Each edit restarts the single-shot timer, so RunQuery runs only once the code box has been
    // still for TypingPause. RunQuery stops the timer itself, so a button press does not cause a
    // second run.
    connect(edtCode, &QLineEdit::textChanged, m_typing, qOverload<>(&QTimer::start));
    // The count arrives apart from the rows, so the label is refreshed again when totalsReady
    // fires.
    connect(DBGridEh1->gridModel(), &GridModel::totalsReady, this, &TDlgGoodXz::showCount);
    connect(tvTree, &QTreeWidget::itemDoubleClicked, this, &TDlgGoodXz::RunQuery);
    connect(DBGridEh1, &DataGrid::rowDoubleClicked, this, &TDlgGoodXz::rowChosen);
    connect(BitBtn1, &QPushButton::clicked, this, &TDlgGoodXz::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn4, &QPushButton::clicked, this, &TDlgGoodXz::newGoods);
    // From the keyboard: Down in a search box goes into the list, Enter on a row takes it.
    InstallPickerSearchKeys({edtCode, edtName, edtSpec}, DBGridEh1, [this] {
        // If a typing pause is still pending when this callback runs, the query runs now instead
        // of waiting for the timer.
        if (m_typing->isActive())
            RunQuery();
    });
    connect(DBGridEh1, &DataGrid::enterPressed, this, [this](int row) {
        // Enter with no current row (row -1) does nothing.
        if (row >= 0)
            rowChosen();
    });
}

TDlgGoodXz::~TDlgGoodXz() = default;

void TDlgGoodXz::open(const Sql& sql, bool exclusions)
{
    // The statement and the exclusion flag are kept so that reopen repeats exactly this query.
    m_sql = sql;
    m_exclusions = exclusions;
    DBGridEh1->openQuery(sql, {.keys = MasterListKeys, .privateTables = exclusions});
    showCount();
}

void TDlgGoodXz::showCount()
{
    // Not known yet: filled in when the count arrives (totalsReady).
    if (DBGridEh1->isOpen() && !DBGridEh1->gridModel()->totalsKnown())
        Label2->setText(QStringLiteral("当前货品数量： "));
    else
        Label2->setText(QStringLiteral("当前货品数量： ") + QString::number(DBGridEh1->recordCount()) + QStringLiteral(" 个"));
}

void TDlgGoodXz::RunQuery()
{
    m_typing->stop();
    QTreeWidgetItem* node = tvTree->currentItem();
    // With no current tree node nothing is queried and the grid keeps its rows.
    if (!node)
        return;
    GoodsPickerFilter f;
    f.code = edtCode->text();
    // A failed look-up only leaves the barcode's goods out: the list's own query reports the fault.
    f.barCodeGoods = GoodsWithBarCode(m_context.db(), f.code);
    f.name = edtName->text();
    f.specs = edtSpec->text();
    // The root node has no parent and stands for every category, so it sends an empty path. Any
    // other node sends its own path.
    f.categoryPath = node->parent() ? NodeDataOf(node).path : QString();
    open(GoodsPickerQuery(m_context.db(), f), true); // leaves out the goods of the exclusion list
}

void TDlgGoodXz::reopen()
{
    // Before any statement has been opened, reopen falls back to a fresh query built from the
    // boxes and the tree.
    if (m_sql.isEmpty())
        RunQuery();
    else
        open(m_sql, m_exclusions);
}

QString TDlgGoodXz::PickGoods(const QString& text)
{
    // A null receiver means single-choice mode: a double click or Enter accepts the dialog instead
    // of adding a line.
    m_receiver = nullptr;
    // Later queries of a single choice leave nothing out.
    clearExclusions(m_context);
    // The first listing ignores the boxes and the tree and reads without the exclusion list.
    open(GoodsPickerFirstQuery(&m_context.db().dialect()), false);
    DispFormPos(this, 1);
    edtCode->setFocus();
    // Cancel or an empty list returns the caller's text unchanged. A current row with an empty
    // code does the same.
    if (exec() != QDialog::Accepted || DBGridEh1->recordCount() == 0)
        return text;
    const QString code = DBGridEh1->currentValue(QStringLiteral("F_Code")).toString();
    return code.isEmpty() ? text : code;
}

void TDlgGoodXz::startWith(const QString& code, const QString& name)
{
    m_receiver = nullptr;
    clearExclusions(m_context);
    edtCode->setText(code);
    edtName->setText(name);
    RunQuery(); // now, not after the typing pause the boxes' texts started
}

QString TDlgGoodXz::PickGoodsBy(const QString& code, const QString& name)
{
    startWith(code, name);
    DispFormPos(this, 1);
    DBGridEh1->setFocus(); // the goods found are what is chosen from: Enter takes the first
    // The current row is set before exec, so OK takes the first match. An empty result leaves no
    // row, and OK then returns an empty string.
    if (DBGridEh1->recordCount() > 0 && DBGridEh1->currentRow() < 0)
        DBGridEh1->setCurrentRow(0);
    if (exec() != QDialog::Accepted || DBGridEh1->recordCount() == 0)
        return QString();
    return DBGridEh1->currentValue(QStringLiteral("F_Code")).toString();
}

void TDlgGoodXz::AddGoodsLines(GoodsLineReceiver& receiver)
{
    // Only document kinds that IsLineDocMode accepts get the receiver. For any other DocMode
    // m_receiver stays null, so rowChosen just accepts.
    m_receiver = IsLineDocMode(DocMode) ? &receiver : nullptr;
    clearExclusions(m_context);
    RunQuery();
    DispFormPos(this, 1);
    edtCode->setFocus();
    exec();
    // The receiver pointer is cleared after exec, so it is never kept beyond this call.
    m_receiver = nullptr;
}

bool TDlgGoodXz::addCurrent()
{
    // Returns false outside adding mode, on an empty list, or with no current row.
    if (!m_receiver || DBGridEh1->recordCount() == 0 || DBGridEh1->currentRow() < 0)
        return false;
    const QString code = DBGridEh1->currentValue(QStringLiteral("F_Code")).toString();
    if (!addGoodsLine(m_context, code, DocMode, *m_receiver))
        return false;
    // The row index is taken before reopen and then clamped to the new last row. For example,
    // adding row 4 of 5 leaves 4 rows, and qMin(4, 3) selects row 3.
    const int row = DBGridEh1->currentRow();
    reopen(); // the goods just added leaves the list
    if (DBGridEh1->recordCount() > 0)
        DBGridEh1->setCurrentRow(qMin(row, DBGridEh1->recordCount() - 1));
    return true;
}

void TDlgGoodXz::rowChosen()
{
    if (m_receiver)
        addCurrent();
    else
        accept();
}

void TDlgGoodXz::BitBtn1Click()
{
    // In adding mode "确定" first adds the current row, then closes whether or not the add
    // succeeded.
    if (m_receiver)
        addCurrent();
    accept();
}

void TDlgGoodXz::newGoods()
{
    TFrmGoodEdit editor(m_context, nullptr, this);
    // The callback ignores its text and requeries with the last statement, so a newly saved goods
    // can appear in the list.
    editor.SetPickerMode(true, [this](const QString&) { reopen(); });
    editor.ShowEditor(0);
}
