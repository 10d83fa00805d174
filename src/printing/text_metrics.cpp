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

// Measures prefixes of one line from a start position. Prefixes are measured whole, never as
// a sum of single widths: kerning and shaping make such a sum wrong. A longer prefix is never
// narrower than a shorter one, so the first prefix that overflows is found by doubling and
// halving: each measurement costs about one piece, never the whole rest of a long line.
class Prefixes
{
public:
    Prefixes(const TextCanvas &canvas, const QString &line, int width) : m_canvas(canvas), m_line(line), m_width(width)
    {
    }

    // The smallest length whose prefix from start overflows, or 0 when the whole rest fits.
    // The search starts at `guess` characters (the length found for the piece before).
    qsizetype firstOverflow(qsizetype start, qsizetype guess) const
    {
        const qsizetype rest = m_line.size() - start;
        qsizetype fits = 0; // longest length known to fit (0: none measured)
        qsizetype overflows = qBound(qsizetype(1), guess, rest);
        while (!overflow(start, overflows)) {
            if (overflows == rest)
                return 0;
            fits = overflows;
            overflows = qMin(rest, 2 * overflows);
        }
        while (overflows - fits > 1) {
            const qsizetype middle = fits + (overflows - fits) / 2;
            if (overflow(start, middle))
                overflows = middle;
            else
                fits = middle;
        }
        return overflows;
    }

private:
    bool overflow(qsizetype start, qsizetype length) const
    {
        return m_canvas.TextWidth(m_line.mid(start, length)) > m_width;
    }

    const TextCanvas &m_canvas;
    const QString &m_line;
    int m_width;
};

// Length of the piece of an overflowing rest whose first `overflow` characters overflow:
// up to the last space before the overflowing character, else right before that character,
// at least one character and never half a surrogate pair.
qsizetype BreakLength(QStringView rest, qsizetype overflow)
{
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
        const Prefixes prefixes(canvas, line, Width);
        qsizetype start = 0;
        // The first measurement of a line is the whole line: most lines fit.
        qsizetype guess = line.size();
        while (start < line.size()) {
            const qsizetype overflow = prefixes.firstOverflow(start, guess);
            if (overflow == 0)
                break;
            const qsizetype length = BreakLength(QStringView(line).mid(start), overflow);
            if (length >= line.size() - start)
                break;
            Lines.append(line.mid(start, length));
            start += length;
            guess = overflow;
        }
        Lines.append(line.mid(start));
    }
}

void WrapArrayOfString(const TextCanvas &canvas, int Width, const TArrayOfString &source, TArrayOfString &Lines)
{
    const QStringList list = source;
    WrapStrings(canvas, list, Width, Lines);
}

} // namespace tally
