#pragma once

#include <QLockFile>
#include <QString>

#include <functional>

namespace tally {

// How old a lock must be before it counts as abandoned even though its holder cannot be seen
// to have died (it runs on another machine sharing the folder, or holds on far too long). Far
// longer than any save or backup of a large archive takes; a lock whose process has died on this
// machine is taken over at once, whatever its age.
constexpr int ArchiveLockStaleMs = 5 * 60 * 1000;

// Keeps two copies of the program from losing each other's changes to the archive. Each
// read-modify-write of Projects.json (a save, a delete; and of the files kept beside it) holds
// this lock and loads the file only once it is held, so what it writes back is what the other
// copy last wrote plus its own change. The lock is the file "Projects.json.lock" in the
// configuration folder; it is released when the object goes.
//
//     ArchiveLock lock(configFolder);
//     if (!lock.acquire(askRetry))
//         return; // the user gave up: nothing was written
//     SaveInvoice(configFolder + "Projects.json", form);
class ArchiveLock
{
public:
    explicit ArchiveLock(const QString &configFolder);
    ~ArchiveLock() = default;
    ArchiveLock(const ArchiveLock &) = delete;
    ArchiveLock &operator=(const ArchiveLock &) = delete;

    // Takes the lock, waiting up to waitMs for another holder to let go. While it is still
    // held, asks askRetry with the holder as "host, process 1234": true waits again, false (or
    // no askRetry at all) gives up and returns false. Throws StoreError "Unable to create file
    // \"<lock file>\"" when the lock file cannot be made at all (a read-only or missing folder).
    bool acquire(const std::function<bool(const QString &holder)> &askRetry, int waitMs = 3000);
    bool isHeld() const;
    void release();
    QString lockFilePath() const;

private:
    bool tryFor(int waitMs);
    QString holder() const;

    QLockFile m_lock;
};

} // namespace tally
