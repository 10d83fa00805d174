/*
 * Guards the archive folder with a lock file: acquire runs timed rounds of tryFor and, after each
 * failed one, lets the caller choose whether to go on, naming the holder recorded in the lock
 * file.
 */
#include "storage/archive_lock.h"

#include "storage/store_error.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

namespace tally {

ArchiveLock::ArchiveLock(const QString &configFolder)
    : m_lock(QDir(configFolder).filePath(QStringLiteral("Projects.json.lock")))
{
    m_lock.setStaleLockTime(ArchiveLockStaleMs);
}

bool ArchiveLock::acquire(const std::function<bool(const QString &holder)> &askRetry, int waitMs)
{
    // Calls are not counted: a second acquire succeeds at once, and a single release then gives
    // the lock up.
    if (m_lock.isLocked())
        return true;
    while (!tryFor(waitMs)) {
        if (!askRetry || !askRetry(holder()))
            return false;
    }
    return true;
}

bool ArchiveLock::tryFor(int waitMs)
{
    // QLockFile's own wait first sleeps 100 ms and then twice as long each time; a save holds
    // the lock for milliseconds, so a short, growing pause hands it over sooner.
    const QDeadlineTimer deadline(qMax(waitMs, 0));
    // Pauses run 2, 4, 8, 16, 32, then 50 ms, each cut to the time left, so one last try follows
    // the deadline; a waitMs of 0 still tries once.
    unsigned long pauseMs = 2;
    for (;;) {
        if (m_lock.tryLock(0))
            return true;
        // Only a lock held elsewhere is worth waiting for.
        if (m_lock.error() != QLockFile::LockFailedError)
            throw StoreError(QStringLiteral("Unable to create file \"%1\"").arg(lockFilePath()));
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return false;
        QThread::msleep(qMin<unsigned long>(pauseMs, static_cast<unsigned long>(left)));
        pauseMs = qMin<unsigned long>(pauseMs * 2, 50);
    }
}

bool ArchiveLock::isHeld() const
{
    return m_lock.isLocked();
}

void ArchiveLock::release()
{
    m_lock.unlock();
}

QString ArchiveLock::lockFilePath() const
{
    return m_lock.fileName();
}

QString ArchiveLock::holder() const
{
    qint64 pid = 0;
    QString host;
    QString application;
    // The holder may have let go since the last try, leaving nothing to read.
    if (!m_lock.getLockInfo(&pid, &host, &application))
        return QStringLiteral("unknown");
    const QString process = QStringLiteral("process %1").arg(pid);
    return host.isEmpty() ? process : host + QStringLiteral(", ") + process;
}

} // namespace tally
