/*
 * Tests line height, font metrics and text wrapping against canvases of known widths and against a
 * real font. FixedCanvas makes break positions easy to work out by hand; KerningCanvas has uneven
 * widths and counts the characters measured, which exposes slow wrapping. ReferenceWrap is a slow,
 * direct form of the wrapping rule whose result WrapStrings must match line for line. The wrapping
 * tests rely on one property throughout: joining the lines of a text gives the text back, spaces
 * included.
 */
#include "printing/page_canvas.h"
#include "printing/text_metrics.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QTest>

using namespace tally;

namespace {

// Every character 10 pixels wide, lines 12 high: wrap positions can be worked out by hand.
class FixedCanvas : public TextCanvas
{
public:
    // Counts UTF-16 units, not visible characters, so an emoji made of two units is 20 wide.
    int TextWidth(const QString &text) const override
    {
        ++calls;
        return 10 * int(text.size());
    }
    int TextHeight(const QString &) const override { return 12; }
    mutable int calls = 0;
};

// Widths that differ by letter and are not a sum of single widths: "AV" kerns 3 pixels
// closer, like a real font. A longer text is still never narrower.
class KerningCanvas : public TextCanvas
{
public:
    int TextWidth(const QString &text) const override
    {
        ++calls;
        measured += text.size();
        int width = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            // The two halves of an emoji make 12 together. "AV" comes to 9 + 9 - 3 = 15, and since
            // V still adds 6, a longer prefix stays wider, so there is one clear point where a
            // line overflows.
            width += c == QLatin1Char('i') ? 4 : c == QLatin1Char('m') ? 15 : c.isSurrogate() ? 6 : 9;
            if (i > 0 && text.at(i - 1) == QLatin1Char('A') && c == QLatin1Char('V'))
                width -= 3;
        }
        return width;
    }
    int TextHeight(const QString &) const override { return 12; }
    mutable qint64 calls = 0;
    mutable qint64 measured = 0; // characters measured in all
};

// The wrapping rule written out the plain way: every prefix of the rest measured from one
// character up, the whole rest measured before each piece.
TArrayOfString ReferenceWrap(const TextCanvas &canvas, const QStringList &source, int width)
{
    TArrayOfString lines;
    for (QString rest : source) {
        while (canvas.TextWidth(rest) > width) {
            qsizetype overflow = 1;
            // Finds the shortest prefix that is too wide, or stops at the full length. The prefix
            // one shorter is the longest that fits, unless even the first character is too wide.
            while (overflow < rest.size() && canvas.TextWidth(rest.left(overflow)) <= width)
                ++overflow;
            qsizetype length = 0;
            // Looks backward for the last space that still fits and keeps it at the end of the
            // piece. For "a b c d e" at 10 per character and width 50, overflow is 6; the fifth
            // character is c, the fourth a space, so the piece is "a b ".
            for (qsizetype k = overflow - 1; k >= 1 && length == 0; --k) {
                if (rest.at(k - 1) == QLatin1Char(' '))
                    length = k;
            }
            if (length == 0) {
                // Without a space the piece is what fits, but at least one character, so that the
                // loop moves on even at zero or negative width.
                length = overflow > 1 ? overflow - 1 : 1;
                // A cut between the halves of a surrogate pair moves one unit back, or forward if
                // nothing would be left. With 10 per unit and width 15, an emoji gives length 1,
                // which becomes 2: the pair goes out whole although it is too wide.
                if (length < rest.size() && rest.at(length - 1).isHighSurrogate() && rest.at(length).isLowSurrogate())
                    length = length > 1 ? length - 1 : length + 1;
            }
            // What is left cannot be divided further, so it becomes the last line after the loop.
            // This also ends the loop for an empty line at negative width, where 0 > -5 would hold
            // forever.
            if (length >= rest.size())
                break;
            lines.append(rest.left(length));
            rest.remove(0, length);
        }
        lines.append(rest);
    }
    return lines;
}

// A pasted blob: letters of several widths, kerning pairs and emoji, and no space unless asked.
QString LongText(int length, bool withSpaces)
{
    static const QString pieces[]
        = {QStringLiteral("mi"),  QStringLiteral("AV"),  QStringLiteral("x"), QString::fromUtf8("\xF0\x9F\x98\x80"),
           QStringLiteral("iii"), QStringLiteral("mmVA")};
    QString text;
    unsigned seed = 7;
    while (text.size() < length) {
        // A fixed seed gives the same text on each run, so a failure can be repeated. Unsigned
        // overflow wraps around by definition. The piece is picked from higher bits, because the
        // low bits of such a generator repeat quickly.
        seed = seed * 1103515245u + 12345u;
        text += pieces[(seed >> 16) % 6];
        if (withSpaces && (seed >> 8) % 7 == 0)
            text += (seed >> 4) % 3 == 0 ? QStringLiteral("  ") : QStringLiteral(" ");
    }
    return text;
}

} // namespace

class TextMetricsTest : public QObject
{
    Q_OBJECT
private slots:
    void lineHeight_data()
    {
        QTest::addColumn<int>("charHeight");
        QTest::addColumn<int>("lineHeight");
        QTest::newRow("20") << 20 << 23;
        // The rows fit 1.15 times the character height with the fraction dropped: 13 gives 14.95
        // and so 14, 34 gives 39.1 and so 39.
        QTest::newRow("13") << 13 << 14;
        QTest::newRow("7") << 7 << 8;
        QTest::newRow("34") << 34 << 39;
        QTest::newRow("0") << 0 << 0;
    }
    void lineHeight()
    {
        QFETCH(int, charHeight);
        QFETCH(int, lineHeight);
        QCOMPARE(LineHeightFor(charHeight), lineHeight);
    }

    void metricsOfTheCurrentFont()
    {
        FixedCanvas fixed;
        const TextMetrics m = MeasureTextMetrics(fixed);
        QCOMPARE(m.CharWidth, 10);
        QCOMPARE(m.CharHeight, 12);
        QCOMPARE(m.LineHeight, 13);

        // A page canvas measures at 96 pixels per inch whatever the screen: 72 points are
        // 96 pixels, so the line cell is at least that high and twice the size of 36 points.
        QImage none;
        GlyphCache glyphs;
        PageCanvas canvas(none, glyphs);
        canvas.setFont(QStringLiteral("Sans"), 36, false);
        const TextMetrics small = MeasureTextMetrics(canvas);
        canvas.setFont(QStringLiteral("Sans"), 72, false);
        const TextMetrics large = MeasureTextMetrics(canvas);
        QVERIFY2(large.CharHeight >= 96 && large.CharHeight < 2 * 96, qPrintable(QString::number(large.CharHeight)));
        // Widths and heights are rounded to whole pixels at both sizes, so doubling the smaller
        // may miss the larger by a pixel or two.
        QVERIFY(qAbs(large.CharHeight - 2 * small.CharHeight) <= 2);
        QVERIFY(qAbs(large.CharWidth - 2 * small.CharWidth) <= 2);
        QCOMPARE(large.LineHeight, LineHeightFor(large.CharHeight));
        // The height belongs to the font, not to the text: a descender and an accented capital
        // must not change it.
        QCOMPARE(canvas.TextHeight(QStringLiteral("gÅ")), large.CharHeight);
    }

    void wrap_data()
    {
        QTest::addColumn<QStringList>("source");
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("empty source") << QStringList() << 100 << QStringList();
        QTest::newRow("one empty line") << QStringList({""}) << 100 << QStringList({""});
        QTest::newRow("empty line, negative width") << QStringList({""}) << -5 << QStringList({""});
        QTest::newRow("fits, spaces untouched") << QStringList({"  a  b  "}) << 80 << QStringList({"  a  b  "});
        QTest::newRow("space stays on the first piece")
            << QStringList({"abc def"}) << 40 << QStringList({"abc ", "def"});
        QTest::newRow("overflow on the second word keeps both spaces")
            << QStringList({"abc  def"}) << 50 << QStringList({"abc  ", "def"});
        // Width 40 holds "abc" and one space. The break comes after that space, and the second one
        // starts the next line, " def", which is exactly 40 wide and fits.
        QTest::newRow("overflow on the second space consumes one")
            << QStringList({"abc  def"}) << 40 << QStringList({"abc ", " def"});
        QTest::newRow("last space before the overflow")
            << QStringList({"a b c d e"}) << 50 << QStringList({"a b ", "c d e"});
        QTest::newRow("word without a space breaks before the overflow")
            << QStringList({"abcdefgh"}) << 30 << QStringList({"abc", "def", "gh"});
        QTest::newRow("character wider than the width goes alone")
            << QStringList({"abc"}) << 5 << QStringList({"a", "b", "c"});
        QTest::newRow("zero width") << QStringList({"ab"}) << 0 << QStringList({"a", "b"});
        QTest::newRow("negative width, spaces too") << QStringList({"a b"}) << -10 << QStringList({"a", " ", "b"});
        QTest::newRow("several lines in order")
            << QStringList({"abc def", "", "xy"}) << 40 << QStringList({"abc ", "def", "", "xy"});
        // A pair is 20 wide here and the width is 15, so both emoji overflow, yet they stay whole
        // on lines of their own.
        QTest::newRow("surrogate pair never split")
            << QStringList({QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x98\x80")}) << 15
            << QStringList({QString::fromUtf8("\xF0\x9F\x98\x80"), QString::fromUtf8("\xF0\x9F\x98\x80")});
    }
    void wrap()
    {
        QFETCH(QStringList, source);
        QFETCH(int, width);
        QFETCH(QStringList, lines);
        FixedCanvas canvas;
        // The output starts with old content to show that wrapping replaces it instead of adding
        // to it. The same goes for the second function below.
        TArrayOfString out = {"left over", "from before"};
        WrapStrings(canvas, source, width, out);
        QCOMPARE(out, lines);
        TArrayOfString viaArray = {"stale"};
        WrapArrayOfString(canvas, width, source, viaArray);
        QCOMPARE(viaArray, lines);
    }

    // Long text wraps to exactly the lines of the plain rule, at widths from none to wide.
    void longTextWrapsLikeThePlainRule_data()
    {
        QTest::addColumn<bool>("withSpaces");
        QTest::addColumn<int>("width");
        for (const bool spaces : {false, true}) {
            // The widths sit around the canvas's letter widths: -4 and 0 fit nothing, 5 fits a
            // single i, 9 an ordinary letter, and 14 just misses both m and "AV" at 15.
            for (const int width : {-4, 0, 5, 9, 14, 20, 37, 100, 433, 1500}) {
                QTest::addRow("%s, width %d", spaces ? "words" : "one word", width) << spaces << width;
            }
        }
    }
    void longTextWrapsLikeThePlainRule()
    {
        QFETCH(bool, withSpaces);
        QFETCH(int, width);
        // Mixes a text with spaces and one without, in either order, with an empty and a short
        // line between them, to show that one line's wrapping does not affect the next.
        const QStringList source
            = {LongText(1500, withSpaces), QString(), QStringLiteral("short"), LongText(700, !withSpaces)};
        KerningCanvas canvas;
        const TArrayOfString expected = ReferenceWrap(canvas, source, width);
        TArrayOfString lines;
        WrapStrings(canvas, source, width, lines);
        QCOMPARE(lines, expected);
        QCOMPARE(lines.join(QString()), source.join(QString()));
    }

    // A 100,000-character word costs a few measurements of about one piece each, not a
    // measurement of every prefix or of the whole rest for every piece (billions of characters).
    void longWordMeasuresPiecesNotTheRest()
    {
        const QString word = LongText(100000, false);
        KerningCanvas canvas;
        TArrayOfString lines;
        WrapStrings(canvas, {word}, 600, lines);
        // The limit is about 4 million characters for a word of 100,000. It is checked before the
        // loop at the end, because measuring the finished lines adds to the same counter.
        QVERIFY2(canvas.measured < 40 * word.size(), qPrintable(QString::number(canvas.measured)));
        QVERIFY(lines.size() > 1000);
        QCOMPARE(lines.join(QString()), word);
        for (const QString &line : lines)
            QVERIFY(canvas.TextWidth(line) <= 600);
    }

    void wrapsInPlace()
    {
        FixedCanvas canvas;
        TArrayOfString lines = {"abc def"};
        // Source and output are the same list, so the function must not clear its output before it
        // has read the source.
        WrapArrayOfString(canvas, 40, lines, lines);
        QCOMPARE(lines, QStringList({"abc ", "def"}));
    }

    // With a real font: every piece fits and nothing is lost.
    void realFontPiecesFitAndKeepTheText()
    {
        QImage none;
        GlyphCache glyphs;
        PageCanvas canvas(none, glyphs);
        canvas.setFont(QStringLiteral("Sans"), 20, false);
        const QStringList source
            = {QStringLiteral("Thank you for your order. Payment is due within thirty days of the invoice date."),
               QStringLiteral("Supercalifragilisticexpialidocious-and-then-some-more-without-any-space"), QString()};
        // The width is exactly that of the expected first line with its trailing space, so a line
        // that just fits must be accepted, and the next word must not be.
        const int width = canvas.TextWidth(QStringLiteral("Thank you for your "));
        TArrayOfString lines;
        WrapStrings(canvas, source, width, lines);
        QVERIFY(lines.size() > 4);
        QCOMPARE(lines.join(QString()), source.join(QString()));
        QCOMPARE(lines.first(), QStringLiteral("Thank you for your "));
        for (const QString &line : lines)
            QVERIFY2(canvas.TextWidth(line) <= width, qPrintable(line));
        // The empty source line at the end must survive as a line of its own, which the joined
        // text above could not show.
        QCOMPARE(lines.last(), QString());
    }
};

TV_TEST_MAIN(TextMetricsTest)
#include "tst_text_metrics.moc"
