/*
 * Groups the invoice standings by trimmed customer name in one pass, adding up counts and cents,
 * then sorts the groups. Names that differ in case stay separate customers, though the sort
 * ignores case.
 */
#include "books/customers.h"

#include "books/receivables.h"

#include <QHash>
#include <algorithm>

namespace tally {

std::vector<CustomerSummary> SummarizeCustomers(const std::vector<ArchiveEntry> &entries, const PaymentBook &book,
                                                const QDate &asOf)
{
    std::vector<CustomerSummary> customers;
    QHash<QString, std::size_t> byName;
    const std::vector<InvoiceStanding> standings = Standings(entries, book, asOf);
    for (const InvoiceStanding &standing : standings) {
        const QString name = standing.customer.trimmed();
        if (name.isEmpty())
            continue;
        auto found = byName.find(name);
        if (found == byName.end()) {
            // The map holds positions, not pointers, because push_back may move the vector's
            // elements. The sort makes these positions stale, so it comes after the last lookup.
            found = byName.insert(name, customers.size());
            customers.push_back(CustomerSummary {name, 0, 0, 0, 0, QString()});
        }
        CustomerSummary &customer = customers[*found];
        ++customer.invoices;
        if (standing.status != PaymentStatus::Void && standing.hasTotal) {
            customer.invoiced += standing.total;
            customer.balance += standing.balance;
        }
        // Void invoices count here too, and the highest number wins whatever order the entries
        // come in.
        if (standing.number > customer.lastNumber) {
            customer.lastNumber = standing.number;
            customer.lastDate = standing.date;
        }
    }
    std::sort(customers.begin(), customers.end(), [](const CustomerSummary &a, const CustomerSummary &b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return customers;
}

} // namespace tally
