#pragma once

#include <QByteArray>
#include <QString>

namespace tally {

// The archive as CSV (RFC 4180, UTF-8, CR LF): a heading row, then one row per archived
// invoice in archive order with its number, date, whole customer block and the four
// totals, all as stored. A damaged archive raises the store's error.
QByteArray ArchiveCsv(const QString &archiveFile);

// Writes ArchiveCsv to csvFile, replacing it atomically.
void ExportArchiveCsv(const QString &archiveFile, const QString &csvFile);

} // namespace tally
