#include "books/reuse_index.h"

#include "books/archived_invoices.h"
#include "invoice/invoice_design.h"
#include "storage/archive_list.h"
#include "storage/shared_texts.h"

#include <QFileInfo>
#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <string_view>
#include <utility>

namespace tally {

namespace {

bool Blank(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

// The position each distinct text was filed at. One array of slots probed in order: a lookup
// reads one slot and, when the hashes agree, the text in one block of bytes, where a node map
// walks a bucket, a node and its chain, each a cache miss among 20,000 customer blocks.
class FiledTexts
{
public:
    // The position filed for text, and whether it was filed now, at position.
    std::pair<std::size_t *, bool> tryEmplace(std::string_view text, std::size_t position)
    {
        if ((m_count + 1) * 2 > m_slots.size())
            grow();
        const std::size_t hash = std::hash<std::string_view> {}(text);
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            Slot &slot = m_slots[at];
            if (slot.size == Empty) {
                slot = {hash, m_bytes.size(), text.size(), position};
                m_bytes.append(text);
                ++m_count;
                return {&slot.position, true};
            }
            if (slot.hash == hash && slot.size == text.size()
                && std::string_view(m_bytes.data() + slot.offset, slot.size) == text)
                return {&slot.position, false};
        }
    }

private:
    static constexpr std::size_t Empty = std::numeric_limits<std::size_t>::max();

    struct Slot
    {
        std::size_t hash = 0;
        std::size_t offset = 0; // in m_bytes
        std::size_t size = Empty;
        std::size_t position = 0;
    };

    void grow()
    {
        std::vector<Slot> old(std::max<std::size_t>(1024, m_slots.size() * 2));
        old.swap(m_slots);
        const std::size_t mask = m_slots.size() - 1;
        for (const Slot &slot : old) {
            if (slot.size == Empty)
                continue;
            std::size_t at = slot.hash & mask;
            while (m_slots[at].size != Empty)
                at = (at + 1) & mask;
            m_slots[at] = slot;
        }
    }

    std::vector<Slot> m_slots; // a power of two of them, at most half used
    std::size_t m_count = 0;
    std::string m_bytes; // the texts filed, one after another
};

// The invoices of one run as the index files them: their texts as UTF-8, one after another.
struct ReuseBatch
{
    struct Invoice
    {
        int number = 0;
        std::size_t customerEnd = 0, shippingEnd = 0; // in bytes, from the end of the text before
        std::size_t itemsEnd = 0; // in items
    };
    struct Item
    {
        std::size_t descriptionEnd = 0, amountEnd = 0;
    };

    ArchivedRun run;
    std::string bytes;
    std::vector<Invoice> invoices;
    std::vector<Item> items;

    void clear()
    {
        run.clear();
        bytes.clear();
        invoices.clear();
        items.clear();
    }
};

void AppendUtf8(std::string &bytes, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    bytes.append(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

// One lane's reading of the runs: their customer and shipping blocks and item lines, as UTF-8.
class RunRecords
{
public:
    explicit RunRecords(const QString &archiveFile)
        : m_reader(archiveFile, ArchivedBlocks | ArchivedItemsAsCells,
                   [this](const ArchivedInvoice &invoice) { take(invoice); })
    {
    }

    void read(ReuseBatch &batch)
    {
        m_batch = &batch;
        m_reader.read(batch.run);
    }

private:
    void take(const ArchivedInvoice &invoice)
    {
        ReuseBatch &batch = *m_batch;
        ReuseBatch::Invoice record;
        record.number = invoice.number;
        AppendUtf8(batch.bytes, invoice.customerInfo);
        record.customerEnd = batch.bytes.size();
        AppendUtf8(batch.bytes, invoice.shippingInfo);
        record.shippingEnd = batch.bytes.size();
        for (const ArchivedItemCells &item : invoice.itemCells) {
            ReuseBatch::Item cells;
            batch.bytes += item.description;
            cells.descriptionEnd = batch.bytes.size();
            batch.bytes += item.amount;
            cells.amountEnd = batch.bytes.size();
            batch.items.push_back(cells);
        }
        record.itemsEnd = batch.items.size();
        batch.invoices.push_back(record);
    }

    ReuseBatch *m_batch = nullptr;
    ArchivedRunReader m_reader;
};

// Gathers the distinct customers and items from the runs, in the archive's order. Texts are
// compared as UTF-8 and made QStrings only for the entries kept.
class ReuseFiling
{
public:
    void file(const ReuseBatch &batch)
    {
        std::size_t from = 0, itemFrom = 0;
        for (const ReuseBatch::Invoice &invoice : batch.invoices) {
            const std::string_view bytes(batch.bytes);
            const std::string_view customer = bytes.substr(from, invoice.customerEnd - from);
            const std::string_view shipping
                = bytes.substr(invoice.customerEnd, invoice.shippingEnd - invoice.customerEnd);
            fileCustomer(invoice.number, customer, shipping);
            from = invoice.shippingEnd;
            for (; itemFrom < invoice.itemsEnd; ++itemFrom) {
                const ReuseBatch::Item &item = batch.items[itemFrom];
                const std::string_view description = bytes.substr(from, item.descriptionEnd - from);
                const std::string_view amount = bytes.substr(item.descriptionEnd, item.amountEnd - item.descriptionEnd);
                fileItem(invoice.number, description, amount);
                from = item.amountEnd;
            }
        }
    }

    // Gives each customer the shipping block of its newest invoice, and each item the amount last
    // used, once all are read.
    void settleNewest()
    {
        for (std::size_t i = 0; i < customers.size(); ++i)
            customers[i].shippingInfo = FromUtf8(m_newestShipping[i]);
        for (std::size_t i = 0; i < items.size(); ++i)
            items[i].amount = FromUtf8(m_newestAmount[i]);
        m_newestShipping.clear();
        m_newestAmount.clear();
    }

    std::vector<KnownCustomer> customers;
    std::vector<KnownItem> items;

private:
    static constexpr std::size_t Skipped = std::numeric_limits<std::size_t>::max();

    void fileCustomer(int number, std::string_view customer, std::string_view shipping)
    {
        auto [at, added] = m_customerAt.tryEmplace(customer, customers.size());
        if (added) {
            QString block = FromUtf8(customer);
            // A fresh invoice's block, or one without a first line, names no customer.
            if (customer == m_defaultCustomer || Blank(FirstLineOf(block))) {
                *at = Skipped;
                return;
            }
            customers.push_back({number, std::move(block), QString()});
            m_newestShipping.emplace_back(shipping);
            return;
        }
        if (*at == Skipped)
            return;
        // Most invoices repeat a customer of an older one: its shipping block is kept as bytes,
        // and made a text once at the end.
        KnownCustomer &known = customers[*at];
        if (known.number < number) {
            known.number = number;
            m_newestShipping[*at].assign(shipping.data(), shipping.size());
        }
    }

    void fileItem(int number, std::string_view description, std::string_view amount)
    {
        auto [at, added] = m_itemAt.tryEmplace(description, items.size());
        if (added) {
            QString text = FromUtf8(description);
            if (Blank(text)) {
                *at = Skipped;
                return;
            }
            items.push_back({number, std::move(text), QString()});
            m_amountFrom.push_back(amount.empty() ? 0 : number);
            m_newestAmount.emplace_back(amount);
            return;
        }
        if (*at == Skipped)
            return;
        KnownItem &item = items[*at];
        item.number = std::max(item.number, number);
        // The amount last used: the newest invoice that gave the description one.
        int &amountFrom = m_amountFrom[*at];
        if (!amount.empty() && number >= amountFrom) {
            m_newestAmount[*at].assign(amount.data(), amount.size());
            amountFrom = number;
        }
    }

    const std::string m_defaultCustomer = DefaultCustomerInfo.toStdString();
    FiledTexts m_customerAt;
    std::vector<std::string> m_newestShipping; // per customer, as UTF-8
    FiledTexts m_itemAt;
    std::vector<int> m_amountFrom; // per item: the invoice its amount comes from, 0 for none
    std::vector<std::string> m_newestAmount; // per item, as UTF-8
};

} // namespace

ArchiveStamp StampOf(const QString &archiveFile)
{
    const QFileInfo info(archiveFile);
    ArchiveStamp stamp;
    stamp.exists = info.exists();
    if (stamp.exists) {
        stamp.size = info.size();
        stamp.modified = info.lastModified().toMSecsSinceEpoch();
        stamp.changed = info.metadataChangeTime().toMSecsSinceEpoch();
    }
    return stamp;
}

std::vector<int> MatchNewestFirst(const std::vector<QString> &keys, const QString &typed, int limit)
{
    std::vector<int> starting;
    std::vector<int> containing;
    if (typed.isEmpty() || limit <= 0)
        return starting;
    const QString needle = typed.toCaseFolded();
    const auto count = static_cast<int>(keys.size());
    for (int i = 0; i < count && static_cast<int>(starting.size()) < limit; ++i) {
        const QString &key = keys[static_cast<std::size_t>(i)];
        const qsizetype at = key.indexOf(needle);
        if (at == 0)
            starting.push_back(i);
        else if (at > 0 && static_cast<int>(containing.size()) < limit)
            containing.push_back(i);
    }
    const std::size_t rest = static_cast<std::size_t>(limit) - starting.size();
    starting.insert(starting.end(), containing.begin(), containing.begin() + std::min(rest, containing.size()));
    return starting;
}

ReuseIndex::ReuseIndex(std::vector<KnownCustomer> customers, std::vector<KnownItem> items)
    : m_customers(std::move(customers)), m_items(std::move(items))
{
    // Newest first; equal numbers keep the order they came in.
    std::stable_sort(m_customers.begin(), m_customers.end(),
                     [](const KnownCustomer &a, const KnownCustomer &b) { return a.number > b.number; });
    std::stable_sort(m_items.begin(), m_items.end(),
                     [](const KnownItem &a, const KnownItem &b) { return a.number > b.number; });
    m_customerKeys.reserve(m_customers.size());
    for (const KnownCustomer &customer : m_customers)
        m_customerKeys.push_back(FirstLineOf(customer.customerInfo).toCaseFolded());
    m_itemKeys.reserve(m_items.size());
    for (const KnownItem &item : m_items)
        m_itemKeys.push_back(item.description.toCaseFolded());
}

ReuseIndex ReuseIndex::Read(const QString &archiveFile)
{
    if (!QFileInfo::exists(archiveFile))
        return ReuseIndex();
    // The lanes read the runs beside the one pass over the file; the filing, in order, runs on
    // the lane whose turn it is. More lanes slow the reading of the file more than they help
    // (measured with reuse_bench on 15 cores).
    const std::size_t count = OrderedLanes<ReuseBatch>::LaneCount(3);
    std::vector<std::unique_ptr<RunRecords>> lanes;
    for (std::size_t lane = 0; lane < count; ++lane)
        lanes.push_back(std::make_unique<RunRecords>(archiveFile));
    ReuseFiling filing;
    ReadRunsOnLanes<ReuseBatch>(
        archiveFile, count, [&](std::size_t lane, ReuseBatch &batch) { lanes[lane]->read(batch); },
        [&](std::size_t, ReuseBatch &batch) {
            filing.file(batch);
            return true;
        });
    filing.settleNewest();
    return ReuseIndex(std::move(filing.customers), std::move(filing.items));
}

std::vector<int> ReuseIndex::customersMatching(const QString &typed, int limit) const
{
    return MatchNewestFirst(m_customerKeys, typed, limit);
}

std::vector<int> ReuseIndex::itemsMatching(const QString &typed, int limit) const
{
    return MatchNewestFirst(m_itemKeys, typed, limit);
}

} // namespace tally
