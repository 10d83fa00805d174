#pragma once

#include "books/payment_book.h"
#include "storage/archive_list.h"

#include <QDate>
#include <QLocale>
#include <QString>

#include <array>
#include <map>
#include <vector>

namespace tally {

enum class PaymentStatus { Unpaid, PartPaid, Overdue, Paid, Void };

// "Unpaid", "Part-paid", "Overdue", "Paid", "Void".
QString StatusText(PaymentStatus status);

// Where one archived invoice stands on a given day.
struct InvoiceStanding
{
    int number = 0;
    QString date; // as typed
    QDate day; // invalid: no readable date
    QString customer;
    bool hasTotal = false; // false: the total does not read as an amount
    qint64 total = 0; // cents
    qint64 paid = 0;
    qint64 balance = 0;
    QDate due; // invalid when the date is not readable
    int daysOverdue = 0; // after the due date, 0 when not overdue
    PaymentStatus status = PaymentStatus::Unpaid;

    // Counted among the receivables: not void, with a total, and a balance left.
    bool isOpen() const { return status != PaymentStatus::Void && status != PaymentStatus::Paid && hasTotal; }
};

// Void first; then Paid (balance $0.00 or less); Overdue (asOf after the due date, with a
// balance, whether part-paid or not); Part-paid; Unpaid. An invoice without a readable date
// has no due date and is never Overdue.
InvoiceStanding StandingOf(const ArchiveEntry &entry, const PaymentBook &book, const QDate &asOf,
                           const QLocale &locale = QLocale());
// The same with the invoice's day already read (invalid: no readable date).
InvoiceStanding StandingOf(const ArchiveEntry &entry, const PaymentBook &book, const QDate &asOf, const QDate &day);

std::vector<InvoiceStanding> Standings(const std::vector<ArchiveEntry> &entries, const PaymentBook &book,
                                       const QDate &asOf, const QLocale &locale = QLocale());

// The aging buckets of open balances by days past due, and the balances whose due date is
// unknown, which are never left out of a total.
enum AgingBucket { CurrentBucket, Days1To30, Days31To60, Days61To90, Over90Days, NoReadableDateBucket, BucketCount };

// "Current", "1–30 days", "31–60 days", "61–90 days", "Over 90 days", "No readable date".
QString BucketText(int bucket);
AgingBucket BucketOf(const InvoiceStanding &standing);

struct AgingTotals
{
    std::array<qint64, BucketCount> buckets {};
    qint64 total = 0;

    void add(const InvoiceStanding &standing);
};

struct Receivables
{
    QDate asOf;
    std::vector<InvoiceStanding> open; // with a readable date, in archive order
    std::vector<InvoiceStanding> noReadableDate; // open, but the date box needs mending
    std::vector<InvoiceStanding> noTotal; // not void, but the total does not read as an amount
    AgingTotals overall;
    std::map<QString, AgingTotals> byCustomer; // by the customer block's first line
};

Receivables AgeReceivables(const std::vector<ArchiveEntry> &entries, const PaymentBook &book, const QDate &asOf,
                           const QLocale &locale = QLocale());

// Reads the archive's list and Payments.json, side by side since neither waits for the other,
// and ages the receivables on asOf. A file that cannot be read raises the store's error,
// naming it.
Receivables LoadReceivables(const QString &archiveFile, const QString &paymentsFile, const QDate &asOf,
                            const QLocale &locale = QLocale());

} // namespace tally
