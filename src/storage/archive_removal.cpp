#include "storage/archive_removal.h"

#include "storage/archive_list.h"
#include "storage/durable_file.h"
#include "storage/json_config.h"
#include "storage/json_text.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cstdio>

namespace tally {

namespace {

QStringList ObjectNames(const QString &file)
{
    TJSONConfig store;
    store.setFilename(file);
    return ArchivedNames(store);
}

} // namespace

bool DeleteInvoice(const QString &archiveFile, int number)
{
    QStringList expected = ObjectNames(archiveFile);
    const QString key = QString::number(number);
    if (!expected.removeOne(key))
        return false;

    const QString cannotCreate = QStringLiteral("Unable to create file \"%1\"").arg(archiveFile);
    const QString scratch = archiveFile + QStringLiteral(".deleting");
    {
        QByteArray text;
        {
            QFile file(archiveFile);
            if (!file.open(QIODevice::ReadOnly))
                throw StoreError(QStringLiteral("Unable to open file \"%1\"").arg(archiveFile));
            text = file.readAll();
        }
        const JsonText json(text);
        const qsizetype open = json.start();
        std::vector<JsonText::Member> members;
        const qsizetype close = json.members(open, [&](const JsonText::Member &m) { members.push_back(m); });
        if (close < 0)
            throw StoreError(cannotCreate);
        const QByteArray wanted = key.toUtf8();
        auto found = std::find_if(members.begin(), members.end(),
                                  [&](const JsonText::Member &m) { return m.kind() == '{' && m.name == wanted; });
        if (found == members.end())
            throw StoreError(cannotCreate);
        // The member goes with the comma that joined it to its neighbour.
        if (members.size() == 1)
            text.remove(open + 1, close - open - 1);
        else if (found != members.begin())
            text.remove((found - 1)->valueEnd, found->valueEnd - (found - 1)->valueEnd);
        else
            text.remove(found->nameStart, (found + 1)->nameStart - found->nameStart);
        WriteFileDurably(scratch, text);
    }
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
