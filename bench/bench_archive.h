/*
 * Turns the command line into settings, generates a test archive and reduces repeated timings to
 * one figure. buildArchive forks, and the child calls writeInvoice for each number on a single
 * store, then flushes it; only the exit status comes back to the parent, and the result itself is
 * the file at the given path. Invoice content is computed from the number alone, so runs of the
 * same size write the same data. A benchmark times its steps with msSince, collects the values and
 * passes them to median.
 */
#pragma once

// What the archive benchmarks share: a realistic invoice written the way SaveInvoice lays
// it out, timing, and an archive built outside the process that measures.

#include "storage/json_config.h"
#include "support/sample_invoice.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace bench {

using tally::TJSONConfig;
using tally::test::CentsText;

// The options both archive benchmarks take: --invoices N, --reps R, --dir FOLDER,
// --from ARCHIVE and the flag --keep.
struct ArchiveOptions
{
    int invoices = 100000;
    int reps = 5;
    QString folder;
    // When set, the benchmarks copy this archive and replace the invoice count with the number
    // found in it.
    QString from;
    bool keep = false;
};

// A value option in last place has no value and is skipped, as are unknown words. Text that atoi
// reads as 0 becomes 1, so there is at least one invoice and one repetition, which median relies
// on.
inline ArchiveOptions ParseArchiveOptions(int argc, char *argv[])
{
    ArchiveOptions options;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--keep") == 0)
            options.keep = true;
        else if (hasValue && std::strcmp(argv[i], "--invoices") == 0)
            options.invoices = std::max(1, std::atoi(argv[++i]));
        else if (hasValue && std::strcmp(argv[i], "--reps") == 0)
            options.reps = std::max(1, std::atoi(argv[++i]));
        else if (hasValue && std::strcmp(argv[i], "--dir") == 0)
            options.folder = QString::fromLocal8Bit(argv[++i]);
        else if (hasValue && std::strcmp(argv[i], "--from") == 0)
            options.from = QString::fromLocal8Bit(argv[++i]);
    }
    return options;
}

// The moduli in writeInvoice (8 customers, 5 streets, 8 items) are written out by hand and must
// change with these arrays.
inline const char *const Customers[]
    = {"Northwind Traders", "Contoso Ltd.",         "Fabrikam Inc.",   "Adventure Works",
       "Tailspin Toys",     "Wide World Importers", "Margie's Travel", "Proseware, Inc."};
inline const char *const Streets[] = {"Main Street", "Oak Avenue", "Harbour Road", "Elm Drive", "Rue de la Paix"};
inline const char *const Items[] = {"Consulting, hourly rate",      "Widget, stainless steel 40 mm",
                                    "Shipping crate (reusable)",    "Annual support contract",
                                    "Printer paper A4, 500 sheets", "Café table, oak finish",
                                    "Installation on site",         "USB-C cable 2 m"};

// Writes one realistic invoice into the store the way SaveInvoice lays it out.
inline void writeInvoice(TJSONConfig &store, int number)
{
    const QString n = QString::number(number);
    const int k = number * 7919;
    const QString customer = QString::fromUtf8(Customers[k % 8]);
    // Days stop at 28, so the date exists in every month. Invoice 1 has k = 7919 and gets
    // 12/24/2024.
    store.WriteText(n + "/date", QStringLiteral("%1/%2/20%3").arg(1 + k % 12).arg(1 + k % 28).arg(10 + k % 15));
    store.WriteText(n + "/customer_info",
                    QStringLiteral("%1\r\nPhone: 555-01%2\r\nFax:\r\nEmail: accounts@example.com\r\n"
                                   "Address: %3 %4, Springfield")
                        .arg(customer)
                        .arg(k % 100, 2, 10, QLatin1Char('0'))
                        .arg(1 + k % 990)
                        .arg(QString::fromUtf8(Streets[k % 5])));
    store.WriteText(n + "/shipping_info",
                    QStringLiteral("%1\r\nDock 4, %2 %3")
                        .arg(customer)
                        .arg(1 + k % 990)
                        .arg(QString::fromUtf8(Streets[(k / 5) % 5])));
    // Each list starts with its column heading, so the five item lines follow at indexes 1 to 5.
    QStringList item {"Items"}, qty {"Qty"}, amount {"Amount"}, total {"Total"};
    long subtotal = 0;
    for (int i = 0; i < 5; ++i) {
        const int q = 1 + (k + i) % 9;
        // In 64 bits: k * 7 passes 2^31 from invoice 38,741 on.
        const long unit = 250 + ((static_cast<long long>(k) * (i + 3)) % 20000);
        item << QString::fromUtf8(Items[(k + i) % 8]);
        qty << QString::number(q);
        amount << CentsText(unit);
        total << CentsText(unit * q);
        subtotal += unit * q;
    }
    store.WriteTextList(n + "/items/item_column", item);
    store.WriteTextList(n + "/items/quantity_column", qty);
    store.WriteTextList(n + "/items/amount_column", amount);
    store.WriteTextList(n + "/items/total_column", total);
    store.WriteTextList(n + "/taxes/name", {"Tax", "GST", "PST"});
    store.WriteTextList(n + "/taxes/percent", {"%", "5", "7"});
    // The second tax is ticked only for odd k; the tax sum below uses the same test, so the stored
    // totals agree with the ticks.
    store.WriteTextList(n + "/taxes/check", {"", "1", k % 2 ? "1" : "0"});
    store.WriteBoolean(n + "/show_tax_summary", k % 3 != 0);
    // Each tax rounded to cents on its own, as Calculate does.
    const auto percentOf = [subtotal](long percent) { return (subtotal * percent + 50) / 100; };
    const long tax = percentOf(5) + (k % 2 ? percentOf(7) : 0);
    store.WriteText(n + "/shipping", CentsText(1500));
    store.WriteTextList(n + "/totals",
                        {CentsText(subtotal), CentsText(tax), CentsText(1500), CentsText(subtotal + tax + 1500)});
    store.WriteText(n + "/final_text",
                    QStringLiteral("Please make checks payable to %1.\r\nThank you for your business!")
                        .arg(QString::fromUtf8(Customers[(k + 3) % 8])));
}

// Takes a copy because it sorts. The list must not be empty; an even count averages the middle
// two, so 4, 1, 3, 2 gives 2.5.
inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

inline double msSince(const QElapsedTimer &t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// Builds an archive of invoices 1 to count in a child process, so that its memory does not
// count in the peak of the process that measures.
inline bool buildArchive(const QString &path, int count)
{
    const pid_t child = fork();
    if (child == 0) {
        try {
            TJSONConfig store;
            store.setFilename(path);
            store.setFormatted(true);
            for (int n = 1; n <= count; ++n)
                writeInvoice(store, n);
            // Flushed inside the try, so a StoreError while writing ends the child with status 1.
            store.Flush();
        } catch (const tally::StoreError &e) {
            std::fprintf(stderr, "build failed: %s\n", e.what());
            _exit(1);
        }
        // _exit leaves out the stdio flush, so text the parent had buffered before the fork is not
        // printed twice.
        _exit(0);
    }
    int status = 0;
    // False also when fork failed (-1) or a signal ended the child.
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace bench
