#pragma once

#include "invoice/snapshot.h"

#include <QString>
#include <QStringList>

namespace tally {

// What measuring needs from a drawing surface: sizes of a text in its current font, in whole
// pixels of that surface.
class TextCanvas
{
public:
    virtual ~TextCanvas() = default;
    virtual int TextWidth(const QString &text) const = 0;
    // The line cell height of the current font, whatever the text.
    virtual int TextHeight(const QString &text) const = 0;
};

struct TextMetrics
{
    int CharWidth = 0; // width of "W"
    int CharHeight = 0; // height of "I"
    int LineHeight = 0; // pitch of a run of text lines
};

// CharHeight plus 15 %, rounded down: 20 -> 23, 13 -> 14, 0 -> 0.
int LineHeightFor(int charHeight);

TextMetrics MeasureTextMetrics(const TextCanvas &canvas);

// Breaks every source line into pieces no wider than Width, at the last space before the
// first character that does not fit (the space stays at the end of its piece). A word
// without such a space breaks right before that character; a first character wider than
// Width makes a piece on its own, so every piece holds at least one character.
// Lines is emptied first.
void WrapStrings(const TextCanvas &canvas, const QStringList &source, int Width, TArrayOfString &Lines);
void WrapArrayOfString(const TextCanvas &canvas, int Width, const TArrayOfString &source, TArrayOfString &Lines);

} // namespace tally
