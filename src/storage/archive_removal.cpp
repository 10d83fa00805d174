#include "storage/archive_removal.h"

#include "storage/archive_list.h"
#include "storage/durable_file.h"
#include "storage/json_config.h"
#include "storage/json_document.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>
#include <string>

namespace tally {

namespace {

QStringList ObjectNames(const QString &file)
{
    TJSONConfig store;
    store.setFilename(file);
    return ArchivedNames(store);
}

bool NameIs(const JsonDocument &doc, int member, const std::string &name)
{
    std::string_view plain;
    return doc.plainName(member, plain) ? plain == name : doc.name(member) == name;
}

} // namespace

bool DeleteInvoice(const QString &archiveFile, int number)
{
    TJSONConfig store;
    store.setFilename(archiveFile);
    JsonDocument &doc = store.document();
    const std::string key = std::to_string(number);
    int before = -1;
    int found = doc.firstChild(JsonDocument::Root);
    while (found >= 0 && !(doc.kind(found) == JsonDocument::Kind::Object && NameIs(doc, found, key))) {
        before = found;
        found = doc.next(found);
    }
    if (found < 0)
        return false;
    QStringList expected = ArchivedNames(store);
    expected.removeOne(QString::fromStdString(key));

    // The member goes with the comma that joined it to its neighbour; every other byte stays.
    std::uint64_t cutFrom = 0;
    std::uint64_t cutTo = 0;
    if (doc.childCount(JsonDocument::Root) == 1) {
        cutFrom = doc.valueStart(JsonDocument::Root) + 1;
        cutTo = doc.valueEnd(JsonDocument::Root) - 1;
    } else if (before >= 0) {
        cutFrom = doc.valueEnd(before);
        cutTo = doc.valueEnd(found);
    } else {
        cutFrom = doc.memberStart(found);
        cutTo = doc.memberStart(doc.next(found));
    }
    const std::string_view text = doc.source();
    const QString cannotCreate = QStringLiteral("Unable to create file \"%1\"").arg(archiveFile);
    const QString scratch = archiveFile + QStringLiteral(".deleting");
    WriteFileDurably(scratch, [&](QIODevice &file) {
        const auto put = [&file](std::string_view part) {
            return file.write(part.data(), static_cast<qint64>(part.size())) == static_cast<qint64>(part.size());
        };
        return put(text.substr(0, cutFrom)) && put(text.substr(cutTo));
    });
    // The cut is only trusted once the store reads the result as the archive less one invoice.
    bool same = false;
    try {
        same = ObjectNames(scratch) == expected;
    } catch (const StoreError &) {
    }
    const QFileInfo existing(archiveFile);
    if (!same || !(existing.permissions() & QFileDevice::WriteOwner)
        || std::rename(QFile::encodeName(scratch).constData(), QFile::encodeName(archiveFile).constData()) != 0) {
        QFile::remove(scratch);
        throw StoreError(cannotCreate);
    }
    SyncFolderOf(archiveFile);
    return true;
}

} // namespace tally
