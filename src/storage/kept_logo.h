#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace tally {

// The longest side a logo is decoded at. The page renderer draws the logo into a box of
// min(page width, page height) / 5 printer pixels at no more than 600 dpi. The widest sheet a
// desktop printer takes is 13 in across (A3+, Super B): 7800 pixels, a 1560-pixel box. 2048
// covers a short side of up to 17 in (A2) with room to spare; more pixels would only be
// thrown away when the logo is drawn.
constexpr int LogoLongestSide = 2048;

// A picture file larger than this is refused before it is read.
constexpr qint64 LargestPictureFile = 64 * 1024 * 1024;

// The full path of the kept copy "Logo" in configFolder (which ends with "/").
QString KeptLogoPath(const QString &configFolder);

// The format a chosen picture's extension names, as the image reader spells it:
// "logo.PNG" gives "png", "a.jpg" "jpeg"; empty for any extension but png, bmp, gif, jpg, jpeg.
QByteArray PictureFormatForName(const QString &fileName);

// Reads a picture by the logo rule: the file holds at most LargestPictureFile bytes; with a
// format its content must be of that format, without one the format is recognised from the
// content; a picture longer than longestSide is decoded scaled down to fit, keeping its
// proportions, a smaller one at its own size. A null image when it cannot be read; *why then
// says what went wrong.
QImage ReadPicture(const QString &path, const QByteArray &format, int longestSide, QString *why = nullptr);

// A chosen picture as the picture dialog previews it: the rule that KeepLogo applies, scaled
// to longestSide. A null image for a file that KeepLogo would refuse.
QImage PicturePreview(const QString &path, int longestSide);

// Checks the chosen picture by the logo rule (its format named by its extension) and keeps
// its very bytes as the copy "Logo" in configFolder, replacing any earlier copy: not every
// format can be written back, and the copy must be exactly what was checked. Returns the
// decoded logo; a null image when the picture cannot be read or the copy cannot be written,
// and then the earlier copy stays whole.
QImage KeepLogo(const QString &picturePath, const QString &configFolder);

// The kept copy decoded by the logo rule, its format recognised from its content; a null
// image when there is no copy. Throws StoreError "The company logo \"<path>\" cannot be
// loaded: <why>" when the copy cannot be read.
QImage LoadKeptLogo(const QString &configFolder);

// Deletes a kept copy that cannot be read, so the next start does not fail on it again.
void DeleteKeptLogo(const QString &configFolder);

} // namespace tally
