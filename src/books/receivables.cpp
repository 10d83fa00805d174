#include "books/receivables.h"

#include "books/cents.h"
#include "books/invoice_date.h"
#include "invoice/invoice_design.h"
#include "storage/store_error.h"

#include <algorithm>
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

// What aging reads of an invoice's record.
struct RecordTerms
{
    int number = 0;
    int terms = DefaultPaymentTerms; // days
    bool isVoid = false;
    qint64 paid = 0; // cents
};

RecordTerms TermsOf(int number, const PaymentRecord &record)
{
    return RecordTerms {number, record.terms, record.isVoid, record.paidCents()};
}

// Where an invoice stands with its record, or none (the default terms, nothing paid). The
// standing keeps the date and customer texts it is given; a caller done with its entry moves
// them in.
InvoiceStanding StandingWith(const ArchiveEntry &entry, QString date, QString customer, const RecordTerms *record,
                             int defaultTerms, const QDate &asOf, const QDate &day)
{
    InvoiceStanding standing;
    standing.number = entry.number;
    standing.date = std::move(date);
    standing.customer = std::move(customer);
    standing.day = day;
    const int terms = record ? record->terms : defaultTerms;
    if (record)
        standing.paid = record->paid;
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

// The book as aging reads it, worked out once: each record's terms, whether it is void and
// what was paid, in number order, side by side in one array. The book's records lie scattered
// in memory with the texts of their payments, and reading them for each invoice in turn
// misses the cache several times a record.
class BookTerms
{
public:
    explicit BookTerms(const PaymentBook &book) : m_defaultTerms(book.defaultTerms)
    {
        m_records.reserve(book.records.size());
        for (const auto &[number, record] : book.records)
            m_records.push_back(TermsOf(number, record));
    }

    int defaultTerms() const { return m_defaultTerms; }

    // Finds the records of invoices taken in archive order. The archive keeps its invoices by
    // number unless it was edited by hand, as the book keeps its records: moving on from the
    // record found last finds each in a step or two. A number far ahead, or lower than the one
    // before, is searched for.
    class Finder
    {
    public:
        explicit Finder(const BookTerms &book) : m_records(book.m_records), m_at(m_records.begin()) { }

        // The invoice's record, or nullptr.
        const RecordTerms *find(int number)
        {
            const auto end = m_records.end();
            const auto below = [](const RecordTerms &record, int n) { return record.number < n; };
            // m_at is the first record not below the number before.
            if (number < m_last) {
                m_at = std::lower_bound(m_records.begin(), m_at, number, below);
            } else {
                for (int steps = 0; m_at != end && m_at->number < number; ++m_at) {
                    if (++steps > MaxSteps) {
                        m_at = std::lower_bound(m_at, end, number, below);
                        break;
                    }
                }
            }
            m_last = number;
            return m_at != end && m_at->number == number ? &*m_at : nullptr;
        }

    private:
        static constexpr int MaxSteps = 16;
        const std::vector<RecordTerms> &m_records;
        std::vector<RecordTerms>::const_iterator m_at;
        int m_last = std::numeric_limits<int>::min();
    };

private:
    int m_defaultTerms;
    std::vector<RecordTerms> m_records;
};

// Ages the invoices one at a time, in archive order.
class Ager
{
public:
    Ager(const BookTerms &book, const QDate &asOf, const QLocale &locale, std::size_t invoices)
        : m_book(book), m_dates(locale), m_records(book)
    {
        m_result.asOf = asOf;
        // Most invoices of a busy archive are open on a recent day; growing the list as they
        // come would copy it over and over into fresh memory. Room that stays unused is never
        // touched.
        m_result.open.reserve(invoices);
    }

    void add(const ArchiveEntry &entry)
    {
        file(StandingWith(entry, entry.date, entry.customer, m_records.find(entry.number), m_book.defaultTerms(),
                          m_result.asOf, m_dates.read(entry.date)));
    }
    // The entry's texts are moved into its standing: copying them would count up the shared
    // texts' references, which the thread reading the list counts up too, so that both threads
    // would write the same few words for every invoice.
    // The total stays in the entry, to be freed by the thread that made it: freeing 100,000
    // texts of another thread's heap costs that heap's lock for each.
    void add(ArchiveEntry &&entry)
    {
        const QDate day = m_dates.read(entry.date);
        file(StandingWith(entry, std::move(entry.date), std::move(entry.customer), m_records.find(entry.number),
                          m_book.defaultTerms(), m_result.asOf, day));
    }

    Receivables take() { return std::move(m_result); }

private:
    void file(InvoiceStanding standing)
    {
        if (standing.status == PaymentStatus::Void)
            return;
        if (!standing.hasTotal) {
            m_result.noTotal.push_back(std::move(standing));
            return;
        }
        if (!standing.isOpen())
            return;
        m_result.overall.add(standing);
        m_result.byCustomer[standing.customer].add(standing);
        if (standing.day.isValid())
            m_result.open.push_back(std::move(standing));
        else
            m_result.noReadableDate.push_back(std::move(standing));
    }

    const BookTerms &m_book;
    InvoiceDateReader m_dates;
    BookTerms::Finder m_records;
    Receivables m_result;
};

} // namespace

InvoiceStanding StandingOf(const ArchiveEntry &entry, const PaymentBook &book, const QDate &asOf, const QLocale &locale)
{
    return StandingOf(entry, book, asOf, ReadInvoiceDate(entry.date, locale));
}

InvoiceStanding StandingOf(const ArchiveEntry &entry, const PaymentBook &book, const QDate &asOf, const QDate &day)
{
    const auto found = book.records.find(entry.number);
    if (found == book.records.end())
        return StandingWith(entry, entry.date, entry.customer, nullptr, book.defaultTerms, asOf, day);
    const RecordTerms record = TermsOf(found->first, found->second);
    return StandingWith(entry, entry.date, entry.customer, &record, book.defaultTerms, asOf, day);
}

std::vector<InvoiceStanding> Standings(const std::vector<ArchiveEntry> &entries, const PaymentBook &book,
                                       const QDate &asOf, const QLocale &locale)
{
    std::vector<InvoiceStanding> standings;
    standings.reserve(entries.size());
    InvoiceDateReader dates(locale);
    const BookTerms terms(book);
    BookTerms::Finder records(terms);
    for (const ArchiveEntry &entry : entries)
        standings.push_back(StandingWith(entry, entry.date, entry.customer, records.find(entry.number),
                                         book.defaultTerms, asOf, dates.read(entry.date)));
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
    const BookTerms terms(book);
    Ager ager(terms, asOf, locale, entries.size());
    for (const ArchiveEntry &entry : entries)
        ager.add(entry);
    return ager.take();
}

Receivables LoadReceivables(const QString &archiveFile, const QString &paymentsFile, const QDate &asOf,
                            const QLocale &locale)
{
    // Payments.json is read on a thread of its own, long before the list is; that thread then
    // ages each invoice as the list shows it, so that the aging goes on beside the reading
    // rather than after it. The book itself is let go of here, on this thread: freed on its own
    // thread, all of it at once, it became one free block at the top of that thread's heap,
    // which glibc keeps resident, malloc_trim or not; every later opening then peaked some 27 MB
    // higher.
    struct Aged
    {
        PaymentBook book;
        Receivables receivables;
    };
    GrowingList list;
    std::future<Aged> aged = std::async(std::launch::async, [&] {
        Aged result {LoadPaymentBook(paymentsFile), Receivables()};
        const BookTerms terms(result.book);
        Ager ager(terms, asOf, locale, HighestInvoiceNumber);
        for (std::size_t seen = 0;;) {
            const std::size_t ready = list.waitBeyond(seen);
            if (ready == seen)
                break;
            for (; seen < ready; ++seen)
                ager.add(std::move(list.taken(seen)));
        }
        result.receivables = ager.take();
        return result;
    });
    // A failure of the list ends it, which lets the aging stop, and leaves through the future's
    // end, which waits for it.
    OnFile(archiveFile, [&] { ListArchive(archiveFile, list); });
    return aged.get().receivables;
}

} // namespace tally
