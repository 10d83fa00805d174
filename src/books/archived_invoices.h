#pragma once

#include "books/ordered_lanes.h"
#include "storage/json_document.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace tally {

// One item line of an archived invoice, as the grid would show it.
struct ArchivedItem
{
    QString description, quantity, amount, total;
};

// A tax that counts on an archived invoice: named, with a percentage, and ticked.
struct ArchivedTax
{
    QString name, percent;
};

// One item line's cells as they stand in the archive, as UTF-8: for a reader that writes them
// out again, with no texts made of them in between. They are valid only while the invoice is
// being taken.
struct ArchivedItemCells
{
    std::string_view description, quantity, amount, total;
};

// What a report or an export reads of one archived invoice.
struct ArchivedInvoice
{
    int number = 0;
    QString date;
    QString customerInfo; // lines joined by CR LF, as stored
    QString shippingInfo;
    QString shipping; // the Shipping box as stored
    QStringList totals; // Subtotal, Tax Total, Shipping, Total
    std::vector<ArchivedTax> taxes; // the ticked taxes with a name and a percentage, in grid order
    std::vector<ArchivedItem> items; // the grid's rows below the heading, up to the last one stored
    std::vector<ArchivedItemCells> itemCells; // the same rows, when asked for as cells

    QString total(int row) const { return row < totals.size() ? totals.at(row) : QString(); }
};

// The parts of an invoice a reader wants beyond its number, date and totals, which come always.
enum ArchivedParts : unsigned {
    ArchivedBlocks = 1, // the customer and shipping blocks
    ArchivedTaxes = 2,
    ArchivedItems = 4,
    ArchivedShipping = 8,
    ArchivedItemsAsCells = 16, // the items as UTF-8 cells rather than texts
    ArchivedCustomerLine = 32, // the customer block's first line alone, as customerInfo
    ArchivedCustomer = 64, // the customer block alone, without the shipping block
};

// Passes every archived invoice to take, in archive order, while the archive loads: one pass
// over the file, and only the parts asked for are decoded. Members missing from an invoice
// read as loading it would read them. A missing archive holds none; a damaged one raises the
// store's error.
//
// With wanted, an invoice whose date text it refuses is not passed on, and what follows its
// date in the file is not decoded: a report of one quarter reads the other quarters' invoices
// no further than their dates. With wantedNumber, an invoice whose number it refuses is not
// passed on and none of it is decoded: a report on the payment date reads only the invoices
// paid in its period. wantedNumber is asked as each invoice starts, so its answer may change
// while the archive is read.
void ReadArchivedInvoices(const QString &archiveFile, unsigned parts,
                          const std::function<void(const ArchivedInvoice &)> &take,
                          const std::function<bool(const QString &date)> &wanted = {},
                          const std::function<bool(int number)> &wantedNumber = {});

// The texts of a run of archived invoices, cut from the archive while it loads, so that another
// thread can read them (ArchivedRunReader): the invoices' members as they stand in the file,
// within braces. A run is filled, read and cleared again, keeping its memory.
class ArchivedRun
{
public:
    std::size_t size() const { return m_size; }
    // Empty, with the memory it had.
    void clear() { m_size = 0; }
    // Adds one member's text, name and value.
    void add(std::string_view member);

private:
    friend class ArchivedRunReader;
    json::ByteBuffer m_bytes;
    std::size_t m_size = 0; // with the closing brace, which add() leaves room for
};

// Passes the archive's invoices to send in runs of about runSize bytes, while the archive loads:
// the one pass checks the whole file, as ReadArchivedInvoices does, and decodes nothing of
// the invoices. Whatever send leaves in the run it is given is cleared and filled again. A
// missing archive holds none; a damaged one raises the store's error, and no run is sent
// after the damage is met; an error that send raises ends the pass.
void CutArchivedInvoices(const QString &archiveFile, std::size_t runSize,
                         const std::function<void(ArchivedRun &run)> &send);

// Reads runs of archiveFile in turn as ReadArchivedInvoices reads the archive, with the same
// parts, take and wanted, keeping the texts it has learnt from one run to the next. Each thread
// that reads runs has one of its own.
class ArchivedRunReader
{
public:
    ArchivedRunReader(const QString &archiveFile, unsigned parts, std::function<void(const ArchivedInvoice &)> take,
                      std::function<bool(const QString &date)> wanted = {});
    ~ArchivedRunReader();
    ArchivedRunReader(const ArchivedRunReader &) = delete;
    ArchivedRunReader &operator=(const ArchivedRunReader &) = delete;

    // Passes the run's invoices to take, in order; the run keeps its memory.
    void read(ArchivedRun &run);

private:
    const QString m_archiveFile; // to name in an error
    std::function<void(const ArchivedInvoice &)> m_take;
    std::function<bool(const QString &date)> m_wanted;
    const std::function<bool(int number)> m_everyNumber;
    JsonDocument m_doc;
    std::unique_ptr<json::LoadWatcher> m_reader;
};

// The archive in runs of this size, read on lanes: few enough hand-overs, and texts of rows near
// the size of a write. The reader holds back when the lanes lag by QueuedRuns. They lag while
// an export waits for Payments.json, which takes about a quarter of the archive's reading: room
// for a third of an archive of 100,000 invoices, in memory a fifth of its size.
constexpr std::size_t RunSize = std::size_t(1) << 18;
constexpr std::size_t QueuedRuns = 128;

// Cuts the archive into runs (CutArchivedInvoices) and reads them on `lanes` threads:
// make(lane, batch) reads the batch's run on a lane, deliver(lane, batch) hands on what it
// found, one batch at a time in the archive's order (OrderedLanes). A Batch holds its run as
// `run` and empties itself with clear(). False when a deliver() returned false; a failure of
// the archive or of a lane raises its error.
template<class Batch>
bool ReadRunsOnLanes(const QString &archiveFile, std::size_t lanes, typename OrderedLanes<Batch>::Make make,
                     typename OrderedLanes<Batch>::Deliver deliver)
{
    OrderedLanes<Batch> ordered(lanes, QueuedRuns, std::move(make), std::move(deliver));
    CutArchivedInvoices(archiveFile, RunSize, [&](ArchivedRun &run) {
        Batch batch;
        if (ordered.reuse(batch))
            batch.clear();
        std::swap(batch.run, run);
        ordered.send(std::move(batch));
    });
    return ordered.finish();
}

} // namespace tally
