#include "printing/page_drawing.h"

#include <QPainter>
#include <algorithm>
#include <limits>

namespace tally {

void PageRecorder::setFont(const QString &family, int pointSize, bool bold)
{
    m_font.set(family, pointSize, bold);
    m_page.steps.emplace_back(draw::Font {family, pointSize, bold});
}

int PageRecorder::TextWidth(const QString &text) const
{
    return m_font.metrics().horizontalAdvance(text);
}

int PageRecorder::TextHeight(const QString &) const
{
    return m_font.metrics().height();
}

void PageRecorder::setPenWidth(int width)
{
    m_page.steps.emplace_back(draw::Pen {width});
}

void PageRecorder::line(int x1, int y1, int x2, int y2)
{
    m_page.steps.emplace_back(draw::Line {x1, y1, x2, y2});
}

void PageRecorder::textOut(int x, int y, const QString &text)
{
    if (!text.isEmpty())
        m_page.steps.emplace_back(draw::Text {x, y, text});
}

void PageRecorder::stretchDraw(const QRect &target, const QImage &image)
{
    if (!image.isNull() && target.width() > 0 && target.height() > 0)
        m_page.steps.emplace_back(draw::Picture {target, image});
}

namespace {

struct BitmapStep
{
    PageCanvas &canvas;
    void operator()(const draw::Font &font) const { canvas.setFont(font.family, font.pointSize, font.bold); }
    void operator()(const draw::Pen &pen) const { canvas.setPenWidth(pen.width); }
    void operator()(const draw::Line &line) const { canvas.line(line.x1, line.y1, line.x2, line.y2); }
    void operator()(const draw::Text &text) const { canvas.textOut(text.x, text.y, text.text); }
    void operator()(const draw::Picture &picture) const { canvas.stretchDraw(picture.target, picture.image); }
};

// Rows of a page from top to bottom (exclusive) that a step may put ink on; empty for a step
// that may touch any row (fonts, pens, lines).
struct Rows
{
    int top = 0;
    int bottom = 0;
    bool whole = false; // must lie within one band
    bool empty() const { return bottom <= top; }
    bool meets(int from, int to) const { return top < to && bottom > from; }
};

bool FitsOneBand(QSize size, qsizetype maxBytes)
{
    return qint64(size.width()) * size.height() * 4 <= maxBytes;
}

// Where each text and picture of the page puts ink, and which of them no band may cut: text
// drawn as outlines, and pictures. Glyph images and lines (whole-pixel rectangles) come out
// the same whatever cuts them.
std::vector<Rows> InkRows(const PageDrawing &page)
{
    std::vector<Rows> rows(page.steps.size());
    PageFont font;
    for (size_t i = 0; i < page.steps.size(); ++i) {
        const draw::Step &step = page.steps[i];
        if (const auto *set = std::get_if<draw::Font>(&step)) {
            font.set(set->family, set->pointSize, set->bold);
        } else if (const auto *text = std::get_if<draw::Text>(&step)) {
            // The line's cell and whatever its glyphs cover beyond it (marks stacked above a
            // letter), with two rows for the smoothing of the edges and whole-pixel glyph origins.
            const QFontMetrics &metrics = font.metrics();
            const int baseline = text->y + metrics.ascent();
            const QRect ink = metrics.boundingRect(text->text);
            rows[i] = {std::min(text->y, baseline + ink.top()) - 2,
                       std::max(text->y + metrics.height(), baseline + ink.bottom() + 1) + 2,
                       GlyphsDrawnAsOutlines(font.pixelSize())};
        } else if (const auto *picture = std::get_if<draw::Picture>(&step)) {
            // The printer sends a tile in colour when the picture reaches into it, and a tile beside
            // one in colour may follow it: two tiles of room keep both in the picture's band.
            rows[i]
                = {picture->target.top() - 2 * SheetTileRows, picture->target.bottom() + 1 + 2 * SheetTileRows, true};
        }
    }
    return rows;
}

std::vector<int> BandBottoms(QSize size, const std::vector<Rows> &ink, qsizetype maxBytes)
{
    std::vector<int> bottoms;
    if (size.isEmpty())
        return bottoms;
    const int height = size.height();
    const qsizetype rowBytes = qsizetype(size.width()) * 4;
    const qsizetype rowsInBudget = maxBytes / rowBytes;
    if (rowsInBudget >= height) {
        bottoms.push_back(height);
        return bottoms;
    }
    const int most = std::max(SheetTileRows, int(rowsInBudget) / SheetTileRows * SheetTileRows);

    // The ranges kept whole, sorted and merged: a band may end above row r unless a range holds
    // rows on both sides of it.
    std::vector<Rows> ranges;
    for (const Rows &rows : ink) {
        if (rows.whole && !rows.empty())
            ranges.push_back(rows);
    }
    std::sort(ranges.begin(), ranges.end(), [](const Rows &a, const Rows &b) { return a.top < b.top; });
    std::vector<Rows> merged;
    for (const Rows &rows : ranges) {
        if (!merged.empty() && rows.top < merged.back().bottom)
            merged.back().bottom = std::max(merged.back().bottom, rows.bottom);
        else
            merged.push_back(rows);
    }
    const auto cuts = [&merged](int row) {
        const auto after = std::upper_bound(merged.begin(), merged.end(), row,
                                            [](int r, const Rows &range) { return r < range.bottom; });
        return after != merged.end() && after->top < row;
    };

    for (int top = 0; top < height;) {
        int bottom = top + most;
        while (bottom > top && bottom < height && cuts(bottom))
            bottom -= SheetTileRows;
        if (bottom == top) {
            // Nowhere to end within the budget: the first place after it.
            bottom = top + most + SheetTileRows;
            while (bottom < height && cuts(bottom))
                bottom += SheetTileRows;
        }
        bottom = std::min(bottom, height);
        bottoms.push_back(bottom);
        top = bottom;
    }
    return bottoms;
}

// Draws a page scaled onto a smaller surface: the text laid out at the page's font sizes and
// drawn through the scale, so it is sharp at any size.
struct ScaledStep
{
    QPainter &painter;
    PageFont &font;
    double scale;

    void operator()(const draw::Font &step) const
    {
        font.set(step.family, step.pointSize, step.bold);
        painter.setFont(font.font());
    }
    void operator()(const draw::Pen &step) const
    {
        QPen pen(Qt::black, step.width);
        if (step.width * scale < 1)
            pen = QPen(Qt::black, 1.0 / scale); // one pixel of the surface
        painter.setPen(pen);
    }
    void operator()(const draw::Line &step) const { painter.drawLine(step.x1, step.y1, step.x2, step.y2); }
    void operator()(const draw::Text &step) const
    {
        painter.drawText(QPoint(step.x, step.y + font.metrics().ascent()), step.text);
    }
    void operator()(const draw::Picture &step) const { painter.drawImage(step.target, step.image); }
};

} // namespace

PageList PaintPageBitmaps(const std::vector<PageDrawing> &pages)
{
    PageList bitmaps;
    bitmaps.reserve(pages.size());
    GlyphCache glyphs;
    for (const PageDrawing &page : pages) {
        PaintPageBands(page, glyphs, std::numeric_limits<qsizetype>::max(),
                       [&bitmaps](const QRect &, const QImage &band) { bitmaps.push_back(band); });
    }
    return bitmaps;
}

std::vector<int> PageBandBottoms(const PageDrawing &page, qsizetype maxBytes)
{
    if (FitsOneBand(page.size, maxBytes))
        return BandBottoms(page.size, {}, maxBytes);
    return BandBottoms(page.size, InkRows(page), maxBytes);
}

void PaintPageBands(const PageDrawing &page, GlyphCache &glyphs, qsizetype maxBytes,
                    const std::function<void(const QRect &area, const QImage &band)> &take)
{
    // A page that fits one band needs no plan, and every step is drawn on it.
    const std::vector<Rows> ink = FitsOneBand(page.size, maxBytes) ? std::vector<Rows>() : InkRows(page);
    const std::vector<int> bottoms = BandBottoms(page.size, ink, maxBytes);
    if (bottoms.empty()) {
        take(QRect(QPoint(0, 0), page.size), QImage());
        return;
    }
    int top = 0;
    for (const int bottom : bottoms) {
        QImage band = NewPageImage(page.size.width(), bottom - top);
        {
            PageCanvas canvas(band, glyphs, QPoint(0, top));
            for (size_t i = 0; i < page.steps.size(); ++i) {
                // A text or a picture is drawn only in the bands it puts ink on.
                if (!ink.empty() && !ink[i].empty() && !ink[i].meets(top, bottom))
                    continue;
                std::visit(BitmapStep {canvas}, page.steps[i]);
            }
        }
        take(QRect(0, top, page.size.width(), bottom - top), band);
        top = bottom;
    }
}

QImage PaintPageAtSize(const PageDrawing &page, QSize size)
{
    if (size.isEmpty() || page.size.isEmpty())
        return QImage();
    QImage image = NewPageImage(size.width(), size.height());
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    painter.setLayoutDirection(Qt::LeftToRight);
    const double scale = std::min(double(size.width()) / page.size.width(), double(size.height()) / page.size.height());
    painter.scale(scale, scale);
    painter.setPen(QPen(Qt::black, 1.0 / scale));
    PageFont font;
    for (const draw::Step &step : page.steps)
        std::visit(ScaledStep {painter, font, scale}, step);
    return image;
}

} // namespace tally
