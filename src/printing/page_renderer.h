#pragma once

#include "invoice/snapshot.h"
#include "printing/printer_service.h"

namespace tally {

// Renders the snapshot into white page bitmaps of the printer's printable size and resolution.
// Always at least one page.
PageList RenderInvoicePages(TInvoiceDate snapshot, const PrinterService &printer);

} // namespace tally
