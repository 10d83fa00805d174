/*
 * Reads picture files and keeps one chosen picture as the logo in the configuration folder. Both
 * ways in share ReadSmallFile, which limits the size, and DecodePicture, which decodes and scales.
 * A picture being chosen is held to the format of its extension, while the kept copy, whose name
 * has no extension, is recognised by its content. Choosing reports failure as a null image only,
 * whereas loading the kept copy throws with the reason.
 */
#include "storage/kept_logo.h"

#include "storage/durable_file.h"
#include "storage/png_scaled_reader.h"
#include "storage/store_error.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <new>

namespace tally {

namespace {

bool ReadSmallFile(const QString &path, QByteArray &bytes, QString *why)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (why)
            *why = file.errorString();
        return false;
    }
    // One byte more than allowed is asked for, so that a file over the limit shows itself by the
    // length read, while memory use stays bounded whatever the file's size.
    bytes = file.read(LargestPictureFile + 1);
    if (file.error() != QFileDevice::NoError) {
        if (why)
            *why = file.errorString();
        return false;
    }
    if (bytes.size() > LargestPictureFile) {
        if (why)
            *why = QStringLiteral("the file is larger than %1 MB").arg(LargestPictureFile / (1024 * 1024));
        return false;
    }
    return true;
}

// With a format, the content must be of that format; without one, the format is recognised
// from the content.
QImage DecodePicture(const QByteArray &bytes, const QByteArray &format, int longestSide, QString *why)
{
    try {
        QBuffer buffer;
        buffer.setData(bytes);
        if (!buffer.open(QIODevice::ReadOnly))
            return QImage();
        QImageReader reader(&buffer, format);
        // Without this the reader could go by the content instead, and a JPEG named "a.png" would
        // be accepted.
        if (!format.isEmpty())
            reader.setAutoDetectImageFormat(false);
        if (!reader.canRead()) {
            if (why)
                *why = reader.errorString();
            return QImage();
        }
        // The size comes from the reader before the pixels are decoded. With a longest side of
        // 2048, 4000 x 3000 becomes 2048 x 1536. A format that reports no size here is read
        // unscaled.
        const QSize size = reader.size();
        const QSize scaled = ScaledPictureSize(size, longestSide);
        if (size.isValid() && scaled != size) {
            // Qt's PNG reader decodes an interlaced picture whole before scaling it, and
            // refuses one of more than 128 MB.
            if (reader.format() == "png")
                return ReadPngScaled(bytes, longestSide, why);
            // JPEG scales while decoding; formats that cannot are decoded whole, within
            // Qt's allocation limit, then scaled.
            reader.setScaledSize(scaled);
        }
        QImage image = reader.read();
        if (image.isNull() && why)
            *why = reader.errorString();
        return image;
    } catch (const std::bad_alloc &) {
        // Running out of memory while decoding is reported like an unreadable picture, so callers
        // need only check for a null image.
        if (why)
            *why = QStringLiteral("out of memory");
        return QImage();
    }
}

// The chosen picture by the logo rule, its format named by its extension.
QImage ReadChosenPicture(const QString &path, QByteArray &bytes, int longestSide)
{
    // An extension that names no known format is refused before the file is opened. The bytes go
    // back to the caller, so that KeepLogo can write exactly what was decoded here.
    const QByteArray format = PictureFormatForName(path);
    if (format.isEmpty() || !ReadSmallFile(path, bytes, nullptr))
        return QImage();
    return DecodePicture(bytes, format, longestSide, nullptr);
}

} // namespace

QString KeptLogoPath(const QString &configFolder)
{
    return configFolder + QStringLiteral("Logo");
}

QByteArray PictureFormatForName(const QString &fileName)
{
    // Only the part after the last dot counts, in any letter case: "a.b.PNG" gives "png".
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("png") || suffix == QLatin1String("bmp") || suffix == QLatin1String("gif"))
        return suffix.toLatin1();
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return QByteArrayLiteral("jpeg");
    return QByteArray();
}

QImage ReadPicture(const QString &path, const QByteArray &format, int longestSide, QString *why)
{
    QByteArray bytes;
    if (!ReadSmallFile(path, bytes, why))
        return QImage();
    return DecodePicture(bytes, format, longestSide, why);
}

QImage PicturePreview(const QString &path, int longestSide)
{
    QByteArray bytes;
    return ReadChosenPicture(path, bytes, longestSide);
}

QImage KeepLogo(const QString &picturePath, const QString &configFolder)
{
    QByteArray bytes;
    const QImage picture = ReadChosenPicture(picturePath, bytes, LogoLongestSide);
    // The picture is decoded before anything is written, so a file that fails the check never
    // touches the earlier copy.
    if (picture.isNull())
        return QImage();
    try {
        // The bytes stored are those already in memory; reading the file a second time could pick
        // up a change made since the check.
        WriteFileDurably(KeptLogoPath(configFolder), bytes);
    } catch (const StoreError &) {
        return QImage();
    }
    return picture;
}

QImage LoadKeptLogo(const QString &configFolder)
{
    const QString path = KeptLogoPath(configFolder);
    // No copy is the normal state before a logo is chosen, so it gives a null image and no
    // exception. A null image after this point means a copy that exists but fails to load.
    if (!QFileInfo::exists(path))
        return QImage();
    QString why;
    const QImage logo = ReadPicture(path, QByteArray(), LogoLongestSide, &why);
    if (logo.isNull())
        throw StoreError(QStringLiteral("The company logo \"%1\" cannot be loaded: %2").arg(path, why));
    return logo;
}

void DeleteKeptLogo(const QString &configFolder)
{
    // The result of the removal is not passed on, so the caller does not learn whether a copy was
    // there or could be deleted.
    QFile::remove(KeptLogoPath(configFolder));
}

} // namespace tally
