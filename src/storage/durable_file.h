#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <functional>
#include <string_view>

namespace tally {

// Makes a finished rename inside a folder survive a power cut: the rename lives in the
// folder's own entry, which the file's flush does not reach. Without it the former file,
// or no file at all, can come back after "saved". Returns false when the folder cannot be
// opened or synced; the rename itself has then still happened.
bool SyncFolderOf(const QString &filePath);

// Replaces path with bytes atomically (a temporary file in the same folder, flushed and
// renamed over) and syncs the folder. A path that is a symbolic link stays one: the file it
// points to is replaced. Throws StoreError "Unable to create file \"<path>\"" when any step
// fails; the former file is then whole.
void WriteFileDurably(const QString &path, const QByteArray &bytes);

// The same for content too large to hold twice: write puts it into the (unbuffered) file and
// returns false when a write failed.
void WriteFileDurably(const QString &path, const std::function<bool(QIODevice &file)> &write);

// The same without throwing: false, with the system's reason ("No space left on device") in
// reason, when the file could not be replaced.
bool TryWriteFileDurably(const QString &path, const std::function<bool(QIODevice &file)> &write, QString &reason);

// Writes bytes to an (unbuffered) file. A file on disk is also told to start writing them out at
// once, so that the sync that ends a durable write of many megabytes waits for the last few
// only; any other device is written plainly. False when the write failed.
bool WriteAndStartSync(QIODevice &file, std::string_view bytes);

} // namespace tally
