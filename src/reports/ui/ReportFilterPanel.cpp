/*
 * Builds a report's filter bar from its ReportDef and reads it back as one ReportFilter. Text
 * fields, lists and date ranges go into a grid of label/control pairs, filled left to right and
 * top to bottom in the order of def.filters. Radio groups and check boxes go in one row beneath,
 * and clicking them emits choiceChanged. m_controls maps each FilterId to its widget, m_groups
 * maps it to its button group, and m_dates holds the two possible date ranges. setDefaults puts
 * the controls in their starting state, filter() gathers them, and pick() opens a chooser dialog
 * for a text field.
 */
#include "ReportFilterPanel.h"

#include "DataDm.h"
#include "FormKeys.h"
#include "UiServices.h"
#include "uDlgCltXz.h"
#include "uDlgGoodXz.h"
#include "uFrmTreeCodeMan.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
// Four label/control pairs per grid row, so eight columns (0–7); column 8 is the stretch column
// set in the constructor.
constexpr int PairsPerRow = 4;
}

// A tick box before a date picker; the tick is read separately from the date (filter() copies
// both), and focus goes to the picker.
CheckedDateEdit::CheckedDateEdit(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    m_box = new QCheckBox(this);
    m_edit = new QDateEdit(this);
    m_edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_edit->setCalendarPopup(true);
    row->addWidget(m_box);
    row->addWidget(m_edit, 1);
    setFocusProxy(m_edit);
}

bool CheckedDateEdit::isChecked() const { return m_box->isChecked(); }
void CheckedDateEdit::setChecked(bool on) { m_box->setChecked(on); }
QDate CheckedDateEdit::date() const { return m_edit->date(); }
void CheckedDateEdit::setDate(const QDate& date) { m_edit->setDate(date); }

ReportFilterPanel::ReportFilterPanel(const WindowContext& context, const ReportDef& def, QWidget* parent)
    : QWidget(parent), m_context(context), m_def(def)
{
    setObjectName(QStringLiteral("Panel1"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(6, 4, 6, 4);
    box->setSpacing(4);
    m_grid = new QGridLayout;
    m_grid->setHorizontalSpacing(6);
    m_grid->setVerticalSpacing(4);
    m_choices = new QHBoxLayout;
    box->addLayout(m_grid);
    box->addLayout(m_choices);
    // The order matters: each grid control takes the next place m_cell points to, so def.filters
    // decides the layout.
    for (FilterId id : def.filters)
        addFilter(id);
    m_choices->addStretch(1);
    // Controls keep their width; the room left goes to the right.
    m_grid->setColumnStretch(PairsPerRow * 2, 1);
}

void ReportFilterPanel::addFilter(FilterId id)
{
    switch (id) {
    case FilterId::Dates: addDates(id, "dtpFromDate", "dtpToDate"); break;
    case FilterId::KpDates: addDates(id, "dtpFromDate1", "dtpToDate1"); break;
    case FilterId::Client:
    case FilterId::GoodsCode:
    case FilterId::Category: addText(id, true); break;
    case FilterId::GoodsName:
    case FilterId::OldCode:
    case FilterId::KpCode: addText(id, false); break;
    case FilterId::Depot: addList(id, true); break;
    // Lists read again whenever they take the focus: what another window added since shows.
    case FilterId::KpType:
    case FilterId::Salesperson: addList(id, true)->installEventFilter(this); break;
    case FilterId::Account: addList(id, false)->installEventFilter(this); break;
    case FilterId::Kind:
        // Kind is either a radio group or a fixed list of the same items, as the def says; both
        // give choice() an index.
        if (m_def.radio(id)) {
            addChoice(id, QString());
        } else {
            QComboBox* c = addList(id, false);
            c->addItems(m_def.items(id));
        }
        break;
    case FilterId::Checked: addChoice(id, QStringLiteral("审核状态")); break;
    case FilterId::Invoiced: addChoice(id, QStringLiteral("开票状态")); break;
    case FilterId::Group: addChoice(id, QStringLiteral("统计方式")); break;
    case FilterId::Bucket:
    case FilterId::DateBasis: addChoice(id, QString()); break;
    case FilterId::ShowZero:
    case FilterId::ShowCompleted: {
        // Check boxes join the choice row, not the grid, and take no grid place.
        auto* c = new QCheckBox(m_def.label(id), this);
        c->setObjectName(m_def.control(id));
        connect(c, &QCheckBox::clicked, this, [this, id] { emit choiceChanged(id); });
        m_choices->addWidget(c);
        m_controls.insert(int(id), c);
        break;
    }
    }
}

QLineEdit* ReportFilterPanel::addText(FilterId id, bool picker)
{
    auto* e = new QLineEdit(this);
    e->setObjectName(m_def.control(id));
    e->setMinimumWidth(130);
    if (picker) {
        QAction* button = AddPickerButton(e, QStringLiteral("选择"));
        connect(button, &QAction::triggered, this, [this, id] { pick(id); });
    }
    // Place to cell: m_cell 5 gives row 5/4 = 1 and column 5%4*2 = 2, so the label sits in column
    // 2 and the control in column 3.
    const int row = m_cell / PairsPerRow, col = m_cell % PairsPerRow * 2;
    m_grid->addWidget(new QLabel(m_def.label(id), this), row, col, Qt::AlignRight);
    m_grid->addWidget(e, row, col + 1);
    ++m_cell;
    m_controls.insert(int(id), e);
    return e;
}

QComboBox* ReportFilterPanel::addList(FilterId id, bool editable)
{
    auto* c = new QComboBox(this);
    c->setObjectName(m_def.control(id));
    c->setEditable(editable);
    c->setMinimumWidth(130);
    const int row = m_cell / PairsPerRow, col = m_cell % PairsPerRow * 2;
    m_grid->addWidget(new QLabel(m_def.label(id), this), row, col, Qt::AlignRight);
    m_grid->addWidget(c, row, col + 1);
    ++m_cell;
    m_controls.insert(int(id), c);
    return c;
}

// A range spans the label column plus three control columns. Example: at m_cell 3, the last place
// of row 0, it moves to place 4 (row 1, column 0), fills columns 1–3 and leaves m_cell at 6.
void ReportFilterPanel::addDates(FilterId id, const char* from, const char* to)
{
    // A date range takes two places of the row: its label, the from-picker, "至", the to-picker.
    if (m_cell % PairsPerRow == PairsPerRow - 1)
        ++m_cell;
    auto* range = new QWidget(this);
    auto* row = new QHBoxLayout(range);
    row->setContentsMargins(0, 0, 0, 0);
    auto* f = new CheckedDateEdit(range);
    f->setObjectName(QLatin1String(from));
    auto* t = new CheckedDateEdit(range);
    t->setObjectName(QLatin1String(to));
    row->addWidget(f, 1);
    row->addWidget(new QLabel(QStringLiteral("至"), range));
    row->addWidget(t, 1);
    QString label = m_def.label(id);
    if (label.isEmpty())
        label = QStringLiteral("统计日期：");
    const int r = m_cell / PairsPerRow, col = m_cell % PairsPerRow * 2;
    m_grid->addWidget(new QLabel(label, this), r, col, Qt::AlignRight);
    m_grid->addWidget(range, r, col + 1, 1, 3);
    m_cell += 2;
    // Dates uses slots 0–1 and KpDates slots 2–3; m_controls keeps only the from-picker, so text()
    // and choice() see neither range.
    const int at = id == FilterId::Dates ? 0 : 2;
    m_dates[at] = f;
    m_dates[at + 1] = t;
    m_controls.insert(int(id), f);
}

void ReportFilterPanel::addChoice(FilterId id, const QString& title)
{
    auto* box = new QGroupBox(title, this);
    box->setObjectName(m_def.control(id));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(6, 2, 6, 2);
    auto* group = new QButtonGroup(box);
    const QStringList items = m_def.items(id);
    // Button ids are the items' positions, so choice() returns the index into the def's item list;
    // object names are the box's name plus that index.
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items.at(i), box);
        b->setObjectName(QStringLiteral("%1_%2").arg(box->objectName()).arg(i));
        group->addButton(b, i);
        row->addWidget(b);
    }
    connect(group, &QButtonGroup::idClicked, this, [this, id] { emit choiceChanged(id); });
    m_choices->addWidget(box);
    m_controls.insert(int(id), box);
    m_groups.insert(int(id), group);
}

// Each range runs from the first of today's month to today. Only the first range may start ticked
// (datesTickedAtShow); the second range always starts unticked.
void ReportFilterPanel::setDefaults(const QDate& today)
{
    for (int i : {0, 2}) {
        if (!m_dates[i])
            continue;
        m_dates[i]->setDate(QDate(today.year(), today.month(), 1));
        m_dates[i + 1]->setDate(today);
        const bool tick = i == 0 && m_def.datesTickedAtShow;
        m_dates[i]->setChecked(tick);
        m_dates[i + 1]->setChecked(tick);
    }
    // The lists start blank; the kind list starts with nothing chosen, which is "全部".
    for (FilterId id : {FilterId::Depot, FilterId::Salesperson, FilterId::KpType, FilterId::Account})
        fillList(id);
    // Kind appears here only when it is a list; a radio Kind is reset by the button loop below.
    for (FilterId id : {FilterId::Depot, FilterId::Salesperson, FilterId::KpType, FilterId::Account, FilterId::Kind})
        if (auto* c = qobject_cast<QComboBox*>(control(id))) {
            c->setCurrentIndex(-1);
            c->setEditText(QString());
        }
    // Every group starts on its first button (id 0).
    for (QButtonGroup* g : std::as_const(m_groups))
        if (QAbstractButton* b = g->button(0))
            b->setChecked(true);
}

// The text and index are taken before the refill so the choice can be restored by text afterwards.
void ReportFilterPanel::fillList(FilterId id)
{
    auto* c = qobject_cast<QComboBox*>(control(id));
    if (!c)
        return;
    const QString shown = c->currentText();
    const int chosen = c->currentIndex();
    if (id == FilterId::Salesperson)
        FillCombo(m_context, salespersonNamesQuery(), c);
    else
        FillCodeCombo(m_context, c,
                      id == FilterId::Depot    ? QStringLiteral("depot")
                      : id == FilterId::KpType ? QStringLiteral("kptype")
                                               : QStringLiteral("account"));
    // A fixed list chooses its first item when filled: keep what was chosen, nothing when nothing was.
    if (!c->isEditable())
        c->setCurrentIndex(chosen < 0 ? -1 : c->findText(shown));
}

bool ReportFilterPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Only focus arriving at one of these three lists refills it; every event is still passed on.
    if (event->type() == QEvent::FocusIn)
        for (FilterId id : {FilterId::Salesperson, FilterId::Account, FilterId::KpType})
            if (watched == control(id))
                fillList(id);
    return QWidget::eventFilter(watched, event);
}

// An editable list gives its typed text. A filter the def lacks, or one of another kind, gives an
// empty string.
QString ReportFilterPanel::text(FilterId id) const
{
    if (auto* e = qobject_cast<QLineEdit*>(control(id)))
        return e->text();
    if (auto* c = qobject_cast<QComboBox*>(control(id)))
        return c->currentText();
    return QString();
}

int ReportFilterPanel::choice(FilterId id) const
{
    // An unchecked group or unchosen list (-1) reads as 0, the same as its first item; a filter
    // the def lacks also reads 0.
    if (QButtonGroup* g = m_groups.value(int(id)))
        return qMax(0, g->checkedId());
    if (auto* c = qobject_cast<QComboBox*>(control(id)))
        return qMax(0, c->currentIndex());
    return 0;
}

bool ReportFilterPanel::ticked(FilterId id) const
{
    auto* c = qobject_cast<QCheckBox*>(control(id));
    return c && c->isChecked();
}

// Filters the def lacks leave empty text, choice 0 and false ticks; an absent date range leaves
// its fields as ReportFilter starts them.
ReportFilter ReportFilterPanel::filter() const
{
    ReportFilter f;
    if (m_dates[0]) {
        f.fromTicked = m_dates[0]->isChecked();
        f.from = m_dates[0]->date();
        f.toTicked = m_dates[1]->isChecked();
        f.to = m_dates[1]->date();
    }
    if (m_dates[2]) {
        f.kpFromTicked = m_dates[2]->isChecked();
        f.kpFrom = m_dates[2]->date();
        f.kpToTicked = m_dates[3]->isChecked();
        f.kpTo = m_dates[3]->date();
    }
    f.client = text(FilterId::Client);
    f.goodsCode = text(FilterId::GoodsCode);
    f.goodsName = text(FilterId::GoodsName);
    f.category = text(FilterId::Category);
    f.depot = text(FilterId::Depot);
    f.salesperson = text(FilterId::Salesperson);
    f.oldCode = text(FilterId::OldCode);
    f.account = text(FilterId::Account);
    f.kpType = text(FilterId::KpType);
    f.kpCode = text(FilterId::KpCode);
    // Each enum takes the item's position as its value, so the def's items must be listed in the
    // enum's order.
    f.checked = ReportFilter::Choice(choice(FilterId::Checked));
    f.invoiced = ReportFilter::Choice(choice(FilterId::Invoiced));
    f.kind = ReportFilter::Kind(choice(FilterId::Kind));
    f.group = ReportFilter::Group(choice(FilterId::Group));
    f.showZero = ticked(FilterId::ShowZero);
    f.showCompleted = ticked(FilterId::ShowCompleted);
    f.bucket = ReportFilter::Bucket(choice(FilterId::Bucket));
    f.dateBasis = ReportFilter::DateBasis(choice(FilterId::DateBasis));
    return f;
}

void ReportFilterPanel::pick(FilterId id)
{
    // Only text fields can be picked; any other control returns at once.
    auto* e = qobject_cast<QLineEdit*>(control(id));
    if (!e)
        return;
    // Each picker only fills its field; the operator queries afterwards.
    switch (id) {
    case FilterId::Client: {
        TDlgCltXz picker(m_context, this);
        // The client chooser starts from the field's current text with no type restriction; a
        // blank or all-space answer keeps the field as it was.
        picker.TypeFilter.clear();
        const QString name = picker.PickClient(e->text());
        if (!name.trimmed().isEmpty())
            e->setText(name);
        break;
    }
    case FilterId::GoodsCode: {
        TDlgGoodXz picker(m_context, this);
        // The goods chooser starts empty, and its answer always replaces the field, even when
        // blank.
        e->setText(picker.PickGoods(QString()));
        break;
    }
    case FilterId::Category: {
        TFrmTreeCodeMan picker(m_context, this);
        picker.SetMode(2);
        // The category tree starts at the field's current path, and its answer replaces the field.
        e->setText(picker.SelectPath(e->text()));
        break;
    }
    default: break;
    }
}
