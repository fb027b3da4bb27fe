#pragma once

#include "MasterList.h"
#include "Sql.h"
#include "WindowContext.h"

#include <QDialog>
#include <QList>
#include <functional>
#include <initializer_list>
#include <utility>

class QCheckBox;
class QComboBox;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;
class KeyPreview;
class TMasterListWindow;

// Limits every box bound to a column of `table` to the characters that column holds (its length in
// the schema), so that nothing longer is ever typed or pasted: line edits, editable combo boxes (their
// line edit) and memo boxes (QPlainTextEdit, cut back as text arrives). Boxes of columns without a
// length are left alone.
//   LimitToColumns("t_goods", {{edtCode, "F_Code"}, {edtName, "F_Name"}, {Mem, "F_Mem"}});
void LimitToColumns(const char* table, std::initializer_list<std::pair<QWidget*, const char*>> boxes);

// The record navigator of an editor: first, prior, next, last over its list's rows.
class TRecordNavigator : public QWidget
{
    Q_OBJECT
public:
    explicit TRecordNavigator(QWidget* parent = nullptr);
    QToolButton* btnFirst;
    QToolButton* btnPrior;
    QToolButton* btnNext;
    QToolButton* btnLast;

Q_SIGNALS:
    void moved(int which); // 0 first, 1 prior, 2 next, 3 last
};

// The editor of one master record (goods, client, employee): new or edit mode, or a new record
// opened from a picker. Shared: "连续新增", the record navigator over the list, 确定/取消, Enter
// as Tab (not in memos), Ctrl+S saves, Esc cancels.
class TMasterEditor : public QDialog
{
    Q_OBJECT
public:
    enum Mode { ModeNew = 0, ModeEdit = 1 };

    // Opened from a picker: no continuous-add box, no navigator, and after saving the picker's
    // list is refreshed (refreshPicker) and the editor closes.
    void SetPickerMode(bool on, std::function<void(const QString& code)> refreshPicker = {});
    bool pickerMode() const { return m_picker; }
    // Shows the editor for a new record (0) or the list's current record (1); returns when it
    // closes (QDialog::Accepted after a save that closed it).
    int ShowEditor(int mode);
    // Loads the editor without showing it (tests drive it this way).
    void prepare(int mode);
    int mode() const { return m_mode; }
    // The record being edited; -1 for a new one.
    qint64 recordId() const { return m_id; }
    // What 确定 does: validates, saves, refreshes the list or the picker, then closes or clears
    // for the next record. True when saved.
    bool saveClicked();

    QCheckBox* CheckBox1; // 连续新增
    TRecordNavigator* DBNavigator1;
    QPushButton* Button1; // 确定
    QPushButton* Button2; // 取消

    // What the editor works with: its opener's context.
    const WindowContext& context() const { return m_context; }

protected:
    TMasterEditor(const WindowContext& context, TMasterListWindow* list, QWidget* parent);

    // The form's own fields go here; the buttons and the navigator are placed below it.
    QVBoxLayout* formLayout() const { return m_form; }
    TMasterListWindow* list() const { return m_list; }
    void setCaptions(const QString& newCaption, const QString& editCaption);
    void setContinueByDefault(bool on) { m_continueDefault = on; }
    // Ctrl+S saves (on unless an editor has no such key).
    void setSaveKey(bool on) { m_saveKey = on; }

    // --- what each editor adds -------------------------------------------------------------------
    // Empties the fields for a new record.
    virtual void clearFields() = 0;
    // Fills the fields from the record with this id.
    virtual void loadRecord(qint64 id) = 0;
    // Validates and writes the record (showing its own messages, focusing the field at fault).
    // Returns the saved code, or an empty text when nothing was saved.
    virtual QString saveRecord() = 0;
    // The field that takes the focus when the editor is emptied for the next record.
    virtual QWidget* firstField() const = 0;
    // The end of saveRecord for a client or an employee: shows a refusal (notice) or a failure
    // (error) with the focus in the code box, or takes the saved id. Returns the saved code.
    QString finishSave(const RecordSaveResult& r, QWidget* codeBox);
    // The field that takes the focus when the editor is emptied after a save for the next record.
    virtual QWidget* continueField() const { return firstField(); }

    // A box offering the names of the code list of kind `type`. On entering, its items are filled
    // from the list (untrimmed; the typed text stays). With a question: on leaving with a text that
    // is not in the list, the question is asked; yes adds the text (trimmed when storeTrimmed) and
    // moves the focus to nextOnYes (when given); no empties the box and keeps the focus in it.
    struct CodeBox
    {
        QComboBox* box = nullptr;
        QString type;
        QString question;
        bool storeTrimmed = false;
        QWidget* nextOnYes = nullptr;
    };
    void watchCodeBox(const CodeBox& codeBox);
    // The check made on leaving the box; false when the focus stays in it.
    bool checkCodeBox(QComboBox* box);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool handleKey(QKeyEvent* e, QWidget* target);
    void navigate(int which);

    WindowContext m_context;
    TMasterListWindow* m_list;
    QVBoxLayout* m_form;
    KeyPreview* m_keys;
    QString m_newCaption;
    QString m_editCaption;
    std::function<void(const QString&)> m_refreshPicker;
    QList<CodeBox> m_codeBoxes;
    bool m_checking = false;
    bool m_picker = false;
    bool m_continueDefault = true;
    bool m_saveKey = true;
    int m_mode = ModeNew;

protected:
    qint64 m_id = -1;
};
