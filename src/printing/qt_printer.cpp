/*
 * Turns page bitmaps into a print job on the system printer or in a PDF file. drawImage passes
 * each bitmap through SplitSheet, which sorts its tiles into 1-bit black and white and full-colour
 * areas, and keeps the result in m_sheets; bands of one page are joined there. Nothing is painted
 * until endDocument replays the sheets through a QPainter, so abortDocument only has to empty the
 * list. Drawing needs beginDocument first, and newPage between sheets. The render resolution is
 * set again after each change of printer made here, because the page size in pixels follows from
 * it.
 */
#include "printing/qt_printer.h"

#include "invoice/user_error.h"

#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

namespace tally {

namespace {

constexpr int MaxRenderResolution = 600;
constexpr int FallbackResolution = 300;
constexpr int PdfResolution = 300;

// The page is judged in square tiles: a tile is sent in colour when it holds colour, or when
// most of it is neither black nor white (a photograph). Anti-aliased text edges are a thin
// grey seam along each stroke and never fill a tile.
constexpr int Tile = SheetTileRows;
constexpr int ChromaSpread = 48;
constexpr int MinColourPixels = 8;

// Brightness from 0 to 255 in integer arithmetic: the weights 11, 16 and 5 add up to 32, so white
// gives 255 * 32 / 32 = 255 and black gives 0.
int Luma(QRgb pixel)
{
    return (qRed(pixel) * 11 + qGreen(pixel) * 16 + qBlue(pixel) * 5) / 32;
}

// Distance between the strongest and weakest channel: 0 for any grey, 255 for pure red. It tells
// colour from grey whatever the brightness.
int Spread(QRgb pixel)
{
    const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
    return std::max({r, g, b}) - std::min({r, g, b});
}

enum class TileTone { BlackAndWhite, SomeTone, Colour };

// Judges the pixels from left and top up to, but not including, right and bottom. The page must be
// Format_RGB32, since its rows are read as QRgb.
TileTone ClassifyTile(const QImage &page, int left, int top, int right, int bottom)
{
    int colour = 0;
    int midTone = 0;
    for (int y = top; y < bottom; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(page.constScanLine(y));
        for (int x = left; x < right; ++x) {
            // The top byte of an RGB32 pixel carries no colour, so it is forced to opaque before
            // the comparison with white.
            const QRgb pixel = line[x] | 0xff000000;
            if (pixel == 0xffffffff)
                continue;
            if (Spread(pixel) > ChromaSpread) {
                // Fewer than MinColourPixels coloured pixels do not make a colour tile by
                // themselves, but they still count towards SomeTone below.
                if (++colour >= MinColourPixels)
                    return TileTone::Colour;
                continue;
            }
            const int luma = Luma(pixel);
            if (luma > 48 && luma < 208)
                ++midTone;
        }
    }
    // More than half of the tile's real area must be mid-tone: at least 513 of the 1024 pixels of
    // a full tile, fewer in a tile cut off by the page edge.
    if (midTone * 2 > (right - left) * (bottom - top))
        return TileTone::Colour;
    return colour + midTone > 0 ? TileTone::SomeTone : TileTone::BlackAndWhite;
}

// Rectangles covering the colour tiles: runs along each tile row, joined downwards while
// the run below has the same columns.
std::vector<QRect> ColourAreas(const QImage &page)
{
    // Rounded up so that a partial tile at the right or bottom edge counts too: 100 pixels make 4
    // tiles, the last one 4 pixels wide.
    const int cols = (page.width() + Tile - 1) / Tile;
    const int rows = (page.height() + Tile - 1) / Tile;
    std::vector<TileTone> tone(size_t(cols) * size_t(rows));
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < cols; ++col)
            tone[size_t(row) * cols + col]
                = ClassifyTile(page, col * Tile, row * Tile, std::min(page.width(), (col + 1) * Tile),
                               std::min(page.height(), (row + 1) * Tile));
    // A picture rarely ends on a tile border: its edge tiles hold only a little of it.
    const auto inColour = [&](int col, int row) {
        const TileTone own = tone[size_t(row) * cols + col];
        if (own == TileTone::Colour)
            return true;
        if (own == TileTone::BlackAndWhite)
            return false;
        // Looks at the eight neighbours' own tones, not at their inColour result, so colour
        // spreads by one tile at most and cannot creep along a line of text.
        for (int r = std::max(0, row - 1); r <= std::min(rows - 1, row + 1); ++r)
            for (int c = std::max(0, col - 1); c <= std::min(cols - 1, col + 1); ++c)
                if (tone[size_t(r) * cols + c] == TileTone::Colour)
                    return true;
        return false;
    };

    std::vector<QRect> done;
    std::vector<QRect> open; // areas that may still grow downwards, in tile units
    for (int row = 0; row < rows; ++row) {
        std::vector<QRect> runs;
        int runStart = -1;
        // Runs one column past the end, where colour is false, to close a run that reaches the
        // right edge.
        for (int col = 0; col <= cols; ++col) {
            const bool colour = col < cols && inColour(col, row);
            if (colour && runStart < 0)
                runStart = col;
            if (!colour && runStart >= 0) {
                runs.emplace_back(runStart, row, col - runStart, 1);
                runStart = -1;
            }
        }
        std::vector<QRect> stillOpen;
        for (const QRect &area : open) {
            auto same = std::find_if(runs.begin(), runs.end(), [&](const QRect &run) {
                return run.left() == area.left() && run.width() == area.width();
            });
            // An area grows only when a run has exactly its columns; otherwise it is finished and
            // the run starts a new area. The matched run is erased so that it is not added a
            // second time below.
            if (same != runs.end()) {
                stillOpen.push_back(area.adjusted(0, 0, 0, 1));
                runs.erase(same);
            } else {
                done.push_back(area);
            }
        }
        stillOpen.insert(stillOpen.end(), runs.begin(), runs.end());
        open = std::move(stillOpen);
    }
    // Areas that reach the last tile row were never closed by a row below them.
    done.insert(done.end(), open.begin(), open.end());
    for (QRect &area : done) {
        // From tiles to pixels, clipped because the last column and row may be partial: on a page
        // 100 pixels wide, a tile at x 96 keeps 4 pixels.
        area = QRect(area.x() * Tile, area.y() * Tile, area.width() * Tile, area.height() * Tile) & page.rect();
    }
    return done;
}

// The 1-bit bands of a bitmap as one image of its size.
QImage JoinBands(const std::vector<QImage> &bands, QSize size)
{
    if (bands.size() == 1)
        return bands.front();
    QImage whole(size, QImage::Format_Mono);
    if (whole.isNull())
        throw std::bad_alloc();
    // The same table SplitSheet gives each band, so the rows can be copied as raw bits and keep
    // their colours.
    whole.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    int y = 0;
    for (const QImage &band : bands) {
        for (int row = 0; row < band.height() && y < size.height(); ++row, ++y)
            std::memcpy(whole.scanLine(y), band.constScanLine(row),
                        size_t(std::min(whole.bytesPerLine(), band.bytesPerLine())));
    }
    return whole;
}

} // namespace

int RenderResolution(const QList<int> &supported)
{
    // Starting at 0 leaves out zero and negative entries, and the order of the list does not
    // matter.
    int best = 0;
    for (int dpi : supported) {
        if (dpi <= MaxRenderResolution && dpi > best)
            best = dpi;
    }
    return best > 0 ? best : FallbackResolution;
}

SheetImages SplitSheet(const QImage &page)
{
    SheetImages sheet;
    const QImage source = page.convertToFormat(QImage::Format_RGB32);
    const std::vector<QRect> areas = ColourAreas(source);

    sheet.mono = QImage(source.size(), QImage::Format_Mono);
    sheet.mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    // Index 1 is white, so the loop below only has to clear the bits of dark pixels.
    sheet.mono.fill(1);
    for (int y = 0; y < source.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        uchar *bits = sheet.mono.scanLine(y);
        for (int x = 0; x < source.width(); ++x) {
            // Format_Mono keeps the leftmost pixel in the highest bit: x = 10 is byte 1, mask 0x80
            // >> 2 = 0x20.
            if ((line[x] | 0xff000000) != 0xffffffff && Luma(line[x]) < 128)
                bits[x >> 3] &= ~(0x80 >> (x & 7));
        }
    }
    for (const QRect &area : areas) {
        // Blank under the colour parts: they cover it, and white compresses to nothing.
        for (int y = area.top(); y <= area.bottom(); ++y) {
            uchar *bits = sheet.mono.scanLine(y);
            for (int x = area.left(); x <= area.right(); ++x)
                bits[x >> 3] |= 0x80 >> (x & 7);
        }
        sheet.colourParts.push_back({area, source.copy(area)});
    }
    return sheet;
}

QtPrinterService::QtPrinterService(QWidget *dialogParent)
    : m_dialogParent(dialogParent), m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    if (QPrinterInfo::availablePrinterNames().isEmpty()) {
        m_pdfOnly = true;
        m_printer->setOutputFormat(QPrinter::PdfFormat);
        const bool letter = QLocale().measurementSystem() == QLocale::ImperialUSSystem;
        m_printer->setPageSize(QPageSize(letter ? QPageSize::Letter : QPageSize::A4));
    }
    // Comes last, because the choice depends on the output format set above.
    applyRenderResolution();
}

QtPrinterService::~QtPrinterService() = default;

void QtPrinterService::applyRenderResolution()
{
    if (m_printer->outputFormat() == QPrinter::PdfFormat)
        m_printer->setResolution(PdfResolution);
    else
        m_printer->setResolution(
            RenderResolution(QPrinterInfo::printerInfo(m_printer->printerName()).supportedResolutions()));
}

int QtPrinterService::resolution() const
{
    return m_printer->resolution();
}

int QtPrinterService::pageWidth() const
{
    // The area inside the margins, converted at the current resolution, so it changes with the
    // resolution, the paper and the orientation.
    return m_printer->pageLayout().paintRectPixels(m_printer->resolution()).width();
}

int QtPrinterService::pageHeight() const
{
    return m_printer->pageLayout().paintRectPixels(m_printer->resolution()).height();
}

void QtPrinterService::setPortrait()
{
    m_printer->setPageOrientation(QPageLayout::Portrait);
}

QPageLayout QtPrinterService::paperLayout() const
{
    return m_printer->pageLayout();
}

int QtPrinterService::copies() const
{
    return std::max(1, m_printer->copyCount());
}

QString QtPrinterService::printerName() const
{
    if (m_printer->outputFormat() == QPrinter::PdfFormat)
        return QString();
    return m_printer->printerName();
}

QStringList QtPrinterService::installedPrinters() const
{
    return QPrinterInfo::availablePrinterNames();
}

void QtPrinterService::selectPrinter(const QString &name)
{
    // Checked before anything is changed, so an unknown name leaves the current printer as it was.
    if (!installedPrinters().contains(name))
        throw UserError(QStringLiteral("The printer \"%1\" is not installed.").arg(name));
    m_printer->setOutputFormat(QPrinter::NativeFormat);
    m_printer->setPrinterName(name);
    m_pdfOnly = false;
    // Needs the new name in place, since it asks that printer for its resolutions.
    applyRenderResolution();
}

bool QtPrinterService::runPrintDialog(int copies)
{
    m_printer->setCopyCount(std::max(1, copies));
    if (!execPrintDialog())
        return false;
    // The dialog works on m_printer itself and may have switched to another printer or to a file.
    applyRenderResolution();
    return true;
}

bool QtPrinterService::execPrintDialog()
{
    QPrintDialog dialog(m_printer.get(), m_dialogParent);
    QAbstractPrintDialog::PrintDialogOptions options
        = QAbstractPrintDialog::PrintShowPageSize | QAbstractPrintDialog::PrintCollateCopies;
    // Without a printer the only way to print is into a file.
    if (m_pdfOnly)
        options |= QAbstractPrintDialog::PrintToFile;
    dialog.setOptions(options);
    return dialog.exec() == QDialog::Accepted;
}

void QtPrinterService::beginDocument()
{
    if (m_documentOpen)
        throw UserError(QStringLiteral("A print job is already running."));
    // The first sheet exists from the start: drawImage relies on m_sheets.back(), and newPage is
    // for the second sheet onwards.
    m_sheets.assign(1, Sheet());
    m_documentOpen = true;
}

void QtPrinterService::newPage()
{
    if (!m_documentOpen)
        throw UserError(QStringLiteral("No document is open on the printer."));
    m_sheets.emplace_back();
}

void QtPrinterService::drawImage(const QRect &target, const QImage &page)
{
    if (!m_documentOpen)
        throw UserError(QStringLiteral("No document is open on the printer."));
    // Keeps empty sizes out of the sheets; endDocument divides by the bitmap's width and height.
    if (page.isNull() || target.isEmpty())
        return;
    SheetImages images = SplitSheet(page);
    Sheet &sheet = m_sheets.back();
    // The bands of a page, each drawn one to one right below the one before, go out together as
    // the one image the page makes: the print system places every image at its own fraction of a
    // device pixel, and would round the bands' edges apart.
    if (!sheet.empty()) {
        Drawing &above = sheet.back();
        // Only unscaled bands of equal width and left edge join. A band of 512 rows at top 0 is
        // continued by one at top 512, not by one at 513, which becomes a drawing of its own.
        if (above.target.size() == above.size && target.size() == page.size() && target.left() == above.target.left()
            && target.width() == above.target.width() && target.top() == above.target.top() + above.target.height()) {
            // The band's parts move down by the rows already collected, so this must come before
            // size grows: a part at row 32 of a band that follows 512 rows lands at row 544.
            for (SheetImages::Part &part : images.colourParts)
                above.colourParts.push_back({part.area.translated(0, above.size.height()), std::move(part.image)});
            above.mono.push_back(std::move(images.mono));
            above.size.rheight() += page.height();
            // Target and size grow by the same height, so the drawing stays one to one and can
            // take a further band.
            above.target.setHeight(above.target.height() + target.height());
            return;
        }
    }
    sheet.push_back({target, page.size(), {std::move(images.mono)}, std::move(images.colourParts)});
}

bool QtPrinterService::aborted() const
{
    return m_printer->printerState() == QPrinter::Aborted;
}

void QtPrinterService::endDocument()
{
    if (!m_documentOpen)
        throw UserError(QStringLiteral("No document is open on the printer."));
    // The job is taken out and closed before painting, so that an error thrown below still lets
    // the next beginDocument succeed.
    const std::vector<Sheet> sheets = std::move(m_sheets);
    m_sheets.clear();
    m_documentOpen = false;

    QPainter painter;
    if (!painter.begin(m_printer.get()))
        throw UserError(QStringLiteral("The printer could not start the document."));
    // Asks for lossless compression of images in PDF output, where JPEG would blur sharp edges.
    painter.setRenderHint(QPainter::LosslessImageRendering);
    for (size_t i = 0; i < sheets.size(); ++i) {
        // Beginning the painter already opened the first page, so only later sheets ask for a new
        // one.
        if (i > 0 && !m_printer->newPage()) {
            m_printer->abort();
            painter.end();
            throw UserError(QStringLiteral("The printer could not start a new page."));
        }
        for (const Drawing &drawing : sheets[i]) {
            painter.save();
            // Makes one unit one bitmap pixel, so the parts can be placed by their page pixels: a
            // bitmap 1000 wide in a target 500 wide is scaled by 0.5.
            painter.translate(drawing.target.topLeft());
            painter.scale(double(drawing.target.width()) / drawing.size.width(),
                          double(drawing.target.height()) / drawing.size.height());
            // The 1-bit image goes first: it is opaque, and its blanked areas would paint white
            // over the colour parts.
            painter.drawImage(QPoint(0, 0), JoinBands(drawing.mono, drawing.size));
            for (const SheetImages::Part &part : drawing.colourParts)
                painter.drawImage(part.area.topLeft(), part.image);
            painter.restore();
        }
    }
    if (!painter.end() || m_printer->printerState() == QPrinter::Error)
        throw UserError(QStringLiteral("The printer could not finish the document."));
}

void QtPrinterService::abortDocument()
{
    // The printer has not been touched yet, so there is nothing to cancel on it; calling this with
    // no document open does no harm.
    m_sheets.clear();
    m_documentOpen = false;
}

} // namespace tally
