#pragma once

#include "invoice/snapshot.h"

#include <QString>

namespace tally {

class PrinterService;
class Prompts;

// Where the export offers to save the first time: the user's Documents folder, or the home
// folder when there is none.
QString DefaultExportFolder();

// The export command once the snapshot is built: asks for the file in a save dialog titled
// "Export PDF" (default name "Invoice <number>.pdf" in lastFolder, or in the default folder
// when lastFolder is empty), lays the invoice out on the printer's paper and replaces the
// file atomically. lastFolder becomes the written file's folder. Cancel does nothing; a file
// that cannot be written throws "Unable to create file ..." and leaves no part of it behind.
void ExportInvoicePdf(const TInvoiceDate &snapshot, const PrinterService &printer, Prompts &prompts,
                      QString &lastFolder);

} // namespace tally
