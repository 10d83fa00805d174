#pragma once

#include "printing/page_canvas.h"
#include "printing/printer_service.h"
#include "printing/text_metrics.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>
#include <variant>
#include <vector>

namespace tally {

// What a page draws, in page pixels, in drawing order. The layout makes it once; it is then
// drawn onto a page bitmap (print, preview) or onto a PDF page (export).
namespace draw {
struct Font
{
    QString family;
    int pointSize; // at the pages' logical resolution
    bool bold;
};
struct Pen
{
    int width; // 0: the thinnest line the surface has
};
struct Line
{
    int x1, y1, x2, y2; // horizontal or vertical
};
struct Text
{
    int x, y; // top-left corner of the text cell
    QString text;
};
struct Picture
{
    QRect target;
    QImage image; // scaled into target
};
using Step = std::variant<Font, Pen, Line, Text, Picture>;
} // namespace draw

struct PageDrawing
{
    QSize size; // the printable area in device pixels
    std::vector<draw::Step> steps;
};

// Takes down what the layout draws on one page while measuring exactly as a page bitmap
// does. The page must stay where it is while the recorder lives.
class PageRecorder : public TextCanvas
{
public:
    explicit PageRecorder(PageDrawing &page) : m_page(page) { }

    void setFont(const QString &family, int pointSize, bool bold);
    int TextWidth(const QString &text) const override;
    int TextHeight(const QString &text) const override;
    void setPenWidth(int width);
    void line(int x1, int y1, int x2, int y2);
    void textOut(int x, int y, const QString &text);
    void stretchDraw(const QRect &target, const QImage &image);

private:
    PageDrawing &m_page;
    PageFont m_font;
};

// The pages as white bitmaps of their size, drawn with the bitmap canvas.
PageList PaintPageBitmaps(const std::vector<PageDrawing> &pages);

// What printing lets one band of a page take: a whole page at 600 dpi takes 133 MB, at 1200 dpi
// 531 MB.
constexpr qsizetype MaxBandBytes = qsizetype(32) * 1024 * 1024;

// Where the bands of a page end (the row below each), top to bottom: every band at most maxBytes
// where the page allows. A band starts on a multiple of SheetTileRows and never ends across text
// drawn as outlines (such glyphs come out differently when cut) nor near a picture (the printer
// judges colour by whole tiles and their neighbours); it is larger where the page leaves no
// other place. A page without pixels has no bands.
std::vector<int> PageBandBottoms(const PageDrawing &page, qsizetype maxBytes);

// Paints the page band by band in that way, top to bottom, and hands each band over with the
// rectangle of the page it shows; each band is freed before the next is painted. A band holds
// exactly the pixels of those rows of the whole page's bitmap. A page without pixels is handed
// over once, as the null image.
void PaintPageBands(const PageDrawing &page, GlyphCache &glyphs, qsizetype maxBytes,
                    const std::function<void(const QRect &area, const QImage &band)> &take);

// The page drawn to fill an image of the given size (a preview): text is drawn at that size,
// not shrunk from the printer's pixels, and no line is thinner than one pixel. Null for an empty
// size or a page without pixels.
QImage PaintPageAtSize(const PageDrawing &page, QSize size);

} // namespace tally
