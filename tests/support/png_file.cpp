/*
 * Generates PNG images in memory with libpng, so that tests need no image files. WritePng does the
 * general work: it takes a layout and a callback that supplies each row, and TwoColourPng and
 * PosterPng are built on it. PngWithoutPixels writes its chunks itself to get a header with no
 * rows behind it. An empty array means that libpng failed.
 */
#include "support/png_file.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace tally::test {

namespace {

void Append(png_structp png, png_bytep data, size_t length)
{
    static_cast<QByteArray *>(png_get_io_ptr(png))->append(reinterpret_cast<const char *>(data), qsizetype(length));
}

// Nothing is buffered here, but the function is needed: given null, libpng would use its own
// flush, which treats the target as a FILE.
void Flush(png_structp) { }

// libpng's writer, appending to out; png is null when libpng cannot make one.
struct PngWriteStruct
{
    // If only the info struct fails, the destroy call also resets png to null, so callers need to
    // test png alone. The QByteArray must outlive this object.
    explicit PngWriteStruct(QByteArray &out)
    {
        png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        if (png)
            info = png_create_info_struct(png);
        if (info)
            png_set_write_fn(png, &out, Append, Flush);
        else
            png_destroy_write_struct(&png, nullptr);
    }
    ~PngWriteStruct() { png_destroy_write_struct(&png, &info); }

    png_structp png = nullptr;
    png_infop info = nullptr;
};

} // namespace

// fillRow must give the same samples for the same y every time, since an interlaced image asks for
// each row once per pass. Its buffer has 8 bytes per pixel, enough for four 16-bit channels.
QByteArray WritePng(const PngLayout &layout, const std::function<void(int y, unsigned char *samples)> &fillRow)
{
    QByteArray out;
    PngWriteStruct writer(out);
    if (!writer.png)
        return QByteArray();

    std::vector<png_color> colours;
    std::vector<png_byte> alphas;
    for (QRgb c : layout.palette) {
        colours.push_back({png_byte(qRed(c)), png_byte(qGreen(c)), png_byte(qBlue(c))});
        alphas.push_back(png_byte(qAlpha(c)));
    }
    // A tRNS chunk may be shorter than the palette, and entries it lacks are opaque. Alphas 0,
    // 128, 255, 255 shrink to 0, 128, and a fully opaque palette gets no chunk.
    while (!alphas.empty() && alphas.back() == 255)
        alphas.pop_back();
    // Everything with a destructor exists before the setjmp: libpng's errors jump back here.
    std::vector<png_byte> row(size_t(layout.width) * 8 + 8);
    if (setjmp(png_jmpbuf(writer.png)))
        return QByteArray();
    png_set_IHDR(writer.png, writer.info, png_uint_32(layout.width), png_uint_32(layout.height), layout.bitDepth,
                 layout.colorType, layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!colours.empty())
        png_set_PLTE(writer.png, writer.info, colours.data(), int(colours.size()));
    if (!alphas.empty())
        png_set_tRNS(writer.png, writer.info, alphas.data(), int(alphas.size()), nullptr);
    // The Up filter stores the difference from the row above, so repeated rows become zeros and
    // shrink well even at the fastest compression level.
    png_set_filter(writer.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_compression_level(writer.png, 1);
    png_write_info(writer.png, writer.info);
    // Seven passes for an interlaced image, otherwise one. Full rows are passed each time and
    // libpng picks the pixels it needs.
    const int passes = png_set_interlace_handling(writer.png);
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < layout.height; ++y) {
            fillRow(y, row.data());
            png_write_row(writer.png, row.data());
        }
    }
    png_write_end(writer.png, writer.info);
    return out;
}

QByteArray TwoColourPng(int width, int height, bool interlaced)
{
    PngLayout layout;
    layout.width = width;
    layout.height = height;
    layout.interlaced = interlaced;
    QByteArray line(3 * width, '\0');
    // The left quarter is red and the rest blue: at width 10, columns 0 and 1 are red.
    for (int x = 0; x < width; ++x)
        line[3 * x + (x < width / 4 ? 0 : 2)] = char(255);
    return WritePng(layout,
                    [&line](int, unsigned char *row) { std::memcpy(row, line.constData(), size_t(line.size())); });
}

// The top left quarter is red, the rest grey. With side 5 the halves round down, so red covers
// columns 0 and 1 of rows 0 and 1.
QByteArray PosterPng(int side, bool interlaced)
{
    QByteArray top(3 * side, char(128));
    for (int x = 0; x < side / 2; ++x) {
        top[3 * x] = char(255);
        top[3 * x + 1] = top[3 * x + 2] = 0;
    }
    const QByteArray bottom(3 * side, char(128));
    PngLayout layout;
    layout.width = side;
    layout.height = side;
    layout.interlaced = interlaced;
    return WritePng(layout, [&](int y, unsigned char *row) {
        const QByteArray &line = y < side / 2 ? top : bottom;
        std::memcpy(row, line.constData(), size_t(line.size()));
    });
}

QByteArray PngWithoutPixels(int width, int height)
{
    QByteArray out;
    PngWriteStruct writer(out);
    if (!writer.png)
        return QByteArray();
    if (setjmp(png_jmpbuf(writer.png)))
        return QByteArray();
    png_set_IHDR(writer.png, writer.info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(writer.png, writer.info);
    // A zlib stream that ends at once: not one row follows the header.
    static const png_byte emptyStream[] = {0x78, 0x9c, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};
    png_write_chunk(writer.png, reinterpret_cast<png_const_bytep>("IDAT"), emptyStream, sizeof emptyStream);
    // Written by hand because png_write_end raises an error when no image data went through
    // libpng's row functions.
    png_write_chunk(writer.png, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
    return out;
}

} // namespace tally::test
