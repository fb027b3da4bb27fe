/*
 * The document editor window shared by every document kind: the DocumentKind decides its captions,
 * header boxes, line grid, extra commands, people panel and print templates. It has two states.
 * While Browsing, it pages through the documents of the day picked in the title row's date box, as
 * held by m_session, which loads, begins, saves, checks and removes documents. While Editing, the
 * header form and grid are unlocked. SetBrowseMode and updateCommands enable the commands per
 * state, and handleKey routes keys to actions. showDocument pushes the session's document into the
 * widgets, and collectDocument reads them back for saving.
 */
#include "DocumentEditorWindow.h"

#include "WindowContext.h"
#include "AppState.h"
#include "ClientCredit.h"
#include "DataDm.h"
#include "DocumentDialogs.h"
#include "DocumentLineEntry.h"
#include "GridPager.h"
#include "Messages.h"
#include "UiServices.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kDay = QStringLiteral("yyyy-MM-dd");
const QDate kEarliestShown(1901, 8, 14);

// Masks for a command's enabledIn: bit n stands for state n, so a command names the states it is
// enabled in.
constexpr quint32 InBrowsing = 1u << DocumentEditorWindow::Browsing;
constexpr quint32 InEditing = 1u << DocumentEditorWindow::Editing;

// A day box for the title row, starting on today and showing the same format kDay uses for the
// people panel's dates.
QDateEdit* dateBox(QWidget* parent, const char* name)
{
    auto* d = new QDateEdit(parent);
    d->setObjectName(QLatin1String(name));
    d->setCalendarPopup(true);
    d->setDisplayFormat(kDay);
    d->setDate(Today());
    return d;
}

} // namespace

DocumentEditorWindow::DocumentEditorWindow(const WindowContext& windowContext, const DocumentKind& kind,
                                           QWidget* parent)
    : ChildWindow(windowContext, parent), m_session(windowContext.db(), kind), m_lineEntry(makeLineEntry(*this))
{
    // The object name is the editor class name minus its first character; for example
    // "TFrmInXiaoshouDeptGl" gives "FrmInXiaoshouDeptGl".
    setObjectName(kind.editorClass.mid(1));
    setWindowTitle(kind.caption);
    resize(960, 620);

    // The pager's rows without their keys: Home and End belong to the boxes and the grid here.
    ToolCommands pager = GridPagerCommands();
    // The pager moves between the day's stored documents, so its commands are enabled only while
    // browsing.
    for (ToolCommand& c : pager) {
        c.key = QKeySequence();
        c.enabledIn = InBrowsing;
    }
    const QKeySequence none;
    // Fields per command: name, caption, icon, key, the right it needs (empty braces: none) and
    // the states it is enabled in.
    ToolCommands commands{
        {"tbNew", QStringLiteral("新增"), "new", QKeySequence(Qt::CTRL | Qt::Key_A), {}, InBrowsing},
        {"tbEdit", QStringLiteral("修改"), "edit", QKeySequence(Qt::CTRL | Qt::Key_E), {}, InBrowsing},
        {"tbDel", QStringLiteral("删除"), "delete", QKeySequence(Qt::Key_Delete), {}, InBrowsing},
        ToolSeparator(),
    };
    commands << pager << ToolSeparator();
    commands << ToolCommands{
        {"tbSave", QStringLiteral("保存"), "save", QKeySequence(Qt::CTRL | Qt::Key_S), {}, InEditing},
        // Escape cancels while editing; while browsing it closes the window (handleKey).
        {"tbCancel", QStringLiteral("取消"), "cancel", QKeySequence(Qt::Key_Escape), {}, InEditing},
        ToolSeparator(),
        {"tbCheck", QStringLiteral("审核"), "edit", none, {}, InBrowsing},
        // Only operator "000" sees 反审 and 设置: "000" is the right setRights grants them by.
        {"tbFcheck", QStringLiteral("反审"), "cancel", none, QStringLiteral("000"), InBrowsing},
        ToolSeparator(),
        {"tbPrint", QStringLiteral("打印"), "print", none, {}, InBrowsing},
        {"tbSet", QStringLiteral("设置"), "settings", none, QStringLiteral("000"), InBrowsing},
        ToolSeparator(),
        {"tbExit", QStringLiteral("退出"), "exit", none, {}, InBrowsing},
    };
    buildToolBar(commands);
    // The pager works through callbacks on the session's day list: its count, the current row, and
    // a move that makes the session show that row and redraws the form. It needs the four
    // tbFirst…tbLast buttons, so it must come after buildToolBar.
    m_pager = std::make_unique<GridPager>(
        GridPager::Rows{[this] { return listCount(); }, [this] { return listRow(); },
                        [this](int row) {
                            m_session.showRow(row);
                            showDocument();
                        },
                        {}},
        command(QStringLiteral("tbFirst")), command(QStringLiteral("tbPrior")), command(QStringLiteral("tbNext")),
        command(QStringLiteral("tbLast")));

    // Title row: the list day, the form's title and the check state.
    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(8, 4, 8, 0);
    lblTitle = new QLabel(kind.title, this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont big = lblTitle->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    lblTitle->setFont(big);
    // The list day: changing it reloads the day's documents while browsing (see bindCommands), and
    // it is disabled while editing.
    dtpXzDate = dateBox(this, "dtpXzDate");
    Label22 = new QLabel(QStringLiteral("未审核"), this);
    Label22->setObjectName(QStringLiteral("Label22"));
    QFont state = Label22->font();
    state.setPointSize(state.pointSize() + 3);
    state.setBold(true);
    Label22->setFont(state);
    titleRow->addWidget(new QLabel(QStringLiteral("日期："), this));
    titleRow->addWidget(dtpXzDate);
    titleRow->addStretch(1);
    titleRow->addWidget(lblTitle);
    titleRow->addStretch(1);
    titleRow->addWidget(Label22);

    // The header form and the boxes the window and its tests reach by name.
    GroupBox1 = new DocumentHeaderForm(context(), kind, this);
    edtCode = GroupBox1->edtCode;
    dtpMakeDate = qobject_cast<QDateEdit*>(GroupBox1->box(DocField::MakeDate));
    cbbDepot = qobject_cast<QComboBox*>(GroupBox1->box(DocField::Depot));
    cbbEmpName = qobject_cast<QComboBox*>(GroupBox1->box(DocField::EmpName));
    cbeClient = GroupBox1->cbeClient;
    cbeClientButton = GroupBox1->cbeClientButton;
    edtOLDcode = qobject_cast<QLineEdit*>(GroupBox1->box(DocField::OldCode));
    Mem = qobject_cast<QPlainTextEdit*>(GroupBox1->box(DocField::Mem));
    pKP = GroupBox1->pKP;
    edtKPtype = GroupBox1->edtKPtype;
    edtKPdate = GroupBox1->edtKPdate;
    edtKPcode = GroupBox1->edtKPcode;

    // The grid must exist before any addLineAction, which adds entries to its popup menu, and
    // before buildPeoplePanel, which reads its description.
    DBGridEh1 = new DocumentLineGrid(context(), kind, this);

    // The line commands and the kind's own: buttons under the header (outside it, so a command of
    // the browsing state is reachable), entries of the grid's menu.
    auto* commandPanel = new QWidget(this);
    commandPanel->setObjectName(QStringLiteral("Panel1"));
    // The row ends in a stretch, and addLineAction inserts each button just before it (count() -
    // 1), so the buttons line up from the left in the order they are added.
    m_commandRow = new QHBoxLayout(commandPanel);
    m_commandRow->setContentsMargins(8, 0, 8, 0);
    m_commandRow->addStretch(1);
    const LineGrid& lines = DBGridEh1->description();
    // Each kind command becomes an action. Those not tied to the editing state are taken out of
    // m_editActions so that updateCommands enables them by their own rule. The trigger looks the
    // handler up by name when clicked, so a subclass can bind it after this constructor with
    // onKindCommand.
    auto addKindCommands = [this, &kind] {
        for (const KindCommand& c : kind.commands) {
            QAction* a = addLineAction(c.name, c.caption, QKeySequence::fromString(c.key), true, c.inGridMenu);
            if (c.when != CommandWhen::Editing)
                m_editActions.removeOne(a);
            m_kindActions.append({a, c.when});
            connect(a, &QAction::triggered, this, [this, name = c.name] {
                if (const auto h = m_kindHandlers.value(name))
                    h();
            });
        }
    };
    actAdd = addLineAction(QStringLiteral("actAdd"), QStringLiteral("增行"), QKeySequence(Qt::Key_F9),
                           lines.addLineButton, true);
    // Where 增行 has no button, the kind's own command that adds lines takes its place, first.
    if (!lines.addLineButton)
        addKindCommands();
    actDel = addLineAction(QStringLiteral("actDel"), QStringLiteral("删行"), QKeySequence(Qt::Key_F10), true, true);
    // With a 增行 button the kind's commands come after 删行; without one they were added before it.
    if (lines.addLineButton)
        addKindCommands();
    // 货品资料 appears only in the grid's menu, with no button; it opens the line type's picker
    // (pickLines).
    if (lines.goodsPicker)
        actGoods = addLineAction(QStringLiteral("actGoods"), QStringLiteral("货品资料"), QKeySequence(), false, true);
    // Only kinds with invoices get Action1. Elsewhere it stays null and is tested before use.
    if (kind.has(HasInvoice))
        Action1 = addLineAction(QStringLiteral("Action1"), QStringLiteral("销售开票"), QKeySequence(), true, false);

    auto* people = new QWidget(this);
    buildPeoplePanel(people);
    // Status panel 0 receives the day's document count in afterListChange.
    addStatusBar({220, 160, 160, 160}, 0);

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(2);
    box->addWidget(toolBar());
    box->addLayout(titleRow);
    box->addWidget(GroupBox1);
    box->addWidget(commandPanel);
    box->addWidget(DBGridEh1, 1);
    box->addWidget(people);
    box->addWidget(statusBar());

    // The order matters. bindCommands needs every action made above. setRights then applies the
    // "000" rule. SetBrowseMode comes last: it enables commands for the browsing state, turns off
    // those the operator lacks, and places the focus.
    bindCommands();
    GroupBox1->fillLists(true);
    const AppState& s = context().state();
    // tbSet and tbFcheck stay for "000" alone.
    setRights(s.CurOperCode.trimmed() == QLatin1String("000") ? QStringList{QStringLiteral("000")} : QStringList{});
    SetBrowseMode(true);
}

DocumentEditorWindow::~DocumentEditorWindow() = default;

// Runs from the constructor after the grid exists, since the total box depends on the grid's
// description. edtAudDate and ceTotalPrice are made only for kinds that have them, and later code
// tests them for null.
void DocumentEditorWindow::buildPeoplePanel(QWidget* panel)
{
    panel->setObjectName(QStringLiteral("Panel2"));
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(8, 2, 8, 2);
    edtMaker = ShadedBox(panel, QStringLiteral("edtMaker"));
    edtDate = ShadedBox(panel, QStringLiteral("edtDate"));
    edtAuditer = ShadedBox(panel, QStringLiteral("edtAuditer"));
    QList<QPair<QString, QLineEdit*>> boxes{{QStringLiteral("制单人："), edtMaker},
                                            {QStringLiteral("制单日期："), edtDate},
                                            {QStringLiteral("审核人："), edtAuditer}};
    if (kind().checkWritesDate) {
        edtAudDate = ShadedBox(panel, QStringLiteral("edtAudDate"));
        boxes.append({QStringLiteral("审核日期："), edtAudDate});
    }
    if (!DBGridEh1->description().totalBox.isEmpty()) {
        ceTotalPrice = ShadedBox(panel, DBGridEh1->description().totalBox);
        ceTotalPrice->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        boxes.append({QStringLiteral("金额合计："), ceTotalPrice});
    }
    for (const auto& [caption, box] : boxes) {
        row->addWidget(new QLabel(caption, panel));
        row->addWidget(box, 1);
    }
}

// Makes a line command. A key stays on the action for matching in handleKey and appears in the
// tool tip. The caller chooses whether it also gets a button in the command row and an entry in
// the grid's menu. Every action made here goes into m_editActions and so is enabled only while
// editing, unless the caller takes it out again.
QAction* DocumentEditorWindow::addLineAction(const QString& name, const QString& caption, const QKeySequence& key,
                                             bool button, bool menu)
{
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    if (!key.isEmpty()) {
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetShortcut); // run by handleKey, not by Qt's shortcut map
        a->setToolTip(caption + QStringLiteral(" (") + key.toString(QKeySequence::NativeText) + QLatin1Char(')'));
    }
    if (button) {
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("btn_") + name);
        b->setDefaultAction(a);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setMinimumWidth(76);
        m_commandRow->insertWidget(m_commandRow->count() - 1, b);
    }
    if (menu)
        DBGridEh1->popupMenu()->addAction(a);
    m_editActions << a;
    return a;
}

// Stores the handler under the command's name and returns the matching kind action, or null when
// the kind has no command of that name. The handler is stored either way.
QAction* DocumentEditorWindow::onKindCommand(const QString& name, std::function<void()> handler)
{
    m_kindHandlers.insert(name, std::move(handler));
    for (const auto& [a, when] : m_kindActions)
        if (a->objectName() == name)
            return a;
    return nullptr;
}

void DocumentEditorWindow::bindCommands()
{
    onCommand(QStringLiteral("tbNew"), [this] { tbNewClick(); });
    onCommand(QStringLiteral("tbEdit"), [this] { tbEditClick(); });
    onCommand(QStringLiteral("tbDel"), [this] { tbDelClick(); });
    onCommand(QStringLiteral("tbFirst"), [this] { m_pager->first(); });
    onCommand(QStringLiteral("tbPrior"), [this] { m_pager->prior(); });
    onCommand(QStringLiteral("tbNext"), [this] { m_pager->next(); });
    onCommand(QStringLiteral("tbLast"), [this] { m_pager->last(); });
    onCommand(QStringLiteral("tbSave"), [this] { tbSaveClick(); });
    onCommand(QStringLiteral("tbCancel"), [this] { tbCancelClick(); });
    onCommand(QStringLiteral("tbCheck"), [this] { tbCheckClick(); });
    onCommand(QStringLiteral("tbFcheck"), [this] { tbFcheckClick(); });
    onCommand(QStringLiteral("tbPrint"), [this] { print(0); });
    onCommand(QStringLiteral("tbSet"), [this] { design(0); });
    onCommand(QStringLiteral("tbExit"), [this] { closeWindow(); });

    // The drop-downs of 打印 and 设置: one entry per template of the kind.
    const QList<PrintTemplate>& templates = kind().templates;
    // A drop-down appears only when there is a choice: more than one template, or a single one
    // with its own entry text. Otherwise 打印 and 设置 act on template 0 alone.
    if (templates.size() > 1 || (!templates.isEmpty() && !templates.first().printEntry.isEmpty())) {
        auto* printMenu = new QMenu(this);
        printMenu->setObjectName(QStringLiteral("pmPrint"));
        auto* designMenu = new QMenu(this);
        designMenu->setObjectName(QStringLiteral("pmSet"));
        for (int i = 0; i < templates.size(); ++i) {
            printMenu->addAction(templates.at(i).printEntry, this, [this, i] { print(i); });
            designMenu->addAction(templates.at(i).designEntry, this, [this, i] { design(i); });
        }
        // Both buttons keep their click on template 0 and open the menu from the arrow
        // (MenuButtonPopup).
        for (const auto& [name, menu] : {std::pair{"tbPrint", printMenu}, std::pair{"tbSet", designMenu}}) {
            QToolButton* b = command(QLatin1String(name));
            b->setMenu(menu);
            b->setPopupMode(QToolButton::MenuButtonPopup);
        }
    }

    connect(actAdd, &QAction::triggered, this, &DocumentEditorWindow::actAddClick);
    connect(actDel, &QAction::triggered, this, &DocumentEditorWindow::actDelClick);
    if (actGoods)
        connect(actGoods, &QAction::triggered, this, [this] { pickLines(); });
    if (Action1)
        connect(Action1, &QAction::triggered, this, &DocumentEditorWindow::Action1Click);
    connect(DBGridEh1, &DataGrid::enterPressed, this, &DocumentEditorWindow::gridEnter);
    // After the cursor's move has ended: a look-up or a notice does not run inside it.
    connect(DBGridEh1, &DocumentLineGrid::goodsCodeLeft, this, [this](int row) {
        // The state is tested again when the timer fires, because the window may have left editing
        // in the meantime.
        QTimer::singleShot(0, this, [this, row] {
            if (!isBrowsing())
                m_lineEntry->keyCellLeft(row);
        });
    });
    connect(DBGridEh1, &DataGrid::cellButtonClicked, this, [this] { pickLines(); });
    connect(DBGridEh1, &DocumentLineGrid::linesChanged, this, &DocumentEditorWindow::showTotal);
    connect(GroupBox1, &DocumentHeaderForm::clientChosen, this, &DocumentEditorWindow::showBalance);
    // While editing, the box is disabled and the day cannot change under the open document.
    connect(dtpXzDate, &QDateEdit::dateChanged, this, [this] {
        if (isBrowsing())
            LoadDayList();
    });
}

// Only the first show does the work: it loads the day's list, the saved grid layout and the price,
// total and quantity formats from AppState. Later show events return at once.
void DocumentEditorWindow::showEvent(QShowEvent* event)
{
    ChildWindow::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    LoadDayList();
    LoadGridLayout(DBGridEh1, kind().layoutKey);
    const AppState& s = context().state();
    DBGridEh1->setFieldFormat(QStringLiteral("_price"), s.PriceFormat);
    DBGridEh1->setFieldFormat(QStringLiteral("totalprice"), s.TotalFormat);
    DBGridEh1->setFieldFormat(QStringLiteral("amount"), s.QtyFormat);
}

// Built afresh from AppState on each call, so every save, check or browse sees the current
// operator. A super user gets every right whatever the separate flags say.
const DocOperator DocumentEditorWindow::currentOperator() const
{
    const AppState& s = context().state();
    DocOperator op;
    op.code = s.CurOperCode;
    op.name = s.CurOperName;
    const bool all = op.isSuperUser();
    op.canNew = all || s.OperCanNew;
    op.canEdit = all || s.OperCanEdit;
    op.canDelete = all || s.OperCanDelete;
    op.canCheck = all || s.OperCanCheck;
    op.canSet = all || s.OperCanSet;
    return op;
}

// --- states ------------------------------------------------------------------------------------

void DocumentEditorWindow::SetBrowseMode(bool browsing)
{
    // Rights only ever disable: a command the browsing state leaves on is turned off when the
    // operator lacks its right, so 新增 or 审核 stays greyed for that operator.
    setState(browsing ? Browsing : Editing);
    if (browsing) {
        const DocOperator op = currentOperator();
        const QList<QPair<const char*, bool>> rights{
            {"tbNew", op.canNew}, {"tbEdit", op.canEdit}, {"tbDel", op.canDelete}, {"tbCheck", op.canCheck},
            {"tbSet", op.canSet}};
        for (const auto& [name, allowed] : rights)
            if (!allowed)
                command(QLatin1String(name))->setEnabled(false);
    }
    // While browsing only the day box works. While editing, the header form, grid editing and the
    // grid's popup are on.
    dtpXzDate->setEnabled(browsing);
    GroupBox1->setEnabled(!browsing);
    DBGridEh1->setPopupEnabled(!browsing);
    DBGridEh1->setEditing(!browsing);
    updateCommands();
    // The focus stays on a widget of the window whatever was disabled under it, so its keys
    // (Ctrl+A, Ctrl+E, Esc …) keep working: the grid while browsing, the first box while editing.
    if (browsing)
        DBGridEh1->setFocus();
    else if (QWidget* first = GroupBox1->firstBox())
        first->setFocus();
}

// Line commands follow the state alone. A kind command of the editing state is on while editing;
// any other kind command is on only while browsing a checked document, such as making a sales out
// from a checked order.
void DocumentEditorWindow::updateCommands()
{
    const bool browsing = isBrowsing();
    for (QAction* a : m_editActions)
        a->setEnabled(!browsing);
    for (const auto& [a, when] : m_kindActions)
        a->setEnabled(when == CommandWhen::Editing ? !browsing : browsing && m_session.isChecked());
}

QDate DocumentEditorWindow::listDay() const
{
    return dtpXzDate->date();
}

// QDateEdit emits dateChanged only when the date actually changes, so an unchanged day has to be
// loaded directly.
void DocumentEditorWindow::setListDay(const QDate& day)
{
    if (dtpXzDate->date() == day)
        LoadDayList();
    else
        dtpXzDate->setDate(day); // loads through dateChanged
}

// LocateCode is the code openAt asked for. loadDay positions on it, and it is cleared at once so a
// later reload does not jump back to it. A failed load is reported, but the form is still redrawn
// from whatever the session holds.
void DocumentEditorWindow::LoadDayList()
{
    const bool ok = m_session.loadDay(listDay(), LocateCode);
    LocateCode.clear();
    if (!ok)
        context().showMess(DataDmText::OpenFailed, MessError, m_session.lastError());
    afterListChange();
}

void DocumentEditorWindow::afterListChange()
{
    showDocument();
    statusPanel(0)->setText(QStringLiteral("当日单据：%1 张").arg(listCount()));
}

// Refused while editing. Success means the loaded day now shows the requested document, compared
// trimmed and without regard to case. For example, " x01" matches a shown "X01"; a code absent
// from that day returns false with the day's list still loaded.
bool DocumentEditorWindow::openAt(const QString& code, const QDate& day)
{
    if (!isBrowsing())
        return false;
    LocateCode = code;
    setListDay(day);
    return listRow() >= 0 && CurrentCode().compare(code.trimmed(), Qt::CaseInsensitive) == 0;
}

void DocumentEditorWindow::showDocument()
{
    const Document& doc = m_session.document();
    const DocumentHeader& h = doc.header;
    const bool stored = m_session.isStored();
    // A blank form (a new document, or an empty day) keeps the boxes the kind keeps.
    if (stored)
        GroupBox1->load(h);
    else
        GroupBox1->loadNew(h);
    // A blank form of an empty day shows the maker a new document would have.
    edtMaker->setText(stored || !h.maker.isEmpty() || !kind().newShowsMaker ? h.maker : context().operName());
    // A missing date, or one before kEarliestShown, counts as no date: the box shows blank, or
    // today where the kind says so.
    if (h.madeOn.isValid() && h.madeOn >= kEarliestShown)
        edtDate->setText(h.madeOn.toString(kDay));
    else
        edtDate->setText(kind().earlyMadeOnShowsToday ? Today().toString(kDay) : QString());
    const bool checked = m_session.isChecked();
    Label22->setText(checked ? QStringLiteral("已审核") : QStringLiteral("未审核"));
    QPalette p = Label22->palette();
    p.setColor(QPalette::WindowText, checked ? QColor(Qt::red) : QColor(Qt::black));
    Label22->setPalette(p);
    // The auditor is shown for a checked document, and also for a stored unchecked one where the
    // kind keeps it (auditerShownUnchecked).
    edtAuditer->setText(checked || (stored && kind().auditerShownUnchecked) ? h.auditer : QString());
    if (edtAudDate)
        edtAudDate->setText(checked && h.audDate.isValid() ? h.audDate.toString(kDay) : QString());
    // The invoice command toggles, so its caption says what the next click will do.
    if (Action1)
        Action1->setText(GroupBox1->isInvoiced() ? QStringLiteral("取消开票") : QStringLiteral("销售开票"));
    DBGridEh1->setLines(doc.lines, h.code);
    // m_currentTotal is the sum of the stored lines, used for the print and design texts. The
    // total box shows the grid's own total instead, which follows edits.
    m_currentTotal = Money();
    for (const DocumentLine& l : doc.lines)
        m_currentTotal += l.total;
    showTotal();
    showBalance();
    updateCommands();
}

void DocumentEditorWindow::showBalance()
{
    // Only some header forms have a balance label; without one there is nothing to show.
    QLabel* label = GroupBox1->lblBalance;
    if (!label)
        return;
    const QString client = clientText();
    label->setToolTip(QString());
    if (client.isEmpty()) {
        label->clear();
        return;
    }
    QString error;
    const std::optional<Money> balance = ClientReceivable(context().db(), client, &error);
    label->setText(CreditText::BalanceLabel(balance));
    // Not a message box each time the client changes: the label says it failed, the tip says why.
    if (!balance)
        label->setToolTip(error);
}

void DocumentEditorWindow::showTotal()
{
    // The grid's live total, redrawn on every linesChanged; kinds without a total box skip it.
    if (ceTotalPrice)
        ceTotalPrice->setText(DBGridEh1->total().toString(4));
}

// Starts from the session's header so that fields the form does not show survive; the form then
// overwrites what it shows. madeOn comes from the maker-date box, and a blank or unparsable text
// there gives an invalid date.
Document DocumentEditorWindow::collectDocument() const
{
    Document d;
    d.header = m_session.document().header;
    GroupBox1->collect(d.header);
    d.header.madeOn = QDate::fromString(edtDate->text().trimmed(), kDay);
    d.lines = DBGridEh1->lines();
    return d;
}

// A stamp of what the operator has entered, with blank lines left out so that an added empty row
// alone does not count as a change. tbCancelClick compares it with m_stateAtBegin.
QByteArray DocumentEditorWindow::typedState() const
{
    Document d = collectDocument();
    d.lines.removeIf([this](const DocumentLine& l) { return IsBlankLine(kind(), l); });
    return DocumentStamp(d);
}

// --- commands ----------------------------------------------------------------------------------

void DocumentEditorWindow::showResult(const DocResult& r)
{
    // An empty message means there is nothing to tell. Otherwise the focus goes to the field the
    // result names, or to the grid for a fault in the lines.
    if (r.message.isEmpty())
        return;
    context().showMess(r.message, r.failed ? MessError : MessWarning, r.detail);
    if (r.focus == DocField::Lines)
        DBGridEh1->setFocus();
    else
        GroupBox1->focusBox(r.focus);
}

void DocumentEditorWindow::tbNewClick()
{
    // Refused (rights, or the session's own checks): the message is shown and the window stays
    // browsing.
    const DocResult r = m_session.beginNew(kind().newShowsMaker ? context().operName() : QString());
    if (!r.ok) {
        showResult(r);
        return;
    }
    showDocument();
    SetBrowseMode(false);
    // Taken after the new document is shown and the state is editing, so a later cancel asks only
    // when something was entered since.
    m_stateAtBegin = typedState();
}

void DocumentEditorWindow::tbEditClick()
{
    const DocResult r = m_session.beginEdit();
    showDocument(); // as read again, refused or not
    if (!r.ok) {
        showResult(r);
        return;
    }
    SetBrowseMode(false);
    m_stateAtBegin = typedState();
}

void DocumentEditorWindow::tbSaveClick()
{
    DBGridEh1->setFocus(); // commits a cell being typed
    GroupBox1->resolveClient(); // initials typed into the client box, if leaving it did not
    const QString shownCode = edtCode->text().trimmed();
    const Document doc = m_session.identified(collectDocument());
    // SaveAskingCredit may ask the operator a credit question (Yes to go on, 否 the default), then
    // runs the save with the consent given; nullopt means the operator declined.
    const std::optional<DocResult> saved =
        SaveAskingCredit(m_session.kind(), context().db(), doc,
                         [this](const QString& question) {
                             return context().showMess(question, MessQuestionNo) == AnswerYes;
                         },
                         [&](const CreditConsent& consent) { return m_session.save(doc, currentOperator(), consent); });
    if (!saved)
        return; // 否 to the credit question: the document stays as it is in the editor
    const DocResult& r = *saved;
    if (!r.ok) {
        showResult(r); // the window keeps its editing state
        return;
    }
    SetBrowseMode(true);
    afterListChange();
    // The operator may have noted the code shown: say that another workstation took it.
    if (r.renumbered)
        context().showMess(DocEditorText::Renumbered.arg(shownCode, r.code), MessInfo);
}

void DocumentEditorWindow::tbCancelClick()
{
    // A cell being typed counts as typed (a click on 取消 leaves its editor open).
    if (QWidget* f = QApplication::focusWidget(); f && DBGridEh1->isAncestorOf(f) && f != DBGridEh1->viewport())
        DBGridEh1->setFocus();
    // One key must not throw a document away: asked when anything changed, 否 the default.
    if (typedState() != m_stateAtBegin && context().showMess(DocEditorText::CancelUnsaved, MessQuestionNo) != AnswerYes)
        return;
    // After cancel the form is redrawn from what the session holds, once the state is back to
    // browsing.
    m_session.cancel();
    SetBrowseMode(true);
    showDocument();
}

void DocumentEditorWindow::tbDelClick()
{
    // A negative row means the day shows no document. A checked document is refused before any
    // question is asked.
    if (listRow() < 0)
        return;
    if (m_session.isChecked()) {
        context().showMess(kind().checkedDeleteRefusal, MessWarning);
        return;
    }
    if (context().showMess(kind().deleteQuestion(CurrentCode()), MessQuestion) != AnswerYes)
        return;
    const DocResult r = m_session.remove(currentOperator());
    // The result is shown either way, but the list is redrawn only on success.
    showResult(r);
    if (r.ok)
        afterListChange();
}

void DocumentEditorWindow::tbCheckClick()
{
    if (listRow() < 0)
        return;
    if (m_session.isChecked()) {
        context().showMess(DocText::AlreadyChecked, MessWarning);
        return;
    }
    if (context().showMess(DocText::CheckQuestion, MessQuestion) != AnswerYes)
        return;
    const DocResult r = m_session.check(currentOperator());
    // The list is redrawn before the message, so the check state and auditor on screen are current
    // whether the check succeeded or not.
    afterListChange();
    showResult(r);
}

void DocumentEditorWindow::tbFcheckClick()
{
    if (listRow() < 0)
        return;
    if (context().showMess(DocText::UncheckQuestion, MessQuestion) != AnswerYes)
        return;
    const DocResult r = m_session.uncheck(currentOperator());
    // Redrawn before the message, as in tbCheckClick.
    afterListChange();
    showResult(r);
}

// Used by the order window to start a sales out. A document being edited here is cancelled without
// asking (that caller asks first). The ordinary 新增 command then runs, so its rights and defaults
// apply; if it fails or leaves the window browsing, nothing is filled. Lines go straight into the
// grid without the line type's completion in appendDocumentLine, so they keep the order's amounts.
bool DocumentEditorWindow::beginNewFrom(const Document& source)
{
    if (!isBrowsing()) {
        m_session.cancel();
        SetBrowseMode(true);
        showDocument();
    }
    if (!runCommand(QStringLiteral("tbNew")) || isBrowsing())
        return false;
    GroupBox1->setText(DocField::Client, source.header.client);
    GroupBox1->setText(DocField::OldCode, source.header.oldCode);
    GroupBox1->setText(DocField::EmpName, source.header.empName);
    for (DocumentLine l : source.lines) {
        l.id = -1;
        DBGridEh1->putLine(l, CurrentCode());
    }
    showBalance();
    return true;
}

bool DocumentEditorWindow::refuseIfChecked()
{
    // Returns true, after showing the kind's notice, when the shown document is checked; the line
    // commands call it before changing lines.
    if (!m_session.isChecked())
        return false;
    context().showMess(kind().checkedRefusal, MessWarning);
    return true;
}

bool DocumentEditorWindow::refuseWithoutClient(const QString& notice)
{
    // Kinds without a client box (null cbeClient) never refuse.
    if (!cbeClient || !cbeClient->text().trimmed().isEmpty())
        return false;
    context().showMess(notice, MessWarning);
    cbeClient->setFocus();
    return true;
}

void DocumentEditorWindow::Action1Click()
{
    // Works only on the form: a present invoice is cleared at once.
    if (GroupBox1->isInvoiced()) {
        // Removed here; the database learns it at the next save.
        GroupBox1->setInvoice(false);
        Action1->setText(QStringLiteral("销售开票"));
        return;
    }
    // Otherwise the dialog is asked, preset with the form's current invoice data. 取消 leaves
    // everything as it was, and a date left invalid becomes today.
    const std::optional<InvoiceInfo> entered =
        AskInvoice(context(), this, kind().docMode, edtCode->text().trimmed(), cbeClient->text().trimmed(),
                   GroupBox1->invoice());
    if (!entered)
        return;
    InvoiceInfo info = *entered;
    if (!info.date.isValid())
        info.date = Today();
    GroupBox1->setInvoice(true, info);
    Action1->setText(QStringLiteral("取消开票"));
}

// --- keys and closing --------------------------------------------------------------------------

bool DocumentEditorWindow::handleKey(QKeyEvent* e, QWidget* target)
{
    // Only Ctrl, Alt and Shift count, so keypad or other modifier bits do not prevent a match.
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    // Enter goes to the header form first; if the form takes it, nothing else sees it.
    if (mods == Qt::NoModifier && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
        GroupBox1->enterPressed(target))
        return true;
    const QKeySequence pressed(e->keyCombination().key() | mods);
    // Only the window's direct-child actions are checked. A key equal to an action's shortcut is
    // consumed even when that action is disabled, so F9 while browsing does nothing instead of
    // reaching another widget.
    for (QAction* a : findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly))
        if (!a->shortcut().isEmpty() && a->shortcut() == pressed) {
            if (a->isEnabled())
                a->trigger();
            return true;
        }
    if (e->key() == Qt::Key_Escape && mods == Qt::NoModifier && isBrowsing()) {
        closeWindow();
        return true;
    }
    // Any other key falls through to the base window's handling.
    return ChildWindow::handleKey(e, target);
}

bool DocumentEditorWindow::canClose()
{
    // Browsing closes freely. While editing the operator is asked, and Yes closes without saving.
    if (isBrowsing())
        return true;
    return context().showMess(DocEditorText::Unsaved, MessQuestion) == AnswerYes;
}
