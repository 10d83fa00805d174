#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace tally {

// The size a picture is decoded at so that neither side exceeds longestSide: its own size
// when it fits, else scaled down keeping its proportions, each side at least 1 pixel.
// 6000 × 3000 with 2048 gives 2048 × 1024; 30 × 20 stays 30 × 20.
QSize ScaledPictureSize(const QSize &size, int longestSide);

// Decodes PNG bytes at ScaledPictureSize, row by row: each output pixel is the average of
// the source pixels it covers, weighted by their alpha. Memory stays with the output size
// (about 20 bytes per output pixel) whatever the picture's size, interlaced or not; Qt's own
// reader must hold the whole picture for an interlaced file and refuses one of more than
// 128 MB. The result is Format_ARGB32_Premultiplied. A null image when the bytes are not a
// readable PNG; *why then says what went wrong.
QImage ReadPngScaled(const QByteArray &bytes, int longestSide, QString *why = nullptr);

} // namespace tally
