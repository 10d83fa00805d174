#include "books/receivables.h"

#include "books/cents.h"
#include "books/invoice_date.h"
#include "storage/store_error.h"

#include <future>
#include <limits>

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

namespace {

// Where an invoice stands with its record in the book, or none.
InvoiceStanding StandingWith(const ArchiveEntry &entry, const PaymentRecord *record, int defaultTerms,
                             const QDate &asOf, const QDate &day)
{
    InvoiceStanding standing;
    standing.number = entry.number;
    standing.date = entry.date;
    standing.customer = entry.customer;
    standing.day = day;
    const int terms = record ? record->terms : defaultTerms;
    if (record)
        standing.paid = record->paidCents();
    standing.hasTotal = ReadCents(entry.total, standing.total);
    standing.balance = standing.total - standing.paid;
    if (standing.day.isValid())
        standing.due = standing.day.addDays(terms);
    if (record && record->isVoid) {
        standing.status = PaymentStatus::Void;
    } else if (standing.hasTotal && standing.balance <= 0) {
        standing.status = PaymentStatus::Paid;
    } else if (standing.due.isValid() && asOf > standing.due) {
        standing.status = PaymentStatus::Overdue;
        standing.daysOverdue = static_cast<int>(standing.due.daysTo(asOf));
    } else if (standing.paid != 0) {
        standing.status = PaymentStatus::PartPaid;
    }
    return standing;
}

// Finds the records of invoices taken in archive order. The archive keeps its invoices by
// number unless it was edited by hand, and the book keeps its records by number: a cursor that
// moves on through the records finds each in a step or two, where a search from the top of the
// map misses the cache at every level. A number lower than the one before, or far ahead, is
// searched for.
class RecordCursor
{
public:
    explicit RecordCursor(const PaymentBook &book) : m_records(book.records), m_at(m_records.begin()) { }

    // The invoice's record, or nullptr.
    const PaymentRecord *find(int number)
    {
        if (number < m_last) {
            m_at = m_records.lower_bound(number);
        } else {
            // Here m_at is the first record not below the number before, so the one wanted is
            // not behind it.
            for (int steps = 0; m_at != m_records.end() && m_at->first < number; ++m_at) {
                if (++steps > MaxSteps) {
                    m_at = m_records.lower_bound(number);
                    break;
                }
            }
        }
        m_last = number;
        return m_at != m_records.end() && m_at->first == number ? &m_at->second : nullptr;
    }

private:
    static constexpr int MaxSteps = 16;
    const std::map<int, PaymentRecord> &m_records;
    std::map<int, PaymentRecord>::const_iterator m_at;
    int m_last = std::numeric_limits<int>::min();
};

} // namespace

InvoiceStanding StandingOf(const ArchiveEntry &entry, const PaymentBook &book, const QDate &asOf, const QLocale &locale)
{
    return StandingOf(entry, book, asOf, ReadInvoiceDate(entry.date, locale));
}

InvoiceStanding StandingOf(const ArchiveEntry &entry, const PaymentBook &book, const QDate &asOf, const QDate &day)
{
    const auto found = book.records.find(entry.number);
    return StandingWith(entry, found != book.records.end() ? &found->second : nullptr, book.defaultTerms, asOf, day);
}

std::vector<InvoiceStanding> Standings(const std::vector<ArchiveEntry> &entries, const PaymentBook &book,
                                       const QDate &asOf, const QLocale &locale)
{
    std::vector<InvoiceStanding> standings;
    standings.reserve(entries.size());
    InvoiceDateReader dates(locale);
    RecordCursor records(book);
    for (const ArchiveEntry &entry : entries)
        standings.push_back(
            StandingWith(entry, records.find(entry.number), book.defaultTerms, asOf, dates.read(entry.date)));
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
    if (!standing.due.isValid())
        return NoReadableDateBucket;
    const int days = standing.daysOverdue;
    if (days <= 0)
        return CurrentBucket;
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
    buckets[static_cast<std::size_t>(BucketOf(standing))] += standing.balance;
    total += standing.balance;
}

Receivables AgeReceivables(const std::vector<ArchiveEntry> &entries, const PaymentBook &book, const QDate &asOf,
                           const QLocale &locale)
{
    Receivables result;
    result.asOf = asOf;
    // Most invoices of a busy archive are open on a recent day; growing the list as they come
    // would copy it over and over into fresh memory. Room that stays unused is never touched.
    result.open.reserve(entries.size());
    InvoiceDateReader dates(locale);
    RecordCursor records(book);
    for (const ArchiveEntry &entry : entries) {
        InvoiceStanding standing
            = StandingWith(entry, records.find(entry.number), book.defaultTerms, asOf, dates.read(entry.date));
        if (standing.status == PaymentStatus::Void)
            continue;
        if (!standing.hasTotal) {
            result.noTotal.push_back(std::move(standing));
            continue;
        }
        if (!standing.isOpen())
            continue;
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
    return AgeReceivables(entries, book.get(), asOf, locale);
}

} // namespace tally
