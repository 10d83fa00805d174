#include "books/archived_invoices.h"

#include "invoice/grid_model.h"
#include "invoice/invoice_design.h"
#include "storage/archive_list.h"
#include "storage/json_config.h"
#include "storage/json_document.h"

#include <cstdint>
#include <limits>
#include <string>
#include <unordered_map>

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

QString FromUtf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A stored column written by hand as one text, or left null, as loading reads it into the
// grid, as UTF-8 texts.
void ColumnOfText(const JsonDocument &doc, const Node &value, const QString &heading, int rows,
                  std::vector<std::string> &out)
{
    QStringList texts;
    TextListOf(doc, value, texts, heading, rows);
    out.clear();
    for (const QString &text : texts)
        out.push_back(text.toStdString());
}

// One entry of a stored column written as a list, as loading reads it into the grid: only texts
// count, and only the rows the grid has.
void AddColumnEntry(const JsonDocument &doc, const Node &column, const Node &entry, int rows,
                    std::vector<std::string> &out)
{
    std::string text;
    if (out.size() >= static_cast<std::size_t>(rows) || !doc.scalarText(entry, text))
        return;
    if (column.kind == Kind::Object) // written by hand as name=text pairs: rare, read the store's way
        text = (FromUtf8(doc.name(entry)) + QLatin1Char('=') + FromUtf8(text)).toStdString();
    out.push_back(std::move(text));
}

// The texts that many invoices repeat, dates, customers' names, tax names and rates, made one
// QString each and shared by every invoice that holds them: a text of its own for each invoice
// costs fresh memory for every one. An archive with a great many distinct texts stops sharing
// more of them, so that the table stays small.
class SharedTexts
{
public:
    QString text(const std::string &utf8)
    {
        // The texts found last are tried first: tax names and rates come again in the same
        // few rows, invoice after invoice.
        for (const Entry *recent : m_recent) {
            if (recent && recent->first == utf8)
                return recent->second;
        }
        auto found = m_texts.find(utf8);
        if (found == m_texts.end()) {
            QString text = FromUtf8(utf8);
            if (m_texts.size() >= MaxTexts)
                return text;
            found = m_texts.emplace(utf8, text).first;
        }
        m_recent[m_next] = &*found;
        m_next = (m_next + 1) % RecentCount;
        return found->second;
    }

private:
    using Entry = std::pair<const std::string, QString>;
    static constexpr std::size_t MaxTexts = 10000, RecentCount = 4;
    std::unordered_map<std::string, QString> m_texts; // its entries stay where they are
    const Entry *m_recent[RecentCount] = {};
    std::size_t m_next = 0;
};

const std::string &Cell(const std::vector<std::string> &column, std::size_t row)
{
    static const std::string missing;
    return row < column.size() ? column[row] : missing;
}

// What ArchivedCustomerLine reads of an invoice without a customer block.
const QString &DefaultCustomerLine()
{
    static const QString line = DefaultCustomerInfo.left(DefaultCustomerInfo.indexOf(QLatin1Char('\r')));
    return line;
}

class InvoiceReader : public json::LoadWatcher
{
public:
    InvoiceReader(const JsonDocument &doc, unsigned parts, const std::function<void(const ArchivedInvoice &)> &take,
                  const std::function<bool(const QString &date)> &wanted,
                  const std::function<bool(int number)> &wantedNumber)
        : m_doc(doc), m_parts(parts), m_take(take), m_wanted(wanted), m_wantedNumber(wantedNumber)
    {
    }

    void memberStarts(const Node &member) override
    {
        finish();
        int number = 0;
        if (!IsInvoiceMember(m_doc, member, number) || (m_wantedNumber && !m_wantedNumber(number)))
            return;
        m_reading = true;
        m_dateSeen = false;
        m_invoice = ArchivedInvoice();
        m_invoice.number = number;
        m_invoice.totals.reserve(TotalRowCount);
        if (m_parts & ArchivedBlocks) {
            m_invoice.customerInfo = DefaultCustomerInfo;
            m_invoice.shippingInfo = DefaultShippingInfo;
        } else if (m_parts & ArchivedCustomerLine) {
            m_invoice.customerInfo = DefaultCustomerLine();
        }
        m_taxNames.clear();
        m_taxPercents.clear();
        m_taxChecks.clear();
        for (std::vector<std::string> &column : m_itemColumns)
            column.clear();
    }

    void innerMember(const Node &member) override
    {
        if (!m_reading)
            return;
        std::string decoded;
        const std::string_view name = NameOf(m_doc, member, decoded);
        if (name == "date") {
            m_invoice.date = m_doc.scalarText(member, m_text) ? m_shared.text(m_text) : QString();
            m_dateSeen = true;
            if (m_wanted && !m_wanted(m_invoice.date))
                m_reading = false; // nothing more of it is decoded, and it is not passed on
        } else if (name == "totals" && !json::isContainer(member.kind)) {
            TextListOf(m_doc, member, m_invoice.totals, QString(), TotalRowCount);
        } else if (name == "customer_info" && (m_parts & ArchivedBlocks)) {
            m_invoice.customerInfo = TextOf(m_doc, member, DefaultCustomerInfo);
        } else if (name == "customer_info" && (m_parts & ArchivedCustomerLine)) {
            // Customers repeat: their names are shared, and the rest of the block is not decoded.
            if (m_doc.scalarText(member, m_text)) {
                m_text.erase(std::min(m_text.find_first_of("\r\n"), m_text.size()));
                m_invoice.customerInfo = m_shared.text(m_text);
            } else {
                m_invoice.customerInfo = DefaultCustomerLine();
            }
        } else if (name == "shipping_info" && (m_parts & ArchivedBlocks)) {
            m_invoice.shippingInfo = TextOf(m_doc, member, DefaultShippingInfo);
        } else if (name == "shipping" && (m_parts & ArchivedShipping)) {
            m_invoice.shipping = TextOf(m_doc, member, QString());
        }
    }

    // The totals, taxes and items written as lists: their entries come as they are read.
    bool wantsInnerValues(const Node &member) override
    {
        m_inner = Inner::None;
        std::string decoded;
        const std::string_view name = NameOf(m_doc, member, decoded);
        if (name == "totals")
            m_inner = Inner::Totals;
        else if (name == "taxes" && (m_parts & ArchivedTaxes) && member.kind == Kind::Object)
            m_inner = Inner::Taxes;
        else if (name == "items" && (m_parts & ArchivedItems) && member.kind == Kind::Object)
            m_inner = Inner::Items;
        m_innerKind = member.kind;
        return m_inner != Inner::None;
    }

    void innerValue(const Node &value, const Node *within) override
    {
        if (!m_reading)
            return;
        if (m_inner == Inner::Totals) {
            // As the store reads a list: entries that are no text are passed over.
            QStringList &totals = m_invoice.totals;
            if (within || totals.size() >= TotalRowCount || !m_doc.scalarText(value, m_text))
                return;
            if (m_innerKind == Kind::Object)
                totals.append(FromUtf8(m_doc.name(value)) + QLatin1Char('=') + FromUtf8(m_text));
            else
                totals.append(FromUtf8(m_text));
            return;
        }
        const Node &column = within ? *within : value;
        // The entries of a column come one after another: its name is matched once.
        if (!within || within->nameOff != m_column.nameOff)
            m_column = columnNamed(column);
        if (!m_column.out)
            return;
        if (within)
            AddColumnEntry(m_doc, column, value, m_column.rows, *m_column.out);
        else if (!json::isContainer(value.kind))
            ColumnOfText(m_doc, value, *m_column.heading, m_column.rows, *m_column.out);
    }

    // Where a column of the taxes or the items goes; out is null for one the grid does not have.
    struct Column
    {
        std::uint64_t nameOff = std::numeric_limits<std::uint64_t>::max();
        std::vector<std::string> *out = nullptr;
        const QString *heading = nullptr;
        int rows = 0;
    };

    Column columnNamed(const Node &column)
    {
        std::string decoded;
        const std::string_view name = NameOf(m_doc, column, decoded);
        Column found;
        found.nameOff = column.nameOff;
        if (m_inner == Inner::Taxes) {
            static const char *const names[TaxColumnCount] = {"name", "percent", "check"};
            std::vector<std::string> *const columns[TaxColumnCount] = {&m_taxNames, &m_taxPercents, &m_taxChecks};
            for (int c = 0; c < TaxColumnCount; ++c) {
                if (name == names[c]) {
                    found.out = columns[c];
                    found.heading = &TaxHeadings.at(c);
                }
            }
            found.rows = TaxGridRows;
        } else {
            static const char *const names[ItemColumnCount]
                = {"item_column", "quantity_column", "amount_column", "total_column"};
            for (int c = 0; c < ItemColumnCount; ++c) {
                if (name == names[c]) {
                    found.out = &m_itemColumns[c];
                    found.heading = &ItemHeadings.at(c);
                }
            }
            found.rows = ItemGridRows;
        }
        return found;
    }

    // Hands on the invoice read last.
    void finish()
    {
        if (!m_reading)
            return;
        m_reading = false;
        if (!m_dateSeen && m_wanted && !m_wanted(m_invoice.date))
            return;
        // Row 0 of each stored column holds the heading.
        const std::size_t taxRows = std::max({m_taxNames.size(), m_taxPercents.size(), m_taxChecks.size()});
        m_invoice.taxes.reserve(taxRows > 0 ? taxRows - 1 : 0);
        for (std::size_t row = 1; row < taxRows; ++row) {
            const std::string &name = Cell(m_taxNames, row);
            const std::string &percent = Cell(m_taxPercents, row);
            if (!name.empty() && !percent.empty() && Cell(m_taxChecks, row) == "1")
                m_invoice.taxes.push_back({m_taxTexts.text(name), m_taxTexts.text(percent)});
        }
        std::size_t itemRows = 0;
        for (const std::vector<std::string> &column : m_itemColumns)
            itemRows = std::max(itemRows, column.size());
        for (std::size_t row = 1; row < itemRows; ++row) {
            m_invoice.items.push_back({FromUtf8(Cell(m_itemColumns[ItemDescriptionCol], row)),
                                       FromUtf8(Cell(m_itemColumns[ItemQuantityCol], row)),
                                       FromUtf8(Cell(m_itemColumns[ItemAmountCol], row)),
                                       FromUtf8(Cell(m_itemColumns[ItemTotalCol], row))});
        }
        m_take(m_invoice);
    }

private:
    const JsonDocument &m_doc;
    unsigned m_parts;
    const std::function<void(const ArchivedInvoice &)> &m_take;
    const std::function<bool(const QString &date)> &m_wanted;
    const std::function<bool(int number)> &m_wantedNumber;
    bool m_reading = false;
    bool m_dateSeen = false;
    enum class Inner { None, Totals, Taxes, Items } m_inner = Inner::None; // the member whose values come
    Kind m_innerKind = Kind::Null;
    Column m_column; // of the entry read last
    std::string m_text;
    SharedTexts m_shared, m_taxTexts; // the taxes' own, so that dates and names do not crowd them out
    ArchivedInvoice m_invoice;
    std::vector<std::string> m_taxNames, m_taxPercents, m_taxChecks;
    std::vector<std::string> m_itemColumns[ItemColumnCount];
};

} // namespace

void ReadArchivedInvoices(const QString &archiveFile, unsigned parts,
                          const std::function<void(const ArchivedInvoice &)> &take,
                          const std::function<bool(const QString &date)> &wanted,
                          const std::function<bool(int number)> &wantedNumber)
{
    JsonDocument doc;
    InvoiceReader reader(doc, parts, take, wanted, wantedNumber);
    LoadJsonFile(archiveFile, doc, &reader);
    reader.finish();
}

} // namespace tally
