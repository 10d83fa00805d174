#pragma once

#include <QString>
#include <QStringList>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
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

// The first line of a block of lines (a customer block) that a reader was shown, as UTF-8, up to
// the first CR or LF, decoding no more of it than that line. False for a value that is no text,
// which reads as missing.
bool FirstLineOfBlock(const JsonDocument &doc, const json::Node &value, std::string &line);

// The first line of a block of lines joined by CR LF (or LF, or CR).
QString FirstLineOf(const QString &text);

// The first line of a fresh invoice's customer block: what an invoice without one shows.
const QString &DefaultCustomerLine();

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

// The list of invoices shown to another thread while it is read, so that what is done with the
// entries (the aging of receivables) goes on beside the reading rather than after it. The
// entries never move while the list grows: room for every invoice an archive can hold is made
// first.
class GrowingList
{
public:
    GrowingList();

    // Waits until entries beyond the first `seen` are ready, or the list has ended: the number
    // of entries ready, which is `seen` once the list has ended (whole or not; a list that did
    // not end whole raises its error on the reading's thread).
    std::size_t waitBeyond(std::size_t seen);
    // An entry that is ready, for the other thread to take what it holds: the list is read once.
    ArchiveEntry &taken(std::size_t i) { return m_entries[i]; }

    // The reading's side.
    std::vector<ArchiveEntry> &entries() { return m_entries; }
    void publish(std::size_t ready);
    void end(bool whole);

private:
    std::vector<ArchiveEntry> m_entries;
    std::mutex m_lock;
    std::condition_variable m_grew;
    std::size_t m_ready = 0;
    bool m_ended = false;
};

// ListArchive into a list another thread follows. The list ends, whole or not, before this
// returns or throws.
void ListArchive(const QString &archiveFile, GrowingList &list);

} // namespace tally
