#include "storage/backups.h"

#include "storage/durable_file.h"
#include "storage/store_error.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <vector>

namespace tally {

namespace {

const QRegularExpression BackupName(QStringLiteral("^Projects-(\\d{8}-\\d{6})(?:-(\\d+))?\\.json$"));

void DeleteOldBackups(QDir &folder)
{
    struct Backup
    {
        QString stamp;
        int count;
        QString name;
    };
    std::vector<Backup> backups;
    for (const QString &name : folder.entryList(QDir::Files)) {
        const QRegularExpressionMatch match = BackupName.match(name);
        if (match.hasMatch())
            backups.push_back({match.captured(1), match.captured(2).isEmpty() ? 1 : match.captured(2).toInt(), name});
    }
    if (backups.size() <= static_cast<std::size_t>(KeptBackups))
        return;
    std::sort(backups.begin(), backups.end(), [](const Backup &a, const Backup &b) {
        return a.stamp != b.stamp ? a.stamp < b.stamp : a.count < b.count;
    });
    for (std::size_t i = 0; i + KeptBackups < backups.size(); ++i)
        folder.remove(backups[i].name);
}

} // namespace

QString BackUpArchive(const QString &configFolder, const QDateTime &now)
{
    QDir folder(configFolder + QStringLiteral("Backups"));
    const QString stamp = now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = folder.filePath(QStringLiteral("Projects-%1.json").arg(stamp));
    for (int count = 2; QFile::exists(path); ++count)
        path = folder.filePath(QStringLiteral("Projects-%1-%2.json").arg(stamp).arg(count));
    QFile source(configFolder + QStringLiteral("Projects.json"));
    if (!folder.mkpath(QStringLiteral(".")) || !source.open(QIODevice::ReadOnly))
        throw StoreError(QStringLiteral("Unable to create file \"%1\"").arg(path));
    // Copied in pieces: an archive can be far larger than what is worth holding in memory twice.
    WriteFileDurably(path, [&source](QIODevice &target) {
        QByteArray piece(1024 * 1024, Qt::Uninitialized);
        for (;;) {
            const qint64 got = source.read(piece.data(), piece.size());
            if (got <= 0)
                return got == 0;
            if (target.write(piece.constData(), got) != got)
                return false;
        }
    });
    DeleteOldBackups(folder);
    return path;
}

} // namespace tally
