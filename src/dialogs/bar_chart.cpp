/*
 * Turns a list of cent amounts into a one-series bar chart and puts it in a view that the caller
 * owns. Each object is handed to the next, bars to the series, then series and axes to the chart,
 * so that a single chart owns them all. The chart it displaces is deleted when the function
 * returns.
 */
#include "dialogs/bar_chart.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QValueAxis>

#include <algorithm>
#include <memory>

namespace tally {

void ShowBarChart(QChartView &view, const QString &title, const QString &seriesName, const QStringList &categories,
                  const QList<qint64> &cents, const QString &categoryAxis, const QString &valueAxis)
{
    auto *amounts = new QBarSet(seriesName);
    double highest = 0;
    for (const qint64 amount : cents) {
        const double dollars = static_cast<double>(amount) / 100.0;
        *amounts << dollars;
        highest = std::max(highest, dollars);
    }
    auto *series = new QBarSeries;
    series->append(amounts);
    auto *chart = new QChart;
    chart->addSeries(series);
    chart->setTitle(title);
    chart->legend()->hide();
    chart->setMargins(QMargins(4, 4, 4, 4));
    auto *categoryTicks = new QBarCategoryAxis;
    categoryTicks->append(categories);
    categoryTicks->setTitleText(categoryAxis);
    chart->addAxis(categoryTicks, Qt::AlignBottom);
    // An axis can be attached once both the series and the axis belong to the chart, so addSeries
    // and addAxis come first.
    series->attachAxis(categoryTicks);
    auto *values = new QValueAxis;
    // Leaves a tenth of headroom: a highest bar of 200 gives 0 to 220, which applyNiceNumbers may
    // widen to round ticks. With no amounts, or none above 0, the range is 0 to 1 so that the axis
    // still has a length.
    values->setRange(0, highest > 0 ? highest * 1.1 : 1);
    values->applyNiceNumbers();
    values->setLabelFormat(QStringLiteral("$%.0f"));
    values->setTitleText(valueAxis);
    chart->addAxis(values, Qt::AlignLeft);
    series->attachAxis(values);
    // The view lets go of the chart it showed without deleting it.
    std::unique_ptr<QChart> former(view.chart());
    view.setChart(chart);
}

} // namespace tally
