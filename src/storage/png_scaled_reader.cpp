#include "storage/png_scaled_reader.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace tally {

namespace {

struct PngInput
{
    const QByteArray *bytes = nullptr;
    qsizetype position = 0;
    // A plain array: it is filled inside libpng's error callback, where nothing may throw.
    char error[160] = {};
};

void ReadInput(png_structp png, png_bytep out, size_t length)
{
    auto *input = static_cast<PngInput *>(png_get_io_ptr(png));
    if (length > size_t(input->bytes->size() - input->position))
        png_error(png, "the file ends too early");
    std::memcpy(out, input->bytes->constData() + input->position, length);
    input->position += qsizetype(length);
}

[[noreturn]] void Fail(png_structp png, png_const_charp message)
{
    auto *input = static_cast<PngInput *>(png_get_error_ptr(png));
    qstrncpy(input->error, message, sizeof input->error);
    png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) { }

struct PngReadStruct
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngReadStruct() { png_destroy_read_struct(&png, &info, nullptr); }
};

// libpng reports an error by a longjmp back to the setjmp of ReadHeader or ReadRows. Neither
// function holds an object with a destructor, so the jump skips nothing but libpng's own
// frames; every buffer lives in the caller.

bool ReadHeader(png_structp png, png_infop info)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    // Every colour type to 8-bit RGBA: palettes, grey and transparency keys expanded, 16-bit
    // samples scaled down, an opaque alpha added where there is none.
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    return true;
}

// Adds one RGBA pixel to the sums of the output pixel it falls in, premultiplied by its alpha
// so that the colour of transparent pixels does not bleed into the average.
inline void AddPixel(quint32 *sum, const png_byte *rgba)
{
    const unsigned alpha = rgba[3];
    if (alpha == 255) {
        sum[0] += rgba[0];
        sum[1] += rgba[1];
        sum[2] += rgba[2];
        sum[3] += 255;
    } else if (alpha != 0) {
        sum[0] += (rgba[0] * alpha + 127) / 255;
        sum[1] += (rgba[1] * alpha + 127) / 255;
        sum[2] += (rgba[2] * alpha + 127) / 255;
        sum[3] += alpha;
    }
}

// Reads every row, pass by pass for an interlaced file (whose passes hold the pixels of
// every 8th, 4th or 2nd row and column), and adds each pixel to the output pixel that the
// tables outColumn and outRow map its column and row to.
bool ReadRows(png_structp png, bool interlaced, png_uint_32 width, png_uint_32 height, png_bytep line,
              const quint16 *outColumn, const quint16 *outRow, quint32 *sums, int outWidth)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    const int passes = interlaced ? 7 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const png_uint_32 rows = interlaced ? PNG_PASS_ROWS(height, pass) : height;
        const png_uint_32 columns = interlaced ? PNG_PASS_COLS(width, pass) : width;
        if (rows == 0 || columns == 0)
            continue; // libpng skips an empty pass too
        for (png_uint_32 r = 0; r < rows; ++r) {
            png_read_row(png, line, nullptr);
            const png_uint_32 y = interlaced ? PNG_ROW_FROM_PASS_ROW(r, pass) : r;
            quint32 *rowSums = sums + size_t(outRow[y]) * size_t(outWidth) * 4;
            for (png_uint_32 c = 0; c < columns; ++c) {
                const png_uint_32 x = interlaced ? PNG_COL_FROM_PASS_COL(c, pass) : c;
                AddPixel(rowSums + size_t(outColumn[x]) * 4, line + size_t(c) * 4);
            }
        }
    }
    return true;
}

// Maps each of `source` positions to one of `out` cells (out ≤ source, so every cell gets at
// least one) and counts how many land in each cell.
void MapCells(png_uint_32 source, int out, std::vector<quint16> &cellOf, std::vector<quint32> &count)
{
    cellOf.resize(source);
    count.assign(size_t(out), 0);
    for (png_uint_32 i = 0; i < source; ++i) {
        cellOf[i] = quint16(quint64(i) * quint64(out) / source);
        ++count[cellOf[i]];
    }
}

} // namespace

QSize ScaledPictureSize(const QSize &size, int longestSide)
{
    const int longer = std::max(size.width(), size.height());
    if (longer <= longestSide || longer <= 0)
        return size;
    const auto scaled = [&](int side) { return std::max(1, int((qint64(side) * longestSide + longer / 2) / longer)); };
    return QSize(scaled(size.width()), scaled(size.height()));
}

QImage ReadPngScaled(const QByteArray &bytes, int longestSide, QString *why)
{
    const auto failed = [why](const char *reason) {
        if (why)
            *why = QString::fromLatin1(reason);
        return QImage();
    };
    if (longestSide < 1 || longestSide > 0xFFFF)
        return failed("the size asked for is out of range");
    if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.constData()), 0, 8) != 0)
        return failed("not a PNG file");

    PngInput input;
    input.bytes = &bytes;
    PngReadStruct reader;
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &input, Fail, IgnoreWarning);
    if (reader.png)
        reader.info = png_create_info_struct(reader.png);
    if (!reader.png || !reader.info)
        return failed("out of memory");
    png_set_read_fn(reader.png, &input, ReadInput);
    if (!ReadHeader(reader.png, reader.info))
        return failed(input.error);

    const png_uint_32 width = png_get_image_width(reader.png, reader.info);
    const png_uint_32 height = png_get_image_height(reader.png, reader.info);
    // libpng's own limit (a million pixels a side) keeps both within an int.
    const QSize out = ScaledPictureSize(QSize(int(width), int(height)), longestSide);
    if (png_get_rowbytes(reader.png, reader.info) != size_t(width) * 4)
        return failed("unexpected row layout");

    std::vector<quint16> outColumn;
    std::vector<quint16> outRow;
    std::vector<quint32> columnCount;
    std::vector<quint32> rowCount;
    MapCells(width, out.width(), outColumn, columnCount);
    MapCells(height, out.height(), outRow, rowCount);
    // A cell spans at most about 490 × 730 source pixels (a million pixels a side, shorter side
    // rounded to one cell), so the sums of 8-bit values stay far below 2^32.
    std::vector<quint32> sums(size_t(out.width()) * size_t(out.height()) * 4, 0);
    std::vector<png_byte> line(size_t(width) * 4);
    const bool interlaced = png_get_interlace_type(reader.png, reader.info) != PNG_INTERLACE_NONE;
    if (!ReadRows(reader.png, interlaced, width, height, line.data(), outColumn.data(), outRow.data(), sums.data(),
                  out.width()))
        return failed(input.error);

    QImage image(out, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return failed("out of memory");
    for (int y = 0; y < out.height(); ++y) {
        auto *pixels = reinterpret_cast<QRgb *>(image.scanLine(y));
        const quint32 *sum = sums.data() + size_t(y) * size_t(out.width()) * 4;
        for (int x = 0; x < out.width(); ++x, sum += 4) {
            const quint32 count = columnCount[size_t(x)] * rowCount[size_t(y)];
            const auto mean = [count](quint32 total) { return int((total + count / 2) / count); };
            pixels[x] = qRgba(mean(sum[0]), mean(sum[1]), mean(sum[2]), mean(sum[3]));
        }
    }
    return image;
}

} // namespace tally
