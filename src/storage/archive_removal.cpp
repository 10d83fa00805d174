#include "storage/archive_removal.h"

#include "storage/archive_list.h"

#include "storage/durable_file.h"
#include "storage/json_config.h"
#include "storage/json_document.h"

#include <QFileInfo>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace tally {

namespace {

// What the check of a cut compares: every top-level member's name, kind and length of text.
using MemberShape = std::tuple<std::string, JsonDocument::Kind, std::uint64_t>;

MemberShape ShapeOf(const JsonDocument &doc, int member)
{
    return {doc.name(member), doc.kind(member), doc.valueEnd(member) - doc.valueStart(member)};
}

} // namespace

bool DeleteInvoice(const QString &archiveFile, int number)
{
    return DeleteInvoice(archiveFile, number, {});
}

bool DeleteInvoice(const QString &archiveFile, int number, const std::function<void(std::string_view invoice)> &keep)
{
    TJSONConfig store;
    store.setFilename(archiveFile);
    JsonDocument &doc = store.document();
    std::vector<MemberShape> expected;
    int before = -1;
    int found = -1;
    for (int m = doc.firstChild(JsonDocument::Root); m >= 0; m = doc.next(m)) {
        int named = 0;
        if (found < 0 && IsInvoiceMember(doc, doc.nodeAt(m), named) && named == number)
            found = m;
        else
            expected.push_back(ShapeOf(doc, m));
        if (found < 0)
            before = m;
    }
    if (found < 0)
        return false;
    const auto failure = [number](const QString &reason) {
        return StoreError(QStringLiteral("Unable to delete invoice %1: %2").arg(number).arg(reason));
    };
    // Renaming over a file would replace it even when it is marked read-only.
    if (!(QFileInfo(archiveFile).permissions() & QFileDevice::WriteOwner))
        throw failure(QStringLiteral("\"%1\" is read-only").arg(archiveFile));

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
    // The cut is only trusted once the store reads the result as the archive less this one
    // member, each other member as long as before; so the result is made in memory first, and
    // exactly what was read back is written.
    const std::string_view text = doc.source();
    const std::size_t size = text.size() - (cutTo - cutFrom);
    json::ByteBuffer bytes(size);
    if (!bytes.valid())
        throw failure(QStringLiteral("not enough memory"));
    std::memcpy(bytes.data(), text.data(), cutFrom);
    std::memcpy(bytes.data() + cutFrom, text.data() + cutTo, text.size() - cutTo);
    JsonDocument result;
    bool same = false;
    try {
        same = result.load(bytes, size);
    } catch (const json::SyntaxError &) {
    }
    std::size_t index = 0;
    for (int m = same ? result.firstChild(JsonDocument::Root) : -1; same && m >= 0; m = result.next(m), ++index)
        same = index < expected.size() && ShapeOf(result, m) == expected[index];
    if (!same || index != expected.size())
        throw failure(QStringLiteral("the archive without it would not read back as before"));

    if (keep)
        keep(text.substr(doc.valueStart(found), doc.valueEnd(found) - doc.valueStart(found)));
    const std::string_view shortened = result.source();
    QString reason;
    const bool written = TryWriteFileDurably(
        archiveFile,
        [shortened](QIODevice &file) {
            const auto length = static_cast<qint64>(shortened.size());
            return file.write(shortened.data(), length) == length;
        },
        reason);
    if (!written)
        throw failure(QStringLiteral("\"%1\" could not be replaced (%2)").arg(archiveFile, reason));
    return true;
}

} // namespace tally
