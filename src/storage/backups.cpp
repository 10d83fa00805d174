#include "storage/backups.h"

#include "storage/durable_file.h"
#include "storage/json_document.h"
#include "storage/store_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace tally {

namespace {

// Copies made by earlier versions carry "-2", "-3", ... for a second copy in one second.
QRegularExpression BackupName(const QString &stem)
{
    return QRegularExpression(QStringLiteral("^%1-(\\d{8}-\\d{6})(?:[-_](\\d+))?\\.json$").arg(stem));
}

// 2024-02-09 07:05:03 UTC → "20240209-070503", in whichever zone now is given.
QString Stamp(const QDateTime &now)
{
    return now.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

// folder/<stem>.json, or when that is taken the first free of <stem>_02.json, <stem>_03.json, ...
// "_" sorts after ".", so every further copy of a second sorts after its first as text; the
// two digits keep the order up to 99 copies in one second.
QString FreeName(const QDir &folder, const QString &stem)
{
    QString path = folder.filePath(stem + QStringLiteral(".json"));
    for (int count = 2; QFileInfo::exists(path); ++count)
        path = folder.filePath(QStringLiteral("%1_%2.json").arg(stem).arg(count, 2, 10, QLatin1Char('0')));
    return path;
}

void DeleteOldBackups(QDir &folder, const QString &stem, const QDateTime &now)
{
    const QRegularExpression backupName = BackupName(stem);
    struct Backup
    {
        QString stamp;
        int count;
        QString name;
    };
    std::vector<Backup> backups;
    for (const QString &name : folder.entryList(QDir::Files)) {
        const QRegularExpressionMatch match = backupName.match(name);
        if (match.hasMatch())
            backups.push_back({match.captured(1), match.captured(2).isEmpty() ? 1 : match.captured(2).toInt(), name});
    }
    // Newest first, so the first copy met on each day is that day's newest.
    std::sort(backups.begin(), backups.end(), [](const Backup &a, const Backup &b) {
        return a.stamp != b.stamp ? a.stamp > b.stamp : a.count > b.count;
    });
    const QString firstKeptDay = now.toUTC().date().addDays(1 - KeptBackupDays).toString(QStringLiteral("yyyyMMdd"));
    QString day;
    for (std::size_t i = 0; i < backups.size(); ++i) {
        const QString dayOfCopy = backups[i].stamp.left(8);
        const bool newestOfItsDay = dayOfCopy != day;
        day = dayOfCopy;
        if (i >= static_cast<std::size_t>(KeptBackups) && !(newestOfItsDay && dayOfCopy >= firstKeptDay))
            folder.remove(backups[i].name);
    }
}

// Copies configFolder + stem + ".json" into the Backups folder; see BackUpArchive.
QString BackUpConfigFile(const QString &configFolder, const QString &stem, const QDateTime &now)
{
    QDir folder(configFolder + QStringLiteral("Backups"));
    const QString path = FreeName(folder, stem + QLatin1Char('-') + Stamp(now));
    QFile source(configFolder + stem + QStringLiteral(".json"));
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
    DeleteOldBackups(folder, stem, now);
    return path;
}

} // namespace

QString BackUpArchive(const QString &configFolder, const QDateTime &now)
{
    return BackUpConfigFile(configFolder, QStringLiteral("Projects"), now);
}

QString BackUpPayments(const QString &configFolder, const QDateTime &now)
{
    return BackUpConfigFile(configFolder, QStringLiteral("Payments"), now);
}

QString BackUpDeletedInvoice(const QString &configFolder, int number, std::string_view invoice, const QDateTime &now)
{
    QDir folder(configFolder + QStringLiteral("Backups/Deleted"));
    const QString path = FreeName(folder, QStringLiteral("invoice-%1-%2").arg(number).arg(Stamp(now)));
    const StoreError cannotCreate(QStringLiteral("Unable to create file \"%1\"").arg(path));
    // Read and written again by the store, so the file has the layout of an archive saved with
    // just this invoice, whatever the layout of the archive it came from.
    const std::string text = "{\"" + std::to_string(number) + "\":" + std::string(invoice) + "}";
    json::ByteBuffer bytes(text.size());
    if (!bytes.valid())
        throw cannotCreate;
    std::memcpy(bytes.data(), text.data(), text.size());
    JsonDocument doc;
    bool loaded = false;
    try {
        loaded = doc.load(bytes, text.size());
    } catch (const json::SyntaxError &) {
    }
    if (!loaded || doc.childCount(JsonDocument::Root) != 1
        || doc.kind(doc.firstChild(JsonDocument::Root)) != JsonDocument::Kind::Object
        || !folder.mkpath(QStringLiteral(".")))
        throw cannotCreate;
    json::StringSink formatted;
    doc.write(formatted, true);
    WriteFileDurably(path, QByteArray::fromStdString(formatted.text));
    return path;
}

} // namespace tally
