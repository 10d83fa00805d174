#pragma once

#include <QString>

namespace tally {

// Removes the invoice archived under number from the archive file, leaving every other
// byte of the file as it was. False, changing nothing, when the archive holds no such
// invoice. A damaged archive raises the store's error; a file that cannot be replaced
// raises "Unable to create file \"<archive>\"" and keeps its former content.
bool DeleteInvoice(const QString &archiveFile, int number);

} // namespace tally
