#include "storage/archive_list.h"

#include "invoice/invoice_design.h"
#include "storage/json_config.h"
#include "storage/json_text.h"

#include <QFile>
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

QString FirstLine(const QString &text)
{
    qsizetype end = 0;
    while (end < text.size() && text.at(end) != u'\r' && text.at(end) != u'\n')
        ++end;
    return text.left(end);
}

// Reads one invoice's list entry from the object at open; returns the position of its "}".
qsizetype readEntry(const JsonText &text, qsizetype open, ArchiveEntry &entry)
{
    // The store refuses a file that names a member twice, so each name comes at most once.
    bool customer = false;
    QString value;
    const qsizetype close = text.members(open, [&](const JsonText::Member &m) {
        if (m.name == QByteArrayView("date")) {
            text.text(m, entry.date);
        } else if (m.name == QByteArrayView("customer_info")) {
            customer = true;
            entry.customer = text.firstLine(m, value) ? value : FirstLine(DefaultCustomerInfo);
        } else if (m.name == QByteArrayView("totals")) {
            entry.total = text.listEntry(m, TotalRow);
        }
    });
    if (!customer)
        entry.customer = FirstLine(DefaultCustomerInfo);
    return close;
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
    {
        // The store judges the file, so a damaged one gives its usual message; the list itself
        // comes from one quick walk over the text, which costs a fraction of reading every
        // invoice through the store.
        TJSONConfig store;
        store.setFilename(archiveFile);
    }
    std::vector<ArchiveEntry> entries;
    QFile file(archiveFile);
    if (!file.exists())
        return entries;
    // Mapped rather than read: no copy, and the pages come straight from the file cache.
    const uchar *mapped = file.open(QIODevice::ReadOnly) ? file.map(0, file.size()) : nullptr;
    if (!mapped && file.size() > 0)
        throw StoreError(QStringLiteral("Unable to open file \"%1\"").arg(archiveFile));
    const JsonText text(QByteArrayView(reinterpret_cast<const char *>(mapped), file.size()));
    entries.reserve(static_cast<std::size_t>(file.size() / 1024));
    qsizetype p = text.start();
    qsizetype root = -1;
    if (p >= 0 && text.charAt(p) == '{') {
        ++p;
        JsonText::Member invoice;
        while (text.nextMember(p, invoice)) {
            ArchiveEntry entry;
            if (invoice.kind() == '{' && InvoiceNumberOf(QString::fromLatin1(invoice.name), entry.number)) {
                p = readEntry(text, invoice.valueStart, entry);
                if (p >= 0)
                    ++p;
                entries.push_back(std::move(entry));
            } else {
                p = text.skipValue(p);
            }
            if (p < 0)
                break;
        }
        root = p;
    }
    if (root < 0)
        throw StoreError(QStringLiteral("\"%1\" is not a valid JSON configuration file.").arg(archiveFile));
    return entries;
}

} // namespace tally
