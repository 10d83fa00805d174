#include "storage/archive_list.h"

#include "invoice/invoice_design.h"
#include "storage/json_config.h"
#include "storage/json_document.h"

#include <QStringList>
#include <algorithm>

namespace tally {

namespace {

using Kind = JsonDocument::Kind;
using Node = JsonDocument::Node;

QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Root members named like an invoice number, as the archive keys them: decimal, no
// leading zeros, in range. Anything else was put there by hand and is no invoice.
bool InvoiceNumberOf(std::string_view name, int &number)
{
    if (name.empty() || name.size() > 9 || name.front() == '0')
        return false;
    number = 0;
    for (const char c : name) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + (c - '0');
    }
    return number >= LowestInvoiceNumber && number <= HighestInvoiceNumber;
}

bool InvoiceNumberOf(const JsonDocument &doc, int member, int &number)
{
    std::string_view plain;
    if (doc.plainName(member, plain))
        return InvoiceNumberOf(plain, number);
    return InvoiceNumberOf(doc.name(member), number);
}

QString FirstLine(const QString &text)
{
    qsizetype end = 0;
    while (end < text.size() && text.at(end) != u'\r' && text.at(end) != u'\n')
        ++end;
    return text.left(end);
}

// The line at index of a text split at CR LF, LF or CR, where a final line break adds no line.
QString LineAt(const QString &text, int index)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool atEnd = i == text.size();
        if (!atEnd && text.at(i) != u'\r' && text.at(i) != u'\n')
            continue;
        if (atEnd && start == i)
            break;
        if (index-- == 0)
            return text.mid(start, i - start);
        if (!atEnd && text.at(i) == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    return QString();
}

// The entry at index of what the store reads as a list from this value, without decoding
// the entries before it.
QString ListEntry(const JsonDocument &doc, const Node &list, int index)
{
    std::string text;
    if (list.kind != Kind::Array && list.kind != Kind::Object)
        return doc.scalarText(list, text) ? LineAt(FromUtf8(text), index) : QString();
    QString entry;
    doc.visitChildren(list, [&](const Node &child) {
        if (!doc.scalarText(child, text) || index-- > 0)
            return true;
        entry = FromUtf8(text);
        if (list.kind == Kind::Object)
            entry = FromUtf8(doc.name(child)) + QLatin1Char('=') + entry;
        return false;
    });
    return entry;
}

// Reads one invoice's list entry, stopping at the last member the list shows.
void ReadEntry(JsonDocument &doc, int invoice, ArchiveEntry &entry)
{
    // The store refuses a file that names a member twice, so each name comes at most once.
    bool date = false;
    bool customer = false;
    bool total = false;
    std::string text;
    std::string decodedName;
    std::string_view name;
    doc.visitChildren(invoice, [&](const Node &m) {
        if (!doc.plainName(m, name)) {
            decodedName = doc.name(m);
            name = decodedName;
        }
        if (name == "date") {
            date = true;
            if (doc.scalarText(m, text))
                entry.date = FromUtf8(text);
        } else if (name == "customer_info") {
            customer = true;
            entry.customer = FirstLine(doc.scalarText(m, text) ? FromUtf8(text) : DefaultCustomerInfo);
        } else if (name == "totals") {
            total = true;
            entry.total = ListEntry(doc, m, TotalRow);
        }
        return !(date && customer && total);
    });
    if (!customer)
        entry.customer = FirstLine(DefaultCustomerInfo);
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
    JsonDocument &doc = store.document();
    std::vector<int> numbers;
    int number = 0;
    for (int m = doc.firstChild(JsonDocument::Root); m >= 0; m = doc.next(m)) {
        if (doc.kind(m) == Kind::Object && InvoiceNumberOf(doc, m, number))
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
    JsonDocument &doc = store.document();
    std::vector<ArchiveEntry> entries;
    entries.reserve(doc.childCount(JsonDocument::Root));
    for (int m = doc.firstChild(JsonDocument::Root); m >= 0; m = doc.next(m)) {
        ArchiveEntry entry;
        if (doc.kind(m) == Kind::Object && InvoiceNumberOf(doc, m, entry.number)) {
            ReadEntry(doc, m, entry);
            entries.push_back(std::move(entry));
        }
    }
    return entries;
}

} // namespace tally
