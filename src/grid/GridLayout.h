#pragma once

#include "GridColumn.h"

class Database;

#include <QString>
#include <optional>

// Stored grid layouts: the rows of cfg_Grid under one key per grid, shared by every workstation.
// A grid applies its stored layout when its window is shown; "保存当前设置" writes it back.
//
// Both functions work on the given connection and hand a database failure back as the text the
// operator reads (DataDmText::OperFailed), for the caller to show.

// The layout stored under key, in F_Order order. Rows with an empty field name are skipped.
// nullopt when the key has no usable row or the rows could not be read: the grid then keeps the
// columns it has. Each column comes back with its title centred; alignment codes 0/1/2 give
// left/centre/right (any other code keeps the default), footer types 1/2 give text/sum.
std::optional<GridColumns> LoadGridLayout(Database& db, const QString& key, QString* error);

// Replaces the layout stored under key by the given columns, in their order (F_Order from 0).
// The delete and every insert run in one transaction: on any failure nothing changes and the
// previously stored layout stays. True when stored; else *error says why.
bool SaveGridLayout(Database& db, const QString& key, const GridColumns& columns, QString* error);

// The alignment codes of cfg_Grid.F_AlignMent: 0 left, 1 centre, 2 right.
int GridAlignmentCode(Qt::Alignment alignment);
// The alignment for a stored code; an unknown code gives `fallback`.
Qt::Alignment GridAlignmentFromCode(int code, Qt::Alignment fallback);
