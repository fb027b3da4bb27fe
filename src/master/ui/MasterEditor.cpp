/*
 * Supplies the shared parts of the master-record editors: length limits taken from the schema, a
 * four-button record navigator, and the TMasterEditor dialog whose subclasses supply the fields.
 * prepare picks the mode and either loads the list's current record or clears the fields. The
 * navigator's moved index drives navigate, which moves the list and reloads. saveClicked calls the
 * subclass's saveRecord, then refreshes the picker or the list and either closes or clears for the
 * next record. Keys go through handleKey, and watched code combos are refilled on entry and
 * checked on exit through eventFilter.
 */
#include "MasterEditor.h"

#include "CodeLists.h"
#include "DataDm.h"
#include "DataGrid.h"
#include "KeyPreview.h"
#include "MasterListWindow.h"
#include "Messages.h"
#include "Schema.h"
#include "UiServices.h"
#include "WidgetMessages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

// Each pair's box is limited to the length that columnLength reports for its column; boxes that
// are null or whose column reports no positive length are skipped in release builds.
void LimitToColumns(const char* table, std::initializer_list<std::pair<QWidget*, const char*>> boxes)
{
    for (const auto& [box, column] : boxes) {
        const int length = columnLength(QLatin1String(table), QLatin1String(column));
        Q_ASSERT_X(length > 0, "LimitToColumns", column); // a box bound to no text column is a slip
        if (length <= 0 || !box)
            continue;
        // The combo is tested first; a non-editable combo has no line edit and stays unlimited.
        if (auto* combo = qobject_cast<QComboBox*>(box)) {
            if (combo->lineEdit())
                combo->lineEdit()->setMaxLength(length);
        } else if (auto* line = qobject_cast<QLineEdit*>(box)) {
            line->setMaxLength(length);
        } else if (auto* memo = qobject_cast<QPlainTextEdit*>(box)) {
            // Where the last change put its text (contentsChange), cut back once the change is
            // complete (textChanged), dropping the end of what arrived so the text before stays whole.
            auto last = std::make_shared<std::pair<int, int>>(0, 0);
            // last is shared by both lambdas, which outlive this call; it holds the start and
            // added count of the most recent change.
            QTextDocument* doc = memo->document();
            QObject::connect(doc, &QTextDocument::contentsChange, memo,
                             [last](int pos, int, int added) { *last = {pos, added}; });
            QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [doc, length, last] {
                const int excess = doc->characterCount() - 1 - length; // without the final separator
                if (excess <= 0)
                    return;
                const auto [pos, added] = *last;
                QTextCursor c(doc);
                // Example: limit 10, 8 characters, 5 pasted at position 3 gives 13 characters, so
                // excess 3 and end 8; characters 5 to 8 are removed, keeping the first two pasted
                // ones and all text around them. qBound keeps end inside the document if last is
                // stale.
                const int end = qBound(0, pos + added, doc->characterCount() - 1);
                c.setPosition(end);
                c.setPosition(qMax(0, end - excess), QTextCursor::KeepAnchor);
                c.removeSelectedText();
            });
        }
    }
}

TRecordNavigator::TRecordNavigator(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DBNavigator1"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The array order sets which index each button emits: 0 first, 1 prior, 2 next, 3 last,
    // matching the switch in TMasterEditor::navigate.
    const struct { QToolButton** button; const char* name; QStyle::StandardPixmap icon; const char* tip; } parts[] = {
        {&btnFirst, "btnFirst", QStyle::SP_MediaSkipBackward, "首项"},
        {&btnPrior, "btnPrior", QStyle::SP_MediaSeekBackward, "前项"},
        {&btnNext, "btnNext", QStyle::SP_MediaSeekForward, "后项"},
        {&btnLast, "btnLast", QStyle::SP_MediaSkipForward, "末项"},
    };
    int which = 0;
    for (const auto& p : parts) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(p.name));
        b->setIcon(style()->standardIcon(p.icon));
        b->setToolTip(QString::fromUtf8(p.tip));
        // Clicking a button therefore leaves the focus in the field being edited.
        b->setFocusPolicy(Qt::NoFocus);
        row->addWidget(b);
        *p.button = b;
        connect(b, &QToolButton::clicked, this, [this, which] { emit moved(which); });
        ++which;
    }
}

TMasterEditor::TMasterEditor(const WindowContext& context, TMasterListWindow* list, QWidget* parent)
    : QDialog(parent), m_context(context), m_list(list)
{
    // m_form has no parent until it is added to box below, which then owns it.
    m_form = new QVBoxLayout;
    CheckBox1 = new QCheckBox(QStringLiteral("连续新增"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    DBNavigator1 = new TRecordNavigator(this);
    Button1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("确定"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // Neither button is a default button, so Enter is not taken as a click and reaches handleKey,
    // which moves to the next field.
    Button1->setAutoDefault(false);
    Button2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("取消"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAutoDefault(false);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(DBNavigator1);
    bottom->addWidget(CheckBox1);
    bottom->addStretch(1);
    bottom->addWidget(Button1);
    bottom->addWidget(Button2);
    auto* box = new QVBoxLayout(this);
    box->addLayout(m_form, 1);
    box->addLayout(bottom);

    connect(Button1, &QPushButton::clicked, this, [this] { saveClicked(); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBNavigator1, &TRecordNavigator::moved, this, &TMasterEditor::navigate);
    // Each key is passed with its target widget to handleKey, which returns true for the keys it
    // handles.
    m_keys = new KeyPreview(this, [this](QKeyEvent* e, QWidget* target) { return handleKey(e, target); });
}

void TMasterEditor::setCaptions(const QString& newCaption, const QString& editCaption)
{
    m_newCaption = newCaption;
    m_editCaption = editCaption;
}

void TMasterEditor::SetPickerMode(bool on, std::function<void(const QString&)> refreshPicker)
{
    m_picker = on;
    m_refreshPicker = std::move(refreshPicker);
}

void TMasterEditor::prepare(int mode)
{
    // Edit mode needs all three: edit was asked for, the editor is not a picker, and a list
    // exists. Otherwise the editor falls back to new; a picker asked for mode 1 opens a new
    // record.
    m_mode = mode == ModeEdit && !m_picker && m_list ? ModeEdit : ModeNew;
    setWindowTitle(m_mode == ModeEdit ? m_editCaption : m_newCaption);
    // The continuous-add box is reset to its default on every prepare, so a choice made earlier
    // does not carry over.
    CheckBox1->setChecked(m_continueDefault);
    CheckBox1->setVisible(m_mode == ModeNew && !m_picker);
    DBNavigator1->setVisible(m_mode == ModeEdit);
    if (m_mode == ModeEdit) {
        m_id = m_list->currentId();
        loadRecord(m_id);
    } else {
        m_id = -1;
        clearFields();
    }
}

int TMasterEditor::ShowEditor(int mode)
{
    prepare(mode);
    DispFormPos(this, 1);
    if (QWidget* f = firstField())
        f->setFocus();
    return exec();
}

// An index outside 0 to 2 goes to the last row. Calls in new mode or without a list are ignored.
void TMasterEditor::navigate(int which)
{
    if (!m_list || m_mode != ModeEdit)
        return;
    switch (which) {
    case 0: m_list->moveFirst(); break;
    case 1: m_list->movePrior(); break;
    case 2: m_list->moveNext(); break;
    default: m_list->moveLast(); break;
    }
    // Moving drops what was typed: the fields show the new current row.
    m_id = m_list->currentId();
    loadRecord(m_id);
}

bool TMasterEditor::saveClicked()
{
    // A disabled 确定 blocks every route to saving, including Ctrl+S.
    if (!Button1->isEnabled())
        return false;
    const QString code = saveRecord();
    if (code.isEmpty())
        return false;
    // A picker editor never touches a list; it hands the saved code back and closes.
    if (m_picker) {
        if (m_refreshPicker)
            m_refreshPicker(code);
        accept();
        return true;
    }
    // The list is reloaded and positioned on the saved code, so a new or renamed record shows as
    // current.
    if (m_list)
        m_list->reopenAndLocate(code);
    // With continuous add, the dialog stays open as a new record; true is returned without accept.
    if (m_mode == ModeNew && CheckBox1->isChecked()) {
        m_id = -1;
        clearFields();
        if (QWidget* f = continueField())
            f->setFocus();
        return true;
    }
    accept();
    return true;
}

bool TMasterEditor::handleKey(QKeyEvent* e, QWidget* target)
{
    const int key = e->key();
    // Only Ctrl, Alt and Shift count, so Enter on the keypad (which carries the keypad modifier)
    // still moves on like Return.
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    // Ctrl+S is taken even when 确定 is disabled; with m_saveKey off it falls through and is not
    // handled, because a modifier is present.
    if (mods == Qt::ControlModifier && key == Qt::Key_S && m_saveKey) {
        if (Button1->isEnabled())
            saveClicked();
        return true;
    }
    if (mods != Qt::NoModifier)
        return false;
    // Esc is taken even when 取消 is disabled, so it never reaches the dialog's own handling.
    if (key == Qt::Key_Escape) {
        if (Button2->isEnabled())
            reject();
        return true;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !IsMemo(target)) {
        // A grid in the form moves between its own cells.
        for (QWidget* w = target; w && w != this; w = w->parentWidget())
            if (qobject_cast<DataGrid*>(w))
                return false;
        FocusNext(this, target);
        return true;
    }
    return false;
}

void TMasterEditor::watchCodeBox(const CodeBox& codeBox)
{
    m_codeBoxes.append(codeBox);
    // An editable combo keeps the focus itself (its line edit's focus proxy is the combo).
    codeBox.box->installEventFilter(this);
}

bool TMasterEditor::checkCodeBox(QComboBox* box)
{
    // Boxes that are not watched, or that have no question, always pass. Blank text passes too.
    const auto it = std::find_if(m_codeBoxes.cbegin(), m_codeBoxes.cend(), [box](const CodeBox& c) { return c.box == box; });
    if (it == m_codeBoxes.cend() || it->question.isEmpty())
        return true;
    const QString text = box->currentText();
    if (text.trimmed().isEmpty())
        return true;
    bool ok = false;
    const bool known = CodeExists(m_context.db(), it->type, text, &ok);
    // If the lookup itself fails, the error is shown and the focus may still leave the box.
    if (!ok) {
        m_context.showMess(DataDmText::OperFailed, MessError);
        return true;
    }
    if (known)
        return true;
    // Any answer other than yes empties the box and keeps the focus there; false tells the caller
    // the focus stays.
    if (m_context.showMess(it->question, MessQuestion) != AnswerYes) {
        box->setEditText(QString());
        box->setFocus();
        return false;
    }
    // A failed add is reported, yet the focus still moves to nextOnYes and true is returned.
    if (!AddCode(m_context.db(), it->type, it->storeTrimmed ? text.trimmed() : text))
        m_context.showMess(DataDmText::OperFailed, MessError);
    if (it->nextOnYes) {
        it->nextOnYes->setFocus();
        if (auto* e = qobject_cast<QLineEdit*>(it->nextOnYes))
            e->selectAll();
    }
    return true;
}

bool TMasterEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        for (const CodeBox& c : std::as_const(m_codeBoxes)) {
            if (watched != c.box)
                continue;
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (event->type() == QEvent::FocusIn) {
                // The list is refilled only when the user enters the box, not when the focus
                // returns from its own drop-down or from another window.
                if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
                    FillCodeCombo(m_context, c.box, c.type); // the typed text stays
            } else if (!m_checking && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                                       reason == Qt::MouseFocusReason || reason == Qt::OtherFocusReason ||
                                       reason == Qt::ShortcutFocusReason)) {
                // Only a move to another control of this editor counts, not another window coming up.
                m_checking = true;
                // m_checking stops a nested check while this one is running, for instance when the
                // question or its answer moves the focus again.
                checkCodeBox(c.box);
                m_checking = false;
            }
            // Each box appears once in the search here, so the loop stops at the first match.
            break;
        }
    }
    // The event is never consumed, so the combo still gets its focus change.
    return QDialog::eventFilter(watched, event);
}

QString TMasterEditor::finishSave(const RecordSaveResult& r, QWidget* codeBox)
{
    // r.failed chooses an error over a notice for the refusal; the empty return tells saveClicked
    // that nothing was saved.
    if (!r.ok) {
        m_context.showMess(r.message, r.failed ? MessError : MessInfo);
        if (r.focusCode && codeBox)
            codeBox->setFocus();
        return QString();
    }
    // The saved id replaces -1, so a new record counts as the one being edited from here on.
    m_id = r.id;
    return r.code;
}
