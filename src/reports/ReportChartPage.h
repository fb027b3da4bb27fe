#pragma once

#include "ReportCatalogue.h"

#include <QWidget>
#include <functional>

class QChart;
class QChartView;

// The chart page of a report window: a bar chart of the open result as the report's ChartDef
// describes it (title, one bar series per value field in its colour, one category per row labelled
// by the category field, axis titles). Filled again after each query; no rows, no bars.
class ReportChartPage : public QWidget
{
    Q_OBJECT
public:
    ReportChartPage(const ChartDef& def, QWidget* parent = nullptr);

    // The rows to draw: `rows` of them, their values by field as the report's kinds make them.
    using RowValue = std::function<QVariant(int row, const QString& field)>;
    void setRows(int rows, const RowValue& value);
    void clear() { setRows(0, {}); }

    QChart* chart() const { return m_chart; }
    // The bars' categories in order (what the bottom axis shows), and one series' values.
    QStringList categories() const { return m_categories; }
    QList<double> values(const QString& seriesTitle) const;

private:
    const ChartDef& m_def;
    QChartView* m_view;
    QChart* m_chart;
    QStringList m_categories;
};
