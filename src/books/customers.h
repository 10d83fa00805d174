#pragma once

#include "books/payment_book.h"
#include "storage/archive_list.h"

#include <QDate>
#include <QString>
#include <vector>

namespace tally {

// One customer as the Customers window lists them: the invoices whose customer block starts
// with the same first line.
struct CustomerSummary
{
    QString name; // the customer block's first line
    int invoices = 0; // void ones included: they were written to this customer
    qint64 invoiced = 0; // cents, the totals that read as amounts, void invoices left out
    qint64 balance = 0; // what is left to pay of those
    int lastNumber = 0; // the newest invoice (highest number)
    QString lastDate; // its date, as typed
};

// Customers in order of their first line, ignoring case; a blank first line is no customer.
std::vector<CustomerSummary> SummarizeCustomers(const std::vector<ArchiveEntry> &entries, const PaymentBook &book,
                                                const QDate &asOf);

} // namespace tally
