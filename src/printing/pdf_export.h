#pragma once

#include "invoice/snapshot.h"
#include "printing/page_drawing.h"
#include "printing/printer_service.h"

#include <QByteArray>
#include <QPageLayout>
#include <vector>

class QPdfWriter;

namespace tally {

// An exported invoice is laid out as a print at this resolution would be, whatever the printer.
constexpr int ExportResolution = 600;

// The paper an export is laid out on: the current printer's paper and margins in portrait,
// or the locale's default paper without margins when the printer reports none.
QPageLayout ExportPaper(const PrinterService &printer);

// The invoice as a PDF document on that paper, laid out as a print at ExportResolution: text
// stays text in embedded font subsets, lines are vectors and the logo is a lossless image at
// no more than its own resolution. Title "Invoice <number>", creator "Tallyvane".
QByteArray RenderInvoicePdf(const TInvoiceDate &snapshot, const QPageLayout &paper);

// Draws laid-out pages onto the writer, one PDF page each; the writer's resolution and paper
// must be those the pages were laid out for.
void PaintPdfPages(const std::vector<PageDrawing> &pages, QPdfWriter &writer);

} // namespace tally
