#include "storage/durable_file.h"

#include "storage/store_error.h"

#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tally {

bool SyncFolderOf(const QString &filePath)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(filePath).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

void WriteFileDurably(const QString &path, const QByteArray &bytes)
{
    WriteFileDurably(path, [&bytes](QIODevice &file) { return file.write(bytes) == bytes.size(); });
}

void WriteFileDurably(const QString &path, const std::function<bool(QIODevice &file)> &write)
{
    QString reason;
    if (!TryWriteFileDurably(path, write, reason))
        throw StoreError(QStringLiteral("Unable to create file \"%1\"").arg(path));
}

bool TryWriteFileDurably(const QString &path, const std::function<bool(QIODevice &file)> &write, QString &reason)
{
    // Unbuffered, so that a full disk shows in the write that meets it; the temporary file
    // is then dropped and the former file stays as it was.
    QSaveFile file(path);
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    if (written) {
        errno = 0;
        written = write(file);
        // A write cut short by a full disk returns what it wrote without setting the file's error.
        const int writeError = errno;
        if (!written && file.error() == QFileDevice::NoError && writeError != 0) {
            reason = qt_error_string(writeError);
            return false;
        }
        written = written && file.commit();
    }
    if (!written) {
        reason = file.errorString();
        return false;
    }
    // QSaveFile replaces the file a link points to, so the folder that changed is the target's.
    const QString replaced = QFileInfo(path).canonicalFilePath();
    SyncFolderOf(replaced.isEmpty() ? path : replaced);
    return true;
}

bool WriteAndStartSync(QIODevice &file, std::string_view bytes)
{
    const auto size = static_cast<qint64>(bytes.size());
    if (size == 0)
        return true;
    const qint64 at = file.pos();
    if (file.write(bytes.data(), size) != size)
        return false;
    // A hint only: a failure here leaves the write as it is, and the final sync does it all.
    if (const auto *device = qobject_cast<const QFileDevice *>(&file); device && device->handle() >= 0)
        ::sync_file_range(device->handle(), at, size, SYNC_FILE_RANGE_WRITE);
    return true;
}

} // namespace tally
