#include "ReportChartPage.h"

#include "Money.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QDate>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QToolTip>
#include <QValueAxis>
#include <QVBoxLayout>
#include <QtMath>

namespace {

// The share of a category's width its bars take together.
constexpr qreal kBarShare = 0.8;
// What lies beside the plot across the chart: the value axis with its title, the legend, the
// margins (pixels, a little more than they take).
constexpr int kBesidePlot = 200;
// The widest the chart is drawn: beyond it (thousands of goods) the bars narrow again.
constexpr int kWidest = 60000;

// A value as the bars' labels write it (QtCharts' own form: up to six significant digits).
QString labelText(qreal v)
{
    return QString::number(v, 'g', 6);
}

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
    // One title: where the top axis carries the same words, the chart does not repeat them.
    m_chart->setTitle(def.topAxisTitle == def.title ? QString() : def.title);
    m_chart->legend()->setVisible(true);
    m_chart->legend()->setAlignment(Qt::AlignRight);
    m_view = new QChartView(m_chart);
    m_view->setObjectName(QStringLiteral("ChartView"));
    m_view->setRenderHint(QPainter::Antialiasing);
    // Many rows make the chart wider than the page: it scrolls sideways, its height stays the page's.
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("ChartScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(m_view);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(m_scroll);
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

void ReportChartPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!m_pending)
        fitToRows();
}

int ReportChartPage::minimumCategoryWidth() const
{
    // The line of the tallest of the texts that stand on or under a bar: the chart's, a category
    // label's, a value label's.
    static const int line = [] {
        QChart chart;
        QBarCategoryAxis axis;
        QBarSet set{QString()};
        return qMax(QFontMetrics(chart.font()).height(),
                    qMax(QFontMetrics(axis.labelsFont()).height(), QFontMetrics(set.labelFont()).height()));
    }();
    return qCeil(line * qMax(1, int(m_def.series.size())) / kBarShare);
}

QString ReportChartPage::barToolTip(int row) const
{
    QStringList lines{m_categories.value(row)};
    for (int i = 0; i < m_def.series.size(); ++i)
        lines << m_def.series.at(i).title + QStringLiteral("：") + labelText(m_heights.value(i).value(row));
    return lines.join(QLatin1Char('\n'));
}

void ReportChartPage::fitToRows() const
{
    const qsizetype rows = m_categories.size();
    const int wanted = rows > 0 ? int(qMin<qint64>(kWidest, rows * minimumCategoryWidth() + kBesidePlot)) : 0;
    m_view->setMinimumWidth(wanted);
    QBarSeries* bars = nullptr;
    for (QAbstractSeries* s : m_chart->series())
        if ((bars = qobject_cast<QBarSeries*>(s)))
            break;
    if (!bars || !m_def.valueLabels || rows == 0 || bars->barSets().isEmpty()) {
        if (bars)
            bars->setLabelsVisible(false);
        return;
    }
    // A value label stands over its bar: level where the bar is as wide as the widest label, upright
    // where it is as wide as a line, not at all where it is narrower (labels would run together).
    const int width = qMax(wanted, m_scroll->viewport()->width());
    const qreal bar = qreal(width - kBesidePlot) / rows * kBarShare / bars->barSets().size();
    const QFontMetrics fm(bars->barSets().first()->labelFont());
    int widest = 0;
    for (const QList<qreal>& heights : m_heights)
        for (qreal v : heights)
            widest = qMax(widest, fm.horizontalAdvance(labelText(v)));
    if (bar >= widest + 2) {
        bars->setLabelsAngle(0);
        bars->setLabelsVisible(true);
    } else if (bar >= fm.height()) {
        bars->setLabelsAngle(-90);
        bars->setLabelsVisible(true);
    } else {
        bars->setLabelsVisible(false);
    }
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
    series->setBarWidth(kBarShare);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    m_chart->addSeries(series);
    // The whole category text (the axis may cut it short) and the values, over any bar of the row.
    for (QBarSet* set : series->barSets())
        QObject::connect(set, &QBarSet::hovered, m_view, [this](bool on, int row) {
            if (on)
                QToolTip::showText(QCursor::pos(), barToolTip(row), m_view);
            else
                QToolTip::hideText();
        });

    auto* categories = new QBarCategoryAxis;
    categories->append(axisTexts);
    categories->setTitleText(m_def.categoryAxisTitle);
    // Many categories (a period's goods) stand upright: a label then needs only its line's height
    // across (a slanted one is cut short well before the bars are crowded).
    categories->setLabelsAngle(rows > 12 ? -90 : 0);
    categories->setTruncateLabels(true); // a long name ends in "…"; its tool tip has it whole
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
    fitToRows();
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
