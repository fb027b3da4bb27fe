#pragma once

#include "ReportCatalogue.h"
#include "WindowContext.h"

#include <QDate>
#include <QHash>
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;

// A date picker with a tick box: the date counts only while ticked (dtpFromDate, dtpToDate …).
class CheckedDateEdit : public QWidget
{
    Q_OBJECT
public:
    explicit CheckedDateEdit(QWidget* parent = nullptr);

    bool isChecked() const;
    void setChecked(bool on);
    QDate date() const;
    void setDate(const QDate& date);

    QCheckBox* box() const { return m_box; }
    QDateEdit* edit() const { return m_edit; }

private:
    QCheckBox* m_box;
    QDateEdit* m_edit;
};

// The filter panel of a report window, built from its definition's filters in their order: each
// control carries its given objectName (cbeClient, cbbDepot, dtpFromDate, RadioGroup1 …), so a
// window's controls are found the same way whichever report it shows.
class ReportFilterPanel : public QWidget
{
    Q_OBJECT
public:
    // The context is the report window's: the lists and the pickers read its database.
    ReportFilterPanel(const WindowContext& context, const ReportDef& def, QWidget* parent = nullptr);

    // The show-time defaults: the period from the first of the month to today (ticked where the
    // window ticks it), the drop-down lists filled, every choice on its first item.
    void setDefaults(const QDate& today);
    // What the controls say now.
    ReportFilter filter() const;
    // The control of a filter (its first one for a date range); null when the panel has none.
    QWidget* control(FilterId id) const { return m_controls.value(int(id)); }

Q_SIGNALS:
    // A choice was changed by the operator (the sales-out summary reshapes its grid on its mode).
    void choiceChanged(FilterId id);

protected:
    // The salesperson and account lists are read again whenever they take the focus.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Reads a drop-down list again; what it showed stays chosen (or typed).
    void fillList(FilterId id);
    void addFilter(FilterId id);
    QLineEdit* addText(FilterId id, bool picker);
    QComboBox* addList(FilterId id, bool editable);
    void addDates(FilterId id, const char* from, const char* to);
    void addChoice(FilterId id, const QString& title);
    void pick(FilterId id);
    QString text(FilterId id) const;
    int choice(FilterId id) const;
    bool ticked(FilterId id) const;

    WindowContext m_context;
    const ReportDef& m_def;
    class QGridLayout* m_grid;
    class QHBoxLayout* m_choices;
    int m_cell = 0; // the next label/control pair's place in the grid
    QHash<int, QWidget*> m_controls;
    QHash<int, QButtonGroup*> m_groups;
    CheckedDateEdit* m_dates[4] = {}; // from, to, invoice from, invoice to
};
