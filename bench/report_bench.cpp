// Speed and memory of the tax and sales report on a large archive.
//
//   report_bench [--invoices N] [--reps R] [--dir FOLDER] [--from ARCHIVE] [--keep] [--year Y]
//
// Builds an archive of N invoices (or measures a copy of ARCHIVE) and a Payments.json with
// 50,000 payments over the first 40,000 of them, dated in the year Y (2020 unless told; every
// fourth invoice paid in two parts, every 97th void), then measures, median of R runs each:
// loading the archive (LoadInvoice of one number), the report for the year Y on the invoice
// date and on the payment date (LoadTaxReport: the archive and Payments.json read side by side),
// and the archive's one reading alone (ReadArchivedInvoices with the parts the report asks for).
// It prints the ratios the report is held to and the peak memory while it is built, against
// the two files' size. --keep leaves both files in place.

#include "app/memory_policy.h"
#include "bench_archive.h"
#include "bench_payments.h"
#include "books/archived_invoices.h"
#include "books/payment_book.h"
#include "books/tax_report.h"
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

int main(int argc, char *argv[])
{
    SetMemoryThresholds(); // as the program does
    QCoreApplication app(argc, argv);
    const ArchiveOptions options = ParseArchiveOptions(argc, argv);
    int year = 2020;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--year") == 0)
            year = std::atoi(argv[i + 1]);
    }
    QTemporaryDir tmp(options.folder.isEmpty() ? QDir::tempPath() + "/report_bench-XXXXXX"
                                               : options.folder + "/report_bench-XXXXXX");
    tmp.setAutoRemove(!options.keep);
    const QString archive = tmp.filePath("Projects.json");
    const QString payments = tmp.filePath("Payments.json");
    if (!tmp.isValid()
        || (options.from.isEmpty() ? !buildArchive(archive, options.invoices) : !QFile::copy(options.from, archive))) {
        std::fprintf(stderr, "building the archive failed\n");
        return 1;
    }
    // The built archive's dates are written the US way ("3/14/2021").
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    int invoices = 0;
    try {
        invoices = static_cast<int>(ArchivedNumbers(archive).size());
        const auto paidIn = [year](int number, int i) {
            return QDate(year, 1 + (number + 5 * i) % 12, 1 + number % 28).toString(Qt::ISODate);
        };
        if (!BuildPayments(payments, invoices, paidIn)) {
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

    const ReportPeriod period = YearOf(QDate(year, 1, 1));
    PlainInvoiceForm form;
    form.setInvoiceNumber((invoices + 1) / 2);
    std::vector<double> loadMs, readMs, bookMs, invoiceDateMs, paymentDateMs;
    std::vector<double> builderMs[2], ownMs[2]; // invoice date, payment date
    double peakOverFiles = 0;
    TaxReport byInvoiceDate, byPaymentDate;
    try {
        for (int rep = 0; rep < options.reps; ++rep) {
            QElapsedTimer t;
            malloc_trim(0);
            t.start();
            LoadInvoice(archive, form);
            loadMs.push_back(msSince(t));

            malloc_trim(0);
            t.start();
            int read = 0;
            ReadArchivedInvoices(archive, ArchivedTaxes | ArchivedBlocks, [&](const ArchivedInvoice &) { ++read; });
            readMs.push_back(msSince(t));
            if (read != invoices)
                return 1;

            malloc_trim(0);
            t.start();
            const PaymentBook book = LoadPaymentBook(payments);
            bookMs.push_back(msSince(t));

            // The report's own work: the same reading with the book already in, each call of the
            // builder timed.
            for (const ReportBasis basis : {ReportBasis::InvoiceDate, ReportBasis::PaymentDate}) {
                const std::size_t at = basis == ReportBasis::InvoiceDate ? 0 : 1;
                malloc_trim(0);
                t.start();
                QElapsedTimer own;
                own.start();
                TaxReportBuilder builder(period, basis, book);
                qint64 ownNs = own.nsecsElapsed();
                ReadArchivedInvoices(archive, ArchivedTaxes | ArchivedBlocks, [&](const ArchivedInvoice &invoice) {
                    own.start();
                    builder.add(invoice);
                    ownNs += own.nsecsElapsed();
                });
                own.start();
                if (builder.finish().invoiceCount == 0)
                    return 1;
                ownNs += own.nsecsElapsed();
                builderMs[at].push_back(msSince(t));
                ownMs[at].push_back(static_cast<double>(ownNs) / 1e6);
            }

            for (const ReportBasis basis : {ReportBasis::InvoiceDate, ReportBasis::PaymentDate}) {
                const bool onInvoiceDate = basis == ReportBasis::InvoiceDate;
                (onInvoiceDate ? byInvoiceDate : byPaymentDate) = TaxReport();
                malloc_trim(0);
                test::ResetPeakResident();
                t.start();
                (onInvoiceDate ? byInvoiceDate : byPaymentDate) = LoadTaxReport(archive, payments, period, basis);
                (onInvoiceDate ? invoiceDateMs : paymentDateMs).push_back(msSince(t));
                peakOverFiles = std::max(peakOverFiles, static_cast<double>(test::PeakResidentKb()) * 1024 / bothFiles);
            }
        }
    } catch (const StoreError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    for (const TaxReport *report : {&byInvoiceDate, &byPaymentDate}) {
        if (report->invoiceCount == 0) {
            std::fprintf(stderr, "no invoice was counted\n");
            return 1;
        }
        std::printf("%s basis, %d: %d invoices counted, %zu tax lines, %zu need recalculating, %zu without a "
                    "readable date, total $%.2f\n",
                    qPrintable(BasisText(report->basis)), year, report->invoiceCount, report->taxes.size(),
                    report->needsRecalculating.size(), report->noReadableDate.size(),
                    static_cast<double>(report->totalInvoiced) / 100);
        if (!report->needsRecalculating.empty())
            std::printf("  first set apart: %d, %s\n", report->needsRecalculating.front().number,
                        qPrintable(report->needsRecalculating.front().reason));
    }
    const double load = median(loadMs), read = median(readMs);
    const double invoiceDate = median(invoiceDateMs), paymentDate = median(paymentDateMs);
    std::printf("archive load (LoadInvoice): %.1f ms\nReadArchivedInvoices alone: %.1f ms\n"
                "Payments.json alone (LoadPaymentBook): %.1f ms\n"
                "invoice-date report from a book already read: %.1f ms, of which the report's own work %.1f ms\n"
                "payment-date report from a book already read: %.1f ms, of which the report's own work %.1f ms\n"
                "report on the invoice date: %.1f ms\nreport on the payment date: %.1f ms\n",
                load, read, median(bookMs), median(builderMs[0]), median(ownMs[0]), median(builderMs[1]),
                median(ownMs[1]), invoiceDate, paymentDate);
    std::printf("reading/load: %.2f\ninvoice-date report/load: %.2f (at most 1.5)\n"
                "payment-date report/load: %.2f (at most 1.5)\n",
                read / load, invoiceDate / load, paymentDate / load);
    std::printf("peak memory while the report is built / both files: %.2f (at most 2)\n", peakOverFiles);
    return 0;
}
