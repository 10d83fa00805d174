// Speed and memory of the accountant's exports on a large archive.
//
//   export_bench [--invoices N] [--reps R] [--dir FOLDER] [--from ARCHIVE] [--keep]
//
// Builds an archive of N invoices (or measures a copy of ARCHIVE) and a Payments.json with
// 50,000 payments over the first 40,000 of them (some part-paid, some void), then measures,
// median of R runs each: loading the archive (LoadInvoice of one number), each export over all
// years (the register, Xero, QuickBooks Online) and, apart, the one pass over the archive that
// the imports ask for (ReadArchivedInvoices with the blocks, taxes and items). It prints the
// ratios the exports are held to and the peak memory of each export against the two files'
// size. --keep leaves the files in place.

#include "app/memory_policy.h"
#include "bench_archive.h"
#include "bench_payments.h"
#include "books/accountant_export.h"
#include "books/archived_invoices.h"
#include "books/payment_book.h"
#include "storage/archive.h"
#include "storage/archive_list.h"
#include "storage/store_error.h"
#include "support/peak_memory.h"
#include "support/plain_invoice_form.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <malloc.h>

using namespace tally;
using namespace bench;

namespace {

struct Measured
{
    std::vector<double> ms;
    double peakOverFiles = 0;
    ExportSummary summary;
};

} // namespace

int main(int argc, char *argv[])
{
    SetMemoryThresholds(); // as the program does
    QCoreApplication app(argc, argv);
    const ArchiveOptions options = ParseArchiveOptions(argc, argv);
    int invoices = options.invoices;
    QTemporaryDir tmp(options.folder.isEmpty() ? QDir::tempPath() + "/export_bench-XXXXXX"
                                               : options.folder + "/export_bench-XXXXXX");
    tmp.setAutoRemove(!options.keep);
    const QString archive = tmp.filePath("Projects.json");
    const QString payments = tmp.filePath("Payments.json");
    if (!tmp.isValid()
        || (options.from.isEmpty() ? !buildArchive(archive, invoices) : !QFile::copy(options.from, archive))) {
        std::fprintf(stderr, "building the archive failed\n");
        return 1;
    }
    // The built archive's dates are written the US way ("3/14/2021").
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    try {
        if (!options.from.isEmpty())
            invoices = static_cast<int>(ListArchive(archive).size());
        if (!BuildPayments(payments, invoices, PaidInNovember)) {
            std::fprintf(stderr, "building the payments failed\n");
            return 1;
        }
    } catch (const StoreError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    const double bothFiles = static_cast<double>(QFileInfo(archive).size() + QFileInfo(payments).size());
    std::printf("invoices: %d\narchive: %.1f MB\nPayments.json: %.1f MB (%d payments)\n", invoices,
                static_cast<double>(QFileInfo(archive).size()) / 1e6,
                static_cast<double>(QFileInfo(payments).size()) / 1e6, PaymentCount);

    const ReportPeriod allYears {QDate(1900, 1, 1), QDate(2999, 12, 31)};
    const ExportMapping mapping {
        QStringLiteral("200"),
        {{QStringLiteral("GST"), QStringLiteral("OUTPUT")}, {QStringLiteral("GST + PST"), QStringLiteral("OUTPUT2")}},
        QStringLiteral("NONE")};
    const ExportFormat formats[] = {ExportFormat::Register, ExportFormat::Xero, ExportFormat::QuickBooks};
    const char *const names[] = {"register", "xero", "quickbooks"};
    Measured measured[3];
    std::vector<double> loadMs, passMs, registerPassMs, bookMs;

    PlainInvoiceForm form;
    form.setInvoiceNumber((invoices + 1) / 2);
    try {
        for (int rep = 0; rep < options.reps; ++rep) {
            QElapsedTimer t;
            malloc_trim(0);
            t.start();
            LoadInvoice(archive, form);
            loadMs.push_back(msSince(t));

            for (int f = 0; f < 3; ++f) {
                const QString out = tmp.filePath(QStringLiteral("%1.csv").arg(QLatin1String(names[f])));
                malloc_trim(0);
                test::ResetPeakResident();
                t.start();
                measured[f].summary = WriteAccountantExport(formats[f], archive, payments, allYears, mapping, out,
                                                            QDate(2026, 12, 16), locale);
                measured[f].ms.push_back(msSince(t));
                measured[f].peakOverFiles = std::max(measured[f].peakOverFiles,
                                                     static_cast<double>(test::PeakResidentKb()) * 1024 / bothFiles);
            }

            malloc_trim(0);
            t.start();
            qsizetype items = 0;
            ReadArchivedInvoices(archive, ArchivedBlocks | ArchivedTaxes | ArchivedItems,
                                 [&](const ArchivedInvoice &invoice) { items += invoice.items.size(); });
            passMs.push_back(msSince(t));

            malloc_trim(0);
            t.start();
            ReadArchivedInvoices(archive, ArchivedBlocks | ArchivedTaxes,
                                 [&](const ArchivedInvoice &invoice) { items += invoice.taxes.size(); });
            registerPassMs.push_back(msSince(t));

            malloc_trim(0);
            t.start();
            items += static_cast<qsizetype>(LoadPaymentBook(payments).records.size());
            bookMs.push_back(msSince(t));
            if (items == 0) {
                std::fprintf(stderr, "the archive holds no item\n");
                return 1;
            }
        }
    } catch (const StoreError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    const double load = median(loadMs);
    std::printf("archive load (LoadInvoice): %.1f ms\n", load);
    std::printf("ReadArchivedInvoices (blocks, taxes, items) alone: %.1f ms (%.2f x load)\n", median(passMs),
                median(passMs) / load);
    std::printf("ReadArchivedInvoices (blocks, taxes) alone: %.1f ms (%.2f x load)\n", median(registerPassMs),
                median(registerPassMs) / load);
    std::printf("LoadPaymentBook alone: %.1f ms\n", median(bookMs));
    for (int f = 0; f < 3; ++f) {
        const double ms = median(measured[f].ms);
        const ExportSummary &s = measured[f].summary;
        std::printf("%s export: %.1f ms, %d invoices, %d rows, %d without a readable date, %.1f MB\n", names[f], ms,
                    s.invoices, s.rows, s.noReadableDate,
                    static_cast<double>(QFileInfo(tmp.filePath(QStringLiteral("%1.csv").arg(names[f]))).size()) / 1e6);
        std::printf("  %s/load: %.2f (at most 2)\n  peak memory / both files: %.2f (at most 2)\n", names[f], ms / load,
                    measured[f].peakOverFiles);
    }
    return 0;
}
