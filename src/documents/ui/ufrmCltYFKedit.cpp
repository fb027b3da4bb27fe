/*
 * Modal editor for one prepayment over the list window it came from, together with
 * PrepaymentOperator, which saves and deletes as the current operator with all three rights.
 * ShowEditor fills the header form from the list's current row (mode 1, loadCurrent) or as a new
 * document with the next code (beginNew). Each of those records typedState, so reject can ask
 * before dropping changes. save writes through the store and moves the list to the saved code. It
 * then closes, or in new mode with 连续新增 ticked begins the next prepayment. In change mode the
 * navigator moves the list's row past receipt rows and reloads the form.
 */
#include "ufrmCltYFKedit.h"

#include "AppState.h"
#include "DataDm.h"
#include "DataGrid.h"
#include "DocumentEditorWindow.h"
#include "DocumentHeaderForm.h"
#include "FormKeys.h"
#include "Messages.h"
#include "Prepayments.h"
#include "WidgetMessages.h"
#include "ufrmCltYFKGl.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kDay = QStringLiteral("yyyy-MM-dd");
}

DocOperator PrepaymentOperator(const WindowContext& context)
{
    const AppState& s = context.state();
    DocOperator op;
    op.code = s.CurOperCode;
    op.name = s.CurOperName;
    op.canNew = op.canEdit = op.canDelete = true;
    return op;
}

TfrmCltYFKedit::TfrmCltYFKedit(const WindowContext& context, TfrmCltYFKGl* list, QWidget* parent)
    : QDialog(parent), m_context(context), m_list(list), m_store(context.db(), documentKind(DocKind::Prepayment))
{
    setObjectName(QStringLiteral("frmCltYFKedit"));
    setWindowTitle(documentKind(DocKind::Prepayment).title);

    form = new DocumentHeaderForm(m_context, documentKind(DocKind::Prepayment), this, 2);
    form->setTitle(QString());
    edtCode = form->edtCode;
    edtdate = ShadedBox(this, QStringLiteral("edtdate"));
    auto* madeOn = new QHBoxLayout;
    madeOn->addStretch(1);
    madeOn->addWidget(new QLabel(QStringLiteral("制单日期："), this));
    madeOn->addWidget(edtdate);

    CheckBox1 = new QCheckBox(QStringLiteral("连续新增"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    // 连续新增 starts ticked, so new prepayments follow one another until it is unticked.
    CheckBox1->setChecked(true);
    DBNavigator1 = new QWidget(this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    auto* nav = new QHBoxLayout(DBNavigator1);
    nav->setContentsMargins(0, 0, 0, 0);
    nav->setSpacing(0);
    // Each button passes its step to navigate, and NoFocus leaves the cursor in the form.
    auto navButton = [this, nav](const char* name, QStyle::StandardPixmap icon, const char* tip, int step) {
        auto* b = new QToolButton(DBNavigator1);
        b->setObjectName(QLatin1String(name));
        b->setIcon(style()->standardIcon(icon));
        b->setToolTip(QString::fromUtf8(tip));
        b->setFocusPolicy(Qt::NoFocus);
        nav->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, step] { navigate(step); });
        return b;
    };
    nbFirst = navButton("nbFirst", QStyle::SP_MediaSkipBackward, "首项", -2);
    nbPrior = navButton("nbPrior", QStyle::SP_MediaSeekBackward, "前项", -1);
    nbNext = navButton("nbNext", QStyle::SP_MediaSeekForward, "后项", 1);
    nbLast = navButton("nbLast", QStyle::SP_MediaSkipForward, "末项", 2);
    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("确定"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("取消"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // No button takes Enter, which leaves it to InstallEnterNavigation for moving between boxes.
    for (QPushButton* b : {BitBtn1, BitBtn2})
        b->setAutoDefault(false);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(CheckBox1);
    bottom->addWidget(DBNavigator1);
    bottom->addStretch(1);
    bottom->addWidget(BitBtn1);
    bottom->addWidget(BitBtn2);

    auto* box = new QVBoxLayout(this);
    box->addWidget(form);
    box->addLayout(madeOn);
    box->addLayout(bottom);
    // Width 620 and height from the finished layout's size hint.
    resize(620, sizeHint().height());

    connect(BitBtn1, &QPushButton::clicked, this, &TfrmCltYFKedit::save);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in any box but the memo moves to the next one.
    InstallEnterNavigation(this);
}

TfrmCltYFKedit::~TfrmCltYFKedit() = default;

void TfrmCltYFKedit::ShowEditor(int mode)
{
    m_mode = mode;
    // The form's lists are filled before any header is loaded into it.
    form->fillLists();
    if (mode == 1) {
        loadCurrent();
        if (!m_loaded)
            return; // not read: reported; nothing to change
    } else {
        beginNew();
        if (edtCode->text().isEmpty())
            return; // no code: reported
    }
    setWindowTitle(documentKind(DocKind::Prepayment).title +
                   (mode == 1 ? QStringLiteral(" - 修改") : QStringLiteral(" - 新增")));
    // 连续新增 is shown only for new prepayments and the navigator only for changed ones.
    CheckBox1->setVisible(mode == 0);
    DBNavigator1->setVisible(mode == 1);
    DispFormPos(this, 1);
    form->firstBox()->setFocus();
    exec();
}

void TfrmCltYFKedit::loadCurrent()
{
    // Reads the row the list has current; an empty result with no error means the row was deleted
    // meanwhile.
    m_loaded = m_store.loadById(m_list->currentId());
    if (!m_loaded) {
        if (m_store.lastError().isEmpty())
            m_context.showMess(DocText::Gone, MessWarning);
        else
            m_context.showMess(DataDmText::OpenFailed, MessError, m_store.lastError());
        return;
    }
    form->load(m_loaded->header);
    edtdate->setText(m_loaded->header.madeOn.isValid() ? m_loaded->header.madeOn.toString(kDay) : QString());
    // Taken after loading, so boxes left as loaded compare equal in reject.
    m_stateShown = typedState();
}

void TfrmCltYFKedit::beginNew()
{
    // Dropping the read document keeps save from starting from an old header.
    m_loaded.reset();
    QString error;
    DocumentHeader h;
    h.code = m_store.nextCode(&error);
    // The form still loads with an empty code, which makes ShowEditor return before exec().
    if (h.code.isEmpty())
        m_context.showMess(error.isEmpty() ? DataDmText::OpenFailed : error, MessError, m_store.lastError());
    h.makeDate = h.madeOn = Today();
    form->load(h);
    edtdate->setText(Today().toString(kDay));
    m_stateShown = typedState();
}

QByteArray TfrmCltYFKedit::typedState() const
{
    Document d;
    form->collect(d.header);
    return DocumentStamp(d);
}

void TfrmCltYFKedit::reject()
{
    // Asks only when the boxes differ from the state taken when the prepayment was shown; any
    // answer but Yes keeps the dialog open.
    if (typedState() != m_stateShown && m_context.showMess(DocEditorText::CancelUnsaved, MessQuestionNo) != AnswerYes)
        return;
    QDialog::reject();
}

bool TfrmCltYFKedit::save()
{
    Document d;
    if (m_mode == 1 && m_loaded)
        d.header = m_loaded->header; // its row and the stamp of its reading
    form->collect(d.header);
    // Text not in yyyy-MM-dd form gives an invalid date.
    d.header.madeOn = QDate::fromString(edtdate->text().trimmed(), kDay);
    // The code as shown is kept to report the store's renumbering.
    const QString shownCode = d.header.code;
    const DocResult r = m_store.save(d, PrepaymentOperator(m_context));
    if (!r.ok) {
        m_context.showMess(r.message, r.failed ? MessError : MessWarning, r.detail);
        // The store names the box at fault, and the cursor goes there.
        form->focusBox(r.focus);
        return false; // the dialog stays open
    }
    // The list is reopened on the saved code before any renumbering message is shown.
    m_list->reopenAndLocate(r.code);
    if (r.renumbered)
        m_context.showMess(DocEditorText::Renumbered.arg(shownCode, r.code), MessInfo);
    if (m_mode == 1 || !CheckBox1->isChecked()) {
        accept();
        return true;
    }
    // beginNew also takes a fresh shown state, so the next reject compares against the empty
    // prepayment.
    beginNew();
    form->firstBox()->setFocus();
    return true;
}

void TfrmCltYFKedit::navigate(int step)
{
    DataGrid* g = m_list->DBGridEh1;
    GridModel* m = g->gridModel();
    // Does nothing on a closed or empty list.
    if (!g->isOpen() || m->rowCount() == 0)
        return;
    // A step moves from the current row in its direction: -1 from row 3 tries row 2 going back,
    // and 1 tries row 4 going forward.
    int dir = step < 0 ? -1 : 1;
    int row = g->currentRow() + dir;
    // First starts at row 0 going forward; last moves the grid to its end and starts at the final
    // row going back.
    if (step == -2) {
        row = 0;
        dir = 1;
    } else if (step == 2) {
        g->moveToLast();
        row = m->rowCount() - 1;
        dir = -1;
    }
    // A receipt is not changed here: the navigator passes over it.
    for (; row >= 0; row += dir) {
        // Going forward past the loaded rows fetches more, and stops when none are left, with the
        // current row unchanged.
        if (row >= m->rowCount() && m->canFetchMore())
            m->fetchMore();
        if (row >= m->rowCount())
            return;
        // The first row that is not a receipt becomes current and is loaded; if every row that way
        // is a receipt, nothing changes.
        if (!PrepaymentList::isReceipt(m->value(row, QStringLiteral("F_Flag")).toInt())) {
            g->setCurrentRow(row);
            loadCurrent();
            return;
        }
    }
}
