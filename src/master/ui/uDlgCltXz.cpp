/*
 * A modal picker for a client unit. The code and name boxes and a type combo filter a grid through
 * ClientPickerQuery, and PickClient hands back the chosen row's F_Name. Typing restarts a
 * single-shot timer whose timeout runs the query. 确定 and the search-key callback first flush a
 * pending timer, so the grid matches the boxes. A new client can be added from here in picker
 * mode, and the list is then queried again.
 */
#include "uDlgCltXz.h"

#include "DataDm.h"
#include "DataGrid.h"
#include "FormKeys.h"
#include "MasterListWindow.h"
#include "UiServices.h"
#include "WidgetMessages.h"
#include "ufrmCltEdit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

TDlgCltXz::TDlgCltXz(const WindowContext& context, QWidget* parent) : QDialog(parent), m_context(context)
{
    setObjectName(QStringLiteral("DlgCltXz"));
    setWindowTitle(QStringLiteral("往来单位选择"));
    resize(760, 460);

    cbbType = new QComboBox(this);
    cbbType->setObjectName(QStringLiteral("cbbType"));
    cbbType->setMinimumWidth(110);
    edtCode = new QLineEdit(this);
    edtCode->setObjectName(QStringLiteral("edtCode"));
    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    BitBtn3 = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogContentsView), QStringLiteral("查询"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    // Auto-default is off on every button except 确定, so Enter from a box reaches 确定.
    BitBtn3->setAutoDefault(false);
    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("类型："), this));
    search->addWidget(cbbType);
    search->addWidget(new QLabel(QStringLiteral("单位编码："), this));
    search->addWidget(edtCode);
    search->addWidget(new QLabel(QStringLiteral("单位名称："), this));
    search->addWidget(edtName);
    search->addWidget(BitBtn3);

    DBGrid1 = new DataGrid(m_context, this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setFooterVisible(false);
    DBGrid1->setColumns({
        Column(QStringLiteral("F_Code"), QStringLiteral("单位编码")),
        Column(QStringLiteral("F_Name"), QStringLiteral("单位名称"), 180),
        Column(QStringLiteral("F_type"), QStringLiteral("单位类型")),
        Column(QStringLiteral("F_LinkMan"), QStringLiteral("联系人"), 70),
        Column(QStringLiteral("F_Address"), QStringLiteral("联系地址"), 180),
        Column(QStringLiteral("F_Phone"), QStringLiteral("联系电话"), 110),
    });

    BitBtn4 = new QPushButton(style()->standardIcon(QStyle::SP_FileIcon), QStringLiteral("新增单位"), this);
    BitBtn4->setObjectName(QStringLiteral("BitBtn4"));
    BitBtn4->setAutoDefault(false);
    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("确定"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true); // Enter
    BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("取消"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setAutoDefault(false);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(BitBtn4);
    bottom->addStretch(1);
    bottom->addWidget(BitBtn1);
    bottom->addWidget(BitBtn2);

    auto* box = new QVBoxLayout(this);
    box->addLayout(search);
    box->addWidget(DBGrid1, 1);
    box->addLayout(bottom);

    // Filled from the clttype code list and left with no entry selected.
    FillCodeCombo(m_context, cbbType, QStringLiteral("clttype"));
    cbbType->setCurrentIndex(-1);

    connect(BitBtn3, &QPushButton::clicked, this, &TDlgCltXz::RunQuery);
    // The code and name boxes filter while typing, once the typing pauses.
    m_typing = new QTimer(this);
    m_typing->setSingleShot(true);
    m_typing->setInterval(TMasterListWindow::TypingPause);
    connect(m_typing, &QTimer::timeout, this, &TDlgCltXz::RunQuery);
    // Each keystroke in either box restarts the same timer, so only the pause after the last key
    // runs a query.
    connect(edtCode, &QLineEdit::textChanged, m_typing, qOverload<>(&QTimer::start));
    connect(edtName, &QLineEdit::textChanged, m_typing, qOverload<>(&QTimer::start));
    // A type chosen only takes effect at the next query.
    connect(cbbType, &QComboBox::currentTextChanged, this, [this](const QString& t) { TypeFilter = t.trimmed(); });
    // A double-click accepts directly with the row clicked.
    connect(DBGrid1, &DataGrid::rowDoubleClicked, this, &QDialog::accept);
    // 确定 (Enter in a search box too) takes a row of the list for what is typed, not of the one before.
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        // An active timer means the grid still shows rows for older text; querying now replaces
        // them before accept, so the row taken matches what is typed.
        if (m_typing->isActive())
            RunQuery();
        accept();
    });
    // From the keyboard: typed into a search box, Down into the list, Enter takes the row, Esc closes.
    InstallPickerSearchKeys({edtCode, edtName}, DBGrid1, [this] {
        if (m_typing->isActive())
            RunQuery();
    });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn4, &QPushButton::clicked, this, &TDlgCltXz::newClient);
}

TDlgCltXz::~TDlgCltXz() = default;

void TDlgCltXz::RunQuery()
{
    // Stopping the timer keeps one query per pause, even when the button or a flush runs first.
    m_typing->stop();
    // The three filters go in the order code, name, type.
    DBGrid1->openQuery(ClientPickerQuery(m_context.db(), {edtCode->text(), edtName->text(), TypeFilter}));
}

QString TDlgCltXz::PickClient(const QString& text)
{
    // The grid is queried once before showing, so it is filled from whatever the boxes hold, such
    // as a name preset by PickClientBy.
    RunQuery();
    DispFormPos(this, 1);
    // The search box, not the type filter first in the row: Down there would change the filter.
    edtName->setFocus();
    edtName->selectAll();
    // Cancelling, or accepting an empty list, returns the caller's text unchanged; so does a row
    // whose F_Name is empty.
    if (exec() != QDialog::Accepted || DBGrid1->recordCount() == 0)
        return text;
    const QString name = DBGrid1->currentValue(QStringLiteral("F_Name")).toString();
    return name.isEmpty() ? text : name;
}

QString TDlgCltXz::PickClientBy(const QString& text, const QString& nameKey)
{
    // Setting the text starts the timer, but the RunQuery in PickClient stops it again.
    edtName->setText(nameKey); // queried by PickClient, not after a typing pause
    return PickClient(text);
}

void TDlgCltXz::newClient()
{
    TfrmCltEdit editor(m_context, nullptr, this);
    // The callback ignores the text it receives and re-runs the query with the current filters.
    editor.SetPickerMode(true, [this](const QString&) { RunQuery(); });
    editor.ShowEditor(0);
}
