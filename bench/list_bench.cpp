// Speed and memory of the Open Invoice window on a large archive.
//
//   list_bench [--invoices N] [--reps R] [--dir FOLDER] [--from ARCHIVE]
//
// Builds an archive of N invoices (or measures a copy of ARCHIVE, since building 100,000
// invoices one save at a time takes long), then measures, median of R runs each: loading the
// archive (LoadInvoice of one number), building the list (ListArchive), opening the whole
// window (list, table model, shown and painted), and one keystroke in its filter box
// (filtering, selecting the first match and repainting). It prints the ratios the window
// is held to and the peak memory while the window opens, against the file's size.

#include "app/memory_policy.h"
#include "bench_archive.h"
#include "dialogs/archive_list_model.h"
#include "dialogs/open_invoice_form.h"
#include "storage/archive.h"
#include "storage/archive_list.h"
#include "support/peak_memory.h"
#include "support/plain_invoice_form.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <malloc.h>
#include <memory>

using namespace tally;
using namespace bench;

int main(int argc, char *argv[])
{
    SetMemoryThresholds(); // as the program does
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const ArchiveOptions options = ParseArchiveOptions(argc, argv);
    int invoices = options.invoices;
    const int reps = options.reps;
    const QString &folder = options.folder;
    const QString &from = options.from;
    QTemporaryDir tmp(folder.isEmpty() ? QDir::tempPath() + "/list_bench-XXXXXX" : folder + "/list_bench-XXXXXX");
    const QString archive = tmp.filePath("Projects.json");
    if (!tmp.isValid() || (from.isEmpty() ? !buildArchive(archive, invoices) : !QFile::copy(from, archive))) {
        std::fprintf(stderr, "building the archive failed\n");
        return 1;
    }
    if (!from.isEmpty())
        invoices = static_cast<int>(ListArchive(archive).size());
    const double fileSize = static_cast<double>(QFileInfo(archive).size());
    std::printf("invoices: %d\nfile: %.1f MB\n", invoices, fileSize / 1e6);

    QApplication app(argc, argv);
    PlainInvoiceForm form;
    form.setInvoiceNumber((invoices + 1) / 2);
    std::vector<double> loadMs, listMs, openMs, keyMs;
    double peakOverFile = 0;
    double growthOverFile = 0;
    try {
        for (int rep = 0; rep < reps; ++rep) {
            QElapsedTimer t;
            malloc_trim(0);
            t.start();
            LoadInvoice(archive, form);
            loadMs.push_back(msSince(t));

            malloc_trim(0);
            t.start();
            const std::vector<ArchiveEntry> entries = ListArchive(archive);
            listMs.push_back(msSince(t));
            if (entries.size() != static_cast<std::size_t>(invoices)) {
                std::fprintf(stderr, "the list holds %zu invoices\n", entries.size());
                return 1;
            }

            malloc_trim(0);
            const double before = static_cast<double>(test::ResidentKb()) * 1024;
            test::ResetPeakResident();
            t.start();
            auto window = std::make_unique<OpenInvoiceForm>(ListArchive(archive));
            window->show();
            if (!QTest::qWaitForWindowExposed(window.get()))
                return 1;
            QApplication::processEvents();
            openMs.push_back(msSince(t));
            const double peak = static_cast<double>(test::PeakResidentKb()) * 1024;
            peakOverFile = std::max(peakOverFile, peak / fileSize);
            growthOverFile = std::max(growthOverFile, (peak - before) / fileSize);

            // The first keystroke is the costliest: every row is searched and many stay.
            auto *filter = window->findChild<QLineEdit *>("FilterEdit");
            t.start();
            QTest::keyClick(filter, 'w');
            QApplication::processEvents();
            keyMs.push_back(msSince(t));
            if (window->model().rowCount() == 0 || window->model().rowCount() == invoices) {
                std::fprintf(stderr, "the filter did not narrow the list\n");
                return 1;
            }
        }
    } catch (const StoreError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    const double load = median(loadMs), list = median(listMs), open = median(openMs), key = median(keyMs);
    std::printf("archive load (LoadInvoice): %.1f ms\nbuilding the list: %.1f ms\nwindow open: %.1f ms\n"
                "filter keystroke: %.1f ms\n",
                load, list, open, key);
    std::printf("list/load: %.2f (at most 1.5)\nkeystroke/load: %.3f (at most 0.2)\n", list / load, key / load);
    std::printf("peak memory while opening / file: %.2f (growth while opening / file: %.2f; at most 2)\n", peakOverFile,
                growthOverFile);
    return 0;
}
