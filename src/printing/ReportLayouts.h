#pragma once

#include "ReportTemplate.h"

#include <QColor>
#include <QList>
#include <QPair>
#include <memory>

// Templates built in code: a titled table of columns. The grid printer and the layout a report
// falls back to when its template file is missing are both made here.

struct TableColumnSpec
{
    QString field;
    QString caption;
    double width = 25; // mm
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    Qt::Alignment captionAlignment = Qt::AlignCenter;
    QString format;
    bool sum = false; // a sum under the column in the closing row
};

struct TableStyle
{
    QString titleFont = QStringLiteral("宋体");
    double titleSize = 16;
    bool titleBold = true;
    Qt::Alignment titleAlignment = Qt::AlignCenter;
    QString textFont = QStringLiteral("宋体"); // named texts under the title, page header and footer
    double textSize = 9;
    QString pageHeaderFont = QStringLiteral("宋体");
    double pageHeaderSize = 9;
    QString pageFooterFont = QStringLiteral("宋体");
    double pageFooterSize = 9;
    QString headerFont = QStringLiteral("宋体");
    double headerSize = 9;
    bool headerBold = true;
    QColor headerFill = QColor(0xE8, 0xE8, 0xE8);
    QColor headerColor = Qt::black;
    QString cellFont = QStringLiteral("宋体");
    double cellSize = 9;
    double titleHeight = 10; // mm
    double headerHeight = 7;
    double rowHeight = 6;
};

struct TableReportSpec
{
    QString title;
    QString titleName = QStringLiteral("MemCaption"); // object name of the title
    QString pageHeader;                                // text at the top of every page
    QString pageFooter;                                // text at the foot of every page
    bool pageNumbers = true;  // "第 n 页 共 m 页" in the page footer
    QList<QPair<QString, QString>> namedTexts; // (object name, text) printed under the title
    QString dataSetName = QStringLiteral("QryTable");
    QList<TableColumnSpec> columns;
    ReportPageSetup page;
    TableStyle style;
    // Columns wider in total than the page turn it to landscape; still wider, they shrink to fit.
    bool fitToPage = true;
    // Columns narrower in total than the page widen to fill it.
    bool stretch = false;
};

std::shared_ptr<ReportTemplate> BuildTableReport(const TableReportSpec& spec);

// Whether a field holds money or a quantity by the program's naming of columns, and so deserves a
// sum under a default table ("F_TotalPrice", "F_Sale", "F_Amount", "F_enterPrice" …; not the unit
// price "F_Price").
bool IsSummableField(const QString& field);
