#include "GridReport.h"

#include "GridModel.h"
#include "Report.h"
#include "ReportLayouts.h"

#include <QAbstractItemModel>

namespace {

constexpr double MmPerPixel = 25.4 / 96.0; // the grid's widths are pixels of a 96 dpi screen
constexpr double PointsPerPixel = 72.0 / 96.0;

} // namespace

void SetupGridReport(Report& report, const GridColumns& columns, QAbstractItemModel* model, const QString& title,
                     const QString& pageHeader, const QString& pageFooter)
{
    GridColumns visible;
    for (const GridColumn& c : columns)
        if (c.visible)
            visible << c;
    // Every row is printed: the grid's own model reads the rest of its result in one statement,
    // any other model block by block.
    if (auto* grid = qobject_cast<GridModel*>(model))
        grid->fetchAll();
    else if (model)
        while (model->canFetchMore(QModelIndex()))
            model->fetchMore(QModelIndex());

    TableReportDef def;
    def.title = title;
    def.pageHeader = pageHeader;
    def.pageFooter = pageFooter;
    def.pageNumbers = true;
    def.dataSetName = QStringLiteral("QryTable");
    // Margins of 10 mm rather than none: printers cannot print up to the edge of the paper, and the
    // outer frames and the first letters of each line would be cut off.
    def.page.marginLeft = def.page.marginRight = 10;
    def.page.marginTop = def.page.marginBottom = 10;
    TableStyle& st = def.style;
    st.titleFont = QStringLiteral("宋体");
    st.titleSize = 12 * PointsPerPixel;
    st.titleBold = true;
    st.titleAlignment = Qt::AlignHCenter;
    st.titleHeight = 8;
    st.pageHeaderFont = QStringLiteral("Arial");
    st.pageHeaderSize = 13 * PointsPerPixel;
    st.pageFooterFont = QStringLiteral("宋体");
    st.pageFooterSize = 12 * PointsPerPixel;
    st.headerFont = QStringLiteral("Arial");
    st.headerSize = 12 * PointsPerPixel;
    st.headerBold = true;
    st.headerFill = QColor(0x00, 0x00, 0x80); // navy
    st.headerColor = Qt::white;
    st.cellFont = QStringLiteral("宋体");
    st.cellSize = 12 * PointsPerPixel;
    st.headerHeight = 6;
    st.rowHeight = 5;
    for (const GridColumn& c : visible) {
        TableColumnDef col;
        col.field = c.fieldName;
        col.caption = c.caption;
        col.width = (c.width + 2) * MmPerPixel;
        col.alignment = (c.alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
        col.captionAlignment = (c.titleAlignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
        col.format = c.displayFormat;
        def.columns << col;
    }
    auto layout = BuildTableReport(def);
    report.setTemplate(layout);
    report.bind(1, std::make_shared<ModelDataSet>(model, visible), def.dataSetName);
}
