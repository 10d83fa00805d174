// Speed and memory of the customer and item suggestions on a large archive.
//
//   reuse_bench [--invoices N] [--reps R] [--dir FOLDER] [--from ARCHIVE] [--archived]
//
// Builds an archive of N invoices (or measures a copy of ARCHIVE), then measures, median of R
// runs each: loading the archive (LoadInvoice of one number), reading the index of customers
// and items (ReuseIndex::Read), and the suggestions for one keystroke (matching and the rows the
// list shows) for customers and items, on texts that match many, few and none. It prints the
// ratios the suggestions are held to and the memory of the index against the file's size.
//
// --archived also times, in the same runs, reading every archived invoice for the reports
// (ReadArchivedInvoices): with the taxes and blocks a tax report reads, and with the items too,
// as an export reads them.

#include "app/memory_policy.h"
#include "bench_archive.h"
#include "books/archived_invoices.h"
#include "books/reuse_index.h"
#include "storage/archive.h"
#include "support/peak_memory.h"
#include "support/plain_invoice_form.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <malloc.h>
#include <memory>

using namespace tally;
using namespace bench;

namespace {

// What one keystroke costs: the matches and the texts of the rows the list would show.
qsizetype Suggest(const ReuseIndex &index, const QString &typed, bool customers)
{
    QStringList rows;
    if (customers) {
        for (int at : index.customersMatching(typed, 50))
            rows << index.customers()
                        .at(static_cast<std::size_t>(at))
                        .customerInfo.split(QStringLiteral("\r\n"))
                        .join(QStringLiteral(", "));
    } else {
        for (int at : index.itemsMatching(typed, 50))
            rows << index.items().at(static_cast<std::size_t>(at)).description;
    }
    return rows.size();
}

// What a report keeps of the archived invoices it is shown: here only counts, so that the
// reading is what is timed.
struct ArchivedCounts
{
    long invoices = 0, taxes = 0, items = 0;
};

ArchivedCounts ReadArchived(const QString &archive, unsigned parts)
{
    ArchivedCounts counts;
    ReadArchivedInvoices(archive, parts, [&](const ArchivedInvoice &invoice) {
        ++counts.invoices;
        counts.taxes += static_cast<long>(invoice.taxes.size());
        counts.items += static_cast<long>(invoice.items.size());
    });
    return counts;
}

} // namespace

int main(int argc, char *argv[])
{
    SetMemoryThresholds(); // as the program does
    QCoreApplication app(argc, argv);
    const ArchiveOptions options = ParseArchiveOptions(argc, argv);
    const int reps = options.reps;
    bool archived = false;
    for (int i = 1; i < argc; ++i)
        archived = archived || std::strcmp(argv[i], "--archived") == 0;
    QTemporaryDir tmp(options.folder.isEmpty() ? QDir::tempPath() + "/reuse_bench-XXXXXX"
                                               : options.folder + "/reuse_bench-XXXXXX");
    const QString archive = tmp.filePath("Projects.json");
    if (!tmp.isValid()
        || (options.from.isEmpty() ? !buildArchive(archive, options.invoices) : !QFile::copy(options.from, archive))) {
        std::fprintf(stderr, "building the archive failed\n");
        return 1;
    }
    const double fileSize = static_cast<double>(QFileInfo(archive).size());

    PlainInvoiceForm form;
    std::vector<double> loadMs, readMs, taxReadMs, exportReadMs;
    ArchivedCounts taxCounts, exportCounts;
    double peakGrowthOverFile = 0;
    double keptOverFile = 0;
    std::unique_ptr<ReuseIndex> index;
    try {
        for (int rep = 0; rep < reps; ++rep) {
            QElapsedTimer t;
            index.reset();
            malloc_trim(0);
            t.start();
            LoadInvoice(archive, form);
            loadMs.push_back(msSince(t));

            malloc_trim(0);
            const double before = static_cast<double>(test::ResidentKb()) * 1024;
            test::ResetPeakResident();
            t.start();
            index = std::make_unique<ReuseIndex>(ReuseIndex::Read(archive));
            readMs.push_back(msSince(t));
            malloc_trim(0);
            const double peak = static_cast<double>(test::PeakResidentKb()) * 1024;
            const double kept = static_cast<double>(test::ResidentKb()) * 1024;
            peakGrowthOverFile = std::max(peakGrowthOverFile, (peak - before) / fileSize);
            keptOverFile = std::max(keptOverFile, (kept - before) / fileSize);

            if (archived) {
                malloc_trim(0);
                t.start();
                taxCounts = ReadArchived(archive, ArchivedTaxes | ArchivedBlocks);
                taxReadMs.push_back(msSince(t));
                malloc_trim(0);
                t.start();
                exportCounts = ReadArchived(archive, ArchivedTaxes | ArchivedBlocks | ArchivedItems);
                exportReadMs.push_back(msSince(t));
            }
        }
    } catch (const StoreError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("file: %.1f MB\ndistinct customers: %zu\ndistinct items: %zu\n", fileSize / 1e6,
                index->customers().size(), index->items().size());

    struct Typed
    {
        const char *text;
        bool customers;
    };
    // Many matches (the list fills from the first ones), some only inside the texts, none (every
    // entry is looked at).
    const Typed keys[] = {{"no", true}, {"co", true}, {"ee", true}, {"qx", true}, {"ca", false}, {"qx", false}};
    double slowestKey = 0;
    for (const Typed &key : keys) {
        std::vector<double> keyMs;
        qsizetype offered = 0;
        for (int rep = 0; rep < std::max(reps, 5); ++rep) {
            QElapsedTimer t;
            t.start();
            offered = Suggest(*index, QString::fromUtf8(key.text), key.customers);
            keyMs.push_back(msSince(t));
        }
        const double ms = median(keyMs);
        slowestKey = std::max(slowestKey, ms);
        std::printf("keystroke \"%s\" (%s): %.2f ms, %lld offered\n", key.text, key.customers ? "customers" : "items",
                    ms, static_cast<long long>(offered));
    }

    const double load = median(loadMs), read = median(readMs);
    std::printf("archive load (LoadInvoice): %.1f ms\nreading the index: %.1f ms\n", load, read);
    std::printf("index/load: %.2f (at most 1.5)\nslowest keystroke/load: %.4f (at most 0.05)\n", read / load,
                slowestKey / load);
    std::printf("peak memory growth while reading / file: %.2f; index kept / file: %.2f (at most 2)\n",
                peakGrowthOverFile, keptOverFile);
    if (archived) {
        const double taxRead = median(taxReadMs), exportRead = median(exportReadMs);
        std::printf("archived invoices, taxes and blocks: %.1f ms (%ld invoices, %ld taxes)\n"
                    "archived invoices, with the items: %.1f ms (%ld items)\n",
                    taxRead, taxCounts.invoices, taxCounts.taxes, exportRead, exportCounts.items);
        std::printf("tax report read/load: %.2f (at most 1.5)\nexport read/load: %.2f (at most 2)\n", taxRead / load,
                    exportRead / load);
    }
    return 0;
}
