#include "storage/archive_list.h"

#include "invoice/invoice_design.h"
#include "storage/json_config.h"

#include <QStringList>
#include <algorithm>

namespace tally {

namespace {

// Root members named like an invoice number, as the archive keys them: decimal, no
// leading zeros, in range. Anything else was put there by hand and is no invoice.
bool InvoiceNumberOf(const QString &name, int &number)
{
    bool ok = false;
    number = name.toInt(&ok);
    return ok && number >= LowestInvoiceNumber && number <= HighestInvoiceNumber && QString::number(number) == name;
}

} // namespace

QStringList ArchivedNames(const TJSONConfig &store)
{
    QStringList names;
    store.ObjectMemberNames(QStringLiteral("/"), names);
    return names;
}

std::vector<int> ArchivedNumbers(const QString &archiveFile)
{
    TJSONConfig store;
    store.setFilename(archiveFile);
    std::vector<int> numbers;
    int number = 0;
    for (const QString &name : ArchivedNames(store)) {
        if (InvoiceNumberOf(name, number))
            numbers.push_back(number);
    }
    return numbers;
}

int NextFreeNumber(const std::vector<int> &used)
{
    const auto highest = std::max_element(used.begin(), used.end());
    if (highest == used.end())
        return LowestInvoiceNumber;
    if (*highest < HighestInvoiceNumber)
        return *highest + 1;
    std::vector<bool> taken(HighestInvoiceNumber + 1, false);
    for (int n : used)
        taken[static_cast<std::size_t>(n)] = true;
    for (int n = LowestInvoiceNumber; n <= HighestInvoiceNumber; ++n) {
        if (!taken[static_cast<std::size_t>(n)])
            return n;
    }
    return 0;
}

std::vector<ArchiveEntry> ListArchive(const QString &archiveFile)
{
    TJSONConfig store;
    store.setFilename(archiveFile);
    const QStringList names = ArchivedNames(store);
    std::vector<ArchiveEntry> entries;
    entries.reserve(static_cast<std::size_t>(names.size()));
    QStringList totals;
    for (const QString &name : names) {
        ArchiveEntry entry;
        if (!InvoiceNumberOf(name, entry.number))
            continue;
        const QString prefix = name + QLatin1Char('/');
        entry.date = store.ReadText(prefix + member::Date, QString());
        const QString customer = store.ReadText(prefix + member::CustomerInfo, DefaultCustomerInfo);
        qsizetype lineEnd = 0;
        while (lineEnd < customer.size() && customer.at(lineEnd) != u'\r' && customer.at(lineEnd) != u'\n')
            ++lineEnd;
        entry.customer = customer.left(lineEnd);
        store.ReadTextList(prefix + member::Totals, totals, QString());
        if (totals.size() > TotalRow)
            entry.total = totals.at(TotalRow);
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace tally
