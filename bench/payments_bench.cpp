// Speed and memory of payments on a large archive.
//
//   payments_bench [--invoices N] [--reps R] [--dir FOLDER] [--from ARCHIVE] [--keep] [--parts]
//
// Builds an archive of N invoices (or measures a copy of ARCHIVE) and a Payments.json with
// 50,000 payments over the first 40,000 of them (some part-paid, some void), then measures,
// median of R runs each: loading the archive (LoadInvoice of one number), opening the
// Receivables window (the list, the book, the aging, the table, the chart; shown and painted),
// SaveInvoice of one number, and recording one payment (read, change and write Payments.json).
// It prints the ratios these are held to and the peak memory while Receivables opens, against
// the two files' size. --keep leaves both files in place. --parts also times the parts of the
// opening apart, each in its own runs: the list, Payments.json, the aging, the list and the
// book read side by side then aged, and the window's refresh of figures already aged.

#include "app/memory_policy.h"
#include "bench_archive.h"
#include "bench_payments.h"
#include "books/payment_book.h"
#include "books/receivables.h"
#include "dialogs/receivables_window.h"
#include "storage/archive.h"
#include "storage/archive_list.h"
#include "storage/store_error.h"
#include "support/peak_memory.h"
#include "support/plain_invoice_form.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <malloc.h>
#include <memory>

using namespace tally;
using namespace bench;

namespace {

void PrintSpread(const char *what, const std::vector<double> &ms)
{
    std::printf("  %s: %.1f ms (%.1f-%.1f)\n", what, median(ms), *std::min_element(ms.begin(), ms.end()),
                *std::max_element(ms.begin(), ms.end()));
}

// Each part of opening Receivables on its own, R runs each, median and range. False when the
// window was not shown.
bool TimeParts(const QString &archive, const QString &payments, const QDate &asOf, int reps)
{
    std::vector<double> listMs, bookMs, agingMs, bothMs, windowMs;
    const std::vector<ArchiveEntry> entries = ListArchive(archive);
    const PaymentBook book = LoadPaymentBook(payments);
    QElapsedTimer t;
    for (int rep = 0; rep < reps; ++rep) {
        malloc_trim(0);
        t.start();
        const std::vector<ArchiveEntry> listed = ListArchive(archive);
        listMs.push_back(msSince(t));
    }
    for (int rep = 0; rep < reps; ++rep) {
        malloc_trim(0);
        t.start();
        const PaymentBook read = LoadPaymentBook(payments);
        bookMs.push_back(msSince(t));
    }
    for (int rep = 0; rep < reps; ++rep) {
        malloc_trim(0);
        t.start();
        const Receivables aged = AgeReceivables(entries, book, asOf);
        agingMs.push_back(msSince(t));
    }
    for (int rep = 0; rep < reps; ++rep) {
        malloc_trim(0);
        t.start();
        const Receivables aged = LoadReceivables(archive, payments, asOf);
        bothMs.push_back(msSince(t));
    }
    for (int rep = 0; rep < reps; ++rep) {
        std::optional<Receivables> ready = AgeReceivables(entries, book, asOf);
        malloc_trim(0);
        t.start();
        auto window = std::make_unique<ReceivablesWindow>(asOf);
        window->ageOn = [&](const QDate &) { return std::move(ready); };
        window->refresh();
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return false;
        QApplication::processEvents();
        windowMs.push_back(msSince(t));
    }
    std::printf("parts, apart:\n");
    PrintSpread("ListArchive", listMs);
    PrintSpread("LoadPaymentBook", bookMs);
    PrintSpread("AgeReceivables", agingMs);
    PrintSpread("LoadReceivables (list and book side by side, aged)", bothMs);
    PrintSpread("window of figures aged already (refresh, show, paint)", windowMs);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    SetMemoryThresholds(); // as the program does
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const ArchiveOptions options = ParseArchiveOptions(argc, argv);
    bool parts = false;
    for (int i = 1; i < argc; ++i)
        parts = parts || std::strcmp(argv[i], "--parts") == 0;
    int invoices = options.invoices;
    QTemporaryDir tmp(options.folder.isEmpty() ? QDir::tempPath() + "/payments_bench-XXXXXX"
                                               : options.folder + "/payments_bench-XXXXXX");
    tmp.setAutoRemove(!options.keep);
    const QString archive = tmp.filePath("Projects.json");
    const QString payments = tmp.filePath("Payments.json");
    if (!tmp.isValid()
        || (options.from.isEmpty() ? !buildArchive(archive, invoices) : !QFile::copy(options.from, archive))) {
        std::fprintf(stderr, "building the archive failed\n");
        return 1;
    }
    QApplication app(argc, argv);
    // The built archive's dates are written the US way ("3/14/2021").
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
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

    PlainInvoiceForm form;
    form.setInvoiceNumber((invoices + 1) / 2);
    std::vector<double> loadMs, openMs, saveMs, recordMs;
    double peakOverFiles = 0;
    try {
        for (int rep = 0; rep < options.reps; ++rep) {
            QElapsedTimer t;
            malloc_trim(0);
            t.start();
            LoadInvoice(archive, form);
            loadMs.push_back(msSince(t));

            malloc_trim(0);
            test::ResetPeakResident();
            t.start();
            auto window = std::make_unique<ReceivablesWindow>(QDate(2026, 12, 16));
            window->ageOn = [&](const QDate &asOf) -> std::optional<Receivables> {
                return LoadReceivables(archive, payments, asOf);
            };
            if (!window->refresh())
                return 1;
            window->show();
            if (!QTest::qWaitForWindowExposed(window.get()))
                return 1;
            QApplication::processEvents();
            openMs.push_back(msSince(t));
            peakOverFiles = std::max(peakOverFiles, static_cast<double>(test::PeakResidentKb()) * 1024 / bothFiles);
            if (window->shown().open.empty()) {
                std::fprintf(stderr, "no open invoice was aged\n");
                return 1;
            }
            window.reset();

            malloc_trim(0);
            t.start();
            SaveInvoice(archive, form);
            saveMs.push_back(msSince(t));

            malloc_trim(0);
            t.start();
            {
                PaymentsStore store(payments);
                PaymentRecord record = store.record(PaidInvoices / 2);
                record.payments.push_back(
                    Payment {QStringLiteral("2026-12-16"), QStringLiteral("$1.00"), QStringLiteral("Cash"), QString()});
                store.put(PaidInvoices / 2, record);
                store.flush();
            }
            recordMs.push_back(msSince(t));
        }
    } catch (const StoreError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    if (parts) {
        try {
            if (!TimeParts(archive, payments, QDate(2026, 12, 16), options.reps))
                return 1;
        } catch (const StoreError &e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.message()));
            return 1;
        }
    }
    const double load = median(loadMs);
    const double open = median(openMs);
    const double save = median(saveMs);
    const double record = median(recordMs);
    std::printf("archive load (LoadInvoice): %.1f ms\nReceivables open: %.1f ms\nSaveInvoice: %.1f ms\n"
                "recording one payment: %.1f ms\n",
                load, open, save, record);
    std::printf("receivables/load: %.2f (at most 1.5)\nrecord/save: %.3f (at most 0.5)\n", open / load, record / save);
    std::printf("peak memory while Receivables opens / both files: %.2f (at most 2)\n", peakOverFiles);
    return 0;
}
