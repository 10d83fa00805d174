#pragma once

#include <QImage>
#include <QRect>

namespace tally::test {

// Pixels of page whose black-or-white reading matches no pixel in the 3 × 3 neighbourhood of
// the same place on the sheet (page pixel (x, y) is sheet pixel (x, y) + offset), counted in
// both directions. A page printed at a fraction of a pixel off, or drifting by a fraction of
// a pixel across the sheet, gives none; missing or extra text does. Pixels in skip (page
// coordinates) are not compared.
inline qint64 InkMismatches(const QImage &page, const QImage &sheet, QPoint offset = {}, QRect skip = {})
{
    const QImage a = page.convertToFormat(QImage::Format_Grayscale8);
    const QImage b = sheet.copy(QRect(offset, page.size())).convertToFormat(QImage::Format_Grayscale8);
    const int w = a.width(), h = a.height();
    skip = skip.adjusted(-2, -2, 2, 2);
    const auto ink = [](const QImage &image, int x, int y) { return image.constScanLine(y)[x] < 128; };
    const auto oneWay = [&](const QImage &from, const QImage &to) {
        qint64 count = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const bool want = ink(from, x, y);
                if (ink(to, x, y) == want || skip.contains(x, y))
                    continue;
                bool found = false;
                for (int dy = -1; dy <= 1 && !found; ++dy)
                    for (int dx = -1; dx <= 1 && !found; ++dx)
                        found
                            = x + dx >= 0 && x + dx < w && y + dy >= 0 && y + dy < h && ink(to, x + dx, y + dy) == want;
                count += !found;
            }
        }
        return count;
    };
    return oneWay(a, b) + oneWay(b, a);
}

} // namespace tally::test
