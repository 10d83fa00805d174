/*
 * Turns the stored archive into ArchivedInvoice values while its JSON loads, either on the calling
 * thread or by way of runs that other threads read. ReadArchivedInvoices lets an InvoiceReader
 * watch the whole archive; CutArchivedInvoices lets a RunCutter copy the invoices' raw text into
 * an ArchivedRun, which ArchivedRunReader later loads as a small JSON document watched by the same
 * kind of InvoiceReader. Both watchers still hold something when loading ends, the last invoice or
 * a part-filled run, so finish() has to follow a successful load. One ArchivedInvoice is refilled
 * for each invoice, so a taker copies what it wants to keep.
 */
#include "books/archived_invoices.h"

#include "books/stored_columns.h"
#include "invoice/grid_model.h"
#include "invoice/invoice_design.h"
#include "storage/archive_list.h"
#include "storage/json_config.h"
#include "storage/json_document.h"
#include "storage/shared_texts.h"
#include "storage/store_error.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

namespace tally {

namespace {

using Kind = JsonDocument::Kind;
using Node = JsonDocument::Node;

// Collects one invoice at a time from the loader's callbacks. m_reading is true from the start of
// an accepted invoice until it is handed on, refused or forgotten, and callbacks that come while
// it is false are ignored. The document and the three functions are held by reference, so they
// must outlive the reader.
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
        // The start of a member is what shows that the previous invoice is complete, so that one
        // is handed on before its fields are cleared below. After this call m_reading is false,
        // which is why a member that is no invoice, or one refused by number, can simply return.
        finish();
        int number = 0;
        if (!IsInvoiceMember(m_doc, member, number) || (m_wantedNumber && !m_wantedNumber(number)))
            return;
        m_reading = true;
        m_dateSeen = false;
        m_columnAt = std::numeric_limits<std::uint64_t>::max(); // offsets start again in each run
        // The lists keep their memory from one invoice to the next.
        m_invoice.number = number;
        m_invoice.date.clear();
        // The defaults go in first, so an invoice without the member keeps them. A request for the
        // whole block wins over one for its first line: parts 33 (ArchivedBlocks and
        // ArchivedCustomerLine) starts from DefaultCustomerInfo, and innerMember() tests the flags
        // in the same order.
        m_invoice.customerInfo = m_parts & (ArchivedBlocks | ArchivedCustomer) ? DefaultCustomerInfo
            : m_parts & ArchivedCustomerLine                                   ? DefaultCustomerLine()
                                                                               : QString();
        m_invoice.shippingInfo = m_parts & ArchivedBlocks ? DefaultShippingInfo : QString();
        m_invoice.shipping.clear();
        m_invoice.totals.clear();
        m_invoice.taxes.clear();
        m_invoice.items.clear();
        m_invoice.itemCells.clear();
        for (ColumnTexts &column : m_taxColumns)
            column.clear();
        for (ColumnTexts &column : m_itemColumns)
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
            // The saving depends on the order within the file: items that stand before the date
            // have been collected by the time it is refused, and are then dropped with the
            // invoice.
            if (m_wanted && !m_wanted(m_invoice.date))
                m_reading = false; // nothing more of it is decoded, and it is not passed on
        } else if (name == "totals" && !json::isContainer(member.kind)) {
            // A totals member stored as a single value is split here; one stored as an array or
            // object arrives entry by entry in innerValue().
            TextListOf(m_doc, member, m_invoice.totals, QString(), TotalRowCount);
        } else if (name == "customer_info" && (m_parts & (ArchivedBlocks | ArchivedCustomer))) {
            m_invoice.customerInfo = TextOf(m_doc, member, DefaultCustomerInfo);
        } else if (name == "customer_info" && (m_parts & ArchivedCustomerLine)) {
            // Customers repeat: their names are shared, and the rest of the block is not decoded.
            if (FirstLineOfBlock(m_doc, member, m_text)) {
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
        // Reset before the early return, so that a choice made for an earlier member is not
        // carried over to this one.
        m_inner = Inner::None;
        if (!m_reading)
            return false;
        std::string decoded;
        const std::string_view name = NameOf(m_doc, member, decoded);
        if (name == "totals")
            m_inner = Inner::Totals;
        else if (name == "taxes" && (m_parts & ArchivedTaxes) && member.kind == Kind::Object)
            m_inner = Inner::Taxes;
        else if (name == "items" && (m_parts & (ArchivedItems | ArchivedItemsAsCells)) && member.kind == Kind::Object)
            m_inner = Inner::Items;
        // Kept because innerValue() is given an entry without its parent when it stands directly
        // in the member, yet has to tell an object's entries from an array's.
        m_innerKind = member.kind;
        return m_inner != Inner::None;
    }

    void innerValue(const Node &value, const Node *within) override
    {
        if (m_inner == Inner::Totals) {
            // As the store reads a list: entries that are no text are passed over.
            QStringList &totals = m_invoice.totals;
            // Values nested deeper than the list itself are skipped, and the list stops at
            // TotalRowCount entries. A skipped entry leaves no gap: the next text takes its row.
            if (within || totals.size() >= TotalRowCount || !m_doc.scalarText(value, m_text))
                return;
            // Entries of an object keep their key: a member "a" with the value 5 becomes the text
            // "a=5", while an array's entry 5 becomes "5".
            if (m_innerKind == Kind::Object)
                totals.append(FromUtf8(m_doc.name(value)) + QLatin1Char('=') + FromUtf8(m_text));
            else
                totals.append(FromUtf8(m_text));
            return;
        }
        if (within) {
            // A column's entries come one after another: its name is looked at once.
            if (within->valOff != m_columnAt) {
                // The offset of the column's value identifies it within one document.
                // memberStarts() resets it to a value no column has, since the next run could have
                // a different column at the same offset.
                m_columnAt = within->valOff;
                m_column = columnNamed(*within);
            }
            if (m_column >= 0)
                columnAt(m_column).addEntry(m_doc, *within, value);
            return;
        }
        // Without a parent, the value is itself a column. A column stored as plain text is read
        // whole here, with its heading passed along; for a container nothing is done yet, as its
        // entries follow with it as their parent.
        const int column = columnNamed(value);
        if (column >= 0 && !json::isContainer(value.kind))
            columnAt(column).readText(m_doc, value,
                                      m_inner == Inner::Taxes ? TaxHeadings.at(column) : ItemHeadings.at(column));
    }

    // Drops the invoice being read, without handing it on.
    void forget() { m_reading = false; }

    // Hands on the invoice read last.
    void finish()
    {
        if (!m_reading)
            return;
        // Cleared before anything is handed on, so an invoice whose take raises an error is not
        // passed on a second time by a later finish().
        m_reading = false;
        // An invoice with no date member never reached the test in innerMember(), so wanted is
        // asked here with the empty date.
        if (!m_dateSeen && m_wanted && !m_wanted(m_invoice.date))
            return;
        // Row 0 of each stored column holds the heading.
        const ColumnTexts &names = m_taxColumns[TaxNameCol];
        const ColumnTexts &percents = m_taxColumns[TaxPercentCol];
        // The columns can differ in length, so the longest sets the rows to look at. With names
        // GST and PST, percentages 5 and 7 and checks 1 and 0 below the headings, taxRows is 3,
        // and row 1 alone is kept: PST in row 2 is not ticked.
        const std::size_t taxRows = std::max({names.size(), percents.size(), m_taxColumns[TaxCheckCol].size()});
        for (std::size_t row = 1; row < taxRows; ++row) {
            if (!names.at(row).empty() && !percents.at(row).empty() && m_taxColumns[TaxCheckCol].at(row) == "1")
                m_invoice.taxes.push_back({m_taxTexts.text(names.at(row)), m_taxTexts.text(percents.at(row))});
        }
        // Again the longest column decides: sizes of 4 for the descriptions and 2 for the amounts
        // give rows 1 to 3, so a row with some cells missing still goes out.
        std::size_t itemRows = 0;
        for (const ColumnTexts &column : m_itemColumns)
            itemRows = std::max(itemRows, column.size());
        for (std::size_t row = 1; row < itemRows && (m_parts & ArchivedItemsAsCells); ++row) {
            m_invoice.itemCells.push_back({m_itemColumns[ItemDescriptionCol].at(row),
                                           m_itemColumns[ItemQuantityCol].at(row), m_itemColumns[ItemAmountCol].at(row),
                                           m_itemColumns[ItemTotalCol].at(row)});
        }
        for (std::size_t row = 1; row < itemRows && (m_parts & ArchivedItems); ++row) {
            m_invoice.items.push_back(
                {FromUtf8(m_itemColumns[ItemDescriptionCol].at(row)), FromUtf8(m_itemColumns[ItemQuantityCol].at(row)),
                 FromUtf8(m_itemColumns[ItemAmountCol].at(row)), FromUtf8(m_itemColumns[ItemTotalCol].at(row))});
        }
        m_take(m_invoice);
    }

private:
    // The column of the taxes or the items that a member of theirs is, or -1.
    int columnNamed(const Node &column) const
    {
        // The name returned is a view, so the string NameOf() may decode into is kept alive until
        // the comparisons are done.
        std::string decoded;
        const std::string_view name = NameOf(m_doc, column, decoded);
        if (m_inner == Inner::Taxes) {
            static const char *const names[TaxColumnCount] = {"name", "percent", "check"};
            for (int c = 0; c < TaxColumnCount; ++c) {
                if (name == names[c])
                    return c;
            }
        } else {
            static const char *const names[ItemColumnCount]
                = {"item_column", "quantity_column", "amount_column", "total_column"};
            for (int c = 0; c < ItemColumnCount; ++c) {
                if (name == names[c])
                    return c;
            }
        }
        // An unknown column is reported rather than refused; the callers pass over its values.
        return -1;
    }
    ColumnTexts &columnAt(int column) { return m_inner == Inner::Taxes ? m_taxColumns[column] : m_itemColumns[column]; }

    const JsonDocument &m_doc;
    unsigned m_parts;
    const std::function<void(const ArchivedInvoice &)> &m_take;
    const std::function<bool(const QString &date)> &m_wanted;
    const std::function<bool(int number)> &m_wantedNumber;
    bool m_reading = false;
    bool m_dateSeen = false;
    enum class Inner { None, Totals, Taxes, Items } m_inner = Inner::None; // the member whose values come
    Kind m_innerKind = Kind::Null;
    std::string m_text;
    SharedTexts m_shared, m_taxTexts; // the taxes' own, so that dates and names do not crowd them out
    ArchivedInvoice m_invoice;
    ColumnTexts m_taxColumns[TaxColumnCount]
        = {ColumnTexts(TaxGridRows), ColumnTexts(TaxGridRows), ColumnTexts(TaxGridRows)};
    ColumnTexts m_itemColumns[ItemColumnCount]
        = {ColumnTexts(ItemGridRows), ColumnTexts(ItemGridRows), ColumnTexts(ItemGridRows), ColumnTexts(ItemGridRows)};
    std::uint64_t m_columnAt = std::numeric_limits<std::uint64_t>::max(); // the column whose entries come now
    int m_column = -1; // which one it is, or -1
};

// Cuts the archive's invoices into runs as the archive loads.
class RunCutter : public json::LoadWatcher
{
public:
    RunCutter(const JsonDocument &doc, std::size_t runSize, const std::function<void(ArchivedRun &run)> &send)
        : m_doc(doc), m_runSize(runSize), m_send(send)
    {
    }

    void memberStarts(const Node &) override { }
    void innerMember(const Node &) override { }
    void memberEnds(const Node &member) override
    {
        int number = 0;
        if (!IsInvoiceMember(m_doc, member, number))
            return;
        // The slice runs from the member's name to the end of its value: nameOff 10, valOff 18 and
        // valLen 40 give 48 bytes.
        m_run.add(m_doc.source().substr(member.nameOff, member.valOff + member.valLen - member.nameOff));
        // Tested after the whole member is added, so an invoice is never split between runs, and a
        // run can exceed m_runSize by part of its last invoice.
        if (m_run.size() >= m_runSize)
            send();
    }

    void finish()
    {
        if (m_run.size() > 0)
            send();
    }

private:
    void send()
    {
        // The receiver may swap another buffer into m_run. Clearing sets the size alone to zero,
        // so whichever buffer came back is filled next.
        m_send(m_run);
        m_run.clear();
    }

    const JsonDocument &m_doc;
    const std::size_t m_runSize;
    const std::function<void(ArchivedRun &run)> &m_send;
    ArchivedRun m_run;
};

} // namespace

// Keeps the bytes a complete JSON object after each call. A first member of 10 bytes gives a size
// of 12 with its braces; a second of 5 bytes puts a comma over the brace at index 11, fills 12 to
// 16 and closes at 17, for a size of 18.
void ArchivedRun::add(std::string_view member)
{
    // An opening brace or a comma before the member, and room for the closing brace after.
    const std::size_t needed = m_size + member.size() + 2;
    if (needed > m_bytes.capacity()) {
        // At least doubling keeps repeated adds from copying the run each time: with a capacity of
        // 100 and 150 bytes needed, 200 are taken. The old buffer stays in place until the copy is
        // made, so a failed allocation leaves the run as it was.
        json::ByteBuffer grown(std::max(needed, m_bytes.capacity() * 2));
        if (!grown.valid())
            throw std::bad_alloc();
        if (m_size > 0)
            std::memcpy(grown.data(), m_bytes.data(), m_size);
        m_bytes = std::move(grown);
    }
    char *const at = m_bytes.data();
    if (m_size == 0) {
        at[0] = '{';
        m_size = 1;
    } else {
        at[m_size - 1] = ','; // where the closing brace stood
    }
    std::memcpy(at + m_size, member.data(), member.size());
    m_size += member.size();
    at[m_size++] = '}';
}

void CutArchivedInvoices(const QString &archiveFile, std::size_t runSize,
                         const std::function<void(ArchivedRun &run)> &send)
{
    JsonDocument doc;
    RunCutter cutter(doc, runSize, send);
    LoadJsonFile(archiveFile, doc, &cutter);
    // Reached only when the load raised no error, so a part-filled run from a damaged archive is
    // dropped rather than sent.
    cutter.finish();
}

// The reader keeps references to m_doc, m_take, m_wanted and m_everyNumber, so m_reader must stay
// declared after them: members are built in declaration order and destroyed in reverse.
// m_everyNumber is empty, which lets every invoice number through.
ArchivedRunReader::ArchivedRunReader(const QString &archiveFile, unsigned parts,
                                     std::function<void(const ArchivedInvoice &)> take,
                                     std::function<bool(const QString &date)> wanted)
    : m_archiveFile(archiveFile), m_take(std::move(take)), m_wanted(std::move(wanted)),
      m_reader(std::make_unique<InvoiceReader>(m_doc, parts, m_take, m_wanted, m_everyNumber))
{
}

ArchivedRunReader::~ArchivedRunReader() = default;

void ArchivedRunReader::read(ArchivedRun &run)
{
    // An empty run has not even its braces, so it would not load as a JSON document.
    if (run.m_size == 0)
        return;
    // The cast holds because the constructor puts nothing but an InvoiceReader in m_reader; the
    // header knows just its base, as the class is local to this source.
    auto &reader = static_cast<InvoiceReader &>(*m_reader);
    reader.forget(); // an invoice a failed run left half read
    bool read = false;
    try {
        read = m_doc.load(run.m_bytes, run.m_size, &reader);
    } catch (const json::SyntaxError &) {
        read = false;
    }
    // The archive's own pass has checked these texts already; a run that still does not read
    // was cut wrongly, and the archive is not passed over for it.
    if (!read)
        throw StoreError(QStringLiteral("Unable to read file \"%1\"").arg(m_archiveFile));
    // The run keeps its memory whether its last invoice is taken or its take fails.
    try {
        // The run's earlier invoices were passed to take during load(), each when the next one
        // started. The last has no successor, so it is handed on here.
        reader.finish();
    } catch (...) {
        run.m_bytes = m_doc.takeBytes();
        throw;
    }
    run.m_bytes = m_doc.takeBytes();
}

void ReadArchivedInvoices(const QString &archiveFile, unsigned parts,
                          const std::function<void(const ArchivedInvoice &)> &take,
                          const std::function<bool(const QString &date)> &wanted,
                          const std::function<bool(int number)> &wantedNumber)
{
    JsonDocument doc;
    InvoiceReader reader(doc, parts, take, wanted, wantedNumber);
    LoadJsonFile(archiveFile, doc, &reader);
    // A load that fails skips this call, but invoices before the damage have already gone to take,
    // so a caller that catches the error holds a partial result. For a missing archive there is
    // nothing to hand on.
    reader.finish();
}

} // namespace tally
