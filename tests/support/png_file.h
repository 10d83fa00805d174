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

// A picture of two colours in RGB, 8 bits: the left quarter red, the rest blue.
QByteArray TwoColourPng(int width, int height, bool interlaced = false);

// A square picture the size of a poster, mostly one colour: a red block in the top left
// quarter, grey elsewhere. Even 20000 x 20000 pixels take about a megabyte of file.
QByteArray PosterPng(int side, bool interlaced = false);

// A PNG whose header claims width x height RGB pixels but whose data holds none of them: a
// reader that trusts the header makes room for the whole picture before it finds out.
QByteArray PngWithoutPixels(int width, int height);

} // namespace tally::test
