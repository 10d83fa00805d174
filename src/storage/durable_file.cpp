#include "storage/durable_file.h"

#include "storage/store_error.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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
    // Unbuffered, so that a full disk shows in the write that meets it; the temporary file
    // is then dropped and the former file stays as it was.
    QSaveFile file(path);
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && write(file) && file.commit();
    if (!written)
        throw StoreError(QStringLiteral("Unable to create file \"%1\"").arg(path));
    SyncFolderOf(path);
}

} // namespace tally
