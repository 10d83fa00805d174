#include "printing/page_drawing.h"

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

} // namespace

PageList PaintPageBitmaps(const std::vector<PageDrawing> &pages)
{
    PageList bitmaps;
    bitmaps.reserve(pages.size());
    GlyphCache glyphs;
    for (const PageDrawing &page : pages) {
        bitmaps.push_back(NewPageImage(page.size.width(), page.size.height()));
        PageCanvas canvas(bitmaps.back(), glyphs);
        for (const draw::Step &step : page.steps)
            std::visit(BitmapStep {canvas}, step);
    }
    return bitmaps;
}

} // namespace tally
