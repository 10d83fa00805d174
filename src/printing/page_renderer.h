#pragma once

#include "invoice/snapshot.h"
#include "printing/page_drawing.h"
#include "printing/printer_service.h"

#include <QSize>
#include <vector>

namespace tally {

// What a layout is made for: the resolution in dots per inch and the printable page size in
// device pixels.
struct PageGeometry
{
    int resolution = 0;
    QSize size;
};

// The current printer's resolution and printable page size.
PageGeometry GeometryOf(const PrinterService &printer);

// The invoice laid out once for pages of that geometry: what each page draws, page 1 first.
// Always at least one page.
std::vector<PageDrawing> LayOutInvoicePages(const TInvoiceDate &snapshot, const PageGeometry &geometry);

// Renders the snapshot into white page bitmaps of the printer's printable size and resolution.
// Always at least one page.
PageList RenderInvoicePages(const TInvoiceDate &snapshot, const PrinterService &printer);

} // namespace tally
