/*
 * Sets up the goods list window on the generic master list. It provides a configuration of columns
 * and options, a category tree at the left whose current node narrows every query, a button that
 * hides the tree, filtering as the search text changes, and a grid menu action that moves the
 * selected goods to another category. The tree is loaded on the first show, and canQuery stays
 * false until a tree node is current. Adding or editing opens a TFrmGoodEdit tied to this list.
 */
#include "uFrmGoodGl.h"

#include "WindowContext.h"
#include "AppState.h"
#include "CategoryTreeStore.h"
#include "DataDm.h"
#include "GoodsCatalogue.h"
#include "Messages.h"
#include "UiServices.h"
#include "WidgetMessages.h"
#include "uDlgEditGoodType.h"
#include "uFrmGoodEdit.h"

#include <QAction>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QTreeWidget>

namespace {
// Built fresh for each window and handed to the base class constructor before any widget of this
// class exists.
MasterListConfig goodsConfig()
{
    MasterListConfig c;
    c.objectName = QStringLiteral("FrmGoodGl");
    c.caption = QStringLiteral("货品资料管理");
    c.list = &GoodsListDef();
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    // Sums the opening total quantity in the footer.
    GridColumn amount = Column(QStringLiteral("F_BegAmount"), QStringLiteral("期初总数量"), 90, right);
    amount.footerType = FooterType::Sum;
    c.columns = {
        Column(QStringLiteral("F_Code"), QStringLiteral("货品编码")),
        Column(QStringLiteral("F_Name"), QStringLiteral("货品名称"), 160),
        Column(QStringLiteral("F_Type"), QStringLiteral("类型"), 140),
        Column(QStringLiteral("F_Spec"), QStringLiteral("规格")),
        Column(QStringLiteral("F_Unit"), QStringLiteral("计量单位"), 70),
        Column(QStringLiteral("F_EnterPrice"), QStringLiteral("销售单价"), 90, right),
        amount,
        Column(QStringLiteral("F_Mem"), QStringLiteral("备注"), 160),
    };
    c.layoutKey = QStringLiteral("goodgl");
    c.exportButton = QStringLiteral("ToolButton1");
    c.exportTitle = QStringLiteral("货品资料列表");
    c.sortRule = DataGrid::SortRule::List;
    c.sortSkipPart = QStringLiteral("mem");
    c.queryOnShow = false; // the list stays empty until the first query
    // Field-name parts matched by price take the total format here, not the price format. Amounts
    // take the quantity format.
    c.fieldFormats = [](const NumberFormats& f) {
        return QList<QPair<QString, QString>>{{QStringLiteral("price"), f.total}, {QStringLiteral("amount"), f.qty}};
    };
    return c;
}
} // namespace

TFrmGoodGl::TFrmGoodGl(QWidget* parent) : TFrmGoodGl(WindowContext::session(), parent)
{
}

TFrmGoodGl::TFrmGoodGl(const WindowContext& windowContext, QWidget* parent) : TMasterListWindow(windowContext, goodsConfig(), parent)
{
    tvTree = new QTreeWidget(this);
    tvTree->setObjectName(QStringLiteral("tvTree"));
    tvTree->setHeaderHidden(true);
    tvTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvTree->setMinimumWidth(180);
    tvTree->setMaximumWidth(260);
    // Index 0 places the tree left of everything else in the body.
    bodyLayout()->insertWidget(0, tvTree);
    // Nodes cannot be collapsed.
    connect(tvTree, &QTreeWidget::itemCollapsed, tvTree, [](QTreeWidgetItem* item) { item->setExpanded(true); });
    // A double-click reruns the query for the node just clicked.
    connect(tvTree, &QTreeWidget::itemDoubleClicked, this, [this] { RunQuery(); });

    SpeedButton2 = new QToolButton(this);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setText(QStringLiteral("类别"));
    SpeedButton2->setCheckable(true);
    SpeedButton2->setChecked(true);
    searchLayout()->insertWidget(0, SpeedButton2);
    // Hiding the tree does not clear its current node, and extraCondition still filters by it.
    connect(SpeedButton2, &QToolButton::toggled, tvTree, &QWidget::setVisible);

    // The list filters while typing, once the typing pauses.
    connect(Edit1, &QLineEdit::textChanged, this, &TFrmGoodGl::scheduleQuery);

    // Added to the grid's own popup menu, so it acts on the grid's selection.
    N4 = DBGridEh1->popupMenu()->addAction(QStringLiteral("更改当前所选商品类型"));
    N4->setObjectName(QStringLiteral("N4"));
    connect(N4, &QAction::triggered, this, [this] {
        // Answering No stops before the category dialog opens.
        if (context().showMess(GoodsText::ChangeTypeQuestion, MessQuestion) == AnswerNo)
            return;
        changeSelectedCategory();
    });
}

TFrmGoodGl::~TFrmGoodGl() = default;

void TFrmGoodGl::showEvent(QShowEvent* event)
{
    // The tree loads once, on the first show. The flag stops later shows from reloading it and
    // losing the current node. Focus starts in the tree so a category is chosen first.
    if (!m_treeLoaded) {
        m_treeLoaded = true;
        LoadTree(context(), tvTree, CategoryText::RootCaption, CategoryText::Kind);
        if (QTreeWidgetItem* root = tvTree->topLevelItem(0))
            root->setExpanded(true);
        tvTree->setFocus();
    }
    TMasterListWindow::showEvent(event);
}

bool TFrmGoodGl::canQuery() const
{
    // Until a node is current, this refuses the query, and the list stays empty.
    return tvTree->currentItem() != nullptr;
}

Sql TFrmGoodGl::extraCondition() const
{
    QTreeWidgetItem* item = tvTree->currentItem();
    // Only the root has no parent. Choosing it adds no condition.
    if (!item || !item->parent())
        return Sql(); // the root: every category
    // Any other node limits F_Type by the node's stored path.
    return CategoryCondition(QStringLiteral("F_Type"), NodeDataOf(item).path);
}

QString TFrmGoodGl::deleteQuestion() const
{
    // The question names the goods in the current row's F_Name.
    return GoodsText::DeleteQuestion(currentValue(QStringLiteral("F_Name")).toString());
}

void TFrmGoodGl::openEditor(int mode)
{
    // The editor lives on the stack, so it exists only while ShowEditor runs. This window is both
    // the list it refreshes and its parent.
    TFrmGoodEdit editor(context(), this, this);
    editor.ShowEditor(mode);
}

void TFrmGoodGl::changeSelectedCategory()
{
    TDlgEditGoodType dlg(context(), this);
    // A blank answer changes nothing.
    const QString path = dlg.AskCategory().trimmed();
    if (path.isEmpty())
        return;
    // With no selection model the row list is empty, and the message below is shown.
    const QModelIndexList rows = DBGridEh1->selectionModel() ? DBGridEh1->selectionModel()->selectedRows()
                                                             : QModelIndexList();
    if (rows.isEmpty()) {
        context().showMess(GoodsText::NothingSelected, MessInfo);
        return;
    }
    QList<qint64> ids;
    for (const QModelIndex& i : rows)
        ids << DBGridEh1->gridModel()->value(i.row(), QStringLiteral("F_ID")).toLongLong();
    GoodsCatalogue cat(context().db());
    if (!cat.changeCategory(ids, path)) {
        context().showMess(DataDmText::OperFailed, MessError);
        return;
    }
    // The list is refreshed only after a successful change. On failure it stays as it was.
    reopen();
}
