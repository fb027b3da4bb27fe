/*
 * Prepayment list window built on TMasterListWindow. prepaymentConfig supplies the table, the
 * search kinds, the columns with a total footer, and the export and layout keys. The overrides add
 * a date period that counts only while ticked, draw receipt rows red, and route editing and
 * deleting. New and changed prepayments open TfrmCltYFKedit modally over this list, while changing
 * a receipt row opens the receipt window and deleting one is refused. removePrepayment reloads the
 * row as a prepayment document and removes it by code as the context's operator.
 */
#include "ufrmCltYFKGl.h"

#include "WindowContext.h"
#include "AppState.h"
#include "DataDm.h"
#include "DocumentLinks.h"
#include "DocumentStore.h"
#include "Messages.h"
#include "Permissions.h"
#include "Prepayments.h"
#include "ReportFilterPanel.h"
#include "ufrmCltYFKedit.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>

namespace {

// Deletes a prepayment by its row: a row that is not a prepayment (a receipt) is never touched.
bool removePrepayment(const WindowContext& context, qint64 id, QString* error)
{
    DocumentStore store(context.db(), documentKind(DocKind::Prepayment));
    const std::optional<Document> doc = store.loadById(id);
    if (!doc) {
        *error = store.lastError();
        // A missing row with no recorded error counts as deleted and returns true; a read error
        // returns false with the store's text in error.
        return error->isEmpty(); // gone already: nothing to delete
    }
    const DocResult r = store.remove(doc->header.code, PrepaymentOperator(context));
    // The detail is reported when there is one, otherwise the message.
    if (!r.ok)
        *error = r.detail.isEmpty() ? r.message : r.detail;
    return r.ok;
}

const MasterListDef& prepaymentListDef()
{
    // Built once on first use and then shared; search field i uses caption i and
    // PrepaymentSearch(i), so the captions must follow the enum's order.
    static const MasterListDef def = [] {
        MasterListDef d;
        d.table = documentKind(DocKind::Prepayment).headerTable;
        const QStringList captions = PrepaymentList::searchCaptions();
        for (int i = 0; i < captions.size(); ++i) {
            SearchField f;
            f.caption = captions.at(i);
            f.itemsQuery = PrepaymentList::choicesQuery(PrepaymentSearch(i));
            d.searchFields << f;
        }
        // Deleted by the window (removeRecord): as its context's operator.
        return d;
    }();
    return def;
}

MasterListConfig prepaymentConfig()
{
    MasterListConfig c;
    c.objectName = QStringLiteral("frmCltYFKGl");
    c.caption = QStringLiteral("客户预付款管理");
    c.list = &prepaymentListDef();
    GridColumn date = Column(QStringLiteral("F_MakeDate"), QStringLiteral("收款日期"), 90);
    // The date column's footer holds the total label, and the amount column's footer holds the
    // sum.
    date.footerType = FooterType::Text;
    date.footerValue = QStringLiteral("合  计");
    GridColumn amount = Column(QStringLiteral("F_TotalPrice"), QStringLiteral("金额"), 100, Qt::AlignRight | Qt::AlignVCenter);
    amount.footerType = FooterType::Sum;
    amount.valueType = GridValueType::Money;
    c.columns = {date,
                 Column(QStringLiteral("F_Code"), QStringLiteral("单据编号"), 130),
                 Column(QStringLiteral("F_Client"), QStringLiteral("来往单位"), 160),
                 Column(QStringLiteral("F_OldCode"), QStringLiteral("票据号码"), 100),
                 Column(QStringLiteral("F_PayMode"), QStringLiteral("支付方式"), 80),
                 Column(QStringLiteral("F_Account"), QStringLiteral("发生帐户"), 90),
                 Column(QStringLiteral("F_EmpName"), QStringLiteral("经手人"), 70),
                 amount,
                 Column(QStringLiteral("F_Mem"), QStringLiteral("备注"), 160)};
    c.layoutKey = documentKind(DocKind::Prepayment).layoutKey;
    c.exportButton = QStringLiteral("tbExport");
    c.exportTitle = PrepaymentList::GridTitle;
    c.inactiveCaption.clear(); // nothing here is disabled
    c.sortRule = DataGrid::SortRule::List;
    // The price field takes the context's total format.
    c.fieldFormats = [](const NumberFormats& f) { return QList<QPair<QString, QString>>{{QStringLiteral("price"), f.total}}; };
    return c;
}

} // namespace

TfrmCltYFKGl::TfrmCltYFKGl(QWidget* parent) : TfrmCltYFKGl(WindowContext::session(), parent)
{
}

TfrmCltYFKGl::TfrmCltYFKGl(const WindowContext& context, QWidget* parent)
    : TMasterListWindow(context, prepaymentConfig(), parent)
{
    // 发生日期 自 … 至 …, each counting only while ticked (unticked at first: every date).
    dtpFromDate = new CheckedDateEdit(this);
    dtpFromDate->setObjectName(QStringLiteral("dtpFromDate"));
    dtpToDate = new CheckedDateEdit(this);
    dtpToDate->setObjectName(QStringLiteral("dtpToDate"));
    const QDate today = Today();
    // The period starts as the 1st of the current month through today, for example the 1st to the
    // 20th when today is the 20th.
    dtpFromDate->setDate(QDate(today.year(), today.month(), 1));
    dtpToDate->setDate(today);
    QHBoxLayout* row = searchLayout();
    const int at = row->count() - 1; // before the stretch at the end
    row->insertWidget(at, new QLabel(QStringLiteral("发生日期 自"), this));
    row->insertWidget(at + 1, dtpFromDate);
    row->insertWidget(at + 2, new QLabel(QStringLiteral("至"), this));
    row->insertWidget(at + 3, dtpToDate);
    for (CheckedDateEdit* d : {dtpFromDate, dtpToDate}) {
        // Ticking or unticking either bound changes the query, so the list is reloaded.
        connect(d->box(), &QCheckBox::toggled, this, &TfrmCltYFKGl::RunQuery);
        // A date change reloads only when its bound is ticked, since listQuery leaves an unticked
        // bound out.
        connect(d->edit(), &QDateEdit::dateChanged, this, [this, d] {
            if (d->isChecked())
                RunQuery();
        });
    }
}

TfrmCltYFKGl::~TfrmCltYFKGl() = default;

bool TfrmCltYFKGl::isReceiptRow() const
{
    // isEmpty is checked first so currentValue is not read on an empty list.
    return !isEmpty() && PrepaymentList::isReceipt(currentValue(QStringLiteral("F_Flag")).toInt());
}

bool TfrmCltYFKGl::isRedRow(int row) const
{
    // Reads the given row directly, without the empty check isReceiptRow makes.
    return PrepaymentList::isReceipt(DBGridEh1->gridModel()->value(row, QStringLiteral("F_Flag")).toInt());
}

Sql TfrmCltYFKGl::listQuery(const MasterListFilter& filter) const
{
    PrepaymentListFilter f;
    // The chosen search index maps onto PrepaymentSearch in the same order the search fields were
    // built.
    f.search = PrepaymentSearch(filter.field);
    f.value = filter.value;
    // An unticked bound leaves that side of the period open.
    if (dtpFromDate->isChecked())
        f.from = dtpFromDate->date();
    if (dtpToDate->isChecked())
        f.to = dtpToDate->date();
    return PrepaymentList::query(f);
}

void TfrmCltYFKGl::openEditor(int mode)
{
    // Only mode 1 on a receipt row goes to the receipt window; new always opens the prepayment
    // editor, even with a receipt row current.
    if (mode == 1 && isReceiptRow()) {
        openReceipt();
        return;
    }
    // The editor is built on the stack and runs modally inside ShowEditor.
    TfrmCltYFKedit editor(context(), this, this);
    editor.ShowEditor(mode);
}

void TfrmCltYFKGl::openReceipt()
{
    // The right that matters is the one to open the receipt window.
    if (!context().limits().showsAction(documentKind(DocKind::Receipt).window.action))
        return;
    // The receipt is opened by the row's code and its F_date.
    DocumentLinks::openDocument(documentKind(DocKind::Receipt).editorClass, this,
                                currentValue(QStringLiteral("F_Code")).toString(),
                                currentValue(QStringLiteral("F_date")).toDate());
}

QString TfrmCltYFKGl::deleteQuestion() const
{
    return documentKind(DocKind::Prepayment).deleteQuestion(currentValue(QStringLiteral("F_Code")).toString());
}

bool TfrmCltYFKGl::removeRecord(qint64 id, QString* error)
{
    return removePrepayment(context(), id, error);
}

QString TfrmCltYFKGl::deleteRefusal() const
{
    // Receipt rows get the refusal text, and every other row gets an empty string.
    return isReceiptRow() ? PrepaymentList::ReceiptNotDeletedHere : QString();
}

QString TfrmCltYFKGl::printTitle() const
{
    // The same title the export uses.
    return PrepaymentList::GridTitle;
}
