/*
 * Works out calendar periods from a day, with both ends included, and reads strict ISO dates.
 */
#include "books/report_period.h"

#include <QRegularExpression>

namespace tally {

ReportPeriod MonthOf(const QDate &day)
{
    const QDate first(day.year(), day.month(), 1);
    return {first, first.addMonths(1).addDays(-1)};
}

ReportPeriod QuarterOf(const QDate &day)
{
    // Whole-number division finds the quarter's first month: for August, (8 - 1) / 3 * 3 + 1 is 7.
    const QDate first(day.year(), (day.month() - 1) / 3 * 3 + 1, 1);
    return {first, first.addMonths(3).addDays(-1)};
}

ReportPeriod YearOf(const QDate &day)
{
    return {QDate(day.year(), 1, 1), QDate(day.year(), 12, 31)};
}

ReportPeriod LastFullQuarter(const QDate &today)
{
    return QuarterOf(QuarterOf(today).from.addDays(-1));
}

QDate ReadIsoDate(const QString &text)
{
    static const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    // Checks only the shape; a day such as 2026-02-30 passes here and comes out invalid below.
    if (!iso.match(text).hasMatch())
        return QDate();
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

} // namespace tally
