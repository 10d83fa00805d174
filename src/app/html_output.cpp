/*
 * Lays out a report's HTML with a QTextDocument and sends it either to a PDF held in memory or to
 * a printer as bitmaps. For the printer, each page is cut into horizontal bands that are painted
 * and sent one after another, so no whole page is held as an image.
 */
#include "app/html_output.h"

#include "printing/printer_service.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

#include <algorithm>

namespace tally {

namespace {

// The document's own unit: a point of 1/96 inch, as text is laid out on the screen.
constexpr double DocumentDpi = 96.0;
// A band of a page painted at once: about 20 MB at 600 dpi on A4.
constexpr int BandRows = 1024;

} // namespace

QByteArray HtmlPdf(const QString &title, const QString &html)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner scope destroys the writer before the bytes are returned, while its buffer
        // still exists.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Tallyvane"));
        QTextDocument document;
        document.setHtml(html);
        document.print(&writer);
    }
    return bytes;
}

void PrintHtml(PrinterService &printer, const QString &html)
{
    printer.setPortrait();
    if (!printer.runPrintDialog(printer.copies()))
        return;
    // Measured after the dialog, where the user may have chosen another printer or paper.
    const int width = printer.pageWidth();
    const int height = printer.pageHeight();
    if (width <= 0 || height <= 0)
        return;
    // At 600 dpi the scale is 6.25, so a page 4960 pixels wide is laid out 793.6 units wide.
    const double scale = printer.resolution() / DocumentDpi;
    QTextDocument document;
    document.setHtml(html);
    const QSizeF page(width / scale, height / scale);
    document.setPageSize(page);
    const int pages = std::max(1, document.pageCount());

    printer.beginDocument();
    try {
        for (int i = 0; i < pages && !printer.aborted(); ++i) {
            if (i > 0)
                printer.newPage();
            for (int top = 0; top < height; top += BandRows) {
                // The last band takes the rest: 7016 rows make six full bands and one of 872.
                const int rows = std::min(BandRows, height - top);
                QImage band(width, rows, QImage::Format_RGB32);
                band.fill(Qt::white);
                {
                    QPainter painter(&band);
                    painter.setRenderHint(QPainter::Antialiasing);
                    painter.setRenderHint(QPainter::TextAntialiasing);
                    // The painter applies the last transform first: a document point is moved up
                    // by the pages before it, then scaled to pixels, then shifted to this band.
                    painter.translate(0, -top);
                    painter.scale(scale, scale);
                    // This page of the document, clipped to the page so the next one's top stays off it.
                    painter.translate(0, -i * page.height());
                    const QRectF shown(0, i * page.height(), page.width(), page.height());
                    painter.setClipRect(shown);
                    QAbstractTextDocumentLayout::PaintContext context;
                    context.clip = shown;
                    document.documentLayout()->draw(&painter, context);
                }
                printer.drawImage(QRect(0, top, width, rows), band);
            }
        }
        if (printer.aborted())
            printer.abortDocument();
        else
            printer.endDocument();
    } catch (...) {
        // Ends the started document before the exception goes on to the caller.
        printer.abortDocument();
        throw;
    }
}

} // namespace tally
