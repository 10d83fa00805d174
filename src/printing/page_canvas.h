#pragma once

#include "printing/text_metrics.h"

#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QRawFont>
#include <QRect>
#include <QTextLayout>
#include <memory>
#include <optional>

namespace tally {

// Page bitmaps carry this logical resolution, so font points become the same pixels on every
// machine whatever the screen.
constexpr int PageLogicalDpi = 96;

// Whether text of this pixel size is drawn glyph by glyph as outlines, too large for any kept
// glyph image. Such glyphs come out a little differently when the surface's edge cuts them (a
// band of a page); glyph images do not.
bool GlyphsDrawnAsOutlines(int pixelSize);

// A white page bitmap of the given size at the logical resolution above. A side of 0 or less
// gives the null image (nothing can be drawn on it); an allocation failure throws.
QImage NewPageImage(int width, int height);

// A font as pages resolve it: points at the logical resolution above, whatever the surface
// drawn on, so every surface gets the same metrics and the same glyph positions.
class PageFont
{
public:
    PageFont();
    // Sizes of 0 or less are left to the toolkit's default.
    void set(const QString &family, int pointSize, bool bold);
    const QFont &font() const { return m_font; }
    const QFontMetrics &metrics() const { return *m_metrics; }
    int pixelSize() const { return m_pixelSize; }

    // One line of text laid out left to right as a whole, so a leading space stays on the left
    // also before Arabic or Hebrew; its line starts at (0, 0). Null for a text with no line.
    std::unique_ptr<QTextLayout> layOutLine(const QString &text) const;
    // The glyphs of that line, positioned relative to where its baseline starts.
    QList<QGlyphRun> shape(const QString &text) const;

private:
    mutable QImage m_device; // the logical resolution; text layout asks for a writable device
    QFont m_font;
    std::optional<QFontMetrics> m_metrics;
    int m_pixelSize = 0;
};

// Antialiased masks of glyphs too large for the toolkit's own glyph cache, which otherwise
// fills every glyph's outline again each time it is drawn. Lives for one rendering.
class GlyphCache
{
public:
    struct Tile
    {
        QImage mask; // black, premultiplied alpha; null for a glyph without ink
        QPoint offset; // of the mask's top-left corner from the glyph origin
    };
    const Tile &tile(const QRawFont &font, quint32 glyph);

private:
    QHash<QRawFont, QHash<quint32, Tile>> m_tiles;
};

// The drawing operations the page layout uses, on one page bitmap. Measurement works also
// on the null page, where drawing does nothing.
class PageCanvas : public TextCanvas
{
public:
    // The image holds the page's pixels from origin on: the whole page, or a band of it that
    // gets exactly the pixels the same rows of the whole page get.
    PageCanvas(QImage &page, GlyphCache &glyphs, QPoint origin = QPoint());
    ~PageCanvas() override;
    PageCanvas(const PageCanvas &) = delete;
    PageCanvas &operator=(const PageCanvas &) = delete;

    // Sizes of 0 or less are left to the toolkit's default.
    void setFont(const QString &family, int pointSize, bool bold);
    int TextWidth(const QString &text) const override;
    int TextHeight(const QString &text) const override;

    // Width 0 draws the thinnest line the surface has.
    void setPenWidth(int width);
    // Only horizontal and vertical lines are drawn.
    void line(int x1, int y1, int x2, int y2);
    // (x, y) is the top-left corner of the text's cell.
    void textOut(int x, int y, const QString &text);
    // Scales the whole image into the rectangle; nothing for an empty rectangle or image.
    void stretchDraw(const QRect &target, const QImage &image);

private:
    void drawCachedGlyphs(int x, int baseline, const QString &text);

    GlyphCache &m_glyphs;
    PageFont m_font;
    std::optional<QPainter> m_painter;
};

} // namespace tally
