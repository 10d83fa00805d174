#pragma once

#include <QByteArray>
#include <QVector>
#include <QtGui/qrgb.h>
#include <functional>

namespace tally::test {

// The layout of a PNG to write: libpng's colour type (PNG_COLOR_TYPE_*) and bit depth.
struct PngLayout
{
    int width = 1;
    int height = 1;
    int colorType = 2; // PNG_COLOR_TYPE_RGB
    int bitDepth = 8;
    bool interlaced = false;
    QVector<QRgb> palette; // for PNG_COLOR_TYPE_PALETTE; alphas below 255 go into tRNS
};

// Writes a PNG row by row: fillRow(y, samples) fills row y with packed samples as PNG
// stores them (16-bit samples big-endian). Memory stays at one row whatever the size, so
// tests can make pictures far larger than an image in memory. Fast settings: the "up" filter
// and the quickest compression, which shrink a picture of few colours to almost nothing.
// Empty on failure.
QByteArray WritePng(const PngLayout &layout, const std::function<void(int y, unsigned char *samples)> &fillRow);

} // namespace tally::test
