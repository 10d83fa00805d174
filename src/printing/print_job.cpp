#include "printing/print_job.h"

#include "printing/page_renderer.h"

#include <QRect>

namespace tally {

void PrintInvoice(const TInvoiceDate &snapshot, PrinterService &printer)
{
    printer.setPortrait();
    if (!printer.runPrintDialog(printer.copies()))
        return;

    // Rendered after the dialog, so the pages have the chosen printer's size and resolution.
    const PageList pages = RenderInvoicePages(snapshot, printer);
    printer.beginDocument();
    try {
        const QRect pageRect(0, 0, printer.pageWidth(), printer.pageHeight());
        bool first = true;
        for (const QImage &page : pages) {
            if (!first)
                printer.newPage();
            printer.drawImage(pageRect, page);
            first = false;
        }
        if (printer.aborted())
            printer.abortDocument(); // releases what the device still holds of the job
        else
            printer.endDocument();
    } catch (...) {
        // A half-sent job would block the next one; it is dropped instead.
        printer.abortDocument();
        throw;
    }
}

} // namespace tally
