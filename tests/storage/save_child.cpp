// A second copy of the program, for the tests that need one.
//
//   save_child <archive>
//       Saves invoice 7 of an archive over and over, its date alternating between "A" and "B",
//       until it is killed. Says "ready" once before the first save.
//   save_child --hold-lock <config folder>
//       Takes the archive lock, says "locked" and keeps it until it is killed.
//   save_child --locked-saves <config folder> <first> <last>
//       Says "ready", waits for a line on its input, then saves invoices first to last (dated
//       "date <n>") into the folder's archive, each under the lock. Exits 0 when all are saved.

#include "storage/archive.h"
#include "storage/archive_lock.h"
#include "storage/json_config.h"
#include "support/plain_invoice_form.h"

#include <QString>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void say(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

int saveOverAndOver(const QString &archive)
{
    say("ready");
    for (unsigned i = 0;; ++i) {
        tally::PlainInvoiceForm form;
        form.number = 7;
        form.setDateText(i % 2 ? QStringLiteral("B") : QStringLiteral("A"));
        try {
            tally::SaveInvoice(archive, form);
        } catch (...) {
            return 1;
        }
    }
}

int holdLock(const QString &folder)
{
    tally::ArchiveLock lock(folder);
    if (!lock.acquire({}))
        return 1;
    say("locked");
    for (;;)
        QThread::sleep(1);
}

int lockedSaves(const QString &folder, int first, int last)
{
    say("ready");
    char go[16];
    if (!std::fgets(go, sizeof go, stdin))
        return 2;
    try {
        for (int n = first; n <= last; ++n) {
            tally::ArchiveLock lock(folder);
            if (!lock.acquire([](const QString &) { return true; }))
                return 1;
            // Loaded only once the lock is held, so the other copy's last save is in it.
            tally::TJSONConfig archive;
            archive.setFilename(folder + QStringLiteral("Projects.json"));
            tally::PlainInvoiceForm form;
            form.number = n;
            form.setDateText(QStringLiteral("date %1").arg(n));
            tally::SaveInvoice(archive, form);
            lock.release();
            // A pause between saves, as between a person's, lets the other copy take its turn.
            QThread::msleep(2);
        }
    } catch (const tally::StoreError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 2)
        return saveOverAndOver(QString::fromLocal8Bit(argv[1]));
    if (argc == 3 && std::strcmp(argv[1], "--hold-lock") == 0)
        return holdLock(QString::fromLocal8Bit(argv[2]));
    if (argc == 5 && std::strcmp(argv[1], "--locked-saves") == 0)
        return lockedSaves(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
    return 2;
}
