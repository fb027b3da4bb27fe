/*
 * Builds the receipt picker and feeds chosen balances into the receipt being edited.
 * PickReceivables stores the receiver and client, lists the balances without the sales outs the
 * receiver's lines already hold, and runs the dialog modally; RunQuery lists again without that
 * exclusion. TakeReceivable turns the current row's code and balance into a receipt line, appends
 * it through the receiver and lists again with the exclusion, so the taken sales out drops off.
 * Each listing keeps the cursor near its former index.
 */
#include "uDlgXsdXz.h"

#include "AppState.h"
#include "DataDm.h"
#include "DataGrid.h"
#include "DocumentLineReceiver.h"
#include "FormKeys.h"
#include "ReceiptBalances.h"
#include "WidgetMessages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// money aligns the column right and marks its values as money.
GridColumn column(const char* field, const char* title, int width, bool money = false)
{
    GridColumn c(QLatin1String(field), QString::fromUtf8(title), width);
    if (money) {
        c.alignment = Qt::AlignRight | Qt::AlignVCenter;
        c.valueType = GridValueType::Money;
    }
    return c;
}

} // namespace

TDlgXsdXz::TDlgXsdXz(const WindowContext& context, QWidget* parent) : QDialog(parent), m_context(context)
{
    setObjectName(QStringLiteral("DlgXsdXz"));
    setWindowTitle(QStringLiteral("销售收款选择"));
    resize(620, 460);

    edtCGDCode = new QLineEdit(this);
    edtCGDCode->setObjectName(QStringLiteral("edtCGDCode"));
    BitBtn3 = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogContentsView), QStringLiteral("查询"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("销售单编号："), this));
    search->addWidget(edtCGDCode, 1);
    search->addWidget(BitBtn3);

    DBGridEh1 = new DataGrid(m_context, this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setFooterVisible(false);
    DBGridEh1->setColumns({column("F_code", "销售单编号", 150), column("F_TotalPrice", "销售总金额", 120, true),
                           column("F_Yishou", "已收款额", 120, true), column("F_Yinshou", "应收余额", 120, true)});
    for (const char* part : {"totalprice", "shou"}) // the amount, what was received, the balance
        DBGridEh1->setFieldFormat(QLatin1String(part), m_context.formats().total);
    DBGridEh1->setRowSelect(true);

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("确定"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("取消"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // No button is an auto-default, so Enter in the search box or the list does not press 确定.
    for (QPushButton* b : {BitBtn3, BitBtn1, BitBtn2})
        b->setAutoDefault(false);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(BitBtn1);
    bottom->addWidget(BitBtn2);

    auto* box = new QVBoxLayout(this);
    box->addLayout(search);
    box->addWidget(DBGridEh1, 1);
    box->addLayout(bottom);

    connect(BitBtn3, &QPushButton::clicked, this, &TDlgXsdXz::RunQuery);
    // The box is searched by 查询: Down goes into the list as it stands.
    InstallPickerSearchKeys({edtCGDCode}, DBGridEh1, {});
    connect(DBGridEh1, &DataGrid::rowDoubleClicked, this, &TDlgXsdXz::TakeReceivable);
    // Enter and a double click both take the row; the dialog stays open for more.
    connect(DBGridEh1, &DataGrid::enterPressed, this, &TDlgXsdXz::TakeReceivable);
    // 确定 only closes: rows were handed over as they were taken, so 取消 does not undo them.
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TDlgXsdXz::~TDlgXsdXz() = default;

void TDlgXsdXz::PickReceivables(const QString& client, DocumentLineReceiver& receiver)
{
    m_receiver = &receiver;
    // m_client must be set before open, which reads it for the filter.
    m_client = client;
    // Listed before the dialog shows, leaving out what the receipt already holds.
    open(true);
    DispFormPos(this, 1);
    edtCGDCode->setFocus(); // the search box; Down goes into the list
    exec();
    m_receiver = nullptr;
}

void TDlgXsdXz::RunQuery()
{
    open(false);
}

void TDlgXsdXz::open(bool leaveOutTaken)
{
    m_leaveOutTaken = leaveOutTaken;
    ReceiptBalanceFilter f;
    f.client = m_client;
    f.saleCode = edtCGDCode->text().trimmed();
    // The exclusion needs a receiver; without one every balance is listed.
    if (leaveOutTaken && m_receiver)
        f.taken = ReceiptBalances::takenCodes(m_receiver->currentLines());
    // The old index is clamped into the new list: with index 5 current and 3 rows listed, index 2
    // becomes current; -1 becomes 0.
    const int row = DBGridEh1->currentRow();
    DBGridEh1->openQuery(ReceiptBalances::statement(f, &m_context.db().dialect()).sql);
    // An empty or failed listing leaves the current row untouched.
    const int rows = DBGridEh1->isOpen() ? DBGridEh1->recordCount() : 0;
    if (rows > 0)
        DBGridEh1->setCurrentRow(qBound(0, row, rows - 1));
}

bool TDlgXsdXz::TakeReceivable()
{
    const int row = DBGridEh1->currentRow();
    // Returns false with nothing changed when no row can be taken.
    if (!m_receiver || !DBGridEh1->isOpen() || DBGridEh1->recordCount() == 0 || row < 0)
        return false;
    ReceiptBalance b;
    b.code = DBGridEh1->gridModel()->value(row, QStringLiteral("F_code")).toString();
    // The whole remaining balance goes into the line, not a part of it.
    b.balance = Money::fromVariant(DBGridEh1->gridModel()->value(row, QStringLiteral("F_Yinshou")));
    m_receiver->appendDocumentLine(b.toReceiptLine());
    open(true); // the sales out just taken leaves the list
    return true;
}
