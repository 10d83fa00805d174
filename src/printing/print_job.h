#pragma once

#include "invoice/snapshot.h"
#include "printing/printer_service.h"

namespace tally {

// Asks for the printer in the print dialog, renders the snapshot for it and prints one sheet
// per page. Cancelling the dialog prints nothing.
void PrintInvoice(const TInvoiceDate &snapshot, PrinterService &printer);

} // namespace tally
