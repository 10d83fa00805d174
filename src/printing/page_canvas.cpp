/*
 * Draws text, lines and pictures onto white page bitmaps whose fixed logical resolution makes font
 * points resolve to the same pixels everywhere. Text is placed by the top-left corner of its cell,
 * and the font's ascent turns that into a baseline. The pixel size then decides between the
 * painter's own text drawing and glyph masks, which are filled once and kept in a cache shared by
 * reference between canvases. The font has to be set before text is measured or drawn with it.
 */
#include "printing/page_canvas.h"

#include <QFontInfo>
#include <QGlyphRun>
#include <QPainterPath>
#include <QTextLayout>
#include <new>

namespace tally {

namespace {

// Dots per metre of the logical resolution, rounded so that the image reports it back exactly.
constexpr int PageDotsPerMeter = 3780; // 96 / 0.0254

// The toolkit stops caching glyphs at this pixel size; from here on our own masks are faster.
constexpr int LargeGlyphPixels = 64;
// Beyond this a mask per glyph costs more memory than drawing the outline each time.
constexpr int HugeGlyphPixels = 1024;

// Fonts resolve points through this resolution: 12 points become 12 * 96 / 72 = 16 pixels.
void SetLogicalDpi(QImage &image)
{
    image.setDotsPerMeterX(PageDotsPerMeter);
    image.setDotsPerMeterY(PageDotsPerMeter);
}

} // namespace

bool GlyphsDrawnAsOutlines(int pixelSize)
{
    return pixelSize > HugeGlyphPixels;
}

QImage NewPageImage(int width, int height)
{
    if (width <= 0 || height <= 0)
        return QImage();
    QImage page(width, height, QImage::Format_RGB32);
    // Without the throw, a failed allocation would pass for the empty page, on which a canvas
    // silently draws nothing.
    if (page.isNull())
        throw std::bad_alloc();
    SetLogicalDpi(page);
    page.fill(Qt::white);
    return page;
}

// The reference points into the hash and a later insertion may move the tiles, so use it before
// asking for the next glyph.
const GlyphCache::Tile &GlyphCache::tile(const QRawFont &font, quint32 glyph)
{
    QHash<quint32, Tile> &tiles = m_tiles[font];
    auto found = tiles.constFind(glyph);
    if (found != tiles.constEnd())
        return *found;

    Tile tile;
    const QPainterPath outline = font.pathForGlyph(glyph);
    const QRect bounds = outline.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1);
    // Emptiness is asked of the outline because the widening by one pixel a side gives even an
    // empty one 2 x 2 bounds. A glyph without ink is stored too, with a null mask.
    if (!outline.isEmpty() && !bounds.isEmpty()) {
        tile.mask = QImage(bounds.size(), QImage::Format_ARGB32_Premultiplied);
        if (tile.mask.isNull())
            throw std::bad_alloc();
        tile.mask.fill(Qt::transparent);
        QPainter painter(&tile.mask);
        painter.setRenderHint(QPainter::Antialiasing);
        // Bounds starting at (3, -50) move to (0, 0) of the mask; the offset keeps (3, -50) for
        // placing it later.
        painter.translate(-bounds.topLeft());
        painter.fillPath(outline, Qt::black);
        tile.offset = bounds.topLeft();
    }
    return *tiles.insert(glyph, tile);
}

PageFont::PageFont() : m_device(1, 1, QImage::Format_RGB32)
{
    SetLogicalDpi(m_device);
    // Built here so that metrics() has a value to return before the first set().
    m_metrics.emplace(m_font, &m_device);
}

void PageFont::set(const QString &family, int pointSize, bool bold)
{
    QFont font(family);
    if (pointSize > 0)
        font.setPointSize(pointSize);
    font.setBold(bold);
    // Binding the font to the device replaces the screen's resolution with the page's; the metrics
    // and pixel size below must be taken from this bound font.
    m_font = QFont(font, &m_device);
    m_metrics.emplace(m_font, &m_device);
    m_pixelSize = QFontInfo(m_font).pixelSize();
}

std::unique_ptr<QTextLayout> PageFont::layOutLine(const QString &text) const
{
    auto layout = std::make_unique<QTextLayout>(text, m_font, &m_device);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    layout->setTextOption(option);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    if (line.isValid()) {
        line.setLineWidth(1.0e6);
        line.setPosition(QPointF(0, 0));
    }
    layout->endLayout();
    if (!line.isValid())
        return nullptr;
    return layout;
}

QList<QGlyphRun> PageFont::shape(const QString &text) const
{
    const std::unique_ptr<QTextLayout> layout = layOutLine(text);
    if (!layout)
        return {};
    const QTextLine line = layout->lineAt(0);
    QList<QGlyphRun> runs = line.glyphRuns();
    const qreal baseline = line.ascent();
    for (QGlyphRun &run : runs) {
        QList<QPointF> positions = run.positions();
        // Layout positions count down from the line's top: with an ascent of 80, a glyph on the
        // baseline goes from y = 80 to 0.
        for (QPointF &position : positions)
            position.ry() -= baseline;
        run.setPositions(positions);
    }
    return runs;
}

PageCanvas::PageCanvas(QImage &page, GlyphCache &glyphs, QPoint origin) : m_glyphs(glyphs)
{
    if (!page.isNull()) {
        m_painter.emplace(&page);
        // For a band starting at page row 512, page row 520 lands on the band's row 8, so callers
        // keep using page coordinates.
        m_painter->translate(-origin);
        m_painter->setPen(QPen(Qt::black, 0));
        // A leading space stays on the left whatever the language of the text.
        m_painter->setLayoutDirection(Qt::LeftToRight);
    }
}

// The painter ends with the canvas, so the image must outlive it.
PageCanvas::~PageCanvas() = default;

void PageCanvas::setFont(const QString &family, int pointSize, bool bold)
{
    // Set even without a painter, since measuring uses this font on the null page too.
    m_font.set(family, pointSize, bold);
    if (m_painter)
        m_painter->setFont(m_font.font());
}

int PageCanvas::TextWidth(const QString &text) const
{
    return m_font.metrics().horizontalAdvance(text);
}

int PageCanvas::TextHeight(const QString &) const
{
    return m_font.metrics().height();
}

void PageCanvas::setPenWidth(int width)
{
    if (m_painter)
        m_painter->setPen(QPen(Qt::black, width > 0 ? width : 0));
}

void PageCanvas::line(int x1, int y1, int x2, int y2)
{
    if (m_painter)
        m_painter->drawLine(x1, y1, x2, y2);
}

void PageCanvas::textOut(int x, int y, const QString &text)
{
    if (!m_painter || text.isEmpty())
        return;
    const int baseline = y + m_font.metrics().ascent();
    const int pixelSize = m_font.pixelSize();
    // 63 pixels goes to drawText, 64 to 1024 use masks, and 1025 goes to drawText again.
    if (pixelSize >= LargeGlyphPixels && !GlyphsDrawnAsOutlines(pixelSize))
        drawCachedGlyphs(x, baseline, text);
    else
        m_painter->drawText(QPoint(x, baseline), text);
}

void PageCanvas::drawCachedGlyphs(int x, int baseline, const QString &text)
{
    const QList<QGlyphRun> runs = m_font.shape(text);
    for (const QGlyphRun &run : runs) {
        const QRawFont font = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
            const GlyphCache::Tile &tile = m_glyphs.tile(font, glyphs.at(i));
            if (tile.mask.isNull())
                continue;
            // Whole-pixel glyph origins: at these sizes a fraction of a pixel does not show.
            const int gx = x + qRound(positions.at(i).x());
            const int gy = baseline + qRound(positions.at(i).y());
            // With x = 40, a position of 12.6 and an offset of -1, the mask starts at 40 + 13 - 1
            // = 52.
            m_painter->drawImage(QPoint(gx, gy) + tile.offset, tile.mask);
        }
    }
}

void PageCanvas::stretchDraw(const QRect &target, const QImage &image)
{
    if (!m_painter || image.isNull() || target.width() <= 0 || target.height() <= 0)
        return;
    // Saving the state keeps the smoothing hint from staying on for later drawing.
    m_painter->save();
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform);
    m_painter->drawImage(target, image);
    m_painter->restore();
}

} // namespace tally
