/*
 * Works out what archived invoices still owe on a given day and sums the open balances by age.
 * StandingOf joins an archive entry with its record in the PaymentBook; AgeReceivables runs it
 * over the whole list, sets aside invoices without a total, drops void and paid ones and adds the
 * rest to the totals. LoadReceivables fetches both inputs first. Amounts are whole cents
 * throughout.
 */
#include "books/receivables.h"

#include "books/cents.h"
#include "books/invoice_date.h"
#include "storage/store_error.h"

#include <future>

namespace tally {

QString StatusText(PaymentStatus status)
{
    switch (status) {
    case PaymentStatus::Unpaid:
        return QStringLiteral("Unpaid");
    case PaymentStatus::PartPaid:
        return QStringLiteral("Part-paid");
    case PaymentStatus::Overdue:
        return QStringLiteral("Overdue");
    case PaymentStatus::Paid:
        return QStringLiteral("Paid");
    case PaymentStatus::Void:
        return QStringLiteral("Void");
    }
    return QString();
}

InvoiceStanding StandingOf(const ArchiveEntry &entry, const PaymentBook &book, const QDate &asOf, const QLocale &locale)
{
    return StandingOf(entry, book, asOf, ReadInvoiceDate(entry.date, locale));
}

// With 30 days' terms, an invoice of 2026-12-16 is due on 2027-01-15. It is not yet overdue on
// that day; on 2027-01-16 it is, with daysOverdue 1.
InvoiceStanding StandingOf(const ArchiveEntry &entry, const PaymentBook &book, const QDate &asOf, const QDate &day)
{
    InvoiceStanding standing;
    standing.number = entry.number;
    standing.date = entry.date;
    standing.customer = entry.customer;
    standing.day = day;
    const auto found = book.records.find(entry.number);
    const int terms = found != book.records.end() ? found->second.terms : book.defaultTerms;
    if (found != book.records.end())
        standing.paid = found->second.paidCents();
    // Without a readable total the balance means nothing, so hasTotal must be checked before the
    // balance is used.
    standing.hasTotal = ReadCents(entry.total, standing.total);
    standing.balance = standing.total - standing.paid;
    if (standing.day.isValid())
        standing.due = standing.day.addDays(terms);
    if (found != book.records.end() && found->second.isVoid) {
        standing.status = PaymentStatus::Void;
    } else if (standing.hasTotal && standing.balance <= 0) {
        // A $0.00 total without payments lands here too, as does an overpaid invoice with its
        // negative balance.
        standing.status = PaymentStatus::Paid;
    } else if (standing.due.isValid() && asOf > standing.due) {
        standing.status = PaymentStatus::Overdue;
        standing.daysOverdue = static_cast<int>(standing.due.daysTo(asOf));
    } else if (standing.paid != 0) {
        standing.status = PaymentStatus::PartPaid;
    }
    return standing;
}

std::vector<InvoiceStanding> Standings(const std::vector<ArchiveEntry> &entries, const PaymentBook &book,
                                       const QDate &asOf, const QLocale &locale)
{
    std::vector<InvoiceStanding> standings;
    standings.reserve(entries.size());
    InvoiceDateReader dates(locale);
    for (const ArchiveEntry &entry : entries)
        standings.push_back(StandingOf(entry, book, asOf, dates.read(entry.date)));
    return standings;
}

QString BucketText(int bucket)
{
    switch (bucket) {
    case CurrentBucket:
        return QStringLiteral("Current");
    case Days1To30:
        return QStringLiteral("1–30 days");
    case Days31To60:
        return QStringLiteral("31–60 days");
    case Days61To90:
        return QStringLiteral("61–90 days");
    case Over90Days:
        return QStringLiteral("Over 90 days");
    case NoReadableDateBucket:
        return QStringLiteral("No readable date");
    }
    return QString();
}

AgingBucket BucketOf(const InvoiceStanding &standing)
{
    // Has to be asked first: daysOverdue is 0 without a due date, and the balance would pass as
    // Current.
    if (!standing.due.isValid())
        return NoReadableDateBucket;
    const int days = standing.daysOverdue;
    if (days <= 0)
        return CurrentBucket;
    // The upper ends are included: 30 days falls here, 31 in the next bucket.
    if (days <= 30)
        return Days1To30;
    if (days <= 60)
        return Days31To60;
    if (days <= 90)
        return Days61To90;
    return Over90Days;
}

void AgingTotals::add(const InvoiceStanding &standing)
{
    // Both sums grow by the same balance, so total stays equal to the sum of the buckets.
    buckets[static_cast<std::size_t>(BucketOf(standing))] += standing.balance;
    total += standing.balance;
}

Receivables AgeReceivables(const std::vector<ArchiveEntry> &entries, const PaymentBook &book, const QDate &asOf,
                           const QLocale &locale)
{
    Receivables result;
    result.asOf = asOf;
    InvoiceDateReader dates(locale);
    for (const ArchiveEntry &entry : entries) {
        InvoiceStanding standing = StandingOf(entry, book, asOf, dates.read(entry.date));
        // Void is tested before the total, so a void invoice is not listed in noTotal.
        if (standing.status == PaymentStatus::Void)
            continue;
        if (!standing.hasTotal) {
            result.noTotal.push_back(std::move(standing));
            continue;
        }
        if (!standing.isOpen())
            continue;
        // The totals are taken before the moves below, which may empty standing. An invoice
        // without a readable date is counted in them as well.
        result.overall.add(standing);
        result.byCustomer[standing.customer].add(standing);
        if (standing.day.isValid())
            result.open.push_back(std::move(standing));
        else
            result.noReadableDate.push_back(std::move(standing));
    }
    return result;
}

Receivables LoadReceivables(const QString &archiveFile, const QString &paymentsFile, const QDate &asOf,
                            const QLocale &locale)
{
    std::future<PaymentBook> book = std::async(std::launch::async, [&] { return LoadPaymentBook(paymentsFile); });
    // A failure of the list leaves through the future's end, which waits for the book.
    const std::vector<ArchiveEntry> entries = OnFile(archiveFile, [&] { return ListArchive(archiveFile); });
    // An error from reading the book is raised here. When both files fail, the caller sees the
    // archive's error.
    return AgeReceivables(entries, book.get(), asOf, locale);
}

} // namespace tally
