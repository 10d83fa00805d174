#pragma once

#include <QString>
#include <QtGlobal>
#include <vector>

namespace tally {

// A customer block as it was last written on an invoice, with that invoice's shipping block.
struct KnownCustomer
{
    int number = 0; // the newest invoice that holds this customer block
    QString customerInfo; // lines joined by CR LF, as stored
    QString shippingInfo;
};

// An item description as it was last written, with the amount last used for it.
struct KnownItem
{
    int number = 0; // the newest invoice that holds this description
    QString description;
    QString amount; // empty when no invoice gave it one
};

// Which state of the archive file an index was read from: a save or a delete replaces the file,
// which changes at least one of these.
struct ArchiveStamp
{
    bool exists = false;
    qint64 size = 0;
    qint64 modified = 0; // ms since the epoch
    qint64 changed = 0;

    bool operator==(const ArchiveStamp &other) const
    {
        return exists == other.exists && size == other.size && modified == other.modified && changed == other.changed;
    }
    bool operator!=(const ArchiveStamp &other) const { return !(*this == other); }
};

ArchiveStamp StampOf(const QString &archiveFile);

// The positions in keys (newest first) that hold typed, case-insensitively: first those that
// start with it, then those that contain it elsewhere, each newest first, at most limit of them.
// keys are already case-folded (QString::toCaseFolded).
//   keys {"acme", "bolt & acme", "acme west"}, typed "AC" -> {0, 2, 1}
std::vector<int> MatchNewestFirst(const std::vector<QString> &keys, const QString &typed, int limit);

// What the archive knows of the customers and items typed before: each distinct customer block
// and each distinct item description, newest first. Built in one reading of the archive; nothing
// of it is stored. A customer block left as a fresh invoice shows it is no customer.
class ReuseIndex
{
public:
    // A missing archive gives an empty index; a damaged one raises the store's error.
    static ReuseIndex Read(const QString &archiveFile);
    // For tests and the reader: entries in any order, the index orders and matches them.
    ReuseIndex(std::vector<KnownCustomer> customers, std::vector<KnownItem> items);
    ReuseIndex() = default;

    const std::vector<KnownCustomer> &customers() const { return m_customers; }
    const std::vector<KnownItem> &items() const { return m_items; }

    // Positions in customers(), matched on the customer block's first line.
    std::vector<int> customersMatching(const QString &typed, int limit) const;
    // Positions in items(), matched on the description.
    std::vector<int> itemsMatching(const QString &typed, int limit) const;

private:
    std::vector<KnownCustomer> m_customers;
    std::vector<KnownItem> m_items;
    std::vector<QString> m_customerKeys; // case-folded first lines, in the order of m_customers
    std::vector<QString> m_itemKeys;
};

} // namespace tally
