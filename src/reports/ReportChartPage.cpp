#include "ReportChartPage.h"

#include "Money.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDate>
#include <QSet>
#include <QValueAxis>
#include <QVBoxLayout>

namespace {

QString categoryText(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    return v.toString();
}

double number(const QVariant& v)
{
    return v.typeId() == qMetaTypeId<Money>() ? v.value<Money>().toDouble() : v.toDouble();
}

} // namespace

ReportChartPage::ReportChartPage(const ChartDef& def, QWidget* parent) : QWidget(parent), m_def(def)
{
    setObjectName(QStringLiteral("Chart1"));
    m_chart = new QChart;
    m_chart->setTitle(def.title);
    m_chart->legend()->setVisible(true);
    m_chart->legend()->setAlignment(Qt::AlignRight);
    m_view = new QChartView(m_chart, this);
    m_view->setRenderHint(QPainter::Antialiasing);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(m_view);
    clear();
}

void ReportChartPage::setRows(int rows, const RowValue& value)
{
    m_categories.clear();
    m_heights.clear();
    for (int r = 0; r < rows; ++r)
        m_categories << categoryText(value(r, m_def.categoryField));
    for (const ChartSeries& s : m_def.series) {
        QList<qreal> heights;
        heights.reserve(rows);
        for (int r = 0; r < rows; ++r)
            heights << number(value(r, s.field));
        m_heights << heights;
    }
    m_pending = true;
    if (isVisible())
        build();
}

void ReportChartPage::showEvent(QShowEvent* event)
{
    build();
    QWidget::showEvent(event);
}

QChart* ReportChartPage::chart() const
{
    build();
    return m_chart;
}

QStringList ReportChartPage::categories() const
{
    build();
    return m_categories;
}

void ReportChartPage::build() const
{
    if (!m_pending)
        return;
    m_pending = false;
    m_chart->removeAllSeries();
    for (QAbstractAxis* a : m_chart->axes())
        m_chart->removeAxis(a);
    const qsizetype rows = m_categories.size();
    // The category axis keeps each text once; two rows of one label (two goods of one name) would
    // lose a category and shift the bars after it. A repeat gets invisible marks of its own.
    QStringList axisTexts;
    QSet<QString> taken; // a period's goods run to thousands: no search of the list for each
    for (const QString& c : std::as_const(m_categories)) {
        QString t = c;
        while (taken.contains(t))
            t += QChar(0x200B);
        taken.insert(t);
        axisTexts << t;
    }

    auto* series = new QBarSeries;
    for (int i = 0; i < m_def.series.size(); ++i) {
        const ChartSeries& s = m_def.series.at(i);
        auto* set = new QBarSet(s.title);
        const QColor color = QColor::fromRgb(s.rgb);
        set->setColor(color);
        set->setBorderColor(color.darker(130));
        set->setLabelColor(Qt::black);
        set->append(m_heights.value(i)); // at once: each single append tells the chart anew
        series->append(set);
    }
    series->setLabelsVisible(m_def.valueLabels);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    m_chart->addSeries(series);

    auto* categories = new QBarCategoryAxis;
    categories->append(axisTexts);
    categories->setTitleText(m_def.categoryAxisTitle);
    // Many categories (a period's goods) stand upright: a label then needs only its line's height
    // across (a slanted one is cut short well before the bars are crowded).
    categories->setLabelsAngle(rows > 12 ? -90 : 0);
    m_chart->addAxis(categories, Qt::AlignBottom);
    series->attachAxis(categories);
    auto* values = new QValueAxis;
    values->setTitleText(m_def.valueAxisTitle);
    values->setLabelFormat(QStringLiteral("%.0f"));
    m_chart->addAxis(values, Qt::AlignLeft);
    series->attachAxis(values);
    if (rows > 0)
        values->applyNiceNumbers();
    if (!m_def.topAxisTitle.isEmpty()) {
        // A title above the bars: an axis of the same categories whose own labels are not seen (kept
        // in the layout, though: a top axis without labels elides its title to nothing).
        auto* top = new QBarCategoryAxis;
        top->append(axisTexts);
        top->setLabelsColor(Qt::transparent);
        top->setGridLineVisible(false);
        top->setTitleText(m_def.topAxisTitle);
        m_chart->addAxis(top, Qt::AlignTop);
        series->attachAxis(top);
    }
}

QList<double> ReportChartPage::values(const QString& seriesTitle) const
{
    build();
    QList<double> out;
    for (QAbstractSeries* s : m_chart->series())
        if (auto* bars = qobject_cast<QBarSeries*>(s))
            for (QBarSet* set : bars->barSets())
                if (set->label() == seriesTitle)
                    for (int i = 0; i < set->count(); ++i)
                        out << set->at(i);
    return out;
}
