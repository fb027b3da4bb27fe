#pragma once

#include <QString>

class DataGrid;
class Sql;

// Printing of the master lists: the grid printer (goods, employees, code lists) and the client
// list's report template with its designer.
void PrintMasterGrid(DataGrid* grid, const QString& title);
// The template "\Qr\frCltMan.frf" over every row of the list's statement (data set "QryTable").
void PrintClientList(const Sql& listStatement);
void DesignClientList(const Sql& listStatement);

inline const QString ClientListTemplate = QStringLiteral("\\Qr\\frCltMan.frf");
