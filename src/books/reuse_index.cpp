#include "books/reuse_index.h"

#include "invoice/invoice_design.h"
#include "storage/archive_list.h"
#include "storage/json_config.h"
#include "storage/json_document.h"

#include <QFileInfo>
#include <QHash>
#include <QStringList>
#include <algorithm>

namespace tally {

namespace {

using Kind = JsonDocument::Kind;
using Node = JsonDocument::Node;

std::string_view NameOf(const JsonDocument &doc, const Node &member, std::string &decoded)
{
    std::string_view name;
    if (doc.plainName(member, name))
        return name;
    decoded = doc.name(member);
    return decoded;
}

bool Blank(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

// Gathers the distinct customers and items while the archive loads, one invoice at a time: an
// invoice's members are read as the parser reaches them, so the archive is read once.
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
        m_customer = DefaultCustomerInfo;
        m_shipping = DefaultShippingInfo;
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
            m_customer = TextOf(m_doc, member, DefaultCustomerInfo);
        } else if (name == "shipping_info") {
            m_shipping = TextOf(m_doc, member, DefaultShippingInfo);
        } else if (name == "items" && member.kind == Kind::Object) {
            m_doc.visitChildren(member, [this](const Node &column) {
                std::string columnDecoded;
                const std::string_view columnName = NameOf(m_doc, column, columnDecoded);
                // Only the lines the grid shows count, as loading the invoice would show them.
                if (columnName == "item_column")
                    TextListOf(m_doc, column, m_descriptions, ItemHeadings.at(ItemDescriptionCol), ItemGridRows);
                else if (columnName == "amount_column")
                    TextListOf(m_doc, column, m_amounts, ItemHeadings.at(ItemAmountCol), ItemGridRows);
                return true;
            });
        }
    }

    // Files the invoice read last.
    void finish()
    {
        if (!m_reading)
            return;
        m_reading = false;
        if (m_customer != DefaultCustomerInfo && !Blank(FirstLineOf(m_customer))) {
            auto found = m_customerAt.constFind(m_customer);
            if (found == m_customerAt.cend()) {
                m_customerAt.insert(m_customer, customers.size());
                customers.push_back({m_number, m_customer, m_shipping});
            } else if (customers[*found].number < m_number) {
                customers[*found].number = m_number;
                customers[*found].shippingInfo = m_shipping;
            }
        }
        // Row 0 holds the heading.
        for (qsizetype row = 1; row < m_descriptions.size(); ++row) {
            const QString &description = m_descriptions.at(row);
            if (Blank(description))
                continue;
            const QString amount = m_amounts.value(row);
            auto found = m_itemAt.constFind(description);
            if (found == m_itemAt.cend()) {
                m_itemAt.insert(description, items.size());
                items.push_back({m_number, description, amount});
                m_amountFrom.push_back(amount.isEmpty() ? 0 : m_number);
                continue;
            }
            KnownItem &item = items[*found];
            item.number = std::max(item.number, m_number);
            // The amount last used: the newest invoice that gave the description one.
            int &amountFrom = m_amountFrom[*found];
            if (!amount.isEmpty() && m_number >= amountFrom) {
                item.amount = amount;
                amountFrom = m_number;
            }
        }
    }

    std::vector<KnownCustomer> customers;
    std::vector<KnownItem> items;

private:
    const JsonDocument &m_doc; // being loaded, the members' text

    QHash<QString, std::size_t> m_customerAt;
    QHash<QString, std::size_t> m_itemAt;
    std::vector<int> m_amountFrom; // per item: the invoice its amount comes from, 0 for none

    bool m_reading = false;
    int m_number = 0;
    QString m_customer;
    QString m_shipping;
    QStringList m_descriptions;
    QStringList m_amounts;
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
