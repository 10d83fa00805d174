#pragma once

#include <QString>

#include <functional>
#include <string_view>

namespace tally {

// Removes the invoice archived under number from the archive file, leaving every other
// byte of the file as it was. False, changing nothing, when the archive holds no such
// invoice. A damaged archive raises the store's error. The file is replaced as a save replaces
// it (durably; a symbolic link stays a link to the replaced file); when that fails, or the file
// is read-only, the error is "Unable to delete invoice <number>: <why>" and the file keeps its
// former content.
bool DeleteInvoice(const QString &archiveFile, int number);

// The same, first handing keep the invoice's value as the archive holds it (the text of its
// "{...}"), for instance for BackUpDeletedInvoice. Nothing is removed when keep throws.
bool DeleteInvoice(const QString &archiveFile, int number, const std::function<void(std::string_view invoice)> &keep);

} // namespace tally
