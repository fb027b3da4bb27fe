#pragma once

#include "ReportCatalogue.h"

#include <QWidget>
#include <functional>

class QChart;
class QChartView;
class QScrollArea;

// The chart page of a report window: a bar chart of the open result as the report's ChartDef
// describes it (title, one bar series per value field in its colour, one category per row labelled
// by the category field, axis titles). Filled again after each query; no rows, no bars. The rows'
// values are taken at once; the chart's objects, whose making and laying out take a few hundred
// milliseconds for a few thousand bars on the window's thread, are made only when the page is
// first shown after the rows changed (or the chart is asked for), so a query never waits for them.
//
// Legible with any number of rows: the title once (a top axis of the same words carries it); the
// category labels upright when they are many, cut short where long, the whole name and the values
// in the tool tip of a bar; the chart wider than the page, scrolled sideways, rather than bars
// thinner than a label's line; the value labels only where the bars leave them room.
class ReportChartPage : public QWidget
{
    Q_OBJECT
public:
    ReportChartPage(const ChartDef& def, QWidget* parent = nullptr);

    // The rows to draw: `rows` of them, their values by field as the report's kinds make them.
    using RowValue = std::function<QVariant(int row, const QString& field)>;
    void setRows(int rows, const RowValue& value);
    void clear() { setRows(0, {}); }

    // The chart as it shows the rows (made now if they changed since).
    QChart* chart() const;
    QChartView* view() const { return m_view; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // The bars' categories in order (what the bottom axis shows), and one series' values, as the
    // chart shows them.
    QStringList categories() const;
    QList<double> values(const QString& seriesTitle) const;
    // The tool tip of the bars of one row: the category's whole text and each series' value.
    QString barToolTip(int row) const;
    // The narrowest a row's place on the bottom axis may be, in pixels: each of its bars at least as
    // wide as a label's line.
    int minimumCategoryWidth() const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build() const;
    // The view at least as wide as the rows need, and the value labels as the bars' width allows.
    void fitToRows() const;

    const ChartDef& m_def;
    QScrollArea* m_scroll;
    QChartView* m_view;
    QChart* m_chart;
    QStringList m_categories;
    QList<QList<qreal>> m_heights; // per series, per row
    mutable bool m_pending = false; // the chart does not show the rows yet
};
