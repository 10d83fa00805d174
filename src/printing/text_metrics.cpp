#include "printing/text_metrics.h"

namespace tally {

int LineHeightFor(int charHeight)
{
    return charHeight + (3 * charHeight) / 20;
}

TextMetrics MeasureTextMetrics(const TextCanvas &canvas)
{
    TextMetrics metrics;
    metrics.CharWidth = canvas.TextWidth(QStringLiteral("W"));
    metrics.CharHeight = canvas.TextHeight(QStringLiteral("I"));
    metrics.LineHeight = LineHeightFor(metrics.CharHeight);
    return metrics;
}

namespace {

// Length of the first piece of an overflowing line (1 <= result < rest.size()).
qsizetype BreakLength(const TextCanvas &canvas, const QString &rest, int width)
{
    // Prefixes are measured whole: kerning and shaping make a sum of single widths wrong.
    qsizetype overflow = 1;
    while (overflow < rest.size() && canvas.TextWidth(rest.left(overflow)) <= width)
        ++overflow;
    for (qsizetype k = overflow - 1; k >= 1; --k) {
        if (rest.at(k - 1) == QLatin1Char(' '))
            return k;
    }
    qsizetype length = overflow > 1 ? overflow - 1 : 1;
    // Never split a surrogate pair: keep it whole in one of the two pieces.
    if (length < rest.size() && rest.at(length - 1).isHighSurrogate() && rest.at(length).isLowSurrogate())
        length = length > 1 ? length - 1 : length + 1;
    return length;
}

} // namespace

void WrapStrings(const TextCanvas &canvas, const QStringList &source, int Width, TArrayOfString &Lines)
{
    const QStringList input = source; // Lines may be the source itself
    Lines.clear();
    for (const QString &line : input) {
        QString rest = line;
        while (canvas.TextWidth(rest) > Width) {
            const qsizetype length = BreakLength(canvas, rest, Width);
            if (length >= rest.size())
                break;
            Lines.append(rest.left(length));
            rest.remove(0, length);
        }
        Lines.append(rest);
    }
}

void WrapArrayOfString(const TextCanvas &canvas, int Width, const TArrayOfString &source, TArrayOfString &Lines)
{
    const QStringList list = source;
    WrapStrings(canvas, list, Width, Lines);
}

} // namespace tally
