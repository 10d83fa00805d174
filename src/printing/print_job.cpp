#include "printing/print_job.h"

#include "printing/page_canvas.h"
#include "printing/page_drawing.h"
#include "printing/page_renderer.h"

#include <QRect>

namespace tally {

namespace {

// Where rows of the page land on the sheet. The page bitmap has the sheet's size, so this is
// the band's own place; were the two ever to differ, each band is stretched as the whole page.
// A page without pixels is handed over for the whole sheet, as it always was.
QRect SheetArea(const QRect &rows, QSize page, const QRect &sheet)
{
    if (page.isEmpty())
        return sheet;
    if (page == sheet.size())
        return rows.translated(sheet.topLeft());
    const auto y = [&](int row) { return sheet.top() + int(qint64(row) * sheet.height() / page.height()); };
    return QRect(sheet.left(), y(rows.top()), sheet.width(), y(rows.top() + rows.height()) - y(rows.top()));
}

} // namespace

void PrintInvoice(const TInvoiceDate &snapshot, PrinterService &printer)
{
    printer.setPortrait();
    if (!printer.runPrintDialog(printer.copies()))
        return;

    // Laid out after the dialog, so the pages have the chosen printer's size and resolution. The
    // bitmaps are painted band by band as the sheets go out: a whole page at 600 dpi is 133 MB.
    const std::vector<PageDrawing> pages = LayOutInvoicePages(snapshot, GeometryOf(printer));
    printer.beginDocument();
    try {
        const QRect pageRect(0, 0, printer.pageWidth(), printer.pageHeight());
        GlyphCache glyphs;
        for (size_t i = 0; i < pages.size(); ++i) {
            if (i > 0)
                printer.newPage();
            const QSize size = pages[i].size;
            PaintPageBands(pages[i], glyphs, MaxBandBytes, [&](const QRect &rows, const QImage &band) {
                printer.drawImage(SheetArea(rows, size, pageRect), band);
            });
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
