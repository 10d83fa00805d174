#include "books/reuse_index.h"

#include "books/stored_columns.h"
#include "invoice/invoice_design.h"
#include "storage/archive_list.h"
#include "storage/json_config.h"
#include "storage/json_document.h"

#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <limits>
#include <string_view>
#include <utility>

namespace tally {

namespace {

using Kind = JsonDocument::Kind;
using Node = JsonDocument::Node;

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

// Gathers the distinct customers and items while the archive loads, one invoice at a time: an
// invoice's members and the entries of its item columns are read as the parser reaches them,
// so the archive is read once. Texts are compared as the file's UTF-8 and made QStrings only for
// the entries kept.
class ReuseReader : public json::LoadWatcher
{
public:
    explicit ReuseReader(const JsonDocument &doc) : m_doc(doc) { }

    void memberStarts(const Node &member) override
    {
        finish();
        int number = 0;
        if (!IsInvoiceMember(m_doc, member, number))
            return;
        m_reading = true;
        m_number = number;
        m_customer = m_defaultCustomer;
        m_shipping = ShippingAt();
        m_descriptions.clear();
        m_amounts.clear();
    }

    void innerMember(const Node &member) override
    {
        if (!m_reading)
            return;
        std::string decoded;
        const std::string_view name = NameOf(m_doc, member, decoded);
        if (name == "customer_info") {
            if (!m_doc.scalarText(member, m_customer))
                m_customer = m_defaultCustomer;
        } else if (name == "shipping_info") {
            m_shipping = ShippingAt {true, member};
        }
    }

    bool wantsInnerValues(const Node &member) override
    {
        std::string decoded;
        return m_reading && member.kind == Kind::Object && NameOf(m_doc, member, decoded) == "items";
    }

    // The columns of the items, and the entries of those written as lists.
    void innerValue(const Node &value, const Node *within) override
    {
        if (within) {
            // A column's entries come one after another: its name is looked at once.
            if (within->valOff != m_columnAt) {
                m_columnAt = within->valOff;
                m_column = columnNamed(*within);
            }
            if (m_column)
                m_column->addEntry(m_doc, *within, value);
            return;
        }
        ColumnTexts *column = columnNamed(value);
        if (column && !json::isContainer(value.kind))
            column->readText(m_doc, value,
                             ItemHeadings.at(column == &m_descriptions ? ItemDescriptionCol : ItemAmountCol));
    }

    // Files the invoice read last.
    void finish()
    {
        if (!m_reading)
            return;
        m_reading = false;
        fileCustomer();
        // Row 0 holds the heading.
        for (std::size_t row = 1; row < m_descriptions.size(); ++row)
            fileItem(m_descriptions.at(row), row < m_amounts.size() ? m_amounts.at(row) : std::string_view());
    }

    // Gives each customer the shipping block of its newest invoice, and each item the amount last
    // used, once all are read.
    void settleNewest()
    {
        for (std::size_t i = 0; i < customers.size(); ++i)
            customers[i].shippingInfo = shippingText(m_newestShipping[i]);
        for (std::size_t i = 0; i < items.size(); ++i)
            items[i].amount = FromUtf8(m_newestAmount[i]);
        m_newestShipping.clear();
        m_newestAmount.clear();
    }

    std::vector<KnownCustomer> customers;
    std::vector<KnownItem> items;

private:
    static constexpr std::size_t Skipped = std::numeric_limits<std::size_t>::max();

    // Where an invoice's shipping block is in the file: most blocks are replaced by a newer
    // invoice's, so only the newest one of each customer is decoded, after the last invoice.
    struct ShippingAt
    {
        bool present = false;
        Node member;
    };
    QString shippingText(const ShippingAt &shipping) const
    {
        std::string text;
        if (shipping.present && m_doc.scalarText(shipping.member, text))
            return FromUtf8(text);
        return DefaultShippingInfo;
    }

    // Only the descriptions and the amounts are read of the items.
    ColumnTexts *columnNamed(const Node &column)
    {
        std::string decoded;
        const std::string_view name = NameOf(m_doc, column, decoded);
        if (name == "item_column")
            return &m_descriptions;
        if (name == "amount_column")
            return &m_amounts;
        return nullptr;
    }

    void fileCustomer()
    {
        auto [at, added] = m_customerAt.tryEmplace(m_customer, customers.size());
        if (added) {
            QString block = FromUtf8(m_customer);
            // A fresh invoice's block, or one without a first line, names no customer.
            if (m_customer == m_defaultCustomer || Blank(FirstLineOf(block))) {
                *at = Skipped;
                return;
            }
            customers.push_back({m_number, std::move(block), QString()});
            m_newestShipping.push_back(m_shipping);
            return;
        }
        if (*at == Skipped)
            return;
        // Most invoices repeat a customer of an older one: its bytes are kept, and made a text
        // once at the end.
        KnownCustomer &customer = customers[*at];
        if (customer.number < m_number) {
            customer.number = m_number;
            m_newestShipping[*at] = m_shipping;
        }
    }

    void fileItem(std::string_view description, std::string_view amount)
    {
        auto [at, added] = m_itemAt.tryEmplace(description, items.size());
        if (added) {
            QString text = FromUtf8(description);
            if (Blank(text)) {
                *at = Skipped;
                return;
            }
            items.push_back({m_number, std::move(text), QString()});
            m_amountFrom.push_back(amount.empty() ? 0 : m_number);
            m_newestAmount.emplace_back(amount);
            return;
        }
        if (*at == Skipped)
            return;
        KnownItem &item = items[*at];
        item.number = std::max(item.number, m_number);
        // The amount last used: the newest invoice that gave the description one.
        int &amountFrom = m_amountFrom[*at];
        if (!amount.empty() && m_number >= amountFrom) {
            m_newestAmount[*at].assign(amount.data(), amount.size());
            amountFrom = m_number;
        }
    }

    const JsonDocument &m_doc; // the archive's text, while it loads and after
    const std::string m_defaultCustomer = DefaultCustomerInfo.toStdString();

    FiledTexts m_customerAt;
    std::vector<ShippingAt> m_newestShipping; // per customer
    FiledTexts m_itemAt;
    std::vector<int> m_amountFrom; // per item: the invoice its amount comes from, 0 for none
    std::vector<std::string> m_newestAmount; // per item, as UTF-8

    bool m_reading = false;
    int m_number = 0;
    std::string m_customer;
    ShippingAt m_shipping;
    ColumnTexts m_descriptions {ItemGridRows};
    ColumnTexts m_amounts {ItemGridRows};
    std::uint64_t m_columnAt = std::numeric_limits<std::uint64_t>::max(); // the column whose entries come now
    ColumnTexts *m_column = nullptr; // where they go, if anywhere
};

} // namespace

QString FirstLineOf(const QString &text)
{
    qsizetype end = 0;
    while (end < text.size() && text.at(end) != u'\r' && text.at(end) != u'\n')
        ++end;
    return text.left(end);
}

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
    JsonDocument doc;
    ReuseReader reader(doc);
    LoadJsonFile(archiveFile, doc, &reader);
    reader.finish();
    reader.settleNewest();
    return ReuseIndex(std::move(reader.customers), std::move(reader.items));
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
