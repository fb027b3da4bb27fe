#pragma once

#include <QString>

class DataGrid;

// Printing of the master lists: the grid printer (goods, employees, code lists) and the client
// list's template with its designer.
void PrintMasterGrid(DataGrid* grid, const QString& title);
void PrintClientList(DataGrid* grid);
void DesignClientList(DataGrid* grid);
