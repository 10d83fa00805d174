#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace tally {

class JsonDocument;
class TJSONConfig;
namespace json {
struct Node;
}

// One archived invoice as the list of invoices shows it.
struct ArchiveEntry
{
    int number = 0;
    QString date;
    QString customer; // the first line of the customer block
    QString total;
};

// What counts as an invoice among the archive's top-level members: an object named by an
// invoice number as the archive writes it (decimal, no leading zeros, 1 to 100000). Anything
// else was put there by hand and is no invoice. The list, the CSV, the next free number and
// deleting all go by this one rule.
bool IsInvoiceMember(const JsonDocument &doc, const json::Node &member, int &number);

// The names of the archived invoices in a loaded archive: its object members, in order.
QStringList ArchivedNames(const TJSONConfig &store);

// The numbers of the archived invoices, in archive order. A missing archive holds none;
// a damaged one raises the store's error.
std::vector<int> ArchivedNumbers(const QString &archiveFile);

// Where a new invoice goes: one above the highest number in use, or, when the highest
// possible number is taken, the lowest free one; 0 when every number is in use.
int NextFreeNumber(const std::vector<int> &used);

// Every archived invoice, in archive order. A damaged archive raises the store's error.
std::vector<ArchiveEntry> ListArchive(const QString &archiveFile);

} // namespace tally
