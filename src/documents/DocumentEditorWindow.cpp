/*
 * Builds and drives the editor window shared by the sales document kinds. It has a toolbar, a
 * title row, a header box, a line grid and a people panel, and what each shows depends on the
 * DocumentKind. The window switches between browsing one day's list of documents and editing one
 * of them. SetBrowseMode switches the commands, boxes and grid, and m_row indexes m_list, the
 * day's documents read from m_store. Documents come from the store through ShowDocument and
 * showHeader into the boxes. They go back through collectDocument into SaveAskingCredit, after
 * which the day list is reloaded at the saved code.
 */
#include "DocumentEditorWindow.h"

#include "AppState.h"
#include "ClientCredit.h"
#include "DataDm.h"
#include "DataGrid.h"
#include "DocumentDialogs.h"
#include "KeyPreview.h"
#include "Messages.h"
#include "UiServices.h"
#include "uDlgCltXz.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The one date format for the date boxes and the read-only date fields. collectDocument parses the
// shown texts back with it, so writing and reading must use the same format.
const QString kDay = QStringLiteral("yyyy-MM-dd");
// Dates before this one are the absent date of older rows.
const QDate kEarliestShown(1901, 8, 14);

// Masks of the states in which a toolbar command is enabled, one bit per state value.
constexpr quint32 InBrowsing = 1u << DocumentEditorWindow::Browsing;
constexpr quint32 InEditing = 1u << DocumentEditorWindow::Editing;

bool shownDate(const QDate& d)
{
    // An invalid date, or one before kEarliestShown, is treated as absent; showHeader then puts
    // today in the make-date box.
    return d.isValid() && d >= kEarliestShown;
}

QLineEdit* readOnlyBox(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(true);
    QPalette p = e->palette();
    // The Base colour is replaced by the Button colour, so read-only boxes look different from
    // boxes the operator types in.
    p.setColor(QPalette::Base, p.color(QPalette::Button)); // shaded: not for typing
    e->setPalette(p);
    return e;
}

QComboBox* comboBox(QWidget* parent, const char* name)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setEditable(true);
    // Editable with NoInsert: typed text becomes the current text without being added to the list.
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

QDateEdit* dateBox(QWidget* parent, const char* name)
{
    auto* d = new QDateEdit(parent);
    d->setObjectName(QLatin1String(name));
    d->setCalendarPopup(true);
    d->setDisplayFormat(kDay);
    // Every new date box starts at today; showHeader replaces the make date whenever a document is
    // shown.
    d->setDate(Today());
    return d;
}

} // namespace

DocumentEditorWindow::DocumentEditorWindow(const DocumentKind& kind, QWidget* parent)
    : ChildWindow(parent), m_store(dmData->db(), kind)
{
    // The object name is the kind's editor class without its first character.
    setObjectName(kind.editorClass.mid(1));
    setWindowTitle(kind.caption);
    resize(960, 620);

    const QKeySequence none;
    ToolCommands commands{
        {"tbNew", QStringLiteral("新增"), "new", QKeySequence(Qt::CTRL | Qt::Key_A), {}, InBrowsing},
        {"tbEdit", QStringLiteral("修改"), "edit", QKeySequence(Qt::CTRL | Qt::Key_E), {}, InBrowsing},
        {"tbDel", QStringLiteral("删除"), "delete", QKeySequence(Qt::Key_Delete), {}, InBrowsing},
        ToolSeparator(),
        {"tbFirst", QStringLiteral("首项"), "first", none, {}, InBrowsing},
        {"tbPrior", QStringLiteral("前项"), "prior", none, {}, InBrowsing},
        {"tbNext", QStringLiteral("后项"), "next", none, {}, InBrowsing},
        {"tbLast", QStringLiteral("末项"), "last", none, {}, InBrowsing},
        ToolSeparator(),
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

    // Title row: the form's title, the list day and the check state.
    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(8, 4, 8, 0);
    lblTitle = new QLabel(kind.title, this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont big = lblTitle->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    lblTitle->setFont(big);
    // dtpXzDate chooses the day whose documents are listed; it is not the document's own date.
    dtpXzDate = dateBox(this, "dtpXzDate");
    // Label22 shows the check state; showHeader rewrites its text and colour for each document.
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

    auto* lineButtons = new QHBoxLayout;
    // buildHeader places lineButtons in the header grid at row 4, and addLineCommand finds them
    // there, so it must run first. buildGrid must also come before the line commands, because each
    // command is added to the grid's popup menu.
    buildHeader(lineButtons);
    buildGrid();

    actAdd = addLineCommand(QStringLiteral("actAdd"), QStringLiteral("增行"), QKeySequence(Qt::Key_F9));
    actDel = addLineCommand(QStringLiteral("actDel"), QStringLiteral("删行"), QKeySequence(Qt::Key_F10));
    // actGoods goes into the popup menu and into m_lineCommands but gets no button, unlike the
    // commands made by addLineCommand.
    actGoods = new QAction(QStringLiteral("货品资料"), this);
    actGoods->setObjectName(QStringLiteral("actGoods"));
    DBGridEh1->popupMenu()->addAction(actGoods);
    m_lineCommands << actGoods;
    // Action1 exists only for kinds that invoice, as does pKP; ShowInvoiceInfo returns before
    // touching Action1 when pKP is null.
    if (kind.has(HasInvoice))
        Action1 = addLineCommand(QStringLiteral("Action1"), QStringLiteral("销售开票"), QKeySequence());

    // The people panel: who made and who checked the document.
    auto* people = new QWidget(this);
    people->setObjectName(QStringLiteral("Panel2"));
    auto* peopleRow = new QHBoxLayout(people);
    peopleRow->setContentsMargins(8, 2, 8, 2);
    edtMaker = readOnlyBox(people, "edtMaker");
    edtDate = readOnlyBox(people, "edtDate");
    edtAuditer = readOnlyBox(people, "edtAuditer");
    edtAudDate = readOnlyBox(people, "edtAudDate");
    const QList<QPair<QString, QLineEdit*>> boxes{{QStringLiteral("制单人："), edtMaker},
                                                   {QStringLiteral("制单日期："), edtDate},
                                                   {QStringLiteral("审核人："), edtAuditer},
                                                   {QStringLiteral("审核日期："), edtAudDate}};
    for (const auto& [caption, box] : boxes) {
        peopleRow->addWidget(new QLabel(caption, people));
        peopleRow->addWidget(box, 1);
    }

    // Four status panels; statusPanel(0) shows the count of the day's documents.
    addStatusBar({220, 160, 160, 160}, 0);

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(2);
    box->addWidget(toolBar());
    box->addLayout(titleRow);
    box->addWidget(GroupBox1);
    box->addWidget(DBGridEh1, 1);
    box->addWidget(people);
    box->addWidget(statusBar());

    // Commands are bound only after every widget exists, because the connections reach actAdd,
    // actDel, the grid, the date box and the client button.
    bindCommands();

    // The lists of the boxes, read once when the window is made.
    if (cbbDepot) {
        // The first department is the starting value, and ShowDocument keeps it for each new
        // document.
        FillCodeCombo(cbbDepot, QStringLiteral("depot"));
        cbbDepot->setCurrentIndex(cbbDepot->count() > 0 ? 0 : -1);
    }
    if (cbbEmpName) {
        // Employees whose flag is 0 or null are listed in code order, and no one is preselected.
        FillCombo(Sql(QStringLiteral("select F_Name from t_employee where (F_Flag = 0 or F_Flag is null) order by F_Code")),
                  cbbEmpName);
        cbbEmpName->setCurrentIndex(-1);
    }
    // Only the right "000" is ever granted here, and only to operator 000.
    const AppState& s = appState();
    // tbSet and tbFcheck stay for "000" alone.
    setRights(s.CurOperCode.trimmed() == QLatin1String("000") ? QStringList{QStringLiteral("000")} : QStringList{});
    // The window starts in browsing state; the day list is loaded only at the first show, in
    // showEvent.
    SetBrowseMode(true);
}

DocumentEditorWindow::~DocumentEditorWindow() = default;

void DocumentEditorWindow::buildHeader(QHBoxLayout* lineButtons)
{
    const DocumentKind& k = kind();
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* grid = new QGridLayout(GroupBox1);
    grid->setContentsMargins(8, 4, 8, 4);
    // Each field takes two grid columns, its label and then its box, so field column c sits at
    // grid columns 2c and 2c+1. A span of s fields gives the box 2s-1 columns; for example, span 2
    // gives the client box 3 columns after its label.
    auto put = [&](int row, int col, const QString& label, QWidget* w, int span = 1) {
        auto* l = new QLabel(label, GroupBox1);
        l->setBuddy(w);
        grid->addWidget(l, row, col * 2);
        grid->addWidget(w, row, col * 2 + 1, 1, span * 2 - 1);
    };
    edtCode = readOnlyBox(GroupBox1, "edtCode");
    dtpMakeDate = dateBox(GroupBox1, "dtpMakeDate");
    cbeClient = new QLineEdit(GroupBox1);
    cbeClient->setObjectName(QStringLiteral("cbeClient"));
    // The trailing action is the client box's picker button; bindCommands connects it to
    // pickClient.
    cbeClientButton = cbeClient->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                           QLineEdit::TrailingPosition);
    cbeClientButton->setObjectName(QStringLiteral("cbeClientButton"));
    edtOLDcode = new QLineEdit(GroupBox1);
    edtOLDcode->setObjectName(QStringLiteral("edtOLDcode"));
    Mem = new QPlainTextEdit(GroupBox1);
    Mem->setObjectName(QStringLiteral("Mem"));
    Mem->setTabChangesFocus(true);
    Mem->setFixedHeight(44);

    put(0, 0, QStringLiteral("单据编号："), edtCode);
    put(0, 1, QStringLiteral("开单日期："), dtpMakeDate);
    // The department and employee boxes fill row 0 from field column 2 onward, each only for kinds
    // that store it.
    int col = 2;
    if (k.has(HasDepot)) {
        cbbDepot = comboBox(GroupBox1, "cbbDepot");
        // The department of a sale is the depot a return comes back into.
        put(0, col++, k.kind == DocKind::SalesReturn ? QStringLiteral("进货仓库：") : QStringLiteral("销售部门："), cbbDepot);
    }
    if (k.has(HasEmpName)) {
        cbbEmpName = comboBox(GroupBox1, "cbbEmpName");
        put(0, col++, k.kind == DocKind::Order ? QStringLiteral("业 务 员：") : QStringLiteral("经 手 人："), cbbEmpName);
    }
    put(1, 0, QStringLiteral("客    户："), cbeClient, 2);
    put(1, 2, QStringLiteral("原始单号："), edtOLDcode);
    put(2, 0, QStringLiteral("备    注："), Mem, 4);

    if (k.has(HasInvoice)) {
        pKP = new QWidget(GroupBox1);
        pKP->setObjectName(QStringLiteral("pKP"));
        auto* row = new QHBoxLayout(pKP);
        row->setContentsMargins(0, 0, 0, 0);
        edtKPtype = readOnlyBox(pKP, "edtKPtype");
        edtKPdate = readOnlyBox(pKP, "edtKPdate");
        edtKPcode = readOnlyBox(pKP, "edtKPcode");
        row->addWidget(new QLabel(QStringLiteral("票据类型："), pKP));
        row->addWidget(edtKPtype, 1);
        row->addWidget(new QLabel(QStringLiteral("开票日期："), pKP));
        row->addWidget(edtKPdate, 1);
        row->addWidget(new QLabel(QStringLiteral("票据号码："), pKP));
        row->addWidget(edtKPcode, 1);
        grid->addWidget(pKP, 3, 0, 1, 8);
        // Hidden until a document is invoiced; ShowInvoiceInfo shows or hides it from then on.
        pKP->setVisible(false);
    }
    lineButtons->setContentsMargins(0, 0, 0, 0);
    // The stretch is the row's only item here. addLineCommand inserts each button just before it,
    // so the buttons stay at the left in the order they were made.
    lineButtons->addStretch(1);
    grid->addLayout(lineButtons, 4, 0, 1, 8);
    // The box columns take the extra width, while the label columns keep their natural width.
    for (int c : {1, 3, 5, 7})
        grid->setColumnStretch(c, 1);
}

QAction* DocumentEditorWindow::addLineCommand(const QString& name, const QString& caption, const QKeySequence& key)
{
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    if (!key.isEmpty()) {
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetShortcut); // run by handleKey, not by Qt's shortcut map
        a->setToolTip(caption + QStringLiteral(" (") + key.toString(QKeySequence::NativeText) + QLatin1Char(')'));
    }
    auto* b = new QToolButton(GroupBox1);
    b->setObjectName(QStringLiteral("btn_") + name);
    b->setDefaultAction(a);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumWidth(76);
    auto* buttons = qobject_cast<QGridLayout*>(GroupBox1->layout());
    // The button row is the layout at grid row 4, column 0, which buildHeader put there; this cast
    // depends on that placement.
    auto* row = static_cast<QHBoxLayout*>(buttons->itemAtPosition(4, 0)->layout());
    row->insertWidget(row->count() - 1, b);
    DBGridEh1->popupMenu()->addAction(a);
    // Each command starts enabled to match the current state; afterwards SetBrowseMode keeps it in
    // step through m_lineCommands.
    a->setEnabled(!isBrowsing());
    m_lineCommands << a;
    return a;
}

void DocumentEditorWindow::bindCommands()
{
    onCommand(QStringLiteral("tbNew"), [this] { tbNewClick(); });
    onCommand(QStringLiteral("tbEdit"), [this] { tbEditClick(); });
    onCommand(QStringLiteral("tbDel"), [this] { tbDelClick(); });
    // page takes -2 for first, -1 for prior, 1 for next and 2 for last.
    onCommand(QStringLiteral("tbFirst"), [this] { page(-2); });
    onCommand(QStringLiteral("tbPrior"), [this] { page(-1); });
    onCommand(QStringLiteral("tbNext"), [this] { page(1); });
    onCommand(QStringLiteral("tbLast"), [this] { page(2); });
    onCommand(QStringLiteral("tbSave"), [this] { tbSaveClick(); });
    onCommand(QStringLiteral("tbCancel"), [this] { tbCancelClick(); });
    onCommand(QStringLiteral("tbCheck"), [this] { tbCheckClick(); });
    onCommand(QStringLiteral("tbFcheck"), [this] { tbFcheckClick(); });
    onCommand(QStringLiteral("tbPrint"), [this] { print(0); });
    onCommand(QStringLiteral("tbSet"), [this] { design(0); });
    onCommand(QStringLiteral("tbExit"), [this] { closeWindow(); });

    // The drop-downs of 打印 and 设置: one entry per template of the kind.
    const QList<PrintTemplate>& templates = kind().templates;
    // The menus are added only when there are several templates, or one that has its own menu
    // entry. Otherwise 打印 and 设置 print or design template 0 directly.
    if (templates.size() > 1 || (!templates.isEmpty() && !templates.first().printEntry.isEmpty())) {
        auto* printMenu = new QMenu(this);
        printMenu->setObjectName(QStringLiteral("pmPrint"));
        auto* designMenu = new QMenu(this);
        designMenu->setObjectName(QStringLiteral("pmSet"));
        for (int i = 0; i < templates.size(); ++i) {
            // i is captured by value, so each entry keeps its own template's index.
            printMenu->addAction(templates.at(i).printEntry, this, [this, i] { print(i); });
            designMenu->addAction(templates.at(i).designEntry, this, [this, i] { design(i); });
        }
        for (const auto& [name, menu] : {std::pair{"tbPrint", printMenu}, std::pair{"tbSet", designMenu}}) {
            QToolButton* b = command(QLatin1String(name));
            b->setMenu(menu);
            // With MenuButtonPopup, a click on the button still runs the template 0 command, while
            // the arrow opens the menu.
            b->setPopupMode(QToolButton::MenuButtonPopup);
        }
    }

    connect(actAdd, &QAction::triggered, this, &DocumentEditorWindow::actAddClick);
    connect(actDel, &QAction::triggered, this, &DocumentEditorWindow::actDelClick);
    connect(actGoods, &QAction::triggered, this, &DocumentEditorWindow::pickGoods);
    if (Action1)
        connect(Action1, &QAction::triggered, this, &DocumentEditorWindow::Action1Click);
    connect(cbeClientButton, &QAction::triggered, this, &DocumentEditorWindow::pickClient);
    connect(DBGridEh1, &DataGrid::enterPressed, this, &DocumentEditorWindow::gridEnter);
    connect(DBGridEh1, &DataGrid::cellButtonClicked, this, [this] { pickGoods(); });
    connect(DBGridEh1->gridModel(), &GridModel::valueChanged, this, &DocumentEditorWindow::lineValueChanged);
    // A new day reloads the list only while browsing. setListDay relies on this signal to load
    // when the day actually changes.
    connect(dtpXzDate, &QDateEdit::dateChanged, this, [this] {
        if (isBrowsing())
            LoadDayList();
    });
}

void DocumentEditorWindow::showEvent(QShowEvent* event)
{
    ChildWindow::showEvent(event);
    // The list and grid layout are loaded at the first show only; later shows keep whatever state
    // the window has.
    if (m_shown)
        return;
    m_shown = true;
    LoadDayList();
    LoadGridLayout(DBGridEh1, kind().layoutKey);
    const AppState& s = appState();
    DBGridEh1->setFieldFormat(QStringLiteral("_price"), s.PriceFormat);
    DBGridEh1->setFieldFormat(QStringLiteral("totalprice"), s.TotalFormat);
    DBGridEh1->setFieldFormat(QStringLiteral("amount"), s.QtyFormat);
}

DocOperator DocumentEditorWindow::currentOperator() const
{
    const AppState& s = appState();
    DocOperator op;
    op.code = s.CurOperCode;
    op.name = s.CurOperName;
    // A super user holds every right, whatever the operator's flags say.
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
    setState(browsing ? Browsing : Editing);
    // Missing rights disable their commands after setState has applied the state masks; nothing is
    // enabled here.
    if (browsing) {
        const DocOperator op = currentOperator();
        const QList<QPair<const char*, bool>> rights{
            {"tbNew", op.canNew}, {"tbEdit", op.canEdit}, {"tbDel", op.canDelete}, {"tbCheck", op.canCheck},
            {"tbSet", op.canSet}};
        for (const auto& [name, allowed] : rights)
            if (!allowed)
                command(QLatin1String(name))->setEnabled(false);
    }
    // While editing, the list day is frozen and the header box is open for input; while browsing
    // it is the other way round.
    dtpXzDate->setEnabled(browsing);
    GroupBox1->setEnabled(!browsing);
    for (QAction* a : m_lineCommands)
        a->setEnabled(!browsing);
    DBGridEh1->setPopupEnabled(!browsing);
    makeGridEditable(!browsing);
}

QDate DocumentEditorWindow::listDay() const
{
    return dtpXzDate->date();
}

void DocumentEditorWindow::setListDay(const QDate& day)
{
    // When the day is unchanged, setDate would emit no dateChanged, so the list is loaded
    // directly.
    if (dtpXzDate->date() == day)
        LoadDayList();
    else
        dtpXzDate->setDate(day); // loads through dateChanged
}

void DocumentEditorWindow::LoadDayList()
{
    bool ok = false;
    // After a failed read the returned list is still used and shown, following the error message.
    m_list = m_store.dayList(listDay(), &ok);
    if (!ok)
        ShowMess(DataDmText::OpenFailed, MessError);
    m_row = -1;
    if (m_list.isEmpty()) {
        edtCode->clear();
        ShowDocument(false);
    } else {
        // The day's last document is current by default. A LocateCode that matches, compared
        // trimmed and case-insensitively, overrides this, and with several matches the last one
        // wins.
        m_row = int(m_list.size()) - 1;
        if (!LocateCode.trimmed().isEmpty())
            for (int i = 0; i < m_list.size(); ++i)
                if (m_list.at(i).code.compare(LocateCode.trimmed(), Qt::CaseInsensitive) == 0)
                    m_row = i;
        ShowDocument(true);
    }
    // LocateCode serves one load only; it is cleared so that a later reload falls back to the last
    // document.
    LocateCode.clear();
    statusPanel(0)->setText(QStringLiteral("当日单据：%1 张").arg(m_list.size()));
}

bool DocumentEditorWindow::openAt(const QString& code, const QDate& day)
{
    if (!isBrowsing())
        return false;
    LocateCode = code;
    setListDay(day);
    // True only when the window now shows exactly that code. It is false while editing, or when
    // the code is not on that day's list.
    return m_row >= 0 && m_list.at(m_row).code.compare(code.trimmed(), Qt::CaseInsensitive) == 0;
}

void DocumentEditorWindow::reloadAt(const QString& code)
{
    LocateCode = code;
    LoadDayList();
}

bool DocumentEditorWindow::ShowDocument(bool loaded)
{
    if (loaded && m_row >= 0) {
        const DocumentHeader& listed = m_list.at(m_row);
        // The document is read again from the store rather than taken from the list, so edits and
        // checks made on other workstations show up.
        std::optional<Document> doc = m_store.load(listed.code);
        if (!doc && !m_store.lastError().isEmpty())
            ShowMess(DataDmText::OpenFailed, MessError, m_store.lastError());
        // A document another workstation deleted meanwhile (or one that could not be read) shows as
        // listed, without lines; it cannot be edited from there.
        showHeader(doc ? doc->header : listed, true);
        setLines(doc ? doc->lines : QList<DocumentLine>());
        // The result tells tbEditClick whether the document was read and may be edited.
        return doc.has_value();
    }
    DocumentHeader blank;
    // The blank keeps the code already in edtCode, which tbNewClick sets just before calling this.
    blank.code = edtCode->text().trimmed();
    blank.makeDate = Today();
    blank.madeOn = Today();
    blank.maker = appState().CurOperName;
    if (cbbDepot)
        blank.depot = cbbDepot->currentText(); // the department keeps its value
    showHeader(blank, false);
    setLines({});
    return true;
}

void DocumentEditorWindow::showHeader(const DocumentHeader& h, bool stored)
{
    // The id and stamp are kept for collectDocument, which sends them only when an existing
    // document is being edited.
    m_currentCode = h.code;
    m_editId = h.id;
    m_editStamp = h.stamp;
    edtCode->setText(h.code);
    // An absent make date shows as today, so the box never shows an early placeholder date.
    dtpMakeDate->setDate(shownDate(h.makeDate) ? h.makeDate : Today());
    if (cbbDepot)
        cbbDepot->setCurrentText(h.depot);
    if (cbbEmpName)
        cbbEmpName->setCurrentText(h.empName);
    cbeClient->setText(h.client);
    edtOLDcode->setText(h.oldCode);
    Mem->setPlainText(h.mem);
    edtMaker->setText(h.maker);
    // For an absent made-on date the kind decides between today and an empty field.
    // collectDocument parses that text back, and an empty one becomes an invalid date.
    if (shownDate(h.madeOn))
        edtDate->setText(h.madeOn.toString(kDay));
    else
        edtDate->setText(kind().earlyMadeOnShowsToday ? Today().toString(kDay) : QString());
    // A blank, unsaved header is never shown as checked, whatever its flag says.
    m_checked = stored && h.checked;
    Label22->setText(m_checked ? QStringLiteral("已审核") : QStringLiteral("未审核"));
    QPalette p = Label22->palette();
    p.setColor(QPalette::WindowText, m_checked ? QColor(Qt::red) : QColor(Qt::black));
    Label22->setPalette(p);
    edtAuditer->setText(m_checked ? h.auditer : QString());
    edtAudDate->setText(m_checked && h.audDate.isValid() ? h.audDate.toString(kDay) : QString());
    // m_invoiced, not whether pKP is visible, is what collectDocument stores.
    m_invoiced = kind().has(HasInvoice) && h.invoiced;
    if (edtKPdate) {
        edtKPdate->setText(m_invoiced && h.invoiceDate.isValid() ? h.invoiceDate.toString(kDay) : QString());
        edtKPtype->setText(m_invoiced ? h.invoiceType : QString());
        edtKPcode->setText(m_invoiced ? h.invoiceNumber : QString());
    }
    ShowInvoiceInfo(m_invoiced);
}

void DocumentEditorWindow::ShowInvoiceInfo(bool invoiced)
{
    if (!pKP)
        return;
    pKP->setVisible(invoiced);
    // Removing the invoice clears its fields, so the next 销售开票 starts the dialog with empty
    // values.
    if (!invoiced) {
        edtKPdate->clear();
        edtKPtype->clear();
        edtKPcode->clear();
    }
    Action1->setText(invoiced ? QStringLiteral("取消开票") : QStringLiteral("销售开票"));
}

Document DocumentEditorWindow::collectDocument() const
{
    Document d;
    DocumentHeader& h = d.header;
    // An id of -1 marks a new document; only a document opened for editing through 修改 keeps its
    // id.
    h.id = m_editingExisting ? m_editId : -1;
    // From the load 修改 made: a save over what another workstation saved since is refused.
    h.stamp = m_editingExisting ? m_editStamp : QByteArray();
    h.code = edtCode->text().trimmed();
    h.makeDate = dtpMakeDate->date();
    // The made-on date is read back from the read-only text in kDay format; an empty text gives an
    // invalid date.
    h.madeOn = QDate::fromString(edtDate->text().trimmed(), kDay);
    // The client is passed untrimmed; the credit code trims it wherever it compares names.
    h.client = cbeClient->text();
    h.depot = cbbDepot ? cbbDepot->currentText() : QString();
    h.empName = cbbEmpName ? cbbEmpName->currentText() : QString();
    h.oldCode = edtOLDcode->text();
    h.mem = Mem->toPlainText();
    h.invoiced = m_invoiced;
    if (edtKPdate) {
        h.invoiceDate = QDate::fromString(edtKPdate->text().trimmed(), kDay);
        h.invoiceType = edtKPtype->text();
        h.invoiceNumber = edtKPcode->text();
    }
    d.lines = collectLines();
    return d;
}

// --- commands ----------------------------------------------------------------------------------

void DocumentEditorWindow::showResult(const DocResult& r)
{
    // Failures are shown as errors and refusals as warnings, each with the result's detail text.
    ShowMess(r.message, r.failed ? MessError : MessWarning, r.detail);
    QWidget* box = nullptr;
    // Only the header boxes named here take focus; any other field leaves focus where it is.
    switch (r.focus) {
    case DocField::Depot: box = cbbDepot; break;
    case DocField::Client: box = cbeClient; break;
    case DocField::EmpName: box = cbbEmpName; break;
    case DocField::MakeDate: box = dtpMakeDate; break;
    default: break;
    }
    if (box)
        box->setFocus();
}

void DocumentEditorWindow::tbNewClick()
{
    QString error;
    // The next code is fetched before the window enters editing. An empty code stops the command
    // and shows the store's error, or the generic read failure when there is none.
    const QString code = m_store.nextCode(&error);
    if (code.isEmpty()) {
        ShowMess(error.isEmpty() ? DataDmText::OpenFailed : error, MessError);
        return;
    }
    SetBrowseMode(false);
    m_editingExisting = false;
    // edtCode is set first because ShowDocument(false) takes the blank document's code from it.
    edtCode->setText(code);
    ShowDocument(false);
    dtpMakeDate->setFocus();
}

void DocumentEditorWindow::tbEditClick()
{
    if (m_row < 0) {
        ShowMess(DocText::EmptyList, MessError);
        return;
    }
    // As stored now: another workstation may have checked or deleted it meanwhile. A document that
    // could not be read is not edited: its lines on screen would replace the stored ones.
    if (!ShowDocument(true)) {
        if (m_store.lastError().isEmpty())
            ShowMess(DocText::Gone, MessWarning);
        return;
    }
    // Checked after the fresh load, so a document that another workstation checked since the list
    // was read is refused.
    if (m_checked) {
        ShowMess(kind().checkedRefusal, MessWarning);
        return;
    }
    SetBrowseMode(false);
    m_editingExisting = true;
    dtpMakeDate->setFocus();
}

void DocumentEditorWindow::tbSaveClick()
{
    // Moving focus to the grid commits the cell being typed before collectDocument reads the
    // lines.
    DBGridEh1->setFocus(); // commits a cell being typed
    // Kept from before the save so the renumbering notice can name the code the operator saw.
    const QString shownCode = edtCode->text().trimmed();
    const std::optional<DocResult> saved = SaveAskingCredit(m_store, dmData->db(), collectDocument(), currentOperator());
    if (!saved)
        return; // 否 to the credit question: the document stays as it is in the editor
    const DocResult& r = *saved;
    if (!r.ok) {
        showResult(r); // the window keeps its editing state
        return;
    }
    // The operator may have noted the code shown: say that another workstation took it.
    if (r.renumbered)
        ShowMess(DocEditorText::Renumbered.arg(shownCode, r.code), MessInfo);
    m_editingExisting = false;
    SetBrowseMode(true);
    // If the saved code is not on the day being listed, that day's last document is shown instead.
    reloadAt(r.code);
}

void DocumentEditorWindow::tbCancelClick()
{
    // The edits are dropped, and the stored document is shown again, or the blank one when the
    // list is empty.
    SetBrowseMode(true);
    m_editingExisting = false;
    // edtCode is cleared so that the blank shown for an empty list does not carry an abandoned new
    // code.
    edtCode->clear();
    if (m_row >= 0)
        ShowDocument(true);
    else
        ShowDocument(false);
}

void DocumentEditorWindow::tbDelClick()
{
    if (m_row < 0)
        return;
    // m_checked reflects the last load, so this refuses only a document that was checked when it
    // was shown.
    if (m_checked) {
        ShowMess(kind().checkedDeleteRefusal, MessWarning);
        return;
    }
    // m_currentCode names the document from the last showHeader, rather than whatever text the box
    // holds.
    const QString code = m_currentCode;
    if (ShowMess(kind().deleteQuestion(code), MessQuestion) != AnswerYes)
        return;
    const DocResult r = m_store.remove(code, currentOperator());
    if (!r.ok) {
        showResult(r);
        return;
    }
    // The neighbour that takes the deleted document's place.
    const int row = m_row;
    LoadDayList();
    if (!m_list.isEmpty() && row < m_list.size() - 1) {
        m_row = row;
        ShowDocument(true);
    }
}

void DocumentEditorWindow::tbCheckClick()
{
    if (m_row < 0)
        return;
    if (m_checked) {
        ShowMess(DocText::AlreadyChecked, MessWarning);
        return;
    }
    if (ShowMess(DocText::CheckQuestion, MessQuestion) != AnswerYes)
        return;
    const QString code = m_currentCode;
    const DocResult r = m_store.check(code, currentOperator());
    if (!r.ok)
        showResult(r);
    // The list is reloaded whether or not the check succeeded, so the state on screen is the
    // stored one.
    reloadAt(code);
}

void DocumentEditorWindow::tbFcheckClick()
{
    if (m_row < 0)
        return;
    // A document that is not checked is not refused here; the store's result is shown if the
    // uncheck fails.
    if (ShowMess(DocText::UncheckQuestion, MessQuestion) != AnswerYes)
        return;
    const QString code = m_currentCode;
    const DocResult r = m_store.uncheck(code, currentOperator());
    if (!r.ok)
        showResult(r);
    reloadAt(code);
}

void DocumentEditorWindow::page(int step)
{
    if (m_list.isEmpty())
        return;
    const int last = int(m_list.size()) - 1;
    // With backward set, this switches the 首项 and 前项 pair; otherwise it switches 后项 and 末项.
    auto enable = [this](bool backward, bool on) {
        command(backward ? QStringLiteral("tbFirst") : QStringLiteral("tbNext"))->setEnabled(on);
        command(backward ? QStringLiteral("tbPrior") : QStringLiteral("tbLast"))->setEnabled(on);
    };
    switch (step) {
    case -2: m_row = 0; enable(true, false); enable(false, true); break;
    case 2: m_row = last; enable(false, false); enable(true, true); break;
    case -1:
        // At the first document, 前项 only disables the backward pair and shows nothing new.
        if (m_row <= 0) {
            enable(true, false);
            return;
        }
        --m_row;
        enable(false, true);
        break;
    case 1:
        if (m_row >= last) {
            enable(false, false);
            return;
        }
        ++m_row;
        enable(true, true);
        break;
    }
    // Every move reads the document again from the store.
    ShowDocument(true);
}

bool DocumentEditorWindow::refuseIfChecked()
{
    if (!m_checked)
        return false;
    ShowMess(kind().checkedRefusal, MessWarning);
    return true;
}

bool DocumentEditorWindow::refuseWithoutClient(const QString& notice)
{
    // Refuses only an empty or blank client, and puts focus in the client box so it can be typed.
    if (!cbeClient->text().trimmed().isEmpty())
        return false;
    ShowMess(notice, MessWarning);
    cbeClient->setFocus();
    return true;
}

void DocumentEditorWindow::Action1Click()
{
    // Cancelling the invoice changes only the window; collectDocument sends invoiced as false with
    // the next save.
    if (m_invoiced) {
        // Removed here; the database learns it at the next save.
        m_invoiced = false;
        ShowInvoiceInfo(false);
        return;
    }
    InvoiceInfo current;
    // The fields as shown, which are empty after a cancel, seed the dialog.
    current.date = QDate::fromString(edtKPdate->text().trimmed(), kDay);
    current.type = edtKPtype->text();
    current.number = edtKPcode->text();
    const std::optional<InvoiceInfo> entered =
        AskInvoice(this, kind().docMode, edtCode->text().trimmed(), cbeClient->text().trimmed(), current);
    if (!entered)
        return;
    m_invoiced = true;
    ShowInvoiceInfo(true);
    // An answer without a valid date shows today as the invoice date.
    edtKPdate->setText((entered->date.isValid() ? entered->date : Today()).toString(kDay));
    edtKPtype->setText(entered->type);
    edtKPcode->setText(entered->number);
}

void DocumentEditorWindow::pickClient()
{
    TDlgCltXz dlg(this);
    // With the type filter cleared, all client types are offered.
    dlg.TypeFilter.clear();
    const QString chosen = dlg.PickClient(cbeClient->text());
    // A blank choice, as when the dialog is cancelled, keeps the client already typed.
    if (!chosen.trimmed().isEmpty())
        cbeClient->setText(chosen);
}

// --- keys and closing --------------------------------------------------------------------------

bool DocumentEditorWindow::handleKey(QKeyEvent* e, QWidget* target)
{
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    const bool inGrid = target && (target == DBGridEh1 || DBGridEh1->isAncestorOf(target));
    // Enter in a header box, outside the grid and not in a memo, moves to the next box instead of
    // going on to default handling.
    if (mods == Qt::NoModifier && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !inGrid &&
        !IsMemo(target) && GroupBox1->isAncestorOf(target)) {
        FocusNext(GroupBox1, target);
        return true;
    }
    // Only Control, Alt and Shift take part, so other modifier states such as the keypad flag do
    // not stop a shortcut from matching.
    const QKeySequence pressed(e->keyCombination().key() | mods);
    for (QAction* a : m_lineCommands)
        if (!a->shortcut().isEmpty() && a->shortcut() == pressed) {
            if (a->isEnabled())
                a->trigger();
            // A matching key is consumed even when its command is disabled, so it never falls
            // through to other handling.
            return true;
        }
    // Escape closes the window only while browsing; while editing it goes on to the base handling.
    if (e->key() == Qt::Key_Escape && mods == Qt::NoModifier && isBrowsing()) {
        closeWindow();
        return true;
    }
    return ChildWindow::handleKey(e, target);
}

bool DocumentEditorWindow::canClose()
{
    // Closing while editing asks first, and a yes answer throws away the edits.
    if (isBrowsing())
        return true;
    return ShowMess(DocEditorText::Unsaved, MessQuestion) == AnswerYes;
}
