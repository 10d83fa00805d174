/*
 * Tests how a company logo is read, scaled to a bound and kept as a copy in the configuration
 * folder. The helpers build PNGs from a computed pattern and decode them with Qt as a reference,
 * so the project's row reader can be compared pixel by pixel, first unscaled and then halved. The
 * later tests go through files: KeepLogo reads a picture and stores its copy, LoadKeptLogo reads
 * that copy back, and DeleteKeptLogo removes it. They share one temporary directory, in which the
 * configuration folder is made anew before each test, so a kept copy never carries over. The last
 * test measures the process's peak memory.
 */
#include "storage/kept_logo.h"
#include "storage/png_scaled_reader.h"
#include "storage/store_error.h"
#include "support/peak_memory.h"
#include "support/png_file.h"
#include "support/test_environment.h"
#include "support/test_files.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <png.h>

using namespace tally;
using tally::test::PngLayout;
using tally::test::ReadFileBytes;
using tally::test::TwoColourPng;
using tally::test::WriteFileBytes;
using tally::test::WritePng;

namespace {

// A pattern in which every pixel differs from its neighbours, so a pixel put in the wrong
// place shows.
int Sample(int x, int y, int channel, int range)
{
    // The result lies in 0 to range - 1, so it fits the bit depth or is a valid palette index. For
    // example x 2, y 3, channel 1 and range 256 give 74 + 273 + 53 + 6 = 406, and 406 % 256 = 150.
    return (x * 37 + y * 91 + channel * 53 + (x * y) % 17) % range;
}

// Writes samples of any colour type and bit depth, packed as PNG stores them.
QByteArray PatternPng(const PngLayout &layout)
{
    // Grey and palette pictures store a single sample for a pixel; for a palette it is the index
    // of the colour.
    const int channels = layout.colorType == PNG_COLOR_TYPE_RGB ? 3
        : layout.colorType == PNG_COLOR_TYPE_RGB_ALPHA          ? 4
        : layout.colorType == PNG_COLOR_TYPE_GRAY_ALPHA         ? 2
                                                                : 1;
    // A palette picture may only use indexes that exist: five colours give 0 to 4, although four
    // bits could hold 15. Otherwise the whole range of the depth is used, 65536 values at 16 bits.
    const int range = layout.colorType == PNG_COLOR_TYPE_PALETTE ? int(layout.palette.size()) : 1 << layout.bitDepth;
    return WritePng(layout, [&](int y, unsigned char *row) {
        const int bitsPerRow = layout.width * channels * layout.bitDepth;
        // Rounded up to whole bytes: 37 one-bit pixels take (37 + 7) / 8 = 5. The row must start
        // as zeros because the narrower samples are combined into it with OR.
        std::fill(row, row + (bitsPerRow + 7) / 8, 0);
        int bit = 0;
        for (int x = 0; x < layout.width; ++x) {
            for (int c = 0; c < channels; ++c, bit += layout.bitDepth) {
                const int value = Sample(x, y, c, range);
                // PNG stores 16-bit samples with the high byte first, whatever the byte order of
                // the machine.
                if (layout.bitDepth == 16) {
                    row[bit / 8] = static_cast<unsigned char>(value >> 8);
                    row[bit / 8 + 1] = static_cast<unsigned char>(value);
                } else {
                    // The leftmost sample goes into the highest bits. At depth 4 the sample at bit
                    // 0 is shifted by 8 - 4 - 0 = 4 and the one at bit 4 by 0, so two share a
                    // byte; at depth 8 the shift is always 0.
                    row[bit / 8] |= static_cast<unsigned char>(value << (8 - layout.bitDepth - bit % 8));
                }
            }
        }
    });
}

// The tolerance holds for each channel by itself, alpha included; differences are not added up.
bool Near(QRgb a, QRgb b, int tolerance)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
        && qAbs(qBlue(a) - qBlue(b)) <= tolerance && qAbs(qAlpha(a) - qAlpha(b)) <= tolerance;
}

// The first pixel at which two premultiplied images differ by more than tolerance, or "".
QString FirstDifference(const QImage &got, const QImage &want, int tolerance)
{
    // Must come before the pixel loop, which uses the coordinates of one image to read both. A
    // null image has size 0x0 and is reported here too.
    if (got.size() != want.size())
        return QStringLiteral("size %1x%2, want %3x%4")
            .arg(got.width())
            .arg(got.height())
            .arg(want.width())
            .arg(want.height());
    for (int y = 0; y < got.height(); ++y) {
        for (int x = 0; x < got.width(); ++x) {
            if (!Near(got.pixel(x, y), want.pixel(x, y), tolerance))
                return QStringLiteral("pixel %1,%2: %3, want %4")
                    .arg(x)
                    .arg(y)
                    .arg(got.pixel(x, y), 8, 16)
                    .arg(want.pixel(x, y), 8, 16);
        }
    }
    return QString();
}

// The reference picture. It is converted to premultiplied form because pixel() returns the stored
// values of that format as they are, and those are what FirstDifference compares.
QImage QtDecoded(const QByteArray &bytes)
{
    return QImage::fromData(bytes, "PNG").convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

class KeptLogoTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_folder; // the configuration folder, ending with "/"

    QString file(const QString &name) const { return m_dir.filePath(name); }

private slots:
    // Qt Test calls this before every test function and again for each of its data rows. Only the
    // configuration folder is emptied; pictures written beside it in m_dir stay until the test
    // object goes.
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_folder = m_dir.filePath(QStringLiteral("config/"));
        QDir(m_folder).removeRecursively();
        QVERIFY(QDir().mkpath(m_folder));
    }

    void scaledPictureSize_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("scaled");
        QTest::addRow("fits") << QSize(30, 20) << QSize(30, 20);
        QTest::addRow("exactly the bound") << QSize(2048, 2048) << QSize(2048, 2048);
        QTest::addRow("wide") << QSize(6000, 3000) << QSize(2048, 1024);
        // The longer side becomes 2048 and the other follows: 4000 * 2048 / 6000 = 1365.3, rounded
        // to 1365.
        QTest::addRow("tall") << QSize(4000, 6000) << QSize(1365, 2048);
        QTest::addRow("rounded") << QSize(3000, 1001) << QSize(2048, 683);
        // In proportion the height would be 3 * 2048 / 20000 = 0.3, which rounds to 0 and would
        // leave an empty picture, hence the minimum of 1.
        QTest::addRow("a thin line keeps one pixel") << QSize(20000, 3) << QSize(2048, 1);
        QTest::addRow("one pixel too long") << QSize(2049, 1) << QSize(2048, 1);
    }
    void scaledPictureSize()
    {
        QFETCH(QSize, size);
        QFETCH(QSize, scaled);
        QCOMPARE(ScaledPictureSize(size, 2048), scaled);
    }

    // At full size the row reader must give exactly what Qt's reader gives, for every colour
    // type libpng expands and for interlaced files, whose pixels come pass by pass.
    void pngRowReaderMatchesQtAtFullSize_data()
    {
        QTest::addColumn<int>("colorType");
        QTest::addColumn<int>("bitDepth");
        // Opaque, half transparent and fully transparent entries, so that the alpha of a palette
        // is tested along with its colours.
        const QVector<QRgb> palette {qRgba(255, 0, 0, 255), qRgba(0, 128, 0, 200), qRgba(10, 20, 250, 0),
                                     qRgba(90, 90, 90, 255), qRgba(255, 255, 0, 77)};
        struct Kind
        {
            const char *name;
            int colorType;
            int bitDepth;
        };
        const Kind kinds[] = {{"rgb", PNG_COLOR_TYPE_RGB, 8},
                              {"rgba", PNG_COLOR_TYPE_RGB_ALPHA, 8},
                              {"rgb 16-bit", PNG_COLOR_TYPE_RGB, 16},
                              {"rgba 16-bit", PNG_COLOR_TYPE_RGB_ALPHA, 16},
                              {"grey 1-bit", PNG_COLOR_TYPE_GRAY, 1},
                              {"grey 8-bit", PNG_COLOR_TYPE_GRAY, 8},
                              {"grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
                              {"palette with transparency", PNG_COLOR_TYPE_PALETTE, 4}};
        QTest::addColumn<QVector<QRgb>>("palette");
        QTest::addColumn<bool>("interlaced");
        // The values of a row must follow the order in which the columns were added: colour type,
        // depth, palette, interlaced.
        for (const Kind &kind : kinds) {
            const QVector<QRgb> colours = kind.colorType == PNG_COLOR_TYPE_PALETTE ? palette : QVector<QRgb>();
            QTest::addRow("%s", kind.name) << kind.colorType << kind.bitDepth << colours << false;
            QTest::addRow("%s, interlaced", kind.name) << kind.colorType << kind.bitDepth << colours << true;
        }
    }
    void pngRowReaderMatchesQtAtFullSize()
    {
        QFETCH(int, colorType);
        QFETCH(int, bitDepth);
        QFETCH(QVector<QRgb>, palette);
        QFETCH(bool, interlaced);
        // Odd sizes leave some interlace passes short.
        PngLayout layout {37, 23, colorType, bitDepth, interlaced, palette};
        const QByteArray bytes = PatternPng(layout);
        QVERIFY(!bytes.isEmpty());
        QString why;
        // The bound of 64 is above both sides of the 37 x 23 picture, so nothing is scaled and
        // pixels can be compared one to one.
        const QImage got = ReadPngScaled(bytes, 64, &why);
        QVERIFY2(!got.isNull(), qPrintable(why));
        QCOMPARE(got.size(), QSize(37, 23));
        // One step of difference in a channel is accepted, which leaves room for rounding when
        // 16-bit samples or alpha are reduced to 8 bits.
        const QString difference = FirstDifference(got, QtDecoded(bytes), 1);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // Halving a picture: every output pixel is the mean of its 2 × 2 source pixels, weighted
    // by their alpha (the mean of the premultiplied pixels).
    void pngRowReaderAveragesWhenScalingDown_data()
    {
        QTest::addColumn<bool>("interlaced");
        QTest::addRow("progressive") << false;
        QTest::addRow("interlaced") << true;
    }
    void pngRowReaderAveragesWhenScalingDown()
    {
        QFETCH(bool, interlaced);
        // Both sides are even and the longer is twice the bound of 32, so each output pixel covers
        // exactly four source pixels, with no fractional weights.
        PngLayout layout {64, 30, PNG_COLOR_TYPE_RGB_ALPHA, 8, interlaced, {}};
        const QByteArray bytes = PatternPng(layout);
        const QImage full = QtDecoded(bytes);
        QImage want(32, 15, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < 15; ++y) {
            for (int x = 0; x < 32; ++x) {
                int sum[4] = {0, 0, 0, 0};
                for (const QPoint p : {QPoint(2 * x, 2 * y), QPoint(2 * x + 1, 2 * y), QPoint(2 * x, 2 * y + 1),
                                       QPoint(2 * x + 1, 2 * y + 1)}) {
                    // The values are already multiplied by alpha, so a plain sum gives transparent
                    // pixels their smaller weight. Output pixel 1,0 sums the source pixels 2,0,
                    // 3,0, 2,1 and 3,1.
                    const QRgb c = full.pixel(p);
                    sum[0] += qRed(c);
                    sum[1] += qGreen(c);
                    sum[2] += qBlue(c);
                    sum[3] += qAlpha(c);
                }
                // Adding 2 before dividing by 4 rounds to the nearest value: a sum of 7 gives 2,
                // where plain division would give 1.
                want.setPixel(x, y, qRgba((sum[0] + 2) / 4, (sum[1] + 2) / 4, (sum[2] + 2) / 4, (sum[3] + 2) / 4));
            }
        }
        const QImage got = ReadPngScaled(bytes, 32);
        const QString difference = FirstDifference(got, want, 1);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // Pictures too large for Qt's 128 MB decoding limit are read at the largest size a page
    // needs, in their proportions.
    void largePicturesAreReadScaled_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size");
        // Four bytes a pixel make 144 million bytes here, above the 128 MB limit.
        QTest::addRow("png 6000 x 6000") << "big.png" << TwoColourPng(6000, 6000) << QSize(2048, 2048);
        QTest::addRow("interlaced png 8000 x 5000")
            << "big-interlaced.png" << TwoColourPng(8000, 5000, true) << QSize(2048, 1280);
        QByteArray jpeg;
        {
            QImage photo(9000, 6000, QImage::Format_RGB888);
            photo.fill(Qt::blue);
            // The painter is a temporary that ends with this statement, so painting is finished
            // before the image is saved. The red part is 9000 / 4 = 2250 pixels wide.
            QPainter(&photo).fillRect(0, 0, 2250, 6000, Qt::red);
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            photo.save(&buffer, "JPEG", 90);
        }
        QTest::addRow("jpeg 9000 x 6000") << "photo.jpg" << jpeg << QSize(2048, 1365);
    }
    void largePicturesAreReadScaled()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        QVERIFY(WriteFileBytes(file(name), bytes));

        // One call does both jobs: it returns the scaled picture and leaves the unscaled file as
        // the copy in m_folder.
        const QImage logo = KeepLogo(file(name), m_folder);
        QCOMPARE(logo.size(), size);
        // The left quarter red, the rest blue.
        QVERIFY(Near(logo.pixel(size.width() / 8, size.height() / 2), qRgb(255, 0, 0), 8));
        // The points lie well inside their areas: at width 2048 red ends at 512, and the samples
        // are at 256 and 1536. The tolerance of 8 allows for JPEG's lossy colours.
        QVERIFY(Near(logo.pixel(size.width() * 3 / 4, size.height() / 2), qRgb(0, 0, 255), 8));
        // The copy is the very file; reading it back by its content gives the same picture,
        // which the window shows and the snapshot prints.
        QCOMPARE(ReadFileBytes(KeptLogoPath(m_folder)), bytes);
        QCOMPARE(LoadKeptLogo(m_folder), logo);
        // The preview keeps the proportions under its smaller bound: 2048 x 1365 becomes 160 x
        // 107.
        QCOMPARE(PicturePreview(file(name), 160).size(), ScaledPictureSize(size, 160));
    }

    void refusedPictureKeepsTheEarlierCopy_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QByteArray truncated = TwoColourPng(6000, 6000);
        // The front half remains, so the file still begins as a PNG and the failure comes only
        // when its rows run out.
        truncated.chop(truncated.size() / 2);
        QTest::addRow("large png cut short") << "cut.png" << truncated;
        // The content is a valid picture, but it must also agree with the extension.
        QTest::addRow("png named jpg") << "photo.jpg" << TwoColourPng(40, 40);
        QTest::addRow("unknown extension") << "logo.txt" << TwoColourPng(40, 40);
        QTest::addRow("not a picture") << "notes.png" << QByteArray("just some text");
    }
    void refusedPictureKeepsTheEarlierCopy()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const QByteArray earlier = TwoColourPng(30, 20);
        QVERIFY(WriteFileBytes(file(QStringLiteral("earlier.png")), earlier));
        // This has to succeed first, or there would be no earlier copy for the refusal to
        // preserve.
        QVERIFY(!KeepLogo(file(QStringLiteral("earlier.png")), m_folder).isNull());
        QVERIFY(WriteFileBytes(file(name), bytes));

        QVERIFY(PicturePreview(file(name), 160).isNull());
        // A refusal is reported by a null image, not an exception, and the earlier copy must stay
        // byte for byte the same.
        QVERIFY(KeepLogo(file(name), m_folder).isNull());
        QCOMPARE(ReadFileBytes(KeptLogoPath(m_folder)), earlier);
    }

    void fileOverTheLimitIsRefused()
    {
        QFile big(file(QStringLiteral("big.png")));
        QVERIFY(big.open(QIODevice::WriteOnly));
        QVERIFY(big.write(TwoColourPng(30, 20)) > 0);
        QVERIFY(big.resize(LargestPictureFile + 1)); // a sparse file: trailing zeros after the PNG
        big.close();
        QVERIFY(KeepLogo(big.fileName(), m_folder).isNull());
        QVERIFY(!QFile::exists(KeptLogoPath(m_folder)));

        // One byte less is exactly the limit, which is still accepted; the zeros after the PNG do
        // not stop it from being read.
        QVERIFY(big.resize(LargestPictureFile));
        QCOMPARE(KeepLogo(big.fileName(), m_folder).size(), QSize(30, 20));
    }

    void keptLogoThatCannotBeRead()
    {
        QVERIFY(LoadKeptLogo(m_folder).isNull()); // no copy: no logo, no error

        QByteArray damaged = TwoColourPng(3000, 100);
        // The closing IEND chunk takes 12 bytes, so removing 20 also cuts into the chunk before
        // it.
        damaged.chop(20);
        // Written straight to the copy's path, since KeepLogo refuses a damaged picture. Unlike a
        // missing copy, a damaged one must raise an error.
        QVERIFY(WriteFileBytes(KeptLogoPath(m_folder), damaged));
        try {
            LoadKeptLogo(m_folder);
            QFAIL("a damaged copy was read");
        } catch (const StoreError &error) {
            const QString start
                = QStringLiteral("The company logo \"%1\" cannot be loaded: ").arg(KeptLogoPath(m_folder));
            QVERIFY2(error.message().startsWith(start), qPrintable(error.message()));
            // Something must follow the fixed beginning, so the user also gets a reason.
            QVERIFY(error.message().size() > start.size());
        }
        DeleteKeptLogo(m_folder);
        QVERIFY(!QFile::exists(KeptLogoPath(m_folder)));
    }

    // A 20000 × 20000 PNG would take 1.6 GB decoded whole; read scaled it needs a few
    // hundred kilobytes of file and one output image.
    void hugePngStaysWithinMemory()
    {
        constexpr int Side = 20000;
        const QByteArray bytes = test::PosterPng(Side);
        QVERIFY(!bytes.isEmpty());
        QVERIFY(WriteFileBytes(file(QStringLiteral("huge.png")), bytes));

        // Reset only after the PNG has been built and written, so that a peak reached during that
        // work is not counted against the reader.
        if (!test::ResetPeakResident())
            QSKIP("this kernel cannot reset the peak resident set size");
        const QImage logo = KeepLogo(file(QStringLiteral("huge.png")), m_folder);
        // Taken straight after the read, before the checks can add to the peak.
        const qint64 peakKb = test::PeakResidentKb();
        qInfo("peak resident set while reading a %d x %d PNG: %lld MB", Side, Side, peakKb / 1024);
        QCOMPARE(logo.size(), QSize(2048, 2048));
        QCOMPARE(logo.pixel(10, 10), qRgb(255, 0, 0));
        // One output pixel spans 20000 / 2048 = 9.8 source pixels, so column 2000 shows the source
        // near column 19531. The exact comparison checks the averaging there.
        QCOMPARE(logo.pixel(2000, 10), qRgb(128, 128, 128));
        QCOMPARE(logo.pixel(10, 2000), qRgb(128, 128, 128));
        // A zero would pass the upper bound below without anything having been measured.
        QVERIFY(peakKb > 0);
        QVERIFY2(peakKb <= 300 * 1024, qPrintable(QStringLiteral("%1 kB").arg(peakKb)));
    }
};

TV_TEST_MAIN(KeptLogoTest)
#include "tst_kept_logo.moc"
