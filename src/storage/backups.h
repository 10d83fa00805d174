#pragma once

#include <QDateTime>
#include <QString>

namespace tally {

// How many copies of the archive the Backups folder keeps.
constexpr int KeptBackups = 20;

// Copies configFolder + "Projects.json" to configFolder + "Backups/Projects-<yyyyMMdd-HHmmss>.json"
// (stamped with now, local time) atomically, then deletes all but the newest KeptBackups copies.
// A second copy within the same second gets "-2", "-3", ... after the stamp rather than
// replacing the first. Returns the copy's path. Throws StoreError "Unable to create file
// \"<copy>\"" when the copy cannot be made; nothing else has then changed.
QString BackUpArchive(const QString &configFolder, const QDateTime &now = QDateTime::currentDateTime());

} // namespace tally
