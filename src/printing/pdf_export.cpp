#include "printing/pdf_export.h"

#include "invoice/user_error.h"
#include "printing/page_renderer.h"

#include <QBuffer>
#include <QLocale>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace tally {

namespace {

QPageLayout LocaleDefaultPaper()
{
    const bool letter = QLocale().measurementSystem() == QLocale::ImperialUSSystem;
    return QPageLayout(QPageSize(letter ? QPageSize::Letter : QPageSize::A4), QPageLayout::Portrait, QMarginsF());
}

// The text is drawn as the glyphs the bitmap gets, at the same places, so a page reads the
// same in both; the glyph masks of the bitmap canvas are no use here, the PDF keeps outlines.
struct PdfStep
{
    QPainter &painter;
    PageFont &font;

    void operator()(const draw::Font &step) const { font.set(step.family, step.pointSize, step.bold); }
    void operator()(const draw::Pen &step) const { painter.setPen(QPen(Qt::black, step.width > 0 ? step.width : 0)); }
    void operator()(const draw::Line &step) const { painter.drawLine(step.x1, step.y1, step.x2, step.y2); }
    void operator()(const draw::Text &step) const
    {
        // Drawn as the laid-out line rather than as bare glyph runs, so the writer is handed the
        // characters with the glyphs. (Qt 6.4 still names a ligature glyph by its own character:
        // "ffi" drawn as one glyph reads back as U+FB03.)
        const std::unique_ptr<QTextLayout> layout = font.layOutLine(step.text);
        if (!layout)
            return;
        const QTextLine line = layout->lineAt(0);
        line.draw(&painter, QPointF(step.x, step.y + font.metrics().ascent() - line.ascent()));
    }
    void operator()(const draw::Picture &step) const
    {
        // Never more pixels than the picture has, nor than the page gives it.
        QImage image = step.image;
        if (image.width() > step.target.width() || image.height() > step.target.height())
            image = image.scaled(step.target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        painter.drawImage(QRectF(step.target), image);
    }
};

} // namespace

QPageLayout ExportPaper(const PrinterService &printer)
{
    QPageLayout paper = printer.paperLayout();
    if (!paper.isValid() || paper.paintRectPixels(ExportResolution).isEmpty())
        return LocaleDefaultPaper();
    paper.setOrientation(QPageLayout::Portrait);
    return paper;
}

QByteArray RenderInvoicePdf(const TInvoiceDate &snapshot, const QPageLayout &paper)
{
    const PageGeometry geometry {ExportResolution, paper.paintRectPixels(ExportResolution).size()};
    const std::vector<PageDrawing> pages = LayOutInvoicePages(snapshot, geometry);

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
        writer.setTitle(QStringLiteral("Invoice ") + snapshot.InvoiceNumber);
        writer.setCreator(QStringLiteral("Tallyvane"));
        writer.setResolution(ExportResolution);
        writer.setPageLayout(paper);
        PaintPdfPages(pages, writer);
    }
    return bytes;
}

void PaintPdfPages(const std::vector<PageDrawing> &pages, QPdfWriter &writer)
{
    QPainter painter;
    if (!painter.begin(&writer))
        throw UserError(QStringLiteral("The PDF document could not be started."));
    painter.setRenderHint(QPainter::LosslessImageRendering);
    PageFont font;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (i > 0 && !writer.newPage()) {
            painter.end();
            throw UserError(QStringLiteral("The PDF document could not start a new page."));
        }
        painter.setPen(QPen(Qt::black, 0));
        for (const draw::Step &step : pages[i].steps)
            std::visit(PdfStep {painter, font}, step);
    }
    if (!painter.end())
        throw UserError(QStringLiteral("The PDF document could not be finished."));
}

} // namespace tally
