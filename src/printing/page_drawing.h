#pragma once

#include "printing/page_canvas.h"
#include "printing/printer_service.h"
#include "printing/text_metrics.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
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

} // namespace tally
