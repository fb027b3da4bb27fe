#pragma once

class QWidget;

// Enter in a form moves the focus to the next control, as Tab does. A memo keeps Enter for a new
// line; a push button with the focus is pressed by it. Covers the controls the form holds when this
// is called (call it at the end of the form's constructor).
void InstallEnterNavigation(QWidget* form);
