#pragma once

#include <QString>

class DataGrid;
class Sql;
class WindowContext;

// Printing of the master lists: the grid printer (goods, employees, code lists) and the client
// list's report template with its designer.
// The grid's context (its window's) gives the number formats and the messages.
void PrintMasterGrid(DataGrid* grid, const QString& title);
// The template "\Qr\frCltMan.frf" over every row of the list's statement (data set "QryTable").
void PrintClientList(const WindowContext& context, const Sql& listStatement);
void DesignClientList(const WindowContext& context, const Sql& listStatement);

inline const QString ClientListTemplate = QStringLiteral("\\Qr\\frCltMan.frf");
