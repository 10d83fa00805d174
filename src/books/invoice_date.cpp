/*
 * Turns the date text of an invoice into a day by trying one layout after another until one fits,
 * and gives an invalid date when none does. InvoiceDateReader keeps the answers by text for runs
 * over many invoices.
 */
#include "books/invoice_date.h"

namespace tally {

namespace {

QDate ReadShortFormat(const QString &text, const QLocale &locale)
{
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    const bool twoDigitYear = !format.contains(QLatin1String("yyyy"));
    QDate date = locale.toDate(text, format);
    // Qt reads a two-digit year as 19yy.
    if (date.isValid())
        return twoDigitYear && date.year() < 2000 ? QDate(date.year() + 100, date.month(), date.day()) : date;
    // The two-digit try comes first; only when it fails is a full year tried, so M/d/yy becomes
    // M/d/yyyy.
    if (twoDigitYear) {
        QString longYear = format;
        longYear.replace(QLatin1String("yy"), QLatin1String("yyyy"));
        date = locale.toDate(text, longYear);
    }
    return date;
}

} // namespace

QDate ReadInvoiceDate(const QString &text, const QLocale &locale)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QDate();
    const QString calendarFormat = QStringLiteral("MMMM d, yyyy");
    QDate date = locale.toDate(trimmed, calendarFormat);
    if (!date.isValid())
        date = QLocale(QLocale::English, QLocale::UnitedStates).toDate(trimmed, calendarFormat);
    if (!date.isValid() && trimmed.size() == 10)
        date = QDate::fromString(trimmed, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        date = ReadShortFormat(trimmed, locale);
    return date;
}

QDate InvoiceDateReader::read(const QString &text)
{
    const auto found = m_read.constFind(text);
    // Unreadable texts are kept too, as invalid dates, so a bad text is also tried only once.
    if (found != m_read.constEnd())
        return *found;
    const QDate date = ReadInvoiceDate(text, m_locale);
    m_read.insert(text, date);
    return date;
}

} // namespace tally
