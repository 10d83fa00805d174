#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class QChartView;

namespace tally {

// Shows amounts in cents as one series of bars, one per category, with labelled axes and dollar
// ticks, in place of what the view showed before. The figures stand in a table beside it too.
void ShowBarChart(QChartView &view, const QString &title, const QString &seriesName, const QStringList &categories,
                  const QList<qint64> &cents, const QString &categoryAxis, const QString &valueAxis);

} // namespace tally
