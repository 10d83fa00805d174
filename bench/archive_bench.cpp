// Speed and memory of the invoice archive at scale.
//
//   archive_bench [--invoices N] [--reps R] [--dir FOLDER] [--from ARCHIVE] [--keep]
//
// Builds an archive of N invoices (5 item lines, 2 taxes) with the program's own store,
// then measures, median of R runs each: reading the file's bytes; writing the same bytes
// to a new file with fdatasync and rename (the least any save can cost); LoadInvoice of
// one number; SaveInvoice of one number; and the peak memory of the process.
// --from measures a copy of an existing archive instead of building one; --keep leaves
// the temporary folder in place.

#include "storage/archive.h"
#include "storage/json_config.h"
#include "support/peak_memory.h"
#include "support/plain_invoice_form.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace tally;

namespace {

const char *const Customers[] = {"Northwind Traders", "Contoso Ltd.",         "Fabrikam Inc.",   "Adventure Works",
                                 "Tailspin Toys",     "Wide World Importers", "Margie's Travel", "Proseware, Inc."};
const char *const Streets[] = {"Main Street", "Oak Avenue", "Harbour Road", "Elm Drive", "Rue de la Paix"};
const char *const Items[] = {"Consulting, hourly rate",      "Widget, stainless steel 40 mm",
                             "Shipping crate (reusable)",    "Annual support contract",
                             "Printer paper A4, 500 sheets", "Café table, oak finish",
                             "Installation on site",         "USB-C cable 2 m"};

QString money(long cents)
{
    return QStringLiteral("$%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
}

// Writes one realistic invoice into the store the way SaveInvoice lays it out.
void writeInvoice(TJSONConfig &store, int number)
{
    const QString n = QString::number(number);
    const int k = number * 7919;
    const QString customer = QString::fromUtf8(Customers[k % 8]);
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
    QStringList item {"Items"}, qty {"Qty"}, amount {"Amount"}, total {"Total"};
    long subtotal = 0;
    for (int i = 0; i < 5; ++i) {
        const int q = 1 + (k + i) % 9;
        const long unit = 250 + ((k * (i + 3)) % 20000);
        item << QString::fromUtf8(Items[(k + i) % 8]);
        qty << QString::number(q);
        amount << money(unit);
        total << money(unit * q);
        subtotal += unit * q;
    }
    store.WriteTextList(n + "/items/item_column", item);
    store.WriteTextList(n + "/items/quantity_column", qty);
    store.WriteTextList(n + "/items/amount_column", amount);
    store.WriteTextList(n + "/items/total_column", total);
    store.WriteTextList(n + "/taxes/name", {"Tax", "GST", "PST"});
    store.WriteTextList(n + "/taxes/percent", {"%", "5", "7"});
    store.WriteTextList(n + "/taxes/check", {"", "1", k % 2 ? "1" : "0"});
    store.WriteBoolean(n + "/show_tax_summary", k % 3 != 0);
    const long tax = subtotal * (k % 2 ? 12 : 5) / 100;
    store.WriteText(n + "/shipping", money(1500));
    store.WriteTextList(n + "/totals", {money(subtotal), money(tax), money(1500), money(subtotal + tax + 1500)});
    store.WriteText(n + "/final_text",
                    QStringLiteral("Please make checks payable to %1.\r\nThank you for your business!")
                        .arg(QString::fromUtf8(Customers[(k + 3) % 8])));
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

double msSince(const QElapsedTimer &t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// The floor of a save: the same bytes to a new file, fdatasync, rename over the target.
bool writeFloor(const QByteArray &bytes, const QString &target)
{
    const QByteArray tmp = QFile::encodeName(target + ".floor");
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const char *p = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        p += n;
        left -= n;
    }
    const bool ok = ::fdatasync(fd) == 0;
    ::close(fd);
    return ok && ::rename(tmp.constData(), QFile::encodeName(target).constData()) == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    int invoices = 100000;
    int reps = 5;
    QString folder;
    QString from;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--keep") == 0)
            keep = true;
    }
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--keep") == 0) {
            --i;
            continue;
        }
        if (std::strcmp(argv[i], "--invoices") == 0)
            invoices = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--reps") == 0)
            reps = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--dir") == 0)
            folder = QString::fromLocal8Bit(argv[i + 1]);
        else if (std::strcmp(argv[i], "--from") == 0)
            from = QString::fromLocal8Bit(argv[i + 1]);
    }
    QTemporaryDir tmp(folder.isEmpty() ? QDir::tempPath() + "/archive_bench-XXXXXX" : folder + "/archive_bench-XXXXXX");
    if (!tmp.isValid()) {
        std::fprintf(stderr, "cannot create a temporary folder\n");
        return 1;
    }
    const QString archive = tmp.filePath("Projects.json");
    if (keep) {
        tmp.setAutoRemove(false);
        std::printf("folder: %s\n", qPrintable(tmp.path()));
    }

    // Built in a child process, so that its memory does not count in the peak.
    QElapsedTimer clock;
    clock.start();
    const pid_t child = from.isEmpty() ? fork() : -2;
    if (child == -2 && !QFile::copy(from, archive)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(from));
        return 1;
    }
    if (child == 0) {
        try {
            TJSONConfig store;
            store.setFilename(archive);
            store.setFormatted(true);
            for (int n = 1; n <= invoices; ++n)
                writeInvoice(store, n);
            store.Flush();
        } catch (const StoreError &e) {
            std::fprintf(stderr, "build failed: %s\n", e.what());
            _exit(1);
        }
        _exit(0);
    }
    int status = 0;
    if (child == -2) {
        QStringList numbers;
        TJSONConfig store;
        store.setFilename(archive);
        store.ObjectMemberNames("/", numbers);
        invoices = static_cast<int>(numbers.size());
    } else if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "building the archive failed\n");
        return 1;
    }
    const qint64 fileSize = QFileInfo(archive).size();
    std::printf("invoices: %d\nfile: %.1f MB (built in %.1f s)\n", invoices, static_cast<double>(fileSize) / 1e6,
                msSince(clock) / 1000);

    const int number = (invoices + 1) / 2;
    PlainInvoiceForm form;
    form.setInvoiceNumber(number);
    std::vector<double> readMs, floorMs, loadMs, saveMs;
    test::ResetPeakResident();
    for (int rep = 0; rep < reps; ++rep) {
        {
            QElapsedTimer t;
            t.start();
            QFile f(archive);
            if (!f.open(QIODevice::ReadOnly))
                return 1;
            QByteArray bytes = f.readAll();
            readMs.push_back(msSince(t));
            if (bytes.size() != QFileInfo(archive).size()) {
                std::fprintf(stderr, "short read\n");
                return 1;
            }
            t.start();
            if (!writeFloor(bytes, tmp.filePath("floor.json"))) {
                std::fprintf(stderr, "floor write failed\n");
                return 1;
            }
            floorMs.push_back(msSince(t));
        }
        malloc_trim(0);
        try {
            QElapsedTimer t;
            t.start();
            LoadInvoice(archive, form);
            loadMs.push_back(msSince(t));
            if (form.itemsGrid().cell(0, 5).isEmpty()) {
                std::fprintf(stderr, "the invoice did not load\n");
                return 1;
            }
            // A real edit, so that the saved invoice differs from the archived one.
            form.setDateText(QStringLiteral("4/%1/2021").arg(rep + 1));
            form.itemsGrid().setCell(0, 6, QStringLiteral("Extra line %1").arg(rep));
            t.start();
            SaveInvoice(archive, form);
            saveMs.push_back(msSince(t));
        } catch (const StoreError &e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
        malloc_trim(0);
    }
    const double peakBytes = static_cast<double>(test::PeakResidentKb()) * 1024;

    const double read = median(readMs), floor = median(floorMs), load = median(loadMs), save = median(saveMs);
    std::printf("read: %.1f ms\nfloor (write + fdatasync + rename): %.1f ms\n", read, floor);
    std::printf("LoadInvoice: %.1f ms\nSaveInvoice: %.1f ms\npeak memory: %.1f MB\n", load, save, peakBytes / 1e6);
    std::printf("load/read: %.2f\nsave/write: %.2f\npeak/file: %.2f\n", load / read, save / floor,
                peakBytes / static_cast<double>(fileSize));
    std::printf("ratio: %.2f\n", save / floor);
    return 0;
}
