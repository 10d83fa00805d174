#include "support/png_file.h"

#include <png.h>

#include <vector>

namespace tally::test {

namespace {

void Append(png_structp png, png_bytep data, size_t length)
{
    static_cast<QByteArray *>(png_get_io_ptr(png))->append(reinterpret_cast<const char *>(data), qsizetype(length));
}

void Flush(png_structp) { }

struct PngWriteStruct
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWriteStruct() { png_destroy_write_struct(&png, &info); }
};

} // namespace

QByteArray WritePng(const PngLayout &layout, const std::function<void(int y, unsigned char *samples)> &fillRow)
{
    QByteArray out;
    PngWriteStruct writer;
    writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (writer.png)
        writer.info = png_create_info_struct(writer.png);
    if (!writer.png || !writer.info)
        return QByteArray();

    std::vector<png_color> colours;
    std::vector<png_byte> alphas;
    for (QRgb c : layout.palette) {
        colours.push_back({png_byte(qRed(c)), png_byte(qGreen(c)), png_byte(qBlue(c))});
        alphas.push_back(png_byte(qAlpha(c)));
    }
    while (!alphas.empty() && alphas.back() == 255)
        alphas.pop_back();
    png_set_write_fn(writer.png, &out, Append, Flush);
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
    png_set_filter(writer.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_compression_level(writer.png, 1);
    png_write_info(writer.png, writer.info);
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

} // namespace tally::test
