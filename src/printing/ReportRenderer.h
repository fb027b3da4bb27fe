#pragma once

#include "ReportTemplate.h"

#include <QList>
#include <QRectF>
#include <QStringList>
#include <memory>

class ReportDataSet;

// One object placed on a page: its style (from the template the report keeps), its place in mm
// from the page's top left corner, and its text with every expression evaluated.
struct RenderedItem
{
    const ReportObject* object = nullptr;
    QRectF rect;
    QString text;
    BandType band = BandType::MasterData;
};

struct RenderedPage
{
    QList<RenderedItem> items;
};

// A report laid out onto pages, ready to paint.
struct RenderedReport
{
    std::shared_ptr<const ReportTemplate> layout;
    QList<RenderedPage> pages;
    QStringList warnings; // fields no data set has and the like, each once

    int pageCount() const { return int(pages.size()); }
    QSizeF pageSize() const { return layout ? layout->page.pageSize() : QSizeF(210, 297); }
    // The texts of a page in printing order (tests, text export).
    QStringList texts(int page) const;
    // The items of a named object on a page.
    QList<RenderedItem> itemsNamed(int page, const QString& name) const;
};

// Lays a template out onto pages over one or two data sets (slot 1 and 2; either may be null).
//
// Pagination: the report title opens the first page, the page header every page, the page footer
// closes every page at its bottom. A band that does not fit above the page footer moves to the next
// page, whose page header and repeating headers (master header, group headers, detail header with
// repeat="true") print first. A band taller than an empty page prints anyway (cut at the page's end)
// rather than looping.
//
// Where expressions look: outside the data bands a data set shows its current row; inside them the
// row being printed; footers and the summary the last row printed. Aggregates run over: in a group
// header or footer, the group's rows; in a master data band, the detail rows of that master row
// (over data set 2) or all rows; in a detail footer, the master row's detail rows; elsewhere every
// row of the data set.
RenderedReport RenderReport(std::shared_ptr<const ReportTemplate> layout, const ReportDataSet* data1,
                            const ReportDataSet* data2);
