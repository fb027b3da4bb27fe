#pragma once

#include <QList>
#include <functional>

class DataGrid;
class QAction;
class QLineEdit;
class QString;
class QWidget;

// Enter in a form moves the focus to the next control, as Tab does. A memo keeps Enter for a new
// line; a push button with the focus is pressed by it. Covers the controls the form holds when this
// is called (call it at the end of the form's constructor).
void InstallEnterNavigation(QWidget* form);

// The button of a box whose value is chosen in a picker (a client, a goods code, a category): the
// trailing button, and the keys F4 and Alt+Down while the box has the focus, run the action's
// `triggered`. The box's tool tip names the keys; `what` says what is chosen ("选择往来单位").
QAction* AddPickerButton(QLineEdit* box, const QString& what);

// The search boxes of a picker: Down goes into the list (its first row when none is current), after
// `refresh` has run a query still waiting for a typing pause (empty: none); the list's own keys
// (Enter takes the row) do the rest.
void InstallPickerSearchKeys(const QList<QLineEdit*>& boxes, DataGrid* grid, std::function<void()> refresh);
