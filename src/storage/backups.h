#pragma once

#include <QDateTime>
#include <QString>

#include <string_view>

namespace tally {

// How many of the newest copies of the archive the Backups folder keeps.
constexpr int KeptBackups = 20;
// Besides those, the newest copy of each of this many days (UTC), today included, is kept, so
// a burst of saves on one day cannot push out every copy from before it.
constexpr int KeptBackupDays = 14;

// Copies configFolder + "Projects.json" to configFolder + "Backups/Projects-<yyyyMMdd-HHmmss>.json"
// (stamped with now in UTC) durably, then deletes the copies that are neither among the newest
// KeptBackups nor the newest of one of the last KeptBackupDays days. Copies are ordered by the
// stamp in their names, never by file times. A further copy within the same second gets "_02",
// "_03", ... after the stamp, so the names sort as text in the order the copies were made.
// Returns the copy's path. Throws StoreError "Unable to create file \"<copy>\"" when the copy
// cannot be made; nothing else has then changed. Another copy of the program may be making
// copies too: call it while holding the ArchiveLock.
QString BackUpArchive(const QString &configFolder, const QDateTime &now = QDateTime::currentDateTimeUtc());

// The same for configFolder + "Payments.json": "Backups/Payments-<yyyyMMdd-HHmmss>.json", of which
// as many are kept, counted apart from the archive's copies.
QString BackUpPayments(const QString &configFolder, const QDateTime &now = QDateTime::currentDateTimeUtc());

// Keeps one deleted invoice in configFolder + "Backups/Deleted/invoice-<number>-<yyyyMMdd-HHmmss>.json"
// (UTC; "_02", ... as above): a file in the archive's own formatted layout holding that one
// invoice, so that copying its member into Projects.json brings the invoice back. invoice is
// the member's value as the archive holds it (the text DeleteInvoice hands over). These files
// are never deleted by the program. Returns the file's path; throws StoreError "Unable to create
// file \"<file>\"" when it cannot be written.
QString BackUpDeletedInvoice(const QString &configFolder, int number, std::string_view invoice,
                             const QDateTime &now = QDateTime::currentDateTimeUtc());

} // namespace tally
