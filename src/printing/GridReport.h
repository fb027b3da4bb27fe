#pragma once

#include "GridColumn.h"

#include <QString>

class QAbstractItemModel;
class Report;

// Turns a grid into a report: one column per visible grid column, in order, as wide as on screen
// plus 2 pixels, with the grid's captions, alignments and display formats. A4; the title in 宋体
// 12 px bold, the page header in Arial 13 px on the left, the page footer (and the page numbers) in
// 宋体 12 px on the right; the column titles white bold Arial 12 px on navy, framed; the cells 宋体
// 12 px, framed. A table wider than the page turns it to landscape and shrinks to fit.
//
// The model's columns are found as ModelDataSet describes (header data Qt::UserRole = field name);
// a model that fetches lazily is fetched to its end first, since the report prints every row.
void SetupGridReport(Report& report, const GridColumns& columns, QAbstractItemModel* model, const QString& title,
                     const QString& pageHeader, const QString& pageFooter);
