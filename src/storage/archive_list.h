#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace tally {

class TJSONConfig;

// One archived invoice as the list of invoices shows it.
struct ArchiveEntry
{
    int number = 0;
    QString date;
    QString customer; // the first line of the customer block
    QString total;
};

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
