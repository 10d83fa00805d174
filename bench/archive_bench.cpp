// Speed and memory of the invoice archive at scale.
//
//   archive_bench [--invoices N] [--reps R] [--dir FOLDER] [--from ARCHIVE] [--keep]
//
// Builds an archive of N invoices (5 item lines, 2 taxes) with the program's own store, and
// one of 5,000 before it: the build time per invoice at both sizes, and their ratio, show
// whether writing through one store stays linear. Then it measures, median of R runs each: reading the file's bytes;
// writing the same bytes to a new file with fdatasync and rename (the least any save can cost); LoadInvoice of one
// number; SaveInvoice of one number; and the peak memory of the process.
// --from measures a copy of an existing archive instead of building one; --keep leaves
// the temporary folder in place.

#include "app/memory_policy.h"
#include "bench_archive.h"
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
#include <unistd.h>
#include <vector>

using namespace tally;
using namespace bench;

namespace {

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

// The smaller archive that the build of the full one is compared with.
constexpr int SmallArchive = 5000;

int main(int argc, char *argv[])
{
    SetMemoryThresholds(); // as the program does
    const ArchiveOptions options = ParseArchiveOptions(argc, argv);
    int invoices = options.invoices;
    const int reps = options.reps;
    const QString &folder = options.folder;
    const QString &from = options.from;
    const bool keep = options.keep;
    double smallPerInvoice = 0;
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

    QElapsedTimer clock;
    clock.start();
    if (from.isEmpty() && invoices > SmallArchive) {
        const QString small = tmp.filePath("Small.json");
        if (!buildArchive(small, SmallArchive)) {
            std::fprintf(stderr, "building the archive failed\n");
            return 1;
        }
        smallPerInvoice = msSince(clock) * 1000 / SmallArchive;
        std::printf("build: %d invoices, %.1f us each\n", SmallArchive, smallPerInvoice);
        QFile::remove(small);
        clock.start();
    }
    if (!from.isEmpty()) {
        if (!QFile::copy(from, archive)) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(from));
            return 1;
        }
        QStringList numbers;
        TJSONConfig store;
        store.setFilename(archive);
        store.ObjectMemberNames("/", numbers);
        invoices = static_cast<int>(numbers.size());
    } else if (!buildArchive(archive, invoices)) {
        std::fprintf(stderr, "building the archive failed\n");
        return 1;
    }
    const double buildMs = msSince(clock);
    const qint64 fileSize = QFileInfo(archive).size();
    std::printf("invoices: %d\nfile: %.1f MB (built in %.1f s)\n", invoices, static_cast<double>(fileSize) / 1e6,
                buildMs / 1000);
    if (smallPerInvoice > 0) {
        const double perInvoice = buildMs * 1000 / invoices;
        std::printf("build: %d invoices, %.1f us each\nbuild per invoice, %d against %d: %.2f\n", invoices, perInvoice,
                    invoices, SmallArchive, perInvoice / smallPerInvoice);
    }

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
