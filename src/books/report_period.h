#pragma once

#include <QDate>
#include <QString>

namespace tally {

// The days a report or an export covers, both ends included.
struct ReportPeriod
{
    QDate from;
    QDate to;

    bool isValid() const { return from.isValid() && to.isValid() && from <= to; }
    bool contains(const QDate &day) const { return day.isValid() && day >= from && day <= to; }
};

// The month, the quarter and the year that hold day.
ReportPeriod MonthOf(const QDate &day);
ReportPeriod QuarterOf(const QDate &day);
ReportPeriod YearOf(const QDate &day);
// The last quarter that ended before today: a return is made for a quarter that is over.
ReportPeriod LastFullQuarter(const QDate &today);

// A date typed on the command line or read from a file: exactly yyyy-MM-dd, else invalid.
QDate ReadIsoDate(const QString &text);

} // namespace tally
