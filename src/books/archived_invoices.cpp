#include "books/archived_invoices.h"

#include "invoice/grid_model.h"
#include "invoice/invoice_design.h"
#include "storage/archive_list.h"
#include "storage/json_config.h"
#include "storage/json_document.h"

#include <string>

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

// A stored column as loading reads it into the grid, as UTF-8 texts. Columns written as arrays,
// as the program writes them, are read straight from their elements; anything written by hand
// goes through the store's own reading.
void ColumnOf(const JsonDocument &doc, const Node &value, const QString &heading, int rows,
              std::vector<std::string> &out)
{
    out.clear();
    if (value.kind == Kind::Array) {
        std::string text;
        doc.visitChildren(value, [&](const Node &child) {
            if (doc.scalarText(child, text))
                out.push_back(text);
            return out.size() < static_cast<std::size_t>(rows);
        });
        return;
    }
    QStringList texts;
    TextListOf(doc, value, texts, heading, rows);
    for (const QString &text : texts)
        out.push_back(text.toStdString());
}

std::string Cell(const std::vector<std::string> &column, std::size_t row)
{
    return row < column.size() ? column[row] : std::string();
}

class InvoiceReader : public json::LoadWatcher
{
public:
    InvoiceReader(const JsonDocument &doc, unsigned parts, const std::function<void(const ArchivedInvoice &)> &take)
        : m_doc(doc), m_parts(parts), m_take(take)
    {
    }

    void memberStarts(const Node &member) override
    {
        finish();
        int number = 0;
        if (!IsInvoiceMember(m_doc, member, number))
            return;
        m_reading = true;
        m_invoice = ArchivedInvoice();
        m_invoice.number = number;
        if (m_parts & ArchivedBlocks) {
            m_invoice.customerInfo = DefaultCustomerInfo;
            m_invoice.shippingInfo = DefaultShippingInfo;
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
            m_invoice.date = TextOf(m_doc, member, QString());
        } else if (name == "totals") {
            TextListOf(m_doc, member, m_invoice.totals, QString(), TotalRowCount);
        } else if (name == "customer_info" && (m_parts & ArchivedBlocks)) {
            m_invoice.customerInfo = TextOf(m_doc, member, DefaultCustomerInfo);
        } else if (name == "shipping_info" && (m_parts & ArchivedBlocks)) {
            m_invoice.shippingInfo = TextOf(m_doc, member, DefaultShippingInfo);
        } else if (name == "shipping" && (m_parts & ArchivedShipping)) {
            m_invoice.shipping = TextOf(m_doc, member, QString());
        } else if (name == "taxes" && (m_parts & ArchivedTaxes) && member.kind == Kind::Object) {
            readColumns(member, [this](std::string_view column, const Node &value) {
                if (column == "name")
                    ColumnOf(m_doc, value, TaxHeadings.at(TaxNameCol), TaxGridRows, m_taxNames);
                else if (column == "percent")
                    ColumnOf(m_doc, value, TaxHeadings.at(TaxPercentCol), TaxGridRows, m_taxPercents);
                else if (column == "check")
                    ColumnOf(m_doc, value, TaxHeadings.at(TaxCheckCol), TaxGridRows, m_taxChecks);
            });
        } else if (name == "items" && (m_parts & ArchivedItems) && member.kind == Kind::Object) {
            readColumns(member, [this](std::string_view column, const Node &value) {
                static const char *const names[ItemColumnCount]
                    = {"item_column", "quantity_column", "amount_column", "total_column"};
                for (int c = 0; c < ItemColumnCount; ++c) {
                    if (column == names[c])
                        ColumnOf(m_doc, value, ItemHeadings.at(c), ItemGridRows, m_itemColumns[c]);
                }
            });
        }
    }

    // Hands on the invoice read last.
    void finish()
    {
        if (!m_reading)
            return;
        m_reading = false;
        // Row 0 of each stored column holds the heading.
        const std::size_t taxRows = std::max({m_taxNames.size(), m_taxPercents.size(), m_taxChecks.size()});
        for (std::size_t row = 1; row < taxRows; ++row) {
            const std::string name = Cell(m_taxNames, row), percent = Cell(m_taxPercents, row);
            if (!name.empty() && !percent.empty() && Cell(m_taxChecks, row) == "1")
                m_invoice.taxes.push_back({FromUtf8(name), FromUtf8(percent)});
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
    template<class Visit> void readColumns(const Node &grid, const Visit &visit)
    {
        m_doc.visitChildren(grid, [&](const Node &column) {
            std::string decoded;
            visit(NameOf(m_doc, column, decoded), column);
            return true;
        });
    }

    const JsonDocument &m_doc;
    unsigned m_parts;
    const std::function<void(const ArchivedInvoice &)> &m_take;
    bool m_reading = false;
    ArchivedInvoice m_invoice;
    std::vector<std::string> m_taxNames, m_taxPercents, m_taxChecks;
    std::vector<std::string> m_itemColumns[ItemColumnCount];
};

} // namespace

void ReadArchivedInvoices(const QString &archiveFile, unsigned parts,
                          const std::function<void(const ArchivedInvoice &)> &take)
{
    JsonDocument doc;
    InvoiceReader reader(doc, parts, take);
    LoadJsonFile(archiveFile, doc, &reader);
    reader.finish();
}

} // namespace tally
