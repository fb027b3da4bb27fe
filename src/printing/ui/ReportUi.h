#pragma once

#include "GridColumn.h"

#include <QString>

class QAbstractItemModel;
class QAction;
class QToolBar;
class QWidget;
class Report;
class WindowContext;

// The report commands of the windows: the window's context gives the number formats and the
// messages.

// Shows the print preview of the report (modal); the operator prints or exports to PDF from it.
// A template file that could not be read is reported first (the default layout is shown instead).
void ShowReport(const WindowContext& context, Report& report, QWidget* parent = nullptr);

// Opens the designer on the report's template (modal); the operator edits it and saves it back to
// its file (a missing template is saved as a new file). True when it was saved.
bool DesignReport(const WindowContext& context, Report& report, QWidget* parent = nullptr);

// Prints a grid: its visible columns over the model's rows under a title, with page header and
// footer texts (see SetupGridReport), shown in the preview.
void PrintGrid(const WindowContext& context, const GridColumns& columns, QAbstractItemModel* model,
               const QString& title, const QString& pageHeader = QString(), const QString& pageFooter = QString(),
               QWidget* parent = nullptr);

// A text-only toolbar of a report window ("ToolBar1") and its commands, each with its given name
// and tool tip.
QToolBar* NewReportToolBar(QWidget* parent);
QAction* AddReportCommand(QToolBar* toolbar, const char* name, const QString& text, const QString& tip);
